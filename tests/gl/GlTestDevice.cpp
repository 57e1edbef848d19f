// The OpenGL test device.
#include "tests/gl/GlTestDevice.h"

#include <cstdio>
#include <cstring>

#include "platform/graphics/gl/GlBackend.h"

namespace cvtest {

using namespace platform;

// Failure does not throw: the reason is left in mError, so a test has to check the device before
// using it.
GlTestDevice::GlTestDevice(uint32_t width, uint32_t height) {
    // A refused shader or context says why in the test's output.
    gl::SetGlReportFunction([](int level, const char* text) {
        // Only level 0 messages reach stderr; the rest are dropped.
        if (level == 0)
            std::fputs(text, stderr);
    });
    mpSystem = gl::CreateGlSystem(kGraphicsSdkVersion, gl::GlContextKind::eHeadless);
    if (!mpSystem) {
        mError = "EGL made no OpenGL 4.5 core context";
        return;
    }
    GraphicsPresentParameters p;
    p.BackBufferWidth = width;
    p.BackBufferHeight = height;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = true;
    p.EnableAutoDepthStencil = true;
    p.AutoDepthStencilFormat = D3DFMT_D24S8;
    p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    if (Failed(mpSystem->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p,
                                      &mpDevice)))
        mError = "the OpenGL system made no device";
}

GlTestDevice::~GlTestDevice() {
    // The device goes before the system that created it; either may be null when the constructor
    // stopped early.
    if (mpDevice)
        mpDevice->Release();
    if (mpSystem)
        mpSystem->Release();
}

// Copies the target into a system memory surface of the same size and format, then locks that. Any
// failed step gives an empty vector, which callers detect by its size. The format must have four
// bytes a pixel, since rows are copied as 32-bit values.
std::vector<uint32_t> ReadSurfacePixels(GraphicsDevice* device, GraphicsSurface* target) {
    GraphicsSurfaceDesc desc;
    target->GetDesc(&desc);
    GraphicsSurface* copy = nullptr;
    std::vector<uint32_t> pixels;
    if (Failed(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM,
                                                   &copy)))
        return pixels;
    GraphicsLockedRect locked;
    if (Succeeded(device->GetRenderTargetData(target, copy)) &&
        Succeeded(copy->LockRect(&locked, D3DLOCK_READONLY))) {
        pixels.resize(size_t(desc.Width) * desc.Height);
        // Row by row, because Pitch may exceed the packed row: at width 20 the pixels take 80
        // bytes, and any padding after them must not reach the result.
        for (uint32_t y = 0; y < desc.Height; ++y)
            std::memcpy(&pixels[size_t(y) * desc.Width],
                        static_cast<const uint8_t*>(locked.pBits) + size_t(y) * locked.Pitch,
                        size_t(desc.Width) * 4);
        copy->UnlockRect();
    }
    copy->Release();
    return pixels;
}

std::vector<uint32_t> GlTestDevice::ReadTarget(GraphicsSurface* target) const {
    return ReadSurfacePixels(mpDevice, target);
}

// Reads whatever is bound as render target 0, so a test that bound another target must bind the
// back buffer again first.
std::vector<uint32_t> GlTestDevice::ReadBackBuffer() const {
    GraphicsSurface* target = nullptr;
    if (Failed(mpDevice->GetRenderTarget(0, &target)))
        return {};
    std::vector<uint32_t> pixels = ReadTarget(target);
    // GetRenderTarget added a reference, which is given back here.
    target->Release();
    return pixels;
}

} // namespace cvtest
