// The game controller: found once at start-up, polled once a frame, its sticks, trigger, buttons and
// D-pad turned into input events (buttons and D-pad through the platform input mapper).
#include "app/input/Cursor.h"
#include "app/input/InputMapper.h"
#include "app/input/PlatformInput.h"
#include "app/input/PlatformInputMapper.h"
#include "foundation/Console.h"
#include "foundation/FrameTiming.h"
#include "platform/Joystick.h"

#include <algorithm>
#include <string>

namespace {

using platform::JoystickResult;
using platform::JoystickState;

// Axes are read at 8 bits (0-255) and scaled by 1/255.
constexpr int kAxisShift = 8;
constexpr float kAxisScale = 0.003921569f;
// The product names that mark an Xbox 360 pad.
constexpr const char* kXboxNames[] = {"XBOX 360 For Windows", "XUSB Gamepad"};
// Joysticks of this maker that are no gamepads are read in the alternate button layout.
constexpr const char* kAlternateLayoutMaker = "Logitech";
constexpr uint32_t kDeviceTypeMask = 0xFF;

// Button index of the reading and the controller code it queues.
struct ButtonCode {
    int mButton;
    InputCode mCode;
};
// Buttons 64 and 65 are read for the triggers' codes; a pad that reports its triggers on Z (the Xbox
// 360 pad) never presses them.
constexpr ButtonCode kXboxLayout[] = {
    {0, kInputXboxA},
    {1, kInputXboxB},
    {2, kInputXboxX},
    {3, kInputXboxY},
    {4, kInputXboxL},
    {5, kInputXboxR},
    {6, kInputXboxBack},
    {7, kInputXboxStart},
    {8, kInputXboxLeftStick},
    {9, kInputXboxRightStick},
    {64, kInputXboxLeftTrigger},
    {65, kInputXboxRightTrigger},
};
constexpr ButtonCode kAlternateLayout[] = {
    {0, kInputXboxX},    {1, kInputXboxA},     {2, kInputXboxB},           {3, kInputXboxY},
    {4, kInputXboxL},    {5, kInputXboxR},     {6, kInputXboxLeftTrigger}, {7, kInputXboxRightTrigger},
    {8, kInputXboxBack}, {9, kInputXboxStart}, {10, kInputXboxLeftStick},  {11, kInputXboxRightStick},
};

// The D-pad directions, in the order their changes are queued, with the hat angles (hundredths of a
// degree) at which each counts as held.
struct HatDirection {
    InputCode mCode;
    uint32_t mAngles[3];
};
constexpr HatDirection kHatDirections[] = {
    {kInputXboxUp, {0, 4500, 31500}},
    {kInputXboxDown, {13500, 18000, 22500}},
    {kInputXboxRight, {4500, 9000, 13500}},
    {kInputXboxLeft, {22500, 27000, 31500}},
};

struct JoystickInputState {
    // The system outlives its device: members go in reverse order.
    std::unique_ptr<platform::JoystickSystem> mpSystem;
    std::unique_ptr<platform::JoystickDevice> mpDevice;
    bool mbPresent = false;
    bool mbXbox = false;
    bool mbAlternateLayout = false;
    JoystickState mPrevious;
    float mLastTrigger = 0.0f;
    float mLastLeftX = 0.0f;
    float mLastLeftY = 0.0f;
    float mLastRightX = 0.0f;
    float mLastRightY = 0.0f;
    float mLastCursorX = 0.0f;
    float mLastCursorY = 0.0f;
    bool mbEnabled = true;
    float mDeadZoneLeft = PlatformInput::kDefaultDeadZone;
    float mDeadZoneRight = PlatformInput::kDefaultDeadZone;
    float mCursorX = PlatformInput::kJoystickCursorStartX;
    float mCursorY = PlatformInput::kJoystickCursorStartY;
    float mCursorMinX = 0.0f;
    float mCursorMinY = 0.0f;
    float mCursorMaxX = PlatformInput::kJoystickCursorMaxX;
    float mCursorMaxY = PlatformInput::kJoystickCursorMaxY;
    // When A was last pressed (-1: no press that a second one could double).
    float mLastAPress = -1.0f;
    PlatformInput::ClockFn mpClock = nullptr;
};

JoystickInputState& JoyState() {
    static JoystickInputState state;
    return state;
}

float Now() {
    const PlatformInput::ClockFn clock = JoyState().mpClock;
    return clock ? clock() : FrameClock::Get().GetTotalTime();
}

void ShiftAxes(JoystickState& s) {
    for (int32_t JoystickState::*axis : {&JoystickState::lX, &JoystickState::lY, &JoystickState::lZ,
                                         &JoystickState::lRx, &JoystickState::lRy, &JoystickState::lRz})
        s.*axis >>= kAxisShift;
}

// 0 gives -1, 255 gives +1.
float Normalize(int32_t v) {
    return (float(v) * kAxisScale - 0.5f) * 2.0f;
}

float ApplyDeadZone(float v, float deadZone) {
    if (v > deadZone)
        return (v - deadZone) / (1.0f - deadZone);
    if (v < -deadZone)
        return (v + deadZone) / (1.0f - deadZone);
    return 0.0f;
}

bool IsHeld(const HatDirection& direction, uint32_t hat) {
    for (const uint32_t angle : direction.mAngles)
        if (hat == angle)
            return true;
    return false;
}

// Cursor 0 as device fractions and the agent under it: where joystick buttons happen.
void GetCursor0(float& x, float& y, Agent*& agent) {
    Cursor::GetNormalizedPosByIndex(0, x, y);
    agent = Cursor::GetAgentUnder(0, Cursor::kAgentPickFlag);
}

void QueueSticks(JoystickInputState& s, float leftX, float leftY, float rightX, float rightY) {
    if (s.mbEnabled) {
        if (leftX != s.mLastLeftX || leftY != s.mLastLeftY) {
            InputMapper::QueueEvent(kInputLeftStickMove, eInputBegin, leftX, -leftY, nullptr,
                                    InputMapper::kNoController, nullptr);
            s.mLastLeftX = leftX;
            s.mLastLeftY = leftY;
        }
        if (rightX != s.mLastRightX || rightY != s.mLastRightY) {
            InputMapper::QueueEvent(kInputRightStickMove, eInputBegin, rightX, -rightY, nullptr,
                                    InputMapper::kNoController, nullptr);
            s.mLastRightX = rightX;
            s.mLastRightY = rightY;
        }
        return;
    }
    // Disabled: the left stick drives the joystick cursor, in its own units.
    // The minimum first, then the maximum: limits set the wrong way round give the maximum.
    s.mCursorX = std::min(std::max(s.mCursorX + PlatformInput::kJoystickCursorSpeed * leftX, s.mCursorMinX),
                          s.mCursorMaxX);
    s.mCursorY = std::min(std::max(s.mCursorY + PlatformInput::kJoystickCursorSpeed * leftY, s.mCursorMinY),
                          s.mCursorMaxY);
    if (s.mCursorX != s.mLastCursorX || s.mCursorY != s.mLastCursorY) {
        s.mLastCursorX = s.mCursorX;
        s.mLastCursorY = s.mCursorY;
        InputMapper::QueueEvent(kInputMouseMove, eInputBegin, s.mCursorX, s.mCursorY, nullptr,
                                InputMapper::kNoController, nullptr);
    }
}

void QueueHatChanges(uint32_t previous, uint32_t current) {
    float x = 0.0f;
    float y = 0.0f;
    Agent* agent = nullptr;
    GetCursor0(x, y, agent);
    for (const HatDirection& direction : kHatDirections) {
        const bool was = IsHeld(direction, previous);
        const bool is = IsHeld(direction, current);
        if (was != is)
            QueuePlatformInputEvent(direction.mCode, is ? eInputBegin : eInputEnd, x, y, agent,
                                    InputMapper::kNoController, nullptr);
    }
}

} // namespace

void PlatformInput::InitJoystick() {
    std::string error;
    std::unique_ptr<platform::JoystickSystem> system = platform::CreateSdlJoystickSystem(error);
    if (!system)
        ConsoleLine(eConsoleNotice, "") << "No game controllers: " << error;
    InitJoystick(std::move(system));
}

void PlatformInput::InitJoystick(std::unique_ptr<platform::JoystickSystem> system) {
    ShutdownJoystick();
    JoystickInputState& s = JoyState();
    s.mpSystem = std::move(system);
    if (!s.mpSystem)
        return;
    const int count = s.mpSystem->GetDeviceCount();
    for (int i = 0; i < count; ++i)
        if (!EnumJoystick(i))
            break;
}

bool PlatformInput::EnumJoystick(int index) {
    JoystickInputState& s = JoyState();
    platform::JoystickDeviceInfo info;
    if (!s.mpSystem->GetDeviceInfo(index, info))
        return true;
    const String name(info.mProductName.c_str());
    bool xbox = info.mbXboxPad;
    for (const char* const xboxName : kXboxNames)
        xbox = xbox || name.ContainsIgnoreCase(xboxName);
    const bool gamepad = (info.mDeviceType & kDeviceTypeMask) == platform::kJoystickTypeGamepad;
    const bool alternate = !gamepad && name.ContainsIgnoreCase(kAlternateLayoutMaker);
    if (!gamepad && !alternate)
        return true;
    s.mbXbox = xbox;
    s.mbPresent = true;
    s.mbAlternateLayout = alternate;
    // Not acquired here: the first failed poll acquires it.
    s.mpDevice = s.mpSystem->CreateDevice(index);
    if (!s.mpDevice)
        ConsoleLine(eConsoleError, "") << "The game controller \"" << name << "\" could not be opened";
    return false;
}

void PlatformInput::ShutdownJoystick() {
    JoystickInputState& s = JoyState();
    s.mpDevice.reset();
    s.mpSystem.reset();
    s.mbPresent = false;
    s.mbXbox = false;
    s.mbAlternateLayout = false;
}

void PlatformInput::PollJoystick() {
    JoystickInputState& s = JoyState();
    if (!s.mpDevice)
        return;
    if (s.mpDevice->Poll() != JoystickResult::eOk) {
        // Taken again (a bounded number of times while it reports lost input); this frame gives no
        // events, its reading only becomes the one the next frame compares with.
        for (int attempt = 0; attempt < kMaxAcquireAttempts; ++attempt)
            if (s.mpDevice->Acquire() != JoystickResult::eInputLost)
                break;
        JoystickState reading;
        if (s.mpDevice->GetState(reading) == JoystickResult::eOk) {
            ShiftAxes(reading);
            s.mPrevious = reading;
        }
        return;
    }
    JoystickState state;
    if (s.mpDevice->GetState(state) != JoystickResult::eOk)
        return;
    ShiftAxes(state);

    float leftX = Normalize(state.lX);
    float leftY = Normalize(state.lY);
    float trigger = 0.0f;
    float rightX = 0.0f;
    float rightY = 0.0f;
    if (s.mbAlternateLayout) {
        rightX = Normalize(state.lZ);
        rightY = Normalize(state.lRz);
    } else {
        // Both triggers share Z: the right one gives up to +1, the left one down to -1.
        trigger = (float(state.lZ) * kAxisScale - 0.5f) * -2.0f;
        rightX = Normalize(state.lRx);
        rightY = Normalize(state.lRy);
    }
    leftX = ApplyDeadZone(leftX, s.mDeadZoneLeft);
    leftY = ApplyDeadZone(leftY, s.mDeadZoneLeft);
    rightX = ApplyDeadZone(rightX, s.mDeadZoneRight);
    rightY = ApplyDeadZone(rightY, s.mDeadZoneRight);

    if (trigger != s.mLastTrigger) {
        InputMapper::QueueEvent(kInputTriggerMove, eInputBegin, trigger, 0.0f, nullptr,
                                InputMapper::kNoController, nullptr);
        s.mLastTrigger = trigger;
    }
    QueueSticks(s, leftX, leftY, rightX, rightY);

    if (s.mbAlternateLayout)
        for (const ButtonCode& b : kAlternateLayout)
            HandleJoystickButton(state, b.mButton, b.mCode);
    else
        for (const ButtonCode& b : kXboxLayout)
            HandleJoystickButton(state, b.mButton, b.mCode);

    if (state.rgdwPOV[0] != s.mPrevious.rgdwPOV[0])
        QueueHatChanges(s.mPrevious.rgdwPOV[0], state.rgdwPOV[0]);
    s.mPrevious.rgdwPOV[0] = state.rgdwPOV[0];
}

void PlatformInput::HandleJoystickButton(const JoystickState& state, int button, int32_t code) {
    JoystickInputState& s = JoyState();
    const uint8_t byte = state.rgbButtons[button];
    if (byte == s.mPrevious.rgbButtons[button])
        return;
    s.mPrevious.rgbButtons[button] = byte;
    const bool pressed = (byte & JoystickState::kButtonHeld) != 0;
    const InputEventType type = pressed ? eInputBegin : eInputEnd;
    float x = 0.0f;
    float y = 0.0f;
    Agent* agent = nullptr;
    GetCursor0(x, y, agent);
    if (code == kInputXboxA && pressed) {
        const float now = Now();
        if (now - s.mLastAPress <= kDoublePressSeconds) {
            // A double press is a double click, and only that: a third press starts over.
            InputMapper::QueueEvent(kInputMouseDoubleLeftButton, eInputEnd, x, y, agent,
                                    InputMapper::kNoController, nullptr);
            s.mLastAPress = -1.0f;
            return;
        }
        s.mLastAPress = now;
    }
    QueuePlatformInputEvent(code, type, x, y, agent, InputMapper::kNoController, nullptr);
}

bool PlatformInput::IsJoystickPresent() {
    return JoyState().mbPresent;
}

bool PlatformInput::IsJoystickXbox() {
    return JoyState().mbPresent && JoyState().mbXbox;
}

bool PlatformInput::IsJoystickAlternateLayout() {
    return JoyState().mbAlternateLayout;
}

void PlatformInput::SetJoystickEnabled(bool enabled) {
    JoyState().mbEnabled = enabled;
}

bool PlatformInput::IsJoystickEnabled() {
    return JoyState().mbEnabled;
}

void PlatformInput::SetJoystickDeadZones(float left, float right) {
    JoyState().mDeadZoneLeft = std::clamp(left, 0.0f, 1.0f);
    JoyState().mDeadZoneRight = std::clamp(right, 0.0f, 1.0f);
}

void PlatformInput::GetJoystickDeadZones(float& left, float& right) {
    left = JoyState().mDeadZoneLeft;
    right = JoyState().mDeadZoneRight;
}

void PlatformInput::SetJoystickCursorLimits(float minX, float minY, float maxX, float maxY) {
    JoystickInputState& s = JoyState();
    s.mCursorMinX = minX;
    s.mCursorMinY = minY;
    s.mCursorMaxX = maxX;
    s.mCursorMaxY = maxY;
}

void PlatformInput::GetJoystickCursorLimits(float& minX, float& minY, float& maxX, float& maxY) {
    const JoystickInputState& s = JoyState();
    minX = s.mCursorMinX;
    minY = s.mCursorMinY;
    maxX = s.mCursorMaxX;
    maxY = s.mCursorMaxY;
}

void PlatformInput::SetJoystickCursorPos(float x, float y) {
    JoyState().mCursorX = x;
    JoyState().mCursorY = y;
}

void PlatformInput::GetJoystickCursorPos(float& x, float& y) {
    x = JoyState().mCursorX;
    y = JoyState().mCursorY;
}

void PlatformInput::SetRunTimeClock(ClockFn clock) {
    JoyState().mpClock = clock;
}

void PlatformInput::ResetJoystick() {
    ShutdownJoystick();
    JoyState() = JoystickInputState{};
}

void PlatformInput::ResetDeviceState() {
    ResetRawMouse();
    ResetJoystick();
}
