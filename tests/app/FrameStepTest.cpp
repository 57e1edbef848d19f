// The frame step: the order of one frame, frames of time 0, the end of the loop with the window,
// and the render gate (delay, disable, nesting, device reset).
#include "tests/app/AppTestSupport.h"

#include "app/GameEngine.h"
#include "app/PendingSystemMessages.h"
#include "app/seams/Seams.h"
#include "app/window/GameWindow_Native.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "filesys/FileSysBase.h"
#include "foundation/FrameTiming.h"
#include "foundation/Callbacks.h"
#include "foundation/Periodic.h"
#include "foundation/SizeClassPool.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "object/PropertySet.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace cvtest {
namespace {

using FrameStepTest = EngineTest;
using FirstFrames = EngineTest;

class RecordingPeriodic final : public Periodic {
public:
    void Update() override { Calls().push_back("Periodic"); }
};

double RecordingDispatchClock() {
    Calls().push_back("FileSysBase::DispatchAsyncResults");
    return 0.0;
}

void QueueRecordingSystemMessage() {
    PendingSystemMessages::Get().Queue([](void*) { Calls().push_back("PendingSystemMessages::Process"); },
                                       nullptr);
}

// A pool holding one empty chunk besides its head. The frame's release of empty pool chunks is no
// seam; the chunk going is what shows it ran. The object cache's step notes whether it had gone
// already, and the frame's recording ends with the release when it went during the frame.
class EmptyChunkWitness {
public:
    EmptyChunkWitness() {
        void* const first = mPool.Alloc(1, "witness");
        void* const second = mPool.Alloc(1, "witness");
        mPool.Free(first);
        mPool.Free(second);
        spWitness = this;
        gObjectSeams.ObjCacheManagerUpdate = [] {
            Calls().push_back(spWitness->Released() ? "ObjCacheManager::Update (chunks released before)"
                                                    : "ObjCacheManager::Update");
        };
    }
    ~EmptyChunkWitness() { spWitness = nullptr; }
    bool Released() const { return mPool.GetChunkCount() == 1; }
    // After the frame: the release, when the frame did it.
    void NoteRelease() const {
        if (Released())
            Calls().push_back("SizeClassPool::ReleaseEmptyChunks");
    }

private:
    static inline EmptyChunkWitness* spWitness = nullptr;
    // One block per chunk: the two allocations make two chunks.
    SizeClassPool mPool{false, "witness", 8, 1, 1, -2};
};

// Runs frames until the timing service's once-per-process frames (1 and 3) are behind.
void RunPastFirstFrames() {
    while (FrameClock::Get().GetFrameNumber() < GameEngine::kApplyWindowedFrame)
        GameEngine::Loop();
}

// The order is the contract between the subsystems: a step moved before another reads values the
// other has not produced yet, and a drain missing at its point leaves key callbacks unrun.
TEST_F(FrameStepTest, FrameRunsEverySubsystemInOrder) {
    StartEngine();
    RunPastFirstFrames();
    InstallRecordingSeams();
    gScriptSeams.HasGlobalFunction = [](const String& name) { return name == "EnginePostUpdate"; };
    GameEngine::SetDoPostUpdateScriptCall(true);
    GameEngine::Get()->GetFileSys()->SetDispatchClock(&RecordingDispatchClock);
    RecordingPeriodic periodic;
    QueueRecordingSystemMessage();
    const EmptyChunkWitness pool;
    ASSERT_FALSE(pool.Released());
    Calls().clear();

    EXPECT_TRUE(GameEngine::Loop());
    pool.NoteRelease();

    const std::vector<std::string> expected = {
        "UpdateFrameTime",
        "PlaybackController::UpdateAll",
        "SoundSystem::Update",
        "Drain",
        "InputMapper::UpdateAll",
        "Drain",
        "Scene::UpdateAll",
        "Agent::ProcessPendingAgents",
        "SaveGame::Update",
        "ScriptManager::Update",
        "Drain",
        "DialogManager::Update",
        "Drain",
        "ChoreInst::UpdateAll",
        "UpdateAgentAnimation 254",
        "Drain",
        "NavCam::UpdateAll",
        "Mover::UpdateAll",
        "Trigger::UpdateAll",
        "Periodic",
        "WalkAnimator::UpdateAll",
        "EnginePostUpdate",
        "Drain",
        "FileSysBase::DispatchAsyncResults",
        "SyncFs::Manager::Update",
        "SteamAchievement::RunFrame",
        "Scene::PrepareToRender",
        "ObjCacheManager::BeginRenderFrame",
        "RenderFrame",
        "AdvanceTextureFrameCounter",
        "RenderDevice::Present",
        "RenderDevice::ResetIfNeeded",
        "PendingSystemMessages::Process",
        "ObjCacheManager::Update",
        "SizeClassPool::ReleaseEmptyChunks",
    };
    EXPECT_EQ(Calls(), expected);
    GameEngine::Get()->GetFileSys()->SetDispatchClock(nullptr);
}

// A frame of time 0 (a stall, or a held clock) advances only the controllers; the housekeeping still
// runs and the answer is still the window's.
TEST_F(FrameStepTest, FrameOfTimeZeroRunsOnlyControllersAndHousekeeping) {
    StartEngine();
    RunPastFirstFrames();
    InstallRecordingSeams();
    QueueRecordingSystemMessage();
    const EmptyChunkWitness pool;
    SetFrameStep(0);
    Calls().clear();
    const int32_t rendered = GameEngine::GetRenderFrameCounter();

    EXPECT_TRUE(GameEngine::Loop());
    pool.NoteRelease();

    const std::vector<std::string> expected = {
        "UpdateFrameTime",         "PlaybackController::UpdateAll",     "PendingSystemMessages::Process",
        "ObjCacheManager::Update", "SizeClassPool::ReleaseEmptyChunks",
    };
    EXPECT_EQ(Calls(), expected);
    EXPECT_EQ(GameEngine::GetRenderFrameCounter(), rendered);
    // The answer is the window's in a frame of time 0 too: a hidden window still ends the loop.
    Window()->Show(0);
    EXPECT_FALSE(GameEngine::Loop());
}

// The controllers and movers get the frame's times; the frame counter rises once per step.
TEST_F(FrameStepTest, StepsReceiveTheFrameTimes) {
    StartEngine();
    static float controllerTime = -1.0f;
    static float controllerUnscaled = -1.0f;
    static float moverTime = -1.0f;
    static float walkTime = -1.0f;
    gAnimSeams.PlaybackControllerUpdateAll = [](float t, float u) {
        controllerTime = t;
        controllerUnscaled = u;
    };
    gChoreSeams.MoverUpdateAll = [](float t) { moverTime = t; };
    gAnimSeams.WalkAnimatorUpdateAll = [](float t) { walkTime = t; };
    SetFrameStep(40);
    const int32_t frames = GetFrameCounter();

    GameEngine::Loop();

    EXPECT_FLOAT_EQ(controllerTime, 0.04f);
    EXPECT_FLOAT_EQ(controllerUnscaled, 0.04f);
    EXPECT_FLOAT_EQ(moverTime, 0.04f);
    EXPECT_FLOAT_EQ(walkTime, 0.04f);
    EXPECT_EQ(GetFrameCounter(), frames + 1);
}

// The post-update call needs both the switch and the function; neither alone calls anything.
TEST_F(FrameStepTest, PostUpdateCallNeedsSwitchAndFunction) {
    struct Case {
        bool mSwitch;
        bool mFunctionExists;
        bool mCalled;
    };
    const Case cases[] = {{false, true, false}, {true, false, false}, {true, true, true}};
    StartEngine();
    InstallRecordingSeams();
    for (const Case& c : cases) {
        gScriptSeams.HasGlobalFunction =
            c.mFunctionExists ? [](const String&) { return true; } : [](const String&) { return false; };
        GameEngine::SetDoPostUpdateScriptCall(c.mSwitch);
        Calls().clear();
        GameEngine::Loop();
        const bool called = std::find(Calls().begin(), Calls().end(), "EnginePostUpdate") != Calls().end();
        EXPECT_EQ(called, c.mCalled) << "switch " << c.mSwitch << ", function " << c.mFunctionExists;
    }
}

// The main loop ends when the window is hidden, closed or missing.
TEST_F(FrameStepTest, LoopAnswersWhetherTheWindowShows) {
    StartEngine();
    EXPECT_TRUE(GameEngine::Loop());
    Window()->Show(0);
    EXPECT_FALSE(GameEngine::Loop());
    Window()->Show(GameWindow::kShowNormal);
    EXPECT_TRUE(GameEngine::Loop());
    Window()->DestroyWindow();
    EXPECT_FALSE(GameEngine::Loop());
    GameEngine::DestroyGameWindow();
    EXPECT_FALSE(GameEngine::Loop());
}

// The drains are the object model's own: a key changed before a frame has its callbacks run in it.
TEST_F(FrameStepTest, DrainsRunPendingKeyCallbacks) {
    StartEngine();
    RunPastFirstFrames();
    struct Listener {
        int32_t mSeen = 0;
        void OnValue(int32_t value) { mSeen = value; }
    } listener;
    PropertySet set;
    set.AddKeyCallback(Symbol("Volume"), NewCallback(&listener, &Listener::OnValue));
    set.SetKeyValue(Symbol("Volume"), int32_t(7));
    EXPECT_EQ(listener.mSeen, 0);
    GameEngine::Loop();
    EXPECT_EQ(listener.mSeen, 7);
}

// "RenderDelay" 3: three renderings skip, the fourth draws.
TEST_F(FrameStepTest, RenderDelaySkipsThatManyRenderings) {
    StartEngine();
    InstallRecordingSeams();
    GameEngine::SetRenderDelay(3);
    for (int i = 0; i < 3; ++i) {
        Calls().clear();
        EXPECT_FALSE(GameEngine::Render()) << "rendering " << i;
        EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "RenderFrame"), 0);
    }
    Calls().clear();
    EXPECT_TRUE(GameEngine::Render());
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "RenderFrame"), 1);
    EXPECT_EQ(GameEngine::GetRenderDelay(), 0);
}

// "RenderEnable" false: nothing is drawn, but the frame's updates go on.
TEST_F(FrameStepTest, DisabledRenderingKeepsUpdating) {
    StartEngine();
    InstallRecordingSeams();
    GameEngine::SetRenderEnabled(false);
    EXPECT_TRUE(GameEngine::Loop());
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "RenderFrame"), 0);
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "Scene::UpdateAll"), 1);
    EXPECT_FALSE(GameEngine::Render());
}

// A render reached from inside the frame driver (a script calling "Render") draws nothing.
TEST_F(FrameStepTest, NestedRenderDrawsNothing) {
    StartEngine();
    static int drawn = 0;
    static int innerResult = -1;
    drawn = 0;
    innerResult = -1;
    gRenderSeams.RenderFrame = [] {
        ++drawn;
        innerResult = GameEngine::Render() ? 1 : 0;
    };
    EXPECT_TRUE(GameEngine::Render());
    EXPECT_EQ(drawn, 1);
    EXPECT_EQ(innerResult, 0);
    // The guard is released again: the next rendering draws.
    EXPECT_TRUE(GameEngine::Render());
    EXPECT_EQ(drawn, 2);
}

// While a device reset is requested frames are counted, not drawn; the skip count waits.
TEST_F(FrameStepTest, DeviceResetRequestCountsWithoutDrawing) {
    StartEngine();
    InstallRecordingSeams();
    RequestDeviceReset();
    GameEngine::SetRenderDelay(2);
    const int32_t rendered = GameEngine::GetRenderFrameCounter();
    Calls().clear();

    EXPECT_TRUE(GameEngine::RenderFrame());

    const std::vector<std::string> expected = {"AdvanceTextureFrameCounter", "RenderDevice::ResetIfNeeded"};
    EXPECT_EQ(Calls(), expected);
    EXPECT_EQ(GameEngine::GetRenderFrameCounter(), rendered + 1);
    EXPECT_EQ(GameEngine::GetRenderDelay(), 2);
}

// Without a window nothing is drawn, and the skip count is cleared all the same.
TEST_F(FrameStepTest, RenderWithoutWindowDrawsNothing) {
    StartEngine();
    InstallRecordingSeams();
    GameEngine::DestroyGameWindow();
    Calls().clear();
    EXPECT_FALSE(GameEngine::Render());
    const std::vector<std::string> expected = {"Scene::PrepareToRender"};
    EXPECT_EQ(Calls(), expected);
}

// The first frame of the process shows the splash screens and the third applies "Windowed"; neither
// happens again. Needs a process whose frame clock has not run yet (its own test entry).
TEST_F(FirstFrames, SplashOnFirstFrameWindowedOnThird) {
    if (FrameClock::Get().GetFrameNumber() != 0)
        GTEST_SKIP() << "the frame clock has run in this process already";
    StartEngine();
    InstallRecordingSeams();
    PropertySet* const prefs = GameEngine::GetPreferences();
    ASSERT_NE(prefs, nullptr);
    prefs->SetKeyValue(Symbol("Windowed"), true);
    std::vector<std::vector<std::string>> framesSeen;
    for (int frame = 1; frame <= 5; ++frame) {
        Calls().clear();
        const bool windowedBefore = GetRenderSurfaceMetrics().mbWindowed;
        GameEngine::Loop();
        std::vector<std::string> onceSteps;
        for (const std::string& call : Calls())
            if (call == "ShowSplashScreens")
                onceSteps.push_back(call);
        if (GetRenderSurfaceMetrics().mbWindowed != windowedBefore)
            onceSteps.push_back("SetWindowed true");
        framesSeen.push_back(onceSteps);
        // A windowed switch re-creates the device; here the next frame finds it done.
        ClearDeviceResetRequest();
    }
    const std::vector<std::vector<std::string>> expected = {
        {"ShowSplashScreens"}, {}, {"SetWindowed true"}, {}, {}};
    EXPECT_EQ(framesSeen, expected);
}

} // namespace
} // namespace cvtest
