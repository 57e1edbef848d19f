// The window's way to the input code (app/input): input mappers, input devices and cursors. The
// defaults are the input code's own functions (app/seams/Seams.cpp); tests put recorders in their
// place and restore the defaults with ResetAllSeams (app/seams/Seams.h).
#pragma once
#include <cstdint>

class Agent;
class InputMapper;

struct InputSeams {
    InputSeams();

    // InputMapper::UpdateAll: joystick poll, queued input events to the active mappers, rollover.
    void (*InputMapperUpdateAll)();
    // InputMapper::QueueEvent: appends an event (code, type, position, agent or null, controller,
    // target mapper or null) while input is enabled.
    void (*QueueEvent)(int32_t code, int32_t type, float x, float y, Agent* agent, int32_t controller,
                       InputMapper* target);
    // SetInputEnabled: whether the input queue takes events.
    void (*SetInputEnabled)(bool enabled);

    // Cursor::IsMultipleEnabled: every raw mouse drives a cursor of its own.
    bool (*CursorIsMultipleEnabled)();
    // Cursor::GetNormalizedPosByIndex: a cursor's position as fractions of the device; false when
    // there is no such cursor.
    bool (*CursorGetNormalizedPosByIndex)(int index, float& x, float& y);
    // Cursor::GetViewportPosByIndex: a cursor's viewport position; false when there is no such
    // cursor (the position is then 0, 0).
    bool (*CursorGetViewportPosByIndex)(int index, int32_t& x, int32_t& y);

    // PlatformInput::HandleRawInput: one WM_INPUT message's raw input (its lParam).
    void (*HandleRawInput)(intptr_t rawInput);
    // PlatformInput::IsJoystickEnabled (true at start-up) and the joystick cursor's position
    // (GetJoystickCursorPos, SetJoystickCursorPos; (640, 480) at start-up).
    bool (*IsJoystickEnabled)();
    void (*GetJoystickCursorPos)(float& x, float& y);
    void (*SetJoystickCursorPos)(float x, float y);
    // The raw mouse records: their count, the cursor each drives (-1 out of range), their positions
    // ((0, 0) out of range); SetRawMousePos also clamps into the window's client rectangle.
    int (*GetRawMouseCount)();
    int32_t (*GetRawMouseCursorIndex)(int index);
    void (*GetRawMousePos)(int index, float& x, float& y);
    void (*SetRawMousePos)(int index, float x, float y);

    // Start-up and shutdown.
    // Whether the space bar is held at this moment (asked once at start: holding it starts in safe
    // mode). The platform layer has no key-state query yet: false.
    bool (*IsSpaceBarHeld)() = [] { return false; };
    // InitializeInput: the game controllers with their enumeration, raw mouse input and the default
    // platform input mapper.
    void (*StartInputDevices)();
    // InputMapper::DeactivateAll (every active mapper, then every pending one), then the events still
    // queued for them are dropped.
    void (*InputMapperDeactivateAll)();
    // Cursor::CreateDefault: the default cursor when no cursor exists yet.
    void (*CursorCreateDefault)();
    // Cursor::ReleaseAllResources: every cursor empties its three handles.
    void (*CursorReleaseAllResources)();
    // Cursor::DestroyAll.
    void (*CursorDestroyAll)();
};

extern InputSeams gInputSeams;
