// The material parameter block: alpha in 8-bit steps, the specular-power fit and when it runs, the
// ambient-occlusion variant bit, reflectivity per effect quality, what the key leaves out, and tone-map
// values that stay finite.
#include "tests/render/ParameterSinkRecorder.h"

#include "render/D3DMesh.h"
#include "render/effects/EffectFlags.h"
#include "render/effects/LightParameterHandler.h"
#include "render/effects/MaterialParameterBlock.h"
#include "render/effects/RenderInputs.h"
#include "render/effects/ShaderParams.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace cvtest {
namespace {

class MaterialBlock : public ::testing::Test {
protected:
    MaterialParameterBlock Filled(float alpha = 1.0f, bool occlusion = false) {
        MaterialParameterBlock block;
        block.Fill(mShader, 0.0f, alpha, occlusion, mMesh);
        block.ComputeKey();
        return block;
    }

    D3DMesh::TriangleSet mTriangleSet;
    ShaderParams mShader{mTriangleSet};
    SceneRenderValues mScene;
    MeshRenderValues mMesh{.mpScene = &mScene};
};

// Alpha is kept in 8-bit steps, rounded down; 1 stays 1.
TEST_F(MaterialBlock, AlphaSteps) {
    struct Case {
        float alpha, expected;
    };
    const Case cases[] = {{0.999f, 254.0f / 255.0f}, {1.0f, 1.0f}, {0.5f, 127.0f / 255.0f}, {0.0f, 0.0f}};
    for (const Case& c : cases)
        EXPECT_NEAR(Filled(c.alpha).mAlpha, c.expected, 1e-6f) << c.alpha;
}

// The fit of x^a by (s x + 1 - s)^2: exact at 1, within 8 % over [0, 1]; an exponent below 2 keeps the
// plain power (1, 0).
TEST(SpecularFit, Cases) {
    struct Case {
        float exponent;
        float maxError;
    };
    const Case cases[] = {{1.0f, 0.0f}, {2.0f, 0.02f}, {16.0f, 0.08f}, {100.0f, 0.08f}, {1e6f, 0.08f}};
    for (const Case& c : cases) {
        const SpecularFit fit = FitSpecularPower(c.exponent, 2.0f);
        ASSERT_TRUE(std::isfinite(fit.mScale) && std::isfinite(fit.mBias)) << c.exponent;
        if (c.exponent < 2.0f) {
            EXPECT_EQ(fit.mScale, 1.0f);
            EXPECT_EQ(fit.mBias, 0.0f);
            continue;
        }
        EXPECT_NEAR(fit.mScale + fit.mBias, 1.0f, 1e-5f) << c.exponent;
        float worst = 0.0f;
        for (int i = 0; i <= 100; ++i) {
            const float x = i / 100.0f;
            const float base = std::max(fit.mScale * x + fit.mBias, 0.0f);
            worst = std::max(worst, std::fabs(base * base - std::pow(x, c.exponent)));
        }
        EXPECT_LE(worst, c.maxError) << c.exponent;
    }
}

// The fit runs when the eccentricity changes, not on every refill; a wide highlight (exponent below 2)
// reaches the shader as (1, 0, ...).
TEST_F(MaterialBlock, FitRunsOnChangeOnly) {
    mTriangleSet.mfEccentricity = 1.0f; // exponent 1
    MaterialParameterBlock block;
    block.Fill(mShader, 0.0f, 1.0f, false, mMesh);
    EXPECT_EQ(block.mSpecularPower, 1.0f);
    ParameterSinkRecorder sink(AllParameters());
    ApplyMaterialParameters(sink, AllParameters(), block, nullptr, eEffectQuality_High);
    EXPECT_EQ(sink.Values(eParam_sMaterialSpecularParams0), (std::vector<float>{1, 0, 1, 1}));

    block.mSpecularFitScale = 42.0f;
    block.Fill(mShader, 0.0f, 1.0f, false, mMesh);
    EXPECT_EQ(block.mSpecularFitScale, 42.0f) << "unchanged eccentricity: no new fit";
    mTriangleSet.mfEccentricity = 0.25f; // exponent 16
    block.Fill(mShader, 0.0f, 1.0f, false, mMesh);
    EXPECT_NE(block.mSpecularFitScale, 42.0f);
    EXPECT_EQ(block.mSpecularPower, 16.0f);
}

// "_AO" follows the light-map occlusion: only a light-mapped set with the mesh's occlusion on has it.
TEST_F(MaterialBlock, AmbientOcclusionVariant) {
    struct Case {
        bool lightMap;
        bool occlusion;
        float sceneLightmap;
        uint32_t expected;
    };
    const Case cases[] = {
        {true, true, 0.5f, eEffectVariant_AO},
        {true, true, 0.0f, 0u},
        {false, true, 0.5f, 0u},
        {true, false, 0.5f, 0u},
    };
    mMesh.mAmbientOcclusionValues[2] = 1.0f;
    for (const Case& c : cases) {
        mTriangleSet.mTxIndex[ShaderParams::kLightMapSlot] = c.lightMap ? 0 : -1;
        mScene.mFXAmbientOcclusionLightmap = c.sceneLightmap;
        EXPECT_EQ(Filled(1.0f, c.occlusion).mVariantBits, c.expected)
            << c.lightMap << c.occlusion << c.sceneLightmap;
    }
}

// Low-quality effects receive the reflectivity scaled by 0.6.
TEST_F(MaterialBlock, ReflectivityByQuality) {
    struct Case {
        int32_t quality;
        float expected;
    };
    mTriangleSet.mfReflectivity = 0.5f;
    const MaterialParameterBlock block = Filled();
    for (const Case c : {Case{eEffectQuality_High, 0.5f}, Case{eEffectQuality_Low, 0.3f}}) {
        ParameterSinkRecorder sink(AllParameters());
        ApplyMaterialParameters(sink, AllParameters(), block, nullptr, c.quality);
        const std::vector<float>& pixel = sink.Values(eParam_sMaterialPixelParams);
        ASSERT_EQ(pixel.size(), 4u);
        EXPECT_NEAR(pixel[0], c.expected, 1e-6f) << c.quality;
        EXPECT_EQ(pixel[3], 1.0f);
    }
}

// The shadow colour is not part of the key: two blocks differing only there share their effect values.
TEST_F(MaterialBlock, ShadowColourLeftOutOfKey) {
    const MaterialParameterBlock a = Filled();
    mScene.mShadowColor = {0.5f, 0.1f, 0.1f, 1.0f};
    const MaterialParameterBlock b = Filled();
    EXPECT_EQ(a.mKey, b.mKey);
    mTriangleSet.mfReflectivity = 0.7f;
    EXPECT_NE(Filled().mKey, a.mKey);
}

// Tone mapping switched off leaves white = black = 0: the tone-map constants stay finite.
TEST_F(MaterialBlock, TonemapStaysFinite) {
    struct Case {
        bool enabled;
        float intensity, white, black;
    };
    const Case cases[] = {{false, 1.0f, 1.0f, 0.0f}, {true, 0.0f, 0.5f, 0.5f}, {true, 2.0f, 1.0f, 0.0f}};
    for (const Case& c : cases) {
        mScene.mbFXTonemapEnabled = c.enabled;
        mScene.mFXTonemapIntensity = c.intensity;
        mScene.mFXTonemapWhitePoint = c.white;
        mScene.mFXTonemapBlackPoint = c.black;
        ParameterSinkRecorder sink(AllParameters());
        ApplyMaterialParameters(sink, AllParameters(), Filled(), nullptr, eEffectQuality_High);
        for (float v : sink.Values(eParam_sTonemapParams))
            EXPECT_TRUE(std::isfinite(v)) << c.enabled << " " << c.white << " " << c.black;
    }
    // Intensity 2, white 1, black 0: f = (1 + 0.5) / 1.
    EXPECT_EQ(
        [&] {
            ParameterSinkRecorder sink(AllParameters());
            ApplyMaterialParameters(sink, AllParameters(), Filled(), nullptr, eEffectQuality_High);
            return sink.Values(eParam_sTonemapParams);
        }(),
        (std::vector<float>{1.5f, 0.0f, 0.0f, 0.5f}));
}

// The vertex parameters carry two values: a new mesh value with the same fill value must still reach
// the shader, or the mesh draws with the previous mesh's value.
TEST_F(MaterialBlock, VertexParamsFollowBothValues) {
    const MaterialParameterBlock first = Filled();
    mMesh.mVertexValue = 0.75f;
    const MaterialParameterBlock second = Filled();
    ParameterSinkRecorder sink(AllParameters());
    ApplyMaterialParameters(sink, AllParameters(), second, &first, eEffectQuality_High);
    EXPECT_EQ(sink.Values(eParam_sMaterialVertexParams), (std::vector<float>{0.75f, 0, 0, 0}));

    ParameterSinkRecorder same(AllParameters());
    ApplyMaterialParameters(same, AllParameters(), second, &second, eEffectQuality_High);
    EXPECT_FALSE(same.WasSet(eParam_sMaterialVertexParams));
}

// Bump heights reach the shader as scale (2k, 2k, 2, 1) and offset (-k, -k, -1, 0) with k = height x 2.6.
TEST_F(MaterialBlock, BumpScaleAndOffset) {
    mTriangleSet.mfBumpHeight = 1.0f;
    ParameterSinkRecorder sink(AllParameters());
    ApplyMaterialParameters(sink, AllParameters(), Filled(), nullptr, eEffectQuality_High);
    const std::vector<float>& scale = sink.Values(eParam_sMaterialBumpScale);
    ASSERT_EQ(scale.size(), 4u);
    EXPECT_NEAR(scale[0], 5.2f, 1e-5f);
    EXPECT_EQ(scale[2], 2.0f);
    const std::vector<float>& offset = sink.Values(eParam_sMaterialBumpOffset);
    ASSERT_EQ(offset.size(), 4u);
    EXPECT_NEAR(offset[0], -2.6f, 1e-5f);
    EXPECT_EQ(offset[2], -1.0f);
}

} // namespace
} // namespace cvtest
