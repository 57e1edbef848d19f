// The runtime bases of Dlg nodes and children: DlgNodeInstance (a node played in a run, with its states,
// the begin and end steps and the common start of every kind's update) and DlgChildInstance (a choice,
// case or element of a container in a run), and the helpers through which kinds build them.
#pragma once
#include <cstdint>

#include "dialog/DlgContext.h"
#include "dialog/DlgVisibilityOwnerInstance.h"
#include "foundation/WeakPointer.h"

class DlgChild;
class DlgInstance;

// The states of a node instance.
enum DlgNodeInstanceState : int32_t {
    eDlgNodeState_Created = 1, // not begun
    eDlgNodeState_Waiting = 2, // running; waits for a later frame
    eDlgNodeState_Finished = 3,
    eDlgNodeState_Retired = 4, // its stop operation ran
};

// Kinds derive from it and build it through DlgMakeNodeInstance. Shares the run of its parent context.
class DlgNodeInstance : public DlgContext, public WeakPointerID, public DlgVisibilityConditionsOwnerInstance {
public:
    DlgNodeInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg, DlgNode* node);
    ~DlgNodeInstance() override;

    // Sets up the dies-off key of the node; kinds that build parts of their own call it first.
    virtual void Initialise();
    // One step: the kind's work, answering the new state.
    virtual int32_t Update() = 0;
    virtual void KindHook() {}
    // The innermost node instance playing: itself, or the leaf of the dialog instance a container runs.
    virtual Ptr<DlgNodeInstance> GetLeafInstance();
    virtual Ptr<DlgChildInstance> CreateChildInstance(const DlgObjID& childID);
    // Stop; containers first stop every dialog instance they run.
    virtual void StopWithChildren() { Stop(); }
    virtual void Pause() {}
    virtual void Resume() {}
    // The one dialog instance the node runs, if it runs exactly one.
    virtual Ptr<DlgInstance> GetNestedInstance();
    // The child a look-ahead would enter next; false when none.
    virtual bool GetNextChildForEvaluation(DlgObjID&) { return false; }
    // What the kind plays stops (chores, lines).
    virtual void Stop() {}
    virtual void LoadState() {}
    virtual void SaveState() {}
    virtual bool HasSavedState() { return false; }
    virtual void RegisterStateKeys() {}

    bool IsDownstreamVisible() override;

    DlgNode* GetNode() const { return mpNode.get(); }
    int32_t GetState() const { return mState; }
    void SetState(int32_t state) { mState = state; }

    // Run before the first update of a visible instance: the node-begin callbacks in run mode, with the
    // count before this run of the node.
    void Begin();
    // Run after the update finished: the node-end callbacks in run mode, with the count now.
    void End();
    // With the retire request set and not retired yet: Stop once, then state 4.
    void Retire();
    // The context's visitors see this instance once.
    void NotifyVisitorsOnce();

    // The common start of a kind's update. Guarded kinds tell the visitors only when the node is visible
    // (or gone); others always do. Answers false when the instance retired: the update then answers 4.
    bool StartUpdate(bool guarded);

    // Set by visitors that end a walk at this node: the next update retires the instance.
    bool mbRetireRequest = false;

private:
    WeakPtr<DlgNode> mpNode;
    int32_t mState = eDlgNodeState_Created;
};

// Kinds derive from it and build it through DlgMakeChildInstance.
class DlgChildInstance : public DlgContext, public DlgVisibilityConditionsOwnerInstance {
public:
    DlgChildInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg, DlgNode* ownerNode,
                     const DlgObjID& childID);
    ~DlgChildInstance() override;

    void AcceptVisitor(const Ptr<DlgContextVisitor>& visitor) override;
    // Sets up the child's dies-off key when the owner still holds the child.
    virtual void Initialise();
    bool IsDownstreamVisible() override;

    // The child in the owner node's sets; null when the node is gone or no longer holds the id.
    DlgChild* GetChild() const;
    DlgNode* GetOwnerNode() const { return mpOwnerNode.get(); }
    const DlgObjID& GetChildID() const { return mChildID; }
    // The context's visitors see this instance; then it counts as notified.
    void NotifyVisitors();

private:
    WeakPtr<DlgNode> mpOwnerNode;
    DlgObjID mChildID;
};

// Helpers of the kinds' updates.
// Counts the node's execution once: when the instance has not begun.
void DlgCountFirstExecution(DlgNodeInstance& instance);
// The look-ahead modes: a node that only counts in text mode, and finishes (answers 3).
int32_t DlgFinishLookAhead(DlgNodeInstance& instance);
// The opening of the guarded kinds' updates: false, with the answer, when the instance retired or the run
// is a look-ahead (which finishes the node); true when the play-mode work is to be done.
bool DlgOpenGuardedPlay(DlgNodeInstance& instance, int32_t& answer);

// The body of a kind's CreateInstance: the instance of kind I on the parent and resource, for the node,
// stored in the output, then initialised. It is held here too while it initialises: the output may be
// the run's current node, which a visibility script that stops the run (a container looking at its
// elements) lets go of before the initialisation has ended.
template <class I>
void DlgMakeNodeInstance(Ptr<DlgNodeInstance>& out, const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg,
                         DlgNode* node) {
    const Ptr<DlgNodeInstance> instance(new I(parent, dlg, node));
    out = instance;
    instance->Initialise();
}

template <class I>
void DlgMakeChildInstance(Ptr<DlgChildInstance>& out, const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg,
                          DlgNode* ownerNode, const DlgObjID& childID) {
    I* const instance = new I(parent, dlg, ownerNode, childID);
    out = instance;
    instance->Initialise();
}
