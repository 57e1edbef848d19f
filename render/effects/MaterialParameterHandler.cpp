// The material handler of parameter group 2: a material parameter block into the shader's material,
// silhouette, tone-map and ambient-occlusion constants.
#include "render/effects/LightParameterHandler.h"

#include "render/effects/EffectFlags.h"
#include "render/effects/EffectParameterSink.h"
#include "render/effects/EffectParameters.h"
#include "render/effects/MaterialParameterBlock.h"

#include <algorithm>
#include <cmath>

namespace {

// Low-quality effects lack the reflection term's normalisation: their reflectivity is scaled down.
constexpr float kLowQualityReflectivity = 0.6f;
// The specular-on-alpha colour: a luminance-like weighting of the alpha channel.
constexpr float kSpecularOnAlphaR = 0.45f;
constexpr float kSpecularOnAlphaG = 0.885f;
constexpr float kSpecularOnAlphaB = 0.165f;
// Subsurface scattering radius per channel.
constexpr float kSubsurfaceR = 0.55f;
constexpr float kSubsurfaceG = 0.35f;
constexpr float kSubsurfaceB = 0.3f;
constexpr float kMinTonemapIntensity = 1e-6f;
// The smallest tone-map range (white - black): equal points would divide by zero.
constexpr float kMinTonemapRange = 1e-6f;

// Applied as sample * scale + offset, these take x and y stored in 0..1 to -k..k and z to -1..1,
// and leave w unchanged. For k = 0.5 the scale is (1, 1, 2, 1) and the offset (-0.5, -0.5, -1, 0),
// so a stored 0.5 becomes 0. With k = 0 only z remains.
void SetBump(EffectParameterSink& sink, const C3EffectParameters& used, int32_t scale, int32_t offset,
             float k) {
    SetVectorIfUsed(sink, used, scale, 2.0f * k, 2.0f * k, 2.0f, 1.0f);
    SetVectorIfUsed(sink, used, offset, -k, -k, -1.0f, 0.0f);
}

} // namespace

// The previous block must be the one whose values the sink still holds, or null. Null makes every
// comparison fail, so all used parameters are written. Otherwise the vertex, pixel, specular,
// alpha and subsurface vectors are skipped when their source values match exactly; the rest are
// written on each call.
void ApplyMaterialParameters(EffectParameterSink& sink, const C3EffectParameters& used,
                             const MaterialParameterBlock& block, const MaterialParameterBlock* previous,
                             int32_t effectQuality) {
    const MaterialParameterBlock* const p = previous;
    // Both values are compared: they come from different sources (the fill's value and the mesh's).
    if (!(p && block.mVertexParamW == p->mVertexParamW && block.mVertexParamX == p->mVertexParamX))
        SetVectorIfUsed(sink, used, eParam_sMaterialVertexParams, block.mVertexParamX, 0.0f, 0.0f,
                        block.mVertexParamW);
    // The effect quality takes no part in this comparison, so the previous block has to come from
    // a draw at the same quality.
    if (!(p && block.mReflectivity == p->mReflectivity && block.mPixelParamW == p->mPixelParamW)) {
        // A reflectivity of 0.5 gives 0.3 at low quality and stays 0.5 otherwise.
        const float r =
            block.mReflectivity * (effectQuality == eEffectQuality_Low ? kLowQualityReflectivity : 1.0f);
        SetVectorIfUsed(sink, used, eParam_sMaterialPixelParams, r, r, r, block.mPixelParamW);
    }
    // One test guards both vectors. The fit scale, fit bias and power are left out because they
    // derive from the specular base; if one of them gains another source, that source must be
    // compared here too, or its change would not reach the shader.
    if (used.ContainsAny({eParam_sMaterialSpecularParams0, eParam_sMaterialSpecularParams1}) &&
        !(p && block.mSpecularBase == p->mSpecularBase && block.mSpecularFresnel == p->mSpecularFresnel &&
          block.mSpecularOnAlpha == p->mSpecularOnAlpha)) {
        SetVectorIfUsed(sink, used, eParam_sMaterialSpecularParams0, block.mSpecularFitScale,
                        block.mSpecularFitBias, block.mSpecularBase, block.mSpecularPower);
        const float q = block.mSpecularOnAlpha;
        SetVectorIfUsed(sink, used, eParam_sMaterialSpecularParams1, q * kSpecularOnAlphaR,
                        q * kSpecularOnAlphaG, q * kSpecularOnAlphaB, block.mSpecularFresnel);
    }
    if (!(p && block.mAlpha == p->mAlpha))
        SetVectorIfUsed(sink, used, eParam_sAlphaParams, 0.0f, 0.0f, 0.0f, block.mAlpha);
    SetVectorIfUsed(sink, used, eParam_sMaterialSilhouetteColor, block.mOutlineColor);
    SetVectorIfUsed(sink, used, eParam_sMaterialSilhouetteInvertColor, block.mOutlineInvertColor);
    SetVectorIfUsed(sink, used, eParam_sMaterialSilhouetteParams, block.mOutlineA, block.mOutlineB,
                    block.mOutlineScale, 0.0f);
    SetFloatIfUsed(sink, used, eParam_sMaterialShadowIntensity, block.mReceiveShadowIntensity);
    SetFloatIfUsed(sink, used, eParam_sGlowIntensity, block.mGlowIntensity);
    SetBump(sink, used, eParam_sMaterialBumpScale, eParam_sMaterialBumpOffset, block.mBumpScale);
    SetBump(sink, used, eParam_sMaterialDetailBumpScale, eParam_sMaterialDetailBumpOffset,
            block.mDetailBumpScale);
    SetFloatIfUsed(sink, used, eParam_sEnvLightUseSphericalNormals, block.mSphericalNormals);
    SetVectorIfUsed(sink, used, eParam_sEnvLightPivotPoint, block.mPivotPoint.x, block.mPivotPoint.y,
                    block.mPivotPoint.z, 1.0f);
    if (!(p && block.mSubsurfaceRadius == p->mSubsurfaceRadius)) {
        const float r = block.mSubsurfaceRadius;
        SetVectorIfUsed(sink, used, eParam_sSubsurfaceScatteringParameters, r * kSubsurfaceR,
                        r * kSubsurfaceG, r * kSubsurfaceB, r);
    }
    // Written without a comparison: the shadow colour is not part of the block's key, so equal
    // keys do not imply equal colours.
    SetVectorIfUsed(sink, used, eParam_sShadowColor, block.mShadowColor);
    SetVectorIfUsed(sink, used, eParam_sColorPlaneColor, block.mColorPlaneColor);
    {
        // The first two components form a line f * x + c that takes the black point to 0 and the
        // white point to white + 1 / intensity. Intensity 1, white 1 and black 0.5 give f = 2 /
        // 0.5 = 4 and c = 2 - 4 = -2, so 0.5 maps to 0 and 1 to 2. An intensity of zero or less
        // counts as 1e-6, which keeps the reciprocal finite.
        const float inverseIntensity = 1.0f / std::max(block.mTonemapIntensity, kMinTonemapIntensity);
        const float white = block.mTonemapWhitePoint;
        float range = white - block.mTonemapBlackPoint;
        // The sign survives the clamp, so a black point just above the white one keeps its falling
        // slope; equal points count as a positive range.
        if (std::fabs(range) < kMinTonemapRange)
            range = range < 0.0f ? -kMinTonemapRange : kMinTonemapRange;
        const float f = (white + inverseIntensity) / range;
        SetVectorIfUsed(sink, used, eParam_sTonemapParams, f, white + inverseIntensity - f * white, 0.0f,
                        inverseIntensity);
    }
    SetVectorIfUsed(sink, used, eParam_sAmbientOcclusionParams, block.mAmbientOcclusionIntensity,
                    block.mAmbientOcclusionLightmap, 0.0f, block.mAmbientOcclusionFalloff);
}
