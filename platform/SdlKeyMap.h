// SDL's key positions (scancodes) to the virtual-key numbers that key messages carry.
#pragma once
#include <cstdint>

namespace platform {

// The virtual key of an SDL scancode (a USB keyboard usage number); 0 for a key that has none. The
// modifier keys give the generic VK_SHIFT, VK_CONTROL and VK_MENU whichever side was pressed.
uint32_t VirtualKeyFromScancode(int32_t scancode);

} // namespace platform
