// SDL's keys to the virtual-key numbers that key messages carry: letters as the keyboard layout places
// them, the number pad as Num Lock makes it, the other keys by their positions (scancodes) on a US
// layout.
#pragma once
#include <cstdint>

namespace platform {

// The virtual key of an SDL scancode (a USB keyboard usage number); 0 for a key that has none. The
// modifier keys give the generic VK_SHIFT, VK_CONTROL and VK_MENU whichever side was pressed.
uint32_t VirtualKeyFromScancode(int32_t scancode);
// The side's own virtual key of a modifier key's scancode (VK_LSHIFT for the left Shift...), which only
// key-state queries name; 0 for every other key.
uint32_t SidedVirtualKeyFromScancode(int32_t scancode);
// The virtual key of a key event, given SDL's key code (the character the keyboard layout puts on the
// key, 0 when unknown), its scancode and whether Num Lock is on: the key that types a letter is that
// letter's key wherever it lies; a letter's place whose key types a US punctuation mark is that mark's
// key; without Num Lock the number pad's digits and point are the navigation keys printed beside them
// (Home, Up, Insert, Delete...); every other key is its place's (VirtualKeyFromScancode).
uint32_t VirtualKeyFromKey(int32_t keycode, int32_t scancode, bool numLock);

} // namespace platform
