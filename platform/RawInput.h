// Raw mouse input: what a mouse device itself reports (relative motion, button transitions, wheel
// steps), kept as records that a WM_INPUT message names by a handle in its lParam. A window backend
// stores a record and posts the message; the engine's handler reads the record back. Records are
// kept for the last kRawInputRecordsKept messages: a handle older than that reads nothing.
//
// Main thread only.
#pragma once
#include <cstdint>

namespace platform {

inline constexpr uint32_t kRawInputTypeMouse = 0;
inline constexpr uint32_t kRawInputTypeKeyboard = 1;
inline constexpr int kRawInputRecordsKept = 256;

// Button transitions of one report (any combination may be set).
inline constexpr uint16_t kRawMouseLeftDown = 0x0001;
inline constexpr uint16_t kRawMouseLeftUp = 0x0002;
inline constexpr uint16_t kRawMouseRightDown = 0x0004;
inline constexpr uint16_t kRawMouseRightUp = 0x0008;
inline constexpr uint16_t kRawMouseMiddleDown = 0x0010;
inline constexpr uint16_t kRawMouseMiddleUp = 0x0020;
inline constexpr uint16_t kRawMouseButton4Down = 0x0040;
inline constexpr uint16_t kRawMouseButton4Up = 0x0080;
inline constexpr uint16_t kRawMouseButton5Down = 0x0100;
inline constexpr uint16_t kRawMouseButton5Up = 0x0200;
// The wheel turned: the button data holds the signed delta (120 a notch, positive away from the user).
inline constexpr uint16_t kRawMouseWheel = 0x0400;

struct RawMouseInput {
    uint16_t mButtonFlags = 0;
    uint16_t mButtonData = 0;
    // Motion since the device's last report, in the device's own counts.
    int32_t mLastX = 0;
    int32_t mLastY = 0;
};

struct RawInput {
    uint32_t mType = kRawInputTypeMouse;
    // Which device reported, as the system numbers devices (compared as a 32-bit value).
    uint32_t mDevice = 0;
    RawMouseInput mMouse;
};

// Asks the backends for raw mouse input from now on (or no longer). Off at start.
void SetRawMouseRegistered(bool registered);
bool IsRawMouseRegistered();

// Keeps a record and returns the handle a WM_INPUT message carries for it (never 0).
intptr_t StoreRawInput(const RawInput& input);
// The record of a handle; false for 0, an unknown handle or one whose record was dropped.
bool GetRawInputData(intptr_t handle, RawInput& out);

// Whether the user swapped the primary and secondary mouse buttons. The display servers this
// engine runs on swap them before any application sees a button, so the answer starts false; a
// host that learns the setting elsewhere sets it.
bool AreMouseButtonsSwapped();
void SetMouseButtonsSwapped(bool swapped);

} // namespace platform
