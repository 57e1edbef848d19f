// Installation of the dialog library: the legacy dialog elements described, so that streams naming them
// find their types; the dialog-system choice; the legacy dialog manager's start, frame step, reset and
// release, its elements' default property sets, the end callbacks script threads wait in, the timed texts
// that end a run's exchange, the manager's reset when every scene closes, and the texts text render
// objects show from dialog resources; the Dlg graph's descriptions, its node kinds, its language hooks (the
// game language and the lookup map), the parent of the choice presentation set and the writers of its
// property modules; the Dlg manager's start and stop, its reset with scenes and save-game loads, the end
// callbacks of its instances, the alias-chain switch, the look-ahead of downstream visibility and the
// texts text objects show from Dlg text nodes.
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
#include "dialog/DlgExecutor.h"
#include "dialog/DlgInstance.h"
#include "dialog/DlgNodeCriteria.h"
#include "dialog/DlgLinearNodes.h"
#include "dialog/DlgManager.h"
#include "dialog/DlgNodeKinds.h"
#include "dialog/DlgSystemSettings.h"
#include "dialog/LanguageLookupMap.h"
#include "game/logic/DlgServices.h"
#include "lang/DialogUI.h"
#include "lang/LanguageDB.h"
#include "scene/AgentModules.h"
#include "scene/SceneHooks.h"
#include "script/ScriptObjectSeams.h"

namespace {

// The kind a text object's Dlg source names.
constexpr int32_t kDlgTextNodeTypeID = 12;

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

// Scene resets stop the Dlg dialogs only while the Dlg system is the one in use.
void ResetDlgRuntimeWithScenes() {
    if (IsDlg20SystemEnabled())
        ResetDlgRuntime();
}

// The text of a Dlg's text node, found by name through a text-mode evaluation on the Dlg manager.
TextSourceLookup FindDlgNodeText(std::string_view dlgName, std::string_view nodeName, std::string& text) {
    const Handle<Dlg> dlg{String(dlgName)};
    HandleLock<Dlg> lock;
    lock.SetObjectInfo(dlg.GetHandleObjectInfo());
    if (!lock.GetObject())
        return TextSourceLookup::eNotLoaded;
    DlgManager* const manager = DlgManager::GetInstance();
    if (!manager)
        return TextSourceLookup::eNotFound;
    const Ptr<DlgContext> context(new DlgContext(dlg, eDlgMode_Text, manager));
    DlgNodeCriteria criteria;
    criteria.AddClassID(kDlgTextNodeTypeID);
    DlgEvaluationResult result;
    manager->EvaluateToNodeByName(result, context, dlg, Symbol{String(nodeName)}, criteria, true);
    const DlgNodeText* const node = dynamic_cast<const DlgNodeText*>(result.mpNode.get());
    if (!node)
        return TextSourceLookup::eNotFound;
    String current = node->mLangResProxy.GetCurrentText();
    DlgStripBracketedText(current);
    text.assign(current.data(), current.size());
    return TextSourceLookup::eFound;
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
    gDialogSeams.CurrentLegacyDialogID = [] { return DialogManager::Get().GetCurrentDialogID(); };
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

    // The Dlg manager and what reaches it from below.
    InstallDlgDownstreamLookAhead();
    gDialogSeams.DlgManagerStart = &CreateDlgManager;
    gDialogSeams.DlgManagerStop = &DestroyDlgManager;
    gDialogSeams.DeleteDlgSystemProperties = &DeleteDlgSystemProperties;
    gDlgServiceSlots.GetInstance = &DlgManager::GetInstance;
    gDlgServiceSlots.StopAll = &ResetDlgRuntime;
    gSceneHooks.mReset.Add(&ResetDlgRuntimeWithScenes);
    gScriptObjectSeams.DlgInstanceGetEndCallbacks = [](int32_t id) -> CallbackList* {
        DlgManager* const manager = DlgManager::GetInstance();
        const Ptr<DlgInstance> instance = manager ? manager->FindInstance(id) : nullptr;
        return instance ? &instance->GetEndCallbacks() : nullptr;
    };
    gLanguageLookupHooks.IsEndlessAliasChainAllowed = [] {
        const DlgManager* const manager = DlgManager::GetInstance();
        return manager && (manager->GetBehaviorFlags() & kDlgBehavior_AllowEndlessLangAliasChain) != 0;
    };
    gTextSourceHooks.FindDlgNodeText = &FindDlgNodeText;
}
