// Installation of the dialog library: the legacy dialog elements described, so that streams naming them
// find their types; the dialog-system choice; the legacy dialog manager's start, frame step, reset and
// release, its elements' default property sets, the end callbacks script threads wait in, the timed texts
// that end a run's exchange, the manager's reset when every scene closes, and the texts text render
// objects show from dialog resources; the Dlg graph's descriptions, its node kinds, its language hooks (the
// game language and the lookup map), the parent of the choice presentation set and the writers of its
// property modules.
#include "dialog/InstallDialogSeams.h"

#include "app/seams/SubsystemSeams.h"
#include "dialog/DialogDefaults.h"
#include "dialog/DialogInstance.h"
#include "dialog/DialogManager.h"
#include "dialog/DialogMeta.h"
#include "dialog/DialogSystemChoice.h"
#include "dialog/DialogTextLookup.h"
#include "dialog/Dlg.h"
#include "dialog/DlgChoicePresentation.h"
#include "dialog/DlgNodeKinds.h"
#include "dialog/DlgSystemSettings.h"
#include "dialog/LanguageLookupMap.h"
#include "lang/DialogUI.h"
#include "scene/AgentModules.h"
#include "scene/SceneHooks.h"
#include "script/ScriptObjectSeams.h"

namespace {

// Closing every scene ends the legacy dialogs (after the dialog user interface dropped its timed texts);
// with the Dlg system selected its own manager's reset stands instead.
void ResetDialogsWithScenes() {
    if (!IsDlg20SystemEnabled())
        DialogManager::Get().Reset();
}

void TimedTextExchangeDone(int32_t dialogInstanceID) {
    if (DialogInstance* const instance = DialogManager::Get().GetDialogInstance(dialogInstanceID))
        instance->ExchangeDone();
}

} // namespace

void InstallDialogSeams() {
    RegisterDialogDescriptions();
    RegisterDlgDescriptions();
    gDialogSeams.DlgOnGameLanguage = &Dlg::SetLanguageForAll;
    AgentModules::SetBuilder(AgentModules::eBuilder_DlgProperties, &CreateDlgPropsModules);
    AgentModules::SetBuilder(AgentModules::eBuilder_DlgChoicePresentation,
                             [] { CreateChoicePresentationModuleProps(); });
    gDialogSeams.SetChoicePresentationProperties = &SetChoicePresentationParent;
    InstallDlgNodeKinds();
    GetMetaClassDescription<LanguageLookupMap>();
    gLanguageLookupHooks.FindMappedDatabase = &FindMappedLanguageDatabase;
    gDialogSeams.IsDlg20SystemEnabled = &IsDlg20SystemEnabled;
    gDialogSeams.ResetDialogSystemChoice = &ResetDialogSystemVersion;
    gDialogSeams.SetDlg20SystemEnabled = &SetDlg20SystemEnabled;
    gDialogSeams.DialogManagerStart = [] { DialogManager::Get().Initialize(); };
    gDialogSeams.DialogManagerUpdate = [] { DialogManager::Get().Update(); };
    gDialogSeams.DialogManagerReset = [] { DialogManager::Get().Reset(); };
    gDialogSeams.DialogManagerReleaseResource = [] { DialogManager::Get().ReleaseResource(); };
    gDialogSeams.InitLegacyDialogDefaults = &RegisterDialogElementDefaults;
    gScriptObjectSeams.DialogInstanceGetEndCallbacks = [](int32_t id) -> CallbackList* {
        DialogInstance* const instance = DialogManager::Get().GetDialogInstance(id);
        return instance ? &instance->GetStopCallbacks() : nullptr;
    };
    gTimedTextHooks.ExchangeDone = &TimedTextExchangeDone;
    gSceneHooks.mReset.Add(&ResetDialogsWithScenes);
    gTextSourceHooks.FindDialogText = &FindDialogResourceText;
}
