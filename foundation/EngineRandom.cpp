// The engine's random generator: a 32-bit linear congruential sequence whose bits 16 to 30 are the values.
#include "foundation/EngineRandom.h"

namespace {

constexpr uint32_t kMultiplier = 214013u;
constexpr uint32_t kIncrement = 2531011u;
constexpr int kValueShift = 16;
constexpr uint32_t kInitialSeed = 1u;

uint32_t gState = kInitialSeed;

} // namespace

int32_t EngineRandom() {
    gState = gState * kMultiplier + kIncrement;
    return int32_t((gState >> kValueShift) & uint32_t(kEngineRandomMax));
}

void EngineSeedRandom(uint32_t seed) {
    gState = seed;
}
