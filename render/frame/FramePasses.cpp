// Pass masks, main-scene steps and the camera stillness test of the frame driver.
#include "render/frame/FramePasses.h"

#include "foundation/Quaternion.h"
#include "foundation/ScalarMath.h"
#include "render/RenderSceneInputs.h"
#include "render/frame/AfterEffects.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t kHighQualityBaseMask = 0x9;
constexpr uint32_t kLowQualityBaseMask = 0xA;
constexpr uint32_t kVelocityMask = 0x10;
constexpr uint32_t kDynamicLightMask = 0x4;
constexpr uint32_t kDimSelectionMask = 0x100;
constexpr uint32_t kGlowMask = 0xA0;
// Kind 1: where the mesh lists the render mask it writes when the mask has no kind 0 for a pre-pass.
constexpr uint32_t kMaskWriteMask = 0x2;

// Fixed render target ids the steps write.
constexpr int32_t kTargetMain = 0;
constexpr int32_t kTargetGlow = 7;
constexpr int32_t kTargetGBuffer = 13;
constexpr int32_t kTargetLinearDepth = 14;
constexpr int32_t kTargetDynamicLight = 21;
constexpr int32_t kTargetVelocity = 25;

// The rotation test compares the change of the forward vector per 30th of a second.
constexpr float kRotationRate = 30.0f;
constexpr float kMaxRotationDegrees = 180.0f;

} // namespace

uint32_t ChooseMainSceneMask(bool highQuality, uint32_t flags) {
    if (!highQuality)
        return kLowQualityBaseMask;
    uint32_t mask = kHighQualityBaseMask | kDynamicLightMask;
    if (flags & eAfterEffect_MotionBlur)
        mask |= kVelocityMask;
    if (flags & eAfterEffect_DimSelection)
        mask |= kDimSelectionMask;
    else if (flags & eAfterEffect_Glow)
        mask |= kGlowMask;
    return mask;
}

FrameStep GetFrameStep(int32_t step, bool depthReadBack, bool highQuality) {
    FrameStep s;
    switch (step) {
    case 1:
        s.mMask = 0x1;
        if (highQuality) {
            s.mTargets[0] = kTargetGBuffer;
            if (!depthReadBack)
                s.mTargets[1] = kTargetLinearDepth;
        }
        break;
    case 2:
        s.mMask = kVelocityMask;
        s.mTargets[0] = kTargetVelocity;
        break;
    case 3:
        s.mMask = kDynamicLightMask;
        s.mTargets[0] = kTargetDynamicLight;
        break;
    case 5:
        s.mMask = kGlowMask;
        s.mTargets[0] = kTargetGlow;
        s.mClear = eStepClear_Glow;
        break;
    case 8:
        // In low quality no step draws kind 0, and the main scene's mask holds kind 1 instead: the colour
        // step draws it first, as every other scene's draw does, or a masked mesh would lose its mask
        // whenever a post effect takes the scene through the steps.
        s.mMask = highQuality ? kMainColorMask : kMainColorMask | kMaskWriteMask;
        s.mTargets[0] = kTargetMain;
        s.mClear = eStepClear_Background;
        break;
    default:
        break;
    }
    return s;
}

bool CameraStillness::Test(RenderCamera* camera, float frameTime) {
    if (!camera) {
        mCameraId = 0;
        return false;
    }
    const Transform world = camera->GetWorldTransform();
    // A degenerate rotation (a zero-length forward) keeps its forward as it is.
    const Vector3 forward = world.mRot.Rotate(Vector3::Forward).Normalized();
    if (camera->GetObjectId() != mCameraId) {
        mCameraId = camera->GetObjectId();
        mPosition = world.mTrans;
        mForward = forward;
        return false;
    }
    if (camera->TakeDelayMotionBlur())
        return false;
    const CameraMotionBlurThresholds thresholds = camera->GetPostEffectValues().mMotionBlurThresholds;
    bool still = true;
    if (thresholds.mbMovementEnabled) {
        const Vector3 d = world.mTrans - mPosition;
        if (d.Length() > thresholds.mMovement)
            still = false;
    }
    if (still && thresholds.mbRotationEnabled) {
        const float dot = mForward.Dot(forward);
        const float theta = std::min(std::fabs(thresholds.mRotationDegrees), kMaxRotationDegrees);
        // A frame of no time measures no rate: only a turn past a right angle counts then.
        const float rate = frameTime > 0.0f ? std::fabs(1.0f - dot) / frameTime / kRotationRate : 0.0f;
        if (dot < 0.0f || rate > 1.0f - std::cos(theta * kDegToRad))
            still = false;
    }
    mPosition = world.mTrans;
    mForward = forward;
    return still;
}

bool CameraStillness::Update(RenderCamera* camera, float frameTime) {
    const bool still = Test(camera, frameTime);
    if (!still)
        mCountdown = kCountdownFrames;
    else if (mCountdown > 0)
        --mCountdown;
    return still;
}
