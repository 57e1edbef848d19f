// The demo's hero drawn by the engine's own path on the headless OpenGL device: its mesh, texture and
// effects as the demo builds them, loaded by name through the object cache, its render object adding
// the items of its triangle sets to a scene's draw lists, and the frame driver drawing them; the frame
// read back matches the reference image kept beside the test (CV_UPDATE_REFERENCE_IMAGES=1 rewrites it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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
#include "tests/scene/SceneTestSupport.h"
#include "tests/support/TestPaths.h"
#include "tests/support/TgaImage.h"

namespace cvtest {
namespace {

constexpr uint32_t kWidth = 160;
constexpr uint32_t kHeight = 90;
// As the reference-frame test: levels a channel may differ by, and pixels that may differ by more.
constexpr int kChannelTolerance = 3;
constexpr size_t kMaxDifferingPixels = 24;
constexpr size_t kMaxFileBytes = 1 << 20;

// What the scene draws with, as the demo's build made it.
const char* const kMadeResources[] = {"hero.d3dmesh", "hero.d3dtx"};
const char* const kEffects[] = {"Mesh_QHi.c3fxb", "SceneGBuffer_QHi.c3fxb", "ScenePreZ_QHi.c3fxb"};

size_t CountDiffering(const std::vector<uint32_t>& actual, const std::vector<uint32_t>& expected) {
    if (actual.size() != expected.size())
        return std::max(actual.size(), expected.size());
    size_t differing = 0;
    for (size_t i = 0; i < actual.size(); ++i)
        for (int shift = 0; shift < 24; shift += 8) {
            const int a = int((actual[i] >> shift) & 0xFF);
            const int e = int((expected[i] >> shift) & 0xFF);
            if (std::abs(a - e) > kChannelTolerance) {
                ++differing;
                break;
            }
        }
    return differing;
}

class GlDemoHeroFrame : public SceneTest {
protected:
    GlDemoHeroFrame() {
        // The demo's built resources, loose in the game's pack folder.
        for (const char* name : kMadeResources)
            CopyIn(std::filesystem::path(TestPath(CV_DEMO_MADE)) / name, name);
        for (const char* name : kEffects)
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
        GetRenderSurfaceMetrics().mWindowSize = Vector2(float(kWidth), float(kHeight));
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
        ASSERT_EQ(platform::ReadWholeFile(from.string(), kMaxFileBytes, bytes),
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

    std::unique_ptr<GameWindow_Native> mpWindow;
    bool mbGlMissing = false;
    bool mbDevice = false;
    int32_t mSavedQualityLevel = 0;
};

TEST_F(GlDemoHeroFrame, MatchesTheReferenceImage) {
    if (mbGlMissing)
        GTEST_SKIP() << "no OpenGL device without a display";
    ASSERT_TRUE(mbDevice);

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
    ASSERT_EQ(pixels.size(), size_t(kWidth) * kHeight) << "the back buffer could not be read at this size";

    TgaImage image;
    image.mWidth = kWidth;
    image.mHeight = kHeight;
    image.mPixels = pixels;
    const std::string reference =
        (std::filesystem::path(TestPath(CV_GL_REFERENCE_IMAGES)) / "frame_demo_hero.tga").string();
    std::string error;
    const char* const update = std::getenv("CV_UPDATE_REFERENCE_IMAGES");
    if (update && std::string(update) == "1") {
        ASSERT_TRUE(WriteTgaFile(reference, image, error)) << error;
        GTEST_SKIP() << "rewrote " << reference;
    }
    TgaImage expected;
    ASSERT_TRUE(ReadTgaFile(reference, expected, error)) << error;
    const size_t differing = CountDiffering(pixels, expected.mPixels);
    if (differing > kMaxDifferingPixels) {
        const std::string actual =
            (std::filesystem::path(mTemp.Path()) / "frame_demo_hero.actual.tga").string();
        WriteTgaFile(actual, image, error);
        FAIL() << differing << " pixels differ from " << reference;
    }
    // The hero stands in the middle of the frame: its coat, lit, differs from the clear colour there.
    const uint32_t centre = pixels[size_t(kHeight / 2) * kWidth + kWidth / 2];
    EXPECT_NE(centre & 0xFFFFFFu, pixels[0] & 0xFFFFFFu);
}

} // namespace
} // namespace cvtest
