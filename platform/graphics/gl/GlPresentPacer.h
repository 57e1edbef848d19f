// One present per display refresh where the driver's swap does not wait for the refresh itself (no swap
// interval offered, or a drawable that is never shown, as under SDL's offscreen driver): after a swap that
// came less than a refresh period after the one before, the window waits out the rest of the period. A
// swap that does wait for the refresh comes a period after the previous one and waits no longer.
#pragma once
#include <cstdint>

namespace platform::gl {

class GlPresentPacer {
public:
    // Assumed when the display does not say its rate.
    static constexpr uint32_t kDefaultRefreshHz = 60;

    // refreshHz 0: unknown.
    explicit GlPresentPacer(uint32_t refreshHz);

    // After a swap that ended at `now` (microseconds of a steady clock): how long to wait before the
    // next frame may begin. The wait counts as part of this present: the next period starts at its end.
    uint64_t AfterSwap(uint64_t nowMicroseconds);
    uint64_t GetPeriodMicroseconds() const { return mPeriod; }

private:
    uint64_t mPeriod;
    // When the last present ended (its wait included); none before the first.
    uint64_t mLastPresent = 0;
    bool mbPresented = false;
};

} // namespace platform::gl
