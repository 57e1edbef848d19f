// The OpenGL device's targets on Mesa's software rasteriser: clears read back as the packed colour,
// cover only the viewport (rows counted from the top), and a reset re-makes the back buffer.
#include "platform/graphics/GraphicsDevice.h"
#include "tests/gl/GlTestDevice.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;

// The packed colour lands byte for byte: a swapped red and blue (GL's RGBA against the layer's BGRA)
// or a scaled channel would show here. A8R8G8B8 keeps alpha; X8R8G8B8 is compared without it.
TEST(GlDeviceTargets, ClearReadsBackThePackedColour) {
    cvtest::GlTestDevice gl(32, 16);
    CV_REQUIRE_GL_DEVICE(gl);
    GraphicsDevice* device = gl.GetDevice();
    const uint32_t colours[] = {0x80FF4010u, 0xFF000000u, 0x00FFFFFFu, 0x12345678u};
    GraphicsSurface* target = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(8, 4, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, false, &target),
              D3D_OK);
    for (const uint32_t colour : colours) {
        ASSERT_EQ(device->Clear(D3DCLEAR_TARGET, colour, 1.0f, 0), D3D_OK);
        const std::vector<uint32_t> back = gl.ReadBackBuffer();
        ASSERT_EQ(back.size(), 32u * 16u);
        EXPECT_EQ(back[0] & 0xFFFFFF, colour & 0xFFFFFF) << std::hex << colour;
        EXPECT_EQ(back[back.size() - 1] & 0xFFFFFF, colour & 0xFFFFFF) << std::hex << colour;

        GraphicsSurface* backBuffer = nullptr;
        ASSERT_EQ(device->GetRenderTarget(0, &backBuffer), D3D_OK);
        ASSERT_EQ(device->SetRenderTarget(0, target), D3D_OK);
        ASSERT_EQ(device->Clear(D3DCLEAR_TARGET, colour, 1.0f, 0), D3D_OK);
        const std::vector<uint32_t> pixels = gl.ReadTarget(target);
        ASSERT_EQ(pixels.size(), 32u);
        EXPECT_EQ(pixels[0], colour) << std::hex << colour;
        EXPECT_EQ(pixels[31], colour) << std::hex << colour;
        ASSERT_EQ(device->SetRenderTarget(0, backBuffer), D3D_OK);
        backBuffer->Release();
    }
    target->Release();
}

// A clear covers the viewport only, and the viewport's Y counts rows from the top: a clear that
// ignored the viewport fills everything, one that counted from the bottom lands mirrored.
TEST(GlDeviceTargets, ViewportClearTouchesOnlyTheViewport) {
    cvtest::GlTestDevice gl(32, 16);
    CV_REQUIRE_GL_DEVICE(gl);
    GraphicsDevice* device = gl.GetDevice();
    constexpr uint32_t kOutside = 0x000000FF, kInside = 0x00FF0000;
    ASSERT_EQ(device->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kOutside, 1.0f, 0), D3D_OK);
    const GraphicsViewport viewport{4, 2, 8, 3, 0.0f, 1.0f};
    ASSERT_EQ(device->SetViewport(&viewport), D3D_OK);
    // Write masks the draws had switched off do not limit a clear.
    ASSERT_EQ(device->SetRenderState(D3DRS_COLORWRITEENABLE, 0), D3D_OK);
    ASSERT_EQ(device->Clear(D3DCLEAR_TARGET, kInside, 1.0f, 0), D3D_OK);
    const std::vector<uint32_t> pixels = gl.ReadBackBuffer();
    ASSERT_EQ(pixels.size(), 32u * 16u);
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 32; ++x) {
            const bool inside = x >= 4 && x < 12 && y >= 2 && y < 5;
            EXPECT_EQ(pixels[y * 32 + x] & 0xFFFFFF, inside ? kInside : kOutside) << x << "," << y;
        }
}

// A viewport from the origin clears itself only, and one over the whole target clears all of it: a
// clear that took a viewport at the origin for the whole target (the fast path of whole-target clears)
// would fill everything.
TEST(GlDeviceTargets, ViewportsFromTheOriginClearOnlyThemselves) {
    cvtest::GlTestDevice gl(32, 16);
    CV_REQUIRE_GL_DEVICE(gl);
    GraphicsDevice* device = gl.GetDevice();
    constexpr uint32_t kOutside = 0x000000FF, kInside = 0x00FF0000;
    const GraphicsViewport viewports[] = {{0, 0, 8, 3, 0.0f, 1.0f},
                                          {0, 0, 32, 3, 0.0f, 1.0f},
                                          {0, 0, 8, 16, 0.0f, 1.0f},
                                          {0, 0, 32, 16, 0.0f, 1.0f}};
    for (const GraphicsViewport& viewport : viewports) {
        const GraphicsViewport whole{0, 0, 32, 16, 0.0f, 1.0f};
        ASSERT_EQ(device->SetViewport(&whole), D3D_OK);
        ASSERT_EQ(device->Clear(D3DCLEAR_TARGET, kOutside, 1.0f, 0), D3D_OK);
        ASSERT_EQ(device->SetViewport(&viewport), D3D_OK);
        ASSERT_EQ(device->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kInside, 1.0f, 0), D3D_OK);
        const std::vector<uint32_t> pixels = gl.ReadBackBuffer();
        ASSERT_EQ(pixels.size(), 32u * 16u);
        for (uint32_t y = 0; y < 16; ++y)
            for (uint32_t x = 0; x < 32; ++x) {
                const bool inside = x < viewport.Width && y < viewport.Height;
                ASSERT_EQ(pixels[y * 32 + x] & 0xFFFFFF, inside ? kInside : kOutside)
                    << x << "," << y << " in " << viewport.Width << " x " << viewport.Height;
            }
    }
}

// Setting render target 0 makes the viewport the whole target, so a clear after it covers the target.
TEST(GlDeviceTargets, TargetZeroResetsTheViewport) {
    cvtest::GlTestDevice gl(32, 16);
    CV_REQUIRE_GL_DEVICE(gl);
    GraphicsDevice* device = gl.GetDevice();
    GraphicsSurface* target = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(16, 16, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, false, &target),
              D3D_OK);
    const GraphicsViewport small{0, 0, 2, 2, 0.0f, 1.0f};
    ASSERT_EQ(device->SetViewport(&small), D3D_OK);
    ASSERT_EQ(device->SetRenderTarget(0, target), D3D_OK);
    ASSERT_EQ(device->Clear(D3DCLEAR_TARGET, 0xFF00FF00u, 1.0f, 0), D3D_OK);
    const std::vector<uint32_t> pixels = gl.ReadTarget(target);
    ASSERT_EQ(pixels.size(), 256u);
    EXPECT_EQ(pixels[255], 0xFF00FF00u);
    target->Release();
}

// A reset re-makes the back buffer at the new size and binds it with a viewport of that size; the
// device is never lost.
TEST(GlDeviceTargets, ResetMakesTheBackBufferAtTheNewSize) {
    cvtest::GlTestDevice gl(32, 16);
    CV_REQUIRE_GL_DEVICE(gl);
    GraphicsDevice* device = gl.GetDevice();
    EXPECT_EQ(device->Present(nullptr), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    GraphicsPresentParameters p;
    p.BackBufferWidth = 20;
    p.BackBufferHeight = 10;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = true;
    p.EnableAutoDepthStencil = true;
    p.AutoDepthStencilFormat = D3DFMT_D24S8;
    p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    ASSERT_EQ(device->Reset(&p), D3D_OK);
    ASSERT_EQ(device->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0x00204060u, 1.0f, 0),
              D3D_OK);
    const std::vector<uint32_t> pixels = gl.ReadBackBuffer();
    ASSERT_EQ(pixels.size(), 200u);
    EXPECT_EQ(pixels[199] & 0xFFFFFF, 0x204060u);
}

// What the device refuses: clearing depth without a depth surface, target 0 null, a texture that
// lives in system memory bound for sampling, formats the profile does not offer.
TEST(GlDeviceTargets, Refusals) {
    cvtest::GlTestDevice gl(8, 8);
    CV_REQUIRE_GL_DEVICE(gl);
    GraphicsDevice* device = gl.GetDevice();
    EXPECT_EQ(device->SetRenderTarget(0, nullptr), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->SetDepthStencilSurface(nullptr), D3D_OK);
    EXPECT_EQ(device->Clear(D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    GraphicsTexture* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &texture), D3D_OK);
    EXPECT_EQ(device->SetTexture(0, texture), D3DERR_INVALIDCALL);
    texture->Release();
    GraphicsSurface* surface = nullptr;
    EXPECT_EQ(device->CreateDepthStencilSurface(4, 4, D3DFMT_DF24, D3DMULTISAMPLE_NONE, 0, false, &surface),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(device->CreateTexture(4, 4, 1, D3DUSAGE_DEPTHSTENCIL, D3DFMT_D24S8, D3DPOOL_DEFAULT, &texture),
              D3DERR_NOTAVAILABLE)
        << "no hardware shadow comparison: depth formats are not textures";
    EXPECT_EQ(surface, nullptr);
    EXPECT_EQ(device->EndPerfEvent(), -1) << "an end without a begin";
}

// A viewport must lie inside render target 0 with its depth range in 0..1: a refused one leaves the
// last good viewport, so a clear still covers the whole target and nothing outside it.
TEST(GlDeviceTargets, ViewportsOutsideTheTargetAreRefused) {
    cvtest::GlTestDevice gl(8, 8);
    CV_REQUIRE_GL_DEVICE(gl);
    GraphicsDevice* device = gl.GetDevice();
    const GraphicsViewport refused[] = {
        {0, 0, 9, 8, 0.0f, 1.0f},  {4, 0, 5, 8, 0.0f, 1.0f}, {0, 0xFFFFFFFFu, 8, 2, 0.0f, 1.0f},
        {0, 0, 8, 8, -0.5f, 1.0f}, {0, 0, 8, 8, 0.0f, 2.0f},
    };
    for (const GraphicsViewport& v : refused)
        EXPECT_EQ(device->SetViewport(&v), D3DERR_INVALIDCALL) << v.X << "," << v.Y << " " << v.Width;
    ASSERT_EQ(device->Clear(D3DCLEAR_TARGET, 0x00102030u, 1.0f, 0), D3D_OK);
    const std::vector<uint32_t> pixels = gl.ReadBackBuffer();
    ASSERT_EQ(pixels.size(), 64u);
    EXPECT_EQ(pixels[63] & 0xFFFFFF, 0x102030u);
}

} // namespace
