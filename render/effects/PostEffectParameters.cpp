// The post-effect group's handler: fixed render targets, lookups and per-frame values of post effects.
#include "render/effects/PostEffectParameters.h"

#include "foundation/ScalarMath.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/FrameTiming.h"
#include "render/BuiltInTextures.h"
#include "render/C3RenderTarget.h"
#include "render/FixedRenderTargets.h"
#include "render/RenderDeviceHooks.h"
#include "render/effects/EffectParameterSink.h"
#include "render/effects/EffectParameters.h"
#include "render/effects/PostEffectInputs.h"
#include "render/frame/AfterEffects.h"

#include <algorithm>
#include <cmath>

namespace {

// A built-in lookup texture and the parameter that samples it.
struct LookupParameter {
    int32_t mTexture;
    int32_t mParameter;
};
// The smallest radial-blur range divided by: a blur that ends where it starts stays finite.
constexpr float kMinRadialBlurRange = 0.000001f;
// Depth-of-field ramps below this are this: a ramp of 0 would make its reciprocal infinite.
constexpr float kMinDepthOfFieldRamp = 0.1f;
// Motion blur is authored for 60 frames a second; the intensity is damped to this share.
constexpr float kMotionBlurFrameRate = 60.0f;
constexpr float kMotionBlurDamping = 0.9f;
// The screen-space camera parameters assume a reference width of this many pixels.
constexpr float kScreenSpaceReferencePixels = 800.0f;
// The after-effect module keeps one ambient-occlusion value, the main scene's radius: the four values the
// effects read are that radius followed by zeros.
constexpr int32_t kAmbientOcclusionValueCount = 4;

C3Texture* GetFixedTargetTexture(int32_t id) {
    C3RenderTarget* const target = gRenderDeviceHooks.GetFixedReadTarget(id);
    return target ? &target->GetTexture() : nullptr;
}

void ApplyTextures(EffectParameterSink& sink, const C3EffectParameters& used) {
    for (int32_t parameter = kFirstTextureParameter; parameter <= kLastTextureParameter; ++parameter) {
        const int32_t id = FixedRenderTargets::GetTargetIdOfParameter(parameter);
        if (id < 0 || !used.Contains(parameter))
            continue;
        C3Texture* texture = GetFixedTargetTexture(id);
        if (!texture && id == eFixedTarget_DynamicLight)
            texture = gBuiltInTextureHooks.GetBuiltInTexture(eBuiltInTexture_DynamicLightDefault);
        BindTexture(sink, parameter, texture);
    }
    const int32_t runningOutput = FixedRenderTargets::GetTempTextureId();
    if (used.Contains(eParam_sTempTextureMap) && runningOutput >= 0)
        BindTexture(sink, eParam_sTempTextureMap, GetFixedTargetTexture(runningOutput));
    const LookupParameter lookups[] = {{eBuiltInTexture_RandomLookup, eParam_sRandomLookup},
                                       {eBuiltInTexture_SMAAAreaLookup, eParam_sSMAAAreaLookup},
                                       {eBuiltInTexture_SMAASearchLookup, eParam_sSMAASearchLookup}};
    for (const LookupParameter& lookup : lookups)
        if (used.Contains(lookup.mParameter))
            BindTexture(sink, lookup.mParameter, gBuiltInTextureHooks.GetBuiltInTexture(lookup.mTexture));
}

} // namespace

void PostEffectParameterBlock::ComputeKey() {
    Fnv1Begin(mKey);
    Fnv1AddFloat(mKey, mScreenSpaceDepth);
    for (const float value : mScreenRect)
        Fnv1AddFloat(mKey, value);
}

PostEffectFrameValues& GetPostEffectFrameValues() {
    static PostEffectFrameValues values;
    return values;
}

void ApplyPostEffectParameters(EffectParameterSink& sink, const C3EffectParameters& used,
                               const PostEffectParameterBlock& block) {
    const PostEffectFrameValues& post = GetPostEffectFrameValues();
    float deltaU = 0.0f;
    float deltaV = 0.0f;
    FixedRenderTargets::GetTexelSize(deltaU, deltaV);
    sink.SetFloat(eParam_sDimSelectionIntensity, AfterEffects::GetDimAmount());
    sink.SetFloat(eParam_sDeltaU, deltaU);
    sink.SetFloat(eParam_sDeltaV, deltaV);
    sink.SetFloat(eParam_sBackgroundStrenght, post.mBackgroundStrength);
    sink.SetFloat(eParam_sContourStrenght, post.mContourStrength);

    const struct {
        int32_t mParameter;
        float mValue;
    } scalars[] = {{eParam_sOutlineDistFader, post.mOutlineDistFader},
                   {eParam_sOutlineDistFaderColors, post.mOutlineDistFaderColors},
                   {eParam_sOutlineAlpha, post.mOutlineAlpha},
                   {eParam_sCartoonNearZ, post.mCartoonNearZ},
                   {eParam_sCartoonFarZ, post.mCartoonFarZ},
                   {eParam_levelsWhite, post.mLevelsWhite},
                   {eParam_levelsBlack, post.mLevelsBlack},
                   {eParam_levelsIntensity, post.mLevelsIntensity}};
    for (const auto& scalar : scalars)
        SetFloatIfUsed(sink, used, scalar.mParameter, scalar.mValue);

    ApplyTextures(sink, used);

    const Color& plane = post.mColorPlaneColor;
    SetVectorIfUsed(sink, used, eParam_sFXColorPlaneColor, plane.r, plane.g, plane.b, post.mColorPlaneAlpha);

    // The after-effect module's current camera; zeros without one.
    // Depth of field and the FXAA steps each read a set: a pass using any of a set gets the whole set.
    if (used.ContainsAny({eParam_sDepthOfFieldFar, eParam_sDepthOfFieldNear, eParam_sDepthOfFieldFarRamp,
                          eParam_sDepthOfFieldNearRamp})) {
        float dof[4]; // far, near, far ramp, near ramp
        AfterEffects::GetDepthOfField(dof);
        sink.SetFloat(eParam_sDepthOfFieldFar, dof[0]);
        sink.SetFloat(eParam_sDepthOfFieldNear, dof[1]);
        sink.SetFloat(eParam_sDepthOfFieldFarRamp, 1.0f / std::max(dof[2], kMinDepthOfFieldRamp));
        sink.SetFloat(eParam_sDepthOfFieldNearRamp, 1.0f / std::max(dof[3], kMinDepthOfFieldRamp));
    }

    if (used.ContainsAny({eParam_sRadialBlurParam0, eParam_sRadialBlurParam1})) {
        // The tint's colour and how strongly it tints.
        const Color& tint = post.mRadialBlurTint;
        SetVector(sink, eParam_sRadialBlurParam0, tint.r, tint.g, tint.b, post.mRadialBlurTintIntensity);
        const float range =
            std::max(post.mRadialBlurOuterRadius - post.mRadialBlurInnerRadius, kMinRadialBlurRange);
        SetVector(sink, eParam_sRadialBlurParam1, post.mRadialBlurInnerRadius, 1.0f / range,
                  post.mRadialBlurIntensity, post.mRadialBlurScale);
    }

    if (used.Contains(eParam_sMotionBlurScale)) {
        // A frame of no time (a paused or stalled clock) blurs as one frame at the authored rate.
        const float frameTime = FrameClock::Get().GetFrameTime();
        const float scale = frameTime > 0.0f ? 1.0f / (frameTime * kMotionBlurFrameRate) : 1.0f;
        sink.SetFloat(eParam_sMotionBlurScale, scale);
    }
    SetFloatIfUsed(sink, used, eParam_sMotionBlurIntensity, post.mMotionBlurIntensity * kMotionBlurDamping);

    if (used.Contains(eParam_sFXCameraParameters)) {
        float fov[2];
        AfterEffects::GetFOVRadians(fov);
        const float x = 2.0f * std::tan(fov[0] / 2.0f), y = 2.0f * std::tan(fov[1] / 2.0f);
        const float k = post.mModuleScale * kScreenSpaceReferencePixels;
        SetVector(sink, eParam_sFXCameraParameters, x, y, SafeReciprocal(x * k), SafeReciprocal(y * k));
    }
    if (used.Contains(eParam_sFXAmbientOcclusionParams)) {
        float occlusion[kAmbientOcclusionValueCount] = {AfterEffects::GetAmbientOcclusionRadius()};
        sink.SetVector(eParam_sFXAmbientOcclusionParams, occlusion);
    }
    SetFloatIfUsed(sink, used, eParam_sScreenSpaceDepth, block.mScreenSpaceDepth);

    if (used.Contains(eParam_sScreenSpaceCorners)) {
        const float x0 = block.mScreenRect[0], y0 = block.mScreenRect[1];
        const float x1 = block.mScreenRect[2], y1 = block.mScreenRect[3];
        const float corners[4][4] = {{x0, y0, 0, 0}, {x0, y1, 0, 0}, {x1, y1, 0, 0}, {x1, y0, 0, 0}};
        sink.SetVectorArray(eParam_sScreenSpaceCorners, 4, &corners[0][0]);
    }

    if (used.ContainsAny({eParam_sFxaaConsoleRcpFrameOpt, eParam_sFxaaConsoleRcpFrameOpt2,
                          eParam_sFxaaConsole360RcpFrameOpt2, eParam_sFxaaConsole360ConstDir})) {
        int32_t w = 0, h = 0;
        GetRenderViewportSize(w, h);
        const float rw = SafeReciprocal(float(w)), rh = SafeReciprocal(float(h));
        SetVector(sink, eParam_sFxaaConsoleRcpFrameOpt, -0.5f * rw, -0.5f * rh, 0.5f * rw, 0.5f * rh);
        SetVector(sink, eParam_sFxaaConsoleRcpFrameOpt2, -2.0f * rw, -2.0f * rh, 2.0f * rw, 2.0f * rh);
        SetVector(sink, eParam_sFxaaConsole360RcpFrameOpt2, 8.0f * rw, 8.0f * rh, -4.0f * rw, -4.0f * rh);
        SetVector(sink, eParam_sFxaaConsole360ConstDir, 1.0f, -1.0f, 0.25f, -0.25f);
    }
}

void ApplyPostEffectParameters(C3HlslEffect_D3D* effect, const C3EffectParameters& used, const void* block,
                               const void*) {
    if (!effect || !block)
        return;
    EffectSink sink(*effect);
    ApplyPostEffectParameters(sink, used, *static_cast<const PostEffectParameterBlock*>(block));
}
