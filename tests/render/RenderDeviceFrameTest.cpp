// The device's per-frame calls (scene bracket, viewport, clears, draws, depth bounds, markers), its
// display modes, out-of-memory handling and what the application asks of it, directly and through the
// render surface metrics.
#include "tests/render/RenderTestSupport.h"

#include "app/seams/Seams.h"
#include "app/window/GameWindow_Native.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/Color.h"
#include "foundation/DCArray.h"
#include "foundation/String.h"
#include "foundation/Vector.h"
#include "object/CacheServices.h"
#include "object/ObjCacheManager.h"
#include "platform/graphics/GraphicsBackend.h"
#include "platform/graphics/GraphicsDevice.h"
#include "platform/graphics/recording/RecordingDevice.h"
#include "platform/graphics/recording/RecordingObjects.h"
#include "render/RenderBindingTypes.h"
#include "render/RenderDevice.h"
#include "render/RenderTargetSet.h"
#include "tests/object/CacheTestSupport.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>

using namespace platform;

namespace cvtest {
namespace {

class RenderDeviceFrame : public RenderDeviceTest {
protected:
    void SetUp() override {
        RenderDeviceTest::SetUp();
        SetWindowed(true);
        ASSERT_TRUE(RenderDevice::CreateDevice(&Window()));
        Backend().GetLog().Clear();
    }
};

// A viewport equal to the current one in all six values makes no device call; any difference does.
TEST_F(RenderDeviceFrame, UnchangedViewportMakesNoCall) {
    const RenderViewport backBuffer{800, 450, 0, 0, 0.0f, 1.0f};
    RenderDevice::SetViewport(backBuffer); // the creation bound the back buffer
    EXPECT_EQ(Backend().GetLog().GetSize(), 0u);
    const RenderViewport area{320, 200, 10, 20, 0.0f, 1.0f};
    RenderDevice::SetViewport(area);
    RenderDevice::SetViewport(area);
    RenderViewport deeper = area;
    deeper.mMaxZ = 0.5f;
    RenderDevice::SetViewport(deeper);
    EXPECT_EQ(CallTexts(Backend().GetLog()),
              (std::vector<std::string>{"SetViewport(10, 20, 320, 200, 0, 1) = OK",
                                        "SetViewport(10, 20, 320, 200, 0, 0.5) = OK"}));
    EXPECT_EQ(GetCurrentViewport(), deeper);
}

// The render surface metrics reach the device through the seams the renderer installed: the letterbox
// viewport (skipped when unchanged), the clears with the preference's clear colour (alpha 0) and the
// profiler's closing marker.
TEST_F(RenderDeviceFrame, CallsOfTheRenderSurfaceMetrics) {
    // The 800 x 450 back buffer letterboxed to 4:3.
    SetAspectRatioLock(true);
    SetAspectRatio(4.0f / 3.0f);
    SetRenderDeviceSize(800, 450);
    GetRenderSurfaceMetrics().mbBackBufferBound = true;
    SetViewportToLetterbox();
    SetViewportToLetterbox();
    SetClearColor(Color(1.0f, 0.5f, 0.0f, 1.0f));
    ClearTargetDepthStencil();
    ClearDepthStencil();
    EndRenderEvent();
    const std::vector<std::string> expected = {
        "SetViewport(100, 0, 600, 450, 0, 1) = OK",
        "GetDepthStencilSurface() = OK -> #4",
        "GetDesc() = OK",
        "Release() = 1",
        "Clear(0x7, 0xFF7F00, 1, 0) = OK",
        "GetDepthStencilSurface() = OK -> #4",
        "GetDesc() = OK",
        "Release() = 1",
        "Clear(0x6, 0xFF7F00, 1, 0) = OK",
        "EndPerfEvent() = -1",
    };
    EXPECT_EQ(CallTexts(Backend().GetLog()), expected);
}

// Which clears reach the device: depth and stencil only with a depth surface bound, stencil only on
// a format that has one (a stencil clear of D24X8 clears depth alone), nothing when no flag remains.
TEST_F(RenderDeviceFrame, ClearFlags) {
    GraphicsDevice& device = *RenderDevice::GetDevice();
    GraphicsSurface* d24x8 = nullptr;
    ASSERT_EQ(device.CreateDepthStencilSurface(800, 450, D3DFMT_D24X8, 0, 0, false, &d24x8), D3D_OK);
    struct Case {
        GraphicsSurface* depth; // null: the device's own D24S8 surface
        bool unbindDepth;
        bool color, clearDepth, stencil;
        uint32_t flags; // 0: no Clear call
    };
    const Case cases[] = {
        {nullptr, false, true, true, true, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL},
        {nullptr, false, false, false, true, D3DCLEAR_STENCIL},
        {d24x8, false, false, true, true, D3DCLEAR_ZBUFFER},
        {d24x8, false, false, false, true, 0},
        {nullptr, true, true, true, true, D3DCLEAR_TARGET},
        {nullptr, true, false, true, false, 0},
    };
    RecordingSurface* const own = Backend().GetLastDevice()->GetAutoDepthStencil();
    for (const Case& c : cases) {
        device.SetDepthStencilSurface(c.unbindDepth ? nullptr : c.depth ? c.depth : own);
        Backend().GetLog().Clear();
        RenderClearParams clear;
        clear.mbClearColor = c.color;
        clear.mbClearDepth = c.clearDepth;
        clear.mbClearStencil = c.stencil;
        RenderDevice::ClearCurrentTargets(clear);
        const auto clears = Backend().GetLog().Filter(GraphicsCall::Clear);
        if (c.flags == 0) {
            EXPECT_TRUE(clears.empty());
            continue;
        }
        ASSERT_EQ(clears.size(), 1u);
        EXPECT_EQ(clears[0].mArgs[0].mValue, c.flags);
        EXPECT_EQ(clears[0].mResult, D3D_OK);
    }
    device.SetDepthStencilSurface(own);
    d24x8->Release();
}

// The clear colour is clamped before packing: a preference value out of range or not a number must
// not bleed into the other channels. Each channel is the truncation of value x 255.
TEST_F(RenderDeviceFrame, ClearColourPacking) {
    struct Case {
        float rgba[4];
        uint32_t packed;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {{1.0f, 0.5f, 0.0f, 1.0f}, 0xFFFF7F00},
        {{1.5f, -0.25f, 0.999f, 0.0f}, 0x00FF00FE},
        {{nan, 2.0f, nan, 300.0f}, 0xFF00FF00},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RenderDevice::PackClearColor(c.rgba), c.packed);

    RenderClearParams clear;
    clear.mbClearColor = true;
    std::memcpy(clear.mColor, cases[0].rgba, sizeof clear.mColor);
    RenderDevice::ClearCurrentTargets(clear);
    const RecordingSurface& back = *Backend().GetLastDevice()->GetBackBuffer();
    uint32_t pixel;
    std::memcpy(&pixel, back.Contents().data(), 4);
    EXPECT_EQ(pixel, 0x00FF7F00u) << "the back buffer holds the colour, without alpha";
}

// The scene bracket opens once; closing it forgets the bound target set (the back buffer the creation
// bound), though the device keeps its targets bound.
TEST_F(RenderDeviceFrame, SceneBracket) {
    EXPECT_EQ(RenderDevice::GetCurrentRenderTargetSet().GetWidth(), 800u);
    EXPECT_TRUE(RenderDevice::BeginScene());
    EXPECT_FALSE(RenderDevice::BeginScene());
    RenderDevice::EndScene();
    RenderDevice::EndScene();
    EXPECT_EQ(RenderDevice::GetCurrentRenderTargetSet().GetWidth(), 0u);
    EXPECT_EQ(RenderDevice::GetCurrentRenderTargetSet().GetColorTarget(0), nullptr);
    EXPECT_EQ(CallNames(Backend().GetLog()), (std::vector<std::string>{"BeginScene", "EndScene"}));
}

// Draws keep their numbers (indexed ones with base vertex 0); depth bounds go to the two
// tessellation states as float bits, and only where the device has the depth-bounds test; markers
// carry their kind's colour and the name as UTF-16, a name given in UTF-16 as it is.
TEST_F(RenderDeviceFrame, DrawsBoundsAndMarkers) {
    RenderDevice::DrawPrimitive(4, 3, 2);
    RenderDevice::DrawIndexedPrimitive(5, 7, 9, 11, 13);
    RenderDevice::SetDepthBounds(0.25f, 1.0f);
    RenderDevice::BeginPerfEvent(6, "Shadow Apply");
    RenderDevice::BeginPerfEvent(2, u"Object");
    RenderDevice::EndPerfEvent();
    RenderDevice::EndPerfEvent();
    const std::vector<std::string> expected = {
        "DrawPrimitive(4, 3, 2) = INVALIDCALL",
        "DrawIndexedPrimitive(5, 0, 7, 9, 11, 13) = INVALIDCALL",
        "SetRenderState(182, " + std::to_string(std::bit_cast<uint32_t>(0.25f)) + ") = OK",
        "SetRenderState(183, " + std::to_string(std::bit_cast<uint32_t>(1.0f)) + ") = OK",
        "BeginPerfEvent(0xFFFF00FF, \"Shadow Apply\") = 1",
        "BeginPerfEvent(0xFF00FF00, \"Object\") = 2",
        "EndPerfEvent() = 1",
        "EndPerfEvent() = 0",
    };
    EXPECT_EQ(CallTexts(Backend().GetLog()), expected) << "the draws are refused: no scene, no streams";

    RenderDevice::Shutdown();
    UseProfile(CapsProfileKind::eOpenGL);
    ResetRenderSurfaceMetrics();
    SetWindowed(true);
    ASSERT_TRUE(RenderDevice::CreateDevice(&Window()));
    Backend().GetLog().Clear();
    RenderDevice::SetDepthBounds(0.25f, 1.0f);
    EXPECT_EQ(Backend().GetLog().GetSize(), 0u) << "no depth-bounds test on this device";

    struct Case {
        int32_t kind;
        uint32_t color;
    };
    const Case colors[] = {{0, 0xFFFFFFFF}, {1, 0xFFFF00FF}, {2, 0xFF00FF00}, {3, 0xFF000000},
                           {4, 0xFF000000}, {5, 0xFF0000FF}, {6, 0xFFFF00FF}, {-1, 0xFF000000}};
    for (const Case& c : colors)
        EXPECT_EQ(RenderEventColor(c.kind), c.color) << c.kind;
}

// Display sizes come once each in enumeration order, and the render surface metrics choose the closest
// among them through the application's seam: the smaller width difference, then the smaller height
// difference, and a later size with equal differences.
TEST_F(RenderDeviceFrame, DisplayModes) {
    DCArray<Vector2> sizes;
    RenderDevice::GetDisplayResolutions(sizes);
    ASSERT_EQ(sizes.GetSize(), 9) << "1024 x 768 has two refresh rates and is listed once";
    EXPECT_EQ(sizes[2], (Vector2{1024.0f, 768.0f}));
    EXPECT_EQ(sizes[3], (Vector2{1280.0f, 720.0f}));
    EXPECT_TRUE(RenderDevice::IsDisplayMode(1366, 768));
    EXPECT_FALSE(RenderDevice::IsDisplayMode(1366, 769));

    struct Case {
        float w, h;
        float closestW, closestH;
    };
    const Case cases[] = {{1000, 700, 1024, 768}, {1300, 900, 1280, 800}, {5000, 100, 1920, 1080}};
    for (const Case& c : cases) {
        float w = c.w;
        float h = c.h;
        FindClosestDisplayMode(w, h);
        EXPECT_EQ(w, c.closestW) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.closestH) << c.w << "x" << c.h;
    }
}

// Out of memory: only E_OUTOFMEMORY asks the object cache to free twice the bytes and tells the
// caller to retry. Six unused 10 MB textures: 12 MB doubled takes three of them, 12 MB alone two.
TEST_F(RenderDeviceFrame, OutOfMemoryFreesTwiceTheBytes) {
    constexpr int32_t kMB = 1024 * 1024;
    EXPECT_TRUE(RenderDevice::HandleOutOfMemory(E_OUTOFMEMORY, kMB)) << "no cache: nothing to free, retry";
    CacheWorld world;
    for (int i = 0; i < 6; ++i)
        world.AddTexture(("t" + std::to_string(i) + ".ttex").c_str(), 10 * kMB);
    SkipFrames(2);
    EXPECT_FALSE(RenderDevice::HandleOutOfMemory(D3DERR_OUTOFVIDEOMEMORY, 12 * kMB));
    EXPECT_FALSE(RenderDevice::HandleOutOfMemory(D3D_OK, 12 * kMB));
    EXPECT_EQ(world.mCache.GetObjectCount(), 6);
    EXPECT_TRUE(RenderDevice::HandleOutOfMemory(E_OUTOFMEMORY, 12 * kMB));
    EXPECT_EQ(world.mCache.GetObjectCount(), 3);
    RenderDevice::FreeMemory(6 * kMB);
    EXPECT_EQ(world.mCache.GetObjectCount(), 1) << "the request without the test frees twice as well";
}

// What the application asks before and beside the device: whether graphics exist, and the adapter.
TEST_F(RenderDeviceFrame, ApplicationQuestions) {
    EXPECT_TRUE(RenderDevice::CanLoadRenderLibrary());
    String name;
    uint32_t memory = 0;
    uint32_t dedicated = 0;
    ASSERT_TRUE(RenderDevice::GetVideoAdapterInfo(name, memory, dedicated));
    EXPECT_EQ(name, String("Recording adapter, shader model 3"));
    EXPECT_EQ(memory, 1024u * 1024 * 1024);
    EXPECT_EQ(dedicated, memory);

    RenderDevice::Shutdown();
    CapsProfile big = MakeCapsProfile(CapsProfileKind::eShaderModel3);
    big.mIdentifier.VideoMemoryBytes = 8ull << 30;
    UseProfile(big);
    ASSERT_TRUE(RenderDevice::GetVideoAdapterInfo(name, memory, dedicated))
        << "a system made for the question";
    EXPECT_EQ(memory, 0xFFFFFFFFu) << "saturated, not wrapped";
    EXPECT_EQ(Backend().GetLiveCounts().mSystems, 0);

    SetGraphicsSystemFactory([](uint32_t) -> GraphicsSystem* { return nullptr; });
    EXPECT_FALSE(RenderDevice::CanLoadRenderLibrary());
    EXPECT_FALSE(RenderDevice::GetVideoAdapterInfo(name, memory, dedicated));
    Backend().Install();
}

} // namespace
} // namespace cvtest
