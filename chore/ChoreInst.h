// ChoreInst: a chore playing on a controller, kept as the controller's object data under the empty name:
// the chore, the controller and one agent instance per row that plays.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/LinkedList.h"
#include "foundation/WeakPointer.h"
#include "foundation/String.h"
#include "object/Handle.h"
#include "object/MetaClassGetter.h"

class Agent;
class Chore;
class ChoreAgent;
class ChoreAgentInst;
class HandleObjectInfo;
class Node;
class PlaybackController;

// Every chore instance is in one list in creation order, which UpdateAll walks. The controller owns the
// instance: deleting its object data (DeleteObjData<ChoreInst>) or the controller ends it; its finishing
// (end of play, kill) unbinds every value and deletes the instance. A chore held at its end holds its
// agents' last pose for as long as one of them is left; then UpdateAll finishes its controller. Main
// thread only.
// Watched weakly while its rows start: a callback of the start may delete it outright (its controller's
// object data dropped), and the start then touches nothing of it.
class ChoreInst : public ListNode<ChoreInst>, public WeakPointerID {
public:
    ChoreInst();
    ChoreInst(const ChoreInst&) = delete;
    ChoreInst& operator=(const ChoreInst&) = delete;
    // Ends every agent instance (their values leave the agents) and leaves the list.
    ~ChoreInst() override;

    // The chore played: kept through its own handle (locked on the controller while the instance lives)
    // when it has one; a chore without one must outlive the instance.
    void SetChore(Chore* chore);
    Chore* GetChore() const { return mpChore; }
    // The chore's cache record (empty for a chore that has none).
    const Handle<Chore>& GetChoreHandle() const { return mhChore; }
    // The controller that plays the chore; its finish ends the instance.
    void SetController(PlaybackController* controller);
    PlaybackController* GetController() const { return mpController; }

    // A row playing on the agent (which may be null: the row then binds nothing), started at once. Null
    // when the start ended the chore (a line's callback finished its controller): the instance is gone.
    ChoreAgentInst* CreateAgentInstance(ChoreAgent* row, Agent* agent, const String& agentName);
    // While rows start, a finish of the controller (asked by a callback of what a row starts) is kept
    // for the end of the start: the rows being made are not freed under it.
    bool IsEndRequested() const { return mbEndRequested; }
    ChoreAgentInst* FindAgentInstance(const Agent* agent) const;
    // By the name the row plays on (after the remap), case ignored.
    ChoreAgentInst* FindAgentInstanceByName(const String& agentName) const;
    int32_t GetNumAgentInstances() const { return int32_t(mAgentInsts.size()); }
    ChoreAgentInst* GetAgentInstance(int32_t i) const { return mAgentInsts[i].get(); }

    // One frame: every agent instance at the controller's time.
    void Update();
    // Every instance whose controller is active, in creation order; then the held ends with no agent left
    // finish.
    static void UpdateAll();
    static int32_t GetCount();
    // The chore instance of the controller; null when none.
    static ChoreInst* Find(PlaybackController* controller);
    // Whether a row of any chore instance other than `row` still holds `agent` attached to `parent`.
    static bool IsAttachmentHeldElsewhere(const ChoreAgentInst& row, const Agent* agent, const Node* parent);

private:
    // Held at its end, and every agent it was given is gone.
    bool HoldsNothing() const;
    // The controller finished: values leave the agents and the instance is deleted (once the start is
    // through, when rows are starting).
    void OnControllerFinished(PlaybackController* controller);
    // Rows start: returns whether a start was already under way (the outermost one ends the instance).
    bool BeginStart();
    // A start is through: true when the instance was deleted, its controller having finished meanwhile.
    bool EndStart(bool wasStarting);
    // The chore's record locked on the controller (one lock, moved when either changes); let go of when
    // the instance goes.
    void LockChore();
    void ReleaseChoreLock();
    // Chore::CreateInstance starts its rows as one start.
    friend class Chore;

    Chore* mpChore = nullptr;
    Handle<Chore> mhChore;
    PlaybackController* mpController = nullptr; // the owner: not counted
    PlaybackController* mpLockedOn = nullptr;   // the controller holding the chore's lock
    HandleObjectInfo* mpLockedRecord = nullptr;
    std::vector<std::unique_ptr<ChoreAgentInst>> mAgentInsts;
    bool mbStarting = false;
    bool mbEndRequested = false;
};

// "class ChoreInst": no members; made and deleted as object data.
template <> MetaClassDescription* GetMetaClassDescription<ChoreInst>();
