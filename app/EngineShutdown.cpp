// Tearing one cycle down in a fixed order. Each step checks that its object exists, so a shutdown
// after an early initialisation failure is safe; a restart keeps the window and its device for the
// next cycle and is not counted as a shutdown. Each step writes a debug line on the channel "Engine".
#include "app/GameEngine.h"

#include "app/Application.h"
#include "app/EngineKeys.h"
#include "app/EnginePreferences.h"
#include "app/EngineStatics.h"
#include "app/Localizations.h"
#include "app/StartupCommands.h"
#include "app/input/PlatformInput.h"
#include "app/platform/Platform.h"
#include "app/seams/Seams.h"
#include "filesys/CVArchive.h"
#include "filesys/FileSysBase.h"
#include "foundation/Console.h"
#include "foundation/FrameTiming.h"
#include "foundation/ThreadPool.h"
#include "object/MetaClassDescription.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"

namespace {
void Step(const char* name) {
    ConsoleLine(eConsoleDebug, kEngineChannel) << "Shutdown: " << name;
}

// Without a restart: one more shutdown, this run's time and the total play time.
void RecordShutdownUsage(PropertySet& prefs) {
    const float runTime = FrameClock::Get().GetTotalTime();
    int32_t shutdowns = 0;
    prefs.GetKeyValue(kPropKeyUsageShutdownCount, shutdowns);
    prefs.SetKeyValue(kPropKeyUsageShutdownCount, NextUsageCount(shutdowns));
    prefs.SetKeyValue(kPropKeyUsageSessionExecutionTime, runTime);
    float total = 0.0f;
    prefs.GetKeyValue(kPropKeyUsageTotalExecutionTime, total);
    prefs.SetKeyValue(kPropKeyUsageTotalExecutionTime, total + runTime);
}

// The unload preparation and the flush of everything unused.
void FlushObjectCache() {
    if (ObjCacheManager* const cache = ObjCacheManager::Get()) {
        cache->ReleaseNonPurgeable();
        cache->FlushUnused();
    }
}
} // namespace

GameEngine::~GameEngine() {
    // The handles let go first, so the cache can take their sets with it.
    mhPrefs.Clear();
    mhUserPrefs.Clear();
    delete mpObjCacheManager;
}

void GameEngine::Shutdown() {
    EngineStatics& statics = GetEngineStatics();
    const bool restart = statics.mbRestartRequested;
    GameEngine* const engine = statics.mpEngine;

    Step("usage counters");
    PropertySet* const prefs = GetPreferences();
    if (!restart && prefs) {
        RecordShutdownUsage(*prefs);
        engine->mhPrefs.SaveObject();
    }
    Step("script shutdown callback");
    gScriptSeams.CallShutdownCallback();
    gScriptSeams.LUAFunctionUnrefAll();
    Step("scenes");
    gSceneSeams.SceneRemoveAll();
    Step("language database");
    gLangSeams.ReleaseLoadedDatabase();
    Step("input mappers");
    gInputSeams.InputMapperDeactivateAll();
    Step("playback controllers");
    gAnimSeams.IdleManagerDestroyAll();
    gAnimSeams.PlaybackControllerKillAll();
    Step("cursor resources");
    gInputSeams.CursorReleaseAllResources();
    Step("start-up commands");
    ClearCommandBuilders();
    // The key callbacks of the last changes run while everything they reach still exists.
    Step("key callbacks");
    gObjectSeams.ProcessModifiedSets();
    Step("legacy dialogs");
    const bool dlg = gDialogSeams.IsDlg20SystemEnabled();
    if (!dlg && GetPreferences())
        gDialogSeams.DialogManagerReset();
    Step("key callbacks again");
    gObjectSeams.ProcessModifiedSets();
    // Before the script host: the post-exit script calls of the dialogs still playing run.
    Step("Dlg manager");
    gDialogSeams.DeleteDlgSystemProperties();
    gDialogSeams.DlgManagerStop();
    Step("script host");
    // No request finishing later may post a call into a script state that is going.
    gNetSeams.HttpAbortTransfers();
    gScriptSeams.Shutdown();
    // No script is left to poll a preflop worker's results.
    Step("poker odds");
    gGameSeams.PokerOddsShutdown();
    Step("acting monitors");
    gChoreSeams.ActingPaletteClassReleaseMonitors();
    Step("dialog user interface");
    if (engine && !dlg) {
        gLangSeams.DialogUIReset();
        gDialogSeams.DialogManagerReleaseResource();
    }
    Step("game logic");
    gGameSeams.GameLogicRelease();
    Step("pending controller changes");
    gAnimSeams.PlaybackControllerFlushPending();
    Step("open language");
    const String database = gLangSeams.GetCurrentDatabaseName();
    if (!database.empty())
        AddOpenLocalization(database.GetFileNameWithoutExtension());
    gLangSeams.ReleaseCurrentDatabase();
    Step("agent modules");
    gSceneSeams.AgentModulesReleasePropertySets();
    Step("save games");
    gGameSeams.SaveGameShutdown();
    Step("cursors");
    gInputSeams.CursorDestroyAll();
    Step("reset texture");
    Platform::ClearResetTexture();
    Step("pending controller changes again");
    gAnimSeams.PlaybackControllerFlushPending();
    Step("object cache");
    FlushObjectCache();
    Step("remote sync");
    gNetSeams.SyncFsShutdown();
    Step("renderer");
    if (restart) {
        gRenderSeams.DestroyFixedRenderTargets();
        gRenderSeams.DestroyAfterEffects();
    } else {
        gRenderSeams.ShutdownDevice();
    }
    Step("user preferences");
    if (ObjCacheManager::Get()) {
        if (engine) {
            // A script's pacing of timed texts lasts one run.
            if (PropertySet* const set = GetPreferences()) {
                set->SetKeyValue(kPropKeyTimedTextSecondsPerLetter, kTimedTextSecondsPerLetterDefault);
                set->SetKeyValue(kPropKeyTimedTextMinSeconds, kTimedTextMinSecondsDefault);
            }
            SavePreferences();
            engine->mhPrefs.Clear();
        }
        FlushObjectCache();
    }
    Step("audio");
    gAudioSeams.SoundSystemShutdown();
    Step("tool notes");
    gGameSeams.ToolNoteRegistryClear();
    Step("mail");
    gNetSeams.MailServiceShutdown();
    Step("application");
    Application::Shutdown();
    Step("archives");
    CVArchive::DestroyGlobalArchives();
    Step("window");
    if (!restart)
        DestroyGameWindow();
    Step("thread pool");
    ThreadPool::DestroyDefault();
    Step("file system and engine object");
    if (engine) {
        if (FileSysBase* const fs = engine->mpFileSys) {
            fs->Shutdown();
            // Last mounted first: nothing mounted later is left pointing into an earlier folder.
            for (int i = engine->mOwnedDirectories.GetSize() - 1; i >= 0; --i)
                delete engine->mOwnedDirectories[i];
            engine->mOwnedDirectories.Clear();
            delete fs;
            engine->mpFileSys = nullptr;
        }
        delete engine;
        statics.mpEngine = nullptr;
    }
    Step("HTTP");
    gNetSeams.HttpShutdown();
    Step("platform");
    PlatformInput::ShutdownJoystick();
    DestroyPlatform();
    Step("type descriptions");
    MetaClassDescription::ShutdownAll();
}
