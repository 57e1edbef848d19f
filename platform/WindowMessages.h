// Window message numbers and parameter layouts: the one shape in which every native window backend
// hands its events to the engine's window code, numbered like the messages of the desktop system the
// engine was first written for, so that its message handling reads as designed.
#pragma once
#include <cstdint>

// ---- Message numbers ----
inline constexpr uint32_t WM_CREATE = 0x0001;
inline constexpr uint32_t WM_DESTROY = 0x0002;
inline constexpr uint32_t WM_MOVE = 0x0003;
inline constexpr uint32_t WM_SIZE = 0x0005;
inline constexpr uint32_t WM_ACTIVATE = 0x0006;
inline constexpr uint32_t WM_CLOSE = 0x0010;
inline constexpr uint32_t WM_QUIT = 0x0012;
inline constexpr uint32_t WM_ACTIVATEAPP = 0x001C;
inline constexpr uint32_t WM_SETCURSOR = 0x0020;
inline constexpr uint32_t WM_INPUT = 0x00FF;
inline constexpr uint32_t WM_KEYDOWN = 0x0100;
inline constexpr uint32_t WM_KEYUP = 0x0101;
inline constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
inline constexpr uint32_t WM_SYSKEYUP = 0x0105;
inline constexpr uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
inline constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
inline constexpr uint32_t WM_MBUTTONUP = 0x0208;
inline constexpr uint32_t WM_MBUTTONDBLCLK = 0x0209;
inline constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
inline constexpr uint32_t WM_XBUTTONDOWN = 0x020B;
inline constexpr uint32_t WM_XBUTTONUP = 0x020C;
inline constexpr uint32_t WM_XBUTTONDBLCLK = 0x020D;
inline constexpr uint32_t WM_EXITSIZEMOVE = 0x0232;
inline constexpr uint32_t WM_MOUSELEAVE = 0x02A3;

// ---- Key messages: lParam ----
// Bits 0-15 the repeat count, 29 the Alt key is down, 30 the key was already down (an auto-repeat
// for a key-down; always set for a key-up), 31 the key is being released.
inline constexpr intptr_t kKeyRepeatCountOne = 0x00000001;
inline constexpr intptr_t kKeyAltDownBit = 0x20000000;
inline constexpr intptr_t kKeyWasDownBit = 0x40000000;
inline constexpr intptr_t kKeyReleasedBit = 0x80000000;

// ---- Activation: wParam ----
inline constexpr uintptr_t kActivateInactive = 0;
inline constexpr uintptr_t kActivateActive = 1;

// ---- Mouse messages ----
// wParam of the button and move messages: the buttons and keys held.
inline constexpr uintptr_t MK_LBUTTON = 0x0001;
inline constexpr uintptr_t MK_RBUTTON = 0x0002;
inline constexpr uintptr_t MK_SHIFT = 0x0004;
inline constexpr uintptr_t MK_CONTROL = 0x0008;
inline constexpr uintptr_t MK_MBUTTON = 0x0010;
// One notch of the wheel, the delta carried in the high word of WM_MOUSEWHEEL's wParam (positive:
// turned away from the user).
inline constexpr int kWheelDelta = 120;

// A point in lParam: x in the low word, y in the high word, each a signed 16-bit number.
inline intptr_t MakePointLParam(int32_t x, int32_t y) {
    return static_cast<intptr_t>(static_cast<uint32_t>(static_cast<uint16_t>(x)) |
                                 static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16);
}
inline int32_t GetPointX(intptr_t lParam) {
    return static_cast<int16_t>(static_cast<uint16_t>(lParam & 0xFFFF));
}
inline int32_t GetPointY(intptr_t lParam) {
    return static_cast<int16_t>(static_cast<uint16_t>((lParam >> 16) & 0xFFFF));
}
// The high word of a parameter, unsigned (0 .. 0xFFFF).
inline uint32_t GetHighWord(uintptr_t value) {
    return static_cast<uint32_t>((value >> 16) & 0xFFFF);
}
// WM_MOUSEWHEEL's wParam: the signed delta in the high word, the held buttons in the low word.
inline uintptr_t MakeWheelWParam(int32_t delta, uintptr_t held) {
    return static_cast<uintptr_t>(static_cast<uint32_t>(static_cast<uint16_t>(delta)) << 16 |
                                  static_cast<uint32_t>(held & 0xFFFF));
}
