// Input codes and event types: every input event is one InputCode (keyboard keys keep their
// virtual-key numbers, 0x01-0xFF; mouse, joystick and the rest live above 0xFF) and one event type.
#pragma once
#include <cstdint>

using InputCode = int32_t;

enum InputEventType : int32_t {
    // A key or button went down, the pointer or a stick moved, a rollover started.
    eInputBegin = 0,
    // A key or button came up, the pointer left the window, a rollover ended, one wheel step, a
    // double click.
    eInputEnd = 1,
};

inline constexpr InputCode kInputNone = 0;
inline constexpr InputCode kInputMouseLeftButton = 0x300;
inline constexpr InputCode kInputMouseRightButton = 0x301;
inline constexpr InputCode kInputMouseMiddleButton = 0x302;
inline constexpr InputCode kInputMouseXButton = 0x303;
inline constexpr InputCode kInputMouseDoubleLeftButton = 0x304;
inline constexpr InputCode kInputMouseMove = 0x310;
inline constexpr InputCode kInputMouseRollover = 0x320;
inline constexpr InputCode kInputMouseWheelUp = 0x321;
inline constexpr InputCode kInputMouseWheelDown = 0x322;

// The input code of a virtual key: the mouse-button keys give the mouse codes, the OEM 8 key gives
// "Tilde", the keys the engine names give their own number, and every other key gives kInputNone.
InputCode VirtualKeyToInputCode(uint32_t virtualKey);
