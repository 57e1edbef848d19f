// How each surface format of the graphics layer lives in OpenGL: the internal format (and its sRGB
// twin), the client format and type that carry its bytes in the layer's own order (BGRA orders
// included, so locked bytes upload unchanged), and the swizzle that makes channels the format lacks
// read as 1 and luminance read into red, green and blue.
#pragma once
#include <cstdint>

#include "platform/graphics/gl/GlApi.h"

namespace platform::gl {

struct GlFormat {
    uint32_t mFormat;
    GLenum mInternal;
    GLenum mSrgbInternal; // 0: the format has no sRGB form
    GLenum mClientFormat; // 0 for block-compressed formats
    GLenum mClientType;
    GLint mSwizzle[4];

    // Block-compressed bytes go to GL as they are, without a client format to convert from.
    bool IsCompressed() const { return mClientFormat == 0; }
    // Only the packed depth-stencil formats carry stencil.
    bool HasStencil() const { return mClientFormat == GL_DEPTH_STENCIL; }
};

// Null for a format OpenGL cannot store (formats without storage, such as "NULL", included).
const GlFormat* FindGlFormat(uint32_t format);

} // namespace platform::gl
