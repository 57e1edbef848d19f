// The frame driver's pass masks, the main scene's steps and the camera stillness test.
#include "tests/render/FrameDriverFixture.h"
#include "tests/render/ParameterSinkRecorder.h"

#include "render/frame/AfterEffects.h"
#include "render/frame/FramePasses.h"

#include <gtest/gtest.h>

namespace cvtest {
namespace {

// The main scene's mask by quality and queued after effects: dim selection excludes the glow kinds.
TEST(FramePasses, MainSceneMask) {
    struct Case {
        bool hq;
        uint32_t flags;
        uint32_t mask;
    };
    const Case cases[] = {
        {false, eAfterEffect_Glow | eAfterEffect_MotionBlur, 0xA},
        {true, 0, 0xD},
        {true, eAfterEffect_MotionBlur, 0x1D},
        {true, eAfterEffect_Glow, 0xAD},
        {true, eAfterEffect_Glow | eAfterEffect_DimSelection, 0x10D},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseMainSceneMask(c.hq, c.flags), c.mask) << c.hq << " " << c.flags;
}

// Steps, their masks and fixed targets; steps 0, 4, 6 and 7 never draw; in low quality the colour step
// also draws the render masks of kind 1.
TEST(FramePasses, Steps) {
    struct Case {
        int32_t step;
        bool readBack, hq;
        uint32_t mask;
        int32_t target0, target1, clear;
    };
    const Case cases[] = {
        {0, true, true, 0, -1, -1, eStepClear_Black},
        {1, true, true, 0x1, 13, -1, eStepClear_Black},
        {1, false, true, 0x1, 13, 14, eStepClear_Black},
        {1, false, false, 0x1, -1, -1, eStepClear_Black},
        {2, true, true, 0x10, 25, -1, eStepClear_Black},
        {3, true, true, 0x4, 21, -1, eStepClear_Black},
        {4, true, true, 0, -1, -1, eStepClear_Black},
        {5, true, true, 0xA0, 7, -1, eStepClear_Glow},
        {6, true, true, 0, -1, -1, eStepClear_Black},
        {7, true, true, 0, -1, -1, eStepClear_Black},
        {8, true, true, 0x8, 0, -1, eStepClear_Background},
        {8, true, false, 0xA, 0, -1, eStepClear_Background},
    };
    for (const Case& c : cases) {
        const FrameStep s = GetFrameStep(c.step, c.readBack, c.hq);
        EXPECT_EQ(s.mMask, c.mask) << c.step;
        EXPECT_EQ(s.mTargets[0], c.target0) << c.step;
        EXPECT_EQ(s.mTargets[1], c.target1) << c.step;
        EXPECT_EQ(s.mClear, c.clear) << c.step;
    }
}

// Stillness: a new camera or a delay request is never still; movement and rotation count only with their
// thresholds enabled. The countdown restarts at 10 on a move and runs down while still.
TEST(CameraStillness, Cases) {
    struct Case {
        const char* what;
        void (*change)(MovingCamera&);
        bool still;
    };
    const Case cases[] = {
        {"unchanged", [](MovingCamera&) {}, true},
        {"moved without threshold", [](MovingCamera& c) { c.mWorld.mTrans.x += 5; }, true},
        {"moved past the threshold",
         [](MovingCamera& c) {
             c.mThresholds.mbMovementEnabled = true;
             c.mThresholds.mMovement = 1.0f;
             c.mWorld.mTrans.x += 2;
         },
         false},
        {"moved within the threshold",
         [](MovingCamera& c) {
             c.mThresholds.mbMovementEnabled = true;
             c.mThresholds.mMovement = 1.0f;
             c.mWorld.mTrans.x += 0.5f;
         },
         true},
        {"turned round",
         [](MovingCamera& c) {
             c.mThresholds.mbRotationEnabled = true;
             c.mThresholds.mRotationDegrees = 170.0f;
             c.mWorld.mRot.SetEuler(0, 3.0f, 0);
         },
         false},
        {"turned slightly past a small threshold",
         [](MovingCamera& c) {
             c.mThresholds.mbRotationEnabled = true;
             c.mThresholds.mRotationDegrees = 1.0f;
             c.mWorld.mRot.SetEuler(0, 0.2f, 0);
         },
         false},
        {"delay requested", [](MovingCamera& c) { c.mbDelay = true; }, false},
    };
    for (const Case& c : cases) {
        MovingCamera camera;
        CameraStillness stillness;
        EXPECT_FALSE(stillness.Test(&camera, 1.0f / 30.0f)) << "a new camera";
        c.change(camera);
        EXPECT_EQ(stillness.Test(&camera, 1.0f / 30.0f), c.still) << c.what;
    }
    CameraStillness stillness;
    MovingCamera camera;
    stillness.Update(&camera, 0.033f);
    EXPECT_EQ(stillness.GetCountdown(), CameraStillness::kCountdownFrames);
    stillness.Update(&camera, 0.033f);
    stillness.Update(&camera, 0.0f);
    EXPECT_EQ(stillness.GetCountdown(), CameraStillness::kCountdownFrames - 2);
    stillness.Update(nullptr, 0.033f);
    EXPECT_EQ(stillness.GetCountdown(), CameraStillness::kCountdownFrames) << "no camera is not still";
}

} // namespace
} // namespace cvtest
