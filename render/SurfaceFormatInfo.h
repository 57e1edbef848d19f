// The pixel-block layout of each engine surface format: block size in pixels, bits per block and per
// pixel, and the least bytes a block takes. Texture creation rounds sizes to whole blocks and estimates
// device memory with it; texture bodies are laid out in its blocks.
#pragma once
#include <cstdint>

struct SurfaceFormatInfo {
    uint32_t mBlockWidth;
    uint32_t mBlockHeight;
    uint32_t mBitsPerBlock;
    uint32_t mBitsPerPixel;
    // max(1, (bits per block + 7) / 8), except 32 for the PVRTC formats.
    uint32_t mMinBytesPerBlock;
};

// Unknown formats (eSurface_Unknown included) have 1 x 1 blocks of 0 bits.
const SurfaceFormatInfo& GetSurfaceFormatInfo(int32_t surfaceFormat);

// `value` rounded up to a whole number of `multiple`s (0 and 1 leave it as it is): a size in whole blocks,
// a row in whole alignment units.
inline uint32_t RoundUp(uint32_t value, uint32_t multiple) {
    return multiple > 1 ? (value + multiple - 1) / multiple * multiple : value;
}
