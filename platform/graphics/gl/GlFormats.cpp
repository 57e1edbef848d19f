// The format table of the OpenGL backend.
#include "platform/graphics/gl/GlFormats.h"

#include "platform/graphics/GraphicsCodes.h"

namespace platform::gl {
namespace {

constexpr GLint R = GL_RED, G = GL_GREEN, B = GL_BLUE, A = GL_ALPHA, Zero = GL_ZERO, One = GL_ONE;

// A8R8G8B8 is B, G, R, A in memory: GL's BGRA with bytes, so locked rows upload as they are. The
// 8-bit colour formats and the block formats are stored in their sRGB form and read raw unless a
// sampler asks for decoding (so one texture serves both reads, as on the original hardware).
const GlFormat kFormats[] = {
    {D3DFMT_A8R8G8B8, GL_SRGB8_ALPHA8, GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_BYTE, {R, G, B, A}},
    {D3DFMT_X8R8G8B8, GL_SRGB8_ALPHA8, GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_BYTE, {R, G, B, One}},
    {D3DFMT_A8B8G8R8, GL_SRGB8_ALPHA8, GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, {R, G, B, A}},
    {D3DFMT_X8B8G8R8, GL_SRGB8_ALPHA8, GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, {R, G, B, One}},
    {D3DFMT_R5G6B5, GL_RGB565, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, {R, G, B, One}},
    {D3DFMT_X1R5G5B5, GL_RGB5_A1, 0, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, {R, G, B, One}},
    {D3DFMT_A1R5G5B5, GL_RGB5_A1, 0, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, {R, G, B, A}},
    {D3DFMT_A4R4G4B4, GL_RGBA4, 0, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, {R, G, B, A}},
    {D3DFMT_X4R4G4B4, GL_RGBA4, 0, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, {R, G, B, One}},
    {D3DFMT_A2R10G10B10, GL_RGB10_A2, 0, GL_BGRA, GL_UNSIGNED_INT_2_10_10_10_REV, {R, G, B, A}},
    {D3DFMT_A2B10G10R10, GL_RGB10_A2, 0, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, {R, G, B, A}},
    {D3DFMT_A16B16G16R16, GL_RGBA16, 0, GL_RGBA, GL_UNSIGNED_SHORT, {R, G, B, A}},
    {D3DFMT_G16R16, GL_RG16, 0, GL_RG, GL_UNSIGNED_SHORT, {R, G, One, One}},
    {D3DFMT_A8, GL_R8, 0, GL_RED, GL_UNSIGNED_BYTE, {Zero, Zero, Zero, R}},
    {D3DFMT_L8, GL_R8, 0, GL_RED, GL_UNSIGNED_BYTE, {R, R, R, One}},
    {D3DFMT_A8L8, GL_RG8, 0, GL_RG, GL_UNSIGNED_BYTE, {R, R, R, G}},
    {D3DFMT_L16, GL_R16, 0, GL_RED, GL_UNSIGNED_SHORT, {R, R, R, One}},
    {D3DFMT_R16F, GL_R16F, 0, GL_RED, GL_HALF_FLOAT, {R, One, One, One}},
    {D3DFMT_G16R16F, GL_RG16F, 0, GL_RG, GL_HALF_FLOAT, {R, G, One, One}},
    {D3DFMT_A16B16G16R16F, GL_RGBA16F, 0, GL_RGBA, GL_HALF_FLOAT, {R, G, B, A}},
    {D3DFMT_R32F, GL_R32F, 0, GL_RED, GL_FLOAT, {R, One, One, One}},
    {D3DFMT_G32R32F, GL_RG32F, 0, GL_RG, GL_FLOAT, {R, G, One, One}},
    {D3DFMT_A32B32G32R32F, GL_RGBA32F, 0, GL_RGBA, GL_FLOAT, {R, G, B, A}},
    {D3DFMT_DXT1, kGlCompressedSrgbAlphaDxt1, kGlCompressedSrgbAlphaDxt1, 0, 0, {R, G, B, A}},
    {D3DFMT_DXT2, kGlCompressedSrgbAlphaDxt3, kGlCompressedSrgbAlphaDxt3, 0, 0, {R, G, B, A}},
    {D3DFMT_DXT3, kGlCompressedSrgbAlphaDxt3, kGlCompressedSrgbAlphaDxt3, 0, 0, {R, G, B, A}},
    {D3DFMT_DXT4, kGlCompressedSrgbAlphaDxt5, kGlCompressedSrgbAlphaDxt5, 0, 0, {R, G, B, A}},
    {D3DFMT_DXT5, kGlCompressedSrgbAlphaDxt5, kGlCompressedSrgbAlphaDxt5, 0, 0, {R, G, B, A}},
    // Depth: sampled depth (the emulated INTZ) reads the depth into every channel, without comparison.
    {D3DFMT_D16, GL_DEPTH_COMPONENT16, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, {R, R, R, R}},
    {D3DFMT_D16_LOCKABLE, GL_DEPTH_COMPONENT16, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, {R, R, R, R}},
    {D3DFMT_D24X8, GL_DEPTH_COMPONENT24, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, {R, R, R, R}},
    {D3DFMT_D24S8, GL_DEPTH24_STENCIL8, 0, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, {R, R, R, R}},
    {D3DFMT_D24FS8, GL_DEPTH24_STENCIL8, 0, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, {R, R, R, R}},
    {D3DFMT_INTZ, GL_DEPTH24_STENCIL8, 0, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, {R, R, R, R}},
};

} // namespace

const GlFormat* FindGlFormat(uint32_t format) {
    for (const GlFormat& f : kFormats)
        if (f.mFormat == format)
            return &f;
    return nullptr;
}

} // namespace platform::gl
