// A run of a legacy dialog or solo item: its start, frame step and end, the dialogs it has entered, the
// choices of its active dialog, and its callbacks.
#include "dialog/DialogInstance.h"

#include "anim/PlaybackController.h"
#include "chore/StyleIdles.h"
#include "dialog/DialogBranch.h"
#include "dialog/DialogBranchInstance.h"
#include "dialog/DialogCalls.h"
#include "dialog/DialogDialog.h"
#include "dialog/DialogDialogInstance.h"
#include "dialog/DialogItem.h"
#include "dialog/DialogItemInstance.h"
#include "dialog/DialogManager.h"
#include "dialog/DialogResource.h"
#include "foundation/Callbacks.h"
#include "foundation/Console.h"
#include "foundation/MetaTypeSeam.h"

DialogInstance::DialogInstance(const Handle<DialogResource>& resource, FunctionBase* newChoiceCallback)
    : mpNewChoiceCallback(newChoiceCallback) {
    mhResource.SetObjectInfo(resource.GetHandleObjectInfo());
}

DialogInstance::~DialogInstance() {
    // The acting begun under the run's id ends with it.
    StopActingForDialog(mInstanceID);
    PopAllBGChores();
    DeleteDialogInstances();
    mpSoloItemInstance.reset();
    // A chore pushed by several elements (the version-2 behaviour) still holds the pushes of the
    // instances just deleted, which no longer find the run to pop on: it stops with the run rather than
    // playing on by itself, a looping one for ever.
    EndAllBGChores();
    mpNewChoiceCallback.reset();
}

bool DialogInstance::IsInCall() const {
    if (mCallDepth > 0 || (mpSoloItemInstance && mpSoloItemInstance->IsInCall()))
        return true;
    for (const auto& [name, instance] : mDialogInstances)
        if (instance->IsInCall())
            return true;
    return false;
}

DialogResource* DialogInstance::GetResourceObject() const {
    return mhResource.IsEmpty() ? nullptr : mhResource.GetObject();
}

int32_t DialogInstance::GetID() const {
    // The manager's answer while it holds the run; its own id once it has let go of it.
    const int32_t id = DialogManager::Get().GetInstanceID(this);
    return id != -1 ? id : mInstanceID;
}

const String* DialogInstance::FindDialogKey(const String& dialogName) const {
    if (const auto it = mDialogInstances.find(dialogName); it != mDialogInstances.end())
        return &it->first;
    for (const auto& [key, instance] : mDialogInstances)
        if (key.EqualsIgnoreCase(dialogName.View()))
            return &key;
    return nullptr;
}

DialogDialogInstance* DialogInstance::GetActiveDialogInstance() const {
    if (mActiveDialogName.empty())
        return nullptr;
    const auto it = mDialogInstances.find(mActiveDialogName);
    return it == mDialogInstances.end() ? nullptr : it->second.get();
}

DialogBranchInstance* DialogInstance::GetCurrentBranchInstance() const {
    const DialogDialogInstance* const dialog = GetActiveDialogInstance();
    return dialog ? dialog->GetCurrentBranchInstance() : nullptr;
}

DialogItemInstance* DialogInstance::GetCurrentItemInstance() const {
    if (mpSoloItemInstance)
        return mpSoloItemInstance.get();
    const DialogBranchInstance* const branch = GetCurrentBranchInstance();
    return branch ? branch->GetCurrentItemInstance() : nullptr;
}

DialogDialogInstance* DialogInstance::CreateDialogInstance(const String& dialogName,
                                                           const String& startBranchName) {
    DialogResource* const resource = GetResourceObject();
    const Ptr<DialogDialog> dialog = resource ? resource->FindDialog(dialogName) : nullptr;
    if (!dialog) {
        ConsoleLine(eConsoleError, DialogResource::kChannel)
            << "Error, unable to find dialog \"" << dialogName << "\"";
        return nullptr;
    }
    std::unique_ptr<DialogDialogInstance>& entry = mDialogInstances[dialogName];
    entry = std::make_unique<DialogDialogInstance>(dialog, String(), mInstanceID, kInstancePriority,
                                                   startBranchName);
    return entry.get();
}

DialogDialogInstance* DialogInstance::FindDialogInstanceByDialogName(const String& dialogName) const {
    for (const auto& [key, instance] : mDialogInstances) {
        const DialogDialog* const dialog = instance->GetDialog();
        if (dialog && dialog->mName.EqualsIgnoreCase(dialogName.View()))
            return instance.get();
    }
    return nullptr;
}

void DialogInstance::DeleteDialogInstances() {
    // Taken aside first: ending a dialog pops its background chores on this run.
    std::map<String, std::unique_ptr<DialogDialogInstance>> instances;
    instances.swap(mDialogInstances);
    instances.clear();
}

void DialogInstance::StartDialog(const String& dialogName, const String& branchName) {
    const DialogCallScope call(mCallDepth);
    // Stopped already (a dialog-begin callback may stop the run it hears of): its end has been told.
    if (mbFinished)
        return;
    if (mpSoloItemInstance) {
        ConsoleLine(eConsoleError, DialogResource::kChannel)
            << "Instance " << mInstanceID << " plays the solo item " << mpSoloItemInstance->GetItem()->mName
            << ": it cannot play the dialog " << dialogName;
        return;
    }
    if (!GetResourceObject()) {
        Stop();
        return;
    }
    DialogDialogInstance* instance = nullptr;
    String key = dialogName;
    if (const String* const existing = FindDialogKey(dialogName)) {
        key = *existing;
        instance = mDialogInstances[key].get();
    } else {
        instance = CreateDialogInstance(dialogName, branchName);
    }
    if (!instance) {
        // A run that has entered no dialog has nothing to play; one that has keeps its active dialog.
        if (mDialogInstances.empty())
            Stop();
        return;
    }
    mActiveDialogName = key;
    instance->Continue();
}

void DialogInstance::StartSoloItem(const String& itemName) {
    const DialogCallScope call(mCallDepth);
    if (mbFinished)
        return;
    if (!mDialogInstances.empty() || mpSoloItemInstance) {
        ConsoleLine(eConsoleError, DialogResource::kChannel)
            << "Instance " << mInstanceID << " plays " << (mpSoloItemInstance ? "a solo item" : "a dialog")
            << ": it cannot play the solo item " << itemName;
        return;
    }
    DialogResource* const resource = GetResourceObject();
    // An item that fails its availability test counts as missing.
    const Ptr<DialogItem> item = resource ? resource->FindSoloItem(itemName, true) : nullptr;
    if (!item) {
        Stop();
        return;
    }
    mpSoloItemInstance = std::make_unique<DialogItemInstance>(item, String(), mInstanceID, kInstancePriority);
    mpSoloItemInstance->Execute();
}

void DialogInstance::SetActiveBranch(const String& dialogName, const String& branchName) {
    // The branches it replaces end their items, whose chores' end callbacks may run scripts.
    const DialogCallScope call(mCallDepth);
    DialogResource* const resource = GetResourceObject();
    const Ptr<DialogDialog> dialog = resource ? resource->FindDialog(dialogName) : nullptr;
    if (!dialog) {
        ConsoleLine(eConsoleError, DialogResource::kChannel)
            << "SetActiveBranch could not find dialog \"" << dialogName << "\"";
        return;
    }
    if (!dialog->FindBranch(branchName)) {
        ConsoleLine(eConsoleError, DialogResource::kChannel)
            << "SetActiveBranch could not find branch \"" << branchName << "\" in dialog \"" << dialogName
            << "\"";
        return;
    }
    DialogDialogInstance* instance = FindDialogInstanceByDialogName(dialogName);
    if (!instance)
        instance = CreateDialogInstance(dialogName, String());
    if (instance)
        instance->SetBranch(branchName);
}

void DialogInstance::Update() {
    const DialogCallScope call(mCallDepth);
    if (DialogDialogInstance* const active = GetActiveDialogInstance()) {
        active->Update();
        if (active->IsFinished()) {
            DeleteDialogInstances();
            Stop();
        }
    }
    if (mpSoloItemInstance) {
        mpSoloItemInstance->Update();
        // Its branch link has nowhere to lead.
        if (mpSoloItemInstance->IsFinished()) {
            mpSoloItemInstance.reset();
            Stop();
        }
    }
}

void DialogInstance::Stop() {
    const DialogCallScope call(mCallDepth);
    // A run ends once: stopped already (by a script inside its own update, say), the end of its dialog or
    // item that follows tells its callbacks nothing new, and a callback a script added must not run twice.
    const bool reported = mbFinished;
    mbFinished = true;
    if (!reported) {
        const int32_t id = GetID();
        mEndCallbacks.Call(&id);
    }
    mActiveDialogName = String();
}

void DialogInstance::AdvanceCurrentLine() {
    if (DialogItemInstance* const item = GetCurrentItemInstance())
        item->RequestAdvanceLine();
}

void DialogInstance::NotifyNewChoices() {
    const DialogCallScope call(mCallDepth);
    const int32_t id = GetID();
    if (mpNewChoiceCallback)
        mpNewChoiceCallback->Call(&id, MetaTypeSeam<int>::Get());
}

void DialogInstance::ExchangeDone() {
    const DialogCallScope call(mCallDepth);
    if (mpSoloItemInstance) {
        mpSoloItemInstance->SetExchangeDone(true);
        return;
    }
    // The text that ended belongs to the item that waits for it: a dialog left by a continue still shows
    // its exchange, whose end must not cut the new dialog's exchange short. The active dialog is asked
    // first; without a waiting item the active dialog's exchange ends, as before.
    DialogDialogInstance* const active = GetActiveDialogInstance();
    const auto awaits = [](const DialogDialogInstance* dialog) -> DialogItemInstance* {
        const DialogBranchInstance* const branch = dialog ? dialog->GetCurrentBranchInstance() : nullptr;
        DialogItemInstance* const item = branch ? branch->GetCurrentItemInstance() : nullptr;
        return item && item->AwaitsEndedTimedText() ? item : nullptr;
    };
    DialogItemInstance* waiting = awaits(active);
    for (auto it = mDialogInstances.begin(); !waiting && it != mDialogInstances.end(); ++it)
        waiting = awaits(it->second.get());
    if (waiting)
        waiting->SetExchangeDone(true);
    else if (active)
        active->ExchangeDone();
}

int32_t DialogInstance::GetNumChoices() const {
    const DialogBranchInstance* const branch = GetCurrentBranchInstance();
    return branch ? branch->GetNumChoices() : 0;
}

String DialogInstance::GetChoiceDispText(int32_t index) const {
    DialogBranchInstance* const branch = GetCurrentBranchInstance();
    return branch ? branch->GetChoiceDispText(index) : String();
}

String DialogInstance::GetChoiceFirstLine(int32_t index) const {
    DialogBranchInstance* const branch = GetCurrentBranchInstance();
    return branch ? branch->GetChoiceFirstLine(index) : String();
}

String DialogInstance::GetChoiceName(int32_t index) const {
    DialogBranchInstance* const branch = GetCurrentBranchInstance();
    return branch ? branch->GetChoiceName(index) : String();
}

Handle<C3Texture> DialogInstance::GetChoiceTexture(int32_t index) const {
    DialogBranchInstance* const branch = GetCurrentBranchInstance();
    return branch ? branch->GetChoiceTexture(index) : Handle<C3Texture>();
}

Symbol DialogInstance::GetChoiceUserdata(int32_t index) const {
    DialogBranchInstance* const branch = GetCurrentBranchInstance();
    return branch ? branch->GetChoiceUserdata(index) : Symbol();
}

bool DialogInstance::SelectChoice(int32_t index) {
    const DialogCallScope call(mCallDepth);
    DialogDialogInstance* const active = GetActiveDialogInstance();
    return active && active->SelectChoice(index);
}
