// The material parameter block: the fill, the outline scale, the specular-power fit and the key.
#include "render/effects/MaterialParameterBlock.h"

#include "foundation/ScalarMath.h"
#include "render/effects/EffectFlags.h"
#include "render/effects/RenderInputs.h"
#include "render/effects/ShaderParams.h"

#include <algorithm>
#include <cmath>

namespace {

// Serves both as a floor for divisors in the fill and as the threshold above which the light-map
// occlusion term selects its variant.
constexpr float kNegligible = 1e-6f;
// The triangle set's bump heights reach the shader scaled by this.
constexpr float kBumpHeightScale = 2.6f;
// Alpha is kept in 8-bit steps: floor(alpha x 255) x this.
constexpr float kAlphaStep = 0.003921569f;
// A triangle set's receive-shadow intensity of this value defers to the mesh's.
constexpr float kUseMeshShadowIntensity = -1.0f;
// The shader's fixed power of the fitted specular term.
constexpr float kSpecularFitPower = 2.0f;
// Outline width: 1 - (pixel scale x 5) x 0.006 x (outline size x 0.5).
constexpr float kOutlinePixelFactor = 5.0f;
constexpr float kOutlineWidthFactor = 0.006f;
constexpr float kOutlineSizeFactor = 0.5f;
// Caps the outer search and each inner bisection separately, so a fit ends even if the tolerance
// is never met.
constexpr int kFitPasses = 100;
constexpr float kFitTolerance = 1e-4f;

struct Curve {
    float a, b, s, t;
    float G(float x) const {
        const float base = s * x + t;
        // The line is negative near x = 0 when t is negative. Clamping keeps pow away from
        // negative bases, and stops an even power from turning them into a false highlight.
        return base < 0.0f ? 0.0f : std::pow(base, b);
    }
    float GSlope(float x) const {
        const float base = s * x + t;
        return base < 0.0f ? 0.0f : b * s * std::pow(base, b - 1.0f);
    }
    // The derivative of G(x) - x^a. Its root inside an interval is where the two curves lie
    // furthest apart.
    float Slope(float x) const { return GSlope(x) - a * std::pow(x, a - 1.0f); }
    float Error(float x) const { return std::fabs(G(x) - std::pow(x, a)); }
    // The error where the slopes meet on [lo, hi]; `rising` says which side of the root the slope
    // difference is positive.
    float TangentError(float lo, float hi, bool positiveMovesLow) const {
        // Plain bisection on the sign of Slope. Pass true when the difference is positive below
        // the root and false when it is negative there. This first midpoint is the answer if the
        // interval is already within tolerance.
        float mid = (lo + hi) * 0.5f;
        for (int pass = 0; pass < kFitPasses && std::fabs(lo - hi) > kFitTolerance; ++pass) {
            mid = (lo + hi) * 0.5f;
            const bool moveLow = positiveMovesLow ? Slope(mid) > 0.0f : Slope(mid) < 0.0f;
            (moveLow ? lo : hi) = mid;
        }
        return Error(mid);
    }
};

} // namespace

// Finds a line whose b-th power imitates x^a on [0, 1]. The line is chosen to meet x^(a/b) at m
// and at 1, so the fit is exact at both points, and m is bisected until the worst errors on either
// side of it balance. This needs a >= b, so that x^(a/b) does not bend the other way; smaller
// powers get a default fit.
SpecularFit FitSpecularPower(float a, float b) {
    if (a < b)
        return {};
    const float c = a / b;
    float lo = 0.0f, hi = 1.0f;
    SpecularFit fit;
    for (int pass = 0; pass < kFitPasses; ++pass) {
        const float m = (lo + hi) * 0.5f;
        // The search can close in on 1, where the secant through m and 1 is undefined: keep the last fit.
        if (m - 1.0f == 0.0f)
            break;
        // For a = 8, b = 2 and m = 0.5, c is 4 and s = (0.0625 - 1) / (0.5 - 1) = 1.875, with bias
        // -0.875. At x = 0.5 the line gives 0.0625, whose square equals 0.5^8.
        const float s = (std::pow(m, c) - 1.0f) / (m - 1.0f);
        const Curve curve{a, b, s, 1.0f - s};
        fit = {s, 1.0f - s};
        const float e1 = curve.TangentError(0.0f, m, false);
        const float e2 = curve.TangentError(m, 1.0f, true);
        (e2 > e1 ? lo : hi) = m;
        if (std::fabs(e1 - e2) <= kFitTolerance)
            break;
    }
    return fit;
}

void MaterialParameterBlock::Fill(const ShaderParams& params, float vertexValue, float alpha,
                                  bool ambientOcclusion, const MeshRenderValues& mesh) {
    // A default scene stands in when the mesh has none, so the rest of the fill reads scene values
    // without null checks.
    static const SceneRenderValues kNoScene;
    const SceneRenderValues& scene = mesh.mpScene ? *mesh.mpScene : kNoScene;
    const D3DMesh::TriangleSet& set = params.mTriangleSet;

    float base = set.mfEccentricity;
    if (scene.mbSpecularMultiplierEnabled)
        base /= std::max(std::sqrt(std::max(scene.mSpecularExponentMultiplier, 0.0f)), kNegligible);
    // The fit is a nested search, so it runs only when the base changes. The power, scale and bias
    // must therefore be written only together with mSpecularBase.
    if (base != mSpecularBase) {
        mSpecularBase = base;
        // The floor caps the power at about one million. A base of 0.8 gives 1.5625, below the
        // fixed power 2, and so takes the default fit.
        mSpecularPower = 1.0f / std::max(base * base, kNegligible);
        const SpecularFit fit = FitSpecularPower(mSpecularPower, kSpecularFitPower);
        mSpecularFitScale = fit.mScale;
        mSpecularFitBias = fit.mBias;
    }

    // Alpha 0.5 becomes floor(127.5) = 127, stored as about 0.498. Alphas within one step give the
    // same value and so do not split the key.
    mAlpha = std::floor(alpha * 255.0f) * kAlphaStep;

    // Without ambient occlusion the intensity and light-map terms are zero, while the falloff
    // keeps the scene's value through a factor of 1.
    float intensityFactor = 0.0f, falloffFactor = 1.0f, lightmapFactor = 0.0f;
    if (ambientOcclusion) {
        intensityFactor = mesh.mAmbientOcclusionValues[0];
        falloffFactor = mesh.mAmbientOcclusionValues[1];
        if (params.HasLightMap())
            lightmapFactor = mesh.mAmbientOcclusionValues[2] * scene.mFXAmbientOcclusionLightmap;
    }
    mAmbientOcclusionIntensity = scene.mFXAmbientOcclusionIntensity * intensityFactor;
    mAmbientOcclusionFalloff = scene.mFXAmbientOcclusionFalloff * falloffFactor;
    mAmbientOcclusionLightmap = lightmapFactor;

    mReflectivity = set.mfReflectivity;
    mOutlineColor = set.mToonOutlineColor;
    mOutlineInvertColor = set.mToonOutlineInvertColor;
    mBumpScale = set.mfBumpHeight * kBumpHeightScale;
    mDetailBumpScale = set.mfDetailBumpHeight * kBumpHeightScale;
    mGlowIntensity = set.mGlowIntensity;
    mReceiveShadowIntensity = set.mReceiveShadowIntensity == kUseMeshShadowIntensity
                                  ? mesh.mRecShadowsIntensity
                                  : set.mReceiveShadowIntensity;
    mSphericalNormals = params.HasFlag(D3DMesh::TriangleSet::eFlagEnvLightUseSphericalNormal) ? 1.0f : 0.0f;
    mPivotPoint = params.GetSphericalNormalPivot();
    mSpecularOnAlpha = set.mSpecularOnAlpha;
    mSpecularFresnel = mesh.mSpecularFresnel;
    mVertexParamX = mesh.mVertexValue;

    // Both the mesh and the scene must enable the colour plane. The override wins over the regular
    // effect colour, and its opacity replaces the colour's own alpha.
    if (mesh.mbFXColorActive && (scene.mFXColorActive || scene.mbFXColorOverrideActive)) {
        const Color& c = scene.mbFXColorOverrideActive ? scene.mFXColorOverride : scene.mFXColor;
        const float opacity =
            scene.mbFXColorOverrideActive ? scene.mFXColorOverrideOpacity : scene.mFXColorOpacity;
        mColorPlaneColor = {c.r, c.g, c.b, opacity};
    } else {
        mColorPlaneColor = {0.0f, 0.0f, 0.0f, 0.0f};
    }

    if (scene.mbFXTonemapEnabled) {
        mTonemapIntensity = scene.mFXTonemapIntensity;
        mTonemapWhitePoint = scene.mFXTonemapWhitePoint;
        mTonemapBlackPoint = scene.mFXTonemapBlackPoint;
    } else {
        // Clearing all three keeps values from an earlier fill out of the constants and the key.
        mTonemapIntensity = mTonemapWhitePoint = mTonemapBlackPoint = 0.0f;
    }

    mSubsurfaceRadius = set.mSubsurfaceScateringRadius;
    mShadowColor = scene.mShadowColor;
    mVertexParamW = vertexValue;
}

// Fill leaves the outline scale alone, so this call is separate, and it must come before
// ComputeKey, which hashes the result.
void MaterialParameterBlock::SetOutlineScale(const ShaderParams& params, const Vector3& worldPoint,
                                             RenderCamera& camera) {
    const D3DMesh::TriangleSet& set = params.mTriangleSet;
    const float s =
        GetCameraPixelScale(camera, worldPoint, set.mToonMaxZConstOutlineSize, set.mToonMinZConstOutlineSize);
    // A pixel scale of 2 and outline size 1 give 1 - 10 x 0.006 x 0.5 = 0.97. Size 0 gives exactly
    // 1.
    mOutlineScale =
        1.0f - (s * kOutlinePixelFactor) * kOutlineWidthFactor * (set.mToonOutlineSize * kOutlineSizeFactor);
    mOutlineA = mOutlineB = 0.0f;
}

// Call after the last change to a hashed field. The specular power and its fit are left out
// because they follow from mSpecularBase, which is hashed.
void MaterialParameterBlock::ComputeKey() {
    uint32_t hash;
    Fnv1Begin(hash);
    const auto addColor = [&hash](const Color& c) {
        Fnv1AddFloat(hash, c.r);
        Fnv1AddFloat(hash, c.g);
        Fnv1AddFloat(hash, c.b);
        Fnv1AddFloat(hash, c.a);
    };
    for (float v : {mVertexParamW, mPixelParamW, mSpecularBase, mSpecularFresnel, mReflectivity, mBumpScale,
                    mDetailBumpScale, mReceiveShadowIntensity, mGlowIntensity})
        Fnv1AddFloat(hash, v);
    addColor(mOutlineColor);
    addColor(mOutlineInvertColor);
    for (float v : {mOutlineScale, mOutlineA, mOutlineB, mSpecularOnAlpha, mSphericalNormals, mPivotPoint.x,
                    mPivotPoint.y, mPivotPoint.z, mSubsurfaceRadius})
        Fnv1AddFloat(hash, v);
    addColor(mColorPlaneColor);
    for (float v : {mAmbientOcclusionIntensity, mAmbientOcclusionFalloff, mAmbientOcclusionLightmap, mAlpha,
                    mTonemapIntensity, mTonemapWhitePoint, mTonemapBlackPoint, mVertexParamX})
        Fnv1AddFloat(hash, v);
    mKey = hash;
    // The variant depends on the light-map term alone, so a set without a light map leaves the bit
    // clear even when its occlusion intensity is non-zero.
    mVariantBits = mAmbientOcclusionLightmap > kNegligible ? uint32_t(eEffectVariant_AO) : 0u;
}
