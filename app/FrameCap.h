// The frame cap of a run (--frames): the run ends once the engine has played that many frames of the
// game.
#pragma once
#include <cstdint>

#include "app/Application.h"

// An idle handler of the main loop that ends the run at the cap. Only a frame step whose clock moved
// counts: one that came round within the clock's millisecond (a window's loop drawing little) played
// none of the game, updated and drew nothing, and would otherwise end a capped run early.
class FrameCapIdleHandler final : public IdleHandler {
public:
    explicit FrameCapIdleHandler(int32_t cap);
    bool OnIdle() override;
    // The frames of the game counted so far.
    int32_t GetPlayedFrames() const { return mPlayed; }

private:
    int32_t mCap;
    int32_t mPlayed = 0;
    // The engine's frame counter when the handler last looked: a frame step ran when it moved.
    int32_t mLastFrame;
};
