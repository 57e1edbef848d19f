// Render-surface metrics: the letterbox for a table of device sizes and aspect settings (in single
// precision, as pixel counts must come out), the device-reset request, the viewport cache, the
// closest display mode, and the conversions, which answer (0, 0) without a window.
#include "tests/app/WindowTestSupport.h"

#include "app/seams/Seams.h"
#include "app/window/GameWindow_Native.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/DCArray.h"

#include <gtest/gtest.h>

#include <limits>

namespace cvtest {
namespace {

using RenderSurfaceMetricsTest = WindowTest;

// A double-precision letterbox would give 575 rows for 1024 x 768 at 16:9; the offset halves the
// unused part rounding toward zero.
TEST_F(RenderSurfaceMetricsTest, LetterboxTable) {
    struct Case {
        bool mLock;
        float mAspect;
        int32_t mWidth;
        int32_t mHeight;
        int32_t mViewportWidth;
        int32_t mViewportHeight;
        IntPoint mOffset;
    };
    const Case cases[] = {
        {false, 1.7777778f, 1024, 768, 1024, 768, {0, 0}},
        {true, 1.7777778f, 1024, 768, 1024, 576, {0, 96}},
        {true, 1.7777778f, 1920, 1080, 1920, 1080, {0, 0}},
        {true, 1.7777778f, 1918, 1080, 1918, 1080, {0, 0}}, // ratio within 0.01 of the target
        {true, 1.7777778f, 2560, 1080, 1920, 1080, {320, 0}},
        {true, 1.7777778f, 1280, 1024, 1280, 720, {0, 152}},
        {true, 1.7777778f, 801, 450, 801, 450, {0, 0}},
        {true, 1.7777778f, 1001, 450, 800, 450, {100, 0}},
        {true, 1.3333334f, 1920, 1080, 1440, 1080, {240, 0}},
        {true, 2.3333333f, 1920, 1080, 1920, 822, {0, 129}},
        // A target that names no shape letterboxes nothing.
        {true, 0.0f, 1024, 768, 1024, 768, {0, 0}},
        {true, -1.5f, 1024, 768, 1024, 768, {0, 0}},
        {true, -3.0e9f, 1024, 768, 1024, 768, {0, 0}},
        {true, std::numeric_limits<float>::quiet_NaN(), 1024, 768, 1024, 768, {0, 0}},
        {true, -std::numeric_limits<float>::infinity(), 1024, 768, 1024, 768, {0, 0}},
        {true, std::numeric_limits<float>::infinity(), 1024, 768, 1024, 768, {0, 0}},
    };
    for (const Case& c : cases) {
        ResetRenderSurfaceMetrics();
        SetAspectRatioLock(c.mLock);
        SetAspectRatio(c.mAspect);
        SetRenderDeviceSize(c.mWidth, c.mHeight);
        int32_t width = 0;
        int32_t height = 0;
        GetRenderViewportSize(width, height);
        EXPECT_EQ(width, c.mViewportWidth) << c.mWidth << " x " << c.mHeight << " at " << c.mAspect;
        EXPECT_EQ(height, c.mViewportHeight) << c.mWidth << " x " << c.mHeight << " at " << c.mAspect;
        EXPECT_EQ(GetRenderViewportOffset(), c.mOffset) << c.mWidth << " x " << c.mHeight;
    }
    EXPECT_EQ(GetDefaultAspectRatio(), 1.7777778f);
}

// The viewport's width over its height; a viewport with no area (a window shrunk to nothing, or a
// letterbox that leaves no row) gives the default 16:9 shape, so that cameras keep a finite projection.
TEST_F(RenderSurfaceMetricsTest, ViewportAspect) {
    struct Case {
        bool mLock;
        int32_t mWidth;
        int32_t mHeight;
        float mAspect;
    };
    const Case cases[] = {
        {false, 800, 600, 1.3333334f}, {false, 1920, 1080, 1.7777778f}, {true, 1024, 768, 1.7777778f},
        {false, 0, 0, 1.7777778f},     {false, 1024, 0, 1.7777778f},    {false, 0, 768, 1.7777778f},
        {true, 1, 1000, 1.7777778f}, // letterboxed to 1 x 0
    };
    for (const Case& c : cases) {
        ResetRenderSurfaceMetrics();
        SetAspectRatioLock(c.mLock);
        SetRenderDeviceSize(c.mWidth, c.mHeight);
        EXPECT_EQ(GetRenderViewportAspect(), c.mAspect) << c.mWidth << " x " << c.mHeight;
    }
}

// Only a change raises the device-reset request.
TEST_F(RenderSurfaceMetricsTest, ResetRequestOnChangeOnly) {
    SetAspectRatio(GetDefaultAspectRatio());
    SetAspectRatioLock(false);
    EXPECT_FALSE(IsDeviceResetRequested());
    SetAspectRatio(1.5f);
    EXPECT_TRUE(IsDeviceResetRequested());
    ClearDeviceResetRequest();
    SetAspectRatioLock(true);
    EXPECT_TRUE(IsDeviceResetRequested());
}

// The device gets a viewport only when it differs from the current one; the letterbox takes the
// offset only while the back buffer is bound; a target viewport covers the bound target.
TEST_F(RenderSurfaceMetricsTest, ViewportCache) {
    static std::vector<RenderViewport> given;
    given.clear();
    gRenderSeams.SetDeviceViewport = [](const RenderViewport& v) { given.push_back(v); };
    gRenderSeams.GetCurrentRenderTargetSize = [](int32_t& width, int32_t& height) {
        width = 256;
        height = 128;
    };
    SetAspectRatioLock(true);
    SetRenderDeviceSize(1024, 768);
    SetViewportToLetterbox();
    SetViewportToLetterbox();
    GetRenderSurfaceMetrics().mbBackBufferBound = true;
    SetViewportToLetterbox();
    SetViewportToTarget();
    GetRenderSurfaceMetrics().mbBackBufferBound = false;
    SetViewportToTarget();
    ASSERT_EQ(given.size(), 4u);
    EXPECT_EQ(given[0], (RenderViewport{1024, 576, 0, 0, 0.0f, 1.0f}));
    EXPECT_EQ(given[1], (RenderViewport{1024, 576, 0, 96, 0.0f, 1.0f}));
    EXPECT_EQ(given[2], (RenderViewport{1024, 768, 0, 0, 0.0f, 1.0f}));
    EXPECT_EQ(given[3], (RenderViewport{256, 128, 0, 0, 0.0f, 1.0f}));
    EXPECT_EQ(GetCurrentViewport(), given[3]);
}

// Clears: the clear colour's r, g, b from "Background Color" with alpha 0; depth 1, stencil 0.
TEST_F(RenderSurfaceMetricsTest, ClearsUseTheClearColour) {
    static std::vector<std::string> clears;
    clears.clear();
    gRenderSeams.ClearCurrentTargets = [](bool colour, bool depth, bool stencil, const Color& c, float z,
                                          uint32_t s) {
        clears.push_back(std::to_string(colour) + std::to_string(depth) + std::to_string(stencil) + " " +
                         std::to_string(c.r) + " " + std::to_string(c.a) + " " + std::to_string(z) + " " +
                         std::to_string(s));
    };
    SetClearColor(Color(0.5f, 0.25f, 1.0f, 1.0f));
    ClearTargetDepthStencil();
    ClearDepthStencil();
    EXPECT_EQ(clears, (std::vector<std::string>{"111 0.500000 0.000000 1.000000 0",
                                                "011 0.500000 0.000000 1.000000 0"}));
}

// Capability bits wrap at 32.
TEST_F(RenderSurfaceMetricsTest, CapabilityBits) {
    EXPECT_EQ(SetRenderCapability(4), 0x10u);
    EXPECT_EQ(SetRenderCapability(33), 0x2u);
    EXPECT_TRUE(HasRenderCapability(1));
    EXPECT_FALSE(HasRenderCapability(2));
    EXPECT_EQ(GetRenderSurfaceMetrics().mCapabilityMask, 0x12u);
}

// The nearest width wins, then the nearest height, and a later equal pair replaces an earlier one.
TEST_F(RenderSurfaceMetricsTest, ClosestDisplayMode) {
    struct Case {
        float mWidth;
        float mHeight;
        float mFoundWidth;
        float mFoundHeight;
    };
    static const std::vector<Vector2> kSizes = {Vector2(1024, 768), Vector2(1024, 600), Vector2(1280, 720),
                                                Vector2(1280, 1024), Vector2(1300, 720)};
    gRenderSeams.GetDisplayResolutions = [](DCArray<Vector2>& sizes) {
        for (const Vector2& size : kSizes)
            sizes.PushBack(size);
    };
    const Case cases[] = {
        {1000.0f, 700.0f, 1024.0f, 768.0f},
        {1290.0f, 720.0f, 1300.0f, 720.0f}, // 1280 and 1300 both 10 away: the later one
        {1280.9f, 800.0f, 1280.0f, 720.0f},
        {3000.0f, 2000.0f, 1300.0f, 720.0f},
    };
    for (const Case& c : cases) {
        float width = c.mWidth;
        float height = c.mHeight;
        FindClosestDisplayMode(width, height);
        EXPECT_EQ(width, c.mFoundWidth) << c.mWidth << " x " << c.mHeight;
        EXPECT_EQ(height, c.mFoundHeight) << c.mWidth << " x " << c.mHeight;
    }
    gRenderSeams.GetDisplayResolutions = [](DCArray<Vector2>&) {};
    float width = 1023.7f;
    float height = 767.2f;
    FindClosestDisplayMode(width, height);
    EXPECT_EQ(width, 1023.0f);
    EXPECT_EQ(height, 767.0f);
}

// Texture quality: the same level changes nothing; a new one is stored.
TEST_F(RenderSurfaceMetricsTest, TextureQuality) {
    SetTextureQuality(0);
    EXPECT_EQ(GetRenderSurfaceMetrics().mTextureQuality, 0);
    SetTextureQuality(2);
    EXPECT_EQ(GetRenderSurfaceMetrics().mTextureQuality, 2);
}

// Conversions need a window; with one they go through the device size (and the client rectangle).
TEST_F(RenderSurfaceMetricsTest, Conversions) {
    EXPECT_TRUE(NormalizedFromPixel(IntPoint{400, 225}) == Vector2(0.0f, 0.0f));
    EXPECT_TRUE(NormalizedFromPixelF(Vector2(400.0f, 225.0f)) == Vector2(0.0f, 0.0f));
    EXPECT_EQ(PixelFromNormalized(Vector2(0.5f, 0.5f)), (IntPoint{0, 0}));
    EXPECT_EQ(ClientFromNormalized(Vector2(0.5f, 0.5f)), (IntPoint{0, 0}));
    EXPECT_TRUE(GetNormalizedCursorPosition(0) == Vector2(0.0f, 0.0f));

    GameWindow_Native window;
    GetRenderSurfaceMetrics().mbWindowed = true;
    window.SetClientSize(400, 300);
    window.SetCursorPosition(0, 200, 90);
    EXPECT_TRUE(NormalizedFromPixel(IntPoint{400, 225}) == Vector2(0.5f, 0.5f));
    EXPECT_TRUE(NormalizedFromPixelF(Vector2(200.0f, 45.0f)) == Vector2(0.25f, 0.1f));
    EXPECT_EQ(PixelFromNormalized(Vector2(0.999f, 0.5f)), (IntPoint{799, 225}));
    // A value no integer holds truncates as the processor does.
    EXPECT_EQ(PixelFromNormalized(Vector2(1e30f, 0.0f)).x, INT32_MIN);
    EXPECT_EQ(ClientFromNormalized(Vector2(0.5f, 0.5f)), (IntPoint{200, 150}));
    EXPECT_TRUE(GetNormalizedCursorPosition(0) == Vector2(0.25f, 0.2f));
}

} // namespace
} // namespace cvtest
