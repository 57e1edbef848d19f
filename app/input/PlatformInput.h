// The desktop platform's input devices, turned into input events on the mappers' queue:
// - raw mouse input (WM_INPUT), used while several cursors are enabled: every mouse device drives a
//   cursor of its own. While the pointer is inside the game window the engine captures the mouse:
//   it hides the system cursor, pins it at the window centre and adds up the devices' motion itself.
// - one game controller, polled once a frame: sticks with dead zones, the trigger, twelve buttons in
//   one of two layouts, the D-pad hat, double presses of A, and a cursor the left stick can drive.
// Keyboard and ordinary mouse messages are the window modes' (app/window/GameWindowModes.cpp).
//
// Event positions are device fractions of a pixel position unless said otherwise. Main thread only.
#pragma once
#include <cstdint>
#include <memory>

class Agent;
struct IntPoint;
namespace platform {
class JoystickSystem;
struct JoystickState;
struct RawInput;
} // namespace platform

class PlatformInput {
public:
    // ---- raw mouse input ----
    // Asks the window backend for raw mouse input; the capture flag is cleared either way.
    static void RegisterRawMouse();
    // One WM_INPUT message (its lParam names the record): moves and clamps the device's position,
    // takes or releases the capture, and queues the button and wheel events of the report.
    static void HandleRawInput(intptr_t rawInput);
    // Per frame, in multiple-cursor mode with a game window: a mouse move for each device that moved.
    static void QueueRawMouseMoves();
    static int GetRawMouseCount();
    // The cursor a device drives; -1 for an index out of range.
    static int32_t GetRawMouseCursorIndex(int index);
    // A device's position in client pixels; (0, 0) out of range.
    static void GetRawMousePos(int index, float& x, float& y);
    // Stores a device's position, clamped into the game window's client rectangle when one exists.
    static void SetRawMousePos(int index, float x, float y);
    static bool IsMouseCaptured();

    // ---- the game controller ----
    // The time of a second press of A that counts as a double press, in seconds.
    static constexpr float kDoublePressSeconds = 0.35f;
    // The stick dead zones at start: 9000 / 32767 of the deflection.
    static constexpr float kDefaultDeadZone = 9000.0f / 32767.0f;
    // Joystick cursor: its start position and limits, and its speed per frame at full deflection.
    static constexpr float kJoystickCursorStartX = 640.0f;
    static constexpr float kJoystickCursorStartY = 480.0f;
    static constexpr float kJoystickCursorMaxX = 1280.0f;
    static constexpr float kJoystickCursorMaxY = 960.0f;
    static constexpr float kJoystickCursorSpeed = 8.0f;
    // Re-acquisitions after a failed poll, at most (a device that stays lost is tried next frame).
    static constexpr int kMaxAcquireAttempts = 8;

    // Start-up: the system's game controllers (SDL2), the first acceptable one made the joystick.
    static void InitJoystick();
    // The same over another controller system (a scripted one in tests and demos). Null: none.
    static void InitJoystick(std::unique_ptr<platform::JoystickSystem> system);
    // Engine shutdown: the device and the controller system go.
    static void ShutdownJoystick();
    // Per frame: reads the device and queues stick, trigger, button and D-pad events.
    static void PollJoystick();
    static bool IsJoystickPresent();
    static bool IsJoystickXbox();
    static bool IsJoystickAlternateLayout();
    // Disabled, the left stick drives the joystick cursor instead of queueing stick events.
    static void SetJoystickEnabled(bool enabled);
    static bool IsJoystickEnabled();
    // Each clamped to [0, 1].
    static void SetJoystickDeadZones(float left, float right);
    static void GetJoystickDeadZones(float& left, float& right);
    // The rectangle, in pixels, the joystick cursor is kept in.
    static void SetJoystickCursorLimits(float minX, float minY, float maxX, float maxY);
    static void GetJoystickCursorLimits(float& minX, float& minY, float& maxX, float& maxY);
    static void SetJoystickCursorPos(float x, float y);
    static void GetJoystickCursorPos(float& x, float& y);
    // The clock the double press reads (seconds since start); null: the engine's run time.
    using ClockFn = float (*)();
    static void SetRunTimeClock(ClockFn clock);
    // The device state a fresh process starts with: no records, no capture, no controller, the
    // joystick enabled with its start dead zones, cursor and limits (tests).
    static void ResetDeviceState();

private:
    // The button and wheel events of one report, at a device's pixel, for the cursor it drives.
    static void HandleMouseButtons(const platform::RawInput& raw, int32_t cursorIndex, const IntPoint& pixel);
    static void ResetRawMouse();
    static void ResetJoystick();
    static bool EnumJoystick(int index);
    static void HandleJoystickButton(const platform::JoystickState& state, int button, int32_t code);
};
