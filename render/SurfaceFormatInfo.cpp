// The block layouts of the engine surface formats.
#include "render/SurfaceFormatInfo.h"

#include "render/SurfaceFormat.h"

namespace {

// Compressed formats store 4 x 4 (PVRTC 2-bit: 4 x 8) pixel blocks; PVRTC blocks take at least 32 bytes.
constexpr uint32_t kPvrtcMinBlockBytes = 32;

// A block is one pixel, so both bit counts are equal. Bytes round up, as in (16 + 7) / 8 = 2, with
// a floor of 1, so Plain(0) still reports one byte despite its zero bits.
constexpr SurfaceFormatInfo Plain(uint32_t bits) {
    return SurfaceFormatInfo{1, 1, bits, bits, bits > 8 ? (bits + 7) / 8 : 1};
}

// The least byte count is passed in, since it cannot always be derived from the bits: a 64-bit
// PVRTC block fills 8 bytes but reports 32.
constexpr SurfaceFormatInfo Block(uint32_t width, uint32_t height, uint32_t bitsPerBlock,
                                  uint32_t bitsPerPixel, uint32_t minBytes) {
    return SurfaceFormatInfo{width, height, bitsPerBlock, bitsPerPixel, minBytes};
}

constexpr SurfaceFormatInfo kUnknown = Plain(0);

} // namespace

// The result refers to constants of static storage duration, so it stays valid for the whole run
// and formats of equal layout share one object.
const SurfaceFormatInfo& GetSurfaceFormatInfo(int32_t surfaceFormat) {
    static constexpr SurfaceFormatInfo k8 = Plain(8), k16 = Plain(16), k32 = Plain(32), k64 = Plain(64),
                                       k128 = Plain(128);
    static constexpr SurfaceFormatInfo kDxt1 = Block(4, 4, 64, 4, 8), kDxt35 = Block(4, 4, 128, 8, 16);
    // Both hold 64 bits per block; 4 x 8 = 32 pixels gives 2 bits per pixel, and 4 x 4 = 16 pixels
    // gives 4.
    static constexpr SurfaceFormatInfo kPvrtc2 = Block(4, 8, 64, 2, kPvrtcMinBlockBytes),
                                       kPvrtc4 = Block(4, 4, 64, 4, kPvrtcMinBlockBytes);
    switch (surfaceFormat) {
    case eSurface_A8:
    case eSurface_L8:
        return k8;
    case eSurface_RGB565:
    case eSurface_ARGB1555:
    case eSurface_ARGB4:
    case eSurface_AL8:
    case eSurface_L16:
    case eSurface_R16F:
    case eSurface_DepthPCF16:
    case eSurface_Depth16:
        return k16;
    case eSurface_ARGB8:
    case eSurface_ARGB2101010:
    case eSurface_RG16:
    case eSurface_RG16F:
    case eSurface_R32F:
    case eSurface_DepthPCF24:
    case eSurface_Depth24:
    case eSurface_DepthStencil32:
    case eSurface_DisplayFormat:
        return k32;
    case eSurface_ARGB16:
    case eSurface_RGBA16F:
    case eSurface_RG32F:
        return k64;
    case eSurface_RGBA32F:
        return k128;
    case eSurface_DXT1:
        return kDxt1;
    case eSurface_DXT3:
    case eSurface_DXT5:
        return kDxt35;
    case eSurface_PVRTC2:
    case eSurface_PVRTC2a:
        return kPvrtc2;
    case eSurface_PVRTC4:
    case eSurface_PVRTC4a:
        return kPvrtc4;
    // Catches -1 and the gaps in the numbering, such as 6 to 15.
    default:
        return kUnknown;
    }
}
