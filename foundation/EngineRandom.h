// The engine's one random generator: values 0 to 32767, shared by the engine's random picks and the
// scripts' math.random, so that one seed makes a whole run repeat (tests seed it).
#pragma once
#include <cstdint>

inline constexpr int32_t kEngineRandomMax = 32767;
// 1 / kEngineRandomMax as single precision has it (bits 0x38000100): a value times this is a fraction
// from 0 to 1, both ends included.
inline constexpr float kEngineRandomReciprocal = 3.0518509e-05f;

// The next value, 0 to kEngineRandomMax. Main thread only.
int32_t EngineRandom();
// Starts the sequence again from the seed (1 at start).
void EngineSeedRandom(uint32_t seed);
// One of `count` candidates (0 to count - 1) from the next value, as the engine's random picks draw it:
// the value scaled to 0..1 by the reciprocal of the largest, times the count, truncated, in single
// precision; the largest value, which scales to the count itself, picks the last. A value is drawn
// whatever the count; -1 when the count is 0 or less.
int32_t EngineRandomPick(int32_t count);
