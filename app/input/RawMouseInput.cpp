// Raw mouse input: one record per mouse device, each driving a cursor, with the engine's capture of
// the system cursor while the pointer is inside the game window.
#include "app/Application.h"
#include "app/input/Cursor.h"
#include "app/input/InputMapper.h"
#include "app/input/PlatformInput.h"
#include "app/window/GameWindow.h"
#include "app/window/GameWindow_Native.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/Console.h"
#include "foundation/ScalarMath.h"
#include "foundation/Vector.h"
#include "platform/RawInput.h"
#include "platform/WindowSystem.h"

#include <algorithm>

namespace {

// A wheel's delta read as an unsigned word: below this it turned away from the user (up).
constexpr uint32_t kWheelDownFrom = 0x7FFF;

struct RawMouseDevice {
    uint32_t mDevice = 0;
    // The device's position in client pixels, and the position last reported as a move.
    float mX = 0.0f;
    float mY = 0.0f;
    float mLastX = 0.0f;
    float mLastY = 0.0f;
    int32_t mCursorIndex = 0;
};

struct RawMouseState {
    DCArray<RawMouseDevice> mDevices;
    // The engine has hidden the system cursor and pins it at the window centre.
    bool mbCaptured = false;
};

RawMouseState& MouseState() {
    static RawMouseState state;
    return state;
}

// The native window of the game window, for screen and client coordinates; null when the window is
// not a native one (then both are taken as the same).
platform::NativeWindow* NativeOf(GameWindow* window) {
    auto* const native = dynamic_cast<GameWindow_Native*>(window);
    return native ? native->GetNativeWindow() : nullptr;
}

IntPoint SystemCursorInClient(GameWindow* window) {
    IntPoint p;
    platform::GetWindowSystem().GetCursorPos(p.x, p.y);
    if (platform::NativeWindow* const native = NativeOf(window))
        native->ScreenToClient(p.x, p.y);
    return p;
}

void MoveSystemCursorTo(GameWindow* window, IntPoint client) {
    if (platform::NativeWindow* const native = NativeOf(window))
        native->ClientToScreen(client.x, client.y);
    platform::GetWindowSystem().SetCursorPos(client.x, client.y);
}

bool IsOutside(const Rect& r, float x, float y) {
    return x < float(r.left) || x > float(r.right) || y < float(r.top) || y > float(r.bottom);
}

float Clamp(float v, int32_t low, int32_t high) {
    return std::min(std::max(v, float(low)), float(high));
}

IntPoint Truncated(const RawMouseDevice& device) {
    return IntPoint{TruncateToInt32(device.mX), TruncateToInt32(device.mY)};
}

// The record of a device, made at the window centre on its first report; its cursor is the one of
// its place in the list, created when there is none yet. Answers the record's index.
int FindOrAddDevice(uint32_t device, const Rect& client) {
    DCArray<RawMouseDevice>& devices = MouseState().mDevices;
    for (int i = 0; i < devices.GetSize(); ++i) {
        if (devices[i].mDevice != device)
            continue;
        // The records outlive the cursors: an engine restart destroys every cursor and makes only
        // cursor 0 again, and a device whose cursor went would drive nothing for the rest of the process.
        while (Cursor::GetCount() <= devices[i].mCursorIndex)
            Cursor::Create();
        return i;
    }
    const int existing = devices.GetSize();
    RawMouseDevice record;
    record.mDevice = device;
    record.mX = float((client.left + client.right) / 2);
    record.mY = float((client.top + client.bottom) / 2);
    record.mLastX = record.mX;
    record.mLastY = record.mY;
    record.mCursorIndex = existing < Cursor::GetCount() ? existing : Cursor::Create()->GetIndex();
    devices.PushBack(record);
    return existing;
}

} // namespace

void PlatformInput::RegisterRawMouse() {
    platform::SetRawMouseRegistered(true);
    MouseState().mbCaptured = false;
}

void PlatformInput::HandleRawInput(intptr_t rawInput) {
    platform::RawInput raw;
    if (!platform::GetRawInputData(rawInput, raw)) {
        ConsoleLine(eConsoleError, "") << "Raw input " << int64_t(rawInput) << " could not be read";
        return;
    }
    GameWindow* const window = GameWindow::Get();
    if (!window)
        return;
    RawMouseState& s = MouseState();
    const Rect client = window->GetClientRect();
    const IntPoint cursor = SystemCursorInClient(window);
    // Without the capture, only a pointer over the active window that nobody captured is taken.
    if (!s.mbCaptured && (IsOutside(client, float(cursor.x), float(cursor.y)) || !window->IsActive() ||
                          platform::GetWindowSystem().GetCapture()))
        return;
    if (raw.mType != platform::kRawInputTypeMouse)
        return;

    // Nothing below adds a record, so the record stays where it is.
    RawMouseDevice& record = s.mDevices[FindOrAddDevice(raw.mDevice, client)];
    if (s.mbCaptured) {
        record.mX += float(raw.mMouse.mLastX);
        record.mY += float(raw.mMouse.mLastY);
    } else {
        window->mShowSystemCursor = false;
        Application::SetCursorVisible(false);
        record.mX = float(cursor.x);
        record.mY = float(cursor.y);
        s.mbCaptured = true;
    }
    if (IsOutside(client, record.mX, record.mY)) {
        // The device left the window: the system cursor takes over where it left.
        MoveSystemCursorTo(window, Truncated(record));
        s.mbCaptured = false;
        window->mShowSystemCursor = true;
        Application::SetCursorVisible(true);
    } else {
        MoveSystemCursorTo(window,
                           IntPoint{(client.left + client.right) / 2, (client.top + client.bottom) / 2});
        HandleMouseButtons(raw, record.mCursorIndex, Truncated(record));
    }
    record.mX = Clamp(record.mX, client.left, client.right);
    record.mY = Clamp(record.mY, client.top, client.bottom);
}

void PlatformInput::HandleMouseButtons(const platform::RawInput& raw, int32_t cursorIndex,
                                       const IntPoint& pixel) {
    const Vector2 position = NormalizedFromPixel(pixel);
    Agent* const agent = GetAgentAtScreenPos(pixel.x, pixel.y, Cursor::kAgentPickFlag);
    const bool swapped = platform::AreMouseButtonsSwapped();
    const InputCode primary = swapped ? kInputMouseRightButton : kInputMouseLeftButton;
    const InputCode secondary = swapped ? kInputMouseLeftButton : kInputMouseRightButton;

    struct ButtonFlag {
        uint16_t mFlags;
        InputCode mCode;
        InputEventType mType;
    };
    // In the order they are tested; each set flag queues one event.
    const ButtonFlag table[] = {
        {platform::kRawMouseLeftDown, primary, eInputBegin},
        {platform::kRawMouseLeftUp, primary, eInputEnd},
        {platform::kRawMouseMiddleDown, kInputMouseMiddleButton, eInputBegin},
        {platform::kRawMouseMiddleUp, kInputMouseMiddleButton, eInputEnd},
        {platform::kRawMouseRightDown, secondary, eInputBegin},
        {platform::kRawMouseRightUp, secondary, eInputEnd},
        {platform::kRawMouseButton4Down | platform::kRawMouseButton5Down, kInputMouseXButton, eInputBegin},
        {platform::kRawMouseButton4Up | platform::kRawMouseButton5Up, kInputMouseXButton, eInputEnd},
    };
    const uint16_t flags = raw.mMouse.mButtonFlags;
    for (const ButtonFlag& b : table)
        if (flags & b.mFlags)
            InputMapper::QueueEvent(b.mCode, b.mType, position.x, position.y, agent, cursorIndex, nullptr);
    // One event per report, whatever the size of the turn.
    if (flags & platform::kRawMouseWheel)
        InputMapper::QueueEvent(raw.mMouse.mButtonData < kWheelDownFrom ? kInputMouseWheelUp
                                                                        : kInputMouseWheelDown,
                                eInputEnd, position.x, position.y, agent, cursorIndex, nullptr);
}

void PlatformInput::QueueRawMouseMoves() {
    if (!Cursor::IsMultipleEnabled() || !GameWindow::Get())
        return;
    for (RawMouseDevice& record : MouseState().mDevices) {
        if (record.mX == record.mLastX && record.mY == record.mLastY)
            continue;
        const Vector2 position = NormalizedFromPixel(Truncated(record));
        InputMapper::QueueEvent(kInputMouseMove, eInputBegin, position.x, position.y, nullptr,
                                record.mCursorIndex, nullptr);
        record.mLastX = record.mX;
        record.mLastY = record.mY;
    }
}

int PlatformInput::GetRawMouseCount() {
    return MouseState().mDevices.GetSize();
}

int32_t PlatformInput::GetRawMouseCursorIndex(int index) {
    const DCArray<RawMouseDevice>& devices = MouseState().mDevices;
    return index >= 0 && index < devices.GetSize() ? devices[index].mCursorIndex : -1;
}

void PlatformInput::GetRawMousePos(int index, float& x, float& y) {
    const DCArray<RawMouseDevice>& devices = MouseState().mDevices;
    const bool valid = index >= 0 && index < devices.GetSize();
    x = valid ? devices[index].mX : 0.0f;
    y = valid ? devices[index].mY : 0.0f;
}

void PlatformInput::SetRawMousePos(int index, float x, float y) {
    DCArray<RawMouseDevice>& devices = MouseState().mDevices;
    if (index < 0 || index >= devices.GetSize())
        return;
    RawMouseDevice& record = devices[index];
    record.mX = x;
    record.mY = y;
    if (const GameWindow* const window = GameWindow::Get()) {
        const Rect client = window->GetClientRect();
        record.mX = Clamp(x, client.left, client.right);
        record.mY = Clamp(y, client.top, client.bottom);
    }
}

bool PlatformInput::IsMouseCaptured() {
    return MouseState().mbCaptured;
}

void PlatformInput::ResetRawMouse() {
    RawMouseState& s = MouseState();
    s.mDevices.Clear();
    s.mbCaptured = false;
}
