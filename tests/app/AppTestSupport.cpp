// Recording seams, the stepped frame clock and the engine fixture.
#include "tests/app/AppTestSupport.h"

#include "app/Application.h"
#include "app/GameEngine.h"
#include "app/MessageQueue.h"
#include "app/platform/Platform.h"
#include "app/seams/Seams.h"
#include "app/window/GameWindow_Native.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "filesys/FileSys_Directory.h"
#include "foundation/FrameTiming.h"
#include "foundation/String.h"
#include "platform/HeadlessWindowSystem.h"

#include <algorithm>

namespace cvtest {

namespace {
// Runs engine tests without real time, devices or game data. The stepped clock, the TestPlatform
// and the replaced seams append names to one shared log, Calls(), in the order they are reached,
// so a test can compare a whole frame's sequence. SetUp must run first, because it resets the
// seams and installs the clock and platform factory. InstallRecordingSeams then turns recording
// on, and StartEngine brings up the engine. TearDown unwinds this, since the engine's state
// outlives a single test.
bool gbRecording = false;
// SetUp does not rewind this, so time keeps rising from one test to the next; rely on differences
// between readings, not on absolute values.
uint32_t gNow = 0;
uint32_t gStep = 16;

// Time moves only when it is read: each call adds the step before returning, so with a step of 16
// two successive readings from 0 give 16 and 32. While recording, each reading also leaves a log
// entry.
uint32_t SteppedClock() {
    if (gbRecording)
        Calls().push_back("UpdateFrameTime");
    gNow += gStep;
    return gNow;
}

// Does not look at gbRecording itself: the platform overrides test the flag first, while the seam
// lambdas need no test because installing them sets it.
void Record(const char* name) {
    Calls().push_back(name);
}

// The folder the TestPlatform keeps its settings and saves in: the running test's temporary folder.
std::string gPlatformFolder;

// Takes no arguments, so the folder comes through gPlatformFolder, which must be set before the
// factory runs.
Platform* MakeTestPlatform() {
    Platform_Linux::Config config = Platform_Linux::GetDefaultConfig();
    config.mGlobalFolder = String(gPlatformFolder + "/game/");
    config.mSettingsFolder = String(gPlatformFolder + "/settings");
    config.mDocumentsFolder = String(gPlatformFolder + "/documents");
    config.mSaveFolderOverride.clear();
    config.mbHeadless = true;
    return new TestPlatform(config);
}
} // namespace

// One instance shared by every TestPlatform, so a test can set the knobs before the platform
// exists. SetUp assigns a fresh Knobs to undo the previous test's changes.
TestPlatform::Knobs& TestPlatform::GetKnobs() {
    static Knobs knobs;
    return knobs;
}

void TestPlatform::Tick() {
    if (gbRecording)
        Record("Platform::Tick");
}

void TestPlatform::RequestRestart() {
    if (gbRecording)
        Record("Platform::RequestRestart");
    // The request is logged either way, but reaches the base class only when the knob asks for it,
    // so a test can observe a request without its effects.
    if (GetKnobs().mbRestartEngine)
        Platform_Linux::RequestRestart();
}

void TestPlatform::OnStorageAccess(bool begin) {
    if (gbRecording)
        Record(begin ? "Platform::OnStorageAccess true" : "Platform::OnStorageAccess false");
}

// Counts each check even when recording is off.
bool TestPlatform::VerifyGameExplorerAccess() {
    ++GetKnobs().mAccessChecks;
    return GetKnobs().mbAccessAllowed;
}

Ptr<FileSys_Directory> TestPlatform::OpenInstallDirectory() {
    return GetKnobs().mbNoInstallFolder ? nullptr : Platform_Linux::OpenInstallDirectory();
}

std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

// Matches whole entries, so logged arguments are part of the name: "SoundSystem::PauseChannels
// true" is counted, while "SoundSystem::PauseChannels" alone gives 0.
int CountCalls(const char* name) {
    return static_cast<int>(std::count(Calls().begin(), Calls().end(), name));
}

// Takes effect at the next clock reading; a step of 0 makes time stand still. SetUp puts it back
// to 16.
void SetFrameStep(uint32_t milliseconds) {
    gStep = milliseconds;
}

// Call it after SetUp, which would otherwise reset these seams and clear the flag. The
// replacements only log and do none of the real work.
void InstallRecordingSeams() {
    gbRecording = true;
    gObjectSeams.ProcessModifiedSets = [] { Record("Drain"); };
    gObjectSeams.ObjCacheManagerUpdate = [] { Record("ObjCacheManager::Update"); };
    gObjectSeams.ObjCacheManagerBeginRenderFrame = [] { Record("ObjCacheManager::BeginRenderFrame"); };
    gScriptSeams.SetBootScript = [](const String& name, bool loaded) {
        Calls().push_back("ScriptManager::SetBootScript " + std::string(name.c_str()) +
                          (loaded ? " true" : " false"));
    };
    gScriptSeams.Update = [] { Record("ScriptManager::Update"); };
    gScriptSeams.CallShutdownCallback = [] { Record("CallShutdownCallback"); };
    gScriptSeams.RunProjectScript = [] { Record("ScriptManager::RunProjectScript"); };
    // Logs the bare function name with no prefix, so look for it under the script function's own
    // name.
    gScriptSeams.CallGlobalFunction = [](const String& name) { Calls().push_back(name.c_str()); };

    // Reports success without creating a device, so the caller carries on as if it had one.
    gRenderSeams.CreateDevice = [](GameWindow*) {
        Record("RenderDevice::CreateDevice");
        return true;
    };
    gRenderSeams.ShutdownDevice = [] { Record("RenderDevice::Shutdown"); };
    gRenderSeams.DestroyAfterEffects = [] { Record("C3AfterEffect::DestroyAll"); };
    gRenderSeams.CreateAfterEffects = [] { Record("RenderDevice::CreateAfterEffects"); };
    gRenderSeams.UpdateFixedRenderTargetSizes = [] { Record("FixedRenderTargets::UpdateSizes"); };
    gRenderSeams.DestroyFixedRenderTargets = [] { Record("FixedRenderTargets::Destroy"); };
    gRenderSeams.ShowSplashScreens = [] { Record("ShowSplashScreens"); };
    gRenderSeams.RenderFrame = [] { Record("RenderFrame"); };
    gRenderSeams.Present = [] { Record("RenderDevice::Present"); };
    gRenderSeams.ResetIfNeeded = [] { Record("RenderDevice::ResetIfNeeded"); };
    gRenderSeams.AdvanceTextureFrameCounter = [] { Record("AdvanceTextureFrameCounter"); };

    gSceneSeams.SceneUpdateAll = [] { Record("Scene::UpdateAll"); };
    gSceneSeams.AgentProcessPendingAgents = [] { Record("Agent::ProcessPendingAgents"); };
    gSceneSeams.ScenePrepareToRender = [] { Record("Scene::PrepareToRender"); };
    gSceneSeams.SceneRemoveAll = [] { Record("Scene::RemoveAll"); };
    gSceneSeams.NavCamUpdateAll = [] { Record("NavCam::UpdateAll"); };
    gSceneSeams.TriggerUpdateAll = [] { Record("Trigger::UpdateAll"); };

    gAnimSeams.PlaybackControllerUpdateAll = [](float, float) { Record("PlaybackController::UpdateAll"); };
    // The kinds value becomes part of the entry, for example "UpdateAgentAnimation 3".
    gAnimSeams.UpdateAgentAnimation = [](int kinds) {
        Calls().push_back("UpdateAgentAnimation " + std::to_string(kinds));
    };
    gAnimSeams.WalkAnimatorUpdateAll = [](float) { Record("WalkAnimator::UpdateAll"); };
    gAnimSeams.MarkTopControllersForSoundResync = [] { Record("MarkTopControllersForSoundResync"); };

    gAudioSeams.SoundSystemUpdate = [] { Record("SoundSystem::Update"); };
    gAudioSeams.SoundSystemPauseChannels = [](bool pause) {
        Record(pause ? "SoundSystem::PauseChannels true" : "SoundSystem::PauseChannels false");
    };
    gAudioSeams.SoundSystemSetMasterMute = [](bool mute) {
        Record(mute ? "SoundSystem::SetMasterMute true" : "SoundSystem::SetMasterMute false");
    };
    gChoreSeams.ChoreInstUpdateAll = [] { Record("ChoreInst::UpdateAll"); };
    gChoreSeams.MoverUpdateAll = [](float) { Record("Mover::UpdateAll"); };
    gDialogSeams.DialogManagerUpdate = [] { Record("DialogManager::Update"); };
    gGameSeams.SaveGameUpdate = [] { Record("SaveGame::Update"); };
    gNetSeams.SyncFsManagerUpdate = [] { Record("SyncFs::Manager::Update"); };
    gNetSeams.SteamAchievementRunFrame = [] { Record("SteamAchievement::RunFrame"); };

    gInputSeams.InputMapperUpdateAll = [] { Record("InputMapper::UpdateAll"); };
}

void EngineTest::SetUp() {
    ResetAllSeams();
    Calls().clear();
    gbRecording = false;
    gStep = 16;
    FrameClock::Get().SetClock(&SteppedClock);
    MessageQueue::Clear();
    platform::GetHeadlessWindowSystem().Reset();
    ResetRenderSurfaceMetrics();
    // Kept so that TearDown can restore the code that was there before the test.
    mSavedResetCode = GameEngine::GetResetCode();
    gPlatformFolder = mTemp.Path();
    // The smallest game: a default pack with no data.
    mTemp.WriteFile("game/Pack/default/.keep", "");
    TestPlatform::GetKnobs() = TestPlatform::Knobs();
    SetPlatformFactory(&MakeTestPlatform);
}

// The engine goes down while the seams are still installed, so its shutdown calls are still logged
// in a recording test; the platform is destroyed only after it.
void EngineTest::TearDown() {
    if (GameEngine::Get())
        GameEngine::Shutdown();
    DestroyPlatform();
    SetPlatformFactory(nullptr);
    GameEngine::DestroyGameWindow();
    GameEngine::SetPaused(false);
    GameEngine::SetRenderEnabled(true);
    GameEngine::SetRenderDelay(0);
    GameEngine::SetDoPostUpdateScriptCall(false);
    // As at start: no activation message has said inactive.
    GameEngine::SetApplicationActive(true);
    GameEngine::SetResetCode(mSavedResetCode);
    Application::Shutdown();
    MessageQueue::Clear();
    platform::GetHeadlessWindowSystem().Reset();
    ResetRenderSurfaceMetrics();
    ResetAllSeams();
    gbRecording = false;
    FrameClock::Get().SetClock(nullptr);
}

// A failed ASSERT returns from this function only, so the calling test continues unless it checks
// for a fatal failure.
void EngineTest::StartEngine() {
    ASSERT_TRUE(GameEngine::Initialize(""));
    ASSERT_NE(Window(), nullptr);
    Window()->Show(GameWindow::kShowNormal);
    // Drops messages caused by showing the window, so they do not mix with those a test posts.
    platform::GetHeadlessWindowSystem().ClearMessages();
}

// Null when there is no window or it is of another type.
GameWindow_Native* EngineTest::Window() {
    return dynamic_cast<GameWindow_Native*>(GameEngine::GetGameWindow());
}

platform::HeadlessWindow* EngineTest::NativeWindow() {
    GameWindow_Native* const window = Window();
    // The unchecked cast relies on the headless mode set in MakeTestPlatform.
    return window ? static_cast<platform::HeadlessWindow*>(window->GetNativeWindow()) : nullptr;
}

// Needs an existing window, so call it after StartEngine has succeeded. Clearing the messages
// leaves the changed state without its notification.
void EngineTest::SetWindowActive(bool active) {
    NativeWindow()->SetActive(active);
    platform::GetHeadlessWindowSystem().ClearMessages();
}

} // namespace cvtest
