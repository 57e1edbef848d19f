// Calls into the C run-time's allocator (malloc, calloc, realloc) made by the calling thread, counted
// from its start: the frame benchmark reads it around a frame beside the engine heap's own count. The
// engine heap passes the requests it cannot serve from its parked blocks on to the run-time, so this
// count holds those too.
#pragma once
#include <cstdint>

uint64_t GetThreadMallocCalls();
