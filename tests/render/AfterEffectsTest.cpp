// Post effects: the fixed graph, the per-frame decision by quality and switches, instance trees, a
// failed build or run that leaves the rest of the frame going, and multi-pass effects with their
// ping-pong and the back buffer.
#include "tests/render/EffectBinaryBytes.h"
#include "tests/render/ParameterSinkRecorder.h"
#include "tests/render/RenderTestSupport.h"

#include "app/window/GameWindow_Native.h"

#include "object/Handle.h"
#include "object/MetaClassDescription.h"
#include "object/ObjCacheManager.h"
#include "render/C3RenderTarget.h"
#include "render/FixedRenderTargets.h"
#include "render/RenderBindingTypes.h"
#include "render/RenderCapabilities.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "render/RenderDevice.h"
#include "render/RenderDeviceHooks.h"
#include "render/RenderMetaTypes.h"
#include "render/RenderTargetSet.h"
#include "render/effects/C3EffectBinary.h"
#include "render/effects/C3EffectBinaryData.h"
#include "render/effects/EffectTypeTable.h"
#include "render/effects/PostEffectParameters.h"
#include "render/effects/RenderQuality.h"
#include "render/effects/ViewParameterBlock.h"
#include "render/frame/AfterEffects.h"
#include "render/frame/C3AfterEffect.h"
#include "render/frame/FrameSeams.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

using namespace platform;

namespace cvtest {
namespace {

// What the hooks hand the post effects, and what the draws saw.
struct Fake {
    SceneFrameValues mScene;
    FixedCamera mCamera;
    bool mbHasCamera = true;
    // Passes per effect type; types without an entry have no effect binary.
    std::map<int32_t, int32_t> mPasses;
    struct Draw {
        std::string mEffect;
        int32_t mPass;
        C3RenderTarget* mpTarget;   // colour target 0 bound
        C3RenderTarget* mpMainRead; // what id 0 reads as
        RenderCamera* mpCamera;
        bool mbHasParameters;
    };
    std::vector<Draw> mDraws;
    int32_t mFetches = 0;
};
Fake* gFake = nullptr;
char gAfterEffectsScene;

std::string TypeName(int32_t type) {
    const EffectTypeInfo* const info = EffectTypeTable::Get(type);
    return info ? info->mpName : "?";
}

// "FX_Glow(FX_GaussianBlurX4(...))": a node and its children.
std::string Tree(const AfterEffectInstance* instance) {
    std::string text = TypeName(instance->GetNode()->GetEffectType());
    if (instance->GetChildCount() == 0)
        return text;
    text += "(";
    for (int32_t i = 0; i < instance->GetChildCount(); ++i)
        text += (i ? ", " : "") + Tree(instance->GetChild(i));
    return text + ")";
}

std::vector<std::string> ChainTrees() {
    std::vector<std::string> trees;
    for (int32_t i = 0; i < AfterEffects::GetChainInstanceCount(); ++i)
        trees.push_back(Tree(AfterEffects::GetChainInstance(i)));
    return trees;
}

std::vector<std::string> InSceneTrees() {
    std::vector<std::string> trees;
    for (int32_t i = 0; i < AfterEffects::GetInSceneInstanceCount(); ++i)
        trees.push_back(Tree(AfterEffects::GetInSceneInstance(i)));
    return trees;
}

class PostEffects : public RenderDeviceTest {
protected:
    void SetUp() override {
        RenderDeviceTest::SetUp();
        gFake = &mFake;
        CreateWindowedDevice(CapsProfileKind::eShaderModel3);
        RegisterEffectBinaryTypes();
        gFrameSeams.GetActiveCamera = [](Scene*) -> RenderCamera* {
            return gFake->mbHasCamera ? &gFake->mCamera : nullptr;
        };
        gFrameSeams.GetSceneValues = [](Scene*, SceneFrameValues& out) { out = gFake->mScene; };
        gFrameSeams.DrawFullScreenEffect = [](const Handle<C3EffectBinary>& effect, RenderCamera* camera,
                                              int32_t pass, const FullScreenDrawParameters* parameters) {
            gFake->mDraws.push_back({effect.GetObjectName().c_str(), pass,
                                     RenderDevice::GetCurrentRenderTargetSet().GetColorTarget(0),
                                     FixedRenderTargets::GetReadTexture(eFixedTarget_MainColor), camera,
                                     parameters != nullptr});
        };
        gRenderDeviceHooks.GetEffect = [](int32_t type, uint32_t, int32_t) {
            ++gFake->mFetches;
            return Binary(type);
        };
        RenderDevice::BindBackBuffer(RenderClearParams::Full());
        mpBackBuffer = RenderDevice::GetCurrentRenderTargetSet().GetColorTarget(0);
        ASSERT_TRUE(RenderDevice::CreateAfterEffects());
    }
    void TearDown() override {
        SetRenderQualityLevel(mSavedQualityLevel);
        Preferences().Set("FX anti-aliasing", false);
        AfterEffects::SetDimAmount(0.0f);
        AfterEffects::SetEnabled(true);
        // What the last decision took from the main scene (sharp shadows, the occlusion radius) and its
        // flags outlive the frame: a decision without a scene forgets them.
        AfterEffects::Decide(nullptr);
        AfterEffects::EndFrame();
        AfterEffects::ClearFlags();
        C3AfterEffect::DestroyAll();
        FixedRenderTargets::Destroy();
        // The binaries' shaders go before the device does.
        if (ObjCacheManager* cache = ObjCacheManager::Get())
            cache->UnloadObjectsOfType(GetMetaClassDescription<C3EffectBinary>());
        gFrameSeams = FrameSeams{};
        gFake = nullptr;
        RenderDeviceTest::TearDown();
    }

    // The cached binary of a type with the fake's pass count; an empty handle without one.
    static Handle<C3EffectBinary> Binary(int32_t type) {
        const auto passes = gFake->mPasses.find(type);
        if (passes == gFake->mPasses.end())
            return Handle<C3EffectBinary>();
        const String name = String(TypeName(type).c_str()) + ".c3fxb";
        ObjCacheManager* const cache = ObjCacheManager::Get();
        HandleObjectInfo* record = cache->FindObject(name);
        if (!record || record == cache->GetNullObject()) {
            auto* const binary = new C3EffectBinary;
            binary->mEffectType = type;
            C3EffectBinaryDataHlsl_D3D* const payload = SamplePayload(0, passes->second);
            payload->mPlatform = C3EffectBinary::kPlatform;
            binary->AddPayload(payload);
            record = cache->AddObject(name, binary, GetMetaClassDescription<C3EffectBinary>());
        }
        return Handle<C3EffectBinary>(record);
    }
    // One frame's decision with the fake scene, and the instances built.
    static bool DecideAndBuild() {
        AfterEffects::EndFrame();
        AfterEffects::Decide(reinterpret_cast<Scene*>(&gAfterEffectsScene));
        AfterEffects::DecideAntiAliasing();
        return AfterEffects::BuildInstances();
    }
    // What the scene steps leave before the chain runs: ids 0, 1, 7 and 13 drawn.
    static void SceneDrawn() {
        FixedRenderTargets::InvalidateAll();
        for (int32_t id : {0, 1, 7, 13}) {
            FixedRenderTargets::GetWriteTarget(id);
            FixedRenderTargets::MarkValid(id, true);
        }
        FixedRenderTargets::AllocatePingPong(eFixedTarget_MainColor, 2);
    }
    // "type name:pass" of each draw (the cache keeps the binaries' names lower-cased).
    std::vector<std::string> DrawnEffects() const {
        std::vector<std::string> names;
        for (const Fake::Draw& d : mFake.mDraws) {
            std::string name = d.mEffect.substr(0, d.mEffect.find('.'));
            for (int32_t type = 0; type < kEffectTypeCount; ++type)
                if (String(TypeName(type).c_str()).LowerCopy() == String(name.c_str()))
                    name = TypeName(type);
            names.push_back(name + ":" + std::to_string(d.mPass));
        }
        return names;
    }

    Fake mFake;
    C3RenderTarget* mpBackBuffer = nullptr;
    const int32_t mSavedQualityLevel = GetRenderQualityLevel();
};

// The graph in creation order: types, inputs and the one output; SMAA's edge detection clears first.
TEST_F(PostEffects, Graph) {
    struct Row {
        int32_t type;
        std::vector<int32_t> inputs;
        int32_t output;
    };
    const Row rows[] = {
        {22, {0, 28}, 2},   {23, {2, 28}, 3},   {24, {3, 28}, 4},   {25, {4, 28}, 5}, {20, {13, 0, 3, 2}, 0},
        {19, {0, 5}, 0},    {21, {7, 0}, 0},    {17, {8, 4}, 9},    {18, {0, 9}, 0},  {26, {0}, 0},
        {27, {0}, 0},       {32, {0, 12}, 11},  {34, {11, 28}, 11}, {33, {0, 11}, 0}, {46, {0}, 19},
        {47, {19}, 20},     {48, {20, 0}, 0},   {45, {0}, 0},       {40, {0}, 0},     {41, {0}, 0},
        {44, {15, 28}, 24}, {51, {24, 13}, 23}, {52, {23}, 23},     {50, {13}, 15},   {49, {1}, 14},
    };
    ASSERT_EQ(C3AfterEffect::GetCount(), int32_t(std::size(rows)));
    const C3AfterEffect* node = C3AfterEffect::GetFirst();
    for (const Row& row : rows) {
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->GetEffectType(), row.type);
        EXPECT_EQ(node->GetInputs(), row.inputs) << row.type;
        EXPECT_EQ(node->GetOutputs(), std::vector<int32_t>{row.output}) << row.type;
        EXPECT_EQ(node->WritesMainImage(), row.output == 0) << row.type;
        EXPECT_EQ(node->mbClearBeforeDrawing, row.type == eEffect_FX_SMAA_EdgeDetect) << row.type;
        EXPECT_TRUE(node->mbPingPongAllowed);
        node = C3AfterEffect::GetNext(node);
    }
    // A node made again for a type replaces the old one, at the end of the list.
    C3AfterEffect::Create(eEffect_FX_Glow);
    EXPECT_EQ(C3AfterEffect::GetCount(), int32_t(std::size(rows)));
    EXPECT_EQ(C3AfterEffect::Find(eEffect_FX_Glow)->GetInputs().size(), 0u);
    EXPECT_EQ(C3AfterEffect::GetNext(C3AfterEffect::Find(eEffect_FX_Glow)), nullptr);
}

// Per quality and switch: which nodes each queue gets (as instance trees) and the flag word. Levels need
// neither quality nor the switch; the occlusion filter is queued in high quality even without ambient
// occlusion; dim selection and glow exclude each other; anti-aliasing is SMAA only for type 0 in high
// quality.
TEST_F(PostEffects, DecisionsAndTrees) {
    const std::string glow =
        "FX_Glow(FX_GaussianBlurX4(FX_GaussianBlurX3(FX_GaussianBlurX2(FX_GaussianBlurX1))))";
    const std::string blur3 = "FX_GaussianBlurX3(FX_GaussianBlurX2(FX_GaussianBlurX1))";
    const std::string filter = "FX_OcclusionFilter(FX_OcclusionUpSample(FX_SSAO(FX_DownSampleDepth)))";
    const std::string upSample = "FX_OcclusionUpSample(FX_SSAO(FX_DownSampleDepth))";
    const bool intz = HasRenderCapability(eRenderCap_DepthReadBack);
    std::vector<std::string> hqInScene = {filter};
    if (intz)
        hqInScene.push_back("FX_CreateLinearDepth");
    std::vector<std::string> aoInScene = {upSample, filter};
    if (intz)
        aoInScene.push_back("FX_CreateLinearDepth");

    struct Case {
        const char* what;
        int32_t level; // 9: high-quality effects, 4: low
        bool on;       // the global switch
        float dim;
        bool everything; // 2D shadow, depth of field, camera levels, radial and motion blur
        bool ao;
        bool camera;
        int32_t antiAliasing; // -1 off, else the type
        uint32_t flags;
        std::vector<std::string> chain;
        std::vector<std::string> inScene;
    };
    const Case cases[] = {
        {"plain high quality", 9, true, 0, false, false, true, -1, 0x2, {glow}, hqInScene},
        {"dim selection", 9, true, 0.5f, false, false, true, -1, 0x4, {"FX_DimSelection"}, hqInScene},
        {"everything",
         9,
         true,
         0,
         true,
         false,
         true,
         -1,
         0x1ab,
         {"FX_2DShadowFinal(FX_2DShadowDiffMask(" + blur3 + "))", glow,
          "FX_DepthOfField(FX_GaussianBlurX2(FX_GaussianBlurX1), FX_GaussianBlurX1)", "FX_Levels",
          "FX_RadialBlur", "FX_MotionBlur"},
         hqInScene},
        {"switch off", 9, false, 0.5f, true, false, true, -1, 0x20, {"FX_Levels"}, hqInScene},
        {"low quality", 4, true, 0.5f, true, true, true, -1, 0x20, {"FX_Levels"}, {}},
        {"ambient occlusion", 9, true, 0, false, true, true, -1, 0x2, {glow}, aoInScene},
        {"depth of field without camera",
         9,
         true,
         0,
         true,
         false,
         false,
         -1,
         0x2a,
         {"FX_2DShadowFinal(FX_2DShadowDiffMask(" + blur3 + "))", glow, "FX_Levels"},
         hqInScene},
        {"SMAA",
         9,
         true,
         0,
         false,
         false,
         true,
         0,
         0x42,
         {glow, "FX_SMAA_Final(FX_SMAA_BlendWeight(FX_SMAA_EdgeDetect))"},
         hqInScene},
        {"FXAA by type", 9, true, 0, false, false, true, 1, 0x42, {glow, "FX_FXAA"}, hqInScene},
        {"FXAA in low quality", 4, false, 0, false, false, true, 0, 0x40, {"FX_FXAA"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetRenderQualityLevel(c.level);
        AfterEffects::SetEnabled(c.on);
        AfterEffects::SetDimAmount(c.dim);
        mFake.mbHasCamera = c.camera;
        mFake.mScene = SceneFrameValues{};
        mFake.mCamera.mPostEffects = CameraPostEffectValues{};
        mFake.mScene.mb2DShadowEnabled = c.everything;
        mFake.mScene.mbAmbientOcclusionEnabled = c.ao;
        CameraPostEffectValues& camera = mFake.mCamera.mPostEffects;
        camera.mbDOFEnabled = camera.mFXLevelsActive = camera.mFXRadialBlurActive =
            camera.mbFXMotionBlurEnabled = c.everything;
        // Without a camera the levels come from the scene.
        mFake.mScene.mFXLevelsActive = c.everything && !c.camera;
        Preferences().Set("FX anti-aliasing", c.antiAliasing >= 0);
        Preferences().Set("FX anti-aliasing Type", c.antiAliasing);
        EXPECT_TRUE(DecideAndBuild());
        EXPECT_EQ(AfterEffects::GetFlags(), c.flags);
        EXPECT_EQ(ChainTrees(), c.chain);
        EXPECT_EQ(InSceneTrees(), c.inScene);
        EXPECT_EQ(AfterEffects::GetChainQueueSize() + AfterEffects::GetInSceneQueueSize(), 0);
    }
    AfterEffects::EndFrame();
    EXPECT_EQ(AfterEffects::GetChainInstanceCount() + AfterEffects::GetInSceneInstanceCount(), 0);
    EXPECT_EQ(AfterEffects::GetCamera(), nullptr);
}

// A node whose input nothing produces fails its build: the build stops there, what was built before
// stays, the rest stays queued until the end of the frame, and the in-scene queue is not built.
TEST_F(PostEffects, FailedBuild) {
    C3AfterEffect::DestroyAll();
    C3AfterEffect::Create(eEffect_FX_Levels)->AddOutput(0);
    C3AfterEffect* const glow = C3AfterEffect::Create(eEffect_FX_Glow);
    glow->AddInput(5); // no blur node makes id 5
    glow->AddOutput(0);
    C3AfterEffect::Create(eEffect_FX_FXAA)->AddOutput(0);
    C3AfterEffect::Create(eEffect_FX_OcclusionFilter)->AddOutput(23);
    for (int32_t type : {eEffect_FX_Levels, eEffect_FX_Glow, eEffect_FX_FXAA})
        EXPECT_TRUE(AfterEffects::Queue(type, false));
    EXPECT_TRUE(AfterEffects::Queue(eEffect_FX_OcclusionFilter, true));
    EXPECT_FALSE(AfterEffects::Queue(eEffect_FX_SSAO, false)) << "no such node";
    EXPECT_FALSE(AfterEffects::BuildInstances());
    EXPECT_EQ(ChainTrees(), std::vector<std::string>{"FX_Levels"});
    EXPECT_EQ(AfterEffects::GetChainQueueSize(), 1);
    EXPECT_EQ(AfterEffects::GetInSceneInstanceCount(), 0);
    EXPECT_EQ(AfterEffects::GetInSceneQueueSize(), 1);

    mFake.mPasses[eEffect_FX_Levels] = 1;
    FixedRenderTargets::MarkValid(eFixedTarget_MainColor, true);
    bool wrote = false;
    EXPECT_TRUE(AfterEffects::RunChained(0, false, wrote)) << "the instance built before stays usable";
    EXPECT_TRUE(wrote);
    EXPECT_FALSE(AfterEffects::RunChained(1, false, wrote));
    EXPECT_FALSE(wrote);
    AfterEffects::EndFrame();
    EXPECT_EQ(AfterEffects::GetChainQueueSize(), 0);
    // The mark is this frame's, for the nodes built into instances as much as for those left queued.
    for (int32_t type : {eEffect_FX_Levels, eEffect_FX_Glow, eEffect_FX_FXAA, eEffect_FX_OcclusionFilter})
        EXPECT_FALSE(C3AfterEffect::Find(type)->mbQueued) << TypeName(type);
}

// In a frame whose 2D-shadow source was never drawn, the 2D shadow fails once its tree reaches that
// input (the blurs it pulled in first have drawn) and its own passes draw nothing; glow then runs its
// blur chain again (the derived images went after the failed instance) with the main image read as the
// glow source in the first blur's first pass only, and the last instance still reaches the back buffer.
// Every pass is drawn with the main scene's active camera and without draw parameters.
TEST_F(PostEffects, FailedInstanceDoesNotStopTheFrame) {
    for (int32_t type : {22, 23, 24, 25, 17, 18, 19, 27})
        mFake.mPasses[type] = type == eEffect_FX_GaussianBlurX1 ? 2 : 1;
    mFake.mScene.mb2DShadowEnabled = true;
    mFake.mCamera.mPostEffects.mFXLevelsActive = true;
    SetRenderQualityLevel(9);
    ASSERT_TRUE(DecideAndBuild());
    ASSERT_EQ(AfterEffects::GetChainInstanceCount(), 3);
    SceneDrawn();
    C3RenderTarget* const glowSource = FixedRenderTargets::GetReadTexture(eFixedTarget_GlowSource);

    const int32_t total = AfterEffects::GetChainInstanceCount();
    std::vector<bool> results;
    for (int32_t i = 0; i < total; ++i) {
        bool wrote = false;
        results.push_back(AfterEffects::RunChained(i, i == total - 1, wrote));
        FixedRenderTargets::SwapMainAndInvalidate(wrote);
    }
    EXPECT_EQ(results, (std::vector<bool>{false, true, true}));
    EXPECT_EQ(DrawnEffects(),
              (std::vector<std::string>{"FX_GaussianBlurX1:0", "FX_GaussianBlurX1:1", "FX_GaussianBlurX2:0",
                                        "FX_GaussianBlurX3:0", "FX_GaussianBlurX1:0", "FX_GaussianBlurX1:1",
                                        "FX_GaussianBlurX2:0", "FX_GaussianBlurX3:0", "FX_GaussianBlurX4:0",
                                        "FX_Glow:0", "FX_Levels:0"}));
    ASSERT_EQ(mFake.mDraws.size(), 11u);
    EXPECT_EQ(mFake.mDraws[0].mpMainRead, nullptr) << "under the 2D-shadow switch: the absent id 8";
    EXPECT_EQ(mFake.mDraws[4].mpMainRead, glowSource) << "first pass of the first blur reads the glow source";
    EXPECT_NE(mFake.mDraws[5].mpMainRead, glowSource) << "the switch is off from the second pass on";
    EXPECT_NE(mFake.mDraws[9].mpMainRead, glowSource) << "the glow itself reads the main image";
    EXPECT_EQ(mFake.mDraws[10].mpTarget, mpBackBuffer) << "the last instance writes the back buffer";
    for (const Fake::Draw& d : mFake.mDraws) {
        EXPECT_EQ(d.mpCamera, &mFake.mCamera);
        EXPECT_FALSE(d.mbHasParameters);
    }
    FixedRenderTargets::EndFrame();
    AfterEffects::EndFrame();
}

// A two-pass effect writing id 11 alternates between a second target and the primary and ends in the
// primary, giving the second back; a two-pass effect writing id 0 aimed at the back buffer draws its
// first pass into id 0 and its last into the back buffer; a node without an effect draws nothing and
// still marks its output.
TEST_F(PostEffects, TwoPassEffects) {
    mFake.mPasses[eEffect_FX_OutlineBlur] = 2;
    mFake.mPasses[eEffect_FX_Levels] = 2;
    SceneDrawn();
    FixedRenderTargets::GetWriteTarget(eFixedTarget_Outline);
    FixedRenderTargets::MarkValid(eFixedTarget_Outline, true);
    C3RenderTarget* const primary = FixedRenderTargets::GetPrimary(eFixedTarget_Outline);
    C3RenderTarget* const mainWrite = FixedRenderTargets::GetWriteTarget(eFixedTarget_MainColor);
    ASSERT_TRUE(AfterEffects::Queue(eEffect_FX_OutlineBlur, false));
    ASSERT_TRUE(AfterEffects::Queue(eEffect_FX_Levels, false));
    ASSERT_TRUE(AfterEffects::Queue(eEffect_FX_Color, false));
    ASSERT_TRUE(AfterEffects::BuildInstances());

    bool wrote = true;
    ASSERT_TRUE(AfterEffects::RunChained(0, false, wrote));
    EXPECT_FALSE(wrote) << "id 11 is not the main image";
    ASSERT_EQ(mFake.mDraws.size(), 2u);
    EXPECT_NE(mFake.mDraws[0].mpTarget, primary) << "the first of two passes writes the second target";
    EXPECT_NE(mFake.mDraws[0].mpTarget, nullptr);
    EXPECT_EQ(mFake.mDraws[1].mpTarget, primary);
    EXPECT_FALSE(mFake.mDraws[0].mpTarget->IsInUse()) << "the second went back to the pool";
    EXPECT_EQ(FixedRenderTargets::GetSecond(eFixedTarget_Outline), nullptr);
    EXPECT_TRUE(FixedRenderTargets::IsValid(eFixedTarget_Outline));

    mFake.mDraws.clear();
    ASSERT_TRUE(AfterEffects::RunChained(1, true, wrote));
    EXPECT_TRUE(wrote);
    ASSERT_EQ(mFake.mDraws.size(), 2u);
    EXPECT_EQ(mFake.mDraws[0].mpTarget, mainWrite);
    EXPECT_EQ(mFake.mDraws[1].mpTarget, mpBackBuffer);

    mFake.mDraws.clear();
    FixedRenderTargets::MarkValid(eFixedTarget_MainColor, false);
    EXPECT_FALSE(AfterEffects::RunChained(2, false, wrote)) << "its input is not this frame's";
    FixedRenderTargets::MarkValid(eFixedTarget_MainColor, true);
    EXPECT_TRUE(AfterEffects::RunChained(2, false, wrote)) << "no effect: nothing drawn, still a success";
    EXPECT_TRUE(mFake.mDraws.empty());
    FixedRenderTargets::EndFrame();
    AfterEffects::EndFrame();
}

// In-scene instances run by type; the SMAA edge detection clears its output before drawing.
TEST_F(PostEffects, InSceneAndClear) {
    mFake.mPasses[eEffect_FX_SMAA_EdgeDetect] = 1;
    mFake.mPasses[eEffect_FX_OcclusionFilter] = 1;
    SceneDrawn();
    ASSERT_TRUE(AfterEffects::Queue(eEffect_FX_SMAA_EdgeDetect, true));
    ASSERT_TRUE(AfterEffects::BuildInstances());
    EXPECT_FALSE(AfterEffects::RunInScene(eEffect_FX_OcclusionFilter)) << "not queued";
    Backend().GetLog().Clear();
    EXPECT_TRUE(AfterEffects::RunInScene(eEffect_FX_SMAA_EdgeDetect));
    const std::vector<CallRecord> clears = Backend().GetLog().Filter(GraphicsCall::Clear);
    EXPECT_EQ(std::count_if(clears.begin(), clears.end(),
                            [](const CallRecord& c) { return (c.mArgs[0].mValue & 0x1u) != 0; }),
              1)
        << "colour cleared once";
    EXPECT_TRUE(FixedRenderTargets::IsValid(eFixedTarget_SMAAEdges));
    EXPECT_EQ(FixedRenderTargets::GetTempTextureId(), eFixedTarget_SMAAEdges);
    FixedRenderTargets::EndFrame();
    AfterEffects::EndFrame();
}

// A game area one pixel tall halves to no rows for the quarter-size depth and occlusion images: their
// targets cannot be made, so the nodes writing them fail without drawing, instead of drawing into the
// scene's targets still bound and calling the result this frame's image.
TEST_F(PostEffects, OutputThatCannotBeMadeDrawsNothing) {
    for (int32_t type : {eEffect_FX_DownSampleDepth, eEffect_FX_SSAO, eEffect_FX_OcclusionUpSample})
        mFake.mPasses[type] = 1;
    SetRenderDeviceSize(640, 1);
    FixedRenderTargets::UpdateSizes();
    SceneDrawn();
    C3RenderTarget* const scene = FixedRenderTargets::GetWriteTarget(eFixedTarget_GBuffer0);
    ASSERT_NE(scene, nullptr);
    RenderDevice::BindColorTargets(RenderTargetSet(scene), RenderClearParams{});
    ASSERT_TRUE(AfterEffects::Queue(eEffect_FX_OcclusionUpSample, true));
    ASSERT_TRUE(AfterEffects::BuildInstances());
    EXPECT_FALSE(AfterEffects::RunInScene(eEffect_FX_OcclusionUpSample));
    EXPECT_TRUE(mFake.mDraws.empty()) << DrawnEffects().front() << " drew into the scene's target";
    for (int32_t id : {15, 24, 23})
        EXPECT_FALSE(FixedRenderTargets::IsValid(id)) << id;
    EXPECT_EQ(RenderDevice::GetCurrentRenderTargetSet().GetColorTarget(0), scene);
    FixedRenderTargets::EndFrame();
    AfterEffects::EndFrame();
}

// A node's effect is fetched again when the effect quality changes, and while it has none; the
// parameters read the current camera's values, zeros once the frame forgot the camera.
TEST_F(PostEffects, EffectAndCameraValues) {
    mFake.mPasses[eEffect_FX_Levels] = 1;
    SetRenderQualityLevel(9);
    C3AfterEffect* const levels = C3AfterEffect::Find(eEffect_FX_Levels);
    C3AfterEffect* const color = C3AfterEffect::Find(eEffect_FX_Color);
    struct Step {
        C3AfterEffect* node;
        int32_t level;
        int32_t fetches;
    };
    const Step steps[] = {{levels, 9, 1}, {levels, 9, 1}, {levels, 4, 2},
                          {levels, 4, 2}, {color, 4, 3},  {color, 4, 4}};
    for (const Step& s : steps) {
        SetRenderQualityLevel(s.level);
        s.node->GetEffect();
        EXPECT_EQ(mFake.mFetches, s.fetches) << TypeName(s.node->GetEffectType()) << " level " << s.level;
    }
    EXPECT_EQ(levels->PassCount(), 1);
    EXPECT_EQ(color->PassCount(), 0);

    mFake.mCamera.mPostEffects.mDepthOfField[0] = 1.0f;
    mFake.mCamera.mPostEffects.mDepthOfField[3] = 4.0f;
    mFake.mCamera.mFov.y = 0.5f;
    mFake.mCamera.mNear = 0.25f;
    mFake.mCamera.mFar = 100.0f;
    mFake.mScene.mAmbientOcclusionRadius = 3.0f;
    mFake.mScene.mbSharpShadowsEnabled = true;
    DecideAndBuild();
    for (bool withCamera : {true, false}) {
        float dof[4] = {-1, -1, -1, -1};
        float fov[2] = {-1, -1};
        float nearClip = -1.0f;
        float farClip = -1.0f;
        AfterEffects::GetDepthOfField(dof);
        AfterEffects::GetFOVRadians(fov);
        AfterEffects::GetClipPlanes(nearClip, farClip);
        const float k = withCamera ? 1.0f : 0.0f;
        EXPECT_EQ(dof[0], 1.0f * k);
        EXPECT_EQ(dof[3], 4.0f * k);
        EXPECT_EQ(fov[1], 0.5f * k);
        EXPECT_EQ(nearClip, 0.25f * k);
        EXPECT_EQ(farClip, 100.0f * k);
        EXPECT_EQ(AfterEffects::GetAmbientOcclusionRadius(), 3.0f * k);
        AfterEffects::EndFrame();
    }
    EXPECT_TRUE(AfterEffects::GetSharpShadowsEnabled());
}

// What one full-screen pass of a running after effect read through its draw variant block and the
// post-effect group.
struct PassInputs {
    uint32_t mVariantBits;
    C3Texture* mpMain;    // "sRenderTargetMap"
    C3Texture* mpTemp;    // "sTempTextureMap"
    C3Texture* mpOutRead; // the read side of the output id, as the fixed targets answer it
    float mDeltaU;
};
std::vector<PassInputs> gPassInputs;

// The passes of a running after effect (its own and those of the nodes it pulled in) take the
// depth-of-field variant while depth of field runs, read the fixed render targets' images, the running
// output as the temporary map and the texel size set for the target being written.
TEST_F(PostEffects, PassesReadTheRunningEffect) {
    for (int32_t type : {eEffect_FX_GaussianBlurX1, eEffect_FX_GaussianBlurX2, eEffect_FX_DepthOfField})
        mFake.mPasses[type] = 1;
    SetRenderQualityLevel(9);
    SceneDrawn();
    ASSERT_TRUE(AfterEffects::Queue(eEffect_FX_DepthOfField, false));
    ASSERT_TRUE(AfterEffects::BuildInstances());
    gPassInputs.clear();
    gFrameSeams.DrawFullScreenEffect = [](const Handle<C3EffectBinary>&, RenderCamera*, int32_t,
                                          const FullScreenDrawParameters*) {
        DrawVariantBlock variant;
        variant.ComputeKey();
        const C3EffectParameters used = ParameterSet({eParam_sRenderTargetMap, eParam_sTempTextureMap});
        ParameterSinkRecorder sink(used);
        ApplyPostEffectParameters(sink, used, PostEffectParameterBlock());
        C3RenderTarget* const outRead =
            FixedRenderTargets::GetReadTexture(FixedRenderTargets::GetTempTextureId());
        gPassInputs.push_back({variant.mVariantBits, sink.Texture(eParam_sRenderTargetMap),
                               sink.Texture(eParam_sTempTextureMap),
                               outRead ? &outRead->GetTexture() : nullptr,
                               sink.Values(eParam_sDeltaU).at(0)});
    };
    bool wrote = false;
    ASSERT_TRUE(AfterEffects::RunChained(0, false, wrote));
    ASSERT_EQ(gPassInputs.size(), 3u) << "two blurs, then depth of field";
    const int32_t written[] = {eFixedTarget_GaussX1, eFixedTarget_GaussX2, eFixedTarget_MainColor};
    for (size_t i = 0; i < gPassInputs.size(); ++i) {
        int32_t width = 0;
        int32_t height = 0;
        FixedRenderTargets::GetSize(written[i], width, height);
        const PassInputs& p = gPassInputs[i];
        EXPECT_TRUE(p.mVariantBits & kDrawVariantDepthOfField) << i;
        EXPECT_NE(p.mpMain, nullptr) << i;
        EXPECT_NE(p.mpTemp, nullptr) << i;
        EXPECT_EQ(p.mpTemp, p.mpOutRead) << i;
        EXPECT_FLOAT_EQ(p.mDeltaU, 1.0f / float(width)) << i;
    }
    DrawVariantBlock after;
    after.ComputeKey();
    EXPECT_FALSE(after.mVariantBits & kDrawVariantDepthOfField) << "nothing runs any more";
    FixedRenderTargets::EndFrame();
    AfterEffects::EndFrame();
}

} // namespace
} // namespace cvtest
