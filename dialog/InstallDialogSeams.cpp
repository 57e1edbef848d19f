// Installation of the dialog library: the legacy dialog elements described, so that streams naming them
// find their types; the dialog-system choice; the legacy dialog manager's start, frame step, reset (also
// when every scene closes) and release, its elements' default property sets, the end callbacks script
// threads wait in, and the texts text render objects show from dialog resources.
#include "dialog/InstallDialogSeams.h"

#include "app/seams/SubsystemSeams.h"
#include "dialog/DialogDefaults.h"
#include "dialog/DialogInstance.h"
#include "dialog/DialogManager.h"
#include "dialog/DialogMeta.h"
#include "dialog/DialogSystemChoice.h"
#include "dialog/DialogTextLookup.h"
#include "scene/SceneHooks.h"
#include "script/ScriptObjectSeams.h"

namespace {

// Closing every scene ends the legacy dialogs (after the dialog user interface let go of their texts):
// none outlives the agents it plays on.
void ResetDialogsWithScenes() {
    DialogManager::Get().Reset();
}

} // namespace

void InstallDialogSeams() {
    RegisterDialogDescriptions();
    gDialogSeams.IsDlg20SystemEnabled = &IsDlg20SystemEnabled;
    gDialogSeams.ResetDialogSystemChoice = &ResetDialogSystemVersion;
    gDialogSeams.SetDlg20SystemEnabled = &SetDlg20SystemEnabled;
    gDialogSeams.DialogManagerStart = [] { DialogManager::Get().Initialize(); };
    gDialogSeams.DialogManagerUpdate = [] { DialogManager::Get().Update(); };
    gDialogSeams.DialogManagerReset = [] { DialogManager::Get().Reset(); };
    gSceneHooks.mReset.Add(&ResetDialogsWithScenes);
    gDialogSeams.DialogManagerReleaseResource = [] { DialogManager::Get().ReleaseResource(); };
    gDialogSeams.InitLegacyDialogDefaults = &RegisterDialogElementDefaults;
    gScriptObjectSeams.DialogInstanceGetEndCallbacks = [](int32_t id) -> CallbackList* {
        DialogInstance* const instance = DialogManager::Get().GetDialogInstance(id);
        return instance ? &instance->GetStopCallbacks() : nullptr;
    };
    gTextSourceHooks.FindDialogText = &FindDialogResourceText;
}
