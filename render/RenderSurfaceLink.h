// The render surface metrics as the render device reads and writes them (windowed flag, window and
// full-screen sizes, device size, device-reset request, capability mask, clear colour, texture quality,
// current device viewport): a seam, until the application's RenderSurfaceMetrics reaches the renderer.
//
// The defaults are an in-memory stand-in with the metrics' start values (full screen, window 800 x 450,
// full screen 1024 x 768, no request, no capabilities, black, quality 0). The owner of
// RenderSurfaceMetrics installs its functions in their place; each member is named after the function
// of the metrics it stands for.
#pragma once
#include <cstdint>

#include "foundation/Color.h"
#include "foundation/Vector.h"
#include "render/RenderBindingTypes.h"

struct RenderSurfaceSeams {
    bool (*IsWindowed)();
    void (*StoreWindowed)(bool windowed);
    Vector2 (*GetWindowSize)();
    void (*StoreWindowSize)(const Vector2& size);
    Vector2 (*GetFullscreenSize)();
    void (*StoreFullscreenSize)(const Vector2& size);
    // SetRenderDeviceSize: the back buffer's size (the letter-boxed game area follows from it).
    void (*SetRenderDeviceSize)(int32_t width, int32_t height);
    void (*GetRenderDeviceSize)(int32_t& width, int32_t& height);
    bool (*IsDeviceResetRequested)();
    void (*SetDeviceResetRequested)(bool requested);
    // SetRenderCapability: sets bit (bit mod 32) of the capability mask; answers the bit's mask.
    uint32_t (*SetRenderCapability)(int bit);
    uint32_t (*GetRenderCapabilities)();
    // SetClearColor: the key callback of "Background Color" stores red, green and blue; alpha stays 0.
    void (*SetClearColor)(const Color& color);
    Color (*GetClearColor)();
    // SetTextureQuality: the key callback of "Texture Quality".
    void (*SetTextureQuality)(int32_t level);
    RenderViewport (*GetCurrentViewport)();
    void (*StoreCurrentViewport)(const RenderViewport& viewport);

    RenderSurfaceSeams();
};

extern RenderSurfaceSeams gRenderSurfaceSeams;

namespace RenderSurfaceStandIn {
// Back to the start values.
void Reset();
int32_t GetTextureQuality();
} // namespace RenderSurfaceStandIn
