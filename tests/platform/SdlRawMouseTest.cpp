// Raw mouse input from the SDL2 backend (its offscreen driver): while registered, each pointer event
// is preceded by a WM_INPUT whose record holds SDL's relative motion, the button transition or one
// wheel notch; the motion of the engine's own cursor warp is left out; unregistered, none come.
#include "platform/RawInput.h"
#include "platform/SdlWindowSystem.h"
#include "platform/WindowMessages.h"
#include "platform/WindowSystem.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace platform;

struct Report {
    uint16_t mFlags;
    uint16_t mData;
    int32_t mX;
    int32_t mY;
    bool operator==(const Report& o) const {
        return mFlags == o.mFlags && mData == o.mData && mX == o.mX && mY == o.mY;
    }
};

std::ostream& operator<<(std::ostream& out, const Report& r) {
    return out << "{" << r.mFlags << ", " << r.mData << ", " << r.mX << ", " << r.mY << "}";
}

// The raw reports among the waiting messages, and how many pointer messages came with them.
std::vector<Report> TakeReports(WindowSystem& system, int& pointerMessages) {
    std::vector<Report> reports;
    pointerMessages = 0;
    NativeMessage m;
    while (system.PeekMessage(m)) {
        if (m.mMessage == WM_INPUT) {
            RawInput raw;
            EXPECT_TRUE(GetRawInputData(m.mLParam, raw));
            EXPECT_EQ(raw.mType, kRawInputTypeMouse);
            reports.push_back(Report{raw.mMouse.mButtonFlags, raw.mMouse.mButtonData, raw.mMouse.mLastX,
                                     raw.mMouse.mLastY});
        } else if (m.mMessage == WM_MOUSEMOVE || m.mMessage == WM_LBUTTONDOWN ||
                   m.mMessage == WM_MOUSEWHEEL || m.mMessage == WM_XBUTTONUP) {
            ++pointerMessages;
        }
    }
    return reports;
}

// The offscreen driver's window system with one window of 320 x 200, shown: raw input comes to the
// active window only.
struct ActiveWindow {
    std::unique_ptr<WindowSystem> mpSystem;
    std::unique_ptr<NativeWindow> mpWindow;
};
void OpenActiveWindow(ActiveWindow& out) {
    std::string error;
    out.mpSystem = CreateSdlWindowSystem("offscreen", error);
    ASSERT_NE(out.mpSystem, nullptr) << error;
    WindowCreateInfo info;
    info.mClientWidth = 320;
    info.mClientHeight = 200;
    out.mpWindow = out.mpSystem->CreateNativeWindow(info, error);
    ASSERT_NE(out.mpWindow, nullptr) << error;
    out.mpWindow->Show(true);
    ASSERT_TRUE(out.mpWindow->IsActive());
}

TEST(SdlRawMouse, ReportsFromSdlEvents) {
    ActiveWindow opened;
    ASSERT_NO_FATAL_FAILURE(OpenActiveWindow(opened));
    WindowSystem* const sdl = opened.mpSystem.get();
    NativeWindow* const window = opened.mpWindow.get();

    const auto push = [&](SdlSyntheticEvent::Kind kind, int32_t x, int32_t y, int32_t xrel, int32_t yrel,
                          int32_t button = SdlSyntheticEvent::eButtonLeft, int32_t wheel = 0) {
        SdlSyntheticEvent e;
        e.mKind = kind;
        e.mpWindow = window;
        e.mX = x;
        e.mY = y;
        e.mXRel = xrel;
        e.mYRel = yrel;
        e.mButton = button;
        e.mWheelY = wheel;
        ASSERT_TRUE(PushSdlSyntheticEvent(e));
    };

    int pointer = 0;
    push(SdlSyntheticEvent::eMouseMotion, 10, 10, 4, 4);
    EXPECT_TRUE(TakeReports(*sdl, pointer).empty());
    EXPECT_EQ(pointer, 1);

    SetRawMouseRegistered(true);
    push(SdlSyntheticEvent::eMouseMotion, 15, 7, 5, -3);
    push(SdlSyntheticEvent::eMouseButtonDown, 15, 7, 0, 0);
    push(SdlSyntheticEvent::eMouseButtonUp, 15, 7, 0, 0, SdlSyntheticEvent::eButtonX2);
    push(SdlSyntheticEvent::eMouseWheel, 15, 7, 0, 0, SdlSyntheticEvent::eButtonLeft, -2);
    // The engine pins the cursor: the jump SDL reports for it is no motion of the device.
    int32_t warpX = 100;
    int32_t warpY = 50;
    sdl->SetCursorPos(warpX, warpY);
    window->ScreenToClient(warpX, warpY);
    push(SdlSyntheticEvent::eMouseMotion, warpX, warpY, 85, 43);
    push(SdlSyntheticEvent::eMouseMotion, warpX + 2, warpY, 2, 0);
    const std::vector<Report> expected = {
        {0, 0, 5, -3},
        {kRawMouseLeftDown, 0, 0, 0},
        {kRawMouseButton5Up, 0, 0, 0},
        {kRawMouseWheel, uint16_t(-kWheelDelta), 0, 0},
        {kRawMouseWheel, uint16_t(-kWheelDelta), 0, 0},
        {0, 0, 2, 0},
    };
    EXPECT_EQ(TakeReports(*sdl, pointer), expected);
    EXPECT_EQ(pointer, 7);
    SetRawMouseRegistered(false);
    window->Destroy();
}

// As the desktop's raw input without a background sink, the reports come only while the window is the
// active one: a pointer moving over the game's window while another program has the focus reports
// nothing the engine would act on (it would pin the cursor at the window's centre again); the
// ordinary pointer messages still come.
TEST(SdlRawMouse, OnlyTheActiveWindowGetsReports) {
    ActiveWindow opened;
    ASSERT_NO_FATAL_FAILURE(OpenActiveWindow(opened));
    WindowSystem* const sdl = opened.mpSystem.get();
    NativeWindow* const window = opened.mpWindow.get();
    SetRawMouseRegistered(true);
    const auto push = [&](SdlSyntheticEvent::Kind kind) {
        SdlSyntheticEvent e;
        e.mKind = kind;
        e.mpWindow = window;
        e.mX = 20;
        e.mY = 30;
        e.mXRel = 3;
        ASSERT_TRUE(PushSdlSyntheticEvent(e));
    };
    int pointer = 0;
    push(SdlSyntheticEvent::eMouseMotion);
    EXPECT_EQ(TakeReports(*sdl, pointer).size(), 1u);
    push(SdlSyntheticEvent::eWindowFocusLost);
    push(SdlSyntheticEvent::eMouseMotion);
    push(SdlSyntheticEvent::eMouseButtonDown);
    EXPECT_TRUE(TakeReports(*sdl, pointer).empty());
    EXPECT_EQ(pointer, 2);
    push(SdlSyntheticEvent::eWindowFocusGained);
    push(SdlSyntheticEvent::eMouseMotion);
    EXPECT_EQ(TakeReports(*sdl, pointer).size(), 1u);
    SetRawMouseRegistered(false);
    window->Destroy();
}

} // namespace
