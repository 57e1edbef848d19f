// Installation of the language library into the seams below it: language choice and the current
// legacy database for the application, the newer system's lines for the script host's proxies, and the
// default font let go with the render device's built-in resources and drawing the debug strings, and the
// fonts for the text render objects; subtitles and the dialog user interface for the script host's shutdown,
// the engine's and the scenes' (a scene teardown drops the timed texts, a scene switch forgets the lines
// reported missing); the dialog modules.
#include "lang/InstallLangSeams.h"

#include "app/seams/SubsystemSeams.h"
#include "lang/DefaultFont.h"
#include "lang/DialogModules.h"
#include "lang/DialogUI.h"
#include "lang/FontTextView.h"
#include "lang/LangMetaTypes.h"
#include "lang/LanguageDB.h"
#include "lang/LanguageDatabase.h"
#include "lang/LanguageSelection.h"
#include "lang/Subtitle.h"
#include "render/RenderDeviceHooks.h"
#include "render/objects/DebugDraw.h"
#include "render/objects/RenderObject_Text.h"
#include "scene/AgentModules.h"
#include "scene/SceneHooks.h"
#include "script/ScriptHostSeams.h"

namespace {

bool FindLanguageLine(uint32_t id, String& text, String& prefix, uint32_t& flags) {
    LanguageDB* database = nullptr;
    const LanguageRes* const line = LanguageDB::FindLanguageRes(id, &database);
    if (!line)
        return false;
    const LocalizeInfo info = database->GetLocalizeInfo();
    text = line->GetText(info);
    prefix = line->GetPrefix(info);
    flags = line->mFlags.mFlags;
    return true;
}

// What the device released before the default font joined: run after the font is let go.
void (*gReleaseBeforeFont)() = nullptr;

void ReleaseFontWithDrawResources() {
    ReleaseDefaultFont();
    if (gReleaseBeforeFont)
        gReleaseBeforeFont();
}

// Closing every scene drops the legacy dialog system's timed texts (the dialog library ends its dialogs
// next); with the Dlg system selected, its manager's reset stands instead.
void ResetDialogUIWithScenes() {
    if (!gDialogSeams.IsDlg20SystemEnabled())
        DialogUI::Reset();
}

} // namespace

void InstallLangSeams() {
    if (gRenderDeviceHooks.ReleaseDebugDrawResources != &ReleaseFontWithDrawResources) {
        gReleaseBeforeFont = gRenderDeviceHooks.ReleaseDebugDrawResources;
        gRenderDeviceHooks.ReleaseDebugDrawResources = &ReleaseFontWithDrawResources;
    }
    RegisterLangMetaClassDescriptions();
    gLangSeams.SetCurrentLanguage = &SetCurrentLanguage;
    gLangSeams.ActivateLanguageFolders = &ActivateLanguageFolders;
    gLangSeams.GetCurrentLanguageName = &GetCurrentLanguageName;
    gLangSeams.IsLanguageName = &IsLanguageName;
    gLangSeams.IsLanguageLocalization = &IsLanguageLocalization;
    gLangSeams.GetCurrentDatabaseName = [] { return String(LanguageDatabase::GetCurrent().GetObjectName()); };
    gLangSeams.ReleaseLoadedDatabase = [] {
        LanguageDatabase::ReleaseLoaded();
        ReleaseLanguageFolderDatabases();
    };
    gLangSeams.ReleaseCurrentDatabase = &LanguageDatabase::ReleaseCurrent;
    gScriptHostSeams.FindLanguageLine = &FindLanguageLine;
    gTextObjectHooks.MakeFontView = [](const HandleBase& font) { return MakeFontTextView(font); };
    gDebugDrawHooks.GetDefaultFont = &GetDefaultFontView;
    gScriptHostSeams.SubtitleEndAll = &Subtitle::EndAll;
    gScriptHostSeams.DialogUIForgetScriptCallback = &DialogUI::ForgetScriptCallback;
    gScriptHostSeams.SubtitleClearScriptCallbacks = &Subtitle::ClearScriptCallbacks;
    gLangSeams.DialogUIReset = &DialogUI::Reset;
    gSceneHooks.mReset.Add(&ResetDialogUIWithScenes);
    gSceneHooks.mSceneSwitched.Add(&Subtitle::ClearReportedMissing);
    AgentModules::SetSetup(AgentModules::eSetup_Dialog, &SetupDialogModule);
    AgentModules::SetBuilder(AgentModules::eBuilder_Dialog, &CreateDialogModuleProps);
    AgentModules::SetBuilder(AgentModules::eBuilder_DialogChoice, &LoadDialogChoiceModuleProps);
    // The interface joins the per-frame updaters now, so that its timed texts play from the first frame.
    DialogUI::Get();
}
