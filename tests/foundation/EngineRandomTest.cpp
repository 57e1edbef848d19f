// The engine's random generator: its sequence from a seed, its range, and a seed starting it again.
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

} // namespace
