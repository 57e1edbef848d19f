// The main loop: its end conditions, pause, waiting, the message pump with its filters, and the
// idle handlers and the system cursor.
#include "tests/app/AppTestSupport.h"

#include "app/Application.h"
#include "app/FrameCap.h"
#include "app/GameEngine.h"
#include "app/MessageQueue.h"
#include "app/platform/Platform.h"
#include "app/seams/Seams.h"
#include "app/window/GameWindow_Native.h"
#include "foundation/FrameTiming.h"
#include "platform/HeadlessWindowSystem.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace cvtest {
namespace {

using MainLoopTest = EngineTest;

// Runs a body after every main-loop iteration (an idle handler), for as long as the test lives.
class IterationHook final : public IdleHandler {
public:
    explicit IterationHook(std::function<void(int)> body) : mBody(std::move(body)) {
        Application::GetMessageLoop().AddIdleHandler(this);
    }
    ~IterationHook() override { Application::GetMessageLoop().RemoveIdleHandler(this); }
    bool OnIdle() override {
        mBody(++mIterations);
        return false;
    }
    int mIterations = 0;

private:
    std::function<void(int)> mBody;
};

// A hidden window makes the frame step answer false, and the loop ends after that iteration.
TEST_F(MainLoopTest, HiddenWindowEndsTheLoop) {
    StartEngine();
    InstallRecordingSeams();
    IterationHook hook([](int iteration) {
        if (iteration == 3)
            Window()->Show(0);
    });
    ASSERT_TRUE(Application::Initialize());
    Application::Run();
    EXPECT_EQ(hook.mIterations, 4);
    EXPECT_EQ(CountCalls("PlaybackController::UpdateAll"), 4);
}

// A paused game runs no frame and skips the end tests, so a restart waits for the resume.
TEST_F(MainLoopTest, PauseDefersFramesAndRestart) {
    StartEngine();
    InstallRecordingSeams();
    GameEngine::SetPaused(true);
    GameEngine::RequestRestart();
    IterationHook hook([](int iteration) {
        if (iteration == 3) {
            EXPECT_EQ(CountCalls("PlaybackController::UpdateAll"), 0);
            GameEngine::SetPaused(false);
        }
    });
    ASSERT_TRUE(Application::Initialize());
    Application::Run();
    EXPECT_EQ(hook.mIterations, 4);
    EXPECT_EQ(CountCalls("PlaybackController::UpdateAll"), 1);
    // Every iteration ticks the platform, paused or not.
    EXPECT_EQ(CountCalls("Platform::Tick"), 4);
    // Leave no restart behind for the fixture's shutdown.
    GameEngine::Shutdown();
    ASSERT_TRUE(GameEngine::Initialize(""));
}

// WM_QUIT ends the loop after the iteration's pump; what was posted behind it stays queued.
TEST_F(MainLoopTest, QuitMessageEndsLoopAndLeavesLaterMessages) {
    StartEngine();
    static int dispatched = 0;
    dispatched = 0;
    // A filter that takes nothing sees every pumped message.
    struct Counter final : MessageFilter {
        bool PreTranslateMessage(WindowMessage& m) override {
            if (m.mMessage != WM_QUIT)
                ++dispatched;
            return false;
        }
    } counter;
    Application::GetMessageLoop().AddMessageFilter(&counter);
    IterationHook hook([](int iteration) {
        if (iteration == 2) {
            MessageQueue::Post(WindowMessage{nullptr, 0x0400, 0, 0});
            MessageQueue::PostQuit(0);
            MessageQueue::Post(WindowMessage{nullptr, 0x0401, 0, 0});
        }
    });
    ASSERT_TRUE(Application::Initialize());
    Application::Run();
    EXPECT_EQ(hook.mIterations, 3);
    EXPECT_EQ(dispatched, 1);
    EXPECT_EQ(MessageQueue::GetCount(), 1);
    Application::GetMessageLoop().RemoveMessageFilter(&counter);
}

// The loop blocks for messages only while neither the window nor the application is active, and
// never once it is ending.
TEST_F(MainLoopTest, WaitsOnlyWhileNothingIsActive) {
    struct Case {
        bool mWindowActive;
        bool mApplicationActive;
        bool mWaits;
    };
    const Case cases[] = {
        {true, false, false}, {false, true, false}, {true, true, false}, {false, false, true}};
    StartEngine();
    platform::HeadlessWindowSystem& system = platform::GetHeadlessWindowSystem();
    auto waits = [&system, start = system.GetWaitCount()]() mutable {
        const int count = system.GetWaitCount() - start;
        start = system.GetWaitCount();
        return count;
    };
    for (const Case& c : cases) {
        waits();
        // A wait that does happen returns at once.
        system.Wake();
        SetWindowActive(c.mWindowActive);
        GameEngine::SetApplicationActive(c.mApplicationActive);
        // One iteration: the hook ends the loop on the first pass.
        IterationHook hook([](int) { Application::RequestQuit(); });
        ASSERT_TRUE(Application::Initialize());
        Application::Run();
        EXPECT_EQ(waits(), c.mWaits ? 1 : 0)
            << "window " << c.mWindowActive << ", app " << c.mApplicationActive;
    }
    // A loop that ends because the window went away does not wait for a message.
    waits();
    SetWindowActive(false);
    GameEngine::SetApplicationActive(false);
    Window()->Show(0);
    Application::Run();
    EXPECT_EQ(waits(), 0);
}

// A window that comes up without the focus, before any activation message, runs its frames without
// waiting for messages (it would otherwise step one frame per incoming event until clicked); once the
// application hears that it went inactive, the loop waits again.
TEST_F(MainLoopTest, StartWithoutFocusRunsUntilToldInactive) {
    StartEngine();
    platform::HeadlessWindowSystem& system = platform::GetHeadlessWindowSystem();
    SetWindowActive(false);
    // A wait, should one happen, returns at once.
    system.Wake();
    const int waitsBefore = system.GetWaitCount();
    const int32_t framesBefore = FrameClock::Get().GetFrameNumber();
    {
        IterationHook hook([](int) { Application::RequestQuit(); });
        ASSERT_TRUE(Application::Initialize());
        Application::Run();
    }
    EXPECT_EQ(system.GetWaitCount() - waitsBefore, 0);
    EXPECT_EQ(FrameClock::Get().GetFrameNumber() - framesBefore, 1);

    // Focus given and taken away: the messages say inactive, the game pauses and the loop waits.
    NativeWindow()->SetActive(true);
    NativeWindow()->SetActive(false);
    system.Wake();
    IterationHook hook([](int iteration) {
        if (iteration == 2)
            Application::RequestQuit();
    });
    Application::Run();
    EXPECT_EQ(system.GetWaitCount() - waitsBefore, 1);
    EXPECT_FALSE(GameEngine::IsApplicationActive());
    EXPECT_TRUE(GameEngine::IsPaused());
}

// Holding a key sends one key-down: repeats are dropped before any filter sees them. Filters are
// asked from the last added to the first; the first that takes a message stops it.
TEST_F(MainLoopTest, PumpDropsRepeatsAndAsksFiltersLastFirst) {
    static std::vector<std::string> seen;
    seen.clear();
    struct Filter final : MessageFilter {
        Filter(const char* name, bool takes) : mName(name), mbTakes(takes) {}
        bool PreTranslateMessage(WindowMessage& m) override {
            seen.push_back(mName + " " + std::to_string(m.mMessage));
            return mbTakes && m.mMessage == WM_KEYDOWN;
        }
        std::string mName;
        bool mbTakes;
    };
    Filter first("first", false);
    Filter last("last", true);
    Application::GetMessageLoop().AddMessageFilter(&first);
    Application::GetMessageLoop().AddMessageFilter(&last);

    MessageQueue::Post(WindowMessage{nullptr, WM_KEYDOWN, 'A', 1});
    MessageQueue::Post(WindowMessage{nullptr, WM_KEYDOWN, 'A', 1 | kKeyWasDownBit});
    MessageQueue::Post(WindowMessage{nullptr, WM_SYSKEYDOWN, 'A', 1 | kKeyWasDownBit});
    MessageQueue::Post(WindowMessage{nullptr, 0x0102, 'a', 1});
    Application::PumpMessages();

    const std::vector<std::string> expected = {"last 256", "last 258", "first 258"};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(MessageQueue::GetCount(), 0);
    Application::GetMessageLoop().RemoveMessageFilter(&first);
    Application::GetMessageLoop().RemoveMessageFilter(&last);
}

// Idle handlers run first to last; one removed during the pass is skipped, not shifted over.
TEST_F(MainLoopTest, IdleHandlersRunInOrderSkippingRemoved) {
    static std::vector<int> ran;
    ran.clear();
    struct Handler final : IdleHandler {
        explicit Handler(int id) : mId(id) {}
        bool OnIdle() override {
            ran.push_back(mId);
            if (mpRemove)
                Application::GetMessageLoop().RemoveIdleHandler(mpRemove);
            return false;
        }
        int mId;
        IdleHandler* mpRemove = nullptr;
    };
    Handler a(1);
    Handler b(2);
    Handler c(3);
    a.mpRemove = &b;
    MessageLoop& loop = Application::GetMessageLoop();
    loop.AddIdleHandler(&a);
    loop.AddIdleHandler(&b);
    loop.AddIdleHandler(&c);
    loop.OnIdle();
    EXPECT_EQ(ran, (std::vector<int>{1, 3}));
    EXPECT_FALSE(loop.RemoveIdleHandler(&b));
    loop.RemoveIdleHandler(&a);
    loop.RemoveIdleHandler(&c);
}

// Over the active window the system cursor follows the window's setting; outside it, or with the
// window inactive, it shows.
TEST_F(MainLoopTest, SystemCursorFollowsTheWindowWhileOverIt) {
    struct Case {
        bool mWindowActive;
        float mX;
        float mY;
        bool mWindowShowsCursor;
        bool mShown;
    };
    const Case cases[] = {
        {true, 0.5f, 0.5f, false, false},  {true, 0.0f, 1.0f, false, false}, {true, 1.01f, 0.5f, false, true},
        {true, 0.5f, -0.01f, false, true}, {false, 0.5f, 0.5f, false, true}, {true, 0.5f, 0.5f, true, true},
    };
    StartEngine();
    static float cursorX = 0.0f;
    static float cursorY = 0.0f;
    gInputSeams.CursorGetNormalizedPosByIndex = [](int index, float& x, float& y) {
        x = cursorX;
        y = cursorY;
        return index == 0;
    };
    platform::HeadlessWindowSystem& system = platform::GetHeadlessWindowSystem();
    system.SetCursorDisplayCount(0);
    Application::SetCursorVisible(true);
    for (const Case& c : cases) {
        cursorX = c.mX;
        cursorY = c.mY;
        SetWindowActive(c.mWindowActive);
        Window()->mShowSystemCursor = c.mWindowShowsCursor;
        GameEngine::SetApplicationActive(true);
        IterationHook hook([](int) { Application::RequestQuit(); });
        ASSERT_TRUE(Application::Initialize());
        Application::Run();
        EXPECT_EQ(Application::IsCursorVisible(), c.mShown) << c.mX << ", " << c.mY;
        EXPECT_EQ(system.GetCursorDisplayCount() >= 0, c.mShown) << c.mX << ", " << c.mY;
    }
}

// Showing and hiding call the display count until it crosses 0, however far off it was.
TEST_F(MainLoopTest, CursorVisibilityWalksTheDisplayCount) {
    platform::HeadlessWindowSystem& system = platform::GetHeadlessWindowSystem();
    system.SetCursorDisplayCount(2);
    Application::SetCursorVisible(false);
    EXPECT_EQ(system.GetCursorDisplayCount(), -1);
    system.SetCursorDisplayCount(-3);
    Application::SetCursorVisible(true);
    EXPECT_EQ(system.GetCursorDisplayCount(), 0);
}

// A platform that refuses the user stops the run with 1 and the engine's box; the window stays
// hidden.
TEST_F(MainLoopTest, RefusedApplicationStartEndsRunWithOne) {
    StartEngine();
    Window()->Show(0);
    Application::Shutdown();
    TestPlatform::GetKnobs().mbAccessAllowed = false;
    platform::GetHeadlessMessageBox().ClearShown();
    EXPECT_EQ(GameEngine::Run(), 1);
    const auto shown = platform::GetHeadlessMessageBox().GetShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].mCaption, "Corvalen Games");
    EXPECT_EQ(shown[0].mText, "The application failed to intialize.");
    EXPECT_FALSE(Window()->IsVisible());
}

// Initialize does its work once per cycle; Shutdown likewise, so a second Shutdown changes nothing.
TEST_F(MainLoopTest, ApplicationStartsAndStopsOncePerCycle) {
    CreatePlatform();
    const int& asked = TestPlatform::GetKnobs().mAccessChecks;
    Application::Shutdown();
    EXPECT_TRUE(Application::Initialize());
    EXPECT_TRUE(Application::Initialize());
    EXPECT_EQ(asked, 1);
    Application::Shutdown();
    Application::Shutdown();
    EXPECT_FALSE(Application::IsInitialized());
    EXPECT_TRUE(Application::Initialize());
    EXPECT_EQ(asked, 2);
}

// A frame cap counts the frames that played some of the game. A loop that comes round within the
// clock's millisecond (a window drawing little) makes frame steps of no time, which update and draw
// nothing: they do not bring the end nearer. A frame whose clock moved counts even when the game holds
// its time, so such a run still ends.
TEST_F(MainLoopTest, FrameCapCountsFramesOfTheGame) {
    StartEngine();
    InstallRecordingSeams();
    ASSERT_TRUE(Application::Initialize());
    {
        // Two frames of no time before each frame of 16 ms.
        SetFrameStep(0);
        IterationHook pattern([](int iteration) { SetFrameStep(iteration % 3 == 2 ? 16 : 0); });
        FrameCapIdleHandler cap(3);
        Application::GetMessageLoop().AddIdleHandler(&cap);
        Application::Run();
        Application::GetMessageLoop().RemoveIdleHandler(&cap);
        EXPECT_EQ(pattern.mIterations, 9);
        EXPECT_EQ(cap.GetPlayedFrames(), 3);
        // The script host runs only in frames of some time: three of them.
        EXPECT_EQ(CountCalls("ScriptManager::Update"), 3);
        EXPECT_EQ(CountCalls("PlaybackController::UpdateAll"), 9);
    }
    {
        // The game's own time held at 0: every frame of 16 ms still counts.
        Calls().clear();
        FrameClock::Get().SetTimeScale(0.0f);
        SetFrameStep(16);
        IterationHook counter([](int) {});
        FrameCapIdleHandler held(2);
        Application::GetMessageLoop().AddIdleHandler(&held);
        Application::Run();
        Application::GetMessageLoop().RemoveIdleHandler(&held);
        FrameClock::Get().SetTimeScale(1.0f);
        EXPECT_EQ(counter.mIterations, 2);
        EXPECT_EQ(held.GetPlayedFrames(), 2);
        EXPECT_EQ(CountCalls("ScriptManager::Update"), 0);
    }
}

} // namespace
} // namespace cvtest
