// The light parameter block: initial values, reset, the fill from a mesh's light set, the CPU export
// and the key with its variant bits.
#include "render/effects/LightParameterBlock.h"

#include "foundation/ScalarMath.h"
#include "render/effects/EffectFlags.h"
#include "render/effects/RenderInputs.h"
#include "render/effects/ShaderParams.h"

#include <algorithm>
#include <cmath>

namespace {

// Below this a value counts as absent (an intensity, a weight, a colour channel).
constexpr float kNegligible = 1e-6f;
// The smallest span between a light's near and far distance: keeps the fall finite for near == far.
constexpr float kMinLightSpan = 0.001f;
// The smallest magnitude of wrap + 1: a wrap-around of -1 would give infinite wrap terms.
constexpr float kMinWrapDenominator = 1e-6f;
// Number of leading candidate slots evaluated in full per pixel at each quality. With the low
// limit, slots 1 and up count as beyond the limit, and Fill moves their specular into the specular
// entries.
constexpr int32_t kHighQualityPerPixelLights = 4;
constexpr int32_t kLowQualityPerPixelLights = 1;

// Multiplies component by component, w included, so a scale with w = 0 also clears the alpha of
// the result.
Vector4 Mul(const Vector4& a, const Vector4& b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
}
Vector4 ToVector(const Color& c) {
    return {c.r, c.g, c.b, c.a};
}
Color ToColor(const Vector4& v) {
    return {v.x, v.y, v.z, v.w};
}
// The weights add up to 1, so a grey colour keeps its own value as luminance. The w component is
// ignored.
float Luminance(const Vector4& c) {
    return 0.3f * c.x + 0.59f * c.y + 0.11f * c.z;
}
// With w = 0 the translation part of the matrix has no effect. Any scale in the matrix remains in
// the result, so a caller that needs a unit vector must normalise it.
Vector3 RotateDirection(const Vector3& v, const Matrix4& m) {
    const Vector4 r = Vector4(v, 0.0f) * m;
    return r.XYZ();
}

// The CPU side of one fill: the coefficients and sums the loops share.
struct FillState {
    // Flags are written straight into the block through this reference, while coefficients, sums
    // and specular entries stay here until Fill copies them out at its end.
    explicit FillState(LightParameterBlock& block) : mBlock(block) {}

    LightParameterBlock& mBlock;
    bool mbHasLightMap = false;
    bool mbSpecularEnabled = false;
    Vector4 mSH[kSphericalHarmonicsCount];
    float mLuminanceSum = 0.0f;
    float mShadowSum = 0.0f;
    bool mbAmbientOcclusionLight = false;
    int32_t mSpecularCount = 0;
    Vector3 mSpecularDirections[kPerPixelLightCount];
    Vector4 mSpecularColours[kPerPixelLightCount];

    // A light-mapped mesh takes diffuse light only from lights marked for it; a mesh without a
    // light map takes it from each light. Specular does not go through this test.
    bool Affects(const RenderLight& light) const { return !mbHasLightMap || light.mbLightsLightmapped; }
    void AddSpherical(const Vector3& direction, const Vector4& colour, float wrap) {
        if (SphericalHarmonicsAccumulator accumulate = GetSphericalHarmonicsAccumulator())
            accumulate(mSH, direction, ToColor(colour), wrap);
        // The flag is set apart from the accumulator call, and it makes ComputeKey hash the whole
        // coefficient set instead of the first one alone.
        mBlock.mFlags |= LightParameterBlock::eFlagSphericalHarmonics;
    }
    // The two sums later form a luminance-weighted average of the ambient occlusion values.
    // Luminance 0.6 with occlusion 1 and luminance 0.2 with occlusion 0 give 0.6 / 0.8 = 0.75.
    void AddSums(const Vector4& diffuse, const RenderLight& light) {
        const float luminance = Luminance(diffuse);
        mLuminanceSum += luminance;
        mShadowSum += luminance * light.mAmbientOcclusion;
    }
    // Entries past the fourth count for the flag only: the shader reads four.
    void AddSpecular(const Vector3& direction, const Vector4& colour) {
        // Keeps the fixed arrays from overrunning, since candidates, further lights and
        // directional lights all add entries here. The first ones to arrive win, so the loop order
        // in Fill decides which lights keep an entry.
        if (mSpecularCount < kPerPixelLightCount) {
            mSpecularDirections[mSpecularCount] = direction;
            mSpecularColours[mSpecularCount] = colour;
            ++mSpecularCount;
        }
        mBlock.mFlags |= LightParameterBlock::eFlagSpecularEntries;
    }
    // Reads the block's specular scale, so Fill has to store that scale before its light loops
    // run.
    Vector4 SpecularColour(const RenderLight& light, const Vector4& colour, float weight) const {
        return Mul(colour * (light.mSpecularIntensity * weight), mBlock.mSpecularColorScale);
    }
};

} // namespace

float ComputeLightAttenuation(const RenderLight& light, const Vector3& lightPosition, const Vector3& centre,
                              float radius) {
    const float d = (lightPosition - centre).Length();
    const float r = radius * 0.5f;
    const float span = std::max(light.mFarDistance - light.mNearDistance, kMinLightSpan);
    const float nearSide = std::max(1.0f - std::max(d - r - light.mNearDistance, 0.0f) / span, 0.0f);
    const float farSide = std::max(1.0f - std::max(d + r - light.mNearDistance, 0.0f) / span, 0.0f);
    return (nearSide * nearSide + farSide * farSide) * 0.5f;
}

// Precomputes the divisions for a light. A wrap-around of 0.5 gives A = 0.667 and B = 0.333; a
// wrap-around of 0 gives 1 and 0, which is no wrapping.
LightFalloffTerms ComputeLightFalloffTerms(const RenderLight& light) {
    float wrapDenominator = light.mWrapAround + 1.0f;
    // The sign is kept when the denominator is pushed away from zero. A wrap-around of exactly -1
    // gives 0, which counts as positive here.
    if (std::fabs(wrapDenominator) < kMinWrapDenominator)
        wrapDenominator = wrapDenominator < 0.0f ? -kMinWrapDenominator : kMinWrapDenominator;
    LightFalloffTerms terms;
    terms.mMinDistance = light.mNearDistance;
    terms.mInvDeltaDistance = 1.0f / std::max(light.mFarDistance - light.mNearDistance, kMinLightSpan);
    terms.mWrapAroundA = 1.0f / wrapDenominator;
    terms.mWrapAroundB = light.mWrapAround / wrapDenominator;
    return terms;
}

// Gives a neutral starting state: identity matrix, black colours with alpha 1 and full vertex
// colour factors. Unlike Reset, it also clears the key, the variant bits, the camera and the
// flags.
void LightParameterBlock::Init() {
    mKey = 0;
    mVariantBits = 0;
    mObjectMatrix.SetIdentity();
    for (LightEntry& entry : mLights)
        entry = LightEntry{};
    for (Vector4& c : mSphericalHarmonics)
        c = {0.0f, 0.0f, 0.0f, 1.0f};
    for (Vector3& d : mSpecularDirections)
        d = {};
    for (Vector4& c : mSpecularColors)
        c = {};
    mLightColorScale = {0.0f, 0.0f, 0.0f, 1.0f};
    mSpecularColorScale = {0.0f, 0.0f, 0.0f, 1.0f};
    mVertexColorParams = {1.0f, 1.0f, 1.0f, 0.0f};
    mAmbientParam = 0.0f;
    mLightmapIntensity = 0.0f;
    mpCamera = nullptr;
    mFlags = 0;
}

// Leaves a block lit by the ambient colour alone. The matrix becomes zero rather than identity,
// and mFlags, mKey, mVariantBits and mpCamera keep their values.
void LightParameterBlock::Reset(const Color& ambient) {
    mObjectMatrix.SetZero();
    for (LightEntry& entry : mLights)
        entry = LightEntry{};
    for (Vector4& c : mSphericalHarmonics)
        c = {};
    for (Vector3& d : mSpecularDirections)
        d = {};
    for (Vector4& c : mSpecularColors)
        c = {};
    mLightColorScale = mSpecularColorScale = mVertexColorParams = {};
    mAmbientParam = 0.0f;
    mLightmapIntensity = 0.0f;
    // Coefficient 0 is the constant term, so the ambient colour applies equally in all directions.
    // It has to be written after the loop above, which clears it.
    mSphericalHarmonics[0] = ToVector(ambient);
}

// Works in a fixed order: matrix and flags, the two colour scales, the candidates, the further and
// directional lights, ambient, and finally the copy out of FillState. The loops depend on the
// scales and the matrix set before them. ComputeKey and ExportLights read what this leaves behind,
// so they belong after it.
void LightParameterBlock::Fill(const LightFillParams& params) {
    // Both come from the mesh code: without them there is nothing to light, and the block stays.
    if (!params.mpShaderParams || !params.mpLightSet)
        return;
    const ShaderParams& shader = *params.mpShaderParams;
    const D3DMesh::TriangleSet& set = shader.mTriangleSet;
    const MeshLightSet& lights = *params.mpLightSet;
    const SceneRenderValues* const scene = params.mpScene;
    FillState s(*this);
    s.mbHasLightMap = shader.HasLightMap();
    const int32_t limit =
        params.mEffectQuality == eEffectQuality_High ? kHighQualityPerPixelLights : kLowQualityPerPixelLights;

    // Light positions and directions are taken into the mesh's object space with this inverse, so
    // the light set's centre and radius have to be in object space too.
    params.mWorldMatrix.InverseScaledRigid(mObjectMatrix);
    // A plain assignment, which drops the bits of an earlier fill. It has to come before the
    // loops, because they only add bits.
    mFlags = (params.mbFirstFlag ? eFlagFirst : 0u) | (params.mbSecondFlag ? eFlagSecond : 0u) |
             (s.mbHasLightMap ? eFlagHasLightMap : 0u);

    // The specular scale: grey from the reflectivity when the set has a specular mask, else its colour.
    const bool specularMask = shader.HasTexture(ShaderParams::kSpecularMaskSlot);
    const float t = set.mfReflectivity * params.mSpecularStrength * params.mIntensity;
    Vector4 specularScale = specularMask ? Vector4{t, t, t, 1.0f}
                                         : Vector4{set.mSpecularColor.r * t, set.mSpecularColor.g * t,
                                                   set.mSpecularColor.b * t, 1.0f};
    // With a specular mask only the intensity multiplier applies and the scale stays grey. Without
    // one the scene's colour multiplier is applied as well. The w component is put back to 1 each
    // time.
    if (scene && scene->mbSpecularMultiplierEnabled) {
        const float k = scene->mSpecularIntensityMultiplier;
        specularScale = {specularScale.x * k, specularScale.y * k, specularScale.z * k, 1.0f};
        if (!specularMask) {
            const Color& c = scene->mSpecularColorMultiplier;
            specularScale = {specularScale.x * c.r, specularScale.y * c.g, specularScale.z * c.b, 1.0f};
        }
    }
    mSpecularColorScale = specularScale;
    // One channel above the threshold is enough. When none is, the loops below skip their specular
    // work.
    s.mbSpecularEnabled =
        specularScale.x > kNegligible || specularScale.y > kNegligible || specularScale.z > kNegligible;

    // The intensity scales alpha along with the colour. Diffuse and ambient terms are multiplied
    // by this value further down, so it must be set first.
    mLightColorScale = ToVector(params.mColor) * params.mIntensity;
    mLightmapIntensity = params.mLightmapIntensity;

    // Per-pixel candidates: the ones the shader does not evaluate in full are folded in here.
    int32_t entryCount = 0;
    for (int32_t i = 0; i < kPerPixelLightCount; ++i) {
        const MeshLightSet::Candidate& candidate = lights.mCandidates[i];
        // Skipped candidates leave no gap: accepted ones are packed at the front of mLights, while
        // the quality limit is compared with the candidate's own slot i.
        if (!candidate.mpLight || candidate.mGroupId != params.mGroupId)
            continue;
        const RenderLight& light = *candidate.mpLight;
        // The factor is the share of the light that stays per pixel. With 0.25, a quarter remains
        // in the mLights entry and the other 0.75 of the diffuse goes into the spherical
        // harmonics.
        const float f = candidate.mFactor;
        mLights[entryCount++] = {&light, f};
        const bool affects = s.Affects(light);
        if (affects && (light.mDiffuseIntensity > kNegligible || light.mColorCorrection > kNegligible)) {
            mFlags |= eFlagPerPixelDiffuse;
            if (light.mAmbientOcclusion > kNegligible)
                s.mbAmbientOcclusionLight = true;
        }
        if (s.mbSpecularEnabled && light.mSpecularIntensity > kNegligible && i < limit)
            mFlags |= eFlagPerPixelSpecular;
        const bool beyondLimit = i >= limit && !s.mbHasLightMap;
        // A light with factor 1 inside the limit is handled entirely per pixel, so folding it in
        // here would count it twice.
        if (!(f < 1.0f || beyondLimit))
            continue;
        const Vector3 position = light.mPosition * mObjectMatrix;
        const float attenuation = ComputeLightAttenuation(light, position, lights.mCentre, lights.mRadius);
        // Written as a negated comparison, so a NaN attenuation is skipped as well as zero.
        if (!(attenuation > 0.0f))
            continue;
        const Vector4 colour = ToVector(light.mColor) * attenuation;
        // Points from the mesh centre towards the light: the folded-in part uses one direction for
        // the whole mesh.
        const Vector3 direction = (position - lights.mCentre).Normalized();
        if (f < 1.0f && affects && light.mDiffuseIntensity > kNegligible) {
            const Vector4 diffuse = Mul(colour * ((1.0f - f) * light.mDiffuseIntensity), mLightColorScale);
            s.AddSpherical(direction, diffuse, light.mSHWrap);
            s.AddSums(diffuse, light);
        }
        // Adds the faded share 1 - f, used only with extended specular, to the share f that the
        // quality limit takes away. With f = 0.6 and extended specular, a light beyond the limit
        // weighs 0.4 + 0.6 = 1, and one within it weighs 0.4.
        const float weight =
            (f < 1.0f && params.mbExtendedSpecular ? 1.0f - f : 0.0f) + (beyondLimit ? f : 0.0f);
        if (s.mbSpecularEnabled && weight > kNegligible)
            s.AddSpecular(direction, s.SpecularColour(light, colour, weight));
    }
    // Clears the unused tail, so that lights from an earlier fill are neither exported nor hashed.
    for (int32_t i = entryCount; i < kPerPixelLightCount; ++i)
        mLights[i] = LightEntry{};

    // Further lights: points go through the coefficients, other kinds into the constant term.
    Vector4 constantTerm;
    for (int32_t i = 0; i < lights.mFurtherLightCount; ++i) {
        const MeshLightSet::GroupedLight& further = lights.mpFurtherLights[i];
        if (!further.mpLight || further.mGroupId != params.mGroupId)
            continue;
        const RenderLight& light = *further.mpLight;
        const Vector3 position = light.mPosition * mObjectMatrix;
        const float attenuation = ComputeLightAttenuation(light, position, lights.mCentre, lights.mRadius);
        if (!(attenuation > 0.0f))
            continue;
        const Vector4 colour = ToVector(light.mColor) * attenuation;
        const Vector3 direction = (position - lights.mCentre).Normalized();
        const bool point =
            light.mLightType == eLightType_PointLight || light.mLightType == eLightType_PointLightSimple;
        if (s.Affects(light) && light.mDiffuseIntensity > kNegligible) {
            const Vector4 diffuse = Mul(colour * light.mDiffuseIntensity, mLightColorScale);
            // Only point lights have a usable direction from their position here. The other kinds
            // are summed without one, and they add no specular entry below either.
            if (point)
                s.AddSpherical(direction, diffuse, light.mSHWrap);
            else
                constantTerm = constantTerm + diffuse;
            // Both kinds count towards the occlusion average, whichever way their diffuse was
            // stored.
            s.AddSums(diffuse, light);
        }
        if (point && s.mbSpecularEnabled && params.mbExtendedSpecular &&
            light.mSpecularIntensity > kNegligible)
            s.AddSpecular(direction, s.SpecularColour(light, colour, 1.0f));
    }

    // Directional lights: no attenuation.
    for (int32_t i = 0; i < lights.mDirectionalLightCount; ++i) {
        const MeshLightSet::GroupedLight& directional = lights.mpDirectionalLights[i];
        if (!directional.mpLight || directional.mGroupId != params.mGroupId)
            continue;
        const RenderLight& light = *directional.mpLight;
        // Normalised after the rotation, because the inverse matrix can carry the object's scale.
        const Vector3 direction = RotateDirection(light.mDirection, mObjectMatrix).Normalized();
        const Vector4 colour = ToVector(light.mColor);
        if (s.Affects(light) && light.mDiffuseIntensity > kNegligible) {
            const Vector4 diffuse = Mul(colour * light.mDiffuseIntensity, mLightColorScale);
            s.AddSpherical(direction, diffuse, light.mSHWrap);
            s.AddSums(diffuse, light);
        }
        if (s.mbSpecularEnabled && params.mbExtendedSpecular && light.mSpecularIntensity > kNegligible)
            s.AddSpecular(direction, s.SpecularColour(light, colour, 1.0f));
    }
    // Added without setting the spherical harmonics flag. A mesh lit only by such lights needs
    // coefficient 0 alone, which ComputeKey hashes in either case.
    s.mSH[0] = s.mSH[0] + constantTerm;

    // Ambient, for the object's own group only.
    if (params.mGroupId == 0) {
        Vector4 ambient;
        float weight = 0.0f;
        const bool toon = shader.HasFlag(D3DMesh::TriangleSet::eFlagToonRendering);
        // An ambient light in the set takes precedence over the triangle set's own ambient colour,
        // which counts with full weight. A toon mesh without an ambient light starts from zero.
        if (lights.mpAmbientLight) {
            ambient = ToVector(lights.mpAmbientLight->mColor);
            weight = lights.mpAmbientLight->mAmbientOcclusion;
        } else if (!toon) {
            ambient = ToVector(set.mAmbientColor);
            weight = 1.0f;
        }
        bool sceneAmbient = true;
        // The first matching case wins. Self-illumination replaces the ambient with white and
        // shuts out the scene's ambient; toon drops its own ambient but keeps the scene's; a light
        // map keeps only an ambient light marked for light-mapped meshes and shuts out the
        // scene's.
        if (shader.HasFlag(D3DMesh::TriangleSet::eFlagSelfIlluminated)) {
            ambient = {1.0f, 1.0f, 1.0f, 0.0f};
            weight = 0.0f;
            sceneAmbient = false;
        } else if (toon) {
            ambient = {};
            weight = 0.0f;
        } else if (s.mbHasLightMap) {
            if (!lights.mpAmbientLight || !lights.mpAmbientLight->mbLightsLightmapped) {
                ambient = {};
                weight = 0.0f;
            }
            sceneAmbient = false;
        }
        Vector4 sceneTerm;
        if (sceneAmbient && scene) {
            sceneTerm = Mul(ToVector(scene->mAmbientColor), mLightColorScale);
            // Keeps the scene's ambient from adding to the alpha of the constant term.
            sceneTerm.w = 0.0f;
        }
        const Vector4 scaledAmbient = Mul(ambient, mLightColorScale);
        const Vector4 extra = ToVector(params.mExtraColor);
        // The extra colour is added as it is, while the other two terms have already been
        // multiplied by the light colour scale.
        s.mSH[0] = s.mSH[0] + extra + scaledAmbient + sceneTerm;
        s.mLuminanceSum += Luminance(extra) + Luminance(scaledAmbient) + Luminance(sceneTerm);
        // The extra colour is missing here on purpose of the ratio: it counts as light but not as
        // occludable light. With luminances of 0.2 extra, 0.4 ambient at weight 0.5 and 0.4 scene,
        // the sums are 0.6 and 1.0.
        s.mShadowSum += Luminance(scaledAmbient) * weight + Luminance(sceneTerm);
    }

    // Specular entries, one vector per colour channel.
    for (Vector3& d : mSpecularDirections)
        d = {};
    for (Vector4& c : mSpecularColors)
        c = {};
    if (mFlags & eFlagSpecularEntries) {
        // Transposes the entries: each vector holds one channel for up to four lights, so the
        // green of entry 2 lands in mSpecularColors[1].z. This relies on x, y, z and w lying next
        // to each other as floats. Alpha is not stored.
        float* const red = &mSpecularColors[0].x;
        float* const green = &mSpecularColors[1].x;
        float* const blue = &mSpecularColors[2].x;
        for (int32_t i = 0; i < s.mSpecularCount; ++i) {
            mSpecularDirections[i] = s.mSpecularDirections[i];
            red[i] = s.mSpecularColours[i].x;
            green[i] = s.mSpecularColours[i].y;
            blue[i] = s.mSpecularColours[i].z;
        }
    }
    for (int32_t i = 0; i < kSphericalHarmonicsCount; ++i)
        mSphericalHarmonics[i] = s.mSH[i];

    // A per-pixel light with ambient occlusion turns the parameter on even when nothing was added
    // to the shadow sum. The parameter is then 0, but the flag still selects the occlusion variant
    // in ComputeKey.
    if (params.mbSecondFlag && (s.mbAmbientOcclusionLight || s.mShadowSum > kNegligible)) {
        mFlags |= eFlagAmbientParam;
        // The lower bound on the divisor avoids dividing by zero when the fill added no luminance.
        mAmbientParam = s.mShadowSum / std::max(s.mLuminanceSum, kNegligible);
    } else {
        mAmbientParam = 0.0f;
    }
}

// Follows the pointers stored by Fill, so those lights must still exist. Each slot is zeroed
// first, which leaves an empty entry as a black light.
void LightParameterBlock::ExportLights(CpuLightingRecord& record) const {
    for (int32_t i = 0; i < kPerPixelLightCount; ++i) {
        const LightEntry& entry = mLights[i];
        record.mPosition[i] = {};
        record.mMinDistance[i] = record.mInvDeltaDistance[i] = 0.0f;
        record.mWrapAroundA[i] = record.mWrapAroundB[i] = 0.0f;
        record.mColor[i] = {};
        if (!entry.mpLight)
            continue;
        const RenderLight& light = *entry.mpLight;
        record.mPosition[i] = light.mPosition * mObjectMatrix;
        const LightFalloffTerms terms = ComputeLightFalloffTerms(light);
        record.mMinDistance[i] = terms.mMinDistance;
        record.mInvDeltaDistance[i] = terms.mInvDeltaDistance;
        record.mWrapAroundA[i] = terms.mWrapAroundA;
        record.mWrapAroundB[i] = terms.mWrapAroundB;
        // The same rule as in FillState::Affects. A blocked light keeps its position and falloff
        // terms but exports a black colour.
        const bool blocked = (mFlags & eFlagHasLightMap) && !light.mbLightsLightmapped;
        // The factor f is the counterpart of the 1 - f share folded into the coefficients.
        // Distance attenuation is left out, because the record carries the falloff terms for it.
        record.mColor[i] = blocked ? Vector4{}
                                   : Mul(ToVector(light.mColor) * (entry.mFactor * light.mDiffuseIntensity),
                                         mLightColorScale);
    }
    for (int32_t i = 0; i < kSphericalHarmonicsCount; ++i) {
        const Vector4& c = mSphericalHarmonics[i];
        // Flattens the coefficients to four floats each, so coefficient 5 fills elements 20 to 23.
        float* const out = &record.mSphericalHarmonics[i * 4];
        out[0] = c.x;
        out[1] = c.y;
        out[2] = c.z;
        out[3] = c.w;
    }
}

// Builds the hash and the variant bits side by side from the flags. Optional data is hashed only
// when its flag is set; for most of these parts a missing flag sets a variant bit instead. Any
// field hashed here must have its final value before the call, including mVertexColorParams, which
// Fill does not set.
void LightParameterBlock::ComputeKey() {
    uint32_t hash;
    Fnv1Begin(hash);
    const auto addVector = [&hash](const Vector4& v) {
        Fnv1AddFloat(hash, v.x);
        Fnv1AddFloat(hash, v.y);
        Fnv1AddFloat(hash, v.z);
        Fnv1AddFloat(hash, v.w);
    };
    for (const auto& row : mObjectMatrix.m)
        for (float value : row)
            Fnv1AddFloat(hash, value);
    Fnv1AddFloat(hash, mLightmapIntensity);
    addVector(mLightColorScale);
    addVector(mVertexColorParams);
    int32_t lit = 0;
    for (const LightEntry& entry : mLights) {
        // A light enters by its object id rather than its address, and an empty slot enters as 0.
        Fnv1AddWord(hash, entry.mpLight ? entry.mpLight->mObjectId : 0u);
        Fnv1AddFloat(hash, entry.mFactor);
        // A light with factor 0 still goes into the hash but is not counted as lit.
        if (entry.mpLight && entry.mFactor > 0.0f)
            ++lit;
    }
    uint32_t variant;
    if (mFlags & eFlagAmbientParam) {
        Fnv1AddFloat(hash, mAmbientParam);
        // The single-light variant covers no lit light as well as one; two or more lit lights
        // clear the bit.
        variant = lit > 1 ? eEffectVariant_AO : eEffectVariant_AO | eEffectVariant_V1L;
    } else {
        variant = lit > 1 ? 0u : uint32_t(eEffectVariant_V1L);
    }
    if (mFlags & eFlagFirst) {
        // The extra value separates the key of a block with this flag from that of an otherwise
        // equal block without it.
        Fnv1AddValue(hash, 1u);
        variant |= eEffectVariant_SHDW;
    }
    if (!(mFlags & eFlagPerPixelDiffuse))
        variant |= eEffectVariant_VNDL;
    if (mFlags & eFlagPerPixelSpecular)
        addVector(mSpecularColorScale);
    else
        variant |= eEffectVariant_VNSL;
    if (mFlags & eFlagSphericalHarmonics) {
        for (const Vector4& c : mSphericalHarmonics)
            addVector(c);
    } else {
        // Without directional content only the constant term matters, so the key takes just that
        // coefficient. It still has to be hashed, since ambient light ends up there.
        addVector(mSphericalHarmonics[0]);
        variant |= eEffectVariant_VNSH;
    }
    if (mFlags & eFlagSpecularEntries) {
        for (const Vector3& d : mSpecularDirections)
            Fnv1AddVector3(hash, d);
        for (const Vector4& c : mSpecularColors)
            addVector(c);
    } else {
        variant |= eEffectVariant_VNSSH;
    }
    // The variant word is stored next to the key and is not itself part of the hash.
    mKey = hash;
    mVariantBits = variant;
}
