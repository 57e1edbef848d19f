// Stand-in node and child kinds for the Dlg runtime tests: nodes that finish at once, wait, wait a few
// updates, jump or end their node through the command list, a container that runs its first child's chain
// as a nested instance, and a case child with a plain child instance. Each node counts what happened to it.
#pragma once
#include <cstdint>
#include <vector>

#include "dialog/DlgCommandList.h"
#include "dialog/DlgInstance.h"
#include "dialog/DlgNodeInstance.h"
#include "dialog/DlgNodeInstanceOrganizer.h"
#include "object/MetaContainers.h"
#include "object/MetaHandle.h"
#include "tests/dialog/DlgTestKinds.h"

namespace dlgstub {

// StubNodeInstance::Perform turns these into states. eWait never finishes by itself; eJump and
// eEndNode put a command into the list and then wait.
enum class Act { eFinish, eWait, eWaitThenFinish, eJump, eEndNode };

// A node of any type id whose instance acts as told.
class StubNode : public DlgNode {
public:
    explicit StubNode(int32_t typeID = 9, Act act = Act::eFinish) : mTypeID(typeID), mAct(act) {}
    uint32_t& GetClassFlags() override {
        static uint32_t sFlags = 0x01;
        return DlgKindClassFlags(sFlags, 0x01);
    }
    int32_t GetTypeID() const override { return mTypeID; }
    // The record is looked up by the id given at construction, so one class can stand in for many
    // node kinds.
    DlgNodeClassInfo* GetClassInfo() override { return GetDlgNodeKindRecord(mTypeID); }
    void CreateInstance(Ptr<DlgNodeInstance>& out, const Ptr<DlgContext>& parent,
                        const Handle<Dlg>& dlg) override;

    int32_t mTypeID;
    Act mAct;
    int mWaitUpdates = 1;             // eWaitThenFinish: updates that wait before the one that finishes
    DlgObjID mJumpTarget;             // eJump
    Handle<Dlg> mJumpDlg;             // eJump (empty: the run's)
    DCArray<DlgObjIDAndDlg> mPending; // eJump: chains after the target
    // Handed to StartUpdate on every update of the node's instances.
    bool mGuarded = true;
    // What happened to the node's instances.
    int mInitialised = 0;
    // The counts are kept on the node, so they add up over all its instances and can be read after
    // an instance is gone.
    int mUpdates = 0;
    int mStops = 0;
    int mPauses = 0;
    int mResumes = 0;
    // The state after each update, in order. Updates refused by StartUpdate leave no entry.
    std::vector<int32_t> mAnswers;
};

class StubNodeInstance : public DlgNodeInstance {
public:
    using DlgNodeInstance::DlgNodeInstance;
    // The cast holds because StubNode::CreateInstance passes its own node. The result can be null,
    // which Initialise, Stop and Update check for.
    StubNode* Stub() const { return static_cast<StubNode*>(GetNode()); }
    void Initialise() override {
        DlgNodeInstance::Initialise();
        if (StubNode* const node = Stub())
            ++node->mInitialised;
    }
    void AcceptVisitor(const Ptr<DlgContextVisitor>& visitor) override {
        visitor->VisitNodeInstance(Ptr<DlgNodeInstance>(this));
    }
    void Stop() override {
        if (StubNode* const node = Stub())
            ++node->mStops;
    }
    void Pause() override { ++Stub()->mPauses; }
    void Resume() override { ++Stub()->mResumes; }
    int32_t Update() override {
        StubNode* const node = Stub();
        // A refused update returns before anything is counted. Without a node to ask, the guard is
        // on.
        if (!StartUpdate(!node || node->mGuarded))
            return eDlgNodeState_Retired;
        if (!node) {
            // With the node gone there is no act to perform, so the instance finishes rather than
            // waiting for ever.
            SetState(eDlgNodeState_Finished);
            return GetState();
        }
        // This has to come before SetState below: the instance is in the created state only until
        // then, so a node that waits through several updates is counted as executed once.
        if (GetState() == eDlgNodeState_Created && IsRunMode())
            IncrementExecutionCount(node->mDlgObjID);
        ++node->mUpdates;
        // The instance's own count, which decides when eWaitThenFinish ends; the node's count also
        // holds the updates of other instances.
        ++mUpdates;
        SetState(Perform(*node));
        node->mAnswers.push_back(GetState());
        return GetState();
    }
    int mUpdates = 0;

private:
    int32_t Perform(StubNode& node) {
        // Outside run mode every act finishes at once and no command is inserted.
        if (!IsRunMode())
            return eDlgNodeState_Finished;
        switch (node.mAct) {
        case Act::eFinish:
            return eDlgNodeState_Finished;
        case Act::eWait:
            return eDlgNodeState_Waiting;
        case Act::eWaitThenFinish:
            // With mWaitUpdates 1, the first update compares 1 > 1 and waits, the second 2 > 1 and
            // finishes.
            return mUpdates > node.mWaitUpdates ? eDlgNodeState_Finished : eDlgNodeState_Waiting;
        case Act::eJump: {
            DlgCommand& jump = GetCommandList()->Insert(eDlgCmd_Jump, kDlgCmdPriority_Choice);
            jump.mArgs.SetKeyValue(Symbol(kDlgCmdArg_JumpToNodeID), node.mJumpTarget);
            jump.mArgs.SetKeyValue(Symbol(kDlgCmdArg_JumpToNodeDlg), node.mJumpDlg);
            // The key is left out when there are no chains to run after the target, instead of
            // storing an empty list.
            if (node.mPending.GetSize() > 0)
                jump.mArgs.SetKeyValue(Symbol(kDlgCmdArg_PendingNodes), node.mPending);
            // Inserting the command does not end the node; it stays waiting until the command
            // takes effect.
            return eDlgNodeState_Waiting;
        }
        case Act::eEndNode:
            GetCommandList()->Insert(eDlgCmd_EndNode, kDlgCmdPriority_StopAfterNode);
            return eDlgNodeState_Waiting;
        }
        // Reached only if mAct holds a value outside the enum.
        return eDlgNodeState_Finished;
    }
};

// Defined down here because the template needs the complete StubNodeInstance.
inline void StubNode::CreateInstance(Ptr<DlgNodeInstance>& out, const Ptr<DlgContext>& parent,
                                     const Handle<Dlg>& dlg) {
    DlgMakeNodeInstance<StubNodeInstance>(out, parent, dlg, this);
}

// A case child whose instance is the plain child instance.
class StubCase : public dlgtest::TestChoice {
public:
    int32_t GetTypeID() const override { return 104; }
    void CreateInstance(Ptr<DlgChildInstance>& out, const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg,
                        DlgNode* ownerNode, const DlgObjID& childID) override {
        DlgMakeChildInstance<DlgChildInstance>(out, parent, dlg, ownerNode, childID);
    }
};

// A container (type 5) that runs the chain of its first case as a nested instance.
class StubContainer : public StubNode {
public:
    // The set is a member registered by its address, so it lives exactly as long as the node. The
    // act stays at eFinish but has no effect, as StubContainerInstance does not read it.
    StubContainer() : StubNode(5) { AddChildSet(Symbol("cases"), &mCases); }
    void CreateInstance(Ptr<DlgNodeInstance>& out, const Ptr<DlgContext>& parent,
                        const Handle<Dlg>& dlg) override;
    dlgtest::TestChoiceSet mCases;
};

// Update leaves the work to the organizer's Advance, and this class supplies what it needs:
// GetNextChildID picks the case and the start of its chain, and CreateChildInstance makes the
// case's instance.
class StubContainerInstance : public DlgNodeInstance, public DlgNodeInstanceOrganizer {
public:
    using DlgNodeInstance::DlgNodeInstance;
    StubContainer* Container() const { return static_cast<StubContainer*>(GetNode()); }
    int32_t Update() override {
        if (!StartUpdate(true))
            return eDlgNodeState_Retired;
        if (StubContainer* const node = Container())
            ++node->mUpdates;
        const int32_t state = Advance(*this);
        // The node is fetched again rather than kept from before Advance, since a whole nested
        // chain may have run in between.
        if (StubContainer* const node = Container())
            node->mAnswers.push_back(state);
        return state;
    }
    DlgObjID GetNextChildID(DlgObjID& outStart, int32_t, DlgObjID& outElement, bool, bool,
                            Handle<Dlg>*) override {
        // Both outputs are cleared first, so a container without cases or without its node answers
        // null for both.
        outStart = DlgObjID::Null();
        outElement = DlgObjID::Null();
        StubContainer* const node = Container();
        DlgChild* const first = node ? node->mCases.GetChild(0) : nullptr;
        if (!first)
            return outStart;
        outElement = first->mDlgObjID;
        // For a first case c1 linked to n1, outElement becomes c1 and the result n1. A case
        // without a link still sets outElement but gives a null start. Every call picks the first
        // case again.
        outStart = first->mLink.GetTarget();
        return outStart;
    }
    Ptr<DlgInstance> GetNestedInstance() override { return DlgNodeInstanceOrganizer::GetNestedInstance(); }
    void StopWithChildren() override {
        // The nested chain is stopped before the container itself.
        GetExecutor().StopAll();
        Stop();
    }
    Ptr<DlgChildInstance> CreateChildInstance(const DlgObjID& childID) override {
        // Stays empty when the node is gone or has no child with this id.
        Ptr<DlgChildInstance> out;
        if (StubContainer* const node = Container())
            if (DlgChild* const child = node->FindChild(childID))
                child->CreateInstance(out, Ptr<DlgContext>(this), GetDlg(), node, childID);
        return out;
    }
};

inline void StubContainer::CreateInstance(Ptr<DlgNodeInstance>& out, const Ptr<DlgContext>& parent,
                                          const Handle<Dlg>& dlg) {
    DlgMakeNodeInstance<StubContainerInstance>(out, parent, dlg, this);
}

// A node in the resource (its id given as a text or as the id itself), chained after `previous` when given.
template <class N = StubNode> N* AddNode(Dlg& dlg, const DlgObjID& id, DlgNode* previous = nullptr) {
    N* const node = new N;
    node->mDlgObjID = id;
    node->OnCreated();
    dlg.AppendNode(node);
    // Links both ways, since walks run in both directions: adding b after a sets a's next to b and
    // b's previous to a. A successor that a already had is replaced.
    if (previous) {
        previous->mNext.SetTarget(node->mDlgObjID);
        node->mPrev.SetTarget(previous->mDlgObjID);
    }
    return node;
}

inline StubNode* Add(Dlg& dlg, const char* id, Act act = Act::eFinish, DlgNode* previous = nullptr,
                     int32_t typeID = 9) {
    StubNode* const node = new StubNode(typeID, act);
    node->mDlgObjID = DlgObjID(id);
    // Unlike AddNode above, this also names the node after its id, so it can be looked up by name.
    node->mName = Symbol(id);
    node->OnCreated();
    dlg.AppendNode(node);
    if (previous) {
        previous->mNext.SetTarget(node->mDlgObjID);
        node->mPrev.SetTarget(previous->mDlgObjID);
    }
    return node;
}

} // namespace dlgstub
