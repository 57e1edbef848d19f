// What the device can do: the capability bits and the device's format table (checked once, at the
// first creation), and the table of vertex component types the GPU takes.
#include "render/RenderDevice.h"

#include "app/window/RenderSurfaceMetrics.h"
#include "platform/graphics/GraphicsDevice.h"
#include "render/RenderCapabilities.h"
#include "render/RenderDeviceState.h"
#include "render/RenderFormats.h"

#include <algorithm>
#include <iterator>

using namespace platform;

namespace {

// Formats every device takes as they are.
const int32_t kFixedFormats[] = {
    eSurface_ARGB8,       eSurface_ARGB16,  eSurface_RGB565, eSurface_ARGB1555, eSurface_ARGB4,
    eSurface_ARGB2101010, eSurface_A8,      eSurface_L8,     eSurface_AL8,      eSurface_L16,
    eSurface_RG16,        eSurface_RGBA16F, eSurface_R32F,   eSurface_RG32F,    eSurface_RGBA32F,
    eSurface_DXT1,        eSurface_DXT3,    eSurface_DXT5,
};

// Every normalised type falls back to floats; signed 16-bit integers every device takes.
constexpr int32_t kFallbackVertexTypes[kVertexComponentTypeCount] = {
    eVTypeNone,  eVTypeFloat, eVTypeFloat, eVTypeFloat, eVTypeFloat, eVTypeFloat,
    eVTypeFloat, eVTypeFloat, eVTypeFloat, eVTypeS16,   eVTypeFloat,
};

} // namespace

// CreateDevice calls this only after MakeDevice has made a first device, so the adapter, display
// format and caps it reads are already in the state. A reset skips it and keeps both bits and
// table. It must run before FinishDevice, which tests the shader model 3 bit to decide on
// anisotropic filtering.
void DetectRenderCapabilities() {
    RenderDeviceState& s = GetRenderDeviceState();
    GraphicsSystem& system = *s.mpSystem;
    // Support is asked for in combination with the current display format; a failed query counts
    // as unsupported.
    const auto check = [&](uint32_t usage, uint32_t type, uint32_t format) {
        return Succeeded(
            system.CheckDeviceFormat(s.mAdapter, D3DDEVTYPE_HAL, s.mDisplayFormat, usage, type, format));
    };
    const auto depthTexture = [&](uint32_t format) {
        return check(D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, format);
    };
    const auto matchesNull = [&](uint32_t depthFormat) {
        return Succeeded(system.CheckDepthStencilMatch(s.mAdapter, D3DDEVTYPE_HAL, s.mDisplayFormat,
                                                       D3DFMT_NULL, depthFormat));
    };
    const auto set = [](RenderCapability bit) { SetRenderCapability(bit); };
    uint32_t* const table = s.mSurfaceFormats;
    // Zero is what GetD3DFormat answers for a format the device lacks, so entries that no branch
    // below fills must hold it.
    std::fill(std::begin(s.mSurfaceFormats), std::end(s.mSurfaceFormats), 0u);

    set(eRenderCap_Always);
    if (check(0, D3DRTYPE_SURFACE, D3DFMT_NVDB))
        set(eRenderCap_DepthBounds);
    const bool hardwareShadows = depthTexture(D3DFMT_D16) && depthTexture(D3DFMT_D24X8);
    // One of the two formats alone leaves both table entries at 0 and the bit unset.
    if (hardwareShadows) {
        set(eRenderCap_HardwareShadowMaps);
        table[eSurface_DepthPCF16] = D3DFMT_D16;
        table[eSurface_DepthPCF24] = D3DFMT_D24X8;
    }
    const bool nullColor = check(D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE, D3DFMT_NULL) &&
                           matchesNull(D3DFMT_D16) && matchesNull(D3DFMT_D24X8);
    if (nullColor)
        set(eRenderCap_NullColorTarget);
    // Without the null format, depth-only passes bind a real A8R8G8B8 surface instead.
    s.mDummyColorFormat = nullColor ? uint32_t(D3DFMT_NULL) : uint32_t(D3DFMT_A8R8G8B8);
    const bool intz = depthTexture(D3DFMT_INTZ);
    if (intz) {
        set(eRenderCap_ReadableDepth);
        set(eRenderCap_DepthReadBack);
        table[eSurface_Depth16] = D3DFMT_INTZ;
        table[eSurface_Depth24] = D3DFMT_INTZ;
        table[eSurface_DepthStencil32] = D3DFMT_INTZ;
    }
    const bool depthFetch = depthTexture(D3DFMT_DF16) && depthTexture(D3DFMT_DF24);
    // This comes after INTZ on purpose of order: with both families present, Depth16 and Depth24
    // end as DF16 and DF24, while DepthStencil32 keeps INTZ and the read-back bit stays set. With
    // DF alone, DepthStencil32 remains 0.
    if (depthFetch) {
        set(eRenderCap_ReadableDepth);
        table[eSurface_Depth16] = D3DFMT_DF16;
        table[eSurface_Depth24] = D3DFMT_DF24;
    }
    for (int32_t format : kFixedFormats)
        table[format] = D3DFormatFromSurfaceFormat(format);
    // Half-float targets where the device renders them, else their full-float twins.
    table[eSurface_R16F] =
        check(D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_R16F) ? D3DFMT_R16F : D3DFMT_R32F;
    table[eSurface_RG16F] =
        check(D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_G16R16F) ? D3DFMT_G16R16F : D3DFMT_G32R32F;
    if (hardwareShadows || intz || depthFetch)
        set(eRenderCap_DepthTexture);
    // The major version sits above the minor in the low word (2.0 is 0xFFFE0200 for vertex
    // shaders), so a plain integer comparison orders versions of the same shader kind.
    if (s.mCaps.VertexShaderVersion >= VertexShaderVersion(3, 0) &&
        s.mCaps.PixelShaderVersion >= PixelShaderVersion(3, 0))
        set(eRenderCap_ShaderModel3);
}

// FinishDevice runs this after creations and resets alike; starting from the fallbacks makes
// repeated calls give the same table for the same caps.
void FillVertexTypeTable() {
    RenderDeviceState& s = GetRenderDeviceState();
    std::copy(std::begin(kFallbackVertexTypes), std::end(kFallbackVertexTypes), s.mVertexTypes);
    const uint32_t decl = s.mCaps.DeclTypes;
    // All the bits asked for must be present: SHORT2N without SHORT4N leaves the signed types as
    // floats.
    const auto has = [&](uint32_t bits) { return (decl & bits) == bits; };
    // Direct3D 9 has no normalised signed byte type, so such bytes are widened to 16 bits.
    if (has(D3DDTCAPS_SHORT2N | D3DDTCAPS_SHORT4N)) {
        s.mVertexTypes[eVTypeS8N] = eVTypeS16N;
        s.mVertexTypes[eVTypeS16N] = eVTypeS16N;
    }
    if (has(D3DDTCAPS_USHORT2N | D3DDTCAPS_USHORT4N)) {
        s.mVertexTypes[eVTypeU8N] = eVTypeU16N;
        s.mVertexTypes[eVTypeU16N] = eVTypeU16N;
    }
    // Must follow the 16-bit step, whose entry it overrides: U8N ends as U8N with UBYTE4N, as U16N
    // with only the USHORT pair, and as float with neither.
    if (has(D3DDTCAPS_UBYTE4N))
        s.mVertexTypes[eVTypeU8N] = eVTypeU8N;
    if (has(D3DDTCAPS_UBYTE4))
        s.mVertexTypes[eVTypeU8] = eVTypeU8;
}
