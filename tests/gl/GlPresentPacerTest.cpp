// The waits that hold a window's presents to its display's rate where the driver's swap does not: a swap
// that came early waits out the period, one that came late goes at once and starts a new period.
#include "platform/graphics/gl/GlPresentPacer.h"

#include <gtest/gtest.h>

namespace {

using platform::gl::GlPresentPacer;

// Swap times in microseconds against the waits they get, at 50 Hz (20000 us a refresh). A pacer that
// measured from the swap instead of from the end of its wait would drift; one that made up for a late
// frame would hurry the ones after it.
TEST(GlPresentPacer, WaitsOutThePeriod) {
    struct Step {
        uint64_t swapEnd;
        uint64_t wait;
    };
    const Step steps[] = {
        {1000, 0},       // the first present goes at once
        {1500, 19500},   // a swap that did not wait for the display: the rest of the period
        {41600, 0},      // came a little after its period ended (41000): no wait
        {61000, 600},    // the next period ends 20000 after the last present, at 61600
        {81600, 0},      // a swap that waited for the refresh itself lands on the period: nothing more
        {110000, 0},     // a slow frame goes at once...
        {111000, 19000}, // ...and the period starts again from it
    };
    GlPresentPacer pacer(50);
    EXPECT_EQ(pacer.GetPeriodMicroseconds(), 20000u);
    for (const Step& step : steps)
        EXPECT_EQ(pacer.AfterSwap(step.swapEnd), step.wait) << step.swapEnd;
}

// A display that does not say its rate is taken for 60 Hz.
TEST(GlPresentPacer, UnknownRateIsSixtyHertz) {
    EXPECT_EQ(GlPresentPacer(0).GetPeriodMicroseconds(), 16666u);
    EXPECT_EQ(GlPresentPacer(144).GetPeriodMicroseconds(), 6944u);
}

} // namespace
