// The engine's clocks: the frame clock (clamped, scaled frame time and its averages), the engine frame
// counter, and the cycle-counter stopwatch `Timer` with its periodic recalibration.
#pragma once
#include <cstdint>

// Milliseconds of a clock that wraps at 2^32.
using MillisecondClock = uint32_t (*)();
// True while the game must not advance.
using PauseQuery = bool (*)();

class FrameClock {
public:
    static constexpr int32_t kHistorySize = 64;
    // A stall longer than this does not advance the game at all.
    static constexpr float kStallSeconds = 5.0f;
    // Otherwise no frame advances the game by more than this.
    static constexpr float kMaxFrameSeconds = 0.2f;
    static constexpr float kMaxTimeScale = 10.0f;

    // clock null: the operating system's millisecond clock.
    explicit FrameClock(MillisecondClock clock = nullptr);

    // The engine's one frame clock.
    static FrameClock& Get();

    void SetClock(MillisecondClock clock);
    void SetPauseQuery(PauseQuery query) { mPauseQuery = query; }
    // A fixed frame time: every frame then advances the game by `seconds` (before the scale and the
    // pause apply) whatever the clock measured, so a run that nothing paces (headless) plays the same
    // frames of the same length on every machine. 0 (or anything not positive): measured frames again.
    void SetFixedFrameTime(float seconds);
    // The fixed frame time in seconds; 0 while frames are measured.
    float GetFixedFrameTime() const { return mFixedFrameTime; }

    // The first update measures from here.
    void RecordStartTime();
    // Once per frame: frame number, measured and clamped time, scale, pause, history and total.
    void UpdateFrameTime();
    // Clamped to 0..10; the next positive frame starts the averages afresh.
    void SetTimeScale(float scale);
    // Forgets the frames measured so far: the average reads 0 and the next positive frame starts it
    // afresh (a scene switch, whose loading frames would mislead it). The total time is kept.
    void ResetStatistics();

    int32_t GetFrameNumber() const { return mFrameNumber; }
    float GetFrameTime() const { return mFrameTime; }
    float GetUnscaledFrameTime() const { return mUnscaledFrameTime; }
    float GetAverageFrameTime() const { return mAverageFrameTime; }
    float GetTotalTime() const { return mTotalTime; }
    float GetTimeScale() const { return mTimeScale; }

private:
    MillisecondClock mClock;
    PauseQuery mPauseQuery = nullptr;
    int32_t mFrameNumber = 0;
    float mFrameTime = 0.0f;
    float mUnscaledFrameTime = 0.0f;
    float mAverageFrameTime = 0.0f;
    float mHistory[kHistorySize] = {};
    float mTotalTime = 0.0f;
    float mTimeScale = 1.0f;
    float mFixedFrameTime = 0.0f;
    bool mbRestart = true;
    uint32_t mLastReading = 0;
};

// The engine clock's operations, as the start-up, the main loop and a scene switch call them.
void RecordStartTime();
void UpdateFrameTime();
void ResetFrameStatistics();

// The engine frame counter: raised once per engine frame by the main loop; resource records keep the
// value of their last use.
int32_t GetFrameCounter();
void AdvanceFrameCounter();

// Converts cycle-counter ticks to seconds, calibrated against the high-resolution counter over the
// whole time since the last reset and recalibrated on every 64th query.
class Timer {
public:
    struct Sources {
        uint64_t (*mCycleCounter)();
        uint64_t (*mCounter)();
        uint64_t (*mCounterFrequency)();
    };
    static constexpr uint32_t kCalibrationPeriod = 64;

    // Takes the base readings from the operating system's counters.
    Timer();
    // Takes them from injected counters (a null entry falls back to the operating system's).
    explicit Timer(const Sources& sources);

    // The engine's one stopwatch.
    static Timer& Get();

    // New base readings, then a calibration: after the application was paused.
    void Reset();
    void Calibrate();
    // Recalibrates on the first and then every 64th call.
    double GetSecondsPerTick();
    uint64_t ReadTicks() const { return mSources.mCycleCounter(); }
    // Seconds since startTicks (the tick difference is taken unsigned).
    double SecondsSince(uint64_t startTicks) {
        return static_cast<double>(ReadTicks() - startTicks) * GetSecondsPerTick();
    }

private:
    void TakeBaseReadings();

    Sources mSources;
    uint64_t mBaseTicks = 0;
    double mBaseSeconds = 0.0;
    double mSecondsPerCount = 0.0;
    double mSecondsPerTick = 0.0;
    uint32_t mCallCount = 0;
};
