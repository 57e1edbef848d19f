// Seams to the application's own later parts: input mappers, input devices and cursors. Until those
// parts arrive the game window queues nothing and sees one cursor, the system's.
//
// The later part assigns its functions at start-up; tests assign recorders and restore the defaults
// with ResetAllSeams (app/seams/Seams.h).
#pragma once
#include <cstdint>

class Agent;
class InputMapper;

// Input mappers, input devices and cursors.
struct InputSeams {
    // InputMapper::UpdateAll: joystick poll, queued input events to the active mappers, rollover.
    void (*InputMapperUpdateAll)() = [] {};
    // InputMapper::QueueEvent: appends an event (code, type, position, agent or null, controller,
    // target mapper or null) while input is enabled. Default: dropped.
    void (*QueueEvent)(int32_t code, int32_t type, float x, float y, Agent* agent, int32_t controller,
                       InputMapper* target) = [](int32_t, int32_t, float, float, Agent*, int32_t,
                                                 InputMapper*) {};
    // SetInputEnabled: whether the input queue takes events.
    void (*SetInputEnabled)(bool enabled) = [](bool) {};

    // Cursor::IsMultipleEnabled: every raw mouse drives a cursor of its own. Default: false.
    bool (*CursorIsMultipleEnabled)() = [] { return false; };
    // Cursor::GetNormalizedPosByIndex: a cursor's position as fractions of the device; false when
    // there is no such cursor. Default: false.
    bool (*CursorGetNormalizedPosByIndex)(int index, float& x, float& y) = [](int, float&, float&) {
        return false;
    };
    // Cursor::GetViewportPosByIndex: a cursor's viewport position; false when there is no such
    // cursor (the position is then 0, 0). Default: false.
    bool (*CursorGetViewportPosByIndex)(int index, int32_t& x, int32_t& y) = [](int, int32_t& x, int32_t& y) {
        x = 0;
        y = 0;
        return false;
    };

    // Platform_PC::HandleRawInput: one WM_INPUT message's raw input (its lParam).
    void (*HandleRawInput)(intptr_t rawInput) = [](intptr_t) {};
    // Platform_PC::IsJoystickEnabled (true at start-up) and the joystick cursor's position
    // (GetJoystickCursorPos, SetJoystickCursorPos; (640, 480) at start-up).
    bool (*IsJoystickEnabled)() = [] { return true; };
    void (*GetJoystickCursorPos)(float& x, float& y) = [](float& x, float& y) {
        x = 640.0f;
        y = 480.0f;
    };
    void (*SetJoystickCursorPos)(float x, float y) = [](float, float) {};
    // The raw mouse records: their count, the cursor each drives (-1 out of range), their positions
    // ((0, 0) out of range); SetRawMousePos also clamps into the window's client rectangle.
    int (*GetRawMouseCount)() = [] { return 0; };
    int32_t (*GetRawMouseCursorIndex)(int index) = [](int) { return -1; };
    void (*GetRawMousePos)(int index, float& x, float& y) = [](int, float& x, float& y) {
        x = 0.0f;
        y = 0.0f;
    };
    void (*SetRawMousePos)(int index, float x, float y) = [](int, float, float) {};

    // Start-up and shutdown.
    // Whether the space bar is held at this moment (asked once at start: holding it starts in safe
    // mode). Default: false.
    bool (*IsSpaceBarHeld)() = [] { return false; };
    // Starts the input devices: the game controllers with their enumeration, raw mouse input and the
    // default platform input mapper.
    void (*StartInputDevices)() = [] {};
    // InputMapper::DeactivateAll: every active mapper, then every pending one, is deactivated.
    void (*InputMapperDeactivateAll)() = [] {};
    // Creates the default cursor when no cursor exists yet.
    void (*CursorCreateDefault)() = [] {};
    // Cursor::ReleaseAllResources: every cursor empties its three handles.
    void (*CursorReleaseAllResources)() = [] {};
    // Cursor::DestroyAll.
    void (*CursorDestroyAll)() = [] {};
};

extern InputSeams gInputSeams;
