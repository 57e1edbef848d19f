// The frame clock driven by hand: while one of these lives the clock reads a time that only Step moves,
// so frame times are exactly what a test asks for. It starts with a frame of length 0, so nothing is left
// over from the test before.
#pragma once
#include <cstdint>

#include "foundation/FrameTiming.h"

namespace cvtest {

class SteppedFrameClock {
public:
    SteppedFrameClock() {
        FrameClock::Get().SetClock([] { return Milliseconds(); });
        FrameClock::Get().RecordStartTime();
        FrameClock::Get().UpdateFrameTime();
    }
    ~SteppedFrameClock() { FrameClock::Get().SetClock(nullptr); }
    SteppedFrameClock(const SteppedFrameClock&) = delete;
    SteppedFrameClock& operator=(const SteppedFrameClock&) = delete;

    // The next frame lasts `seconds` (the clock clamps long frames as it always does).
    static void Step(float seconds) {
        Milliseconds() += uint32_t(seconds * 1000.0f + 0.5f);
        FrameClock::Get().UpdateFrameTime();
    }

private:
    static uint32_t& Milliseconds() {
        static uint32_t ms = 0;
        return ms;
    }
};

} // namespace cvtest
