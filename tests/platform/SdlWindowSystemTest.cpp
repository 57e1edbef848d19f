// Starting the SDL2 window system: the video driver a caller names is the one that starts, whatever
// SDL_VIDEODRIVER says (tests that ask for the offscreen driver never open windows on a desktop), and
// naming none leaves the choice to SDL_VIDEODRIVER again, even after a named start. The held keys and
// mouse buttons as the translated events tell, and none on the headless system.
#include "platform/HeadlessWindowSystem.h"
#include "platform/SdlWindowSystem.h"
#include "platform/VirtualKeys.h"
#include "platform/WindowMessages.h"
#include "platform/WindowSystem.h"

#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>
#include <tuple>
#include <utility>
#include <vector>

namespace {

TEST(SdlWindowSystem, NamedDriverWinsOverTheEnvironment) {
    const cvtest::ScopedEnvironment environment("SDL_VIDEODRIVER", "dummy");
    std::string error;
    {
        const std::unique_ptr<platform::WindowSystem> sdl =
            platform::CreateSdlWindowSystem("offscreen", error);
        ASSERT_NE(sdl, nullptr) << error;
        EXPECT_EQ(sdl->GetName(), "sdl2 offscreen");
    }
    const std::unique_ptr<platform::WindowSystem> sdl = platform::CreateSdlWindowSystem("", error);
    ASSERT_NE(sdl, nullptr) << error;
    EXPECT_EQ(sdl->GetName(), "sdl2 dummy");
}

// The USB usage numbers (SDL scancodes) of the keys the test presses.
constexpr int32_t kScancodeA = 4;
constexpr int32_t kScancodeLeftShift = 225;

// The offscreen driver's window system with one window of 320 x 200 on it.
struct OffscreenWindow {
    std::unique_ptr<platform::WindowSystem> mpSystem;
    std::unique_ptr<platform::NativeWindow> mpWindow;
};
void OpenOffscreenWindow(OffscreenWindow& out) {
    std::string error;
    out.mpSystem = platform::CreateSdlWindowSystem("offscreen", error);
    ASSERT_NE(out.mpSystem, nullptr) << error;
    platform::WindowCreateInfo info;
    info.mClientWidth = 320;
    info.mClientHeight = 200;
    out.mpWindow = out.mpSystem->CreateNativeWindow(info, error);
    ASSERT_NE(out.mpWindow, nullptr) << error;
}

// Pushes the event for the window and takes every message it posts, keeping the key messages.
void PushKeyEvent(const OffscreenWindow& opened, platform::SdlSyntheticEvent e,
                  std::vector<platform::NativeMessage>& keyMessages) {
    e.mpWindow = opened.mpWindow.get();
    ASSERT_TRUE(platform::PushSdlSyntheticEvent(e));
    platform::NativeMessage m;
    while (opened.mpSystem->PeekMessage(m))
        if (m.mMessage == WM_KEYDOWN || m.mMessage == WM_KEYUP)
            keyMessages.push_back(m);
}

TEST(SdlWindowSystem, HeldKeysAndButtons) {
    OffscreenWindow opened;
    ASSERT_NO_FATAL_FAILURE(OpenOffscreenWindow(opened));
    const std::unique_ptr<platform::WindowSystem>& sdl = opened.mpSystem;
    const std::unique_ptr<platform::NativeWindow>& window = opened.mpWindow;
    const auto push = [&](platform::SdlSyntheticEvent::Kind kind, int32_t scancode, int32_t button) {
        platform::SdlSyntheticEvent e;
        e.mKind = kind;
        e.mpWindow = window.get();
        e.mScancode = scancode;
        e.mButton = button;
        ASSERT_TRUE(platform::PushSdlSyntheticEvent(e));
        platform::NativeMessage m;
        while (sdl->PeekMessage(m)) {
        }
    };
    using Event = platform::SdlSyntheticEvent;
    EXPECT_FALSE(sdl->IsKeyDown('A'));
    push(Event::eKeyDown, kScancodeA, 0);
    push(Event::eKeyDown, kScancodeLeftShift, 0);
    EXPECT_TRUE(sdl->IsKeyDown('A'));
    EXPECT_TRUE(sdl->IsKeyDown(VK_SHIFT)) << "either side is the generic key";
    EXPECT_FALSE(sdl->IsKeyDown('B'));
    push(Event::eKeyUp, kScancodeA, 0);
    EXPECT_FALSE(sdl->IsKeyDown('A'));
    EXPECT_TRUE(sdl->IsKeyDown(VK_SHIFT));
    push(Event::eMouseButtonDown, 0, Event::eButtonRight);
    EXPECT_TRUE(sdl->IsKeyDown(VK_RBUTTON));
    EXPECT_FALSE(sdl->IsKeyDown(VK_LBUTTON));
    push(Event::eMouseButtonUp, 0, Event::eButtonRight);
    EXPECT_FALSE(sdl->IsKeyDown(VK_RBUTTON));
    push(Event::eMouseButtonDown, 0, Event::eButtonLeft);
    // Releases while another window has the focus never arrive: losing it forgets every key.
    push(Event::eWindowFocusLost, 0, 0);
    EXPECT_FALSE(sdl->IsKeyDown(VK_SHIFT));
    EXPECT_FALSE(sdl->IsKeyDown(VK_LBUTTON));
    EXPECT_FALSE(sdl->IsKeyDown(0x1000)) << "no virtual key";
}

// A key tapped between two questions (pressed and released before anyone asked) counts as pressed once,
// as the desktop's asynchronous key state answers: a script that asks once a frame does not miss it.
TEST(SdlWindowSystem, TapBetweenTwoQuestionsCountsOnce) {
    OffscreenWindow opened;
    ASSERT_NO_FATAL_FAILURE(OpenOffscreenWindow(opened));
    const std::unique_ptr<platform::WindowSystem>& sdl = opened.mpSystem;
    const auto push = [&](platform::SdlSyntheticEvent::Kind kind, int32_t scancode, int32_t button) {
        platform::SdlSyntheticEvent e;
        e.mKind = kind;
        e.mpWindow = opened.mpWindow.get();
        e.mScancode = scancode;
        e.mButton = button;
        ASSERT_TRUE(platform::PushSdlSyntheticEvent(e));
    };
    const auto pump = [&] {
        platform::NativeMessage m;
        while (sdl->PeekMessage(m)) {
        }
    };
    using Event = platform::SdlSyntheticEvent;
    push(Event::eKeyDown, kScancodeA, 0);
    push(Event::eKeyUp, kScancodeA, 0);
    push(Event::eMouseButtonDown, 0, Event::eButtonLeft);
    push(Event::eMouseButtonUp, 0, Event::eButtonLeft);
    pump();
    EXPECT_TRUE(sdl->IsKeyDown('A'));
    EXPECT_FALSE(sdl->IsKeyDown('A')) << "the tap was told";
    EXPECT_TRUE(sdl->IsKeyDown(VK_LBUTTON));
    EXPECT_FALSE(sdl->IsKeyDown(VK_LBUTTON));
    EXPECT_FALSE(sdl->IsKeyDown('B'));
    // A key still held stays down however often it is asked about.
    push(Event::eKeyDown, kScancodeA, 0);
    pump();
    EXPECT_TRUE(sdl->IsKeyDown('A'));
    EXPECT_TRUE(sdl->IsKeyDown('A'));
    // Losing the focus forgets the taps too.
    push(Event::eKeyUp, kScancodeA, 0);
    push(Event::eKeyDown, kScancodeA, 0);
    push(Event::eKeyUp, kScancodeA, 0);
    push(Event::eWindowFocusLost, 0, 0);
    pump();
    EXPECT_FALSE(sdl->IsKeyDown('A'));
}

// A key message names the key the desktop's virtual keys would: on a German layout the key at the US Y
// types "z" and is the Z key; with Num Lock off the number pad's 4 is the Left key. Each is held until it
// comes up again.
TEST(SdlWindowSystem, KeyMessagesNameTheDesktopsKeys) {
    OffscreenWindow opened;
    ASSERT_NO_FATAL_FAILURE(OpenOffscreenWindow(opened));
    const std::unique_ptr<platform::WindowSystem>& sdl = opened.mpSystem;
    struct Case {
        int32_t mScancode;
        int32_t mKeycode;
        bool mbNumLock;
        uint32_t mVirtualKey;
        uint32_t mPlacedKey; // what the key's US place alone would give
    };
    const Case cases[] = {{28, 'z', true, 'Z', 'Y'}, {92, 0, false, VK_LEFT, VK_NUMPAD0 + 4}};
    for (const Case& c : cases) {
        std::vector<platform::NativeMessage> messages;
        const auto push = [&](platform::SdlSyntheticEvent::Kind kind) {
            platform::SdlSyntheticEvent e;
            e.mKind = kind;
            e.mScancode = c.mScancode;
            e.mKeycode = c.mKeycode;
            e.mbNumLock = c.mbNumLock;
            PushKeyEvent(opened, e, messages);
        };
        push(platform::SdlSyntheticEvent::eKeyDown);
        EXPECT_TRUE(sdl->IsKeyDown(c.mVirtualKey)) << c.mScancode;
        EXPECT_FALSE(sdl->IsKeyDown(c.mPlacedKey)) << c.mScancode;
        push(platform::SdlSyntheticEvent::eKeyUp);
        EXPECT_FALSE(sdl->IsKeyDown(c.mVirtualKey)) << c.mScancode;
        ASSERT_EQ(messages.size(), 2u) << c.mScancode;
        EXPECT_EQ(messages[0].mMessage, WM_KEYDOWN);
        EXPECT_EQ(messages[0].mWParam, uintptr_t(c.mVirtualKey)) << c.mScancode;
        EXPECT_EQ(messages[1].mMessage, WM_KEYUP);
        EXPECT_EQ(messages[1].mWParam, uintptr_t(c.mVirtualKey)) << c.mScancode;
    }
}

// AltGr (SDL's Right Alt) is Control and Alt together, as on the desktop: AltGr+Q (the "@" of a German
// layout) and AltGr itself are ordinary key messages that reach the game, while Left Alt+Q and Left Alt
// itself stay system keys. With a key that types no character on any layout, Right Alt is the Alt it is
// on a US layout: Right Alt+Enter and Right Alt+F4 are the window's system keys, as Left Alt's are.
// Every one carries the Alt bit.
TEST(SdlWindowSystem, AltGrKeysAreOrdinaryKeys) {
    OffscreenWindow opened;
    ASSERT_NO_FATAL_FAILURE(OpenOffscreenWindow(opened));
    const std::unique_ptr<platform::WindowSystem>& sdl = opened.mpSystem;
    constexpr int32_t kScancodeQ = 20;
    constexpr int32_t kScancodeLeftAlt = 226;
    constexpr int32_t kScancodeRightAlt = 230;
    constexpr int32_t kScancodeReturn = 40;
    constexpr int32_t kScancodeF4 = 61;
    // SDL's key codes of the two: Enter's character, and F4's scancode with SDL's mark of a key that
    // types none.
    constexpr int32_t kKeycodeReturn = '\r';
    constexpr int32_t kKeycodeF4 = 0x4000003D;
    struct Case {
        int32_t mScancode;
        int32_t mKeycode;
        bool mbLeftAlt;
        bool mbAltGr;
        uint32_t mVirtualKey;
        uint32_t mDown;
        uint32_t mUp;
    };
    const Case cases[] = {
        {kScancodeQ, 'q', false, true, 'Q', WM_KEYDOWN, WM_KEYUP},
        {kScancodeRightAlt, 0, false, true, VK_MENU, WM_KEYDOWN, WM_KEYUP},
        {kScancodeQ, 'q', true, false, 'Q', WM_SYSKEYDOWN, WM_SYSKEYUP},
        {kScancodeLeftAlt, 0, true, false, VK_MENU, WM_SYSKEYDOWN, WM_SYSKEYUP},
        {kScancodeReturn, kKeycodeReturn, false, true, VK_RETURN, WM_SYSKEYDOWN, WM_SYSKEYUP},
        {kScancodeF4, kKeycodeF4, false, true, VK_F4, WM_SYSKEYDOWN, WM_SYSKEYUP},
        {kScancodeF4, 0, false, true, VK_F4, WM_SYSKEYDOWN, WM_SYSKEYUP},
        {kScancodeReturn, kKeycodeReturn, true, false, VK_RETURN, WM_SYSKEYDOWN, WM_SYSKEYUP},
    };
    for (const Case& c : cases) {
        std::vector<platform::NativeMessage> messages;
        for (const auto kind : {platform::SdlSyntheticEvent::eKeyDown, platform::SdlSyntheticEvent::eKeyUp}) {
            platform::SdlSyntheticEvent e;
            e.mKind = kind;
            e.mpWindow = opened.mpWindow.get();
            e.mScancode = c.mScancode;
            e.mKeycode = c.mKeycode;
            e.mbAlt = c.mbLeftAlt;
            // SDL clears the modifier of a key that came up in that key's own release.
            e.mbAltGr = c.mbAltGr &&
                        !(kind == platform::SdlSyntheticEvent::eKeyUp && c.mScancode == kScancodeRightAlt);
            ASSERT_TRUE(platform::PushSdlSyntheticEvent(e));
            platform::NativeMessage m;
            while (sdl->PeekMessage(m))
                if (m.mMessage >= WM_KEYDOWN && m.mMessage <= WM_SYSKEYUP)
                    messages.push_back(m);
        }
        ASSERT_EQ(messages.size(), 2u) << c.mScancode;
        EXPECT_EQ(messages[0].mMessage, c.mDown) << c.mScancode << " alt gr " << c.mbAltGr;
        EXPECT_EQ(messages[1].mMessage, c.mUp) << c.mScancode << " alt gr " << c.mbAltGr;
        for (const platform::NativeMessage& m : messages) {
            EXPECT_EQ(m.mWParam, uintptr_t(c.mVirtualKey)) << c.mScancode;
        }
        EXPECT_NE(messages[0].mLParam & kKeyAltDownBit, 0) << c.mScancode;
    }
}

// A key comes up (and repeats) as the key it went down as, though the layout or Num Lock changed while it
// was held: the German Z released after a switch to a US layout, where its place types "y", and the
// number pad's 8 pressed as Up and released with Num Lock on. Otherwise the key pressed would stay held
// for every question until the focus went, and the window would hear a release of a key never pressed.
TEST(SdlWindowSystem, AKeyComesUpAsTheKeyItWentDownAs) {
    OffscreenWindow opened;
    ASSERT_NO_FATAL_FAILURE(OpenOffscreenWindow(opened));
    const std::unique_ptr<platform::WindowSystem>& sdl = opened.mpSystem;
    // What the layout puts on the key, and Num Lock.
    using Layout = std::pair<int32_t, bool>;
    struct Case {
        int32_t mScancode;
        Layout mPressedUnder, mLaterUnder;
        uint32_t mVirtualKey, mLaterKey; // the key it went down as, and what it is taken for later
    };
    const Case cases[] = {{28, {'z', true}, {'y', true}, 'Z', 'Y'},
                          {96, {0, false}, {0, true}, VK_UP, VK_NUMPAD0 + 8}};
    for (const Case& c : cases) {
        std::vector<platform::NativeMessage> messages;
        const auto push = [&](platform::SdlSyntheticEvent::Kind kind, bool later, bool repeat) {
            platform::SdlSyntheticEvent e;
            e.mKind = kind;
            e.mScancode = c.mScancode;
            std::tie(e.mKeycode, e.mbNumLock) = later ? c.mLaterUnder : c.mPressedUnder;
            e.mbRepeat = repeat;
            PushKeyEvent(opened, e, messages);
        };
        push(platform::SdlSyntheticEvent::eKeyDown, false, false);
        push(platform::SdlSyntheticEvent::eKeyDown, true, true);
        push(platform::SdlSyntheticEvent::eKeyUp, true, false);
        EXPECT_TRUE(sdl->IsKeyDown(c.mVirtualKey)) << "the press since the last question " << c.mScancode;
        EXPECT_FALSE(sdl->IsKeyDown(c.mVirtualKey)) << "released " << c.mScancode;
        EXPECT_FALSE(sdl->IsKeyDown(c.mLaterKey)) << c.mScancode;
        ASSERT_EQ(messages.size(), 3u) << c.mScancode;
        for (const platform::NativeMessage& m : messages)
            EXPECT_EQ(m.mWParam, uintptr_t(c.mVirtualKey)) << c.mScancode;
        EXPECT_EQ(messages[2].mMessage, WM_KEYUP);
        // The next press takes the key as the layout and lock now make it.
        messages.clear();
        push(platform::SdlSyntheticEvent::eKeyDown, true, false);
        push(platform::SdlSyntheticEvent::eKeyUp, true, false);
        ASSERT_EQ(messages.size(), 2u) << c.mScancode;
        EXPECT_EQ(messages[0].mWParam, uintptr_t(c.mLaterKey)) << c.mScancode;
        EXPECT_EQ(messages[1].mWParam, uintptr_t(c.mLaterKey)) << c.mScancode;
        EXPECT_TRUE(sdl->IsKeyDown(c.mLaterKey)) << c.mScancode;
        EXPECT_FALSE(sdl->IsKeyDown(c.mLaterKey)) << c.mScancode;
    }
}

// Two keys that are one virtual key (left and right Shift; the number pad's 8 without Num Lock and Up)
// keep it held while either is: releasing one while the other is still down leaves the key down, as the
// desktop's key state says; it comes up with the last of them.
TEST(SdlWindowSystem, OneVirtualKeyOfTwoKeysIsHeldWhileEitherIs) {
    OffscreenWindow opened;
    ASSERT_NO_FATAL_FAILURE(OpenOffscreenWindow(opened));
    const std::unique_ptr<platform::WindowSystem>& sdl = opened.mpSystem;
    struct Case {
        int32_t mFirst, mSecond; // the two keys' scancodes, pressed in this order
        uint32_t mVirtualKey;
    };
    const Case cases[] = {{kScancodeLeftShift, 229, VK_SHIFT}, {82, 96, VK_UP}, {96, 82, VK_UP}};
    for (const Case& c : cases) {
        std::vector<platform::NativeMessage> messages;
        const auto push = [&](platform::SdlSyntheticEvent::Kind kind, int32_t scancode) {
            platform::SdlSyntheticEvent e;
            e.mKind = kind;
            e.mScancode = scancode;
            e.mbNumLock = false;
            PushKeyEvent(opened, e, messages);
        };
        using Event = platform::SdlSyntheticEvent;
        push(Event::eKeyDown, c.mFirst);
        push(Event::eKeyDown, c.mSecond);
        push(Event::eKeyUp, c.mFirst);
        EXPECT_TRUE(sdl->IsKeyDown(c.mVirtualKey)) << c.mFirst << " up, " << c.mSecond << " held";
        EXPECT_TRUE(sdl->IsKeyDown(c.mVirtualKey)) << "still held " << c.mSecond;
        push(Event::eKeyUp, c.mSecond);
        EXPECT_FALSE(sdl->IsKeyDown(c.mVirtualKey)) << "both up " << c.mFirst;
        ASSERT_EQ(messages.size(), 4u) << c.mFirst;
        for (const platform::NativeMessage& m : messages)
            EXPECT_EQ(m.mWParam, uintptr_t(c.mVirtualKey)) << c.mFirst;
    }
}

// The key state tells the left and the right Shift, Control and Alt apart, as the desktop's does (its
// key messages name the generic keys only): each side is held while its own key is, and the generic key
// with it.
TEST(SdlWindowSystem, SidedModifiersAreHeldApart) {
    OffscreenWindow opened;
    ASSERT_NO_FATAL_FAILURE(OpenOffscreenWindow(opened));
    const std::unique_ptr<platform::WindowSystem>& sdl = opened.mpSystem;
    struct Case {
        int32_t mScancode;
        uint32_t mSide, mOtherSide, mGeneric;
    };
    const Case cases[] = {
        {225, 0xA0, 0xA1, VK_SHIFT},   {229, 0xA1, 0xA0, VK_SHIFT}, {224, 0xA2, 0xA3, VK_CONTROL},
        {228, 0xA3, 0xA2, VK_CONTROL}, {226, 0xA4, 0xA5, VK_MENU},  {230, 0xA5, 0xA4, VK_MENU},
    };
    for (const Case& c : cases) {
        std::vector<platform::NativeMessage> messages;
        platform::SdlSyntheticEvent e;
        e.mScancode = c.mScancode;
        e.mKind = platform::SdlSyntheticEvent::eKeyDown;
        PushKeyEvent(opened, e, messages);
        EXPECT_TRUE(sdl->IsKeyDown(c.mSide)) << c.mScancode;
        EXPECT_FALSE(sdl->IsKeyDown(c.mOtherSide)) << c.mScancode;
        EXPECT_TRUE(sdl->IsKeyDown(c.mGeneric)) << c.mScancode;
        e.mKind = platform::SdlSyntheticEvent::eKeyUp;
        PushKeyEvent(opened, e, messages);
        EXPECT_FALSE(sdl->IsKeyDown(c.mSide)) << c.mScancode;
        EXPECT_FALSE(sdl->IsKeyDown(c.mGeneric)) << c.mScancode;
    }
}

// A window is visible from the engine's show until its hide, as a desktop window's visible style is: a
// window the desktop takes off the screen (minimised, another workspace shown) is still shown, so the
// frame step does not take it for a closed game.
TEST(SdlWindowSystem, VisibleUntilTheEngineHidesIt) {
    OffscreenWindow opened;
    ASSERT_NO_FATAL_FAILURE(OpenOffscreenWindow(opened));
    const std::unique_ptr<platform::WindowSystem>& sdl = opened.mpSystem;
    const std::unique_ptr<platform::NativeWindow>& window = opened.mpWindow;
    EXPECT_FALSE(window->IsVisible()) << "made hidden";
    window->Show(true);
    EXPECT_TRUE(window->IsVisible());
    platform::SdlSyntheticEvent unmapped;
    unmapped.mKind = platform::SdlSyntheticEvent::eWindowUnmapped;
    unmapped.mpWindow = window.get();
    ASSERT_TRUE(platform::PushSdlSyntheticEvent(unmapped));
    platform::NativeMessage m;
    while (sdl->PeekMessage(m)) {
    }
    EXPECT_TRUE(window->IsVisible());
    window->Show(false);
    EXPECT_FALSE(window->IsVisible());
    window->Show(true);
    EXPECT_TRUE(window->IsVisible());
    window->Destroy();
    EXPECT_FALSE(window->IsVisible());
}

TEST(HeadlessWindowSystem, HoldsNoKeys) {
    EXPECT_FALSE(platform::GetHeadlessWindowSystem().IsKeyDown('A'));
    EXPECT_FALSE(platform::GetHeadlessWindowSystem().IsKeyDown(VK_LBUTTON));
}

} // namespace
