// The device's per-frame calls: the scene bracket, viewport and clears, draws, depth bounds and
// profiler markers.
#include "render/RenderDevice.h"

#include "app/window/RenderSurfaceMetrics.h"
#include "platform/graphics/GraphicsDevice.h"
#include "render/RenderBindingTypes.h"
#include "render/RenderCapabilities.h"
#include "render/RenderDeviceState.h"
#include "render/RenderFormats.h"

#include <bit>
#include <string>

using namespace platform;

namespace {

// Passes the frame's work to the graphics device: scene begin and end, viewport, clears, draws,
// depth bounds and profiler markers. Without a device these calls have no effect. The shared
// mbInScene flag pairs BeginScene with EndScene, and closing the scene also drops the remembered
// target set. Clear colours are packed through ColorChannel, marker colours are picked by
// RenderEventColor.
constexpr uint32_t kEventWhite = 0xFFFFFFFFu;
constexpr uint32_t kEventMagenta = 0xFFFF00FFu;
constexpr uint32_t kEventGreen = 0xFF00FF00u;
constexpr uint32_t kEventBlue = 0xFF0000FFu;
constexpr uint32_t kEventBlack = 0xFF000000u;

uint32_t ColorChannel(float value) {
    // NaN clamps to 0 with the comparisons written this way.
    const float clamped = value >= 0.0f ? (value <= 1.0f ? value : 1.0f) : 0.0f;
    // The conversion truncates: 0.5 gives 127.5 and so 127, and only 1.0 or more reaches 255.
    return uint32_t(clamped * 255.0f);
}

} // namespace

// Kinds 3 and 4, negative kinds and those above 6 fall through to black.
uint32_t RenderEventColor(int32_t kind) {
    switch (kind) {
    case 0:
        return kEventWhite;
    case 1:
    case 6:
        return kEventMagenta;
    case 2:
        return kEventGreen;
    case 5:
        return kEventBlue;
    default:
        return kEventBlack;
    }
}

// True means this call opened the scene. A nested call gets false and leaves the open scene alone,
// so a caller that got false has no scene of its own to end.
bool RenderDevice::BeginScene() {
    RenderDeviceState& s = GetRenderDeviceState();
    if (!s.mpDevice || s.mbInScene)
        return false;
    s.mpDevice->BeginScene();
    s.mbInScene = true;
    return true;
}

void RenderDevice::EndScene() {
    RenderDeviceState& s = GetRenderDeviceState();
    if (!s.mpDevice || !s.mbInScene)
        return;
    s.mpDevice->EndScene();
    ForgetCurrentTargetSet();
    s.mbInScene = false;
}

void RenderDevice::SetViewport(const RenderViewport& viewport) {
    SetViewportRect(viewport.mX, viewport.mY, viewport.mWidth, viewport.mHeight, viewport.mMinZ,
                    viewport.mMaxZ);
}

// Goes straight to the device, while SetViewport goes through SetViewportRect. The device's fields
// are unsigned, so position and size must not be negative.
void RenderDevice::SetDeviceViewport(const RenderViewport& viewport) {
    GraphicsDevice* const device = GetDevice();
    if (!device)
        return;
    const GraphicsViewport v{uint32_t(viewport.mX),      uint32_t(viewport.mY), uint32_t(viewport.mWidth),
                             uint32_t(viewport.mHeight), viewport.mMinZ,        viewport.mMaxZ};
    device->SetViewport(&v);
}

// Takes red, green, blue, alpha and packs alpha into the top byte: {1, 0.5, 0, 1} becomes
// 0xFFFF7F00.
uint32_t RenderDevice::PackClearColor(const float rgba[4]) {
    return ColorChannel(rgba[3]) << 24 | ColorChannel(rgba[0]) << 16 | ColorChannel(rgba[1]) << 8 |
           ColorChannel(rgba[2]);
}

void RenderDevice::ClearCurrentTargets(const RenderClearParams& clear) {
    GraphicsDevice* const device = GetDevice();
    if (!device)
        return;
    uint32_t flags = clear.mbClearColor ? D3DCLEAR_TARGET : 0;
    // Direct3D 9 fails a whole clear that names a depth or stencil buffer the device lacks, so
    // these flags are added only after looking at the bound surface.
    if (clear.mbClearDepth || clear.mbClearStencil) {
        GraphicsSurface* depth = nullptr;
        if (Succeeded(device->GetDepthStencilSurface(&depth))) {
            GraphicsSurfaceDesc desc;
            const bool described = Succeeded(depth->GetDesc(&desc));
            // The query added a reference. The description is already copied out, so the reference
            // can go before the format is tested.
            depth->Release();
            if (clear.mbClearDepth)
                flags |= D3DCLEAR_ZBUFFER;
            if (clear.mbClearStencil && described && HasStencil(desc.Format))
                flags |= D3DCLEAR_STENCIL;
        }
    }
    // Reached with no flags when, say, only depth was asked for and no depth surface is bound.
    if (flags == 0)
        return;
    device->Clear(flags, PackClearColor(clear.mColor), clear.mDepth, uint32_t(clear.mStencil));
}

void RenderDevice::DrawPrimitive(int32_t type, uint32_t startVertex, uint32_t primitiveCount) {
    if (GraphicsDevice* device = GetDevice())
        device->DrawPrimitive(uint32_t(type), startVertex, primitiveCount);
}

// The base vertex is fixed at 0, so indices count from the start of the bound vertex data.
void RenderDevice::DrawIndexedPrimitive(int32_t type, uint32_t minIndex, uint32_t vertexCount,
                                        uint32_t startIndex, uint32_t primitiveCount) {
    if (GraphicsDevice* device = GetDevice())
        device->DrawIndexedPrimitive(uint32_t(type), 0, minIndex, vertexCount, startIndex, primitiveCount);
}

void RenderDevice::SetDepthBounds(float zMin, float zMax) {
    GraphicsDevice* const device = GetDevice();
    if (!device || !HasRenderCapability(eRenderCap_DepthBounds))
        return;
    // The limits travel in two tessellation render states reused for depth bounds. Render states
    // are 32-bit words, so the float's bits are passed unconverted: 1.0f goes as 0x3F800000.
    device->SetRenderState(D3DRS_ADAPTIVETESS_Z, std::bit_cast<uint32_t>(zMin));
    device->SetRenderState(D3DRS_ADAPTIVETESS_W, std::bit_cast<uint32_t>(zMax));
}

void RenderDevice::BeginPerfEvent(int32_t colorIndex, const char* name) {
    GraphicsDevice* const device = GetDevice();
    if (!device)
        return;
    // The C library's conversion in its default locale: each byte becomes the code unit of its value.
    // The passes' names fit the buffer on the stack; a longer one is converted into a string.
    constexpr size_t kShortName = 128;
    char16_t shortWide[kShortName];
    size_t length = 0;
    while (name && name[length] && length < kShortName)
        ++length;
    // A length below 128 means the terminator was found, so at most 127 characters plus the zero
    // fit. A null name counts as length 0 and gives an empty marker.
    if (length < kShortName) {
        for (size_t i = 0; i < length; ++i)
            shortWide[i] = char16_t(uint8_t(name[i]));
        shortWide[length] = 0;
        device->BeginPerfEvent(RenderEventColor(colorIndex), shortWide);
        return;
    }
    // Only a non-null name of at least 128 characters gets here, so the loop may read it without a
    // null test.
    std::u16string wide;
    for (const char* p = name; *p; ++p)
        wide += char16_t(uint8_t(*p));
    device->BeginPerfEvent(RenderEventColor(colorIndex), wide.c_str());
}

void RenderDevice::BeginPerfEvent(int32_t colorIndex, const char16_t* name) {
    if (GraphicsDevice* const device = GetDevice())
        device->BeginPerfEvent(RenderEventColor(colorIndex), name);
}

void RenderDevice::EndPerfEvent() {
    if (GraphicsDevice* device = GetDevice())
        device->EndPerfEvent();
}
