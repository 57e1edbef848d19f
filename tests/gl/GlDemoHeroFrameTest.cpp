// The demo's hero drawn by the engine's own path on the headless OpenGL device: its mesh, texture and
// effects as the demo builds them, loaded by name through the object cache, its render object adding
// the items of its triangle sets to a scene's draw lists, and the frame driver drawing them; the frames
// read back (under a bright ambient colour, and with the demo's lamp on and off) match the reference
// images kept beside the test (CV_UPDATE_REFERENCE_IMAGES=1 rewrites them), and the depth passes' vertex
// shader places the hero where the main pass does.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "anim/Skeleton.h"
#include "anim/SkeletonInstance.h"
#include "app/MessageQueue.h"
#include "app/seams/Seams.h"
#include "app/window/GameWindow_Native.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/LinearHeap.h"
#include "foundation/Quaternion.h"
#include "object/MetaHandle.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"
#include "platform/HeadlessWindowSystem.h"
#include "platform/graphics/GraphicsBackend.h"
#include "platform/graphics/GraphicsDevice.h"
#include "platform/graphics/gl/GlBackend.h"
#include "render/InstallRenderSeams.h"
#include "render/RenderDevice.h"
#include "render/RenderDeviceHooks.h"
#include "render/RenderMetaTypes.h"
#include "render/effects/C3EffectBinary.h"
#include "render/effects/C3HlslEffect_D3D.h"
#include "render/effects/EffectParameterGroups.h"
#include "render/effects/RenderQuality.h"
#include "render/frame/RenderFrame.h"
#include "render/objects/InstallRenderObjectSeams.h"
#include "render/objects/RenderObject_Mesh.h"
#include "scene/AgentModules.h"
#include "scene/Camera.h"
#include "scene/Scene.h"
#include "tests/gl/DemoEffects.h"
#include "tests/gl/GlTestDevice.h"
#include "tests/gl/ReferenceImages.h"
#include "tests/scene/SceneTestSupport.h"
#include "tests/support/TestPaths.h"
#include "tests/support/TgaImage.h"
#include "tools/EffectBuilder.h"

namespace cvtest {
namespace {

// The reference-frame test's size.
constexpr uint32_t kHeroFrameWidth = 160;
constexpr uint32_t kHeroFrameHeight = 90;

// What the scene draws with, as the demo's build made it.
const char* const kMadeResources[] = {"hero.d3dmesh", "hero.d3dtx", "hero.skl"};
// The hero's mesh is skinned: its sets draw with the skinned effects.
const char* const kHeroEffects[] = {
    "Mesh_QHi.c3fxb",     "SceneGBuffer_QHi.c3fxb",     "ScenePreZ_QHi.c3fxb",
    "Mesh_SKN_QHi.c3fxb", "SceneGBuffer_SKN_QHi.c3fxb", "ScenePreZ_SKN_QHi.c3fxb"};
constexpr const char* kHeroFrame = "frame_demo_hero";
constexpr const char* kLampOnFrame = "frame_demo_hero_lamp_on";
constexpr const char* kLampOffFrame = "frame_demo_hero_lamp_off";
// Pixels of the hero a light must change (it covers several hundred at this size).
constexpr size_t kMinLitPixels = 200;

class GlDemoHeroFrame : public SceneTest {
protected:
    GlDemoHeroFrame() {
        // The demo's built resources, loose in the game's pack folder.
        for (const char* name : kMadeResources)
            CopyIn(std::filesystem::path(TestPath(CV_DEMO_MADE)) / name, name);
        for (const char* name : kHeroEffects)
            CopyIn(std::filesystem::path(TestPath(CV_DEMO_FOLDER)) / "Pack" / "default" / name, name);

        // The scene module and the renderable module, the scene lit by its ambient colour.
        MakeSet("module_scene.prop");
        MakeSet("module_renderable.prop");
        MakeSet("module_light.prop");
        AgentModules::LoadPropertySets();
        InstallRenderObjectSeams();

        ResetRenderSurfaceMetrics();
        MessageQueue::Clear();
        platform::GetHeadlessWindowSystem().Reset();
        gRenderDeviceHooks = RenderDeviceHooks{};
        InstallRenderSeams();
        platform::gl::InstallGlBackend(platform::gl::GlContextKind::eHeadless);
        if (!platform::CanCreateGraphicsSystem()) {
            mbGlMissing = true;
            return;
        }
        GetRenderSurfaceMetrics().mbWindowed = true;
        GetRenderSurfaceMetrics().mWindowSize = Vector2(float(kHeroFrameWidth), float(kHeroFrameHeight));
        mpWindow = std::make_unique<GameWindow_Native>();
        C3HlslEffect_D3D::ResetDeviceCaches();
        ResetParameterGroupCache();
        mbDevice = mpWindow->GetWindowHandle() && RenderDevice::CreateDevice(mpWindow.get());
        mSavedQualityLevel = GetRenderQualityLevel();
        SetRenderQualityLevel(kMaxRenderQualityLevel);
        // The demo's background colour.
        SetClearColor(Color(0.2f, 0.4f, 0.6f, 1.0f));
    }
    ~GlDemoHeroFrame() override {
        if (mpScene)
            mpScene->PopCamera(&mCamera);
        Scene::RemoveAll();
        mCache.UnloadObjectsOfType(GetMetaClassDescription<C3EffectBinary>());
        LinearHeap::GetFrameRenderingHeap().Reset();
        if (mbDevice) {
            RenderDevice::Shutdown();
            SetRenderQualityLevel(mSavedQualityLevel);
        }
        mpWindow.reset();
        platform::SetGraphicsSystemFactory(nullptr);
        MessageQueue::Clear();
        platform::GetHeadlessWindowSystem().Reset();
        ResetRenderSurfaceMetrics();
        gRenderDeviceHooks = RenderDeviceHooks{};
    }

    void CopyIn(const std::filesystem::path& from, const char* name) {
        CopyFileIn(GameFolder::ePack, from.string(), name);
    }

    std::vector<uint32_t> ReadBackBuffer() const {
        platform::GraphicsDevice* const device = RenderDevice::GetDevice();
        platform::GraphicsSurface* target = nullptr;
        if (!device || platform::Failed(device->GetRenderTarget(0, &target)))
            return {};
        std::vector<uint32_t> pixels = ReadSurfacePixels(device, target);
        target->Release();
        return pixels;
    }

    // The demo's stage: the hero 2 units ahead of a camera at eye height, the scene lit by its ambient
    // colour.
    Agent* StageHero(const Color& ambient, const std::string& name = "hero.scene") {
        mpScene = MakeScene(name);
        mpScene->AddAgent(String(name.c_str()), MakeSet(name + "_agent.prop", {"module_scene.prop"}));
        mpScene->Open();
        mpScene->GetSceneAgent()->GetAgentProps().GetObject()->SetKeyValue(Symbol("Ambient Color"), ambient);
        const Handle<PropertySet> hero = MakeSet(name + "_hero.prop", {"module_renderable.prop"});
        hero.GetObject()->SetKeyValue(Symbol("D3D Mesh"), Handle<D3DMesh>(String("hero.d3dmesh")));
        Agent* const agent =
            mpScene->CreateAgent(String("hero"), hero, Vector3(0.0f, 0.0f, 2.0f), Quaternion(), true);
        PropertySet::ProcessModifiedSets();
        mCamera.SetWorldPosition(Vector3(0.0f, 1.0f, -2.0f));
        mCamera.SetFOV(50.0f);
        mCamera.SetNearClip(0.1f);
        mCamera.SetFarClip(100.0f);
        mpScene->PushCamera(&mCamera);
        return agent;
    }
    // The demo's lamp as demo.scene places it: warm, 1.5 strong, reaching from 1 to 8 units.
    Agent* AddDemoLamp() {
        const Handle<PropertySet> lamp = MakeSet("lamp_class.prop", {"module_light.prop"});
        PropertySet& keys = *lamp.GetObject();
        keys.SetKeyValue(Symbol("Light Color"), Color(1.0f, 0.9f, 0.75f, 1.0f));
        keys.SetKeyValue(Symbol("Light Intensity"), 1.5f);
        keys.SetKeyValue(Symbol("Light Max Distance"), 8.0f);
        keys.SetKeyValue(Symbol("Light Min Distance"), 1.0f);
        Agent* const agent =
            mpScene->CreateAgent(String("lamp"), lamp, Vector3(1.5f, 3.0f, 0.0f), Quaternion(), true);
        PropertySet::ProcessModifiedSets();
        return agent;
    }
    // The hero's skeleton (hero.skl) posing it, at rest unless its head bone is lifted.
    SkeletonInstance* AddHeroSkeleton(Agent* hero, float headLift = 0.0f) {
        GetMetaClassDescription<Skeleton>();
        const Handle<Skeleton> skeleton(String("hero.skl"));
        if (!hero || !skeleton.GetObject())
            return nullptr;
        skeleton.GetObject()->PrepareRuntimeData();
        SkeletonInstance* const instance = SkeletonInstance::Create(hero, hero->GetNode(), skeleton);
        if (instance && headLift != 0.0f)
            instance->FindNode(Symbol("head"))->SetLocalPosition(Vector3(0.0f, 1.2f + headLift, 0.0f));
        return instance;
    }
    // One frame drawn by the frame driver and read back (empty when it cannot be read at the test's size).
    std::vector<uint32_t> DrawFrame() {
        RenderFrame::Draw();
        std::vector<uint32_t> pixels = ReadBackBuffer();
        if (pixels.size() != size_t(kHeroFrameWidth) * kHeroFrameHeight)
            pixels.clear();
        return pixels;
    }
    // The scene and its effects go; the next stage loads the effects again from the pack folder.
    void EndStage() {
        mpScene->PopCamera(&mCamera);
        mpScene = nullptr;
        Scene::RemoveAll();
        mCache.UnloadObjectsOfType(GetMetaClassDescription<C3EffectBinary>());
        C3HlslEffect_D3D::ResetDeviceCaches();
        ResetParameterGroupCache();
        LinearHeap::GetFrameRenderingHeap().Reset();
    }

    std::unique_ptr<GameWindow_Native> mpWindow;
    bool mbGlMissing = false;
    bool mbDevice = false;
    int32_t mSavedQualityLevel = 0;
    Scene* mpScene = nullptr;
    Camera mCamera;
};

TEST_F(GlDemoHeroFrame, MatchesTheReferenceImage) {
    if (mbGlMissing)
        GTEST_SKIP() << "no OpenGL device without a display";
    ASSERT_TRUE(mbDevice);
    ASSERT_NE(RenderObject_Mesh::FindForAgent(*StageHero(Color(0.9f, 0.9f, 1.0f, 1.0f))), nullptr);
    const std::vector<uint32_t> pixels = DrawFrame();
    ASSERT_FALSE(pixels.empty()) << "the back buffer could not be read at this size";
    ExpectReferenceImage(kHeroFrame, pixels, kHeroFrameWidth, kHeroFrameHeight);
    // The hero stands in the middle of the frame: its coat, lit, differs from the clear colour there.
    const uint32_t centre = pixels[size_t(kHeroFrameHeight / 2) * kHeroFrameWidth + kHeroFrameWidth / 2];
    EXPECT_NE(centre & 0xFFFFFFu, pixels[0] & 0xFFFFFFu);
}

// The skinned hero posed by its skeleton at rest looks as the unskinned hero did (the reference image was
// made before the hero had bones); a lifted head bone moves the head, so the palette is what places it.
TEST_F(GlDemoHeroFrame, PosedAtRestBySkeletonMatchesTheReferenceImage) {
    if (mbGlMissing)
        GTEST_SKIP() << "no OpenGL device without a display";
    ASSERT_TRUE(mbDevice);
    ASSERT_NE(AddHeroSkeleton(StageHero(Color(0.9f, 0.9f, 1.0f, 1.0f))), nullptr);
    const std::vector<uint32_t> pixels = DrawFrame();
    ASSERT_FALSE(pixels.empty());
    ExpectReferenceImage(kHeroFrame, pixels, kHeroFrameWidth, kHeroFrameHeight);
}

TEST_F(GlDemoHeroFrame, ALiftedHeadBoneMovesTheHead) {
    if (mbGlMissing)
        GTEST_SKIP() << "no OpenGL device without a display";
    ASSERT_TRUE(mbDevice);
    ASSERT_NE(AddHeroSkeleton(StageHero(Color(0.9f, 0.9f, 1.0f, 1.0f)), 0.3f), nullptr);
    const std::vector<uint32_t> pixels = DrawFrame();
    ASSERT_FALSE(pixels.empty());
    TgaImage expected;
    std::string error;
    ASSERT_TRUE(ReadTgaFile(ReferencePath(kHeroFrame), expected, error)) << error;
    EXPECT_FALSE(Matches(Compare(pixels, expected.mPixels))) << "the lifted head moved no pixel";
}

// The demo's stage under its own dim ambient colour with the demo's lamp: lit by the lamp, then with the
// lamp turned off through its key; each frame matches its reference, and the lamp brightens the hero.
TEST_F(GlDemoHeroFrame, LampOnAndOffMatchTheirReferences) {
    if (mbGlMissing)
        GTEST_SKIP() << "no OpenGL device without a display";
    ASSERT_TRUE(mbDevice);
    ASSERT_NE(StageHero(Color(0.25f, 0.25f, 0.3f, 1.0f)), nullptr);
    Agent* const lamp = AddDemoLamp();
    ASSERT_NE(lamp, nullptr);
    const std::vector<uint32_t> lit = DrawFrame();
    ASSERT_FALSE(lit.empty());
    ExpectReferenceImage(kLampOnFrame, lit, kHeroFrameWidth, kHeroFrameHeight);

    lamp->GetAgentProps().GetObject()->SetKeyValue(Symbol("Light Turned On"), false);
    PropertySet::ProcessModifiedSets();
    const std::vector<uint32_t> dark = DrawFrame();
    ASSERT_FALSE(dark.empty());
    ExpectReferenceImage(kLampOffFrame, dark, kHeroFrameWidth, kHeroFrameHeight);

    // The hero's pixels: every channel of the lit frame at least as bright, and many brighter.
    size_t brighter = 0;
    for (size_t i = 0; i < lit.size(); ++i) {
        int gained = 0;
        for (int shift = 0; shift < 24; shift += 8)
            gained += int((lit[i] >> shift) & 0xFF) - int((dark[i] >> shift) & 0xFF);
        EXPECT_GE(gained, -kChannelTolerance) << "pixel " << i;
        brighter += gained > 3 * kChannelTolerance;
    }
    EXPECT_GT(brighter, kMinLitPixels);
}

// The scene's fog blends the hero towards the fog colour by its depth's share of the fog's range (the
// hero stands about 4 units from the camera, half of a fog from 0 to 8): every hero pixel gains red and
// loses blue towards a red fog, while the background keeps the clear colour. A fog that starts beyond the
// hero leaves the frame as it was without fog.
TEST_F(GlDemoHeroFrame, FogBlendsTheHeroTowardsTheFogColour) {
    if (mbGlMissing)
        GTEST_SKIP() << "no OpenGL device without a display";
    ASSERT_TRUE(mbDevice);
    ASSERT_NE(StageHero(Color(0.9f, 0.9f, 1.0f, 1.0f)), nullptr);
    const std::vector<uint32_t> clear = DrawFrame();
    ASSERT_FALSE(clear.empty());
    PropertySet& scene = *mpScene->GetSceneAgent()->GetAgentProps().GetObject();
    scene.SetKeyValue(Symbol("Fog Enabled"), true);
    scene.SetKeyValue(Symbol("Fog Color"), Color(1.0f, 0.0f, 0.0f, 1.0f));
    scene.SetKeyValue(Symbol("Fog Near Plane"), 0.0f);
    scene.SetKeyValue(Symbol("Fog Far Plane"), 8.0f);
    PropertySet::ProcessModifiedSets();
    const std::vector<uint32_t> fogged = DrawFrame();
    ASSERT_FALSE(fogged.empty());
    const auto channel = [](uint32_t pixel, int shift) { return int((pixel >> shift) & 0xFF); };
    size_t hero = 0, reddened = 0;
    for (size_t i = 0; i < clear.size(); ++i) {
        if ((clear[i] & 0xFFFFFFu) == (clear[0] & 0xFFFFFFu)) {
            EXPECT_EQ(fogged[i] & 0xFFFFFFu, clear[i] & 0xFFFFFFu) << "background pixel " << i;
            continue;
        }
        ++hero;
        reddened += channel(fogged[i], 16) >= channel(clear[i], 16) &&
                    channel(fogged[i], 0) < channel(clear[i], 0) - kChannelTolerance;
    }
    EXPECT_GT(hero, kMinLitPixels);
    EXPECT_GT(reddened, hero * 9 / 10) << "of " << hero << " hero pixels";

    scene.SetKeyValue(Symbol("Fog Near Plane"), 50.0f);
    scene.SetKeyValue(Symbol("Fog Far Plane"), 60.0f);
    PropertySet::ProcessModifiedSets();
    const std::vector<uint32_t> beyond = DrawFrame();
    ASSERT_FALSE(beyond.empty());
    EXPECT_TRUE(Matches(Compare(beyond, clear)));
}

// The depth passes place the hero where the main pass does: the hero drawn once with its own vertex
// shader and once with the depth passes' vertex shader (in black) covers the same pixels.
TEST_F(GlDemoHeroFrame, DepthPassesCoverTheMainPassPixels) {
    if (mbGlMissing)
        GTEST_SKIP() << "no OpenGL device without a display";
    ASSERT_TRUE(mbDevice);
    StageHero(Color(0.9f, 0.9f, 1.0f, 1.0f));
    const std::vector<uint32_t> main = DrawFrame();
    ASSERT_FALSE(main.empty());
    EndStage();

    // The mesh effects (the skinned hero's among them) with the depth passes' vertex shaders and a black
    // pixel shader, in place of the demo's.
    for (const char* effect : {"Mesh_QHi.fxd", "Mesh_SKN_QHi.fxd"}) {
        std::string text;
        ASSERT_TRUE(ReadDemoEffectSource(effect, text));
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"MeshRows.vsh", "ShadowDepth.vsh"},
                                       {"Mesh.vsh", "ShadowDepth.vsh"},
                                       {"MeshSkinnedRows.vsh", "MeshSkinnedDepth.vsh"},
                                       {"MeshLit.psh", "Black.psh"}})
            for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
                text.replace(at, from.size(), to);
        C3EffectBinary depthPlaced;
        std::string error;
        ASSERT_TRUE(BuildEffectBinary(text, ReadDemoEffectSource, depthPlaced, error)) << error;
        const std::vector<uint8_t> bytes = WriteEffectBinaryBytes(depthPlaced);
        ASSERT_FALSE(bytes.empty());
        WriteFile(GameFolder::ePack, EffectBinaryFileName(depthPlaced),
                  std::string(bytes.begin(), bytes.end()));
    }

    StageHero(Color(0.9f, 0.9f, 1.0f, 1.0f), "again.scene");
    const std::vector<uint32_t> depth = DrawFrame();
    ASSERT_FALSE(depth.empty());
    size_t covered = 0, differing = 0;
    for (size_t i = 0; i < main.size(); ++i) {
        const bool inMain = (main[i] & 0xFFFFFFu) != (main[0] & 0xFFFFFFu);
        const bool inDepth = (depth[i] & 0xFFFFFFu) != (depth[0] & 0xFFFFFFu);
        covered += inMain;
        differing += inMain != inDepth;
    }
    EXPECT_GT(covered, kMinLitPixels) << "the hero is in the frame";
    EXPECT_LE(differing, kMaxDifferingPixels);
}

} // namespace
} // namespace cvtest
