// Pixel codecs: the bytes a format stores for a colour, the way back, half floats at their edges, and
// depth formats that keep the part a clear does not write.
#include "platform/graphics/GraphicsCodes.h"
#include "platform/graphics/GraphicsFormatInfo.h"
#include "platform/graphics/GraphicsPixelCodec.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

using namespace platform;

namespace {

uint64_t Word(const uint8_t* p, size_t bytes) {
    uint64_t w = 0;
    for (size_t i = 0; i < bytes; ++i)
        w |= uint64_t(p[i]) << (8 * i);
    return w;
}

// A wrong channel table would put red where blue belongs or drop alpha: each row pins the stored word
// of one colour.
TEST(PixelCodec, StoredWordsOfPackedFormats) {
    struct Case {
        uint32_t format;
        float rgba[4];
        uint64_t word;
        size_t bytes;
    };
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, {1.0f, 0.5f, 0.0f, 1.0f}, 0xFFFF8000, 4},
        {D3DFMT_X8R8G8B8, {0.0f, 0.0f, 1.0f, 0.0f}, 0x000000FF, 4},
        {D3DFMT_A8B8G8R8, {1.0f, 0.0f, 0.0f, 0.0f}, 0x000000FF, 4},
        {D3DFMT_R5G6B5, {1.0f, 1.0f, 0.0f, 1.0f}, 0xFFE0, 2},
        {D3DFMT_A1R5G5B5, {0.0f, 0.0f, 1.0f, 1.0f}, 0x801F, 2},
        {D3DFMT_A4R4G4B4, {1.0f, 0.0f, 0.0f, 0.0f}, 0x0F00, 2},
        {D3DFMT_A2R10G10B10, {0.0f, 0.0f, 1.0f, 1.0f}, 0xC00003FF, 4},
        {D3DFMT_A8, {0.3f, 0.3f, 0.3f, 1.0f}, 0xFF, 1},
        {D3DFMT_L8, {1.0f, 1.0f, 1.0f, 0.0f}, 0xFF, 1},
        {D3DFMT_A8L8, {0.0f, 0.0f, 0.0f, 1.0f}, 0xFF00, 2},
        {D3DFMT_G16R16, {1.0f, 0.0f, 0.5f, 0.5f}, 0x0000FFFF, 4},
        {D3DFMT_A16B16G16R16, {0.0f, 0.0f, 0.0f, 1.0f}, 0xFFFF000000000000ull, 8},
        // Out of range and not-a-number channels clamp.
        {D3DFMT_A8R8G8B8, {2.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f}, 0x00FF0000, 4},
    };
    for (const Case& c : cases) {
        uint8_t pixel[16] = {};
        ASSERT_TRUE(EncodePixel(c.format, c.rgba, pixel)) << c.format;
        EXPECT_EQ(Word(pixel, c.bytes), c.word) << c.format;
    }
}

// Decoding what was encoded gives the colour back within one step of the narrowest channel, and the
// channels a format lacks read as the format defines them.
TEST(PixelCodec, RoundTripAndMissingChannels) {
    struct Case {
        uint32_t format;
        float in[4];
        float out[4];
        float tolerance;
    };
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, {0.2f, 0.4f, 0.6f, 0.8f}, {0.2f, 0.4f, 0.6f, 0.8f}, 1.0f / 255},
        {D3DFMT_X8R8G8B8, {0.2f, 0.4f, 0.6f, 0.0f}, {0.2f, 0.4f, 0.6f, 1.0f}, 1.0f / 255},
        {D3DFMT_R5G6B5, {0.2f, 0.4f, 0.6f, 0.0f}, {0.2f, 0.4f, 0.6f, 1.0f}, 1.0f / 31},
        {D3DFMT_A8, {0.9f, 0.9f, 0.9f, 0.25f}, {0.0f, 0.0f, 0.0f, 0.25f}, 1.0f / 255},
        {D3DFMT_L16, {0.5f, 0.5f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.5f, 1.0f}, 1.0f / 65535},
        {D3DFMT_R32F, {-3.5f, 0.0f, 0.0f, 0.0f}, {-3.5f, 1.0f, 1.0f, 1.0f}, 0.0f},
        {D3DFMT_A32B32G32R32F, {1e9f, -2.0f, 0.125f, 7.0f}, {1e9f, -2.0f, 0.125f, 7.0f}, 0.0f},
        {D3DFMT_G16R16F, {0.333f, 1000.0f, 0.0f, 0.0f}, {0.333f, 1000.0f, 1.0f, 1.0f}, 0.001f},
        {D3DFMT_A16B16G16R16F, {1.0f, -0.5f, 2.0f, 0.0f}, {1.0f, -0.5f, 2.0f, 0.0f}, 0.0f},
    };
    for (const Case& c : cases) {
        uint8_t pixel[16] = {};
        float out[4];
        ASSERT_TRUE(EncodePixel(c.format, c.in, pixel));
        ASSERT_TRUE(DecodePixel(c.format, pixel, out));
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(out[i], c.out[i], c.tolerance + 1e-6f) << c.format << " channel " << i;
    }
}

// Half floats: the largest finite value stays, beyond it is infinity, tiny values become denormals,
// rounding that carries into the exponent is handled.
TEST(PixelCodec, HalfFloatEdges) {
    struct Case {
        float in;
        uint16_t bits;
    };
    const Case cases[] = {
        {65504.0f, 0x7BFF},      {70000.0f, 0x7C00}, {-std::numeric_limits<float>::infinity(), 0xFC00},
        {5.960464e-08f, 0x0001}, {1.0f, 0x3C00},     {2047.9f, 0x6800},
        {-0.0f, 0x8000},
    };
    for (const Case& c : cases) {
        const float in[4] = {c.in, 0, 0, 0};
        uint8_t pixel[2];
        ASSERT_TRUE(EncodePixel(D3DFMT_R16F, in, pixel));
        EXPECT_EQ(Word(pixel, 2), c.bits) << c.in;
    }
    uint8_t nan[2];
    const float in[4] = {std::numeric_limits<float>::quiet_NaN(), 0, 0, 0};
    ASSERT_TRUE(EncodePixel(D3DFMT_R16F, in, nan));
    float out[4];
    ASSERT_TRUE(DecodePixel(D3DFMT_R16F, nan, out));
    EXPECT_TRUE(std::isnan(out[0]));
}

// Compressed formats, formats without storage and unknown numbers have no pixel codec.
TEST(PixelCodec, FormatsWithoutPixels) {
    const float rgba[4] = {1, 1, 1, 1};
    uint8_t pixel[16];
    float out[4];
    for (uint32_t format : {uint32_t(D3DFMT_DXT1), uint32_t(D3DFMT_NULL), uint32_t(D3DFMT_D24S8), 12345u}) {
        EXPECT_FALSE(EncodePixel(format, rgba, pixel)) << format;
        EXPECT_FALSE(DecodePixel(format, pixel, out)) << format;
    }
}

// A stencil-only clear keeps the depth bits and a depth-only clear keeps the stencil; a format with a
// narrower stencil keeps its other bits.
TEST(PixelCodec, DepthAndStencilKeepWhatIsNotWritten) {
    uint8_t d24s8[4] = {};
    ASSERT_TRUE(EncodeDepthStencil(D3DFMT_D24S8, d24s8, true, 1.0f, true, 0x5A));
    EXPECT_EQ(Word(d24s8, 4), 0xFFFFFF5Au);
    ASSERT_TRUE(EncodeDepthStencil(D3DFMT_D24S8, d24s8, false, 0.0f, true, 0x01));
    EXPECT_EQ(Word(d24s8, 4), 0xFFFFFF01u);
    ASSERT_TRUE(EncodeDepthStencil(D3DFMT_D24S8, d24s8, true, 0.0f, false, 0x77));
    EXPECT_EQ(Word(d24s8, 4), 0x00000001u);

    uint8_t d24x8[4] = {0x33, 0, 0, 0};
    ASSERT_TRUE(EncodeDepthStencil(D3DFMT_D24X8, d24x8, false, 0.0f, true, 0xFF));
    EXPECT_EQ(Word(d24x8, 4), 0x33u) << "a format without stencil takes none";

    uint8_t d16[2] = {};
    ASSERT_TRUE(EncodeDepthStencil(D3DFMT_D16, d16, true, 2.0f, false, 0));
    EXPECT_EQ(Word(d16, 2), 0xFFFFu) << "depth clamps to 1";
    EXPECT_FALSE(EncodeDepthStencil(D3DFMT_A8R8G8B8, d16, true, 0.5f, false, 0));
}

// Surface storage: rows of blocks, each row on a 4-byte boundary.
TEST(GraphicsFormatInfo, SurfaceStorage) {
    struct Case {
        uint32_t format;
        uint32_t width, height;
        uint32_t pitch, rows;
    };
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, 3, 2, 12, 2},
        {D3DFMT_L8, 3, 5, 4, 5},
        {D3DFMT_DXT1, 1, 1, 8, 1},
        {D3DFMT_DXT5, 9, 4, 48, 1},
        {D3DFMT_NULL, 64, 64, 0, 0},
        {D3DFMT_R8G8B8, 1, 1, 4, 1},
        // The largest sizes: block rows do not wrap around, a row past 32 bits has no pitch.
        {D3DFMT_DXT1, 4, 0xFFFFFFFFu, 8, 0x40000000u},
        {D3DFMT_A32B32G32R32F, 0x10000000u, 1, 0, 1},
    };
    for (const Case& c : cases) {
        const GraphicsFormatInfo* info = FindGraphicsFormatInfo(c.format);
        ASSERT_NE(info, nullptr) << c.format;
        EXPECT_EQ(GetSurfacePitch(*info, c.width), c.pitch) << info->mpName;
        EXPECT_EQ(GetSurfaceRowCount(*info, c.height), c.rows) << info->mpName;
    }
    char buffer[16];
    EXPECT_STREQ(GetGraphicsFormatName(D3DFMT_INTZ, buffer), "INTZ");
    EXPECT_STREQ(GetGraphicsFormatName(9999, buffer), "9999");
}

} // namespace
