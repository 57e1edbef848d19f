// The values the post-effect group reads, as their owners leave them each frame: the scene's post-effect
// settings (strengths, colour levels, colour plane, radial and motion blur), the toon-outline values mesh
// drawing last set, the after-effect module's state (dim amount, current camera, scale, ambient
// occlusion, the running after effect and its output, the sharp-shadows switch) and the texel size of
// the fixed render target a pass reads. One process-wide record; main thread only.
#pragma once
#include <cstdint>

#include "foundation/Color.h"
#include "foundation/Vector.h"

class RenderCamera;

struct PostEffectFrameValues {
    // The scale of the screen-space ambient-occlusion kernel relative to the full-resolution buffer
    // ("sFXCameraParameters" divides by it): 1, the kernel as the effects are written for full size.
    static constexpr float kDefaultModuleScale = 1.0f;

    // ---- the scene, each frame ----
    float mBackgroundStrength = 0.0f;
    float mContourStrength = 0.0f;
    float mLevelsWhite = 1.0f;
    float mLevelsBlack = 0.0f;
    float mLevelsIntensity = 1.0f;
    Color mColorPlaneColor = Color(0.0f, 0.0f, 0.0f, 0.0f);
    float mColorPlaneAlpha = 0.0f;
    // From the active camera; these defaults when it sets none.
    Vector3 mRadialBlurCentre{0.0f, 0.0f, 0.0f};
    float mRadialBlurStart = 0.0f;
    float mRadialBlurEnd = 1.0f;
    float mRadialBlurC = 0.0f;
    float mRadialBlurD = 0.0f;
    float mRadialBlurF = 0.5f;
    float mMotionBlurIntensity = 0.0f;

    // ---- mesh drawing's toon outline ----
    float mOutlineDistFader = 0.0f;
    float mOutlineDistFaderColors = 0.0f;
    float mOutlineAlpha = 0.0f;
    float mCartoonNearZ = 0.0f;
    float mCartoonFarZ = 0.0f;

    // ---- the after-effect module ----
    float mDimSelectionIntensity = 0.0f;
    RenderCamera* mpCamera = nullptr; // the main scene's camera; none outside a frame
    float mModuleScale = kDefaultModuleScale;
    // The four ambient-occlusion values: the main scene's "FX Ambient Occlusion Radius" first, then zeros
    // (the effects read the radius alone).
    float mAmbientOcclusion[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int32_t mRunningEffectType = -1; // the after effect being run at top level; -1 none
    int32_t mRunningOutputId = -1;   // the fixed render target it writes; -1 none
    bool mbSharpShadows = false;     // the main scene's "FX Sharp Shadows Enabled"

    // ---- the fixed render targets (SetTexelSize) ----
    float mDeltaU = 0.0f;
    float mDeltaV = 0.0f;
};

PostEffectFrameValues& GetPostEffectFrameValues();
