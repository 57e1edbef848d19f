// The engine's random generator: its sequence from a seed, its range, a seed starting it again, and the
// pick among candidates drawn from it.
#include "foundation/EngineRandom.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int32_t> Draw(int count) {
    std::vector<int32_t> values;
    for (int i = 0; i < count; ++i)
        values.push_back(EngineRandom());
    return values;
}

// The classic sequence of seed 1; seeding again repeats it, another seed gives another sequence.
TEST(EngineRandom, SequenceOfASeed) {
    EngineSeedRandom(1);
    EXPECT_EQ(Draw(5), (std::vector<int32_t>{41, 18467, 6334, 26500, 19169}));
    EngineSeedRandom(1);
    EXPECT_EQ(EngineRandom(), 41);
    EngineSeedRandom(2);
    EXPECT_NE(EngineRandom(), 41);
}

// Every value lies in 0..32767, and both ends are reached.
TEST(EngineRandom, ValuesSpanTheRange) {
    EngineSeedRandom(7);
    int32_t lowest = 32767;
    int32_t highest = 0;
    for (int i = 0; i < 200000; ++i) {
        const int32_t value = EngineRandom();
        ASSERT_GE(value, 0);
        ASSERT_LE(value, 32767);
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    }
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(highest, 32767);
}

// A pick scales the drawn value to the count and truncates, in single precision: values just below a
// step stay below it, the largest value (which scales to the count itself) picks the last candidate, and
// no candidates give -1 after a value was drawn. The seeds make the next value the one named.
TEST(EngineRandom, PickAmongCandidates) {
    struct Case {
        uint32_t seed;
        int32_t value;
        int32_t count;
        int32_t pick;
    };
    const Case cases[] = {
        {2708534849u, 0, 4, 0},      {270267969u, 8191, 4, 0},   {3782276673u, 16384, 4, 2},
        {1344009793u, 24575, 3, 2},  {4028364353u, 32767, 4, 3}, {4028364353u, 32767, 1, 0},
        {4028364353u, 32767, 0, -1},
    };
    for (const Case& c : cases) {
        EngineSeedRandom(c.seed);
        EXPECT_EQ(EngineRandom(), c.value) << c.seed;
        EngineSeedRandom(c.seed);
        EXPECT_EQ(EngineRandomPick(c.count), c.pick) << c.value << " of " << c.count;
        EngineSeedRandom(c.seed);
        EngineRandomPick(c.count);
        EXPECT_NE(EngineRandom(), c.value) << "the pick drew its value";
    }
}

} // namespace
