// Engine surface formats to graphics-layer formats and back, without a device: how textures are
// described before the device exists and how the device's own surfaces are described to the engine.
// The device's table of what it actually uses per format is RenderDevice::GetD3DFormat.
#pragma once
#include <cstdint>

// 48 and 50 give D16, 49 and 51 D24X8, 52 D24S8, 128 X8R8G8B8; unknown formats D3DFMT_UNKNOWN (0).
uint32_t D3DFormatFromSurfaceFormat(int32_t surfaceFormat);
// Every graphics format of a family gives the family's engine format; others eSurface_Unknown.
int32_t SurfaceFormatFromD3DFormat(uint32_t format);
// Whether a depth format of the graphics layer has stencil bits (D24S8, D24FS8, INTZ).
bool HasStencil(uint32_t format);
