// Pixel codecs: packed integer formats through a table of channel fields, float formats element by
// element, depth formats by their depth and stencil fields.
#include "platform/graphics/GraphicsPixelCodec.h"

#include "platform/graphics/GraphicsCodes.h"
#include "platform/graphics/GraphicsFormatInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {
namespace {

// Converts pixels between their stored bytes and four floats in the order red, green, blue, alpha.
// DecodePixel and EncodePixel look a format up among the packed formats, then among the float
// ones, and answer false when neither table has it. ConvertSurfacePixels joins the two for each
// destination pixel and scales where sizes differ. Depth formats are in neither table;
// EncodeDepthStencil writes them by its own switch. The tables are constant and nothing is kept
// between calls.
struct Field {
    uint8_t mShift;
    uint8_t mBits; // 0: the format has no such channel
};

// A packed format: up to 8 bytes read as one little-endian word. Luminance formats keep luminance in
// the red field. mMissing holds what absent channels read as.
struct PackedFormat {
    uint32_t mFormat;
    uint32_t mBytes;
    Field mRed, mGreen, mBlue, mAlpha;
    bool mbLuminance;
    float mMissing[4];
};

// Float formats lack a mMissing column, so DecodePixel takes their absent channels from here: R16F
// reads as (red, 1, 1, 1).
constexpr float kOpaque[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// Rec. 709 luma weights: luminance written from a colour.
constexpr float kLumaRed = 0.2126f;
constexpr float kLumaGreen = 0.7152f;
constexpr float kLumaBlue = 0.0722f;

// A macro because an array member can't be initialised from another array such as kOpaque.
#define OPAQUE_MISSING                                                                                       \
    { 1.0f, 1.0f, 1.0f, 1.0f }
// Each pair is shift, then bit count: red {11, 5} of R5G6B5 is bits 11 to 15. A8 has its own
// missing values so that it reads as black with alpha.
const PackedFormat kPacked[] = {
    {D3DFMT_A8R8G8B8, 4, {16, 8}, {8, 8}, {0, 8}, {24, 8}, false, OPAQUE_MISSING},
    {D3DFMT_X8R8G8B8, 4, {16, 8}, {8, 8}, {0, 8}, {0, 0}, false, OPAQUE_MISSING},
    {D3DFMT_R8G8B8, 3, {16, 8}, {8, 8}, {0, 8}, {0, 0}, false, OPAQUE_MISSING},
    {D3DFMT_R5G6B5, 2, {11, 5}, {5, 6}, {0, 5}, {0, 0}, false, OPAQUE_MISSING},
    {D3DFMT_X1R5G5B5, 2, {10, 5}, {5, 5}, {0, 5}, {0, 0}, false, OPAQUE_MISSING},
    {D3DFMT_A1R5G5B5, 2, {10, 5}, {5, 5}, {0, 5}, {15, 1}, false, OPAQUE_MISSING},
    {D3DFMT_A4R4G4B4, 2, {8, 4}, {4, 4}, {0, 4}, {12, 4}, false, OPAQUE_MISSING},
    {D3DFMT_X4R4G4B4, 2, {8, 4}, {4, 4}, {0, 4}, {0, 0}, false, OPAQUE_MISSING},
    {D3DFMT_R3G3B2, 1, {5, 3}, {2, 3}, {0, 2}, {0, 0}, false, OPAQUE_MISSING},
    {D3DFMT_A8R3G3B2, 2, {5, 3}, {2, 3}, {0, 2}, {8, 8}, false, OPAQUE_MISSING},
    {D3DFMT_A8, 1, {0, 0}, {0, 0}, {0, 0}, {0, 8}, false, {0.0f, 0.0f, 0.0f, 1.0f}},
    {D3DFMT_A2B10G10R10, 4, {0, 10}, {10, 10}, {20, 10}, {30, 2}, false, OPAQUE_MISSING},
    {D3DFMT_A2R10G10B10, 4, {20, 10}, {10, 10}, {0, 10}, {30, 2}, false, OPAQUE_MISSING},
    {D3DFMT_A8B8G8R8, 4, {0, 8}, {8, 8}, {16, 8}, {24, 8}, false, OPAQUE_MISSING},
    {D3DFMT_X8B8G8R8, 4, {0, 8}, {8, 8}, {16, 8}, {0, 0}, false, OPAQUE_MISSING},
    {D3DFMT_G16R16, 4, {0, 16}, {16, 16}, {0, 0}, {0, 0}, false, OPAQUE_MISSING},
    {D3DFMT_A16B16G16R16, 8, {0, 16}, {16, 16}, {32, 16}, {48, 16}, false, OPAQUE_MISSING},
    {D3DFMT_L8, 1, {0, 8}, {0, 0}, {0, 0}, {0, 0}, true, OPAQUE_MISSING},
    {D3DFMT_A8L8, 2, {0, 8}, {0, 0}, {0, 0}, {8, 8}, true, OPAQUE_MISSING},
    {D3DFMT_A4L4, 1, {0, 4}, {0, 0}, {0, 0}, {4, 4}, true, OPAQUE_MISSING},
    {D3DFMT_L16, 2, {0, 16}, {0, 0}, {0, 0}, {0, 0}, true, OPAQUE_MISSING},
};
#undef OPAQUE_MISSING

// A float format: count elements of 2 or 4 bytes, red first.
struct FloatFormat {
    uint32_t mFormat;
    uint32_t mCount;
    uint32_t mElementBytes;
};
const FloatFormat kFloats[] = {
    {D3DFMT_R16F, 1, 2}, {D3DFMT_G16R16F, 2, 2}, {D3DFMT_A16B16G16R16F, 4, 2},
    {D3DFMT_R32F, 1, 4}, {D3DFMT_G32R32F, 2, 4}, {D3DFMT_A32B32G32R32F, 4, 4},
};

// Works on either table, since both entry types have mFormat; null when the format isn't listed.
template <class T, size_t N> const T* FindIn(const T (&table)[N], uint32_t format) {
    for (const T& entry : table)
        if (entry.mFormat == format)
            return &entry;
    return nullptr;
}

// Assembles the word byte by byte, so neither the host's byte order nor the pixel's alignment
// matters, and a 3-byte R8G8B8 pixel is read without touching the byte after it.
uint64_t LoadWord(const uint8_t* p, uint32_t bytes) {
    uint64_t word = 0;
    for (uint32_t i = 0; i < bytes; ++i)
        word |= uint64_t(p[i]) << (8 * i);
    return word;
}

void StoreWord(uint8_t* p, uint32_t bytes, uint64_t word) {
    for (uint32_t i = 0; i < bytes; ++i)
        p[i] = uint8_t(word >> (8 * i));
}

// The largest value of the field, 31 for 5 bits. A field of 0 bits gives 0, which ReadField would
// divide by.
uint64_t FieldMax(const Field& f) {
    return (uint64_t(1) << f.mBits) - 1;
}

// Call only for a field that has bits; DecodePixel checks this first. The field's maximum maps to
// exactly 1.0.
float ReadField(uint64_t word, const Field& f) {
    return float((word >> f.mShift) & FieldMax(f)) / float(FieldMax(f));
}

// Returns the value already shifted into place, so that the channels can be joined with OR. An
// absent channel adds no bits. In an 8-bit field 0.5 becomes 127.5, which rounds to 128.
uint64_t WriteField(const Field& f, float value) {
    if (f.mBits == 0)
        return 0;
    // NaN clamps to 0.
    const float v = value >= 0.0f ? std::min(value, 1.0f) : 0.0f;
    return uint64_t(std::lround(double(v) * double(FieldMax(f)))) << f.mShift;
}

float HalfToFloat(uint16_t h) {
    const uint32_t sign = uint32_t(h >> 15) << 31;
    const uint32_t exponent = (h >> 10) & 0x1F;
    const uint32_t mantissa = h & 0x3FF;
    // Zero and denormals have no implicit leading one, so their value is mantissa * 2^-24.
    // Multiplying by the sign keeps negative zero.
    if (exponent == 0)
        return (h >> 15 ? -1.0f : 1.0f) * std::ldexp(float(mantissa), -24);
    uint32_t bits;
    // Infinity and NaN share the top exponent; keeping the mantissa keeps them apart. Other
    // exponents are moved from bias 15 to bias 127, hence 112: 0x3C00 has exponent 15, becomes 127
    // and reads as 1.0.
    if (exponent == 0x1F)
        bits = sign | 0x7F800000u | mantissa << 13;
    else
        bits = sign | (exponent + 112) << 23 | mantissa << 13;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Rounds to nearest; values beyond the half range become infinities, tiny ones denormals or zero.
uint16_t FloatToHalf(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    const uint16_t sign = uint16_t((bits >> 16) & 0x8000);
    if (std::isnan(f))
        return uint16_t(sign | 0x7E00);
    const float magnitude = std::fabs(f);
    // 65520 lies halfway between the largest half, 65504, and 65536, so from here on rounding
    // leaves the finite range.
    if (magnitude >= 65520.0f)
        return uint16_t(sign | 0x7C00);
    // If rounding reaches 1024, the bits are 0x0400, which is the smallest normal half, so no
    // carry needs handling here.
    if (magnitude < 6.103515625e-05f) // below the smallest normal half: a denormal step of 2^-24
        return uint16_t(sign | uint16_t(std::lround(double(magnitude) * 16777216.0)));
    int exponent = 0;
    const float fraction = std::frexp(magnitude, &exponent); // magnitude = fraction * 2^exponent
    // The fraction lies in [0.5, 1), so scaling gives 1024 to 2048 and the subtraction removes the
    // implicit one. For 1.0, frexp gives 0.5 and exponent 1: mantissa 0, biased exponent 15,
    // result 0x3C00.
    long mantissa = std::lround(double(fraction) * 2048.0) - 1024;
    int biased = exponent + 14;
    if (mantissa == 1024) { // rounding carried into the next power of two
        mantissa = 0;
        ++biased;
    }
    if (biased >= 31)
        return uint16_t(sign | 0x7C00);
    return uint16_t(sign | uint16_t(biased) << 10 | uint16_t(mantissa));
}

} // namespace

// On false, rgba is left unwritten.
bool DecodePixel(uint32_t format, const uint8_t* pixel, float rgba[4]) {
    if (const PackedFormat* p = FindIn(kPacked, format)) {
        const uint64_t word = LoadWord(pixel, p->mBytes);
        const Field* fields[4] = {&p->mRed, &p->mGreen, &p->mBlue, &p->mAlpha};
        for (int c = 0; c < 4; ++c)
            rgba[c] = fields[c]->mBits ? ReadField(word, *fields[c]) : p->mMissing[c];
        if (p->mbLuminance)
            rgba[1] = rgba[2] = rgba[0];
        return true;
    }
    if (const FloatFormat* f = FindIn(kFloats, format)) {
        for (uint32_t c = 0; c < 4; ++c) {
            rgba[c] = kOpaque[c];
            if (c >= f->mCount)
                continue;
            if (f->mElementBytes == 2)
                rgba[c] = HalfToFloat(uint16_t(LoadWord(pixel + 2 * c, 2)));
            else
                std::memcpy(&rgba[c], pixel + 4 * c, 4);
        }
        return true;
    }
    return false;
}

// Packed formats clamp each channel to 0..1, while float formats store values as they are.
// Channels the format lacks are dropped, and unused bits become 0. On false, the pixel is
// untouched.
bool EncodePixel(uint32_t format, const float rgba[4], uint8_t* pixel) {
    if (const PackedFormat* p = FindIn(kPacked, format)) {
        float red = rgba[0];
        // The weights add up to 1, so a grey keeps its value; pure green in L8 becomes 0.7152 *
        // 255, stored as 182.
        if (p->mbLuminance)
            red = kLumaRed * rgba[0] + kLumaGreen * rgba[1] + kLumaBlue * rgba[2];
        const uint64_t word = WriteField(p->mRed, red) | WriteField(p->mGreen, rgba[1]) |
                              WriteField(p->mBlue, rgba[2]) | WriteField(p->mAlpha, rgba[3]);
        StoreWord(pixel, p->mBytes, word);
        return true;
    }
    if (const FloatFormat* f = FindIn(kFloats, format)) {
        for (uint32_t c = 0; c < f->mCount; ++c) {
            if (f->mElementBytes == 2)
                StoreWord(pixel + 2 * c, 2, FloatToHalf(rgba[c]));
            else
                std::memcpy(pixel + 4 * c, &rgba[c], 4);
        }
        return true;
    }
    return false;
}

// Updates depth, stencil or both; in formats that pack them into one word, the part not asked for
// is read back and kept. Answers false for a format that isn't listed.
bool EncodeDepthStencil(uint32_t format, uint8_t* pixel, bool writeDepth, float depth, bool writeStencil,
                        uint32_t stencil) {
    // NaN fails the comparison and becomes 0. Double is needed because a float can't hold every
    // 32-bit depth step.
    const double z = depth >= 0.0f ? std::min(double(depth), 1.0) : 0.0;
    switch (format) {
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_DF16:
        if (writeDepth)
            StoreWord(pixel, 2, uint64_t(std::lround(z * 0xFFFF)));
        return true;
    case D3DFMT_D32:
        // llround, because long may have only 32 bits and the largest value here would overflow
        // it.
        if (writeDepth)
            StoreWord(pixel, 4, uint64_t(std::llround(z * 0xFFFFFFFFu)));
        return true;
    // Depth takes the high 15 bits and stencil the lowest one, so depth 1.0 with stencil 0 is
    // stored as 0xFFFE.
    case D3DFMT_D15S1: {
        uint64_t word = LoadWord(pixel, 2);
        if (writeDepth)
            word = (word & 0x1) | uint64_t(std::lround(z * 0x7FFF)) << 1;
        if (writeStencil)
            word = (word & ~uint64_t(0x1)) | (stencil & 0x1);
        StoreWord(pixel, 2, word);
        return true;
    }
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4:
    case D3DFMT_D24FS8:
    case D3DFMT_INTZ:
    case D3DFMT_DF24: {
        // Depth in the high 24 bits, stencil (where the format has one) in the low 8.
        uint64_t word = LoadWord(pixel, 4);
        if (writeDepth) {
            uint64_t depthBits;
            if (format == D3DFMT_D24FS8) {
                const float f = float(z);
                uint32_t floatBits;
                std::memcpy(&floatBits, &f, sizeof floatBits);
                depthBits = floatBits >> 8;
            } else {
                depthBits = uint64_t(std::lround(z * 0xFFFFFF));
            }
            word = (word & 0xFF) | depthBits << 8;
        }
        if (writeStencil) {
            // Limits the write to the format's stencil bits: four for D24X4S4, none for D24X8,
            // where a stencil write changes nothing.
            const uint32_t mask = format == D3DFMT_D24X4S4 ? 0xF : format == D3DFMT_D24X8 ? 0 : 0xFF;
            word = (word & ~uint64_t(mask)) | (stencil & mask);
        }
        StoreWord(pixel, 4, word);
        return true;
    }
    default:
        return false;
    }
}

bool ConvertSurfacePixels(const PixelSurfaceView& source, const uint8_t* sourceBytes,
                          const PixelSurfaceView& dest, uint8_t* destBytes) {
    const GraphicsFormatInfo* in = FindGraphicsFormatInfo(source.mFormat);
    const GraphicsFormatInfo* out = FindGraphicsFormatInfo(dest.mFormat);
    // Only formats with 1x1 blocks and real storage can be addressed pixel by pixel, so DXT and
    // NULL surfaces are refused here.
    if (!in || !out || in->mBlockWidth != 1 || in->mBlockHeight != 1 || out->mBlockWidth != 1 ||
        out->mBlockHeight != 1 || in->mBlockBytes == 0 || out->mBlockBytes == 0)
        return false;
    // Tested before the source: an empty destination is a success even when the source is empty
    // too.
    if (dest.mWidth == 0 || dest.mHeight == 0)
        return true;
    if (source.mWidth == 0 || source.mHeight == 0)
        return false;
    // Whether a pixel converts depends on the formats only: the first pixel answers for all of them.
    for (uint32_t y = 0; y < dest.mHeight; ++y) {
        // Picks the source row by rounding down, without filtering: 4 rows into 2 take rows 0 and
        // 2, 2 rows into 4 take 0, 0, 1, 1. The 64-bit product can't overflow, and the result
        // stays below the source height.
        const uint32_t sy = uint32_t(uint64_t(y) * source.mHeight / dest.mHeight);
        const uint8_t* from = sourceBytes + size_t(sy) * source.mPitch;
        uint8_t* to = destBytes + size_t(y) * dest.mPitch;
        for (uint32_t x = 0; x < dest.mWidth; ++x) {
            const uint32_t sx = uint32_t(uint64_t(x) * source.mWidth / dest.mWidth);
            float rgba[4];
            // Depth formats pass the block check above but fail here, at the first pixel, before
            // anything is written to the destination.
            if (!DecodePixel(source.mFormat, from + size_t(sx) * in->mBlockBytes, rgba) ||
                !EncodePixel(dest.mFormat, rgba, to + size_t(x) * out->mBlockBytes))
                return false;
        }
    }
    return true;
}

} // namespace platform
