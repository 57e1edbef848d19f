// The light handler of parameter group 4: a light parameter block into the shader's light, specular and
// spherical-harmonics constants, skipping what the previous block of the pass already set.
#include "render/effects/LightParameterHandler.h"

#include "render/effects/EffectParameterGroups.h"
#include "render/effects/EffectParameterSink.h"
#include "render/effects/EffectParameters.h"
#include "render/effects/LightParameterBlock.h"
#include "render/effects/RenderInputs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Specular directions closer than this (squared) count as unchanged.
constexpr float kSameDirection = 1e-8f;
// A viewer vector shorter than this is used as it is.
constexpr float kShortViewer = 1e-10f;

// Indexed by light slot. The enumerators are spelled out, so the code does not rely on the
// parameters having consecutive values.
const int32_t kColourParameters[kPerPixelLightCount] = {eParam_sLight0Color, eParam_sLight1Color,
                                                        eParam_sLight2Color, eParam_sLight3Color};
const int32_t kSpecularParameters[kPerPixelLightCount] = {
    eParam_sLight0SpecularColor, eParam_sLight1SpecularColor, eParam_sLight2SpecularColor,
    eParam_sLight3SpecularColor};

// The packed per-light vectors: slot i in component 3 - i, at the shader's defaults for an empty slot.
struct PackedLights {
    // First index is the axis, second the packed component, so each row is one whole shader vector
    // holding that coordinate for all four lights.
    float mPosition[3][4] = {};
    // The arrays with non-zero defaults matter for partly filled blocks: the loop skips an empty
    // slot without writing here, so its component is sent exactly as initialised.
    float mMinDistance[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    float mInvDelta[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float mWrapA[4] = {};
    float mWrapB[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    float mAmbientOcclusion[4] = {};
    float mColorCorrection[4] = {};
};

// A bitwise comparison: 0.0 and -0.0 count as different, which costs only a redundant upload,
// while identical bit patterns always match.
bool SameMatrix(const Matrix4& a, const Matrix4& b) {
    return std::memcmp(&a.m[0][0], &b.m[0][0], sizeof(a.m)) == 0;
}

// A zero vector comes back unchanged instead of being divided by zero. That happens when a
// specular direction and the viewer direction cancel out exactly.
Vector3 NormalizedOrZero(const Vector3& v) {
    const float length = v.Length();
    return length > 0.0f ? v / length : v;
}

} // namespace

// Works out first what matches the previous block, then sends each group of constants only if one
// of its inputs differs. Each "same" flag is false when there is no previous block, so later reads
// through prev are guarded by short-circuit evaluation; keep the flag first in those conditions. A
// value that gains a new input needs that input in its flag too, or the pass keeps a stale
// constant.
void ApplyLightParameters(EffectParameterSink& sink, const C3EffectParameters& used,
                          const LightParameterBlock& block, const LightParameterBlock* previous) {
    const LightParameterBlock* const prev = previous;
    const bool sameMatrix = prev && SameMatrix(block.mObjectMatrix, prev->mObjectMatrix);
    // The light-map bit belongs here because it decides whether a light's diffuse colour is zeroed
    // below. Two blocks with equal scales but different bits need different diffuse colours.
    const bool sameColourScale = prev && block.mLightColorScale == prev->mLightColorScale &&
                                 (block.mFlags & LightParameterBlock::eFlagHasLightMap) ==
                                     (prev->mFlags & LightParameterBlock::eFlagHasLightMap);
    const bool sameSpecularScale = prev && block.mSpecularColorScale == prev->mSpecularColorScale;
    bool sameLight[kPerPixelLightCount];
    bool sameEntry[kPerPixelLightCount];
    bool allLightsSame = true;
    bool allEntriesSame = true;
    for (int32_t i = 0; i < kPerPixelLightCount; ++i) {
        // Lights compare by address and weights by value. A slot that keeps its light but changes
        // weight therefore resends its colours, while its position and falloff terms stay as they
        // are.
        sameLight[i] = prev && block.mLights[i].mpLight == prev->mLights[i].mpLight;
        sameEntry[i] = sameLight[i] && block.mLights[i].mFactor == prev->mLights[i].mFactor;
        allLightsSame = allLightsSame && sameLight[i];
        allEntriesSame = allEntriesSame && sameEntry[i];
    }
    const bool hasLightMap = (block.mFlags & LightParameterBlock::eFlagHasLightMap) != 0;

    // 1. The per-pixel lights.
    if (!(allEntriesSame && sameMatrix && sameColourScale && sameSpecularScale)) {
        // Rebuilt for all four slots even if only one changed, because each packed vector carries
        // a component of every light and can only be sent whole.
        PackedLights packed;
        for (int32_t i = 0; i < kPerPixelLightCount; ++i) {
            const LightParameterBlock::LightEntry& entry = block.mLights[i];
            if (!entry.mpLight) {
                // A slot that was already empty with the same factor keeps its black colours.
                // Otherwise both are cleared, or the light that last used the slot would go on
                // shining.
                if (!sameEntry[i]) {
                    SetVectorIfUsed(sink, used, kColourParameters[i], Vector4{});
                    SetVectorIfUsed(sink, used, kSpecularParameters[i], Vector4{});
                }
                continue;
            }
            const RenderLight& light = *entry.mpLight;
            // Lighting is done in object space, so the position depends on the matrix as well as
            // the light. This is why a moved object resends positions even with unchanged lights.
            const Vector3 p = light.mPosition * block.mObjectMatrix;
            // Only the first two slots also have a position parameter of their own, with w set to
            // 1; the packed vectors below carry all four.
            if (i < 2 && !(sameLight[i] && sameMatrix))
                SetVectorIfUsed(sink, used, i == 0 ? eParam_sLight0Position : eParam_sLight1Position,
                                Vector4(p, 1.0f));
            // Slot 0 lands in component 3 (w) and slot 3 in component 0 (x). All the packed arrays
            // must use this same index to stay aligned.
            const int32_t c = 3 - i;
            packed.mPosition[0][c] = p.x;
            packed.mPosition[1][c] = p.y;
            packed.mPosition[2][c] = p.z;
            const LightFalloffTerms terms = ComputeLightFalloffTerms(light);
            packed.mMinDistance[c] = terms.mMinDistance;
            packed.mInvDelta[c] = terms.mInvDeltaDistance;
            packed.mWrapA[c] = terms.mWrapAroundA;
            packed.mWrapB[c] = terms.mWrapAroundB;
            packed.mAmbientOcclusion[c] = light.mAmbientOcclusion;
            packed.mColorCorrection[c] = light.mColorCorrection;
            // The weight scales all four components, alpha included, and reaches both the diffuse
            // and the specular colour through this value.
            const Vector4 colour =
                Vector4{light.mColor.r, light.mColor.g, light.mColor.b, light.mColor.a} * entry.mFactor;
            if (!(sameEntry[i] && sameColourScale)) {
                // On a light-mapped draw, a light not marked to light such surfaces contributes no
                // diffuse. Otherwise the factors multiply: red 0.8 at weight 0.5 is 0.4, diffuse
                // intensity 2 makes it 0.8, and a colour scale of 1.5 sends 1.2.
                const Vector4 diffuse =
                    hasLightMap && !light.mbLightsLightmapped ? Vector4{} : colour * light.mDiffuseIntensity;
                const Vector4& s = block.mLightColorScale;
                SetVectorIfUsed(sink, used, kColourParameters[i], diffuse.x * s.x, diffuse.y * s.y,
                                diffuse.z * s.z, diffuse.w * s.w);
            }
            // The weight is in the specular colour too: the same light at another weight is resent.
            if (!(sameEntry[i] && sameSpecularScale)) {
                // Unlike the diffuse colour, this is kept on light-mapped draws, so the specular
                // comparison does not need the light-map bit.
                const Vector4 specular = colour * light.mSpecularIntensity;
                const Vector4& s = block.mSpecularColorScale;
                SetVectorIfUsed(sink, used, kSpecularParameters[i], specular.x * s.x, specular.y * s.y,
                                specular.z * s.z, specular.w * s.w);
            }
        }
        if (!allLightsSame || !sameMatrix) {
            SetVectorIfUsed(sink, used, eParam_sLightPositionX, packed.mPosition[0]);
            SetVectorIfUsed(sink, used, eParam_sLightPositionY, packed.mPosition[1]);
            SetVectorIfUsed(sink, used, eParam_sLightPositionZ, packed.mPosition[2]);
        }
        // These terms come from the light alone, not from the matrix or the weight, so a moving
        // object with the same lights does not resend them.
        if (!allLightsSame) {
            SetVectorIfUsed(sink, used, eParam_sLightMinDistance, packed.mMinDistance);
            SetVectorIfUsed(sink, used, eParam_sLightInvDeltaDistance, packed.mInvDelta);
            SetVectorIfUsed(sink, used, eParam_sLightWrapAroundA, packed.mWrapA);
            SetVectorIfUsed(sink, used, eParam_sLightWrapAroundB, packed.mWrapB);
            SetVectorIfUsed(sink, used, eParam_sLightAmbientOcclusion, packed.mAmbientOcclusion);
            SetVectorIfUsed(sink, used, eParam_sLightColorCorrection, packed.mColorCorrection);
        }
    }

    // 2. Specular half vectors towards the viewer.
    if (used.Contains(eParam_sSHSpecularHalfVecX)) {
        // The half vectors mix the specular directions with the viewer's object-space direction,
        // so the matrix and camera count as inputs too.
        bool sameSpecular = prev && sameMatrix && block.mpCamera == prev->mpCamera;
        for (int32_t i = 0; sameSpecular && i < kPerPixelLightCount; ++i)
            sameSpecular = (block.mSpecularDirections[i] - prev->mSpecularDirections[i]).LengthSquared() <
                           kSameDirection;
        if (!sameSpecular) {
            Vector3 viewer;
            if (block.mpCamera)
                viewer = block.mpCamera->GetWorldTransform().mTrans * block.mObjectMatrix;
            // The camera's object-space position, taken as a direction from the object's origin.
            // One direction serves the whole object; a very short vector is divided by 1 to avoid
            // a division by almost zero.
            const float length = viewer.Length();
            viewer = viewer / (length < kShortViewer ? 1.0f : length);
            // Entry i goes into component i here, not 3 - i as in the packed light vectors.
            float half[3][4];
            for (int32_t i = 0; i < kPerPixelLightCount; ++i) {
                const Vector3 h = NormalizedOrZero(block.mSpecularDirections[i] + viewer);
                half[0][i] = h.x;
                half[1][i] = h.y;
                half[2][i] = h.z;
            }
            SetVectorIfUsed(sink, used, eParam_sSHSpecularHalfVecX, half[0]);
            SetVectorIfUsed(sink, used, eParam_sSHSpecularHalfVecY, half[1]);
            SetVectorIfUsed(sink, used, eParam_sSHSpecularHalfVecZ, half[2]);
            SetVectorIfUsed(sink, used, eParam_sSHSpecularColorR, block.mSpecularColors[0]);
            SetVectorIfUsed(sink, used, eParam_sSHSpecularColorG, block.mSpecularColors[1]);
            SetVectorIfUsed(sink, used, eParam_sSHSpecularColorB, block.mSpecularColors[2]);
        }
    }

    // 3. Spherical harmonics: nine coefficients when the pass reads the second-order ones, else four.
    const int32_t coefficients = used.Contains(eParam_sSHParam45678) ? kSphericalHarmonicsCount : 4;
    bool sameCoefficients = prev != nullptr;
    // Only the coefficients this pass reads are compared; with four in use, a change in 4 to 8
    // alone sends nothing.
    for (int32_t i = 0; sameCoefficients && i < coefficients; ++i)
        sameCoefficients = block.mSphericalHarmonics[i] == prev->mSphericalHarmonics[i];
    if (used.Contains(eParam_sSHParam123) && !sameCoefficients) {
        // The folding below works on a copy. The block is const and serves later as the previous
        // block, so it must keep its unfolded values for the comparison.
        Vector4 sh[kSphericalHarmonicsCount];
        std::copy(block.mSphericalHarmonics, block.mSphericalHarmonics + kSphericalHarmonicsCount, sh);
        if (coefficients == kSphericalHarmonicsCount) {
            // The shader evaluates the z^2 term as 3z^2 and folds its constant part into coefficient 0.
            sh[0] = sh[0] - sh[6];
            // Must follow the subtraction above, which needs the unscaled value. With coefficient
            // 0 at 1.0 and coefficient 6 at 0.2, the shader receives 0.8 and 0.6: 0.2 x (3z^2 - 1)
            // equals 0.6z^2 - 0.2.
            sh[6] = sh[6] * 3.0f;
            sink.SetVectorArray(eParam_sSHParam45678, 5, &sh[4].x);
        }
        sink.SetVectorArray(eParam_sSHParam123, 3, &sh[1].x);
        SetVectorIfUsed(sink, used, eParam_sSHParam0, sh[0]);
    } else if (used.Contains(eParam_sSHParam0) &&
               !(prev && block.mSphericalHarmonics[0] == prev->mSphericalHarmonics[0])) {
        // Serves passes that read the constant coefficient but not the first-order ones; it goes
        // out without folding.
        SetVectorIfUsed(sink, used, eParam_sSHParam0, block.mSphericalHarmonics[0]);
    }

    // 4. to 6. The ambient term, the light-map scale and the vertex-colour scale.
    SetVectorIfUsed(sink, used, eParam_sLightAmbientParam, 0.0f, 0.0f, 0.0f, block.mAmbientParam);
    const Vector4& s = block.mLightColorScale;
    if (!(sameColourScale && block.mLightmapIntensity == prev->mLightmapIntensity)) {
        // The square root is taken per channel before the intensity is applied, and negative
        // scales are clamped so it cannot yield NaN. A scale of 4 with intensity 0.5 sends 2 x 0.5
        // = 1.
        const float m = block.mLightmapIntensity;
        SetVectorIfUsed(sink, used, eParam_sLightmapParams, std::sqrt(std::max(s.x, 0.0f)) * m,
                        std::sqrt(std::max(s.y, 0.0f)) * m, std::sqrt(std::max(s.z, 0.0f)) * m, 0.0f);
    }
    if (!(sameColourScale && block.mVertexColorParams == prev->mVertexColorParams)) {
        const Vector4& v = block.mVertexColorParams;
        // The colour scale applies to the first three components; w passes through unscaled.
        SetVectorIfUsed(sink, used, eParam_sVertexColorParams, v.x * s.x, v.y * s.y, v.z * s.z, v.w);
    }
}
