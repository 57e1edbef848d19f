// A headless OpenGL device for the backend's pixel probes, and reading a target back; tests skip when
// EGL cannot make a context at all.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/graphics/GraphicsDevice.h"

namespace cvtest {

// A render target's pixels read back through a system-memory copy, one 32-bit value per pixel
// (A << 24 | R << 16 | G << 8 | B), top row first; empty when the device refuses the copy.
std::vector<uint32_t> ReadSurfacePixels(platform::GraphicsDevice* device, platform::GraphicsSurface* target);

class GlTestDevice {
public:
    // A device with a width x height X8R8G8B8 back buffer and a D24S8 depth surface; GetDevice() is
    // null (with the reason in GetError()) when no context can be made.
    GlTestDevice(uint32_t width, uint32_t height);
    ~GlTestDevice();
    GlTestDevice(const GlTestDevice&) = delete;
    GlTestDevice& operator=(const GlTestDevice&) = delete;

    platform::GraphicsDevice* GetDevice() const { return mpDevice; }
    const char* GetError() const { return mError; }

    // The target's pixels, one 32-bit value per pixel (A << 24 | R << 16 | G << 8 | B), top row first.
    std::vector<uint32_t> ReadTarget(platform::GraphicsSurface* target) const;
    // The current render target 0's pixels.
    std::vector<uint32_t> ReadBackBuffer() const;

private:
    platform::GraphicsSystem* mpSystem = nullptr;
    platform::GraphicsDevice* mpDevice = nullptr;
    const char* mError = "";
};

} // namespace cvtest

// Skips the test when there is no OpenGL device.
#define CV_REQUIRE_GL_DEVICE(testDevice)                                                                     \
    if (!(testDevice).GetDevice())                                                                           \
    GTEST_SKIP() << "no OpenGL device without a display: " << (testDevice).GetError()
