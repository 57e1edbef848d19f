// DialogManager: the one manager of the legacy dialog system: every running dialog and solo item by id,
// the start of new ones deferred to the next frame step, the retirement of finished ones, the dialog user
// interface told of each, and the system's few global settings.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "dialog/DialogCalls.h"
#include "foundation/DCArray.h"
#include "foundation/Map.h"
#include "foundation/Ptr.h"
#include "foundation/String.h"
#include "object/Handle.h"

class DialogInstance;
class DialogItem;
class DialogResource;
class PropertySet;

// Main thread only. Dialogs start one frame step late: RunDialog queues a dialog (one request at a time,
// a newer one replacing it) or a solo item (any number), and the next Update starts them after retiring
// what finished. Callbacks run from inside Update may call the manager again.
class DialogManager {
public:
    // The behaviour switches older games set; no engine path clears them.
    enum Behavior : int32_t {
        eDialogBehavior_BCEnterItem = 0x1,
        eDialogBehavior_BCItemExecute = 0x2,
        eDialogBehavior_BGChoreVersion2 = 0x4,
        eDialogBehavior_AllowDispTextForEmptyExchanges = 0x8,
    };
    // The run-time state set of the dialog, branch and item instances.
    static constexpr const char* kRuntimeDialogLogic = "runtime_dialog_logic.prop";

    // The manager of the process.
    static DialogManager& Get();

    DialogManager() = default;
    DialogManager(const DialogManager&) = delete;
    DialogManager& operator=(const DialogManager&) = delete;
    ~DialogManager();

    // ---- lifecycle ----
    // Start-up of the legacy system: the manager holds the run-time state set, kept from unloading.
    void Initialize();
    // Once a frame step (nothing while the Dlg graph is the dialog system): the run-time keys left empty
    // go, every running instance updates, the finished ones are deleted (dialog-end callbacks for those
    // that notify, their timed texts finished), then StartQueued.
    void Update();
    // Starts the queued dialog request (dialog-begin callbacks, then its start) and every pending solo
    // item (dialog-begin callbacks for a spoken or missing item). A request queued by those callbacks
    // waits for the next update.
    void StartQueued();
    // Deletes every instance without any callback and empties the chore agent remap; the current id
    // becomes -1. The switches, the id counter and the exchange callback stay. A running instance whose
    // call is on the stack (a script it runs closes the scenes) is kept, out of play, until the next
    // Update after the call has returned. Script threads waiting for a run go on at the next thread pass.
    void Reset();
    // Engine shutdown: the run-time state set kept again, Reset, the set emptied.
    void Shutdown();
    // The manager lets go of its hold on the run-time state set.
    void ReleaseResource();

    // ---- starting and stopping ----
    // A new id for the dialog or solo item of that name in the resource, started at the next update; a
    // dialog first stops the current one. -1, with a console line, when the resource cannot be had or
    // the name is neither or both.
    int32_t RunDialog(const Handle<DialogResource>& resource, const String& name, const String& branchName);
    // Queues the running instance to play the dialog from the branch. False for an id that is not running;
    // true without change when it is the current one already playing that dialog.
    bool ContinueDialog(int32_t id, const String& dialogName, const String& branchName);
    // A running instance stops (deleted at the next update); a queued or pending one is deleted at once,
    // the dialog user interface told nothing, but the script threads waiting for it woken as at a run's
    // end. False for an unknown id.
    bool StopDialog(int32_t id);
    // StopDialog of every instance: the running ones stop, the queued and pending ones are deleted.
    void StopAll();

    // ---- queries ----
    // Running, else queued, else pending; null when none.
    DialogInstance* GetDialogInstance(int32_t id) const;
    // The running instance of the current id; null when none.
    DialogInstance* GetCurrentInstance() const;
    // The id of the instance (running, queued or pending); -1 when unknown.
    int32_t GetInstanceID(const DialogInstance* instance) const;
    bool IsAnyDialogActive() const;
    bool IsPending(int32_t id) const;
    // The available solo item a pending id names; null otherwise.
    Ptr<DialogItem> GetPendingSoloItem(int32_t id) const;
    int CountSoloItemInstances() const;
    // Emptied first, then the running solo items' ids in ascending order.
    void CollectSoloItemInstanceIDs(DCArray<int>& ids) const;
    // The current id when there is one; else the only running solo item's; else -1.
    int32_t GetCurrentOrSoleSoloItemID() const;
    int32_t GetCurrentID() const { return mCurrentID; }

    // ---- lines, settings and run-time state ----
    void AdvanceLine(int32_t id);
    void AdvanceAllLines();
    void SetChoreAgentRemap(const Map<String, String>& remap) { mChoreAgentRemap = remap; }
    const Map<String, String>& GetChoreAgentRemap() const { return mChoreAgentRemap; }
    // The script function run when an exchange plays again; empty switches it off.
    void SetExchangeRepeatedCallback(const String& functionName) { mExchangeRepeatedCallback = functionName; }
    // Calls the global script function of that name with the uid as a script number; nothing without a
    // name, and nothing but a console line when the name is no global function or the host is gone.
    void CallExchangeRepeatedCallback(uint32_t exchangeUID);
    void SetBehavior(Behavior behavior) { mBehaviorFlags |= behavior; }
    // No engine path clears a switch; tests start each case from none.
    void ClearBehaviors() { mBehaviorFlags = 0; }
    bool HasBehavior(Behavior behavior) const { return (mBehaviorFlags & behavior) != 0; }
    // The instance creating playback controllers now (the engine's creating-instance id); -1 when none.
    void SetCreatingInstanceID(int32_t id);
    int32_t GetCreatingInstanceID() const;
    // The legacy dialog that acting started now belongs to: the creating-instance id when above 0, else
    // the id of the only running instance when exactly one runs, else -1.
    int32_t GetCurrentDialogID() const;
    // "runtime_dialog_logic.prop", made empty when the cache has none.
    Handle<PropertySet> GetRuntimeDialogLogic() const;
    // Empties that set: keys, parents and children.
    void ClearRuntimeState();
    // The key of an instance's state sub-set, checked (and removed when empty) at the next update.
    void AddRuntimeKeyForCleanup(const String& key) { mRuntimeKeysToCheck.PushBack(key); }

private:
    struct Pending {
        DialogInstance* mpInstance = nullptr; // owned by the manager
        String mItemName;
        String mSecondName; // always empty: solo items take no branch
    };
    // The single queued dialog request.
    struct Request {
        int32_t mID = -1; // -1: none
        DialogInstance* mpInstance = nullptr;
        String mDialogName;
        String mBranchName;
        bool mbContinue = false; // a continue request's instance is a running one, not the request's
    };

    int32_t NextInstanceID();
    // Replaces the queued request; a replaced start request's instance never ran and is discarded.
    void Queue(Request request);
    // Clears the queued request; the instance of a start request goes to the caller (null otherwise).
    DialogInstance* TakeQueuedStart();
    // The queued start request's instance and every pending one, the queue and the pending list emptied.
    std::vector<DialogInstance*> TakeUnstarted();
    // Deletes a run that never started, after its end callbacks heard its id (null: nothing).
    void Discard(DialogInstance* instance);
    void CleanUpRuntimeKeys();
    // Reset's work without the script threads: the manager's own end may come after the script host's.
    void DropAll();

    Map<int32_t, DialogInstance*> mRunning;
    RetiredInstances<DialogInstance> mRetiredRuns;
    Map<int32_t, Pending> mPending;
    DCArray<String> mRuntimeKeysToCheck;
    Request mQueued;
    int32_t mBehaviorFlags = 0;
    int32_t mCurrentID = -1;
    int32_t mNextID = 1;
    Map<String, String> mChoreAgentRemap;
    String mExchangeRepeatedCallback;
    Handle<PropertySet> mhRuntimeDialogLogic;
};
