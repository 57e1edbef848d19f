// The engine's one random generator: values 0 to 32767, shared by the engine's random picks and the
// scripts' math.random, so that one seed makes a whole run repeat (tests seed it).
#pragma once
#include <cstdint>

inline constexpr int32_t kEngineRandomMax = 32767;

// The next value, 0 to kEngineRandomMax. Main thread only.
int32_t EngineRandom();
// Starts the sequence again from the seed (1 at start).
void EngineSeedRandom(uint32_t seed);
