// Stable 32-bit identities of renderer objects: draw keys hash an object's identity, and a 64-bit
// pointer cut to 32 bits could make two live objects look alike, so each object takes a number instead.
#pragma once
#include <cstdint>

// The next identity of the process: 1, 2, 3 ... (0 is never handed out; it keys "none"). Main thread.
uint32_t NextRenderObjectId();
