// The shadow passes on the recording device: which full-screen draws a cascaded and a per-mesh light make,
// with which states, depth limits and shadow blocks, on devices with and without the depth-bounds test.
#include "tests/render/EffectBinaryBytes.h"
#include "tests/render/ParameterSinkRecorder.h"
#include "tests/render/RenderTestSupport.h"

#include "app/window/GameWindow_Native.h"
#include "foundation/Thread.h"
#include "platform/graphics/recording/CallLog.h"
#include "platform/graphics/recording/CapsProfile.h"
#include "object/Handle.h"
#include "render/FixedRenderTargets.h"
#include "render/LightGroup.h"
#include "render/RenderDeviceHooks.h"
#include "render/RenderMetaTypes.h"
#include "render/effects/EffectTypeTable.h"
#include "render/effects/RenderInputs.h"
#include "render/frame/ShadowLayer.h"
#include "render/frame/ShadowMath.h"
#include "render/effects/C3EffectBinary.h"
#include "render/frame/FrameSeams.h"
#include "render/frame/ShadowParameters.h"
#include "render/frame/ShadowPasses.h"

#include <bit>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace platform;

namespace cvtest {
namespace {

using RS = C3RenderStateBlock;

// One full-screen draw as the seam received it. The shadow block's values are copied during the
// call instead of keeping its pointer; the fades are 0 without a block, and mbHasShadow tells that
// apart from a real 0. The camera is kept as a pointer because tests compare only its identity.
struct RecordedDraw {
    int32_t mEffectType;
    RenderCamera* mpCamera;
    int32_t mPass;
    RS mStates;
    float mQuadDepth;
    bool mbHasShadow;
    float mFadeStart, mFadeEnd;
};
// The recording lambdas capture nothing, so they write to globals, which SetUp empties for each
// test.
std::vector<RecordedDraw> gDraws;
// The caster count of each request for draw lists, in order.
std::vector<int32_t> gListSizes;

// A scene of one shadow light, one light group and one mesh that both casts and receives, seen by
// a fixed camera. The seams record draws instead of running effects, and tests vary the device
// profile, the light type or the mesh's flags.
class ShadowPassesOnDevice : public RenderDeviceTest {
protected:
    void SetUp() override {
        // The base comes first: it resets the seams and the device hooks, and would wipe out the
        // replacements made below.
        RenderDeviceTest::SetUp();
        RecordMainThread();
        gDraws.clear();
        gListSizes.clear();
        gShadowPassSeams.BuildDrawLists = [](const MeshRenderValues* const*, int32_t count,
                                             const ShadowCamera&, uint32_t mask) -> void* {
            EXPECT_EQ(mask, kShadowCasterPassMask);
            gListSizes.push_back(count);
            // No lists are built; the address only serves as a non-null result.
            return &gListSizes;
        };
        RegisterEffectBinaryTypes();
        // Each effect stands for itself by its type number: "<type>.c3fxb", not loaded.
        gRenderDeviceHooks.GetEffect = [](int32_t type, uint32_t, int32_t) {
            return Handle<C3EffectBinary>(String(std::to_string(type).c_str()) + ".c3fxb");
        };
        gFrameSeams.DrawFullScreenEffect = [](const Handle<C3EffectBinary>& effect, RenderCamera* camera,
                                              int32_t pass, const FullScreenDrawParameters* draw) {
            ASSERT_NE(draw, nullptr);
            const ShadowParameters* const shadow = draw->mpShadow;
            // The effect type is read back from the name made by GetEffect: atoi takes the digits
            // of "12.c3fxb" and stops at the dot, giving 12.
            gDraws.push_back({std::atoi(effect.GetObjectName().c_str()), camera, pass, draw->mStates,
                              draw->mQuadDepth, shadow != nullptr, shadow ? shadow->mFadeStart : 0.0f,
                              shadow ? shadow->mFadeEnd : 0.0f});
        };

        mLight.mObjectId = 1;
        mLight.mLightType = eLightType_DirectionalSceneShadows;
        mLight.mDirection = {0.0f, -1.0f, 0.0f};
        mLight.mShadowMaxDistance = 50.0f;
        mLight.mShadowDistanceFalloff = 0.2f;
        mLight.mShadowCascades = 3;
        mGroup.AddLight(&mLight);
        // The mesh wants an array of group pointers. This member acts as an array of one and lives
        // as long as the mesh.
        mGroupPointer = &mGroup;
        mMesh.mbCastShadow = true;
        mMesh.mbReceiveShadowsNew = true;
        mMesh.mpLightGroups = &mGroupPointer;
        mMesh.mLightGroupCount = 1;
        // Bits 0, 1 and 2 of the index choose x, y and z: corner 5 is (2, 0, -8). The box spans z
        // -12 to -8, around the centre set below.
        for (int i = 0; i < 8; ++i)
            mMesh.mWorldCorners[i] = {i & 1 ? 2.0f : -2.0f, i & 2 ? 1.0f : 0.0f, i & 4 ? -8.0f : -12.0f};
        mMesh.mWorldCentre = {0.0f, 0.5f, -10.0f};
        mGroup.AddRenderObject(&mMesh);
        LightGroup* groups[] = {&mGroup};
        // The layers are built once the group has its light and its mesh, since both decide
        // whether it gets a layer.
        mLayers.Rebuild(groups, 1);

        mView.mNear = 0.1f;
        mView.mFar = 100.0f;
        mView.mFov = {1.0f, 1.0f};
        Matrix4::PerspectiveFovRH(mView.mProjection, 1.0f, 1.0f, mView.mNear, mView.mFar);

        mLights[0] = &mLight;
        mMeshes[0] = &mMesh;
        mScene.mpShadowLights = mLights;
        mScene.mShadowLightCount = 1;
        mScene.mpMeshes = mMeshes;
        mScene.mMeshCount = 1;
        mScene.mpLayers = &mLayers;
        mScene.mpViewCamera = &mView;
    }
    void TearDown() override {
        // The replacements go before the base shuts the device down. Only GetEffect is restored
        // among the device hooks, so the others stay in place for the shutdown.
        gShadowPassSeams = ShadowPassSeams{};
        gFrameSeams = FrameSeams{};
        gRenderDeviceHooks.GetEffect = RenderDeviceHooks().GetEffect;
        RenderDeviceTest::TearDown();
    }
    std::vector<int32_t> DrawnEffects() const {
        std::vector<int32_t> types;
        for (const RecordedDraw& d : gDraws)
            types.push_back(d.mEffectType);
        return types;
    }

    RenderLight mLight;
    LightGroup mGroup;
    const LightGroup* mGroupPointer = nullptr;
    MeshRenderValues mMesh;
    SceneShadowLayers mLayers;
    FixedCamera mView;
    const RenderLight* mLights[1];
    const MeshRenderValues* mMeshes[1];
    SceneShadowInputs mScene;
};

// Without the depth-bounds test each cascade but the nearest is limited by the depth test at its near
// split and followed by a mask pass; the nearest is applied without either. One pooled map serves all.
TEST_F(ShadowPassesOnDevice, CascadesWithoutDepthBounds) {
    CreateWindowedDevice(CapsProfileKind::eShaderModel3DepthFetch);
    // Marked invalid so that the check after the call proves RenderShadows made the target valid
    // itself.
    FixedRenderTargets::MarkValid(eFixedTarget_Occlusion, false);
    RenderShadows(mScene);
    EXPECT_TRUE(FixedRenderTargets::IsValid(eFixedTarget_Occlusion));
    const int32_t null = eEffect_FX_Null, cascade = eEffect_CascadeLightShadow;
    // The first null draw marks the stencil; the later two are the mask passes after the two
    // farther cascades.
    EXPECT_EQ(DrawnEffects(), (std::vector<int32_t>{null, cascade, null, cascade, null, cascade}));
    EXPECT_EQ(gListSizes, (std::vector<int32_t>{1, 1, 1}));
    ASSERT_EQ(gDraws.size(), 6u);

    // The mark: in front of the projected far split only.
    EXPECT_EQ(RS::GetField(gDraws[0].mStates, eRS_DepthCompare), uint32_t(eCompare_GreaterEqual));
    // 50 is the light's maximum shadow distance, which lies nearer than the camera's far plane of
    // 100.
    EXPECT_NEAR(gDraws[0].mQuadDepth, GetCameraProjectedDepth(mView, 50.0f), 1e-6f);

    // Three cascades fill entries 0 to 3, one more than the cascade count.
    float nearSplits[4], farSplits[4];
    ComputeCascadeSplits(0.1f, 50.0f, 3, nearSplits, farSplits);
    // Cascades are drawn farthest first. The applies are draws 1, 3 and 5, so k = 0 checks cascade
    // 2 at draw 1.
    const int cascadeOf[] = {2, 1, 0};
    for (int k = 0; k < 3; ++k) {
        const RecordedDraw& apply = gDraws[1 + 2 * k];
        const bool limited = cascadeOf[k] > 0;
        EXPECT_EQ(RS::GetField(apply.mStates, eRS_DepthTest), limited ? 1u : 0u) << k;
        if (limited) {
            EXPECT_EQ(RS::GetField(apply.mStates, eRS_DepthCompare), uint32_t(eCompare_LessEqual));
            EXPECT_NEAR(apply.mQuadDepth, GetCameraProjectedDepth(mView, nearSplits[cascadeOf[k]]), 1e-6f)
                << k;
            // Masks sit at draws 2 and 4. The nearest cascade has none, so index 6 is never read.
            const RecordedDraw& mask = gDraws[2 + 2 * k];
            // The mask pass zeroes only bit 7 and writes no colour, which takes the pixels it
            // covers out of the nearer cascades' applies.
            EXPECT_EQ(RS::GetField(mask.mStates, eRS_StencilPass), uint32_t(eStencilOp_Zero));
            EXPECT_EQ(RS::GetField(mask.mStates, eRS_StencilWriteMask), 0x80u);
            EXPECT_EQ(RS::GetField(mask.mStates, eRS_ColorWriteMask), 0u);
        }
        EXPECT_EQ(RS::GetField(apply.mStates, eRS_DepthBounds), 0u);
        EXPECT_EQ(RS::GetField(apply.mStates, eRS_StencilCompare), uint32_t(eCompare_NotEqual));
        EXPECT_EQ(RS::GetField(apply.mStates, eRS_StencilReadMask), 0x80u);
        EXPECT_TRUE(apply.mbHasShadow);
        // The falloff of 0.2 starts the fade at 0.8 * 50 = 40, and it ends at 50. Divided by the
        // camera's far distance of 100, these are 0.4 and 0.5.
        EXPECT_NEAR(apply.mFadeStart, 0.8f * 50.0f / 100.0f, 1e-6f);
        EXPECT_NEAR(apply.mFadeEnd, 0.5f, 1e-6f);
    }
    // The log was emptied after device creation, so these calls come from RenderShadows alone: one
    // texture, cleared once per cascade.
    EXPECT_EQ(CountCalls(Backend().GetLog(), GraphicsCall::CreateTexture), 1u) << "one pooled shadow map";
    EXPECT_EQ(CountCalls(Backend().GetLog(), GraphicsCall::Clear), 3u);
}

// With the depth-bounds test every cascade is limited by its bounds (the farthest up to 1.0) and needs
// no mask pass.
TEST_F(ShadowPassesOnDevice, CascadesWithDepthBounds) {
    CreateWindowedDevice(CapsProfileKind::eShaderModel3);
    RenderShadows(mScene);
    const int32_t null = eEffect_FX_Null, cascade = eEffect_CascadeLightShadow;
    EXPECT_EQ(DrawnEffects(), (std::vector<int32_t>{null, cascade, cascade, cascade}));
    // Draw 0 is the stencil mark, so the applies start at 1.
    for (size_t k = 1; k < gDraws.size(); ++k) {
        EXPECT_EQ(RS::GetField(gDraws[k].mStates, eRS_DepthBounds), 1u) << k;
        EXPECT_EQ(RS::GetField(gDraws[k].mStates, eRS_DepthTest), 0u) << k;
    }
    // The bounds reach the device as the upper and lower depth-bounds states (ADAPTIVETESS_W and _Z).
    constexpr int kDepthBoundsMax = 183;
    // The value is the text between this prefix and the closing bracket: "SetRenderState(183,
    // 1065353216)" yields "1065353216", the bit pattern of 1.0f.
    const std::string prefix = "SetRenderState(" + std::to_string(kDepthBoundsMax) + ", ";
    std::vector<std::string> upper;
    for (const std::string& text : CallTexts(Backend().GetLog()))
        if (text.rfind(prefix, 0) == 0)
            upper.push_back(text.substr(prefix.size(), text.find(')') - prefix.size()));
    ASSERT_EQ(upper.size(), 3u);
    EXPECT_EQ(upper[0], std::to_string(std::bit_cast<uint32_t>(1.0f))) << "the farthest cascade reaches 1.0";
    float nearSplits[4], farSplits[4];
    ComputeCascadeSplits(0.1f, 50.0f, 3, nearSplits, farSplits);
    // Cascade 1 is applied second. Bit patterns are compared, so the depth must match exactly,
    // without a tolerance.
    EXPECT_EQ(upper[1],
              std::to_string(std::bit_cast<uint32_t>(GetCameraProjectedDepth(mView, farSplits[1]))));
}

// Per-mesh lights: the stencil is marked without a depth limit and without a camera, and each caster
// gets its own map and an apply of every pass with the view camera; a light without casters only marks
// the stencil.
TEST_F(ShadowPassesOnDevice, PerMeshLight) {
    CreateWindowedDevice(CapsProfileKind::eShaderModel3);
    // The scene refers to the light by pointer, so changing it in place is enough.
    mLight.mLightType = eLightType_PointShadows;
    mLight.mPosition = {0.0f, 10.0f, -10.0f};
    RenderShadows(mScene);
    EXPECT_EQ(DrawnEffects(), (std::vector<int32_t>{eEffect_FX_Null, eEffect_DirectionalLightShadow}));
    ASSERT_EQ(gDraws.size(), 2u);
    EXPECT_EQ(RS::GetField(gDraws[0].mStates, eRS_DepthTest), 0u);
    EXPECT_EQ(gDraws[0].mpCamera, nullptr);
    EXPECT_EQ(gDraws[1].mpCamera, &mView);
    EXPECT_EQ(gDraws[1].mPass, kAllEffectPasses);
    EXPECT_TRUE(gDraws[1].mbHasShadow);
    EXPECT_EQ(gListSizes, (std::vector<int32_t>{1}));

    // Without this the second run's draws would be appended to the first's.
    gDraws.clear();
    // The mesh still receives shadows, so the mark is still drawn; only the caster list becomes
    // empty.
    mMesh.mbCastShadow = false;
    RenderShadows(mScene);
    EXPECT_EQ(DrawnEffects(), (std::vector<int32_t>{eEffect_FX_Null}));
}

} // namespace
} // namespace cvtest
