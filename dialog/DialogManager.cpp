// The legacy dialog manager: ids, the queued request and the pending solo items, the frame step that
// retires and starts instances, the queries, and the run-time state set.
#include "dialog/DialogManager.h"

#include <utility>
#include <vector>

#include "chore/CurrentDialogIds.h"
#include "dialog/DialogDialog.h"
#include "dialog/DialogInstance.h"
#include "dialog/DialogItem.h"
#include "dialog/DialogResource.h"
#include "dialog/DialogSystemChoice.h"
#include "foundation/Callbacks.h"
#include "foundation/Console.h"
#include "foundation/Symbol.h"
#include "lang/DialogUI.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaIntrinsics.h"
#include "object/PropertySet.h"
#include "object/RuntimePropertySets.h"
#include "script/ScriptManager.h"
#include "script/ScriptThreads.h"

namespace {

// Ids run from 1 to this and wrap to 1.
constexpr int32_t kMaxInstanceID = 2147483647;

int32_t Following(int32_t id) {
    return id >= kMaxInstanceID ? 1 : id + 1;
}

void KeepUnpurged(const Handle<PropertySet>& set) {
    if (HandleObjectInfo* const record = set.GetHandleObjectInfo())
        record->SetNonPurgeable(true);
}

} // namespace

DialogManager& DialogManager::Get() {
    static DialogManager sManager;
    return sManager;
}

DialogManager::~DialogManager() {
    DropAll();
}

void DialogManager::Initialize() {
    mhRuntimeDialogLogic = GetRuntimeDialogLogic();
    KeepUnpurged(mhRuntimeDialogLogic);
}

void DialogManager::ReleaseResource() {
    if (!mhRuntimeDialogLogic.IsEmpty())
        ReleasePropertySet(mhRuntimeDialogLogic);
    mhRuntimeDialogLogic = Handle<PropertySet>();
}

void DialogManager::Shutdown() {
    KeepUnpurged(GetRuntimeDialogLogic());
    Reset();
    ClearRuntimeState();
}

int32_t DialogManager::NextInstanceID() {
    int32_t candidate = mNextID < 1 ? 1 : mNextID;
    while (mRunning.find(candidate) != mRunning.end())
        candidate = Following(candidate);
    mNextID = Following(candidate);
    return candidate;
}

DialogInstance* DialogManager::TakeQueuedStart() {
    DialogInstance* const unstarted = mQueued.mID != -1 && !mQueued.mbContinue ? mQueued.mpInstance : nullptr;
    mQueued = Request();
    return unstarted;
}

std::vector<DialogInstance*> DialogManager::TakeUnstarted() {
    std::vector<DialogInstance*> unstarted;
    if (DialogInstance* const queued = TakeQueuedStart())
        unstarted.push_back(queued);
    for (auto& [id, pending] : mPending)
        unstarted.push_back(pending.mpInstance);
    mPending.clear();
    return unstarted;
}

void DialogManager::Discard(DialogInstance* instance) {
    if (!instance)
        return;
    // A script thread waiting for the run sits in its end callbacks: it goes on as at a run's end, rather
    // than waiting for ever. The dialog user interface hears nothing of a run that never began.
    instance->Stop();
    delete instance;
}

void DialogManager::Queue(Request request) {
    // The replaced run leaves the queue before its waiters wake: one of them may run a dialog itself.
    DialogInstance* const replaced = TakeQueuedStart();
    mQueued = std::move(request);
    Discard(replaced);
}

int32_t DialogManager::RunDialog(const Handle<DialogResource>& resource, const String& name,
                                 const String& branchName) {
    DialogResource* const object = resource.IsEmpty() ? nullptr : resource.GetObject();
    if (!object) {
        ConsoleLine(eConsoleError, DialogResource::kChannel)
            << "Cannot run the dialog " << name << ": its dialog resource "
            << (resource.IsEmpty() ? String("(none)") : resource.GetObjectName()) << " cannot be had";
        return -1;
    }
    const bool isDialog = object->FindDialog(name) != nullptr;
    const bool isSoloItem = object->FindSoloItem(name, false) != nullptr;
    if (isDialog == isSoloItem) {
        ConsoleLine(eConsoleError, DialogResource::kChannel)
            << "Cannot run " << name << " of the dialog resource " << object->mName << ": "
            << (isDialog ? "it names both a dialog and a solo item" : "it names no dialog or solo item");
        return -1;
    }
    const int32_t id = NextInstanceID();
    auto* const instance =
        new DialogInstance(resource, new FunctionImpl<void(int32_t)>(&DialogUI::CallNewChoiceCallbacks));
    instance->mInstanceID = id;
    if (isDialog) {
        if (GetDialogInstance(mCurrentID))
            StopDialog(mCurrentID);
        Queue(Request{id, instance, name, branchName, false});
    } else {
        mPending[id] = Pending{instance, name, String()};
    }
    return id;
}

bool DialogManager::ContinueDialog(int32_t id, const String& dialogName, const String& branchName) {
    const auto it = mRunning.find(id);
    if (it == mRunning.end())
        return false;
    DialogInstance* const instance = it->second;
    if (id == mCurrentID && instance->GetActiveDialogName().EqualsIgnoreCase(dialogName.View())) {
        ConsoleLine(eConsoleError, DialogResource::kChannel)
            << "The dialog " << dialogName << " of instance " << id << " plays already: not continued";
        return true;
    }
    Queue(Request{id, instance, dialogName, branchName, true});
    return true;
}

bool DialogManager::StopDialog(int32_t id) {
    if (const auto it = mRunning.find(id); it != mRunning.end()) {
        it->second->Stop();
        return true;
    }
    if (mQueued.mID != -1 && mQueued.mID == id && !mQueued.mbContinue) {
        Discard(TakeQueuedStart());
        return true;
    }
    if (const auto it = mPending.find(id); it != mPending.end()) {
        DialogInstance* const instance = it->second.mpInstance;
        mPending.erase(it);
        Discard(instance);
        return true;
    }
    return false;
}

void DialogManager::StopAll() {
    // Stop callbacks may run, stop or reset dialogs: the ids are taken first, each looked up again.
    std::vector<int32_t> running;
    for (auto& [id, instance] : mRunning)
        running.push_back(id);
    for (const int32_t id : running)
        if (const auto it = mRunning.find(id); it != mRunning.end())
            it->second->Stop();
    for (DialogInstance* const instance : TakeUnstarted())
        Discard(instance);
}

void DialogManager::Reset() {
    // No stop callback runs, yet a thread waiting for a run must not sleep for ever: it goes on at the
    // next pass, its wake leaving the run's list while the run is still found.
    for (auto& [id, instance] : mRunning)
        ScriptWakeDialogWaiters(id, -1);
    if (mQueued.mID != -1)
        ScriptWakeDialogWaiters(mQueued.mID, -1);
    for (auto& [id, pending] : mPending)
        ScriptWakeDialogWaiters(id, -1);
    DropAll();
}

void DialogManager::DropAll() {
    // Taken out before they go: an instance ending finds no run of its id to pop chores on.
    Map<int32_t, DialogInstance*> running;
    running.swap(mRunning);
    for (auto& [id, instance] : running)
        mRetiredRuns.Retire(std::unique_ptr<DialogInstance>(instance));
    for (DialogInstance* const instance : TakeUnstarted())
        mRetiredRuns.Retire(std::unique_ptr<DialogInstance>(instance));
    mChoreAgentRemap.clear();
    mCurrentID = -1;
}

void DialogManager::CleanUpRuntimeKeys() {
    if (mRuntimeKeysToCheck.GetSize() == 0)
        return;
    const Handle<PropertySet> handle = GetRuntimeDialogLogic();
    if (PropertySet* const runtime = handle.GetObject())
        for (int i = 0; i < mRuntimeKeysToCheck.GetSize(); ++i) {
            const Symbol key(mRuntimeKeysToCheck[i]);
            PropertySet* const sub = runtime->GetKeyValuePtr<PropertySet>(key, false);
            if (sub && sub->GetNumKeys(false) == 0)
                runtime->RemoveKey(key);
        }
    mRuntimeKeysToCheck.Clear();
}

void DialogManager::Update() {
    mRetiredRuns.Purge();
    if (IsDlg20SystemEnabled())
        return;
    CleanUpRuntimeKeys();
    // Scripts run by an update may run new dialogs: a snapshot of the running set is walked, and an
    // instance deleted meanwhile (a Reset from a script) is passed over.
    std::vector<int32_t> ids;
    for (auto& [id, instance] : mRunning)
        ids.push_back(id);
    std::vector<std::pair<int32_t, DialogInstance*>> finished;
    for (const int32_t id : ids) {
        const auto it = mRunning.find(id);
        if (it == mRunning.end())
            continue;
        DialogInstance* const instance = it->second;
        instance->Update();
        const auto still = mRunning.find(id);
        if (still != mRunning.end() && still->second == instance && instance->IsFinished())
            finished.emplace_back(id, instance);
    }
    // A script run by a later instance's update may have reset the manager, which took the finished ones
    // already: only those still held are deleted here.
    std::erase_if(finished, [this](const std::pair<int32_t, DialogInstance*>& entry) {
        const auto it = mRunning.find(entry.first);
        return it == mRunning.end() || it->second != entry.second;
    });
    for (const auto& [id, instance] : finished) {
        mRunning.erase(id);
        // A continue request of an ending instance could only play a deleted one: it goes too.
        if (mQueued.mbContinue && mQueued.mID == id)
            mQueued = Request();
    }
    for (const auto& [id, instance] : finished) {
        const bool notify = instance->GetNotifyEnd();
        delete instance;
        if (id == mCurrentID)
            mCurrentID = -1;
        if (notify)
            DialogUI::CallDlgEndCallbacks(id);
        DialogUI::FinishDialogTimedTexts(id);
    }
    StartQueued();
}

void DialogManager::StartQueued() {
    // The request leaves the queue before any callback runs, so that a dialog a callback runs waits for
    // the next update instead of replacing the one being started.
    if (mQueued.mID != -1) {
        const Request request = std::move(mQueued);
        mQueued = Request();
        if (!request.mbContinue)
            mRunning[request.mID] = request.mpInstance;
        mCurrentID = request.mID;
        DialogUI::CallDlgBeginCallbacks(request.mID);
        // A begin callback may have stopped and a reset deleted the instance.
        const auto it = mRunning.find(request.mID);
        if (it != mRunning.end() && it->second == request.mpInstance)
            request.mpInstance->StartDialog(request.mDialogName, request.mBranchName);
    }
    Map<int32_t, Pending> pending;
    pending.swap(mPending);
    for (auto& [id, entry] : pending)
        mRunning[id] = entry.mpInstance;
    for (auto& [id, entry] : pending) {
        const auto it = mRunning.find(id);
        if (it == mRunning.end() || it->second != entry.mpInstance)
            continue;
        DialogResource* const resource = entry.mpInstance->GetResourceObject();
        const Ptr<DialogItem> item = resource ? resource->FindSoloItem(entry.mItemName, false) : nullptr;
        if (!item || item->mbSpoken)
            DialogUI::CallDlgBeginCallbacks(id);
        const auto again = mRunning.find(id);
        if (again != mRunning.end() && again->second == entry.mpInstance)
            entry.mpInstance->StartSoloItem(entry.mItemName);
    }
}

DialogInstance* DialogManager::GetDialogInstance(int32_t id) const {
    if (const auto it = mRunning.find(id); it != mRunning.end())
        return it->second;
    if (mQueued.mID != -1 && mQueued.mID == id)
        return mQueued.mpInstance;
    if (const auto it = mPending.find(id); it != mPending.end())
        return it->second.mpInstance;
    return nullptr;
}

DialogInstance* DialogManager::GetCurrentInstance() const {
    if (mCurrentID < 1)
        return nullptr;
    const auto it = mRunning.find(mCurrentID);
    return it == mRunning.end() ? nullptr : it->second;
}

int32_t DialogManager::GetInstanceID(const DialogInstance* instance) const {
    if (!instance)
        return -1;
    for (const auto& [id, held] : mRunning)
        if (held == instance)
            return id;
    if (mQueued.mID != -1 && mQueued.mpInstance == instance)
        return mQueued.mID;
    for (const auto& [id, pending] : mPending)
        if (pending.mpInstance == instance)
            return id;
    return -1;
}

bool DialogManager::IsAnyDialogActive() const {
    return !mRunning.empty() || mQueued.mID != -1 || !mPending.empty();
}

bool DialogManager::IsPending(int32_t id) const {
    return mPending.find(id) != mPending.end();
}

Ptr<DialogItem> DialogManager::GetPendingSoloItem(int32_t id) const {
    const auto it = mPending.find(id);
    if (it == mPending.end())
        return nullptr;
    DialogResource* const resource = it->second.mpInstance->GetResourceObject();
    return resource ? resource->FindSoloItem(it->second.mItemName, true) : nullptr;
}

int DialogManager::CountSoloItemInstances() const {
    int count = 0;
    for (const auto& [id, instance] : mRunning)
        count += instance->PlaysSoloItem() ? 1 : 0;
    return count;
}

void DialogManager::CollectSoloItemInstanceIDs(DCArray<int>& ids) const {
    ids.Clear();
    for (const auto& [id, instance] : mRunning)
        if (instance->PlaysSoloItem())
            ids.PushBack(id);
}

int32_t DialogManager::GetCurrentOrSoleSoloItemID() const {
    if (mCurrentID >= 1)
        return mCurrentID;
    DCArray<int> solo;
    CollectSoloItemInstanceIDs(solo);
    return solo.GetSize() == 1 ? solo[0] : -1;
}

void DialogManager::AdvanceLine(int32_t id) {
    if (const auto it = mRunning.find(id); it != mRunning.end())
        it->second->AdvanceCurrentLine();
}

void DialogManager::AdvanceAllLines() {
    for (auto& [id, instance] : mRunning)
        instance->AdvanceCurrentLine();
}

void DialogManager::CallExchangeRepeatedCallback(uint32_t exchangeUID) {
    if (mExchangeRepeatedCallback.empty())
        return;
    if (!ScriptManager::GetState()) {
        ConsoleLine(eConsoleError, DialogResource::kChannel)
            << "No script host: the exchange-repeated callback " << mExchangeRepeatedCallback
            << " is not called";
        return;
    }
    // The name is the game's own script code: a global function, a function kept in a table
    // ("obj.OnRepeat") or a method ("obj:OnRepeat"), called with the id as its literal. A script number
    // holds uids below 2^24 exactly and reads larger ones rounded. The results are not wanted; a
    // failure is reported by the script host.
    ScriptManager::RunString(mExchangeRepeatedCallback + "(" + String(exchangeUID) + ")");
}

void DialogManager::SetCreatingInstanceID(int32_t id) {
    GetCurrentDialogIds().mCreatingInstanceId = id;
}

int32_t DialogManager::GetCreatingInstanceID() const {
    return GetCurrentDialogIds().mCreatingInstanceId;
}

int32_t DialogManager::GetCurrentDialogID() const {
    const int32_t creating = GetCreatingInstanceID();
    if (creating > 0)
        return creating;
    return mRunning.size() == 1 ? mRunning.begin()->first : CurrentDialogIds::kNone;
}

Handle<PropertySet> DialogManager::GetRuntimeDialogLogic() const {
    return GetOrCreatePropertySet(String(kRuntimeDialogLogic));
}

void DialogManager::ClearRuntimeState() {
    const Handle<PropertySet> handle = GetRuntimeDialogLogic();
    if (PropertySet* const runtime = handle.GetObject())
        runtime->Clear();
}
