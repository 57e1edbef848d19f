// The frame driver's fixed choices: the pass masks of the main scene and of the other scenes, the steps
// of the main scene (mask, fixed colour targets, clear) and the camera stillness test with its countdown
// of frames since the camera last jumped (it takes the camera's delay request; it does not hold back
// motion blur, which the post-effect decision rebuilds each frame from the camera).
#pragma once
#include <cstdint>

#include "foundation/Vector.h"

class RenderCamera;

// Every scene but the main one draws kinds 1 and 3.
inline constexpr uint32_t kOtherSceneMask = 0xA;
// Render-to-texture views and the overlay draw kind 3.
inline constexpr uint32_t kMainColorMask = 0x8;

// The main scene's mask for the effect quality and the after-effect flag word (eAfterEffect_* bits) (high:
// kinds 0 and 3 plus what the queued after effects need; low: kinds 1 and 3).
uint32_t ChooseMainSceneMask(bool highQuality, uint32_t afterEffectFlags);

enum FrameStepClear : int32_t {
    eStepClear_Black = 0,      // (0, 0, 0, 0)
    eStepClear_Glow = 1,       // the scene's glow clear colour
    eStepClear_Background = 2, // the render surface's clear colour
};

struct FrameStep {
    static constexpr int32_t kMaxTargets = 2;
    uint32_t mMask = 0; // 0: the step never draws
    int32_t mTargets[kMaxTargets] = {-1, -1};
    int32_t mClear = eStepClear_Black;
};
inline constexpr int32_t kFrameStepCount = 9;
// The step's mask and targets on a device with or without depth read-back (without it, step 1 also
// writes the linear depth) at an effect quality (low quality: step 1 has no colour target).
FrameStep GetFrameStep(int32_t step, bool depthReadBack, bool highQuality);

// Whether the active camera stood still since the last frame, and the countdown of frames since it last
// moved. Module state of the frame driver; main thread only.
class CameraStillness {
public:
    // Frames the countdown restarts at after a move.
    static constexpr int32_t kCountdownFrames = 10;

    // The test for this frame's camera (none: not still); frameTime in seconds.
    bool Test(RenderCamera* camera, float frameTime);
    // Test, then the countdown: restarted on a move, counted down while still. Answers the test.
    bool Update(RenderCamera* camera, float frameTime);
    int32_t GetCountdown() const { return mCountdown; }

private:
    uint32_t mCameraId = 0;
    Vector3 mPosition;
    Vector3 mForward;
    int32_t mCountdown = 0;
};
