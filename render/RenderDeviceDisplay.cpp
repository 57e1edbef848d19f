// The adapter's display modes as the engine sees them, and the game window's styles for windowed and
// full-screen devices.
#include "render/RenderDevice.h"

#include "foundation/DCArray.h"
#include "foundation/Vector.h"
#include "platform/graphics/GraphicsDevice.h"
#include "render/RenderDeviceState.h"
#include "render/RenderWindowLink.h"

#include <cstdlib>

using namespace platform;
using namespace WindowStyles;

namespace {

// Sizes closer than this (squared distance) are one size.
constexpr float kSameSizeSquared = 1e-6f;
constexpr uint32_t kModeAdapter = 0;

// Calls visit(width, height) for each X8R8G8B8 mode of adapter 0 in enumeration order.
template <class Visit> void ForEachDisplayMode(Visit visit) {
    GraphicsSystem* const system = RenderDevice::GetSystem();
    if (!system)
        return;
    const uint32_t count = system->GetAdapterModeCount(kModeAdapter, D3DFMT_X8R8G8B8);
    for (uint32_t i = 0; i < count; ++i) {
        GraphicsDisplayMode mode;
        if (Succeeded(system->EnumAdapterModes(kModeAdapter, D3DFMT_X8R8G8B8, i, &mode)))
            visit(mode.Width, mode.Height);
    }
}

void ApplyStyles(uint32_t addStyle, uint32_t removeStyle, uint32_t addExStyle, uint32_t removeExStyle) {
    GameWindow* const window = GetRenderDeviceState().mpWindow;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    if (!gRenderWindowSeams.GetWindowStyles(window, style, exStyle))
        return;
    const uint32_t newStyle = (style | addStyle) & ~removeStyle;
    const uint32_t newExStyle = (exStyle | addExStyle) & ~removeExStyle;
    if (newStyle != style)
        gRenderWindowSeams.SetWindowStyle(window, newStyle);
    if (newExStyle != exStyle)
        gRenderWindowSeams.SetWindowExStyle(window, newExStyle);
}

} // namespace

void RenderDevice::GetDisplayResolutions(DCArray<Vector2>& list) {
    ForEachDisplayMode([&](uint32_t width, uint32_t height) {
        const Vector2 size{float(width), float(height)};
        for (const Vector2& known : list)
            if ((known - size).LengthSquared() < kSameSizeSquared)
                return;
        list.PushBack(size);
    });
}

bool RenderDevice::IsDisplayMode(int32_t width, int32_t height) {
    bool found = false;
    ForEachDisplayMode(
        [&](uint32_t w, uint32_t h) { found = found || (int64_t(w) == width && int64_t(h) == height); });
    return found;
}

void RenderDevice::FindClosestDisplayMode(int32_t& width, int32_t& height) {
    DCArray<Vector2> sizes;
    GetDisplayResolutions(sizes);
    const int32_t wantedWidth = width;
    const int32_t wantedHeight = height;
    int64_t bestWidthGap = INT64_MAX;
    int64_t bestHeightGap = INT64_MAX;
    for (const Vector2& size : sizes) {
        const int64_t widthGap = std::llabs(int64_t(size.x) - wantedWidth);
        const int64_t heightGap = std::llabs(int64_t(size.y) - wantedHeight);
        if (widthGap < bestWidthGap || (widthGap == bestWidthGap && heightGap <= bestHeightGap)) {
            bestWidthGap = widthGap;
            bestHeightGap = heightGap;
            width = int32_t(size.x);
            height = int32_t(size.y);
        }
    }
}

void RenderDevice::SetWindowedStyle() {
    ApplyStyles(WS_BORDER | WS_CAPTION | WS_MINIMIZEBOX, WS_POPUP, WS_EX_APPWINDOW | WS_EX_WINDOWEDGE,
                WS_EX_TOPMOST);
}

void RenderDevice::SetFullScreenStyle() {
    ApplyStyles(WS_POPUP, WS_BORDER | WS_MINIMIZEBOX | WS_CAPTION, WS_EX_TOPMOST,
                WS_EX_APPWINDOW | WS_EX_WINDOWEDGE);
}
