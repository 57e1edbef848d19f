// DlgInstance: one running Dlg dialog: its current node instance, the chains still to run after a jump,
// its run state and end callbacks; the step that runs node instances one after the other until one waits,
// and the carrying out of the run's first command.
#pragma once
#include <cstdint>

#include "dialog/DlgContext.h"
#include "foundation/CallbackList.h"
#include "foundation/Deque.h"
#include "foundation/WeakPointer.h"
#include "scene/ObjOwner.h"

class DlgChoiceInstance;
class DlgNodeInstance;

// The run states of a dialog instance.
enum DlgInstanceState : int32_t {
    eDlgInstance_Finished = 1,
    eDlgInstance_Waiting = 2,          // a node gave up control this frame
    eDlgInstance_Created = 3,          // not yet updated
    eDlgInstance_StoppedAfterNode = 4, // an end-node command is queued
};

// Bits of the command mask an executor steps its instances with.
enum DlgCommandMask : int32_t {
    eDlgCmdMask_Jump = 1,
    eDlgCmdMask_EndNode = 2,
    eDlgCmdMask_Return = 4,
};

// Reports, on the Dlg channel, a run that never gives up control and is ended for it.
void ReportDlgInfiniteLoop(int32_t id);

class DlgInstance : public DlgContext, public ObjOwner {
public:
    // A derived context of the parent on the resource (empty: the parent's), holding the start node weakly.
    DlgInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg, const DlgObjID& startNode);
    ~DlgInstance() override;

    void AcceptVisitor(const Ptr<DlgContextVisitor>& visitor) override;

    // Makes the start node's instance current (budget allowing), else takes the node stack.
    void Start();
    // Runs node instances until one waits (2), the instance stops after a node (4) or no node is left
    // (1: the end callbacks have been called, unless a stop ended the run). The instance must be held by
    // a Ptr.
    int32_t Update();
    // Carries out the first command when the mask takes it; answers whether one was carried out.
    bool ProcessCommand(int32_t mask);
    // The current node instance stops (with what it runs) and is dropped.
    void StopCurrentNode();
    // The run is stopped: its current node stops, and no node after it is taken, not even by a walk
    // that is under way (a visibility script of a node walked past may be what stopped it).
    void Stop();
    // The innermost running instance ends when its current node ends.
    void SetStopAfterNode();
    // The instance a container of the current node runs, innermost first; this one when none.
    Ptr<DlgInstance> GetInnermostInstance();
    // Leaves the current node instance for the node, in the resource (empty: this one's), then runs the
    // pending chains in order.
    void JumpToNode(const Handle<Dlg>& dlg, const DlgObjID& node, const DCArray<DlgObjIDAndDlg>* pending);

    // The choices the run offers now (out is emptied first): grouped by choices node, nodes in ascending
    // id order, each node's choices in child order.
    void GetActiveChoices(DCArray<Ptr<DlgChoiceInstance>>& out);

    const Ptr<DlgNodeInstance>& GetCurrentNodeInstance() const { return mpCurrent; }
    int32_t GetState() const { return mState; }
    bool IsStopAfterNode() const { return mbStopAfterNode; }
    // Whether the run is paused ("is_paused" of its runtime state): its executor does not step it.
    bool IsPaused();
    CallbackList& GetEndCallbacks() { return mEndCallbacks; }
    const Deque<DlgObjIDAndDlg>& GetNodeStack() const { return mNodeStack; }
    // Counts the instances made in this process: orders instances that share an id by their start.
    uint64_t GetSerial() const { return mSerial; }
    // Set while its executor retires it: a removal asked for meanwhile (a dialog-end callback or post-exit
    // script that stops this dialog) is the one under way.
    bool IsRetiring() const { return mbRetiring; }
    void SetRetiring() { mbRetiring = true; }

private:
    // After the current node instance ended or was hidden: its dies-off mark, then the first visible node
    // after it in its chain, else the node stack.
    void Advance();
    void PopNodeStack();
    // The node's instance becomes the current one when the budget allows.
    void MakeCurrent(DlgNode& node, const Handle<Dlg>& dlg);
    int32_t TakeStopPath();
    // Whether the manager holds back a stop of this run (asked for during its frame step), and the wait
    // for it (state 2).
    bool HoldsForStop() const;
    int32_t Hold();

    Ptr<DlgNodeInstance> mpCurrent; // the node being run (empty: none)
    WeakPtr<DlgNode> mpStartNode;
    Deque<DlgObjIDAndDlg> mNodeStack;
    bool mbStopAfterNode = false;
    bool mbStopped = false;
    bool mbRetiring = false;
    int32_t mState = eDlgInstance_Created;
    CallbackList mEndCallbacks;
    uint64_t mSerial;
};
