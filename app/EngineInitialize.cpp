// Bringing the engine up for one cycle, step by step in a fixed order, and the game window with its
// render device. Each step writes a debug line on the channel "Engine" naming it, so a start-up that
// hangs or dies shows how far it came.
#include "app/GameEngine.h"

#include "app/EngineKeys.h"
#include "app/EngineStatics.h"
#include "app/EnginePreferences.h"
#include "app/LaunchOptions.h"
#include "app/ResourceFolders.h"
#include "app/StartupCommands.h"
#include "app/platform/ExecutableName.h"
#include "app/platform/Platform.h"
#include "app/seams/Seams.h"
#include "app/window/GameWindow_Native.h"
#include "app/window/StartupLine.h"
#include "filesys/FileSysBase.h"
#include "foundation/Console.h"
#include "foundation/FrameTiming.h"
#include "foundation/ScratchBuffer.h"
#include "foundation/Thread.h"
#include "foundation/ThreadPool.h"
#include "object/CacheServices.h"
#include "object/HandleObjectInfo.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "script/ScriptHostSeams.h"

namespace {
// The crash-safe start marker: "true" from the start of an initialisation until its end, so a start
// that never finished is seen by the next one.
const char* const kMarkerSection = "cvg";
const char* const kMarkerKey = "initializationInProgress";
const char* const kMarkerSet = "true";
const char* const kMarkerClear = "false";

void Step(const char* name) {
    ConsoleLine(eConsoleDebug, kEngineChannel) << "Initialize: " << name;
}

// Saving the preference set's record through the object cache writes the user's preferences instead:
// the engine set itself is never written under the user's file name.
HandleObjectInfo* GetPrefsRecord() {
    const Handle<PropertySet>* const prefs = GameEngine::GetPrefsHandle();
    return prefs ? prefs->GetHandleObjectInfo() : nullptr;
}
bool SavePreferencesForCache(bool) {
    return GameEngine::SavePreferences();
}

// The script host's start-up scripts are named by preferences.
bool ReadPreferenceString(const Symbol& key, String& value) {
    PropertySet* const prefs = GameEngine::GetPreferences();
    return prefs && prefs->GetKeyValue(key, value);
}

// The engine's preference set: empty, kept in memory and never serialised itself.
void CreatePreferenceSet(HandleLock<PropertySet>& handle) {
    ObjCacheManager* const cache = ObjCacheManager::Get();
    PropertySet* const prefs = cache ? new PropertySet : nullptr;
    if (!prefs)
        return;
    prefs->SetPropertyFlags(PropertySet::ePropFlag_NeverSerialized);
    HandleObjectInfo* const record =
        cache->AddObject(String(kEnginePrefsName), prefs, GetMetaClassDescription<PropertySet>());
    if (record == cache->GetNullObject()) {
        delete prefs;
        return;
    }
    record->SetNonPurgeable(true);
    handle.SetObjectInfo(record);
    SetPreferenceCalls({&GetPrefsRecord, &SavePreferencesForCache});
    gScriptHostSeams.GetPreferenceString = &ReadPreferenceString;
}

// The previous start never reached its end: start safe. Only the exact text counts.
void CheckSafeStart(Platform& platform) {
    String marker;
    if (platform.ReadSetting(String(kMarkerSection), String(kMarkerKey), marker) && marker == kMarkerSet)
        GetEngineStatics().mbSafeMode = true;
    platform.WriteSetting(String(kMarkerSection), String(kMarkerKey), String(kMarkerSet));
}

void RecordLaunchUsage() {
    PropertySet* const prefs = GameEngine::GetPreferences();
    const Platform* const platform = GetPlatform();
    if (!prefs)
        return;
    int32_t launches = 0;
    prefs->GetKeyValue(kPropKeyUsageLaunchCount, launches);
    prefs->SetKeyValue(kPropKeyUsageLaunchCount, NextUsageCount(launches));
    if (!platform)
        return;
    prefs->SetKeyValue(kPropKeyUsageOS, platform->GetOsDescription());
    prefs->SetKeyValue(kPropKeyUsageCPU, platform->GetProcessorDescription());
    prefs->SetKeyValue(kPropKeyUsageGPU, platform->GetVideoAdapterDescription());
}
} // namespace

GameEngine::GameEngine() : mpObjCacheManager(new ObjCacheManager) {}

GameEngine* GameEngine::CreateBare() {
    EngineStatics& statics = GetEngineStatics();
    if (statics.mpEngine)
        return nullptr;
    GameEngine* const engine = new GameEngine;
    statics.mpEngine = engine;
    CreatePreferenceSet(engine->mhPrefs);
    return engine;
}

void GameEngine::DestroyBare() {
    EngineStatics& statics = GetEngineStatics();
    GameEngine* const engine = statics.mpEngine;
    if (!engine || engine->mpFileSys)
        return;
    delete engine;
    statics.mpEngine = nullptr;
}

bool GameEngine::Initialize(const char* commandLine) {
    EngineStatics& statics = GetEngineStatics();
    Step("main thread and clock");
    RecordMainThread();
    RecordStartTime();
    Step("safe mode");
    statics.mbSafeMode = gInputSeams.IsSpaceBarHeld();
    Step("HTTP");
    gNetSeams.HttpInitialize();
    Step("game names");
    SetGameName("");
    SetFriendlyName("");
    Step("scratch buffer");
    // Allocates the main thread's scratch buffer now rather than in the middle of a frame.
    FastTempBuffer::Lock();
    FastTempBuffer::Unlock();
    if (statics.mpEngine)
        return true;

    Step("engine object and file system");
    GameEngine* const engine = new GameEngine;
    statics.mpEngine = engine;
    engine->mpFileSys = new FileSysBase;
    engine->mbChoreAgentGroupFilterIncludesNonskeleton = true;
    engine->mpCommandString = commandLine;
    Step("thread pool");
    CreateDefaultThreadPool();
    Step("dialog system choice");
    gDialogSeams.ResetDialogSystemChoice();
    // The console is the process's from its first line: there is nothing to switch.
    Step("console");
    Step("preference set");
    CreatePreferenceSet(engine->mhPrefs);
    Step("type descriptions");
    RegisterMetaClassDescriptions();
    gTypeRegSeams.RegisterTypeDescriptions();
    Step("platform");
    CreatePlatform();
    Platform* const platform = GetPlatform();
    Step("render state blocks");
    gRenderSeams.BuildStateBlockTables();
    // The shared unit weights are a constant table, complete from load on.
    Step("unit weights");
    Step("safe start marker");
    if (platform)
        CheckSafeStart(*platform);
    Step("working directory");
    // The start folder is the first start's: a restart keeps it.
    if (!statics.mbRestartRequested)
        statics.mWorkingDirectory = GetGameFolder();
    Step("global folder");
    MountGlobalFolder();
    Step("input devices");
    gInputSeams.StartInputDevices();
    Step("save folder");
    MountSaveFolder();
    Step("remote-sync folders");
    if (!IsAutorunExecutable())
        gNetSeams.SyncFsCreateFolders();
    Step("resource folders");
    MountResourceFolders();
    Step("preferences");
    LoadPreferences();
    Step("remote-sync file systems");
    gNetSeams.SyncFsLoadOnBoot();
    Step("install folder");
    if (!MountInstallFolder()) {
        ConsoleLine(eConsoleError, kEngineChannel) << "No install folder: the engine cannot start";
        return false;
    }
    Step("usage counters");
    RecordLaunchUsage();
    Step("preference callbacks");
    BindPreferenceCallbacks();
    Step("agent modules");
    gSceneSeams.AgentModulesLoadPropertySets();
    Step("default cursor");
    gInputSeams.CursorCreateDefault();
    // The frame clock always measures on the millisecond clock.
    Step("frame clock");
    Step("start-up commands");
    RegisterCommandBuilders();
    Step("game logic");
    gGameSeams.GameLogicLoad();
    Step("window and device");
    CreateWindowAndDevice();
    Step("audio");
    if (!gAudioSeams.SoundSystemInitialize() && platform)
        platform->ShowFatalError(Platform::eFatalError_Audio);
    if (statics.mbRestartRequested) {
        Step("preference callbacks again");
        if (PropertySet* const prefs = GetPreferences())
            prefs->CallAllCallbacks(nullptr);
    }
    Step("Dlg manager");
    if (gDialogSeams.IsDlg20SystemEnabled())
        gDialogSeams.DlgManagerStart();
    Step("project script");
    gScriptSeams.RunProjectScript();
    // The project script may have changed the choice.
    Step("dialog system");
    if (gDialogSeams.IsDlg20SystemEnabled()) {
        gDialogSeams.DlgManagerStart();
    } else {
        gDialogSeams.DialogManagerStart();
        gDialogSeams.InitLegacyDialogDefaults();
    }
    Step("reset reason");
    statics.mResetCode &= ~kResetReasonMask;
    Step("restart request");
    statics.mbRestartRequested = false;
    Step("preference write-back");
    engine->mhPrefs.SaveObject();
    Step("safe start marker cleared");
    if (platform)
        platform->WriteSetting(String(kMarkerSection), String(kMarkerKey), String(kMarkerClear));
    return true;
}

bool GameEngine::IsSafeMode() {
    return GetEngineStatics().mbSafeMode;
}

void GameEngine::CreateWindowAndDevice() {
    EngineStatics& statics = GetEngineStatics();
    if (statics.mpGameWindow && statics.mpGameWindow->GetWindowHandle()) {
        // A restart: the window and its device stay; what depends on the new cycle is rebuilt.
        gRenderSeams.DestroyAfterEffects();
        gRenderSeams.CreateAfterEffects();
        gRenderSeams.UpdateFixedRenderTargetSizes();
        return;
    }
    DestroyGameWindow();
    statics.mpGameWindow = new GameWindow_Native;
    if (!gRenderSeams.CreateDevice(statics.mpGameWindow)) {
        if (Platform* const platform = GetPlatform())
            platform->ShowFatalError(Platform::eFatalError_Direct3D);
        return;
    }
    ReportStartupLine(statics.mpGameWindow);
}

void GameEngine::DestroyGameWindow() {
    EngineStatics& statics = GetEngineStatics();
    if (GameWindow* const window = statics.mpGameWindow) {
        window->DestroyWindow();
        delete window;
    }
    statics.mpGameWindow = nullptr;
}
