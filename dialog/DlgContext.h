// DlgContext: the context every Dlg runtime object is (a dialog instance, a node or child instance, an
// evaluation): the resource run, the run's id and mode, the persistent state set, the per-run runtime
// state and command list shared by every copy, and the visitors; with the node budget, execution counts,
// post-exit script calls and the downstream-visibility look-ahead kept in those sets.
#pragma once
#include <cstdint>

#include "dialog/DlgContextVisitor.h"
#include "dialog/DlgObjID.h"
#include "foundation/ContainersFwd.h"
#include "foundation/Set.h"
#include "foundation/UID.h"

class DlgChild;
class DlgCommandList;
class DlgNode;
class DlgNodeCriteria;
class PropertySet;
struct DlgDownstreamVisibilityConditions;
struct DlgRunShared;

// The modes of a run.
enum DlgContextMode : int32_t {
    eDlgMode_Run = 1,      // dialogs the scripts run: nodes play, callbacks are called
    eDlgMode_Evaluate = 2, // look-ahead: nodes finish at once and play nothing
    eDlgMode_Text = 3,     // look-ahead for text display
};

// Keys of the runtime state and the state set.
inline constexpr const char* kDlgKey_IsPaused = "is_paused";
inline constexpr const char* kDlgKey_NodeCountRemaining = "node_count_remaining";
inline constexpr const char* kDlgKey_PostExitScriptCalls = "post_exit_script_calls";
// The node budget's value while no budget is set.
inline constexpr int32_t kDlgNodeCountUnlimited = -999;

// One more of a count or priority that stored data gave (a save game or a file may carry any value): at
// the largest 32-bit value it stays there instead of overflowing.
inline int32_t DlgCountOneMore(int32_t count) {
    return count < INT32_MAX ? count + 1 : count;
}

// The command list as it was (or that there was none), for a run that must leave it unchanged.
class DlgCommandSnapshot {
public:
    DlgCommandSnapshot();
    DlgCommandSnapshot(const DlgCommandSnapshot&) = delete;
    DlgCommandSnapshot& operator=(const DlgCommandSnapshot&) = delete;
    ~DlgCommandSnapshot();

private:
    friend class DlgContext;
    DlgCommandList* mpCommands; // null: the context had no list
};

// Counted through Ptr and deleted when the count returns to 0. Main thread only; counts are not atomic.
class DlgContext : public PtrCountedOwning, public UID::Owner {
public:
    // A new run: the id comes from the generator (null: the process-wide run-id generator), the state set
    // is the given one (null: "all_dlg_state.prop").
    DlgContext(const Handle<Dlg>& dlg, int32_t mode, UID::Generator* generator = nullptr,
               PropertySet* stateProps = nullptr);
    // A derived context: a copy of the parent (its id, sets, command list, mode, resource and visitors, not
    // yet notified) on the given resource when that handle is not empty.
    DlgContext(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg);
    DlgContext(const DlgContext& other);
    DlgContext& operator=(const DlgContext& other);
    ~DlgContext() override;

    virtual void* GetObject() { return this; }
    // The context itself shows nothing to visitors; instance kinds call their visitor operation.
    virtual void AcceptVisitor(const Ptr<DlgContextVisitor>& visitor);

    int32_t GetID() const { return miUniqueID; }
    int32_t GetMode() const { return mMode; }
    void SetMode(int32_t mode) { mMode = mode; }
    bool IsRunMode() const { return mMode == eDlgMode_Run; }

    const Handle<Dlg>& GetDlg() const { return mhDlg; }
    // Moves the cache lock from the old resource to the new one.
    void SetDlg(const Handle<Dlg>& dlg);
    // The resource, loaded on demand; null when it cannot be had.
    Dlg* GetDlgObject() const;

    PropertySet* GetStateProps() const { return mpStateProps; }
    // The run's runtime state, made on first use; null only for a context without shared run data.
    PropertySet* GetRuntimeProps();
    // The run's command list, made on first use; null only for a context without shared run data.
    DlgCommandList* GetCommandList();
    void SaveCommands(DlgCommandSnapshot& out);
    // The list equals the snapshot again; emptied when the snapshot holds none.
    void RestoreCommands(const DlgCommandSnapshot& snapshot);

    // ---- a stop the Dlg manager holds back until its frame step is done ----
    // Every context of the run sees the request: until the stop is carried out the run begins no node.
    void RequestStop();
    bool IsStopRequested() const;

    // ---- visitors ----
    Ptr<DlgContextVisitor> AddVisitor(DlgContextVisitorFactory& factory);
    void AddVisitor(const Ptr<DlgContextVisitor>& visitor);
    const Set<Ptr<DlgContextVisitor>>& GetVisitors() const { return mVisitors; }
    // Every visitor, in the set's order, is handed to the instance's AcceptVisitor.
    void NotifyVisitors(const Ptr<DlgContext>& instance);
    bool mbVisitorsNotified = false;

    // ---- the node budget ("node_count_remaining") ----
    void SetNodeCount(int32_t count);
    // kDlgNodeCountUnlimited when no budget is set.
    int32_t GetNodeCount();
    // The budget less one, stored; kDlgNodeCountUnlimited (nothing changed) when no budget is set.
    int32_t ConsumeNodeCount();
    // Whether a ConsumeNodeCount answer lets one more node instance be made.
    static bool NodeCountAllows(int32_t consumed) {
        return consumed == kDlgNodeCountUnlimited || consumed >= 0;
    }

    // ---- scripts to run when a played instance retires ----
    void AddPostExitScriptCall(const String& code);
    void GetPostExitScriptCalls(DCArray<String>& out);

    // ---- execution counts ("id_execution_count_map" of the state set) ----
    // Made empty when absent; null without a state set.
    Map<DlgObjID, int32_t, DlgObjIDLess>* GetExecutionCountMap();
    void IncrementExecutionCount(const DlgObjID& id);
    int32_t GetExecutionCount(const DlgObjID& id);

    // "DlgContext" continued with the id in decimal: the owner name of the idles the run's idle nodes start.
    Symbol GetIdleOwnerName() const;

    // Whether a node of the kinds the conditions name lies downstream, within the budget: from the first
    // node of the child's chain when a child is given, else from the node after the node. The budget is
    // the look-ahead's "node_count_remaining" and comes back with what is left.
    static bool EvaluateDownstreamVisibility(const DlgDownstreamVisibilityConditions& conditions,
                                             DlgContext& parent, int32_t& budget, DlgNode* node,
                                             DlgChild* child);

    // The look-ahead behind the downstream visibility: whether an evaluation from the start node on the
    // evaluation context reaches a node that passes the criteria. Installed by the Dlg manager's
    // evaluation; while none is installed, nothing is found downstream.
    using DownstreamFinder = bool (*)(const Ptr<DlgContext>& evaluation, const DlgNodeCriteria& criteria,
                                      const DlgObjID& start);
    static void SetDownstreamFinder(DownstreamFinder finder);

private:
    void CopyFrom(const DlgContext& other);

    PropertySet* mpStateProps = nullptr;
    Handle<PropertySet> mhStateProps; // keeps the default state set's record while the context holds it
    Ptr<DlgRunShared> mpShared;
    int32_t mMode = eDlgMode_Run;
    HandleLock<Dlg> mhDlg; // the resource, with its cache lock
    Set<Ptr<DlgContextVisitor>> mVisitors;
};

// The generator the ids of top-level runs come from when a context is given none.
UID::Generator& GetDlgRunIDGenerator();
