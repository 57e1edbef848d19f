// The demo's sign drawn by its text render object on the headless OpenGL device, with the demo's text
// effects and its sign font made from their texts, read back from the back buffer and compared with the
// reference image kept in the tree; the reference itself is checked for what the sign shows.
//
// On a mismatch the frame read back is written beside the test's temporary files and its path printed.
// CV_UPDATE_REFERENCE_IMAGES=1 writes the frame over the reference image instead (check it by eye).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "app/EngineKeys.h"
#include "app/GameEngine.h"
#include "app/MessageQueue.h"
#include "app/seams/Seams.h"
#include "app/window/GameWindow_Native.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/LinearHeap.h"
#include "lang/Font.h"
#include "lang/FontTextView.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "platform/HeadlessWindowSystem.h"
#include "platform/WholeFile.h"
#include "platform/graphics/GraphicsBackend.h"
#include "platform/graphics/GraphicsDevice.h"
#include "platform/graphics/gl/GlBackend.h"
#include "render/InstallRenderSeams.h"
#include "render/RenderBindingTypes.h"
#include "render/RenderDevice.h"
#include "render/RenderDeviceHooks.h"
#include "render/RenderMetaTypes.h"
#include "render/effects/C3EffectBinary.h"
#include "render/effects/C3HlslEffect_D3D.h"
#include "render/effects/EffectParameterGroups.h"
#include "render/effects/RenderQuality.h"
#include "render/objects/InstallRenderObjectSeams.h"
#include "render/objects/RenderObject_Text.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/SceneDrawLists.h"
#include "tests/gl/GlTestDevice.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPaths.h"
#include "tests/gl/DemoEffects.h"
#include "tests/gl/ReferenceImages.h"
#include "tests/support/TgaImage.h"
#include "tools/PackTool.h"

namespace cvtest {
namespace {

constexpr uint32_t kSignWidth = 160;
constexpr uint32_t kSignHeight = 90;
constexpr size_t kMaxFontBytes = 1 << 20;
constexpr const char* kReferenceName = "text_sign";

// The engine with a headless window, the OpenGL device, the render objects' built-ins, the demo's text
// effects and sign font in the object cache; a camera at the origin looking down +z and the sign "HARBOUR"
// eight units ahead in the demo's colours (gold letters with their shadow over a dark blue bevelled
// background), at scale 12 so that its letters are legible in the small frame.
class GlTextSign : public ::testing::Test {
protected:
    void SetUp() override {
        ResetAllSeams();
        ResetRenderSurfaceMetrics();
        MessageQueue::Clear();
        platform::GetHeadlessWindowSystem().Reset();
        gRenderDeviceHooks = RenderDeviceHooks{};
        InstallRenderSeams();
        InstallRenderObjectSeams();
        RegisterMetaClassDescriptions();
        GameEngine::CreateBare();
        mbEngine = true;
        PropertySet* const prefs = GameEngine::GetPreferences();
        ASSERT_NE(prefs, nullptr);
        prefs->SetKeyValue(kPropKeyWindowSize, Vector2(float(kSignWidth), float(kSignHeight)));
        prefs->SetKeyValue(kPropKeyWindowed, true);
        prefs->SetKeyValue(Symbol("FX anti-aliasing"), false);
        PropertySet::ProcessModifiedSets();
        platform::gl::InstallGlBackend(platform::gl::GlContextKind::eHeadless);
        if (!platform::CanCreateGraphicsSystem())
            GTEST_SKIP() << "no OpenGL context without a display";
        mpWindow = std::make_unique<GameWindow_Native>();
        GetRenderSurfaceMetrics().mbWindowed = true;
        C3HlslEffect_D3D::ResetDeviceCaches();
        ResetParameterGroupCache();
        ASSERT_TRUE(mpWindow->GetWindowHandle() && RenderDevice::CreateDevice(mpWindow.get()));
        mbDevice = true;
        mSavedQualityLevel = GetRenderQualityLevel();
        SetRenderQualityLevel(kMaxRenderQualityLevel);

        ObjCacheManager* const cache = ObjCacheManager::Get();
        for (const char* name : {"SceneSimple_QHi", "SceneSimple_Texture_QHi"}) {
            std::string error;
            ASSERT_NE(AddDemoEffect(name, error), nullptr) << error;
        }
        PackToolOutput output;
        const std::string fontFile = mTemp.Path() + "/sign.font";
        ASSERT_EQ(MakeFontFile(TestPath(CV_DEMO_RESOURCES) + "/sign.font.txt", fontFile, output),
                  ePackTool_Done)
            << output.mErr;
        std::string bytes;
        ASSERT_EQ(platform::ReadWholeFile(fontFile, kMaxFontBytes, bytes),
                  platform::ReadWholeFileResult::eRead);
        Font* const font = new Font();
        {
            MetaStreamMemoryFile memory("sign.font", std::vector<uint8_t>(bytes.begin(), bytes.end()));
            MetaStream stream;
            ASSERT_TRUE(stream.OpenFromFile(&memory, MetaStream::eMetaStream_Read));
            ASSERT_TRUE(PerformMetaSerialize(stream, font, GetMetaClassDescription<Font>()));
            stream.Close();
        }
        HandleObjectInfo* const record =
            cache->AddObject(String("sign.font"), font, GetMetaClassDescription<Font>());
        gTextObjectHooks.MakeFontView = &MakeFontTextView;

        mpCameraAgent.reset(Agent::Create(String("cam"), nullptr));
        mpCamera = std::make_unique<Camera>();
        mpCamera->SetAgent(mpCameraAgent.get());
        mpCamera->SetFOV(50.0f);
        mpCamera->SetNearClip(0.1f);
        mpCamera->SetFarClip(100.0f);
        mpSignAgent.reset(Agent::Create(String("sign"), nullptr));
        mpSignAgent->GetNode()->SetWorldPosition(Vector3(0.0f, 0.5f, 8.0f));
        mpSign = std::make_unique<RenderObject_Text>(nullptr);
        mpSign->SetAgent(mpSignAgent.get());
        mpSign->SetFont(Handle<Font>(record));
        mpSign->SetTextString(String("HARBOUR"));
        mpSign->mFlags = TextFlags::kCentred | TextFlags::kShadow | TextFlags::kBackground;
        mpSign->mShadowHeight = 1.0f;
        mpSign->mScale = 12.0f;
        mpSign->mExtrudeX = mpSign->mExtrudeY = 2.0f;
        mpSign->mReferenceScreenSize = Vector2(800.0f, 600.0f);
        mpSign->mColor = Color(1.0f, 0.85f, 0.3f, 1.0f);
        mpSign->mBackgroundColor = Color(0.1f, 0.15f, 0.3f, 1.0f);
    }

    void TearDown() override {
        mLists.Reset();
        LinearHeap::GetFrameRenderingHeap().Reset();
        mpSign.reset();
        mpSignAgent.reset();
        mpCamera.reset();
        mpCameraAgent.reset();
        gTextObjectHooks = TextObjectHooks{};
        ResetParameterGroupCache();
        if (ObjCacheManager* const cache = ObjCacheManager::Get()) {
            cache->UnloadObjectsOfType(GetMetaClassDescription<C3EffectBinary>());
            cache->UnloadObjectsOfType(GetMetaClassDescription<Font>());
        }
        if (mbDevice) {
            RenderDevice::Shutdown();
            SetRenderQualityLevel(mSavedQualityLevel);
        }
        mpWindow.reset();
        platform::SetGraphicsSystemFactory(nullptr);
        if (mbEngine) {
            PropertySet::ProcessModifiedSets();
            GameEngine::DestroyBare();
        }
        MessageQueue::Clear();
        platform::GetHeadlessWindowSystem().Reset();
        ResetRenderSurfaceMetrics();
        ResetAllSeams();
        gRenderDeviceHooks = RenderDeviceHooks{};
    }

    // One frame: the back buffer cleared to black, the sign's items queued and drawn; then read back.
    std::vector<uint32_t> DrawAndRead() {
        RenderClearParams clear = RenderClearParams::Full();
        EXPECT_TRUE(RenderDevice::BeginScene());
        RenderDevice::BindBackBuffer(clear);
        DrawContext context;
        context.mpLists = &mLists;
        context.mPassMask = 1u << 3;
        context.mpCamera = mpCamera.get();
        mpSign->Draw(context);
        mLists.SortPasses(context.mPassMask);
        mLists.ExecutePasses(context.mPassMask);
        RenderDevice::EndScene();
        mLists.Reset();
        LinearHeap::GetFrameRenderingHeap().Reset();
        platform::GraphicsDevice* const device = RenderDevice::GetDevice();
        platform::GraphicsSurface* target = nullptr;
        if (!device || platform::Failed(device->GetRenderTarget(0, &target)))
            return {};
        std::vector<uint32_t> pixels = ReadSurfacePixels(device, target);
        target->Release();
        return pixels;
    }

    TempDir mTemp;
    bool mbEngine = false;
    bool mbDevice = false;
    int32_t mSavedQualityLevel = 0;
    std::unique_ptr<GameWindow_Native> mpWindow;
    std::unique_ptr<Agent> mpCameraAgent;
    std::unique_ptr<Camera> mpCamera;
    std::unique_ptr<Agent> mpSignAgent;
    std::unique_ptr<RenderObject_Text> mpSign;
    SceneDrawLists mLists;
};

TEST_F(GlTextSign, SignMatchesTheReferenceImage) {
    const std::vector<uint32_t> pixels = DrawAndRead();
    ASSERT_EQ(pixels.size(), size_t(kSignWidth) * kSignHeight) << "the back buffer could not be read";
    TgaImage image;
    image.mWidth = kSignWidth;
    image.mHeight = kSignHeight;
    image.mPixels = pixels;
    std::string error;
    if (ReferenceUpdateRequested()) {
        ASSERT_TRUE(WriteTgaFile(ReferencePath(kReferenceName), image, error)) << error;
        std::printf("rewrote %s\n", ReferencePath(kReferenceName).c_str());
        return;
    }
    TgaImage expected;
    ASSERT_TRUE(ReadTgaFile(ReferencePath(kReferenceName), expected, error)) << error;
    const Difference difference = Compare(pixels, expected.mPixels);
    if (!Matches(difference)) {
        const std::string actual = ActualPath(kReferenceName);
        WriteTgaFile(actual, image, error);
        ADD_FAILURE() << difference.mDiffering << " pixels differ by more than " << kChannelTolerance
                      << " levels (largest " << difference.mLargest << "); the frame is " << actual;
    }
}

// The reference image shows what the sign is, so that a reference rewritten from a wrong frame does not
// pass unnoticed: the black clear colour around it, the dark blue background (0.1, 0.15, 0.3) inside its
// bevelled rim, the gold (1, 0.85, 0.3) stem of the "H", and the black shadow beside the "A"'s stem.
TEST(GlTextSignReference, ImageShowsTheSign) {
    TgaImage image;
    std::string error;
    ASSERT_TRUE(ReadTgaFile(ReferencePath(kReferenceName), image, error)) << error;
    ASSERT_EQ(image.mWidth, kSignWidth);
    ASSERT_EQ(image.mHeight, kSignHeight);
    const struct {
        const char* what;
        uint32_t x, y;
        uint32_t colour; // 0xRRGGBB
    } probes[] = {
        {"clear colour", 2, 2, 0x000000},      {"bevelled corner cut", 39, 25, 0x000000},
        {"background", 42, 29, 0x1A264C},      {"stem of the H", 43, 33, 0xFFD94C},
        {"shadow of the A", 54, 31, 0x000000}, {"background under the text", 60, 44, 0x1A264C},
    };
    for (const auto& p : probes) {
        const uint32_t pixel = image.mPixels[p.y * kSignWidth + p.x] & 0xFFFFFF;
        EXPECT_EQ(Compare({pixel}, {p.colour}).mDiffering, 0u) << p.what << std::hex << " 0x" << pixel;
    }
}

} // namespace
} // namespace cvtest
