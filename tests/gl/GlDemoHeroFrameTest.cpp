// The demo's hero drawn by the engine's own path on the headless OpenGL device: its mesh, texture and
// effects as the demo builds them, loaded by name through the object cache, its render object adding
// the items of its triangle sets to a scene's draw lists, and the frame driver drawing them; the frame
// read back matches the reference image kept beside the test (CV_UPDATE_REFERENCE_IMAGES=1 rewrites it).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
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
#include "platform/HeadlessWindowSystem.h"
#include "platform/WholeFile.h"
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
#include "tests/gl/GlTestDevice.h"
#include "tests/gl/ReferenceImages.h"
#include "tests/scene/SceneTestSupport.h"
#include "tests/support/TestPaths.h"
#include "tests/support/TgaImage.h"

namespace cvtest {
namespace {

// The reference-frame test's size.
constexpr uint32_t kHeroFrameWidth = 160;
constexpr uint32_t kHeroFrameHeight = 90;
constexpr size_t kMaxResourceBytes = 1 << 20;

// What the scene draws with, as the demo's build made it.
const char* const kMadeResources[] = {"hero.d3dmesh", "hero.d3dtx", "hero.skl"};
// The hero's mesh is skinned: its sets draw with the skinned effects.
const char* const kHeroEffects[] = {
    "Mesh_QHi.c3fxb",     "SceneGBuffer_QHi.c3fxb",     "ScenePreZ_QHi.c3fxb",
    "Mesh_SKN_QHi.c3fxb", "SceneGBuffer_SKN_QHi.c3fxb", "ScenePreZ_SKN_QHi.c3fxb"};
constexpr const char* kHeroFrame = "frame_demo_hero";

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
        std::string bytes;
        ASSERT_EQ(platform::ReadWholeFile(from.string(), kMaxResourceBytes, bytes),
                  platform::ReadWholeFileResult::eRead)
            << from;
        WriteFile(GameFolder::ePack, name, bytes);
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

    // With a skeleton its head bone may be lifted: the frame then must not match.
    void DrawAndCompare(bool withSkeleton, float headLift = 0.0f);

    std::unique_ptr<GameWindow_Native> mpWindow;
    bool mbGlMissing = false;
    bool mbDevice = false;
    int32_t mSavedQualityLevel = 0;
};

// The frame of the demo's stage matches the reference image (made from the hero before it had bones):
// the skinned hero without a skeleton draws through identity palettes, with its skeleton at rest through
// the pose's skinning matrices, and both look as the unskinned hero did.
void GlDemoHeroFrame::DrawAndCompare(bool withSkeleton, float headLift) {
    // The demo's stage: the hero 2 units ahead of a camera at eye height, the scene's ambient colour.
    Scene* const scene = MakeScene("hero.scene");
    scene->AddAgent(String("hero.scene"), MakeSet("hero.scene_agent.prop", {"module_scene.prop"}));
    scene->Open();
    scene->GetSceneAgent()->GetAgentProps().GetObject()->SetKeyValue(Symbol("Ambient Color"),
                                                                     Color(0.9f, 0.9f, 1.0f, 1.0f));
    const Handle<PropertySet> hero = MakeSet("hero_class.prop", {"module_renderable.prop"});
    hero.GetObject()->SetKeyValue(Symbol("D3D Mesh"), Handle<D3DMesh>(String("hero.d3dmesh")));
    Agent* const agent =
        scene->CreateAgent(String("hero"), hero, Vector3(0.0f, 0.0f, 2.0f), Quaternion(), true);
    ASSERT_NE(agent, nullptr);
    ASSERT_NE(RenderObject_Mesh::FindForAgent(*agent), nullptr);
    if (withSkeleton) {
        GetMetaClassDescription<Skeleton>();
        const Handle<Skeleton> skeleton(String("hero.skl"));
        ASSERT_NE(skeleton.GetObject(), nullptr);
        skeleton.GetObject()->PrepareRuntimeData();
        SkeletonInstance* const instance = SkeletonInstance::Create(agent, agent->GetNode(), skeleton);
        ASSERT_NE(instance, nullptr);
        if (headLift != 0.0f)
            instance->FindNode(Symbol("head"))->SetLocalPosition(Vector3(0.0f, 1.2f + headLift, 0.0f));
    }
    PropertySet::ProcessModifiedSets();
    Camera camera;
    camera.SetWorldPosition(Vector3(0.0f, 1.0f, -2.0f));
    camera.SetFOV(50.0f);
    camera.SetNearClip(0.1f);
    camera.SetFarClip(100.0f);
    scene->PushCamera(&camera);

    RenderFrame::Draw();
    const std::vector<uint32_t> pixels = ReadBackBuffer();
    scene->PopCamera(&camera);
    ASSERT_EQ(pixels.size(), size_t(kHeroFrameWidth) * kHeroFrameHeight)
        << "the back buffer could not be read at this size";

    TgaImage image;
    image.mWidth = kHeroFrameWidth;
    image.mHeight = kHeroFrameHeight;
    image.mPixels = pixels;
    std::string error;
    if (ReferenceUpdateRequested() && headLift == 0.0f) {
        ASSERT_TRUE(WriteTgaFile(ReferencePath(kHeroFrame), image, error)) << error;
        GTEST_SKIP() << "rewrote " << ReferencePath(kHeroFrame);
    }
    TgaImage expected;
    ASSERT_TRUE(ReadTgaFile(ReferencePath(kHeroFrame), expected, error)) << error;
    const Difference d = Compare(pixels, expected.mPixels);
    if (headLift != 0.0f) {
        EXPECT_FALSE(Matches(d)) << "the lifted head moved no pixel";
        return;
    }
    if (!Matches(d)) {
        const std::string actual = ActualPath(kHeroFrame);
        WriteTgaFile(actual, image, error);
        FAIL() << d.mDiffering << " pixels differ by more than " << kChannelTolerance
               << " levels; the frame drawn is " << actual;
    }
    // The hero stands in the middle of the frame: its coat, lit, differs from the clear colour there.
    const uint32_t centre = pixels[size_t(kHeroFrameHeight / 2) * kHeroFrameWidth + kHeroFrameWidth / 2];
    EXPECT_NE(centre & 0xFFFFFFu, pixels[0] & 0xFFFFFFu);
}

TEST_F(GlDemoHeroFrame, MatchesTheReferenceImage) {
    if (mbGlMissing)
        GTEST_SKIP() << "no OpenGL device without a display";
    ASSERT_TRUE(mbDevice);
    DrawAndCompare(false);
}

TEST_F(GlDemoHeroFrame, PosedAtRestBySkeletonMatchesTheReferenceImage) {
    if (mbGlMissing)
        GTEST_SKIP() << "no OpenGL device without a display";
    ASSERT_TRUE(mbDevice);
    DrawAndCompare(true);
}

TEST_F(GlDemoHeroFrame, ALiftedHeadBoneMovesTheHead) {
    if (mbGlMissing)
        GTEST_SKIP() << "no OpenGL device without a display";
    ASSERT_TRUE(mbDevice);
    DrawAndCompare(true, 0.3f);
}

} // namespace
} // namespace cvtest
