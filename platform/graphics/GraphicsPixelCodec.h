// Pixels of uncompressed colour formats to and from four floats (red, green, blue, alpha in 0..1 for
// the integer formats), and depth and stencil values into depth formats: what a backend needs to
// clear surfaces and to convert one surface into another.
//
// Channels a format lacks read as 1 (alpha of X8R8G8B8, green and blue of R32F); luminance reads into
// red, green and blue and is written from the Rec. 709 weighting of them. Block-compressed formats and
// formats without storage are not pixel formats here: both calls answer false for them.
#pragma once
#include <cstdint>

namespace platform {

bool DecodePixel(uint32_t format, const uint8_t* pixel, float rgba[4]);
bool EncodePixel(uint32_t format, const float rgba[4], uint8_t* pixel);

// Writes the depth (0..1, clamped) and/or the stencil into one pixel of a depth format, keeping the
// part not written. False for a format without depth.
bool EncodeDepthStencil(uint32_t format, uint8_t* pixel, bool writeDepth, float depth, bool writeStencil,
                        uint32_t stencil);

} // namespace platform
