// Time and chance from scripts: the frame clock's readings, the time scale with its clamping and the
// restarted average, the stopwatch rows, the random numbers shared with math.random, the heap budget and
// a full collection.
#include "foundation/FrameTiming.h"
#include "script/ScriptManager.h"
#include "tests/scriptapi/ScriptApiFixture.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace cvtest {
namespace {

class TimeFunctions : public ScriptApiTest {
protected:
    // The engine clock outlives each test: the frames earlier tests measured leave its average.
    TimeFunctions() { FrameClock::Get().ResetStatistics(); }
    ~TimeFunctions() override { FrameClock::Get().SetTimeScale(1.0f); }
    static float Number(const std::string& code) { return std::strtof(Eval(code).c_str(), nullptr); }
    // The distinct results of many calls of the expression.
    static std::set<std::string> Draws(const std::string& expression) {
        std::set<std::string> seen;
        for (int i = 0; i < 300; ++i)
            seen.insert(Eval("return " + expression));
        return seen;
    }
};

} // namespace

// Each frame of the test clock lasts 0.1 s.
TEST_F(TimeFunctions, FrameClockReadings) {
    const float start = Number("return GetFrameNumber()");
    RunFrames(3);
    EXPECT_EQ(Number("return GetFrameNumber()") - start, 3.0f);
    EXPECT_FLOAT_EQ(Number("return GetFrameTime()"), 0.1f);
    EXPECT_FLOAT_EQ(Number("return GetAverageFrameTime()"), 0.1f);
    EXPECT_GE(Number("return GetTotalTime()"), 0.3f - 1e-5f);
}

// Below 0 and not a number give 0, 10 and more give 10; the average then counts only later frames.
TEST_F(TimeFunctions, TimeScaleIsClampedAndRestartsTheAverage) {
    struct Case {
        const char* argument;
        float scale;
    };
    const Case cases[] = {{"-1", 0.0f},  {"0/0", 0.0f}, {"25", 10.0f}, {"10", 10.0f},
                          {"0.5", 0.5f}, {"", 0.0f},    {"'2'", 2.0f}, {"1/0", 10.0f}};
    for (const Case& c : cases) {
        EXPECT_EQ(Eval(std::string("return select('#', SetTimeScale(") + c.argument + "))"), "0")
            << c.argument;
        EXPECT_EQ(FrameClock::Get().GetTimeScale(), c.scale) << c.argument;
    }
    Eval("SetTimeScale(1)");
    RunFrames(3);
    EXPECT_FLOAT_EQ(Number("return GetAverageFrameTime()"), 0.1f);
    Eval("SetTimeScale(0.5)");
    // The first frame after the call starts the average afresh (and keeps the old value meanwhile);
    // without the restart the three frames before would still count: (0.3 + 0.1) / 5.
    RunFrames(2);
    EXPECT_FLOAT_EQ(Number("return GetFrameTime()"), 0.05f);
    EXPECT_FLOAT_EQ(Number("return GetAverageFrameTime()"), 0.05f);
}

// The stopwatch rows give their arguments back before their reading.
TEST_F(TimeFunctions, StopwatchKeepsItsArguments) {
    EXPECT_EQ(Eval("return select('#', PerfReset(1, 2))"), "2");
    EXPECT_EQ(Eval("return select('#', PerfElapsed(7))"), "2");
    EXPECT_EQ(Eval("local a, s = PerfElapsed(7) return a"), "7");
    EXPECT_EQ(Eval("local a, s = PerfElapsed(7) return tostring(s >= 0)"), "true");
    EXPECT_EQ(Eval("local s = PerfElapsedAndReset() local t = PerfElapsedAndReset() "
                   "return tostring(s >= 0 and t >= 0)"),
              "true");
    EXPECT_EQ(Eval("return type(select(3, PerfElapsedAndReset('a', 'b')))"), "number");
}

// Seed 42 starts the generator's sequence 175, 400, 17869 (of 32767): the same whatever draws it, so
// math.random follows the same seed.
TEST_F(TimeFunctions, SeedRepeatsASequenceSharedWithMathRandom) {
    EXPECT_EQ(Eval("return select('#', RandomSeed(42))"), "0");
    EXPECT_FLOAT_EQ(Number("return RandomFloat(0, 1)"), 175.0f / 32767.0f);
    EXPECT_FLOAT_EQ(Number("return RandomFloat(0, 32767)"), 400.0f);
    EXPECT_EQ(Eval("RandomSeed(42.9) return RandomInt(0, 32766)"), "175");
    const std::string sequence = "local t = {} for i = 1, 5 do t[i] = RandomInt(1, 1000) end "
                                 "return table.concat(t, ',')";
    const std::string first = Eval("RandomSeed(42) " + sequence);
    EXPECT_EQ(Eval("RandomSeed(42) " + sequence), first);
    EXPECT_EQ(Eval("math.randomseed(42) " + sequence), first);
    EXPECT_EQ(Eval("RandomSeed(42) local a = math.random() RandomSeed(42) return a == RandomFloat(0, 1)"),
              "true");
    // A seed of 0 is the clock's: another sequence than seed 0 of the generator itself would give.
    EXPECT_EQ(Eval("RandomSeed(0) return type(RandomInt(1, 10))"), "number");
}

// A seed keeps the low 32 bits of its whole part; one past 64 bits takes the largest 64-bit value's
// (all 32 low bits set, as -1's), so a huge seed repeats a sequence like any other instead of falling to
// the clock.
TEST_F(TimeFunctions, SeedsPastThirtyTwoBitsKeepTheirLowBits) {
    const std::string sequence = " local t = {} for i = 1, 5 do t[i] = RandomInt(1, 1000) end "
                                 "return table.concat(t, ',')";
    struct Case {
        const char* seed;
        const char* same;
    };
    const Case cases[] = {
        {"4294967808", "512"},
        {"1e30", "-1"},
        {"9223372036854775808", "-1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(std::string("RandomSeed(") + c.seed + ")" + sequence),
                  Eval(std::string("RandomSeed(") + c.same + ")" + sequence))
            << c.seed;
}

// Whole bounds toward zero in either order, both included; below zero every value is drawn too (the
// draw rounds down, so the lowest bound is not left to a single value of the generator).
TEST_F(TimeFunctions, RandomIntBounds) {
    Eval("RandomSeed(7)");
    EXPECT_EQ(Draws("RandomInt(5, 2)"), (std::set<std::string>{"2", "3", "4", "5"}));
    EXPECT_EQ(Draws("RandomInt(3, 3)"), (std::set<std::string>{"3"}));
    EXPECT_EQ(Draws("RandomInt(1.9, 4.2)"), (std::set<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(Draws("RandomInt(-2.7, 0)"), (std::set<std::string>{"-2", "-1", "0"}));
    EXPECT_EQ(Draws("RandomInt()"), (std::set<std::string>{"0"}));
}

TEST_F(TimeFunctions, RandomFloatBounds) {
    Eval("RandomSeed(9)");
    EXPECT_EQ(Draws("RandomFloat(1, 1)"), (std::set<std::string>{"1"}));
    for (int i = 0; i < 200; ++i) {
        const float up = Number("return RandomFloat(2, 3)");
        EXPECT_GE(up, 2.0f);
        EXPECT_LE(up, 3.0f);
        const float down = Number("return RandomFloat(0.5, -0.5)");
        EXPECT_GE(down, -0.5f);
        EXPECT_LE(down, 0.5f);
    }
}

// The budget lies between 512 MB and 1 GB; a collection runs once per call, the arguments come back.
TEST_F(TimeFunctions, HeapAndCollection) {
    const float megabytes = Number("return GetHeapSizeMB()");
    EXPECT_GE(megabytes, 512.0f);
    EXPECT_LE(megabytes, 1024.0f);
    const uint32_t before = ScriptManager::GetCollectionStats().mFullCollections;
    EXPECT_EQ(Eval("local a, b = GarbageCollect(1, 'x') return a .. b"), "1x");
    EXPECT_EQ(ScriptManager::GetCollectionStats().mFullCollections, before + 1);
}

} // namespace cvtest
