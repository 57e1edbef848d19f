// The headless OpenGL context: made without a display, current on return, and a core 4.5 context
// (the backend's clip control and direct state access need it).
#include "platform/graphics/gl/GlApi.h"
#include "platform/graphics/gl/GlContext.h"

#include <gtest/gtest.h>

namespace {

TEST(GlContext, HeadlessIsCurrentAndCore45) {
    std::string error;
    const std::unique_ptr<platform::gl::GlContext> context = platform::gl::CreateHeadlessGlContext(&error);
    if (!context)
        GTEST_SKIP() << "no OpenGL context without a display: " << error;
    EXPECT_FALSE(context->HasWindow());
    GLint major = 0, minor = 0, profile = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    EXPECT_GE(major * 10 + minor, 45);
    EXPECT_NE(profile & GL_CONTEXT_CORE_PROFILE_BIT, 0);
    EXPECT_NE(context->Describe().find("EGL surfaceless"), std::string::npos);
}

// Two contexts live side by side: each device owns one, and making one current leaves the other whole.
TEST(GlContext, TwoHeadlessContextsTakeTurns) {
    std::string error;
    const auto first = platform::gl::CreateHeadlessGlContext(&error);
    if (!first)
        GTEST_SKIP() << "no OpenGL context without a display: " << error;
    const auto second = platform::gl::CreateHeadlessGlContext(&error);
    ASSERT_NE(second, nullptr) << error;
    ASSERT_TRUE(first->MakeCurrent());
    GLuint texture = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &texture);
    EXPECT_TRUE(glIsTexture(texture));
    ASSERT_TRUE(second->MakeCurrent());
    EXPECT_FALSE(glIsTexture(texture));
    ASSERT_TRUE(first->MakeCurrent());
    EXPECT_TRUE(glIsTexture(texture));
    glDeleteTextures(1, &texture);
}

} // namespace
