// Direct3D 9 state values to their OpenGL counterparts: comparisons, blend factors and operations,
// stencil operations, texture addressing and filters. Unknown values map to GL's default of the state.
#pragma once
#include <cstdint>

#include "platform/graphics/gl/GlApi.h"

namespace platform::gl {

GLenum MapCompare(uint32_t d3dCompare);
GLenum MapBlend(uint32_t d3dBlend);
GLenum MapBlendOp(uint32_t d3dBlendOp);
GLenum MapStencilOp(uint32_t d3dStencilOp);
GLenum MapAddress(uint32_t d3dAddress);
// The minification filter from D3DSAMP_MINFILTER and D3DSAMP_MIPFILTER (a texture with levels).
GLenum MapMinFilter(uint32_t minFilter, uint32_t mipFilter);
GLenum MapMagFilter(uint32_t magFilter);

} // namespace platform::gl
