// The OpenGL 4.5 core declarations for the OpenGL backend's own files (never included by headers
// other libraries see). The functions come from the GL dispatch library, which forwards to the driver
// of whichever context is current.
#pragma once
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>

namespace platform::gl {

inline constexpr int kGlMajorVersion = 4;
inline constexpr int kGlMinorVersion = 5;

// The sRGB forms of the S3TC block formats (EXT_texture_sRGB), which the core header leaves out.
inline constexpr GLenum kGlCompressedSrgbAlphaDxt1 = 0x8C4D;
inline constexpr GLenum kGlCompressedSrgbAlphaDxt3 = 0x8C4E;
inline constexpr GLenum kGlCompressedSrgbAlphaDxt5 = 0x8C4F;

// The current context's GL_RENDERER, or "unknown renderer" when the driver gives none.
inline const char* GlRendererName() {
    const GLubyte* const name = glGetString(GL_RENDERER);
    return name ? reinterpret_cast<const char*>(name) : "unknown renderer";
}

} // namespace platform::gl
