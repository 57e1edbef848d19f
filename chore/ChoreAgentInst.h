// ChoreAgentInst: one chore row playing on its agent: each enabled resource of the row plays on a child
// controller of the chore's controller, and its values are bound to the agent through the one binder.
#pragma once
#include <cstdint>
#include <vector>

#include "anim/AnimationPlay.h"
#include "foundation/Ptr.h"
#include "foundation/String.h"
#include "foundation/WeakPointer.h"
#include "object/Handle.h"

class Agent;
class ChoreAgent;
class ChoreInst;
class ChoreResource;
class Node;
class PlaybackController;
class Scene;

// Made by ChoreInst::CreateAgentInstance and deleted with its chore instance; main thread only. The
// agent is watched, not held: an agent torn down while the chore plays leaves the row bound to nothing.
class ChoreAgentInst final : public AnimatedValueBinding {
public:
    // Nothing is played until Start.
    ChoreAgentInst(ChoreInst& owner, ChoreAgent* row, Agent* agent, const String& agentName);
    ChoreAgentInst(const ChoreAgentInst&) = delete;
    ChoreAgentInst& operator=(const ChoreAgentInst&) = delete;
    // Stop.
    ~ChoreAgentInst() override;

    // Plays the row: the agent's camera on a layer named after the chore, the attachment, and each
    // enabled resource on a child controller of the chore's controller through its type's play operation.
    void Start();
    // Every value leaves the agent, the child controllers end, the camera layer goes and an attachment
    // not meant to stay is undone. A second call does nothing.
    void Stop();
    // One frame of the chore at `choreTime` (see ChoreAgentInst.cpp for the timing rule).
    void Update(float choreTime);

    // AnimatedValueBinding
    Agent* GetAgent() const override;
    bool BindValue(AnimationValueInterfaceBase* value, PlaybackController* controller) override;

    // Whether the row was given an agent, which may be gone since.
    bool HadAgent() const { return mbHadAgent; }
    const String& GetAgentName() const { return mAgentName; }
    ChoreAgent* GetRow() const { return mpRow.get(); }
    // The child controller playing the chore resource at that index; null when none plays it.
    PlaybackController* GetResourceController(int32_t resourceIndex) const;
    // Whether a value of the agent's own node ("absoluteNode") was bound.
    bool DrivesAbsoluteNode() const { return mbDrivesAbsoluteNode; }
    // Whether the row, not yet stopped, attached `agent` to `parent` (whose agent still lives).
    bool HoldsAttachment(const Agent* agent, const Node* parent) const {
        return mbAttached && !mbStopped && mpAttachedToAgent && mpAttachedTo == parent &&
               mpAgent.get() == agent;
    }

private:
    struct ResourcePlay {
        int32_t mResourceIndex = -1;
        // Counted: a chore read again from its file while it plays lets go of its old resources, which
        // the resource's controller still plays.
        Ptr<ChoreResource> mpResource;
        Ptr<PlaybackController> mpController;
        HandleBase mhObject; // the resource's object, kept while it plays
    };

    void PlayResource(int32_t resourceIndex);
    const ResourcePlay* FindPlay(const PlaybackController* controller) const;
    void StartCameraLayer();
    void StartAttachment();

    ChoreInst& mOwner;
    Ptr<ChoreAgent> mpRow;
    WeakPtr<Agent> mpAgent;
    String mAgentName;
    std::vector<ResourcePlay> mPlays;
    WeakPtr<Scene> mpLayerScene; // the scene holding the camera layer; null when none was made
    String mLayerName;
    // The node the row's agent was attached to; compared only, never followed (it may be gone), and only
    // while the agent it belongs to lives: a node freed with its agent may be handed out again as another.
    const Node* mpAttachedTo = nullptr;
    WeakPtr<Agent> mpAttachedToAgent;
    bool mbHadAgent = false;
    bool mbAttached = false;
    bool mbDrivesAbsoluteNode = false;
    bool mbStopped = false;
};
