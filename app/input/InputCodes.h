// Input codes and event types: every input event is one InputCode and one event type. Keyboard keys
// keep their virtual-key numbers (0x01-0xFF); mouse, joystick, stick, gesture and console-pad inputs
// live in fixed ranges above 0xFF:
//
//   0x000          no input                    0x400-0x402    left stick, right stick, trigger moved
//   0x001-0x0FF    keyboard keys               0x500-0x519    touch gestures
//   0x100          "Enter" (not 0x0D "Return") 0x1100-0x110F  Xbox pad controls
//   0x200-0x20B    joystick buttons 0 to 11    0x1200-0x120C  Wii remote controls
//   0x20C-0x20F    D-pad up, down, right, left 0x1300-0x130F  PS3 pad controls
//   0x300-0x304    mouse buttons, double click 0x1400         iPhone double tap
//   0x310          mouse move
//   0x320          rollover (the agent under the cursor changed)
//   0x321, 0x322   wheel up, down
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
inline constexpr InputCode kInputEnter = 0x100;
inline constexpr InputCode kInputButton0 = 0x200; // to kInputButton0 + 11
inline constexpr InputCode kInputButtonCount = 12;
inline constexpr InputCode kInputDPadUp = 0x20C;
inline constexpr InputCode kInputDPadDown = 0x20D;
inline constexpr InputCode kInputDPadRight = 0x20E;
inline constexpr InputCode kInputDPadLeft = 0x20F;
inline constexpr InputCode kInputMouseLeftButton = 0x300;
inline constexpr InputCode kInputMouseRightButton = 0x301;
inline constexpr InputCode kInputMouseMiddleButton = 0x302;
inline constexpr InputCode kInputMouseXButton = 0x303;
inline constexpr InputCode kInputMouseDoubleLeftButton = 0x304;
inline constexpr InputCode kInputMouseMove = 0x310;
inline constexpr InputCode kInputMouseRollover = 0x320;
inline constexpr InputCode kInputMouseWheelUp = 0x321;
inline constexpr InputCode kInputMouseWheelDown = 0x322;
inline constexpr InputCode kInputLeftStickMove = 0x400;
inline constexpr InputCode kInputRightStickMove = 0x401;
inline constexpr InputCode kInputTriggerMove = 0x402;

// The console-pad controls that the joystick and the platform input mapper name.
inline constexpr InputCode kInputXboxA = 0x1100;
inline constexpr InputCode kInputXboxB = 0x1101;
inline constexpr InputCode kInputXboxX = 0x1102;
inline constexpr InputCode kInputXboxY = 0x1103;
inline constexpr InputCode kInputXboxL = 0x1104;
inline constexpr InputCode kInputXboxR = 0x1105;
inline constexpr InputCode kInputXboxLeftTrigger = 0x1106;
inline constexpr InputCode kInputXboxRightTrigger = 0x1107;
inline constexpr InputCode kInputXboxStart = 0x1108;
inline constexpr InputCode kInputXboxBack = 0x1109;
inline constexpr InputCode kInputXboxLeftStick = 0x110A;
inline constexpr InputCode kInputXboxRightStick = 0x110B;
inline constexpr InputCode kInputXboxLeft = 0x110C;
inline constexpr InputCode kInputXboxRight = 0x110D;
inline constexpr InputCode kInputXboxUp = 0x110E;
inline constexpr InputCode kInputXboxDown = 0x110F;

// The input code of a virtual key: the mouse-button keys give the mouse codes, the OEM 8 key gives
// "Tilde", the keys the engine names give their own number, and every other key gives kInputNone.
InputCode VirtualKeyToInputCode(uint32_t virtualKey);
// The reverse: the mouse codes give the mouse-button keys; the keys that keep their number give it
// back, except the Windows and application keys (91-93); every other code (0x100 "Enter" and 223
// among them) gives 0.
uint32_t InputCodeToVirtualKey(InputCode code);
