// The restart loop: two cycles in one process, the second seeing nothing of the first that it should
// not (engine object, reason bits, names, the render device's state), the window kept between them.
#include "tests/app/AppTestSupport.h"

#include "app/Application.h"
#include "app/GameEngine.h"
#include "app/HardwareExit.h"
#include "app/seams/Seams.h"
#include "app/window/GameWindow_Native.h"
#include "platform/HeadlessWindowSystem.h"
#include "platform/WindowMessages.h"
#include "filesys/FileSysBase.h"
#include "foundation/ThreadPool.h"
#include "object/PropertySet.h"
#include "platform/QuitSignals.h"
#include "tests/app/PrefsTestSupport.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

namespace cvtest {
namespace {

using RestartCycleTest = EngineTest;

// What each cycle's project script saw when it ran during the initialisation.
struct CycleView {
    const GameEngine* mpEngine;
    const GameWindow* mpWindow;
    uint32_t mResetReason;
    std::string mGameName;
    bool mHasCommandLine;
};
std::vector<CycleView> gCycles;
int gFramesThisCycle = 0;
bool gCommandLineDuringRun = false;

TEST_F(RestartCycleTest, TwoCyclesInOneProcess) {
    gCycles.clear();
    gFramesThisCycle = 0;
    gCommandLineDuringRun = false;
    GameEngine::SetResetCode(GameEngine::kResetCodeAtStart);
    InstallRecordingSeams();
    gScriptSeams.RunProjectScript = [] {
        Calls().push_back("ScriptManager::RunProjectScript");
        gCycles.push_back(CycleView{GameEngine::Get(), GameEngine::GetGameWindow(),
                                    GameEngine::GetResetCode() & GameEngine::kResetReasonMask,
                                    GameEngine::GetGameName(), GameEngine::HasCommandLine()});
        gFramesThisCycle = 0;
    };
    // The first cycle asks for a hardware reset on its third frame (as "ResetSystemHardware" does)
    // and names the game; the second hides its window on its third frame, which ends the game.
    gAnimSeams.PlaybackControllerUpdateAll = [](float, float) {
        gCommandLineDuringRun = gCommandLineDuringRun || GameEngine::HasCommandLine();
        if (++gFramesThisCycle != 3)
            return;
        if (gCycles.size() == 1) {
            GameEngine::SetGameName("Harbor");
            GameEngine::SetResetReason(GameEngine::kResetReasonHardwareReset, true);
            GameEngine::GetHardwareExit()->Request();
        } else {
            GameEngine::GetGameWindow()->Show(0);
        }
    };

    EXPECT_EQ(GameEngine::RunCycles("-some command line"), 0);

    ASSERT_EQ(gCycles.size(), 2u);
    EXPECT_EQ(gCycles[0].mResetReason, 0x10u);
    EXPECT_EQ(gCycles[1].mResetReason, GameEngine::kResetReasonHardwareReset);
    EXPECT_EQ(GameEngine::GetResetCode() & GameEngine::kResetReasonMask, 0u);
    EXPECT_EQ(gCycles[1].mGameName, "");
    EXPECT_TRUE(gCycles[0].mHasCommandLine);
    EXPECT_TRUE(gCycles[1].mHasCommandLine);
    EXPECT_FALSE(gCommandLineDuringRun);
    // One window serves both cycles.
    EXPECT_NE(gCycles[0].mpWindow, nullptr);
    EXPECT_EQ(gCycles[1].mpWindow, gCycles[0].mpWindow);

    // Each cycle queues the boot script; the restart keeps the device and rebuilds what depends on
    // the cycle; only the last shutdown takes the device down.
    const auto count = [](const char* name) { return std::count(Calls().begin(), Calls().end(), name); };
    EXPECT_EQ(count("ScriptManager::SetBootScript _boot.lua false"), 2);
    EXPECT_EQ(count("RenderDevice::CreateDevice"), 1);
    EXPECT_EQ(count("RenderDevice::CreateAfterEffects"), 1);
    EXPECT_EQ(count("FixedRenderTargets::UpdateSizes"), 1);
    EXPECT_EQ(count("FixedRenderTargets::Destroy"), 1);
    EXPECT_EQ(count("RenderDevice::Shutdown"), 1);
    // Each run closes its scenes, and each shutdown closes whatever is left.
    EXPECT_EQ(count("Scene::RemoveAll"), 4);
    const auto at = [](const char* name) {
        return std::find(Calls().begin(), Calls().end(), name) - Calls().begin();
    };
    EXPECT_LT(at("FixedRenderTargets::Destroy"), at("RenderDevice::CreateAfterEffects"));
    EXPECT_LT(at("RenderDevice::CreateAfterEffects"), at("RenderDevice::Shutdown"));
    // Each shutdown lets the scripts' shutdown callback run first, before anything is torn down.
    EXPECT_EQ(count("CallShutdownCallback"), 2);
    EXPECT_LT(at("CallShutdownCallback"), at("FixedRenderTargets::Destroy"));
    EXPECT_LT(at("ScriptManager::RunProjectScript"), at("CallShutdownCallback"));

    // Nothing of the engine is left behind.
    EXPECT_EQ(GameEngine::Get(), nullptr);
    EXPECT_EQ(GameEngine::GetGameWindow(), nullptr);
    EXPECT_EQ(FileSysBase::Get(), nullptr);
    EXPECT_EQ(ThreadPool::GetDefault(), nullptr);
    EXPECT_FALSE(GameEngine::IsRestartRequested());
    EXPECT_FALSE(Application::IsInitialized());
}

// An initialisation while the engine object exists only refreshes the per-cycle basics.
TEST_F(RestartCycleTest, InitializeWithEngineAliveDoesNothingMore) {
    InstallRecordingSeams();
    StartEngine();
    const GameEngine* const engine = GameEngine::Get();
    Calls().clear();
    EXPECT_TRUE(GameEngine::Initialize("again"));
    EXPECT_EQ(GameEngine::Get(), engine);
    EXPECT_FALSE(GameEngine::HasCommandLine());
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "ScriptManager::RunProjectScript"), 0);
}

// A restart whose initialisation fails ends the game: the failed cycle is shut down in full and the
// process ends with 0, instead of starting the failing cycle again and again.
int gInitializations = 0;
TEST_F(RestartCycleTest, FailedInitializationEndsTheRestarts) {
    gInitializations = 0;
    gFramesThisCycle = 0;
    InstallRecordingSeams();
    // Every initialisation starts the HTTP layer first. A third one (a loop) finds its folder again, so
    // the test ends either way.
    gNetSeams.HttpInitialize = [] {
        if (++gInitializations == 3)
            TestPlatform::GetKnobs().mbNoInstallFolder = false;
    };
    gScriptSeams.RunProjectScript = [] { gFramesThisCycle = 0; };
    // The first cycle asks for a restart on its third frame, after which the install folder is gone;
    // a cycle that runs again hides its window, which ends the game.
    gAnimSeams.PlaybackControllerUpdateAll = [](float, float) {
        if (++gFramesThisCycle != 3)
            return;
        if (gInitializations == 1) {
            TestPlatform::GetKnobs().mbNoInstallFolder = true;
            GameEngine::RequestRestart();
        } else {
            GameEngine::GetGameWindow()->Show(0);
        }
    };

    EXPECT_EQ(GameEngine::RunCycles(""), 0);
    EXPECT_EQ(gInitializations, 2);
    EXPECT_FALSE(GameEngine::IsRestartRequested());
    EXPECT_EQ(GameEngine::Get(), nullptr);
    EXPECT_EQ(GameEngine::GetGameWindow(), nullptr);
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "RenderDevice::Shutdown"), 1);
}

// A window closed by the user (its close button) ends the game normally: exit code 0, no restart.
TEST_F(RestartCycleTest, ClosedWindowEndsWithZero) {
    gAnimSeams.PlaybackControllerUpdateAll = [](float, float) {
        if (GameWindow_Native* const window = dynamic_cast<GameWindow_Native*>(GameEngine::GetGameWindow()))
            platform::GetHeadlessWindowSystem().Post(window->GetNativeWindow(), WM_CLOSE, 0, 0);
    };
    EXPECT_EQ(GameEngine::RunCycles(""), 0);
    EXPECT_EQ(GameEngine::Get(), nullptr);
}

// The player's close (the close button, or a quit signal, which closes the same way) in the pass
// whose frame asked for a restart ends the game: no second cycle opens a new window, and the one
// shutdown is a full one, counted in the preferences.
int gProjectScriptRuns = 0;
void RequestRestartAndCloseOnThirdFrame(const std::function<void()>& close) {
    static std::function<void()> sClose;
    sClose = close;
    gProjectScriptRuns = 0;
    gFramesThisCycle = 0;
    InstallRecordingSeams();
    gScriptSeams.RunProjectScript = [] {
        ++gProjectScriptRuns;
        gFramesThisCycle = 0;
    };
    gAnimSeams.PlaybackControllerUpdateAll = [](float, float) {
        if (++gFramesThisCycle != 3)
            return;
        if (gProjectScriptRuns == 1) {
            GameEngine::RequestRestart();
            sClose();
        } else {
            // A second cycle ends too, so the test ends either way.
            GameEngine::GetGameWindow()->Show(0);
        }
    };
}

int ShutdownCount(const TempDir& temp) {
    const PropertySetPtr prefs = ReadPropFile(temp.Path() + "/documents/Corvalen Games/game/prefs.prop");
    int32_t shutdowns = 0;
    if (prefs)
        prefs->GetKeyValue(Symbol("Usage Shutdown Count"), shutdowns);
    return shutdowns;
}

TEST_F(RestartCycleTest, CloseInTheRestartPassEndsTheGame) {
    RequestRestartAndCloseOnThirdFrame([] {
        if (GameWindow_Native* const window = dynamic_cast<GameWindow_Native*>(GameEngine::GetGameWindow()))
            platform::GetHeadlessWindowSystem().Post(window->GetNativeWindow(), WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(GameEngine::RunCycles(""), 0);
    EXPECT_EQ(gProjectScriptRuns, 1);
    EXPECT_EQ(CountCalls("RenderDevice::CreateDevice"), 1);
    EXPECT_EQ(CountCalls("RenderDevice::Shutdown"), 1);
    EXPECT_EQ(ShutdownCount(Temp()), 1);
    EXPECT_FALSE(GameEngine::IsRestartRequested());
    EXPECT_EQ(GameEngine::GetGameWindow(), nullptr);
}

// Raises the quit signal at the end of the pass once asked: after the pass has looked for one.
bool gbSignalAtPassEnd = false;
class SignalAtPassEnd final : public IdleHandler {
public:
    bool OnIdle() override {
        if (gbSignalAtPassEnd) {
            gbSignalAtPassEnd = false;
            std::raise(SIGINT);
        }
        return false;
    }
};

// The quit signals stay caught for the life of a process, so each case runs in a child of its own: the
// signal comes during the frame that asks for the restart, or later in that pass.
TEST_F(RestartCycleTest, QuitSignalInTheRestartPassEndsTheGame) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child's exit codes: each names what went wrong.
    enum ChildEnd : int { kEndedOnce = 0, kRestarted = 3, kNotCounted };
    for (const bool atPassEnd : {false, true}) {
        SCOPED_TRACE(atPassEnd);
        EXPECT_EXIT(
            {
                platform::InstallQuitSignals();
                static SignalAtPassEnd sSignal;
                Application::GetMessageLoop().AddIdleHandler(&sSignal);
                const std::function<void()> signalNow = [] { std::raise(SIGINT); };
                const std::function<void()> signalLater = [] { gbSignalAtPassEnd = true; };
                RequestRestartAndCloseOnThirdFrame(atPassEnd ? signalLater : signalNow);
                GameEngine::RunCycles("");
                if (gProjectScriptRuns != 1)
                    std::_Exit(kRestarted);
                std::_Exit(ShutdownCount(Temp()) == 1 ? kEndedOnce : kNotCounted);
            },
            ::testing::ExitedWithCode(kEndedOnce), "");
    }
}

} // namespace
} // namespace cvtest
