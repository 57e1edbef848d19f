// The engine's initialisation and shutdown: every step in its order with the calls into the other
// subsystems between them, a second initialisation while the engine exists, a restart, a failed
// initialisation and the shutdown after it, and the crash-safe start marker.
#include "tests/app/AppTestSupport.h"

#include "app/GameEngine.h"
#include "app/platform/Platform.h"
#include "app/seams/Seams.h"
#include "app/window/GameWindow_Native.h"
#include "filesys/FileSysBase.h"
#include "foundation/Console.h"
#include "foundation/ThreadPool.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"
#include "platform/FileSystem.h"
#include "platform/WholeFile.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace cvtest {
namespace {

using EngineLifecycleTest = EngineTest;

// The seams write their names to the console beside the engine's own step lines, so one history
// holds both in the order they happened.
const char* const kSeamChannel = "Seam";

void Trace(const char* name) {
    ConsoleLine(eConsoleDebug, kSeamChannel) << name;
}

void InstallTracingSeams() {
    gInputSeams.IsSpaceBarHeld = [] {
        Trace("IsSpaceBarHeld");
        return false;
    };
    gNetSeams.HttpInitialize = [] { Trace("HttpInitialize"); };
    gDialogSeams.ResetDialogSystemChoice = [] { Trace("ResetDialogSystemChoice"); };
    gRenderSeams.BuildStateBlockTables = [] { Trace("BuildStateBlockTables"); };
    gInputSeams.StartInputDevices = [] { Trace("StartInputDevices"); };
    gNetSeams.SyncFsCreateFolders = [] { Trace("SyncFsCreateFolders"); };
    gNetSeams.SyncFsLoadOnBoot = [] { Trace("SyncFsLoadOnBoot"); };
    gSceneSeams.AgentModulesLoadPropertySets = [] { Trace("AgentModulesLoadPropertySets"); };
    gInputSeams.CursorCreateDefault = [] { Trace("CursorCreateDefault"); };
    gGameSeams.GameLogicLoad = [] { Trace("GameLogicLoad"); };
    gRenderSeams.CreateDevice = [](GameWindow*) {
        Trace("CreateDevice");
        return true;
    };
    gRenderSeams.DestroyAfterEffects = [] { Trace("DestroyAfterEffects"); };
    gRenderSeams.CreateAfterEffects = [] { Trace("CreateAfterEffects"); };
    gRenderSeams.UpdateFixedRenderTargetSizes = [] { Trace("UpdateFixedRenderTargetSizes"); };
    gAudioSeams.SoundSystemInitialize = [] {
        Trace("SoundSystemInitialize");
        return true;
    };
    gDialogSeams.DlgManagerStart = [] { Trace("DlgManagerStart"); };
    gScriptSeams.RunProjectScript = [] { Trace("RunProjectScript"); };
    gDialogSeams.DialogManagerStart = [] { Trace("DialogManagerStart"); };
    gDialogSeams.InitLegacyDialogDefaults = [] { Trace("InitLegacyDialogDefaults"); };

    gScriptSeams.CallShutdownCallback = [] { Trace("CallShutdownCallback"); };
    gScriptSeams.LUAFunctionUnrefAll = [] { Trace("LUAFunctionUnrefAll"); };
    gSceneSeams.SceneRemoveAll = [] { Trace("SceneRemoveAll"); };
    gLangSeams.ReleaseLoadedDatabase = [] { Trace("ReleaseLoadedDatabase"); };
    gInputSeams.InputMapperDeactivateAll = [] { Trace("InputMapperDeactivateAll"); };
    gAnimSeams.PlaybackControllerKillAll = [] { Trace("PlaybackControllerKillAll"); };
    gInputSeams.CursorReleaseAllResources = [] { Trace("CursorReleaseAllResources"); };
    gObjectSeams.ProcessModifiedSets = [] {
        Trace("ProcessModifiedSets");
        PropertySet::ProcessModifiedSets();
    };
    gDialogSeams.DialogManagerReset = [] { Trace("DialogManagerReset"); };
    gNetSeams.HttpAbortTransfers = [] { Trace("HttpAbortTransfers"); };
    gScriptSeams.Shutdown = [] { Trace("ScriptManager::Shutdown"); };
    gChoreSeams.ActingPaletteClassReleaseMonitors = [] { Trace("ActingPaletteClassReleaseMonitors"); };
    gLangSeams.DialogUIReset = [] { Trace("DialogUIReset"); };
    gDialogSeams.DialogManagerReleaseResource = [] { Trace("DialogManagerReleaseResource"); };
    gDialogSeams.DeleteDlgSystemProperties = [] { Trace("DeleteDlgSystemProperties"); };
    gDialogSeams.DlgManagerStop = [] { Trace("DlgManagerStop"); };
    gGameSeams.GameLogicRelease = [] { Trace("GameLogicRelease"); };
    gAnimSeams.PlaybackControllerFlushPending = [] { Trace("PlaybackControllerFlushPending"); };
    gLangSeams.ReleaseCurrentDatabase = [] { Trace("ReleaseCurrentDatabase"); };
    gSceneSeams.AgentModulesReleasePropertySets = [] { Trace("AgentModulesReleasePropertySets"); };
    gGameSeams.SaveGameShutdown = [] { Trace("SaveGameShutdown"); };
    gInputSeams.CursorDestroyAll = [] { Trace("CursorDestroyAll"); };
    gNetSeams.SyncFsShutdown = [] { Trace("SyncFsShutdown"); };
    gRenderSeams.ShutdownDevice = [] { Trace("ShutdownDevice"); };
    gRenderSeams.DestroyFixedRenderTargets = [] { Trace("DestroyFixedRenderTargets"); };
    gAudioSeams.SoundSystemShutdown = [] { Trace("SoundSystemShutdown"); };
    gGameSeams.ToolNoteRegistryClear = [] { Trace("ToolNoteRegistryClear"); };
    gGameSeams.PokerOddsShutdown = [] { Trace("PokerOddsShutdown"); };
    gNetSeams.MailServiceShutdown = [] { Trace("MailServiceShutdown"); };
    gNetSeams.HttpShutdown = [] { Trace("HttpShutdown"); };
}

// The step lines and seam calls written since `first` (a total line count).
std::vector<std::string> TraceSince(uint64_t first) {
    const ConsoleBase& console = ConsoleBase::Get();
    const uint64_t written = console.GetTotalLines() - first;
    const uint32_t kept = console.GetLineCount();
    std::vector<std::string> trace;
    for (uint32_t i = kept - static_cast<uint32_t>(std::min<uint64_t>(written, kept)); i < kept; ++i) {
        const ConsoleLineRecord line = console.GetLine(i);
        if (line.mChannel == kEngineChannel)
            trace.push_back(line.mText);
        else if (line.mChannel == kSeamChannel)
            trace.push_back("  " + line.mText);
    }
    return trace;
}

// The whole initialisation of a first start with the legacy dialog system.
const std::vector<std::string> kInitializeTrace = {
    "Initialize: main thread and clock",
    "Initialize: safe mode",
    "  IsSpaceBarHeld",
    "Initialize: HTTP",
    "  HttpInitialize",
    "Initialize: game names",
    "Initialize: scratch buffer",
    "Initialize: engine object and file system",
    "Initialize: thread pool",
    "Initialize: dialog system choice",
    "  ResetDialogSystemChoice",
    "Initialize: console",
    "Initialize: preference set",
    "Initialize: type descriptions",
    "Initialize: platform",
    "Initialize: render state blocks",
    "  BuildStateBlockTables",
    "Initialize: unit weights",
    "Initialize: safe start marker",
    "Initialize: working directory",
    "Initialize: global folder",
    "Initialize: input devices",
    "  StartInputDevices",
    "Initialize: save folder",
    "Initialize: remote-sync folders",
    "  SyncFsCreateFolders",
    "Initialize: resource folders",
    "Initialize: preferences",
    "Initialize: remote-sync file systems",
    "  SyncFsLoadOnBoot",
    "Initialize: install folder",
    "Initialize: usage counters",
    "Initialize: preference callbacks",
    "Initialize: agent modules",
    "  AgentModulesLoadPropertySets",
    "Initialize: default cursor",
    "  CursorCreateDefault",
    "Initialize: frame clock",
    "Initialize: start-up commands",
    "Initialize: game logic",
    "  GameLogicLoad",
    "Initialize: window and device",
    "  CreateDevice",
    "Initialize: audio",
    "  SoundSystemInitialize",
    "Initialize: Dlg manager",
    "Initialize: project script",
    "  RunProjectScript",
    "Initialize: dialog system",
    "  DialogManagerStart",
    "  InitLegacyDialogDefaults",
    "Initialize: reset reason",
    "Initialize: restart request",
    "Initialize: preference write-back",
    "Initialize: safe start marker cleared",
};

// The whole shutdown without a restart, with the legacy dialog system.
const std::vector<std::string> kShutdownTrace = {
    "Shutdown: usage counters",
    "Shutdown: script shutdown callback",
    "  CallShutdownCallback",
    "  LUAFunctionUnrefAll",
    "Shutdown: scenes",
    "  SceneRemoveAll",
    "Shutdown: language database",
    "  ReleaseLoadedDatabase",
    "Shutdown: input mappers",
    "  InputMapperDeactivateAll",
    "Shutdown: playback controllers",
    "  PlaybackControllerKillAll",
    "Shutdown: cursor resources",
    "  CursorReleaseAllResources",
    "Shutdown: start-up commands",
    "Shutdown: key callbacks",
    "  ProcessModifiedSets",
    "Shutdown: legacy dialogs",
    "  DialogManagerReset",
    "Shutdown: key callbacks again",
    "  ProcessModifiedSets",
    // Post-exit script calls of dialogs still playing need the script host.
    "Shutdown: Dlg manager",
    "  DeleteDlgSystemProperties",
    "  DlgManagerStop",
    "Shutdown: script host",
    // Requests still running stop before the script state they would answer goes.
    "  HttpAbortTransfers",
    "  ScriptManager::Shutdown",
    "Shutdown: poker odds",
    "  PokerOddsShutdown",
    "Shutdown: acting monitors",
    "  ActingPaletteClassReleaseMonitors",
    "Shutdown: dialog user interface",
    "  DialogUIReset",
    "  DialogManagerReleaseResource",
    "Shutdown: game logic",
    "  GameLogicRelease",
    "Shutdown: pending controller changes",
    "  PlaybackControllerFlushPending",
    "Shutdown: open language",
    "  ReleaseCurrentDatabase",
    "Shutdown: agent modules",
    "  AgentModulesReleasePropertySets",
    "Shutdown: save games",
    "  SaveGameShutdown",
    "Shutdown: cursors",
    "  CursorDestroyAll",
    "Shutdown: reset texture",
    "Shutdown: pending controller changes again",
    "  PlaybackControllerFlushPending",
    "Shutdown: object cache",
    "Shutdown: remote sync",
    "  SyncFsShutdown",
    "Shutdown: renderer",
    "  ShutdownDevice",
    "Shutdown: user preferences",
    "Shutdown: audio",
    "  SoundSystemShutdown",
    "Shutdown: tool notes",
    "  ToolNoteRegistryClear",
    "Shutdown: mail",
    "  MailServiceShutdown",
    "Shutdown: application",
    "Shutdown: archives",
    "Shutdown: window",
    "Shutdown: thread pool",
    "Shutdown: file system and engine object",
    "Shutdown: HTTP",
    "  HttpShutdown",
    "Shutdown: platform",
    "Shutdown: type descriptions",
};

std::string ReadMarker(const std::string& settingsFolder) {
    std::string text;
    platform::ReadWholeFile(settingsFolder + "/cvg.conf", 4096, text);
    return text;
}

// A first start and its shutdown run every step in the fixed order, each subsystem called at its own
// step: a step out of place would start something before what it needs (the preferences before the
// folders they are read from) or tear it down after what it uses.
TEST_F(EngineLifecycleTest, EveryStepInOrder) {
    InstallTracingSeams();
    uint64_t mark = ConsoleBase::Get().GetTotalLines();
    ASSERT_TRUE(GameEngine::Initialize(""));
    EXPECT_EQ(TraceSince(mark), kInitializeTrace);

    mark = ConsoleBase::Get().GetTotalLines();
    GameEngine::Shutdown();
    EXPECT_EQ(TraceSince(mark), kShutdownTrace);
    EXPECT_EQ(GameEngine::Get(), nullptr);
    EXPECT_EQ(ObjCacheManager::Get(), nullptr);
    EXPECT_EQ(FileSysBase::Get(), nullptr);
    EXPECT_EQ(GetPlatform(), nullptr);
    EXPECT_EQ(ThreadPool::GetDefault(), nullptr);
}

// With the engine alive, an initialisation runs its first five steps and answers true.
TEST_F(EngineLifecycleTest, SecondInitializeRunsTheFirstStepsOnly) {
    ASSERT_TRUE(GameEngine::Initialize(""));
    const GameEngine* const engine = GameEngine::Get();
    InstallTracingSeams();
    const uint64_t mark = ConsoleBase::Get().GetTotalLines();
    EXPECT_TRUE(GameEngine::Initialize("again"));
    const std::vector<std::string> expected(kInitializeTrace.begin(), kInitializeTrace.begin() + 7);
    EXPECT_EQ(TraceSince(mark), expected);
    EXPECT_EQ(GameEngine::Get(), engine);
}

// A restart keeps the window and rebuilds only what depends on the cycle, calls every preference
// callback once more after audio, and is no shutdown: the usage counters stay.
TEST_F(EngineLifecycleTest, RestartCycle) {
    InstallTracingSeams();
    ASSERT_TRUE(GameEngine::Initialize(""));
    Window()->Show(GameWindow::kShowNormal);
    GameEngine::RequestRestart();
    uint64_t mark = ConsoleBase::Get().GetTotalLines();
    GameEngine::Shutdown();
    std::vector<std::string> trace = TraceSince(mark);
    const auto has = [&](const char* line) {
        return std::find(trace.begin(), trace.end(), line) != trace.end();
    };
    EXPECT_TRUE(has("  DestroyFixedRenderTargets"));
    EXPECT_FALSE(has("  ShutdownDevice"));
    GameWindow_Native* const window = Window();
    ASSERT_NE(window, nullptr);

    mark = ConsoleBase::Get().GetTotalLines();
    ASSERT_TRUE(GameEngine::Initialize(""));
    trace = TraceSince(mark);
    EXPECT_EQ(Window(), window);
    const auto at = [&](const char* line) {
        return std::find(trace.begin(), trace.end(), line) - trace.begin();
    };
    EXPECT_LT(at("  CreateAfterEffects"), at("  SoundSystemInitialize"));
    EXPECT_LT(at("  SoundSystemInitialize"), at("Initialize: preference callbacks again"));
    EXPECT_LT(at("Initialize: preference callbacks again"), at("Initialize: Dlg manager"));
    EXPECT_FALSE(GameEngine::IsRestartRequested());
    EXPECT_EQ(GameEngine::GetResetCode() & GameEngine::kResetReasonMask, 0u);
}

// No install folder: the initialisation answers false and leaves the crash-safe marker set; the
// shutdown after it tears down what was made and nothing else, and leaves nothing behind.
TEST_F(EngineLifecycleTest, FailedInitializeAndItsShutdown) {
    TestPlatform::GetKnobs().mbNoInstallFolder = true;
    InstallTracingSeams();
    const uint64_t mark = ConsoleBase::Get().GetTotalLines();
    EXPECT_FALSE(GameEngine::Initialize(""));
    std::vector<std::string> trace = TraceSince(mark);
    ASSERT_GE(trace.size(), 2u);
    EXPECT_EQ(trace[trace.size() - 2], "Initialize: install folder");
    EXPECT_EQ(trace.back(), "No install folder: the engine cannot start");
    EXPECT_EQ(ReadMarker(Temp().Path() + "/settings"), "initializationInProgress=true\n");

    GameEngine::Shutdown();
    EXPECT_EQ(GameEngine::Get(), nullptr);
    EXPECT_EQ(GameEngine::GetGameWindow(), nullptr);
    EXPECT_EQ(FileSysBase::Get(), nullptr);
    EXPECT_EQ(GetPlatform(), nullptr);
    EXPECT_EQ(ThreadPool::GetDefault(), nullptr);
    // The marker stays: the next start comes up in safe mode.
    EXPECT_EQ(ReadMarker(Temp().Path() + "/settings"), "initializationInProgress=true\n");
}

// A shutdown with nothing started touches nothing: no engine, no platform, no file.
TEST_F(EngineLifecycleTest, ShutdownWithNothingStarted) {
    GameEngine::Shutdown();
    EXPECT_EQ(GameEngine::Get(), nullptr);
    EXPECT_EQ(GetPlatform(), nullptr);
    EXPECT_FALSE(platform::PathExists(Temp().Path() + "/settings"));
    EXPECT_FALSE(platform::PathExists(Temp().Path() + "/documents"));
}

// The crash-safe marker: a start that finds "true" (exactly) comes up in safe mode, as does one with
// the space bar held; every finished start leaves "false".
TEST_F(EngineLifecycleTest, SafeStart) {
    struct Case {
        const char* mMarker; // null: none stored
        bool mbSpaceBar;
        bool mbSafe;
    };
    const Case cases[] = {
        {nullptr, false, false}, {"false", false, false}, {"true", false, true}, {"True", false, false},
        {"true ", false, false}, {"truex", false, false}, {"false", true, true},
    };
    for (const Case& c : cases) {
        const std::string settings = Temp().Path() + "/settings";
        platform::RemoveTree(settings);
        if (c.mMarker)
            Temp().WriteFile("settings/cvg.conf",
                             std::string("initializationInProgress=") + c.mMarker + "\n");
        gInputSeams.IsSpaceBarHeld = c.mbSpaceBar ? +[] { return true; } : +[] { return false; };
        ASSERT_TRUE(GameEngine::Initialize(""));
        EXPECT_EQ(GameEngine::IsSafeMode(), c.mbSafe) << (c.mMarker ? c.mMarker : "(none)") << c.mbSpaceBar;
        EXPECT_EQ(ReadMarker(settings), "initializationInProgress=false\n");
        GameEngine::Shutdown();
    }
}

} // namespace
} // namespace cvtest
