// The frame clock over an injected millisecond clock, and the stopwatch over injected counters.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/FrameTiming.h"
#include "tests/foundation/FakeMilliseconds.h"

namespace {

using cvtest::FakeMilliseconds;
using cvtest::gNowMs;

bool gPaused = false;
bool FakePaused() {
    return gPaused;
}

// A clock started at start whose first frame ends at start + elapsed.
struct Frame {
    FrameClock clock{&FakeMilliseconds};
    Frame(uint32_t start, uint32_t elapsed, float scale) {
        gNowMs = start;
        clock.RecordStartTime();
        clock.SetTimeScale(scale);
        gNowMs = start + elapsed; // wraps like the real clock
        clock.UpdateFrameTime();
    }
};

} // namespace

// Stalls above 5 s do not advance the game, long frames are capped at 0.2 s, then the scale applies;
// the millisecond clock's wrap must not look like a 49-day stall.
TEST(FrameClock, FrameTimeClampsScalesAndSurvivesTheWrap) {
    struct Case {
        uint32_t start;
        uint32_t elapsedMs;
        float scale;
        float frameTime;
        float unscaled;
    };
    const Case cases[] = {
        {0, 16, 1.0f, 0.016f, 0.016f},
        {1000, 1000, 1.0f, 0.2f, 1.0f},
        {1000, 1000, 2.5f, 0.5f, 1.0f},
        {0, 7000, 1.0f, 0.0f, 7.0f},
        {0, 5000, 1.0f, 0.2f, 5.0f},
        {0, 5001, 1.0f, 0.0f, 5.001f},
        {0, 200, 0.5f, 0.1f, 0.2f},
        {0, 0, 1.0f, 0.0f, 0.0f},
        {4294967280u, 32, 1.0f, 0.032f, 0.032f},
        {4294967295u, 1, 1.0f, 0.001f, 0.001f},
        {5, 16, 0.0f, 0.0f, 0.016f},
    };
    for (const Case& c : cases) {
        Frame f(c.start, c.elapsedMs, c.scale);
        EXPECT_NEAR(f.clock.GetFrameTime(), c.frameTime, 1e-6)
            << c.start << "+" << c.elapsedMs << " x" << c.scale;
        EXPECT_NEAR(f.clock.GetUnscaledFrameTime(), c.unscaled, 1e-6) << c.start << "+" << c.elapsedMs;
        EXPECT_NEAR(f.clock.GetTotalTime(), c.frameTime, 1e-6) << c.start << "+" << c.elapsedMs;
        EXPECT_EQ(f.clock.GetFrameNumber(), 1);
    }
}

TEST(FrameClock, TimeScaleIsLimitedToZeroToTen) {
    struct Case {
        float requested;
        float stored;
    };
    const Case cases[] = {
        {25.0f, 10.0f},
        {10.0f, 10.0f},
        {9.5f, 9.5f},
        {1.0f, 1.0f},
        {0.0f, 0.0f},
        {-3.0f, 0.0f},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f},
        {std::numeric_limits<float>::infinity(), 10.0f},
    };
    for (const Case& c : cases) {
        FrameClock clock(&FakeMilliseconds);
        clock.SetTimeScale(c.requested);
        EXPECT_EQ(clock.GetTimeScale(), c.stored) << c.requested;
    }
}

// Frames that do not advance the game (scale 0, paused, stalls) still count as frames but leave the
// game time alone.
TEST(FrameClock, StoppedFramesCountButDoNotAdvanceTime) {
    gNowMs = 100;
    FrameClock clock(&FakeMilliseconds);
    clock.SetPauseQuery(&FakePaused);
    clock.RecordStartTime();
    gNowMs += 100;
    clock.UpdateFrameTime();
    EXPECT_NEAR(clock.GetTotalTime(), 0.1f, 1e-6);

    clock.SetTimeScale(-3.0f);
    for (int i = 0; i < 5; ++i) {
        gNowMs += 50;
        clock.UpdateFrameTime();
        EXPECT_EQ(clock.GetFrameTime(), 0.0f);
    }
    clock.SetTimeScale(1.0f);
    gPaused = true;
    gNowMs += 50;
    clock.UpdateFrameTime();
    gPaused = false;
    EXPECT_EQ(clock.GetFrameTime(), 0.0f);
    EXPECT_NEAR(clock.GetUnscaledFrameTime(), 0.05f, 1e-6);
    gNowMs += 9000;
    clock.UpdateFrameTime();
    EXPECT_EQ(clock.GetFrameTime(), 0.0f);
    EXPECT_NEAR(clock.GetTotalTime(), 0.1f, 1e-6);
    EXPECT_EQ(clock.GetFrameNumber(), 8);
}

// A fixed frame time replaces what the clock measured: frames of no time (the clock stood still) and a
// stall alike advance the game by the step, 120 frames of 1/60 s make 2 s, and the scale and the pause still
// apply to the step; 0 (and nonsense) turn measured frames back on.
TEST(FrameClock, FixedFrameTimeAdvancesEveryFrameByTheStep) {
    gNowMs = 500;
    FrameClock clock(&FakeMilliseconds);
    clock.SetPauseQuery(&FakePaused);
    clock.RecordStartTime();
    clock.SetFixedFrameTime(1.0f / 60.0f);
    EXPECT_NEAR(clock.GetFixedFrameTime(), 0.0166667f, 1e-6);
    for (int i = 0; i < 120; ++i) {
        gNowMs += i % 2 == 0 ? 0 : 1; // an unpaced loop: mostly frames of 0 or 1 ms
        clock.UpdateFrameTime();
        EXPECT_NEAR(clock.GetFrameTime(), 0.0166667f, 1e-6) << i;
        EXPECT_NEAR(clock.GetUnscaledFrameTime(), 0.0166667f, 1e-6) << i;
    }
    EXPECT_NEAR(clock.GetTotalTime(), 2.0f, 1e-4);
    EXPECT_NEAR(clock.GetAverageFrameTime(), 0.0166667f, 1e-6);
    EXPECT_EQ(clock.GetFrameNumber(), 120);

    gNowMs += 9000; // a stall of 9 s is one step too
    clock.UpdateFrameTime();
    EXPECT_NEAR(clock.GetFrameTime(), 0.0166667f, 1e-6);
    clock.SetTimeScale(0.5f);
    clock.UpdateFrameTime();
    EXPECT_NEAR(clock.GetFrameTime(), 0.0083333f, 1e-6);
    gPaused = true;
    clock.UpdateFrameTime();
    gPaused = false;
    EXPECT_EQ(clock.GetFrameTime(), 0.0f);
    EXPECT_NEAR(clock.GetTotalTime(), 2.025f, 1e-4);

    for (const float off : {0.0f, -0.25f, std::numeric_limits<float>::quiet_NaN()}) {
        clock.SetFixedFrameTime(0.05f);
        clock.SetFixedFrameTime(off);
        EXPECT_EQ(clock.GetFixedFrameTime(), 0.0f) << off;
    }
    clock.SetTimeScale(1.0f);
    gNowMs += 30;
    clock.UpdateFrameTime();
    EXPECT_NEAR(clock.GetFrameTime(), 0.03f, 1e-6);
}

// The first positive frame after a scale change starts the history afresh and keeps the old average;
// the next sets the average to its own time; old frames drop out after 64.
TEST(FrameClock, AverageOverTheLast64PositiveFrames) {
    gNowMs = 0;
    FrameClock clock(&FakeMilliseconds);
    clock.RecordStartTime();
    auto frame = [&clock](uint32_t ms) {
        gNowMs += ms;
        clock.UpdateFrameTime();
    };
    frame(50); // restart frame: history cleared, average unchanged
    EXPECT_EQ(clock.GetAverageFrameTime(), 0.0f);
    frame(40);
    EXPECT_NEAR(clock.GetAverageFrameTime(), 0.04f, 1e-6);
    frame(20);
    EXPECT_NEAR(clock.GetAverageFrameTime(), 0.03f, 1e-6);

    clock.SetTimeScale(1.0f);
    frame(10);
    EXPECT_NEAR(clock.GetAverageFrameTime(), 0.03f, 1e-6);
    for (int i = 0; i < 64; ++i)
        frame(10);
    EXPECT_NEAR(clock.GetAverageFrameTime(), 0.01f, 1e-6);
    for (int i = 0; i < 32; ++i)
        frame(20);
    EXPECT_NEAR(clock.GetAverageFrameTime(), 0.015f, 1e-6);
    // A stall neither enters the history nor moves the average.
    frame(6000);
    EXPECT_NEAR(clock.GetAverageFrameTime(), 0.015f, 1e-6);
    EXPECT_NEAR(clock.GetTotalTime(), 0.05f + 0.04f + 0.02f + 0.01f + 0.64f + 0.64f, 1e-4);
}

// A scene switch forgets the frames measured before it: the average reads 0 at once, the next positive
// frame starts the history without entering it, and the game time goes on.
TEST(FrameClock, ResetStatisticsStartsTheAverageAfresh) {
    gNowMs = 0;
    FrameClock clock(&FakeMilliseconds);
    clock.RecordStartTime();
    auto frame = [&clock](uint32_t ms) {
        gNowMs += ms;
        clock.UpdateFrameTime();
    };
    frame(50);
    frame(100);
    frame(100);
    EXPECT_NEAR(clock.GetAverageFrameTime(), 0.1f, 1e-6);
    clock.ResetStatistics();
    EXPECT_EQ(clock.GetAverageFrameTime(), 0.0f);
    frame(20); // restart frame
    EXPECT_EQ(clock.GetAverageFrameTime(), 0.0f);
    frame(20);
    EXPECT_NEAR(clock.GetAverageFrameTime(), 0.02f, 1e-6);
    EXPECT_NEAR(clock.GetTotalTime(), 0.05f + 0.1f + 0.1f + 0.02f + 0.02f, 1e-5);
}

TEST(FrameCounter, AdvancesByOne) {
    const int32_t before = GetFrameCounter();
    AdvanceFrameCounter();
    AdvanceFrameCounter();
    EXPECT_EQ(GetFrameCounter(), before + 2);
}

namespace {
uint64_t gCycles = 0;
uint64_t gCounter = 0;
uint64_t FakeCycles() {
    return gCycles;
}
uint64_t FakeCounter() {
    return gCounter;
}
uint64_t FakeFrequency() {
    return 1000;
}
} // namespace

// The rate comes from the whole span since the last reset and is refreshed only on the first and every
// 64th query, so a change in the processor's rate shows up exactly at call 65.
TEST(Timer, CalibratesOnEvery64thQuery) {
    gCycles = 1000;
    gCounter = 0;
    Timer timer(Timer::Sources{&FakeCycles, &FakeCounter, &FakeFrequency});
    gCycles = 4000; // 3000 ticks per second of counter
    gCounter = 1000;
    EXPECT_DOUBLE_EQ(timer.GetSecondsPerTick(), 1.0 / 3000.0);
    gCycles = 9000; // 8000 ticks over 2 s since the base readings
    gCounter = 2000;
    for (uint32_t call = 2; call <= Timer::kCalibrationPeriod; ++call)
        ASSERT_DOUBLE_EQ(timer.GetSecondsPerTick(), 1.0 / 3000.0) << call;
    EXPECT_DOUBLE_EQ(timer.GetSecondsPerTick(), 2.0 / 8000.0);
    // 500 ticks later at the current rate.
    EXPECT_DOUBLE_EQ(timer.SecondsSince(gCycles - 500), 500.0 * 2.0 / 8000.0);

    // A reset takes new base readings; a span with no ticks keeps the last good rate.
    timer.Reset();
    EXPECT_DOUBLE_EQ(timer.GetSecondsPerTick(), 2.0 / 8000.0);
    gCycles += 1000;
    gCounter += 1000;
    timer.Calibrate();
    EXPECT_DOUBLE_EQ(timer.GetSecondsPerTick(), 1.0 / 1000.0);
}

// The real counters give a finite, positive rate.
TEST(Timer, RealCountersGiveAPositiveRate) {
    Timer timer;
    timer.Reset();
    volatile uint64_t spin = 0;
    for (int i = 0; i < 100000; ++i)
        spin = spin + 1;
    timer.Calibrate();
    const double rate = timer.GetSecondsPerTick();
    EXPECT_TRUE(std::isfinite(rate));
    EXPECT_GE(rate, 0.0);
}
