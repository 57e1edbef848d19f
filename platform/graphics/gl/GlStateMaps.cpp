// The state-value maps of the OpenGL backend.
#include "platform/graphics/gl/GlStateMaps.h"

#include "platform/graphics/GraphicsStates.h"

namespace platform::gl {

// Translates Direct3D state values into the matching GL enums. Most maps are tables ordered by the
// Direct3D value, which starts at 1, so the lookup subtracts 1; the filters are chosen by
// comparison instead. The functions keep no state and never fail: a value out of range, 0
// included, gets a fixed fallback.
GLenum MapCompare(uint32_t d3dCompare) {
    // D3DCMP_NEVER (1) to D3DCMP_ALWAYS (8) in GL's order, which is the same.
    static const GLenum kMap[] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                  GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return d3dCompare >= 1 && d3dCompare <= 8 ? kMap[d3dCompare - 1] : GL_ALWAYS;
}

GLenum MapBlend(uint32_t d3dBlend) {
    // D3DBLEND_ZERO (1) to D3DBLEND_INVBLENDFACTOR (15); the "both" factors stand for the source
    // alpha pair, which only fixed-function drawing used.
    static const GLenum kMap[] = {GL_ZERO,
                                  GL_ONE,
                                  GL_SRC_COLOR,
                                  GL_ONE_MINUS_SRC_COLOR,
                                  GL_SRC_ALPHA,
                                  GL_ONE_MINUS_SRC_ALPHA,
                                  GL_DST_ALPHA,
                                  GL_ONE_MINUS_DST_ALPHA,
                                  GL_DST_COLOR,
                                  GL_ONE_MINUS_DST_COLOR,
                                  GL_SRC_ALPHA_SATURATE,
                                  GL_SRC_ALPHA,
                                  GL_ONE_MINUS_SRC_ALPHA,
                                  GL_CONSTANT_COLOR,
                                  GL_ONE_MINUS_CONSTANT_COLOR};
    // Value 5 reads index 4, GL_SRC_ALPHA; 0 or 16 falls back to GL_ONE.
    return d3dBlend >= 1 && d3dBlend <= 15 ? kMap[d3dBlend - 1] : GL_ONE;
}

GLenum MapBlendOp(uint32_t d3dBlendOp) {
    // Table order carries the meaning: 2 is source minus destination, 3 the reverse.
    static const GLenum kMap[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
    return d3dBlendOp >= 1 && d3dBlendOp <= 5 ? kMap[d3dBlendOp - 1] : GL_FUNC_ADD;
}

GLenum MapStencilOp(uint32_t d3dStencilOp) {
    // GL_INCR and GL_DECR, values 4 and 5, stop at the ends of the stencil range; the last two, 7
    // and 8, wrap around.
    static const GLenum kMap[] = {GL_KEEP, GL_ZERO,   GL_REPLACE,   GL_INCR,
                                  GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    return d3dStencilOp >= 1 && d3dStencilOp <= 8 ? kMap[d3dStencilOp - 1] : GL_KEEP;
}

GLenum MapAddress(uint32_t d3dAddress) {
    // WRAP, MIRROR, CLAMP, BORDER, MIRRORONCE.
    static const GLenum kMap[] = {GL_REPEAT, GL_MIRRORED_REPEAT, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_BORDER,
                                  GL_MIRROR_CLAMP_TO_EDGE};
    return d3dAddress >= 1 && d3dAddress <= 5 ? kMap[d3dAddress - 1] : GL_REPEAT;
}

GLenum MapMinFilter(uint32_t minFilter, uint32_t mipFilter) {
    // GL has no anisotropic filter enum, since anisotropy is a separate sampler parameter, so it
    // counts as linear here.
    const bool linear = minFilter == D3DTEXF_LINEAR || minFilter == D3DTEXF_ANISOTROPIC;
    // A filter without a mipmap part makes GL sample the base level only.
    if (mipFilter == D3DTEXF_NONE)
        return linear ? GL_LINEAR : GL_NEAREST;
    if (mipFilter == D3DTEXF_POINT)
        return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    // Any other mip filter value also blends between levels.
    return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
}

// Magnification never involves mip levels, so only linear or nearest remains.
GLenum MapMagFilter(uint32_t magFilter) {
    return magFilter == D3DTEXF_LINEAR || magFilter == D3DTEXF_ANISOTROPIC ? GL_LINEAR : GL_NEAREST;
}

} // namespace platform::gl
