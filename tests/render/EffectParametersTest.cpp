// Effect parameters: names and kinds by index, sizes and registers per platform, the group sets, the
// per-pass register ranges of each group and versioned application with one upload per dirty stage.
#include "tests/render/RenderTestSupport.h"

#include "app/window/GameWindow_Native.h"

#include "platform/graphics/recording/CallLog.h"
#include "render/RenderDevice.h"
#include "render/effects/EffectParameterGroups.h"
#include "render/effects/EffectParameters.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <utility>
#include <vector>

using namespace platform;

namespace cvtest {
namespace {

// The names at the indices effect binaries use.
TEST(EffectParameters, NamesByIndex) {
    struct Case {
        int32_t index;
        const char* name;
    };
    const Case cases[] = {
        {0, "sLightMinDistance"},
        {39, "sWorldMatrix"},
        {56, "sScreenAspectRatio"},
        {61, "sTextureMatrix0"},
        {80, "sScreenSpaceUVDepthScaling"},
        {83, "sDiffuseMap"},
        {100, "sMovieTex0"},
        {110, "sTempTextureMap"},
        {115, "sDepthtTargetMap"},
        {120, "sLinearDepthQuarterMap"},
        {130, "sSpotLight1Map"},
        {137, "sTextureSize0"},
        {140, "sMaterialPixelParams"},
        {150, "sMaterialSilhouetteParams"},
        {160, "sDepthOfFieldNear"},
        {170, "levelsSatR"},
        {177, "sBackgroundStrenght"},
        {180, "sCartoonFarZ"},
        {190, "sFxaaConsole360ConstDir"},
        {197, "sSHParam123"},
        {200, "sShadowPCFKernel"},
        {202, "sScreenSpaceCorners"},
        {203, ""},
        {-1, ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(GetEffectParameterName(c.index), c.name) << c.index;
}

// Kinds by index ranges, as effect binaries expect them.
TEST(EffectParameters, Kinds) {
    struct Range {
        int32_t first, last, kind;
    };
    const Range ranges[] = {
        {0, 5, 2},     {6, 9, 1},     {10, 38, 2},   {39, 55, 3},   {56, 56, 1},   {57, 79, 2},
        {80, 81, 1},   {82, 82, 2},   {83, 136, 4},  {137, 146, 2}, {147, 147, 1}, {148, 158, 2},
        {159, 165, 1}, {166, 166, 2}, {167, 183, 1}, {184, 185, 2}, {186, 186, 1}, {187, 191, 2},
        {192, 192, 1}, {193, 194, 2}, {195, 196, 1}, {197, 202, 2},
    };
    int32_t next = 0;
    for (const Range& r : ranges) {
        EXPECT_EQ(r.first, next) << "the ranges cover every index once";
        for (int32_t p = r.first; p <= r.last; ++p) {
            EXPECT_EQ(GetEffectParameterKind(p), r.kind) << p;
            EXPECT_EQ(IsTextureParameter(p), r.kind == eParamKind_Texture) << p;
        }
        next = r.last + 1;
    }
    EXPECT_EQ(next, kEffectParameterCount);
    EXPECT_EQ(GetEffectParameterKind(kEffectParameterCount), 0);
}

// Bytes and registers: count x kind size; arrays by platform kind (the iPhone kind's skinning palette
// has 28 bones).
TEST(EffectParameters, SizesAndRegisters) {
    struct Case {
        int32_t parameter, platform;
        uint32_t bytes;
        int32_t registers;
    };
    const Case cases[] = {
        {eParam_sScreenAspectRatio, 2, 4, 1},
        {eParam_sLightMinDistance, 2, 16, 1},
        {eParam_sWorldMatrix, 2, 64, 4},
        {eParam_sDiffuseMap, 2, 4, 1},
        {eParam_sSHParam123, 2, 48, 3},
        {eParam_sSHParam45678, 0, 80, 5},
        {eParam_sSkinningMatrices, 2, 3072, 192},
        {eParam_sSkinningMatrices, 8, 3072, 192},
        {eParam_sSkinningMatrices, 7, 1344, 84},
        {eParam_sShadowPCFKernel, 7, 32, 2},
        {eParam_sViewFrustumCorners, 2, 64, 4},
        {eParam_sScreenSpaceCorners, 5, 64, 4},
        {eParam_sWorldMatrix, 9, 0, 0},
        {kEffectParameterCount, 2, 0, 0},
        {-1, 2, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EffectParameterSize(c.parameter, c.platform), c.bytes)
            << c.parameter << " on " << c.platform;
        EXPECT_EQ(EffectParameterRegisters(c.parameter, c.platform), c.registers) << c.parameter;
    }
}

// The group sets: members where the draw's blocks expect them, every parameter in exactly one group, and
// parameter p at bit p mod 32 of word p / 32.
TEST(EffectParameters, Groups) {
    struct Case {
        int32_t parameter;
        int32_t group;
    };
    const Case cases[] = {
        {eParam_sWorldMatrix, 0},
        {eParam_sViewFrustumCorners, 0},
        {eParam_sFogColor, 0},
        {eParam_sObjectScale, 1},
        {eParam_sSkinningMatrices, 1},
        {eParam_sShadowColor, 2},
        {eParam_sEnvLightUseSphericalNormals, 2},
        {eParam_sScreenAspectRatio, 3},
        {eParam_sDiffuseMap, 3},
        {eParam_sMovieTex2, 3},
        {eParam_sTextureSize0, 3},
        {eParam_sLightMinDistance, 4},
        {eParam_sSHParam45678, 4},
        {eParam_sShadowMap, 5},
        {eParam_sShadowPCFKernel, 5},
        {eParam_sLightSpot0Intensity, 6},
        {eParam_sSpotMaskTexture, 6},
        {eParam_sDynamicLightMap, 7},
        {eParam_sScreenSpaceCorners, 7},
        {eParam_sVelocityMapPrev, 7},
        {eParam_sScreenSpaceUVTranslation, 3},
        {eParam_sDebugMipUsageMap, 3},
        {eParam_sMaterialShadowIntensity, 2},
        {eParam_sWorldViewProjectionMatrixPrev, 0},
    };
    for (const Case& c : cases)
        for (int32_t g = 0; g < kParameterGroupCount; ++g)
            EXPECT_EQ(GetParameterGroup(g).Contains(c.parameter), g == c.group)
                << GetEffectParameterName(c.parameter) << " in group " << g;
    for (int32_t p = 0; p < kEffectParameterCount; ++p) {
        int32_t groups = 0;
        for (int32_t g = 0; g < kParameterGroupCount; ++g)
            groups += GetParameterGroup(g).Contains(p) ? 1 : 0;
        EXPECT_EQ(groups, 1) << p;
    }
    EXPECT_EQ(GetParameterGroup(1).mParameters[4], 1u << (138 % 32));
    EXPECT_EQ(GetParameterGroup(1).mParameters[6], 1u << (199 % 32));
    EXPECT_FALSE(GetParameterGroup(kParameterGroupCount).Contains(eParam_sWorldMatrix));
}

// A set holds any of a list when one member is in it; an index outside the parameter list never is, and
// an empty list is held by no set.
TEST(EffectParameters, ContainsAny) {
    C3EffectParameters set;
    set.Add(eParam_sFogColor);
    set.Add(eParam_sScreenSpaceCorners);
    EXPECT_TRUE(set.ContainsAny({eParam_sWorldMatrix, eParam_sFogColor}));
    EXPECT_TRUE(set.ContainsAny({eParam_sScreenSpaceCorners}));
    EXPECT_FALSE(set.ContainsAny({eParam_sWorldMatrix, eParam_sViewMatrix}));
    EXPECT_FALSE(set.ContainsAny({-1, kEffectParameterCount, 7 * 32 - 1}));
    EXPECT_FALSE(set.ContainsAny({}));
}

TEST(EffectParameters, Anisotropic) {
    for (int32_t p = 0; p < kEffectParameterCount; ++p) {
        const bool expected = p == 83 || p == 84 || p == 85 || p == 90 || p == 91;
        EXPECT_EQ(IsAnisotropicParameter(p), expected) << p;
    }
}

// A stage's register table with the given parameters mapped; -1 elsewhere.
std::vector<int32_t> Registers(std::initializer_list<std::pair<int32_t, int32_t>> mapped) {
    std::vector<int32_t> registers(kEffectParameterCount, -1);
    for (const auto& [parameter, reg] : mapped)
        registers[size_t(parameter)] = reg;
    return registers;
}

// A group's range runs from its lowest register to the end of its highest parameter; texture members
// never count; a group the stage does not read has (0, 0).
TEST(EffectParameterGroups, Ranges) {
    const std::vector<int32_t> registers = Registers({{eParam_sWorldMatrix, 10},
                                                      {eParam_sViewMatrix, 4},
                                                      {eParam_sCameraPosition, 20},
                                                      {eParam_sSkinningMatrices, 30},
                                                      {eParam_sDiffuseMap, 0},
                                                      {eParam_sLightIntensity, 7}});
    EffectRegisterRange ranges[kParameterGroupCount];
    ComputeGroupRanges(registers.data(), 2, ranges);
    EXPECT_EQ(ranges[0], (EffectRegisterRange{4, 17}));   // 4 .. 20
    EXPECT_EQ(ranges[1], (EffectRegisterRange{30, 192})); // the whole palette
    EXPECT_EQ(ranges[3], (EffectRegisterRange{0, 0}));    // textures only
    EXPECT_EQ(ranges[4], (EffectRegisterRange{7, 1}));
    EXPECT_EQ(ranges[5], (EffectRegisterRange{0, 0}));
    ComputeGroupRanges(registers.data(), 7, ranges);
    EXPECT_EQ(ranges[1], (EffectRegisterRange{30, 84}));

    // Registers come from effect binaries: extreme ones neither overflow nor wrap the range.
    const std::vector<int32_t> extreme =
        Registers({{eParam_sWorldMatrix, INT32_MAX}, {eParam_sViewMatrix, 0}});
    ComputeGroupRanges(extreme.data(), 2, ranges);
    EXPECT_EQ(ranges[0], (EffectRegisterRange{0, INT32_MAX}));
}

// Versioned application: a group is handled and uploaded once per version; a reset of the cache makes
// every group apply again; a null block only updates the cache; each dirty stage gets one contiguous
// upload of the group's range, a clean stage none.
class EffectParameterApply : public RenderDeviceTest {
protected:
    void SetUp() override {
        RenderDeviceTest::SetUp();
        SetWindowed(true);
        ASSERT_TRUE(RenderDevice::CreateDevice(&Window()));
        UploadWrittenShadowRegisters();
        ASSERT_FALSE(IsShadowStageDirty(eEffectStage_Vertex));
        ASSERT_FALSE(IsShadowStageDirty(eEffectStage_Pixel));
        sCalls.clear();
        SetParameterGroupHandler(eParamGroup_View, &ViewHandler);
        SetParameterGroupHandler(eParamGroup_Textures, &TextureHandler);
        Backend().GetLog().Clear();
    }
    void TearDown() override {
        SetParameterGroupHandler(eParamGroup_View, nullptr);
        SetParameterGroupHandler(eParamGroup_Textures, nullptr);
        ResetParameterGroupCache();
        RenderDeviceTest::TearDown();
    }

    // Earlier tests may leave shadow registers written and not yet uploaded: one application of a group
    // over every register of both stages, with no handler, uploads them and leaves the cache reset.
    static void UploadWrittenShadowRegisters() {
        SetParameterGroupHandler(eParamGroup_View, nullptr);
        EffectPassGroupRanges all;
        for (int32_t stage = 0; stage < kEffectStageCount; ++stage)
            all.mRanges[stage][eParamGroup_View] = {0, kShadowRegisterCount};
        const float unused = 0.0f;
        ParameterBlockRef blocks[kParameterGroupCount];
        blocks[eParamGroup_View] = {&unused, 1};
        ResetParameterGroupCache();
        ApplyParameterGroups(nullptr, all, blocks, C3EffectParameters{}, 1u << eParamGroup_View);
        ResetParameterGroupCache();
    }

    struct Call {
        int32_t group;
        const void* block;
        const void* previous;
    };
    static inline std::vector<Call> sCalls;

    // Writes its block's value into vertex registers 4 .. 7 (the view group's range below).
    static void ViewHandler(C3HlslEffect_D3D*, const C3EffectParameters&, const void* block,
                            const void* previous) {
        sCalls.push_back({eParamGroup_View, block, previous});
        const float value = *static_cast<const float*>(block);
        const float values[16] = {value, value, value, value};
        WriteShadowRegisters(eEffectStage_Vertex, 4, values, 4);
    }
    // Binds textures only: writes no constant.
    static void TextureHandler(C3HlslEffect_D3D*, const C3EffectParameters&, const void* block,
                               const void* previous) {
        sCalls.push_back({eParamGroup_Textures, block, previous});
    }
};

TEST_F(EffectParameterApply, VersionedApplication) {
    EffectPassGroupRanges ranges;
    ranges.mRanges[eEffectStage_Vertex][eParamGroup_View] = {4, 4};
    ranges.mRanges[eEffectStage_Pixel][eParamGroup_View] = {0, 2};
    const float first = 1.0f;
    const float second = 2.0f;
    ParameterBlockRef blocks[kParameterGroupCount];
    blocks[eParamGroup_View] = {&first, 1};
    blocks[eParamGroup_Textures] = {&first, 1};
    const uint32_t needed = (1u << eParamGroup_View) | (1u << eParamGroup_Textures);
    const C3EffectParameters used;

    EXPECT_TRUE(ApplyParameterGroups(nullptr, ranges, blocks, used, needed));
    ASSERT_EQ(sCalls.size(), 2u);
    EXPECT_EQ(sCalls[0].block, &first);
    EXPECT_EQ(sCalls[0].previous, nullptr);
    EXPECT_EQ(sCalls[1].group, int32_t(eParamGroup_Textures));
    // One upload: the vertex stage's view range; the pixel stage was not written.
    EXPECT_EQ(CallTexts(Backend().GetLog()),
              (std::vector<std::string>{"SetVertexShaderConstantF(4, 4, <64 bytes>) = OK"}));
    EXPECT_FALSE(IsShadowStageDirty(eEffectStage_Vertex));

    // The same versions: nothing.
    Backend().GetLog().Clear();
    EXPECT_FALSE(ApplyParameterGroups(nullptr, ranges, blocks, used, needed));
    EXPECT_EQ(sCalls.size(), 2u);
    EXPECT_EQ(Backend().GetLog().GetSize(), 0u);

    // A new version of the view block: its handler sees the block before it.
    blocks[eParamGroup_View] = {&second, 2};
    EXPECT_TRUE(ApplyParameterGroups(nullptr, ranges, blocks, used, needed));
    ASSERT_EQ(sCalls.size(), 3u);
    EXPECT_EQ(sCalls[2].block, &second);
    EXPECT_EQ(sCalls[2].previous, &first);
    EXPECT_EQ(GetShadowRegister(eEffectStage_Vertex, 4)[0], 2.0f);

    // After the pass ends every needed group applies again, with no previous block.
    ResetParameterGroupCache();
    EXPECT_TRUE(ApplyParameterGroups(nullptr, ranges, blocks, used, needed));
    ASSERT_EQ(sCalls.size(), 5u);
    EXPECT_EQ(sCalls[3].previous, nullptr);

    // A group not needed is not looked at.
    blocks[eParamGroup_Textures] = {&second, 9};
    EXPECT_FALSE(ApplyParameterGroups(nullptr, ranges, blocks, used, 1u << eParamGroup_View));
    EXPECT_EQ(sCalls.size(), 5u);
}

TEST_F(EffectParameterApply, NullBlockUpdatesTheCacheOnly) {
    EffectPassGroupRanges ranges;
    ranges.mRanges[eEffectStage_Vertex][eParamGroup_View] = {4, 4};
    const float value = 3.0f;
    ParameterBlockRef blocks[kParameterGroupCount];
    blocks[eParamGroup_View] = {nullptr, 5};
    const C3EffectParameters used;
    EXPECT_TRUE(ApplyParameterGroups(nullptr, ranges, blocks, used, 1u << eParamGroup_View));
    EXPECT_TRUE(sCalls.empty());
    EXPECT_EQ(Backend().GetLog().GetSize(), 0u);
    EXPECT_FALSE(ApplyParameterGroups(nullptr, ranges, blocks, used, 1u << eParamGroup_View));
    // The next real block has none before it.
    blocks[eParamGroup_View] = {&value, 6};
    EXPECT_TRUE(ApplyParameterGroups(nullptr, ranges, blocks, used, 1u << eParamGroup_View));
    ASSERT_EQ(sCalls.size(), 1u);
    EXPECT_EQ(sCalls[0].previous, nullptr);
}

// Ranges come from effect binaries: one outside the shadow registers uploads nothing; writes outside
// them are refused.
TEST_F(EffectParameterApply, RangesOutsideTheShadowRegisters) {
    EffectPassGroupRanges ranges;
    ranges.mRanges[eEffectStage_Vertex][eParamGroup_View] = {kShadowRegisterCount - 2, 4};
    const float value = 1.0f;
    ParameterBlockRef blocks[kParameterGroupCount];
    blocks[eParamGroup_View] = {&value, 1};
    EXPECT_TRUE(ApplyParameterGroups(nullptr, ranges, blocks, C3EffectParameters{}, 1u << eParamGroup_View));
    EXPECT_EQ(Backend().GetLog().GetSize(), 0u);
    const float values[8] = {};
    EXPECT_FALSE(WriteShadowRegisters(eEffectStage_Pixel, kShadowRegisterCount - 1, values, 2));
    EXPECT_FALSE(WriteShadowRegisters(eEffectStage_Pixel, -1, values, 1));
    EXPECT_FALSE(WriteShadowRegisters(2, 0, values, 1));
    EXPECT_EQ(GetShadowRegister(eEffectStage_Pixel, kShadowRegisterCount), nullptr);
}

} // namespace
} // namespace cvtest
