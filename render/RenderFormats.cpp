// The device-free format mappings.
#include "render/RenderFormats.h"

#include "platform/graphics/GraphicsCodes.h"
#include "render/SurfaceFormat.h"

using namespace platform;

// Translates between engine surface formats and Direct3D format codes with plain switches, keeping
// no state and needing no device. The two directions are not inverses: several codes fold into one
// engine format, and some codes produced here have no way back. RG16F, for instance, gives
// G16R16F, which maps back to eSurface_Unknown. HasStencil works on the Direct3D code alone.
uint32_t D3DFormatFromSurfaceFormat(int32_t surfaceFormat) {
    switch (surfaceFormat) {
    case eSurface_ARGB8:
        return D3DFMT_A8R8G8B8;
    case eSurface_ARGB16:
        return D3DFMT_A16B16G16R16;
    case eSurface_RGB565:
        return D3DFMT_R5G6B5;
    case eSurface_ARGB1555:
        return D3DFMT_A1R5G5B5;
    case eSurface_ARGB4:
        return D3DFMT_A4R4G4B4;
    case eSurface_ARGB2101010:
        return D3DFMT_A2R10G10B10;
    case eSurface_A8:
        return D3DFMT_A8;
    case eSurface_L8:
        return D3DFMT_L8;
    case eSurface_AL8:
        return D3DFMT_A8L8;
    case eSurface_L16:
        return D3DFMT_L16;
    case eSurface_RG16:
        return D3DFMT_G16R16;
    case eSurface_R16F:
        return D3DFMT_R16F;
    case eSurface_RG16F:
        return D3DFMT_G16R16F;
    case eSurface_RGBA16F:
        return D3DFMT_A16B16G16R16F;
    case eSurface_R32F:
        return D3DFMT_R32F;
    case eSurface_RG32F:
        return D3DFMT_G32R32F;
    case eSurface_RGBA32F:
        return D3DFMT_A32B32G32R32F;
    // The PCF and plain depth formats share a device format, so the difference is lost on the way
    // back: DepthPCF16 gives D16, which returns as Depth16.
    case eSurface_DepthPCF16:
    case eSurface_Depth16:
        return D3DFMT_D16;
    case eSurface_DepthPCF24:
    case eSurface_Depth24:
        return D3DFMT_D24X8;
    case eSurface_DepthStencil32:
        return D3DFMT_D24S8;
    case eSurface_DXT1:
        return D3DFMT_DXT1;
    case eSurface_DXT3:
        return D3DFMT_DXT3;
    case eSurface_DXT5:
        return D3DFMT_DXT5;
    case eSurface_DisplayFormat:
        return D3DFMT_X8R8G8B8;
    default:
        return D3DFMT_UNKNOWN;
    }
}

// The result names a family, not an exact layout, so bit depth or channel order must not be
// derived from it. X8R8G8B8 comes back as ARGB8, not as eSurface_DisplayFormat.
int32_t SurfaceFormatFromD3DFormat(uint32_t format) {
    switch (format) {
    case D3DFMT_R8G8B8:
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R3G3B2:
    case D3DFMT_A8R3G3B2:
        return eSurface_ARGB8;
    case D3DFMT_R5G6B5:
    // Without an alpha bit this joins RGB565, while A1R5G5B5 keeps a format of its own.
    case D3DFMT_X1R5G5B5:
        return eSurface_RGB565;
    case D3DFMT_A1R5G5B5:
        return eSurface_ARGB1555;
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
        return eSurface_ARGB4;
    case D3DFMT_A2B10G10R10:
    case D3DFMT_A2R10G10B10:
        return eSurface_ARGB2101010;
    case D3DFMT_A16B16G16R16:
        return eSurface_ARGB16;
    case D3DFMT_A8:
        return eSurface_A8;
    case D3DFMT_L8:
        return eSurface_L8;
    case D3DFMT_A8L8:
    case D3DFMT_A4L4:
        return eSurface_AL8;
    case D3DFMT_L16:
        return eSurface_L16;
    case D3DFMT_G16R16:
        return eSurface_RG16;
    case D3DFMT_A32B32G32R32F:
        return eSurface_RGBA32F;
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D16:
        return eSurface_Depth16;
    case D3DFMT_D32:
    case D3DFMT_D24X8:
        return eSurface_Depth24;
    case D3DFMT_D15S1:
    case D3DFMT_D24S8:
    case D3DFMT_D24X4S4:
        return eSurface_DepthStencil32;
    case D3DFMT_DXT1:
        return eSurface_DXT1;
    // DXT2 and DXT4 share the block layouts of DXT3 and DXT5 and differ only in premultiplied
    // alpha, which the engine format does not record.
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
        return eSurface_DXT3;
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
        return eSurface_DXT5;
    default:
        return eSurface_Unknown;
    }
}

// Pass the surface's own Direct3D code, not one derived from an engine format: D24FS8 and INTZ are
// accepted here but have no engine counterpart above. ClearCurrentTargets relies on this before it
// adds the stencil flag.
bool HasStencil(uint32_t format) {
    return format == D3DFMT_D24S8 || format == D3DFMT_D24FS8 || format == D3DFMT_INTZ;
}
