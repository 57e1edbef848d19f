// The light parameter block: the fall of a light over an object, the variant bits its fill and reset
// give, the lights folded on the CPU per effect quality, keys from object ids, and the light handler's
// packed vectors, skipped values and spherical-harmonics packing.
#include "tests/render/ParameterSinkRecorder.h"

#include "render/D3DMesh.h"
#include "render/effects/EffectFlags.h"
#include "render/effects/LightParameterBlock.h"
#include "render/effects/LightParameterHandler.h"
#include "render/effects/RenderInputs.h"
#include "render/effects/ShaderParams.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace cvtest {
namespace {

// Adds each folded light's colour to coefficient 1 and counts the calls.
int gAccumulated = 0;
void RecordAccumulation(Vector4 sh[9], const Vector3&, const Color& colour, float) {
    ++gAccumulated;
    sh[1] = sh[1] + Vector4{colour.r, colour.g, colour.b, colour.a};
}

class LightBlock : public ::testing::Test {
protected:
    void SetUp() override {
        gAccumulated = 0;
        SetSphericalHarmonicsAccumulator(&RecordAccumulation);
        mParams.mpShaderParams = &mShader;
        mParams.mpLightSet = &mSet;
        mSet.mRadius = 0.0f;
    }
    void TearDown() override { SetSphericalHarmonicsAccumulator(nullptr); }
    RenderLight& Light(int i, float factor) {
        RenderLight& light = mLights[i];
        light.mObjectId = uint32_t(100 + i);
        light.mPosition = {1.0f, 0.0f, 0.0f};
        light.mFarDistance = 10.0f;
        mSet.mCandidates[i] = {&light, factor, 0};
        return light;
    }
    LightParameterBlock Filled() {
        LightParameterBlock block;
        block.Fill(mParams);
        block.ComputeKey();
        return block;
    }

    D3DMesh::TriangleSet mTriangleSet;
    ShaderParams mShader{mTriangleSet};
    MeshLightSet mSet;
    RenderLight mLights[4];
    LightFillParams mParams;
};

// The fall from near to far, averaged over the object's extent; a zero span stays finite and an object
// entirely beyond the far distance gets nothing.
TEST(LightAttenuation, Cases) {
    struct Case {
        float distance, radius, nearDistance, farDistance, expected;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f, 10.0f, 1.0f},  {5.0f, 0.0f, 0.0f, 10.0f, 0.25f}, {5.0f, 4.0f, 0.0f, 10.0f, 0.29f},
        {20.0f, 2.0f, 0.0f, 10.0f, 0.0f}, {2.0f, 0.0f, 3.0f, 3.0f, 1.0f},   {6.0f, 0.0f, 5.0f, 5.0f, 0.0f},
    };
    for (const Case& c : cases) {
        RenderLight light;
        light.mNearDistance = c.nearDistance;
        light.mFarDistance = c.farDistance;
        const float a = ComputeLightAttenuation(light, {c.distance, 0.0f, 0.0f}, {}, c.radius);
        EXPECT_NEAR(a, c.expected, 1e-5f) << c.distance << " " << c.radius << " " << c.nearDistance;
    }
}

// The variant bits tell the effect what the block holds: a wrong bit selects a shader that reads
// lights, coefficients or specular terms the block never filled.
TEST_F(LightBlock, VariantBits) {
    struct Case {
        const char* name;
        int lights;
        float factor;
        float specular;  // the lights' specular intensity and the set's reflectivity
        float occlusion; // the lights' ambient-occlusion value, with the fill's second flag
        bool firstFlag;
        uint32_t expected;
    };
    const uint32_t V1L = eEffectVariant_V1L, VNDL = eEffectVariant_VNDL, VNSL = eEffectVariant_VNSL,
                   VNSH = eEffectVariant_VNSH, VNSSH = eEffectVariant_VNSSH, AO = eEffectVariant_AO,
                   SHDW = eEffectVariant_SHDW;
    const Case cases[] = {
        {"one light at factor 1", 1, 1.0f, 0.0f, 0.0f, false, V1L | VNSL | VNSH | VNSSH},
        {"two lights", 2, 1.0f, 0.0f, 0.0f, false, VNSL | VNSH | VNSSH},
        {"one light partly folded", 1, 0.5f, 0.0f, 0.0f, false, V1L | VNSL | VNSSH},
        {"no light", 0, 1.0f, 0.0f, 0.0f, false, V1L | VNDL | VNSL | VNSH | VNSSH},
        {"specular light", 1, 1.0f, 1.0f, 0.0f, false, V1L | VNSH | VNSSH},
        {"occluding light", 1, 1.0f, 0.0f, 0.5f, false, AO | V1L | VNSL | VNSH | VNSSH},
        {"occluding lights", 2, 1.0f, 0.0f, 0.5f, false, AO | VNSL | VNSH | VNSSH},
        {"dynamic shadow", 1, 1.0f, 0.0f, 0.0f, true, SHDW | V1L | VNSL | VNSH | VNSSH},
    };
    for (const Case& c : cases) {
        mSet = MeshLightSet{};
        for (int i = 0; i < c.lights; ++i) {
            RenderLight& light = Light(i, c.factor);
            light.mSpecularIntensity = c.specular;
            light.mAmbientOcclusion = c.occlusion;
        }
        mTriangleSet.mfReflectivity = c.specular;
        mTriangleSet.mSpecularColor = {1.0f, 1.0f, 1.0f, 1.0f};
        mParams.mbSecondFlag = c.occlusion > 0.0f;
        mParams.mbFirstFlag = c.firstFlag;
        EXPECT_EQ(Filled().mVariantBits, c.expected) << c.name;
    }
}

// Debug drawing and text reset the block: no lights, the ambient colour in coefficient 0.
TEST_F(LightBlock, ResetHoldsOnlyTheAmbient) {
    LightParameterBlock block = Filled();
    block.mpCamera = nullptr;
    block.Reset({0.2f, 0.3f, 0.4f, 1.0f});
    block.ComputeKey();
    EXPECT_EQ(block.mVariantBits, uint32_t(eEffectVariant_V1L | eEffectVariant_VNDL | eEffectVariant_VNSL |
                                           eEffectVariant_VNSH | eEffectVariant_VNSSH));
    EXPECT_EQ(block.mSphericalHarmonics[0], (Vector4{0.2f, 0.3f, 0.4f, 1.0f}));
    EXPECT_EQ(block.mSphericalHarmonics[1], Vector4{});
    EXPECT_EQ(block.mLights[0].mpLight, nullptr);
}

// High quality evaluates four lights per pixel; low quality one, and the others' specular goes to the
// CPU's specular entries. A partly weighted light is folded into the coefficients by its remaining weight.
TEST_F(LightBlock, FoldingPerQuality) {
    struct Case {
        int32_t quality;
        bool specularEntries;
    };
    for (const Case c : {Case{eEffectQuality_High, false}, Case{eEffectQuality_Low, true}}) {
        mSet = MeshLightSet{};
        Light(0, 1.0f).mSpecularIntensity = 1.0f;
        Light(1, 1.0f).mSpecularIntensity = 1.0f;
        mTriangleSet.mfReflectivity = 1.0f;
        mTriangleSet.mSpecularColor = {1.0f, 1.0f, 1.0f, 1.0f};
        mParams.mEffectQuality = c.quality;
        const LightParameterBlock block = Filled();
        EXPECT_EQ((block.mFlags & LightParameterBlock::eFlagSpecularEntries) != 0, c.specularEntries)
            << c.quality;
        EXPECT_TRUE(block.mFlags & LightParameterBlock::eFlagPerPixelSpecular) << c.quality;
    }

    mSet = MeshLightSet{};
    Light(0, 0.25f).mColor = {1.0f, 1.0f, 1.0f, 1.0f};
    mLights[0].mPosition = {0.0f, 0.0f, 0.0f}; // attenuation 1 at the centre
    mParams.mColor = {2.0f, 2.0f, 2.0f, 1.0f};
    const LightParameterBlock block = Filled();
    EXPECT_EQ(gAccumulated, 1);
    EXPECT_NEAR(block.mSphericalHarmonics[1].x, 0.75f * 2.0f, 1e-6f) << "(1 - factor) x colour x scale";
    EXPECT_TRUE(block.mFlags & LightParameterBlock::eFlagSphericalHarmonics);
}

// An object entirely beyond a light's far distance gets nothing of it.
TEST_F(LightBlock, LightBeyondFarContributesNothing) {
    Light(0, 0.5f).mPosition = {100.0f, 0.0f, 0.0f};
    const LightParameterBlock block = Filled();
    EXPECT_EQ(gAccumulated, 0);
    EXPECT_FALSE(block.mFlags & LightParameterBlock::eFlagSphericalHarmonics);
    EXPECT_EQ(block.mSphericalHarmonics[1], Vector4{});
}

// Keys come from the lights' object ids: the same lights held at other addresses give the same key,
// another light gives another key.
TEST_F(LightBlock, KeyFollowsObjectIds) {
    Light(0, 1.0f);
    const uint32_t key = Filled().mKey;
    RenderLight copy = mLights[0];
    mSet.mCandidates[0].mpLight = &copy;
    EXPECT_EQ(Filled().mKey, key);
    copy.mObjectId = 7;
    EXPECT_NE(Filled().mKey, key);
}

// The packed vectors hold slot i in component 3 - i and the shader's defaults for empty slots; a block
// equal to the previous one sets nothing that it would skip; a new matrix alone resends positions only.
TEST_F(LightBlock, HandlerPacksAndSkips) {
    RenderLight& light = Light(0, 1.0f);
    light.mPosition = {1.0f, 2.0f, 3.0f};
    light.mNearDistance = 2.0f;
    light.mFarDistance = 12.0f;
    light.mWrapAround = 1.0f;
    LightParameterBlock block = Filled();
    ParameterSinkRecorder sink(AllParameters());
    ApplyLightParameters(sink, AllParameters(), block, nullptr);
    EXPECT_EQ(sink.Values(eParam_sLight0Position), (std::vector<float>{1, 2, 3, 1}));
    EXPECT_EQ(sink.Values(eParam_sLightPositionX), (std::vector<float>{0, 0, 0, 1}));
    EXPECT_EQ(sink.Values(eParam_sLightPositionZ), (std::vector<float>{0, 0, 0, 3}));
    EXPECT_EQ(sink.Values(eParam_sLightMinDistance), (std::vector<float>{-1, -1, -1, 2}));
    EXPECT_EQ(sink.Values(eParam_sLightInvDeltaDistance), (std::vector<float>{1, 1, 1, 0.1f}));
    EXPECT_EQ(sink.Values(eParam_sLightWrapAroundA), (std::vector<float>{0, 0, 0, 0.5f}));
    EXPECT_EQ(sink.Values(eParam_sLightWrapAroundB), (std::vector<float>{-1, -1, -1, 0.5f}));
    EXPECT_EQ(sink.Values(eParam_sLight3Color), (std::vector<float>{0, 0, 0, 0}));

    ParameterSinkRecorder same(AllParameters());
    ApplyLightParameters(same, AllParameters(), block, &block);
    EXPECT_FALSE(same.WasSet(eParam_sLight0Color));
    EXPECT_FALSE(same.WasSet(eParam_sLightPositionX));
    EXPECT_FALSE(same.WasSet(eParam_sSHParam0));

    LightParameterBlock moved = block;
    moved.mObjectMatrix.m[3][0] = -1.0f;
    ParameterSinkRecorder matrixOnly(AllParameters());
    ApplyLightParameters(matrixOnly, AllParameters(), moved, &block);
    EXPECT_EQ(matrixOnly.Values(eParam_sLightPositionX), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(matrixOnly.Values(eParam_sLight0Position), (std::vector<float>{0, 2, 3, 1}));
    EXPECT_FALSE(matrixOnly.WasSet(eParam_sLightMinDistance));
    EXPECT_FALSE(matrixOnly.WasSet(eParam_sLight0Color));
}

// A light's weight changes its specular colour as much as its diffuse one: the same light at another
// weight must not leave the previous draw's specular colour in the shader.
TEST_F(LightBlock, HandlerResendsSpecularForNewWeight) {
    RenderLight& light = Light(0, 1.0f);
    light.mSpecularIntensity = 1.0f;
    mTriangleSet.mfReflectivity = 1.0f;
    mTriangleSet.mSpecularColor = {1.0f, 1.0f, 1.0f, 1.0f};
    const LightParameterBlock full = Filled();
    LightParameterBlock half = full;
    half.mLights[0].mFactor = 0.5f;
    ParameterSinkRecorder sink(AllParameters());
    ApplyLightParameters(sink, AllParameters(), half, &full);
    EXPECT_EQ(sink.Values(eParam_sLight0SpecularColor), (std::vector<float>{0.5f, 0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(sink.Values(eParam_sLight0Color), (std::vector<float>{0.5f, 0.5f, 0.5f, 0.5f}));
}

// A wrap-around of -1 would divide by zero: the shader and the CPU record still get finite values.
TEST_F(LightBlock, WrapAroundStaysFinite) {
    Light(0, 1.0f).mWrapAround = -1.0f;
    const LightParameterBlock block = Filled();
    ParameterSinkRecorder sink(AllParameters());
    ApplyLightParameters(sink, AllParameters(), block, nullptr);
    for (const int32_t parameter : {eParam_sLightWrapAroundA, eParam_sLightWrapAroundB})
        for (const float v : sink.Values(parameter))
            EXPECT_TRUE(std::isfinite(v)) << parameter;
    CpuLightingRecord record;
    block.ExportLights(record);
    EXPECT_TRUE(std::isfinite(record.mWrapAroundA[0]));
    EXPECT_TRUE(std::isfinite(record.mWrapAroundB[0]));
}

// Nine coefficients: coefficient 6's constant part moves into coefficient 0 and 6 is tripled. A pass
// without the second-order coefficients compares and uploads only four.
TEST_F(LightBlock, SphericalHarmonicsPacking) {
    LightParameterBlock block;
    for (int i = 0; i < kSphericalHarmonicsCount; ++i)
        block.mSphericalHarmonics[i] = {float(i + 1), 0.0f, 0.0f, 1.0f};
    ParameterSinkRecorder nine(AllParameters());
    ApplyLightParameters(nine, AllParameters(), block, nullptr);
    EXPECT_EQ(nine.Values(eParam_sSHParam0), (std::vector<float>{1 - 7, 0, 0, 0}));
    EXPECT_EQ(nine.Values(eParam_sSHParam123), (std::vector<float>{2, 0, 0, 1, 3, 0, 0, 1, 4, 0, 0, 1}));
    EXPECT_EQ(nine.Values(eParam_sSHParam45678),
              (std::vector<float>{5, 0, 0, 1, 6, 0, 0, 1, 21, 0, 0, 3, 8, 0, 0, 1, 9, 0, 0, 1}));

    C3EffectParameters four;
    four.Add(eParam_sSHParam0);
    four.Add(eParam_sSHParam123);
    ParameterSinkRecorder firstOrder(four);
    ApplyLightParameters(firstOrder, four, block, nullptr);
    EXPECT_EQ(firstOrder.Values(eParam_sSHParam0), (std::vector<float>{1, 0, 0, 1}));
    EXPECT_FALSE(firstOrder.WasSet(eParam_sSHParam45678));

    LightParameterBlock secondOrderChanged = block;
    secondOrderChanged.mSphericalHarmonics[6].x = 50.0f;
    ParameterSinkRecorder unchanged(four);
    ApplyLightParameters(unchanged, four, secondOrderChanged, &block);
    EXPECT_FALSE(unchanged.WasSet(eParam_sSHParam123));
    EXPECT_FALSE(unchanged.WasSet(eParam_sSHParam0));
}

// The light-map scale is the square root of the light colour scale times the light-map intensity.
TEST_F(LightBlock, LightmapAndVertexColourScales) {
    LightParameterBlock block;
    block.mLightColorScale = {4.0f, 9.0f, -16.0f, 1.0f};
    block.mLightmapIntensity = 2.0f;
    block.SetVertexColorParams({1.0f, 2.0f, 3.0f, 0.5f});
    ParameterSinkRecorder sink(AllParameters());
    ApplyLightParameters(sink, AllParameters(), block, nullptr);
    EXPECT_EQ(sink.Values(eParam_sLightmapParams), (std::vector<float>{4, 6, 0, 0}));
    EXPECT_EQ(sink.Values(eParam_sVertexColorParams), (std::vector<float>{4, 18, -48, 0.5f}));
}

// The CPU lighting record gets the values the shader gets, slot by slot; a light that may not light a
// light-mapped object gives it no colour.
TEST_F(LightBlock, ExportLights) {
    RenderLight& light = Light(0, 0.5f);
    light.mPosition = {1.0f, 2.0f, 3.0f};
    light.mNearDistance = 1.0f;
    light.mFarDistance = 1.0f; // a zero span stays finite
    light.mWrapAround = 3.0f;
    light.mColor = {1.0f, 0.5f, 0.25f, 1.0f};
    light.mDiffuseIntensity = 2.0f;
    mParams.mColor = {1.0f, 1.0f, 1.0f, 1.0f};
    struct Case {
        bool lightMap;
        bool lightsLightmapped;
        float red;
    };
    for (const Case c : {Case{false, false, 1.0f}, Case{true, false, 0.0f}, Case{true, true, 1.0f}}) {
        mTriangleSet.mTxIndex[ShaderParams::kLightMapSlot] = c.lightMap ? 0 : -1;
        light.mbLightsLightmapped = c.lightsLightmapped;
        CpuLightingRecord record;
        Filled().ExportLights(record);
        EXPECT_EQ(record.mPosition[0], (Vector3{1.0f, 2.0f, 3.0f}));
        EXPECT_EQ(record.mMinDistance[0], 1.0f);
        EXPECT_NEAR(record.mInvDeltaDistance[0], 1000.0f, 0.01f);
        EXPECT_EQ(record.mWrapAroundA[0], 0.25f);
        EXPECT_EQ(record.mWrapAroundB[0], 0.75f);
        EXPECT_EQ(record.mColor[0].x, c.red) << "factor 0.5 x diffuse 2 x scale 1";
        EXPECT_EQ(record.mColor[1], Vector4{}) << "an empty slot";
    }
}

} // namespace
} // namespace cvtest
