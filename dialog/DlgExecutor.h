// DlgExecutor: runs Dlg dialog instances: its running set, starts at a node or a child's chain, the frame
// step with its guard against instances that never give up control, the commands its flags let it carry
// out, and stopping, pausing, resuming and removing instances. The Dlg manager is the top-level executor;
// container node instances run their nested chains on executors of their own.
#pragma once
#include <cstdint>

#include "dialog/DlgObjID.h"
#include "foundation/DCArray.h"
#include "foundation/Ptr.h"
#include "foundation/Set.h"
#include "foundation/WeakPointer.h"
#include "object/Handle.h"

class DlgContext;
class DlgInstance;
class DlgNode;
class DlgNodeCriteria;
class DlgNodeExchange;
class DlgStatePropKeyOwner;
class DlgVisibilityConditionsOwnerInstance;

// Command-acceptance flags: which commands an executor carries out.
inline constexpr int32_t kDlgExecutorFlags_None = 0;     // containers: commands wait for the top level
inline constexpr int32_t kDlgExecutorFlags_Manager = 3;  // jumps and end-node commands
inline constexpr int32_t kDlgExecutorFlags_JumpNode = 2; // jumps and returns
// Updates an instance may have in one frame before it counts as stuck.
inline constexpr int32_t kDlgMaxUpdatesPerFrame = 25;

// Most updates an evaluation gives its throw-away instance.
inline constexpr int32_t kDlgMaxEvaluationUpdates = 3;

// What an evaluation found: the node (null when none) and the resource that holds it (empty when none).
struct DlgEvaluationResult {
    WeakPtr<DlgNode> mpNode;
    Handle<Dlg> mhDlg;
};

// Orders the running set by instance id; instances of one id (the nested runs of one container) in the
// order they started.
struct DlgInstanceRunOrder {
    bool operator()(const Ptr<DlgInstance>& a, const Ptr<DlgInstance>& b) const;
};

// Main thread only.
class DlgExecutor {
public:
    DlgExecutor() = default;
    DlgExecutor(const DlgExecutor&) = delete;
    DlgExecutor& operator=(const DlgExecutor&) = delete;
    virtual ~DlgExecutor();

    // ---- the operations a top-level executor refines ----
    // Stops the instance's current node (and its end callbacks when asked); removes it now or at the end
    // of the next update. The id is queued even when no instance has it.
    virtual void StopInstance(int32_t id, bool removeNow, bool runEndCallbacks);
    virtual void OnInstanceStarted(const Ptr<DlgInstance>&) {}
    // Run while the running set still holds the instance.
    virtual void OnInstanceRetired(const Ptr<DlgInstance>&) {}
    virtual bool AllowStart(DlgVisibilityConditionsOwnerInstance&, DlgStatePropKeyOwner*,
                            const Ptr<DlgContext>&) {
        return true;
    }
    virtual void OnObjectEvent(const Ptr<DlgContext>&, int32_t, int32_t) {}

    // ---- starting ----
    // A new instance on a copy of the context, at the start node; stepped once at once when asked. Answers
    // the context's id, or -1 (nothing added) when the resource or the node cannot be had or the start is
    // refused.
    int32_t RunDlg(const Ptr<DlgContext>& context, const DlgObjID& startNode, bool stepNow);
    // The same for the chain of a child of the owner node; -1 as well when the child is not visible now.
    int32_t RunDlgFromChild(const Ptr<DlgContext>& context, const DlgObjID& child, const DlgObjID& ownerNode,
                            bool stepNow);

    // ---- finding and controlling ----
    Ptr<DlgInstance> FindInstance(int32_t id) const;
    void StopAll();
    void StopAfterNode(int32_t id);
    void PauseInstance(int32_t id);
    void ResumeInstance(int32_t id);
    void RemoveInstance(int32_t id);
    void RemoveAll();

    // Steps every running instance that is not paused once per frame.
    void Update();

    // ---- look-ahead (no instance is left running; the context's command list is left as it was) ----
    // Runs a throw-away instance from the start node (or, with an owner, from the chain of the child
    // `start` of that node) for at most three updates, jumps and returns carried out.
    void Evaluate(const Ptr<DlgContext>& context, const DlgObjID& start, const DlgObjID& owner);
    // The first node reached from the start that passes the criteria, in the resource given (empty: the
    // parent's), by an evaluation in mode 2 (3 with text mode) on a copy of the parent context.
    void EvaluateToNode(DlgEvaluationResult& out, const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg,
                        const DlgNodeCriteria& criteria, const DlgObjID& start, const DlgObjID& owner,
                        bool textMode);
    // The same from the first node of the name.
    void EvaluateToNodeByName(DlgEvaluationResult& out, const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg,
                              const Symbol& name, const DlgNodeCriteria& criteria, bool textMode);
    // The first exchange node an evaluation (mode 2, or 3 with text mode) reaches from the start (inside
    // the owner when given: the chain of its child `start`), with the resource holding it in outDlg;
    // null and an empty handle when none is reached.
    DlgNodeExchange* FindExchangeNode(Handle<Dlg>& outDlg, const Ptr<DlgContext>& parent,
                                      const Handle<Dlg>& dlg, const DlgObjID& start, const DlgObjID& owner,
                                      bool textMode);
    // Every node reached that passes, in the order reached (appended).
    void CollectNodes(DCArray<DlgObjIDAndDlg>& out, const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg,
                      const DlgNodeCriteria& criteria, const DlgObjID& start, const DlgObjID& owner,
                      bool textMode);
    // Whether a node that passes and was never executed is reached; with depth above 0 also through the
    // choices of the choices nodes reached (each choices node once), depth - 1 further.
    bool LeadsToUnplayedNode(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg,
                             const DlgNodeCriteria& criteria, const DlgObjID& start, const DlgObjID& owner,
                             int32_t depth, bool textMode);

    int32_t GetFlags() const { return mFlags; }
    void SetFlags(int32_t flags) { mFlags = flags; }
    // The commands the flags let this executor carry out (DlgCommandMask bits).
    int32_t GetCommandMask() const;
    int GetNumRunning() const { return static_cast<int>(mRunning.size()); }
    const Set<Ptr<DlgInstance>, DlgInstanceRunOrder>& GetRunning() const { return mRunning; }
    // The running set in its order, for a walk that may start or remove instances.
    void CopyRunning(DCArray<Ptr<DlgInstance>>& out) const;

private:
    // RunDlg and RunDlgFromChild, answering the instance added (null: none).
    Ptr<DlgInstance> Start(const Ptr<DlgContext>& context, const DlgObjID& startNode, bool stepNow);
    Ptr<DlgInstance> StartFromChild(const Ptr<DlgContext>& context, const DlgObjID& child,
                                    const DlgObjID& ownerNode, bool stepNow);
    bool LeadsToUnplayed(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg,
                         const DlgNodeCriteria& criteria, const DlgObjID& start, const DlgObjID& owner,
                         int32_t depth, bool textMode, Set<DlgObjID, DlgObjIDLess>& visitedChoices);

    // Retires and erases the very instance (RemoveInstance takes the first of an id).
    void Remove(const Ptr<DlgInstance>& instance);

    Set<Ptr<DlgInstance>, DlgInstanceRunOrder> mRunning;
    DCArray<int32_t> mPendingRemovals;
    int32_t mFlags = kDlgExecutorFlags_None;
    uint64_t mRemovals = 0; // instances ever removed: a walk looks an instance up only after a removal
};

// Installs the evaluation behind the downstream visibility of contexts (DlgContext::SetDownstreamFinder).
void InstallDlgDownstreamLookAhead();
