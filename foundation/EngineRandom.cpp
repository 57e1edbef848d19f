// The engine's random generator: a 32-bit linear congruential sequence whose bits 16 to 30 are the values;
// and the pick among candidates drawn from it.
#include "foundation/EngineRandom.h"

#include <algorithm>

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

int32_t EngineRandomPick(int32_t count) {
    const float r = float(EngineRandom());
    if (count <= 0)
        return -1;
    const int32_t index = int32_t((float(count - 1) + 1.0f) * (r * kEngineRandomReciprocal));
    return std::min(index, count - 1);
}
