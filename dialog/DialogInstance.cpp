// A run of a legacy dialog or solo item: what it plays, its callbacks and its end.
#include "dialog/DialogInstance.h"

#include "dialog/DialogDialog.h"
#include "dialog/DialogItem.h"
#include "dialog/DialogManager.h"
#include "dialog/DialogResource.h"
#include "foundation/Callbacks.h"
#include "foundation/Console.h"
#include "foundation/MetaTypeSeam.h"

DialogInstance::DialogInstance(const Handle<DialogResource>& resource, FunctionBase* newChoiceCallback)
    : mhResource(resource), mpNewChoiceCallback(newChoiceCallback) {}

DialogInstance::~DialogInstance() = default;

DialogResource* DialogInstance::GetResourceObject() const {
    return mhResource.IsEmpty() ? nullptr : mhResource.GetObject();
}

int32_t DialogInstance::GetID() const {
    return DialogManager::Get().GetInstanceID(this);
}

void DialogInstance::StartDialog(const String& dialogName, const String& branchName) {
    if (PlaysSoloItem()) {
        ConsoleLine(eConsoleError, DialogResource::kChannel)
            << "Instance " << mInstanceID << " plays the solo item " << mSoloItemName
            << ": it cannot play the dialog " << dialogName;
        return;
    }
    DialogResource* const resource = GetResourceObject();
    if (!resource || !resource->FindDialog(dialogName)) {
        Stop();
        return;
    }
    mActiveDialogName = dialogName;
    mActiveBranchName = branchName;
}

void DialogInstance::StartSoloItem(const String& itemName) {
    if (!mActiveDialogName.empty()) {
        ConsoleLine(eConsoleError, DialogResource::kChannel)
            << "Instance " << mInstanceID << " plays the dialog " << mActiveDialogName
            << ": it cannot play the solo item " << itemName;
        return;
    }
    DialogResource* const resource = GetResourceObject();
    const Ptr<DialogItem> item = resource ? resource->FindSoloItem(itemName, false) : nullptr;
    if (!item) {
        Stop();
        return;
    }
    mSoloItemName = itemName;
    // An item that begins hands its spoken flag to the run: an unspoken one ends without telling.
    mbNotifyEnd = item->mbSpoken;
}

void DialogInstance::Update() {}

void DialogInstance::Stop() {
    const int32_t id = GetID();
    mStopCallbacks.Call(&id);
    mbFinished = true;
    mActiveDialogName = String();
}

void DialogInstance::NotifyNewChoices() {
    const int32_t id = GetID();
    if (mpNewChoiceCallback)
        mpNewChoiceCallback->Call(&id, MetaTypeSeam<int>::Get());
}
