// The values the post-effect group reads that have no owner in the renderer yet, as their owners will
// leave them each frame: the scene's post-effect settings (strengths, colour levels, colour plane, radial
// and motion blur), the toon-outline values mesh drawing last set, and the after-effect module's scale.
// The module's own state (dim amount, current camera, ambient-occlusion radius, the running after effect,
// the sharp-shadows switch) is read from AfterEffects, the texel size and the running output from
// FixedRenderTargets. One process-wide record; main thread only.
#pragma once
#include <cstdint>

#include "foundation/Color.h"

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
    // Per channel and overall; no effect parameter reads them yet.
    float mLevelsSaturationR = 1.0f;
    float mLevelsSaturationG = 1.0f;
    float mLevelsSaturationB = 1.0f;
    float mLevelsSaturationRGB = 1.0f;
    Color mColorPlaneColor = Color(0.0f, 0.0f, 0.0f, 0.0f);
    float mColorPlaneAlpha = 0.0f;
    // From the active camera; these defaults when it sets none.
    float mRadialBlurInnerRadius = 0.0f;
    float mRadialBlurOuterRadius = 1.0f;
    float mRadialBlurIntensity = 0.0f;
    float mRadialBlurTintIntensity = 0.0f;
    float mRadialBlurScale = 0.5f;
    Color mRadialBlurTint = Color(0.0f, 0.0f, 0.0f, 1.0f);
    float mMotionBlurIntensity = 0.0f;
    // "FX Cartoon Enabled" of the scene.
    bool mbCartoonOutlinesEnabled = false;

    // ---- mesh drawing's toon outline ----
    float mOutlineDistFader = 0.0f;
    float mOutlineDistFaderColors = 0.0f;
    float mOutlineAlpha = 0.0f;
    float mCartoonNearZ = 0.0f;
    float mCartoonFarZ = 0.0f;

    // ---- the after-effect module ----
    float mModuleScale = kDefaultModuleScale;
};

PostEffectFrameValues& GetPostEffectFrameValues();
