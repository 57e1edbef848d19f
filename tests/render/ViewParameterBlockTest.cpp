// The view block: its variant bits, the values its handler sets, what a repeated block sets again, the
// draw variant block's key and bits, and the skinning palette size.
#include "tests/render/ParameterSinkRecorder.h"

#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/ScalarMath.h"
#include "render/RenderCapabilities.h"
#include "render/effects/EffectTypeTable.h"
#include "render/effects/ViewParameterBlock.h"
#include "render/frame/AfterEffects.h"
#include "render/frame/FrameSeams.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <bit>
#include <cmath>

namespace cvtest {
namespace {

using Values = std::vector<float>;

// Fog asks for its variant only when it ends at or after its start (the defaults 1 and 0: no fog); the
// clip plane only when a component is not 0. A wrong comparison would fog every draw.
TEST(ViewParameterBlock, VariantBits) {
    struct Case {
        float fogStart, fogEnd;
        float clip[4];
        uint32_t bits;
    };
    const Case cases[] = {
        {1.0f, 0.0f, {0, 0, 0, 0}, 0},
        {5.0f, 5.0f, {0, 0, 0, 0}, kViewVariantFog},
        {2.0f, 9.0f, {0, 0, 0, 0}, kViewVariantFog},
        {9.0f, 2.0f, {0, 0, 0, -0.5f}, kViewVariantClipPlane},
        {0.0f, 10.0f, {0, 1, 0, 0}, kViewVariantFog | kViewVariantClipPlane},
    };
    for (const Case& c : cases) {
        ViewParameterBlock block;
        const float colour[4] = {1, 1, 1, 1};
        block.SetFog(c.fogStart, c.fogEnd, colour);
        std::copy(c.clip, c.clip + 4, block.mClipPlane);
        block.ComputeVariantBits();
        EXPECT_EQ(block.mVariantBits, c.bits) << c.fogStart << " .. " << c.fogEnd;
        EXPECT_EQ(block.mpSelf, &block);
    }
}

class ViewHandler : public ::testing::Test {
protected:
    void SetUp() override {
        ResetRenderSurfaceMetrics();
        SetRenderDeviceSize(800, 400);
        GetRenderSurfaceMetrics().mCurrentViewport =
            RenderViewport{.mWidth = 200, .mHeight = 100, .mX = 400, .mY = 200, .mMinZ = 0.0f, .mMaxZ = 1.0f};
        Matrix4::Translation(mCamera.mView, Vector3(0, 0, 10));
        Matrix4::Scaling(mCamera.mProjection, 2, 3, 1);
        mCamera.mWorld.mTrans = Vector3(1, 2, 3);
        for (int32_t i = 0; i < RenderCamera::kFrustumCornerCount; ++i)
            mCamera.mCorners[i] = Vector3(float(i), float(10 * i), float(100 * i));
        Matrix4::Translation(mBlock.mWorld, Vector3(5, 0, 0));
        mBlock.mpCamera = &mCamera;
        mBlock.m2DShadowNear = 2.0f;
        mBlock.m2DShadowFar = 20.0f;
    }
    void TearDown() override { ResetRenderSurfaceMetrics(); }

    FixedCamera mCamera;
    ViewParameterBlock mBlock;
};

// Without a previous block every value the pass reads is set from the block, the camera and the viewport.
TEST_F(ViewHandler, ValuesOfAFirstBlock) {
    const float fogColour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    mBlock.SetFog(4.0f, 4.0f, fogColour);
    ParameterSinkRecorder sink(AllParameters());
    ApplyViewParameters(sink, AllParameters(), mBlock, nullptr);
    struct Case {
        int32_t parameter;
        Values values;
    };
    const Case cases[] = {
        {eParam_sViewport, {0.5f, 0.5f, 0.25f, 0.25f}},
        {eParam_sBackbufferParams, {1 / 800.0f, 1 / 400.0f, 1 / 800.0f, -1 / 400.0f}},
        // World (5, 0, 0) then view (0, 0, 10): the third column of the product.
        {eParam_sTransposeWorldViewZ, {0, 0, 1, 10}},
        // The camera at (1, 2, 3) seen from the object at (5, 0, 0).
        {eParam_sCameraPosition, {-4, 2, 3, 1}},
        {eParam_sEnvMapMatrix0, {0.5f, 0, 0, -0.5f}},
        {eParam_sEnvMapMatrix1, {0, 0, 0.5f, 0.5f}},
        {eParam_sUnprojectDepthParam, {101.0f / 100.0f, -1.0f / 100.0f, 0, 0}},
        {eParam_sCameraParams, {2 * std::tan(0.5f), 2 * std::tan(0.25f), 1.0f, 101.0f}},
        {eParam_sViewFrustumCorners, {4, 40, 400, 0, 5, 50, 500, 0, 6, 60, 600, 0, 7, 70, 700, 0}},
        // A fog that ends where it starts divides by the least range, not by 0.
        {eParam_sFogParams, {4.0f, 1000000.0f, 0, 0}},
        {eParam_sFogColor, {0.25f, 0.5f, 0.75f, 1.0f}},
        {eParam_sClipPlane, {0, 0, 0, 0}},
        {eParam_s2DShadowNear, {2.0f}},
        {eParam_s2DShadowFar, {20.0f}},
    };
    for (const Case& c : cases) {
        const Values got = sink.Values(c.parameter);
        ASSERT_EQ(got.size(), c.values.size()) << GetEffectParameterName(c.parameter);
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.values[i], 1e-4f * std::max(1.0f, std::fabs(c.values[i])))
                << GetEffectParameterName(c.parameter) << "[" << i << "]";
    }
    Matrix4 expected;
    Matrix4::Translation(expected, Vector3(5, 0, 10));
    expected.MultiplyInPlace(mCamera.mProjection);
    EXPECT_EQ(sink.Values(eParam_sWorldViewProjectionMatrix),
              Values(&expected.m[0][0], &expected.m[0][0] + 16));
}

// What a block sets again after a previous block of the pass, by what the two share. Setting shared
// values again would cost uploads; skipping changed ones would draw with stale transforms.
TEST_F(ViewHandler, WhatAFollowingBlockSetsAgain) {
    FixedCamera otherCamera;
    struct Case {
        const char* what;
        bool moveWorld, otherCamera, otherFog;
        std::vector<int32_t> set;
    };
    const std::vector<int32_t> always = {eParam_sWorldViewProjectionMatrixPrev, eParam_sClipPlane,
                                         eParam_s2DShadowNear, eParam_s2DShadowFar};
    const std::vector<int32_t> worldCamera = {eParam_sWorldViewMatrix, eParam_sTransposeWorldViewZ,
                                              eParam_sWorldViewProjectionMatrix, eParam_sInvWorldMatrix,
                                              eParam_sCameraPosition};
    const std::vector<int32_t> world = {eParam_sEnvMapMatrix0, eParam_sEnvMapMatrix1, eParam_sWorldMatrix};
    const std::vector<int32_t> camera = {eParam_sViewMatrix,          eParam_sInvViewMatrix,
                                         eParam_sProjectionMatrix,    eParam_sInvProjectionMatrix,
                                         eParam_sUnprojectDepthParam, eParam_sCameraParams,
                                         eParam_sViewFrustumCorners};
    const std::vector<int32_t> fog = {eParam_sFogParams, eParam_sFogColor};
    const auto join = [](std::initializer_list<std::vector<int32_t>> parts) {
        std::vector<int32_t> all;
        for (const auto& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        std::sort(all.begin(), all.end());
        return all;
    };
    const Case cases[] = {
        {"the same block", false, false, false, join({always})},
        {"moved", true, false, false, join({always, worldCamera, world})},
        {"another camera", false, true, false, join({always, worldCamera, camera})},
        {"other fog", false, false, true, join({always, fog})},
    };
    for (const Case& c : cases) {
        ViewParameterBlock next = mBlock;
        if (c.moveWorld)
            next.mWorld.m[3][1] = 7.0f;
        if (c.otherCamera)
            next.mpCamera = &otherCamera;
        if (c.otherFog)
            next.mFogStart = 0.0f;
        ParameterSinkRecorder sink(AllParameters());
        ApplyViewParameters(sink, AllParameters(), next, &mBlock);
        std::vector<int32_t> order = sink.Order();
        std::sort(order.begin(), order.end());
        EXPECT_EQ(order, c.set) << c.what;
    }
}

// A pass that reads nothing of the group still gets the two 2D-shadow values; nothing else is set.
TEST_F(ViewHandler, UnusedParametersAreNotSet) {
    ParameterSinkRecorder sink(C3EffectParameters{});
    ApplyViewParameters(sink, C3EffectParameters{}, mBlock, nullptr);
    EXPECT_EQ(sink.Order(), (std::vector<int32_t>{eParam_s2DShadowNear, eParam_s2DShadowFar}));
}

// The world matrix of an agent, plain and as billboards: a billboard takes the camera's rotation and
// keeps the agent's position.
TEST_F(ViewHandler, WorldFromAgent) {
    FixedAgent agent;
    agent.mWorld.mTrans = Vector3(3, 4, 5);
    agent.mShadowNear = 1.5f;
    agent.mShadowFar = 9.0f;
    mCamera.mWorld.mRot.SetEuler(0.0f, 0.7f, 0.0f);
    struct Case {
        bool billboard;
        int32_t kind;
        bool facesCamera;
    };
    const Case cases[] = {{false, 0, false},
                          {true, eBillboard_HalfTurn, true},
                          {true, eBillboard_Upright, true},
                          {true, eBillboard_Axes, true}};
    for (const Case& c : cases) {
        ViewParameterBlock block;
        block.SetFromAgent(agent, &mCamera, c.billboard, c.kind);
        EXPECT_EQ(block.mpCamera, &mCamera);
        EXPECT_EQ(block.m2DShadowNear, 1.5f);
        EXPECT_EQ(block.m2DShadowFar, 9.0f);
        EXPECT_EQ(block.mWorld.m[3][0], 3.0f) << c.kind;
        EXPECT_EQ(block.mWorld.m[3][2], 5.0f) << c.kind;
        if (c.facesCamera)
            EXPECT_GT(std::fabs(block.mWorld.m[0][2]), 0.1f) << "turned with the camera, kind " << c.kind;
        else
            EXPECT_EQ(block.mWorld.m[0][2], 0.0f);
    }
    // An unknown billboard kind leaves the matrix as it was.
    ViewParameterBlock block;
    block.mWorld.m[1][1] = 4.0f;
    block.SetFromAgent(agent, &mCamera, true, 3);
    EXPECT_EQ(block.mWorld.m[1][1], 4.0f);
}

char gViewBlockScene;
bool gSharpShadows = false;

// The key hashes the five values; the variant bits come from the device's hardware shadows and depth
// read-back and from the sharp-shadows switch the after-effect module took from the main scene (the
// running after effect's bit is pinned with the post effects).
TEST(DrawVariantBlock, KeyAndBits) {
    ResetRenderSurfaceMetrics();
    DrawVariantBlock block;
    block.ComputeKey();
    uint32_t key = kFnv1Basis;
    for (const float v : {1.0f, -1.0f, -1.0f, 1.0f, 1.0f})
        Fnv1AddWord(key, std::bit_cast<uint32_t>(v));
    EXPECT_EQ(block.mKey, key);
    EXPECT_EQ(block.mVariantBits, kDrawVariantNoDepthReadback) << "a device without read-back";
    block.SetValue0(0x12345678u);
    const uint32_t before = block.mKey;
    block.ComputeKey();
    EXPECT_NE(block.mKey, before);
    EXPECT_EQ(std::bit_cast<uint32_t>(block.mValues[0]), 0x12345678u);

    struct Case {
        bool sharp, hardwareShadows, readBack;
        uint32_t bits;
    };
    const Case cases[] = {
        {true, false, true, kDrawVariantSharpShadows},
        {false, true, true, kDrawVariantHardwareShadows},
        {false, false, true, 0},
        {true, true, false,
         kDrawVariantSharpShadows | kDrawVariantHardwareShadows | kDrawVariantNoDepthReadback},
    };
    gFrameSeams.GetSceneValues = [](Scene*, SceneFrameValues& out) {
        out.mbSharpShadowsEnabled = gSharpShadows;
    };
    for (const Case& c : cases) {
        ResetRenderSurfaceMetrics();
        if (c.hardwareShadows)
            SetRenderCapability(eRenderCap_HardwareShadowMaps);
        if (c.readBack)
            SetRenderCapability(eRenderCap_DepthReadBack);
        gSharpShadows = c.sharp;
        AfterEffects::Decide(reinterpret_cast<Scene*>(&gViewBlockScene));
        block.ComputeKey();
        EXPECT_EQ(block.mVariantBits, c.bits) << c.sharp << c.hardwareShadows << c.readBack;
        AfterEffects::EndFrame();
    }
    gSharpShadows = false;
    AfterEffects::Decide(nullptr);
    AfterEffects::EndFrame();
    AfterEffects::ClearFlags();
    gFrameSeams = FrameSeams{};
    ResetRenderSurfaceMetrics();
}

TEST(SkinningPalette, SizeByPlatform) {
    const std::pair<int32_t, int32_t> cases[] = {{0, 64}, {2, 64}, {7, 28}, {8, 64}};
    for (const auto& [platform, size] : cases)
        EXPECT_EQ(GetSkinningPaletteSize(platform), size) << platform;
}

} // namespace
} // namespace cvtest
