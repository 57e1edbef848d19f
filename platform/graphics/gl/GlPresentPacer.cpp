// Waits that hold presents to the display's refresh rate.
#include "platform/graphics/gl/GlPresentPacer.h"

namespace platform::gl {

namespace {
constexpr uint64_t kMicrosecondsPerSecond = 1000000;
} // namespace

GlPresentPacer::GlPresentPacer(uint32_t refreshHz)
    : mPeriod(kMicrosecondsPerSecond / (refreshHz ? refreshHz : kDefaultRefreshHz)) {}

uint64_t GlPresentPacer::AfterSwap(uint64_t now) {
    const uint64_t due = mLastPresent + mPeriod;
    if (!mbPresented || now >= due) {
        // A frame that took a period or longer goes at once, and the next period starts now: a slow frame
        // is never made up for by hurried ones after it.
        mbPresented = true;
        mLastPresent = now;
        return 0;
    }
    mLastPresent = due;
    return due - now;
}

} // namespace platform::gl
