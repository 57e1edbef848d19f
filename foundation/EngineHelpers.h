// Tiny helpers shared across the engine: the empty body and the word reset.
#pragma once

// One shared do-nothing body (the reference-count hook of uncounted types among its uses).
void EmptyFunction();
// Stores 0 into the first 32-bit word of an object: the reset of one-pointer holders.
void ResetWord(void* object);
// The engine's operator delete, EngineOperatorDelete, lives with the global heap (GlobalHeap.h).
