// The frame clock, the engine frame counter and the cycle-counter stopwatch.
#include "foundation/FrameTiming.h"

#include <atomic>

#include "platform/Clock.h"

FrameClock::FrameClock(MillisecondClock clock) : mClock(clock ? clock : &platform::GetMilliseconds) {}

FrameClock& FrameClock::Get() {
    static FrameClock sClock;
    return sClock;
}

void FrameClock::SetClock(MillisecondClock clock) {
    mClock = clock ? clock : &platform::GetMilliseconds;
}

void FrameClock::SetFixedFrameTime(float seconds) {
    // Written so that NaN also lands on 0.
    mFixedFrameTime = seconds > 0.0f ? seconds : 0.0f;
}

void FrameClock::RecordStartTime() {
    mLastReading = mClock();
}

void FrameClock::SetTimeScale(float scale) {
    // Written so that NaN also lands on 0.
    if (!(scale > 0.0f))
        scale = 0.0f;
    else if (scale > kMaxTimeScale)
        scale = kMaxTimeScale;
    mTimeScale = scale;
    mbRestart = true;
}

void FrameClock::ResetStatistics() {
    for (float& h : mHistory)
        h = 0.0f;
    mAverageFrameTime = 0.0f;
    mbRestart = true;
}

void FrameClock::UpdateFrameTime() {
    // Wraps instead of overflowing after 2^31 frames.
    mFrameNumber = static_cast<int32_t>(static_cast<uint32_t>(mFrameNumber) + 1u);
    const uint32_t now = mClock();
    // Unsigned difference: the 32-bit wrap of the millisecond clock costs nothing.
    const float measured = static_cast<float>(now - mLastReading) * 0.001f;
    mLastReading = now;
    const float elapsed = mFixedFrameTime > 0.0f ? mFixedFrameTime : measured;
    mUnscaledFrameTime = elapsed;

    float clamped = elapsed;
    if (clamped > kStallSeconds)
        clamped = 0.0f;
    else if (clamped > kMaxFrameSeconds)
        clamped = kMaxFrameSeconds;
    mFrameTime = clamped * mTimeScale;
    if (mPauseQuery && mPauseQuery())
        mFrameTime = 0.0f;

    if (!(mFrameTime > 0.0f))
        return;
    if (mbRestart) {
        // After a change of scale the old frames would mislead the average: start afresh (the average
        // keeps its value for this one frame).
        for (float& h : mHistory)
            h = 0.0f;
        mbRestart = false;
    } else {
        mHistory[static_cast<uint32_t>(mFrameNumber) % kHistorySize] = mFrameTime;
        float sum = 0.0f;
        int32_t n = 0;
        for (const float h : mHistory) {
            if (h > 0.0f) {
                sum += h;
                ++n;
            }
        }
        mAverageFrameTime = n > 0 ? sum / static_cast<float>(n) : 0.0f;
    }
    mTotalTime += mFrameTime;
}

void RecordStartTime() {
    FrameClock::Get().RecordStartTime();
}
void UpdateFrameTime() {
    FrameClock::Get().UpdateFrameTime();
}
void ResetFrameStatistics() {
    FrameClock::Get().ResetStatistics();
}

namespace {
std::atomic<int32_t> sFrameCounter{0};
} // namespace

int32_t GetFrameCounter() {
    return sFrameCounter.load(std::memory_order_relaxed);
}
void AdvanceFrameCounter() {
    sFrameCounter.fetch_add(1, std::memory_order_relaxed);
}

namespace {
Timer::Sources Complete(const Timer::Sources& s) {
    return Timer::Sources{
        s.mCycleCounter ? s.mCycleCounter : &platform::ReadCycleCounter,
        s.mCounter ? s.mCounter : &platform::GetHighResCounter,
        s.mCounterFrequency ? s.mCounterFrequency : &platform::GetHighResFrequency,
    };
}
} // namespace

Timer::Timer() : Timer(Sources{nullptr, nullptr, nullptr}) {}

Timer::Timer(const Sources& sources) : mSources(Complete(sources)) {
    TakeBaseReadings();
}

Timer& Timer::Get() {
    static Timer sTimer;
    return sTimer;
}

namespace {
// The engine's stopwatch takes its base readings at load, so that its first calibration already spans
// the whole start-up.
Timer& sTimerAtLoad = Timer::Get();
} // namespace

void Timer::TakeBaseReadings() {
    mBaseTicks = mSources.mCycleCounter();
    if (mSecondsPerCount == 0.0) {
        const uint64_t frequency = mSources.mCounterFrequency();
        mSecondsPerCount = frequency ? 1.0 / static_cast<double>(frequency) : 0.0;
    }
    mBaseSeconds = static_cast<double>(mSources.mCounter()) * mSecondsPerCount;
}

void Timer::Reset() {
    TakeBaseReadings();
    Calibrate();
}

void Timer::Calibrate() {
    const uint64_t frequency = mSources.mCounterFrequency();
    if (frequency)
        mSecondsPerCount = 1.0 / static_cast<double>(frequency);
    const uint64_t ticks = mSources.mCycleCounter();
    const double seconds = static_cast<double>(mSources.mCounter()) * mSecondsPerCount;
    // No tick since the base readings gives no rate: keep the one we have rather than divide by 0.
    if (ticks == mBaseTicks)
        return;
    mSecondsPerTick = (seconds - mBaseSeconds) / static_cast<double>(ticks - mBaseTicks);
}

double Timer::GetSecondsPerTick() {
    if (mCallCount++ % kCalibrationPeriod == 0)
        Calibrate();
    return mSecondsPerTick;
}
