// Counting the frames of the game a capped run plays.
#include "app/FrameCap.h"

#include "foundation/FrameTiming.h"

FrameCapIdleHandler::FrameCapIdleHandler(int32_t cap) : mCap(cap), mLastFrame(GetFrameCounter()) {}

bool FrameCapIdleHandler::OnIdle() {
    const int32_t frame = GetFrameCounter();
    // Paused, the loop runs no frame step; a step whose clock stood still played nothing.
    if (frame != mLastFrame) {
        mLastFrame = frame;
        if (FrameClock::Get().GetUnscaledFrameTime() > 0.0f)
            ++mPlayed;
    }
    if (mPlayed >= mCap)
        Application::RequestQuit();
    return false;
}
