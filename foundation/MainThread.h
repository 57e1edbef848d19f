// The engine's main thread: recorded once at start-up, asked by code that may run elsewhere.
#pragma once

// Records the calling thread as the main thread and selects the main thread's scratch record as
// the current one. Called first thing at start-up (tests call it to act as the main thread).
void RecordMainThread();
// True on the recorded main thread; false everywhere while no main thread is recorded.
bool IsMainThread();
