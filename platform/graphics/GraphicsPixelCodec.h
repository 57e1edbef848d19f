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

// A whole surface converted pixel by pixel through four floats, point-sampled when the sizes differ.
// Each side holds height rows of pitch bytes. False, with dest untouched, when either format is not a
// pixel format here (or the source is empty while the destination is not).
struct PixelSurfaceView {
    uint32_t mFormat;
    uint32_t mWidth;
    uint32_t mHeight;
    uint32_t mPitch;
};
bool ConvertSurfacePixels(const PixelSurfaceView& source, const uint8_t* sourceBytes,
                          const PixelSurfaceView& dest, uint8_t* destBytes);

// Writes the depth (0..1, clamped) and/or the stencil into one pixel of a depth format, keeping the
// part not written. False for a format without depth.
bool EncodeDepthStencil(uint32_t format, uint8_t* pixel, bool writeDepth, float depth, bool writeStencil,
                        uint32_t stencil);

} // namespace platform
