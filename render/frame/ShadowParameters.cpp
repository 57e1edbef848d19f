// The shadow parameter block's key and its handler.
#include "render/frame/ShadowParameters.h"

#include "foundation/ScalarMath.h"
#include "render/C3Texture.h"
#include "render/effects/EffectParameterGroups.h"
#include "render/effects/EffectParameterSink.h"
#include "render/effects/EffectParameters.h"
#include "render/effects/RenderInputs.h"
#include "render/frame/ShadowMath.h"

#include <algorithm>
#include <cmath>

namespace {

// Turns one shadow parameter block into the shader constants of a full-screen shadow apply. The
// group handler wraps the effect in a sink and passes it to ApplyShadowParameters, which works out
// a value only when the pass's used set names it. The block holds raw pointers to its cameras and
// texture, so these must stay alive until the handler has run. The key is a stored hash, so
// ComputeKey has to run again after a hashed field changes.
constexpr float kShadowBiasDepth = 0.2f;
// The smallest depth range the bias divides by.
constexpr float kMinBiasRange = 1e-6f;
// Equal fade start and end, as in a block with default fades, give a scale of 1 / 0.001 = 1000
// instead of a division by zero.
constexpr float kMinFadeRange = 0.001f;
// Filter taps: four offsets at growing radii a quarter turn apart, in texels of a 1024 map.
constexpr float kKernelRadii[4] = {0.375f, 0.75f, 1.125f, 1.5f};
constexpr float kKernelTexels = 1024.0f;

void ShadowGroupHandler(C3HlslEffect_D3D* effect, const C3EffectParameters& used, const void* block,
                        const void*) {
    if (!effect)
        return;
    EffectSink sink(*effect);
    ApplyShadowParameters(sink, used, *static_cast<const ShadowParameters*>(block));
}

} // namespace

// Ids stand in for the pointers, and a null view camera counts as id 0. mKind is not part of the
// hash.
void ShadowParameters::ComputeKey() {
    uint32_t hash;
    Fnv1Begin(hash);
    Fnv1AddWord(hash, mpViewCamera ? mpViewCamera->GetObjectId() : 0u);
    Fnv1AddWord(hash, mShadowCameraId);
    Fnv1AddWord(hash, mShadowTextureId);
    Fnv1AddFloat(hash, mIntensity);
    Fnv1AddFloat(hash, mFadeStart);
    Fnv1AddFloat(hash, mFadeEnd);
    Fnv1AddFloat(hash, mBias);
    mKey = hash;
}

// A range of 1 to 21 gives 0.2 / 20 = 0.01. The guard tests the magnitude, so a larger reversed
// range keeps its negative sign.
float ComputeShadowBias(float nearClip, float farClip) {
    const float range = farClip - nearClip;
    return kShadowBiasDepth / (std::fabs(range) < kMinBiasRange ? kMinBiasRange : range);
}

void GetShadowPCFKernel(float kernel[8]) {
    for (int i = 0; i < 4; ++i) {
        const float a = float(i) * kHalfPi;
        // Tap 0 is (0, 0.375) and tap 1 about (-0.75, 0), each divided by 1024.
        kernel[i * 2] = -std::sin(a) * kKernelRadii[i] / kKernelTexels;
        kernel[i * 2 + 1] = std::cos(a) * kKernelRadii[i] / kKernelTexels;
    }
}

void ApplyShadowParameters(EffectParameterSink& sink, const C3EffectParameters& used,
                           const ShadowParameters& block) {
    RenderCamera* const view = block.mpViewCamera;
    const ShadowCamera* const shadow = block.mpShadowCamera;
    if (used.ContainsAny({eParam_sShadowMatrixRow0, eParam_sShadowMatrixRow1, eParam_sShadowMatrixRow2,
                          eParam_sShadowMatrixRow3}) &&
        view && shadow) {
        // View space back to world, into the light's clip space, then to texture coordinates and depth.
        Matrix4 viewToWorld;
        view->GetViewMatrix().Inverse(viewToWorld);
        // Vectors are rows here, so the bottom row translates: clip x -1..1 becomes 0..1, clip y
        // 1..-1 becomes 0..1 with the flip, and the bias is taken off the depth.
        const Matrix4 toTexture(0.5f, 0.0f, 0.0f, 0.0f, 0.0f, -0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.5f,
                                0.5f, -block.mBias, 1.0f);
        const Matrix4 m = viewToWorld * shadow->mViewMatrix * shadow->mProjectionMatrix * toTexture;
        const int32_t rowParameters[4] = {eParam_sShadowMatrixRow0, eParam_sShadowMatrixRow1,
                                          eParam_sShadowMatrixRow2, eParam_sShadowMatrixRow3};
        for (int i = 0; i < 4; ++i)
            SetVectorIfUsed(sink, used, rowParameters[i], m.m[i]);
    }
    if (used.Contains(eParam_sShadowLightParams)) {
        // A missing map or a zero width gives a texel of 1, which avoids dividing by zero.
        const float texel = block.mpShadowTexture && block.mpShadowTexture->mWidth
                                ? 1.0f / float(block.mpShadowTexture->mWidth)
                                : 1.0f;
        const float values[4] = {texel, block.mFadeStart,
                                 1.0f / std::max(block.mFadeEnd - block.mFadeStart, kMinFadeRange),
                                 block.mIntensity};
        sink.SetVector(eParam_sShadowLightParams, values);
    }
    if (used.Contains(eParam_sShadowDirection) && view && shadow) {
        // A direction (w = 0) takes no translation from either matrix.
        const Vector4 forward = Vector4{0.0f, 0.0f, 1.0f, 0.0f} * shadow->mWorldTransform;
        const Vector4 inView = forward * view->GetViewMatrix();
        const float values[4] = {-inView.x, -inView.y, -inView.z, 1.0f};
        sink.SetVector(eParam_sShadowDirection, values);
    }
    SetTextureIfUsed(sink, used, eParam_sShadowMap, block.mpShadowTexture);
    if (used.Contains(eParam_sShadowPCFKernel)) {
        float kernel[8];
        GetShadowPCFKernel(kernel);
        sink.SetVectorArray(eParam_sShadowPCFKernel, 2, kernel);
    }
}

void InstallShadowParameterHandler() {
    SetParameterGroupHandler(eParamGroup_Shadow, &ShadowGroupHandler);
}
