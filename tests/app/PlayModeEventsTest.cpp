// Play-mode input: what a user does to the window becomes the input events the mappers will see. One
// table of cases runs twice: as window messages posted on the headless backend, and as SDL events
// through the SDL2 backend's translation (its offscreen driver, no display needed).
#include "tests/app/WindowTestSupport.h"

#include "app/GameEngine.h"
#include "app/input/InputCodes.h"
#include "app/window/GameWinMessageMap.h"
#include "app/window/GameWindow_Native.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "platform/HeadlessWindowSystem.h"
#include "platform/SdlWindowSystem.h"
#include "platform/VirtualKeys.h"
#include "platform/WindowMessages.h"
#include "platform/WindowSystem.h"

#include <gtest/gtest.h>
#include <memory>

namespace cvtest {
namespace {

// Keys by virtual key and by USB keyboard usage number (what SDL calls the scancode).
struct Key {
    // Read by HeadlessDriver, which puts it in the posted message; SdlDriver doesn't pass it on.
    uint32_t mVirtualKey;
    // Read by SdlDriver alone, so in the SDL run the expected code can only come from the
    // backend's own translation: 4 has to arrive as 'A'.
    int32_t mScancode;
};
constexpr Key kKeyA{'A', 4};
constexpr Key kKeyReturn{VK_RETURN, 40};
// The virtual key is the generic shift while 225 is the left key's own number, so the SDL run
// shows that the side is dropped on the way to VK_SHIFT.
constexpr Key kKeyLeftShift{VK_SHIFT, 225};
constexpr Key kKeyLeftAlt{VK_MENU, 226};
constexpr Key kKeyPadMultiply{VK_MULTIPLY, 85};

// One step of a case in terms that belong to no backend. The kind decides which of the other
// fields matter; the rest keep their defaults, and the drivers may copy them regardless.
struct Action {
    enum Kind {
        eKeyDown,
        eKeyRepeat,
        eKeyUp,
        eMove,
        eButtonDown,
        eButtonUp,
        eWheel,
        eLeave,
        eFocusLost,
        eFocusGained,
        // Not the user's: the engine makes a mode current (the same on every backend).
        eSystemMessageMode,
        ePlayMode,
    };
    // The helpers below fill kind, key and Alt by position, so these first three members must stay
    // in this order.
    Kind mKind;
    Key mKey{0, 0};
    // Whether Alt is down while the key event happens. The release of Alt itself leaves it false,
    // because by then Alt is up.
    bool mbAlt = false;
    int32_t mX = 0;
    int32_t mY = 0;
    int32_t mButton = platform::SdlSyntheticEvent::eButtonLeft;
    // 2 marks the second press of a double click; the release after it goes back to 1.
    int32_t mClicks = 1;
    // Positive turns expect kInputMouseWheelUp, negative ones kInputMouseWheelDown.
    int32_t mNotches = 0;
};

Action KeyDown(Key key, bool alt = false) {
    return Action{Action::eKeyDown, key, alt};
}
Action KeyRepeat(Key key) {
    return Action{Action::eKeyRepeat, key};
}
Action KeyUp(Key key, bool alt = false) {
    return Action{Action::eKeyUp, key, alt};
}
Action Move(int32_t x, int32_t y) {
    Action a{Action::eMove};
    a.mX = x;
    a.mY = y;
    return a;
}
Action Button(Action::Kind kind, int32_t button, int32_t x, int32_t y, int32_t clicks = 1) {
    Action a{kind};
    a.mButton = button;
    a.mX = x;
    a.mY = y;
    a.mClicks = clicks;
    return a;
}
Action Wheel(int32_t notches) {
    Action a{Action::eWheel};
    a.mNotches = notches;
    return a;
}
// For kinds that need nothing but their name: leaving, focus changes and the two modes.
Action Simple(Action::Kind kind) {
    return Action{kind};
}

// These are the synthetic event's own button numbers, so SdlDriver can copy mButton as it is, and
// HeadlessDriver compares against them to pick a message.
constexpr int32_t kLeft = platform::SdlSyntheticEvent::eButtonLeft;
constexpr int32_t kRight = platform::SdlSyntheticEvent::eButtonRight;
constexpr int32_t kMiddle = platform::SdlSyntheticEvent::eButtonMiddle;

// An expected event. Position defaults to 0, 0, which is what the key events and the end of a
// mouse move are expected to carry; the last member is expected to be -1 in every case.
QueuedEvent Queued(int32_t code, int32_t type, float x = 0.0f, float y = 0.0f, bool agent = false) {
    return QueuedEvent{code, type, x, y, agent, -1};
}

struct Case {
    const char* mName;
    std::vector<Action> mActions;
    // Compared whole, so order and number count: an additional event fails a case just as a
    // lacking one does.
    std::vector<QueuedEvent> mEvents;
    // The window's system-cursor setting after the actions.
    bool mbShowSystemCursor;
};

// Positions are fractions of the 800 x 450 device; (400, 225) lies on the test agent.
const Case kCases[] = {
    {"a held key queues one begin, its repeats nothing, its release one end",
     {KeyDown(kKeyA), KeyRepeat(kKeyA), KeyRepeat(kKeyA), KeyUp(kKeyA)},
     {Queued('A', eInputBegin), Queued('A', eInputEnd)},
     false},
    {"either shift key is the generic shift",
     {KeyDown(kKeyLeftShift), KeyUp(kKeyLeftShift)},
     {Queued(VK_SHIFT, eInputBegin), Queued(VK_SHIFT, eInputEnd)},
     false},
    {"a number-pad operator has no input code",
     {KeyDown(kKeyPadMultiply)},
     {Queued(kInputNone, eInputBegin)},
     false},
    {"a move while active, then leaving the window",
     {Move(200, 90), Simple(Action::eLeave)},
     {Queued(kInputMouseMove, eInputBegin, 0.25f, 0.2f), Queued(kInputMouseMove, eInputEnd)},
     true},
    {"moves while another application is active queue nothing",
     {Simple(Action::eFocusLost), Move(100, 100), Simple(Action::eFocusGained)},
     {},
     false},
    {"one wheel step each way, at the cursor, over the agent",
     {Move(400, 225), Wheel(1), Wheel(-1)},
     {Queued(kInputMouseMove, eInputBegin, 0.5f, 0.5f),
      Queued(kInputMouseWheelUp, eInputEnd, 0.5f, 0.5f, true),
      Queued(kInputMouseWheelDown, eInputEnd, 0.5f, 0.5f, true)},
     false},
    {"a left click over the agent",
     {Move(400, 225), Button(Action::eButtonDown, kLeft, 400, 225),
      Button(Action::eButtonUp, kLeft, 400, 225)},
     {Queued(kInputMouseMove, eInputBegin, 0.5f, 0.5f),
      Queued(kInputMouseLeftButton, eInputBegin, 0.5f, 0.5f, true),
      Queued(kInputMouseLeftButton, eInputEnd, 0.5f, 0.5f, true)},
     false},
    {"a double click: its second press is the double click",
     {Move(80, 45), Button(Action::eButtonDown, kLeft, 80, 45), Button(Action::eButtonUp, kLeft, 80, 45),
      Button(Action::eButtonDown, kLeft, 80, 45, 2), Button(Action::eButtonUp, kLeft, 80, 45)},
     {Queued(kInputMouseMove, eInputBegin, 0.1f, 0.1f),
      Queued(kInputMouseLeftButton, eInputBegin, 0.1f, 0.1f),
      Queued(kInputMouseLeftButton, eInputEnd, 0.1f, 0.1f),
      Queued(kInputMouseDoubleLeftButton, eInputEnd, 0.1f, 0.1f),
      Queued(kInputMouseLeftButton, eInputEnd, 0.1f, 0.1f)},
     false},
    {"right and middle buttons",
     {Move(600, 45), Button(Action::eButtonDown, kRight, 600, 45), Button(Action::eButtonUp, kRight, 600, 45),
      Button(Action::eButtonDown, kMiddle, 600, 45), Button(Action::eButtonUp, kMiddle, 600, 45)},
     {Queued(kInputMouseMove, eInputBegin, 0.75f, 0.1f),
      Queued(kInputMouseRightButton, eInputBegin, 0.75f, 0.1f),
      Queued(kInputMouseRightButton, eInputEnd, 0.75f, 0.1f),
      Queued(kInputMouseMiddleButton, eInputBegin, 0.75f, 0.1f),
      Queued(kInputMouseMiddleButton, eInputEnd, 0.75f, 0.1f)},
     false},
    {"the system-message mode blocks input until play resumes",
     {KeyDown(kKeyA), Simple(Action::eSystemMessageMode), KeyUp(kKeyA), KeyDown(kKeyA), Move(10, 10),
      Simple(Action::ePlayMode), KeyUp(kKeyA)},
     {Queued('A', eInputBegin), Queued('A', eInputEnd)},
     false},
    {"Alt with Enter belongs to the frame: nothing reaches the game",
     {KeyDown(kKeyLeftAlt, true), KeyDown(kKeyReturn, true), KeyUp(kKeyReturn, true), KeyUp(kKeyLeftAlt)},
     {},
     false},
};

// Drives a window through one backend.
class Driver {
public:
    virtual ~Driver() = default;
    // Hands in one action without pumping; RunCases pumps after each call. Mode changes never get
    // here, as RunCases makes them itself.
    virtual void Do(GameWindow_Native& window, const Action& action) = 0;
};

// The headless backend: the messages a desktop would send.
class HeadlessDriver final : public Driver {
public:
    void Do(GameWindow_Native& window, const Action& a) override {
        // The cast is unchecked and holds only for a window that the headless system created, so
        // this driver must not run while SDL is the window system.
        auto* const native = static_cast<platform::HeadlessWindow*>(window.GetNativeWindow());
        platform::HeadlessWindowSystem& system = platform::GetHeadlessWindowSystem();
        // Windows sends the WM_SYSKEY messages for keys pressed with Alt and for Alt itself. The
        // second test is needed for the last step of the Alt+Enter case: Alt's release has mbAlt
        // false but must still go out as WM_SYSKEYUP.
        const bool system_key = a.mbAlt || a.mKey.mVirtualKey == VK_MENU;
        const intptr_t alt = a.mbAlt ? kKeyAltDownBit : 0;
        const intptr_t point = MakePointLParam(a.mX, a.mY);
        switch (a.mKind) {
        case Action::eKeyDown:
            system.Post(native, system_key ? WM_SYSKEYDOWN : WM_KEYDOWN, a.mKey.mVirtualKey,
                        kKeyRepeatCountOne | alt);
            break;
        case Action::eKeyRepeat:
            // The was-down bit is what sets a repeat apart from a first press, since both are
            // WM_KEYDOWN. KeyRepeat takes no Alt flag, so there is no system-key variant here.
            system.Post(native, WM_KEYDOWN, a.mKey.mVirtualKey, kKeyRepeatCountOne | kKeyWasDownBit);
            break;
        case Action::eKeyUp:
            // A release carries both the was-down and the released bit, as Windows sends it.
            system.Post(native, system_key ? WM_SYSKEYUP : WM_KEYUP, a.mKey.mVirtualKey,
                        kKeyRepeatCountOne | alt | kKeyWasDownBit | kKeyReleasedBit);
            break;
        case Action::eMove:
            system.Post(native, WM_MOUSEMOVE, 0, point);
            break;
        case Action::eButtonDown:
        case Action::eButtonUp: {
            const bool down = a.mKind == Action::eButtonDown;
            // Only the left button has a double-click message here. It replaces the second press
            // instead of following it: the double-click case posts down, up, double click, up. A
            // button that is neither left nor right is taken as the middle one.
            uint32_t message = 0;
            if (a.mButton == kLeft)
                message = down ? (a.mClicks == 2 ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN) : WM_LBUTTONUP;
            else if (a.mButton == kRight)
                message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
            else
                message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
            system.Post(native, message, 0, point);
            break;
        }
        case Action::eWheel:
            // The message's point is left at 0, so the 0.5, 0.5 that the wheel case expects has to
            // come from the move to (400, 225) before it. One notch is one kWheelDelta, with the
            // sign giving the direction.
            system.Post(native, WM_MOUSEWHEEL, MakeWheelWParam(a.mNotches * kWheelDelta, 0), 0);
            break;
        case Action::eLeave:
            native->UserMouseLeave();
            break;
        case Action::eFocusLost:
        case Action::eFocusGained:
            // Both kinds share one call: gaining focus passes true, losing it false.
            native->SetActive(a.mKind == Action::eFocusGained);
            break;
        case Action::eSystemMessageMode:
        case Action::ePlayMode:
            break;
        }
    }
};

// The SDL2 backend: SDL's own events, translated by the backend.
class SdlDriver final : public Driver {
public:
    void Do(GameWindow_Native& window, const Action& a) override {
        platform::SdlSyntheticEvent e;
        e.mpWindow = window.GetNativeWindow();
        // Every field is copied whatever the kind; the switch below then sets the kind that gives
        // them meaning.
        e.mScancode = a.mKey.mScancode;
        e.mbAlt = a.mbAlt;
        e.mX = a.mX;
        e.mY = a.mY;
        e.mButton = a.mButton;
        e.mClicks = a.mClicks;
        e.mWheelY = a.mNotches;
        using E = platform::SdlSyntheticEvent;
        switch (a.mKind) {
        case Action::eKeyDown:
            e.mKind = E::eKeyDown;
            break;
        case Action::eKeyRepeat:
            // SDL has no separate repeat event: it is another key down with the repeat flag set.
            e.mKind = E::eKeyDown;
            e.mbRepeat = true;
            break;
        case Action::eKeyUp:
            e.mKind = E::eKeyUp;
            break;
        case Action::eMove:
            e.mKind = E::eMouseMotion;
            break;
        case Action::eButtonDown:
            e.mKind = E::eMouseButtonDown;
            break;
        case Action::eButtonUp:
            e.mKind = E::eMouseButtonUp;
            break;
        case Action::eWheel:
            e.mKind = E::eMouseWheel;
            break;
        case Action::eLeave:
            e.mKind = E::eWindowLeave;
            break;
        case Action::eFocusLost:
            e.mKind = E::eWindowFocusLost;
            break;
        case Action::eFocusGained:
            e.mKind = E::eWindowFocusGained;
            break;
        case Action::eSystemMessageMode:
        case Action::ePlayMode:
            // Returning rather than breaking keeps an event without a chosen kind from being
            // pushed below.
            return;
        }
        // A failed push ends this call only; RunCases still goes on to the next action.
        ASSERT_TRUE(platform::PushSdlSyntheticEvent(e));
    }
};

using PlayModeEvents = WindowTest;

// Runs the whole table through one driver, with a new window for each case. The ASSERT checks
// return from here, so a failed precondition also skips the remaining cases.
void RunCases(Driver& driver) {
    for (const Case& c : kCases) {
        GameWindow_Native window;
        ASSERT_NE(window.GetWindowHandle(), nullptr) << c.mName;
        // Shown, it becomes the active window.
        window.Show(GameWindow::kShowNormal);
        // Showing and activating the window produces messages of its own. They are handled here,
        // before the queue is emptied, so that they can't count as the case's events.
        PumpWindowMessages();
        ASSERT_TRUE(window.IsActive()) << c.mName;
        ASSERT_FALSE(GameEngine::IsPaused()) << c.mName;
        // The queue is shared between cases, so this also drops what the case before left in it.
        QueuedEvents().clear();
        for (const Action& action : c.mActions) {
            // SetMode acts on the window directly, for both backends alike, and so bypasses the
            // driver.
            if (action.mKind == Action::eSystemMessageMode || action.mKind == Action::ePlayMode)
                window.GetGameMode()->SetMode(action.mKind == Action::ePlayMode ? eGameWinMode_Play
                                                                                : eGameWinMode_SystemMessage);
            else
                driver.Do(window, action);
            // Pumping after each action, not once at the end, keeps input and mode changes in
            // step. In the system-message case the release, press and move must be handled while
            // that mode is current; left waiting, they would be handled after play had resumed.
            PumpWindowMessages();
        }
        EXPECT_EQ(QueuedEvents(), c.mEvents) << c.mName;
        // Of all the cases only the one that leaves the window expects the system cursor to be
        // shown.
        EXPECT_EQ(window.mShowSystemCursor, c.mbShowSystemCursor) << c.mName;
        EXPECT_FALSE(GameEngine::IsPaused()) << c.mName;
    }
    // Only the Alt+Enter case switched modes.
    EXPECT_TRUE(GetRenderSurfaceMetrics().mbWindowed);
}

TEST_F(PlayModeEvents, HeadlessBackend) {
    HeadlessDriver driver;
    RunCases(driver);
}

TEST_F(PlayModeEvents, SdlBackend) {
    // Declared first so that it outlives the driver and the windows, which RunCases creates and
    // destroys within its loop.
    const OffscreenSdlInUse sdl;
    ASSERT_TRUE(sdl.IsStarted()) << sdl.GetError();
    SdlDriver driver;
    RunCases(driver);
}

} // namespace
} // namespace cvtest
