// A linked GL program for one vertex and pixel shader pair, with the uniform locations the device
// sets: the two constant arrays, the position fix-up and the alpha test.
//
// The alpha test has no GL state: the pixel stage gets it. The translated pixel source's main becomes
// cv_main, and a new main runs it and discards the pixel when colour output 0's alpha fails
// "cv_alpha_test" (x: the D3DCMP_* function, y: the reference in 0..1; function D3DCMP_ALWAYS while
// the test is off).
#pragma once
#include <memory>
#include <string>

#include "platform/graphics/gl/GlApi.h"

namespace platform::gl {

struct TranslatedShader;

struct GlProgram {
    GLuint mProgram = 0;
    GLint mVertexConstants = -1;
    GLint mPixelConstants = -1;
    // Elements of the two arrays the program reads (a compiler may drop the unread tail).
    uint32_t mVertexConstantCount = 0;
    uint32_t mPixelConstantCount = 0;
    GLint mPosFixup = -1;
    GLint mAlphaTest = -1;
    // What was last set, so unchanged values are not sent again.
    float mSentFixup[4] = {};
    float mSentAlphaTest[2] = {-1.0f, -1.0f};

    GlProgram() = default;
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;
    ~GlProgram();
};

// Links the pair on the current context; null with the reason (the GL log included) in *error.
std::unique_ptr<GlProgram> LinkGlProgram(const TranslatedShader& vertex, const TranslatedShader& pixel,
                                         std::string* error);

// The pixel source with the alpha test wrapped around its main (see above); the source unchanged
// when it has no main or no colour output 0.
std::string AddAlphaTest(const std::string& pixelSource);

} // namespace platform::gl
