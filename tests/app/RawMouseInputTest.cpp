// Raw mouse input through scripted device reports: button and wheel events, swapped buttons, the
// engine's capture of the system cursor, one record and cursor per device, and the moves reported
// once a frame.
#include "app/Application.h"
#include "app/input/Cursor.h"
#include "app/input/InputMapper.h"
#include "app/input/PlatformInput.h"
#include "app/window/GameWindow_Native.h"
#include "platform/HeadlessWindowSystem.h"
#include "platform/RawInput.h"
#include "tests/app/InputTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace cvtest {
namespace {

using platform::GetHeadlessWindowSystem;
using platform::kRawMouseButton4Down;
using platform::kRawMouseButton5Up;
using platform::kRawMouseLeftDown;
using platform::kRawMouseRightUp;
using platform::kRawMouseWheel;
using platform::RawInput;
using platform::SetMouseButtonsSwapped;
using platform::StoreRawInput;

struct MouseEvent {
    InputCode mCode;
    int32_t mType;
    bool operator==(const MouseEvent& o) const { return mCode == o.mCode && mType == o.mType; }
};

std::ostream& operator<<(std::ostream& out, const MouseEvent& e) {
    return out << "{0x" << std::hex << e.mCode << std::dec << ", " << e.mType << "}";
}

class RawMouseInputTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        OpenWindow();
        Cursor::SetMultipleEnabled(true);
        Cursor::CreateDefault();
        PlatformInput::RegisterRawMouse();
        MoveSystemCursor(400, 200);
    }
    void TearDown() override {
        Application::SetCursorVisible(true);
        InputTest::TearDown();
    }

    // One report of a device, handled as its WM_INPUT message is.
    static void Report(uint32_t device, uint16_t flags, uint16_t data = 0, int32_t dx = 0, int32_t dy = 0) {
        RawInput raw;
        raw.mDevice = device;
        raw.mMouse.mButtonFlags = flags;
        raw.mMouse.mButtonData = data;
        raw.mMouse.mLastX = dx;
        raw.mMouse.mLastY = dy;
        PlatformInput::HandleRawInput(StoreRawInput(raw));
    }
    static std::vector<MouseEvent> TakeEvents() {
        std::vector<MouseEvent> events;
        for (const InputMapper::RawEvent& e : InputMapper::GetQueue())
            events.push_back(MouseEvent{e.mKey, e.mType});
        InputMapper::ClearQueue();
        return events;
    }
    static IntPoint SystemCursorInClient(GameWindow_Native* window) {
        IntPoint p;
        GetHeadlessWindowSystem().GetCursorPos(p.x, p.y);
        window->GetNativeWindow()->ScreenToClient(p.x, p.y);
        return p;
    }
};

// Each set flag queues one event, in a fixed order; a wheel report queues one step, up while its data
// read as an unsigned word is below 0x7FFF.
TEST_F(RawMouseInputTest, ButtonsAndWheel) {
    struct Case {
        uint16_t mFlags;
        uint16_t mData;
        std::vector<MouseEvent> mEvents;
    };
    const Case cases[] = {
        {kRawMouseWheel, 120, {{kInputMouseWheelUp, eInputEnd}}},
        {kRawMouseWheel, 0xFF88, {{kInputMouseWheelDown, eInputEnd}}},
        {kRawMouseWheel, 0x7FFF, {{kInputMouseWheelDown, eInputEnd}}},
        {kRawMouseWheel, 0x7FFE, {{kInputMouseWheelUp, eInputEnd}}},
        {kRawMouseLeftDown, 0, {{kInputMouseLeftButton, eInputBegin}}},
        {kRawMouseRightUp, 0, {{kInputMouseRightButton, eInputEnd}}},
        {kRawMouseButton4Down, 0, {{kInputMouseXButton, eInputBegin}}},
        {kRawMouseButton5Up, 0, {{kInputMouseXButton, eInputEnd}}},
        {0, 0, {}},
        {0x07FF,
         0x10,
         {{kInputMouseLeftButton, eInputBegin},
          {kInputMouseLeftButton, eInputEnd},
          {kInputMouseMiddleButton, eInputBegin},
          {kInputMouseMiddleButton, eInputEnd},
          {kInputMouseRightButton, eInputBegin},
          {kInputMouseRightButton, eInputEnd},
          {kInputMouseXButton, eInputBegin},
          {kInputMouseXButton, eInputEnd},
          {kInputMouseWheelUp, eInputEnd}}},
    };
    for (const Case& c : cases) {
        Report(7, c.mFlags, c.mData);
        EXPECT_EQ(TakeEvents(), c.mEvents) << std::hex << c.mFlags << " " << c.mData;
    }
    // Where the device is, for the cursor it drives.
    Report(7, kRawMouseLeftDown);
    const InputMapper::RawEvent& e = InputMapper::GetQueue()[0];
    EXPECT_EQ(e.mX, 0.5f);
    EXPECT_EQ(e.mY, 200.0f / 450.0f);
    EXPECT_EQ(e.mController, 0);
}

TEST_F(RawMouseInputTest, SwappedButtons) {
    SetMouseButtonsSwapped(true);
    Report(1, kRawMouseLeftDown);
    Report(1, kRawMouseRightUp);
    EXPECT_EQ(TakeEvents(), (std::vector<MouseEvent>{{kInputMouseRightButton, eInputBegin},
                                                     {kInputMouseLeftButton, eInputEnd}}));
}

// Without the capture a report counts only while the system cursor is over the active window that
// nobody captured: otherwise it queues nothing and makes no record. An unreadable report is reported.
TEST_F(RawMouseInputTest, IgnoredReports) {
    MoveSystemCursor(801, 100);
    Report(1, kRawMouseLeftDown);
    MoveSystemCursor(100, -1);
    Report(1, kRawMouseLeftDown);
    MoveSystemCursor(100, 100);
    GetHeadlessWindowSystem().SetCapture(mpWindow->GetNativeWindow());
    Report(1, kRawMouseLeftDown);
    GetHeadlessWindowSystem().ReleaseCapture();
    PlatformInput::HandleRawInput(0);
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_EQ(PlatformInput::GetRawMouseCount(), 0);
    EXPECT_FALSE(PlatformInput::IsMouseCaptured());
}

// Each device gets a record and a cursor: the one of its place when it exists, a new one otherwise.
TEST_F(RawMouseInputTest, OneCursorPerDevice) {
    Report(10, 0);
    Report(20, 0);
    EXPECT_EQ(PlatformInput::GetRawMouseCount(), 2);
    EXPECT_EQ(Cursor::GetCount(), 2);
    Cursor::Create();
    Cursor::Create();
    Report(30, 0);
    Report(10, kRawMouseLeftDown);
    Report(30, kRawMouseLeftDown);
    EXPECT_EQ(Cursor::GetCount(), 4);
    const int32_t expected[] = {0, 1, 2, -1};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(PlatformInput::GetRawMouseCursorIndex(i), expected[i]) << i;
    const DCArray<InputMapper::RawEvent>& queue = InputMapper::GetQueue();
    ASSERT_EQ(queue.GetSize(), 2);
    EXPECT_EQ(queue[0].mController, 0);
    EXPECT_EQ(queue[1].mController, 2);
}

// An engine restart destroys the cursors and makes cursor 0 again, while the device records stay: a
// device whose cursor went gets it back on its next report, and drives it again.
TEST_F(RawMouseInputTest, CursorsComeBackAfterRestart) {
    Report(1, 0);
    MoveSystemCursor(100, 50);
    Report(2, 0);
    ASSERT_EQ(Cursor::GetCount(), 2);
    Cursor::DestroyAll();
    Cursor::CreateDefault();

    Report(2, kRawMouseLeftDown, 0, 30, 20);
    ASSERT_EQ(Cursor::GetCount(), 2);
    EXPECT_EQ(PlatformInput::GetRawMouseCursorIndex(1), 1);
    const DCArray<InputMapper::RawEvent>& queue = InputMapper::GetQueue();
    ASSERT_EQ(queue.GetSize(), 1);
    EXPECT_EQ(queue[0].mController, 1);
    Cursor::UpdateFromWindow();
    EXPECT_EQ(Cursor::Get(1)->GetViewportPos(), (IntPoint{430, 245}));
}

// The first report takes the capture at the system cursor (its motion is not added), hides the system
// cursor and pins it at the centre; later motion adds up; leaving the client area gives the system
// cursor back where the device left, without the report's buttons, and the record stays clamped.
TEST_F(RawMouseInputTest, CaptureAndRelease) {
    Report(1, 0, 0, 10, 10);
    EXPECT_TRUE(PlatformInput::IsMouseCaptured());
    EXPECT_FALSE(mpWindow->mShowSystemCursor);
    EXPECT_FALSE(Application::IsCursorVisible());
    EXPECT_EQ(SystemCursorInClient(mpWindow), (IntPoint{400, 225}));
    float x = 0.0f;
    float y = 0.0f;
    PlatformInput::GetRawMousePos(0, x, y);
    EXPECT_EQ(x, 400.0f);
    EXPECT_EQ(y, 200.0f);

    Report(1, 0, 0, 30, -20);
    PlatformInput::GetRawMousePos(0, x, y);
    EXPECT_EQ(x, 430.0f);
    EXPECT_EQ(y, 180.0f);
    PlatformInput::QueueRawMouseMoves();
    ASSERT_EQ(InputMapper::GetQueue().GetSize(), 1);
    EXPECT_EQ(InputMapper::GetQueue()[0].mKey, kInputMouseMove);
    EXPECT_EQ(InputMapper::GetQueue()[0].mX, 430.0f / 800.0f);
    EXPECT_EQ(InputMapper::GetQueue()[0].mY, 180.0f / 450.0f);
    InputMapper::ClearQueue();
    PlatformInput::QueueRawMouseMoves();
    EXPECT_TRUE(InputMapper::GetQueue().IsEmpty());

    Report(1, kRawMouseLeftDown, 0, 500, 0);
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_FALSE(PlatformInput::IsMouseCaptured());
    EXPECT_TRUE(mpWindow->mShowSystemCursor);
    EXPECT_TRUE(Application::IsCursorVisible());
    EXPECT_EQ(SystemCursorInClient(mpWindow), (IntPoint{930, 180}));
    PlatformInput::GetRawMousePos(0, x, y);
    EXPECT_EQ(x, 800.0f);
    // The system cursor is outside now: the device's reports are the desktop's again.
    Report(1, kRawMouseLeftDown, 0, -50, 0);
    EXPECT_TRUE(TakeEvents().empty());
}

// In multiple-cursor mode the window reports each device as a cursor slot, and the cursors follow;
// a device position set from outside is clamped into the client area.
TEST_F(RawMouseInputTest, WindowCursorSlots) {
    Report(1, 0);
    MoveSystemCursor(100, 50);
    Report(2, 0);
    PlatformInput::SetRawMousePos(1, 120.0f, 60.0f);
    ASSERT_EQ(mpWindow->GetCursorCount(), 2);
    Cursor::UpdateFromWindow();
    EXPECT_EQ(Cursor::Get(0)->GetViewportPos(), (IntPoint{400, 200}));
    EXPECT_EQ(Cursor::Get(1)->GetViewportPos(), (IntPoint{120, 60}));

    PlatformInput::SetRawMousePos(1, -5.0f, 1000.0f);
    float x = 0.0f;
    float y = 0.0f;
    PlatformInput::GetRawMousePos(1, x, y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 450.0f);
    PlatformInput::GetRawMousePos(5, x, y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
}

} // namespace
} // namespace cvtest
