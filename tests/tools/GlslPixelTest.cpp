// Translated shaders on a headless OpenGL context (Mesa's software rasteriser): every demo shader pair
// compiles and links, and one pixel per instruction kind holds the value the shader models define,
// worked out by hand. Skips only when no OpenGL context can be made at all.
#include "platform/graphics/gl/GlApi.h"
#include "platform/graphics/gl/GlContext.h"
#include "platform/graphics/gl/GlslTranslator.h"
#include "tests/support/TestPaths.h"
#include "tests/tools/GlslSampleShaders.h"
#include "tools/ShaderAssembler.h"

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <sstream>

using platform::gl::LinkShaderPair;
using platform::gl::TranslatedShader;

namespace {

using Vec4 = std::array<float, 4>;
constexpr float kInf = std::numeric_limits<float>::infinity();
// The value the target holds where nothing was drawn.
constexpr Vec4 kClearValue = {7, 7, 7, 7};

// The constants every case reads, the same in both stages: c0..c3.
constexpr float kConstants[4][4] = {{1, -2, 0.5f, 4}, {0.25f, 3, -1, 2}, {2, 0, -0.5f, 8}, {0.5f, 2, 0, 3}};

class GlslPixel : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        mContext = platform::gl::CreateHeadlessGlContext(&error);
        if (!mContext)
            GTEST_SKIP() << "no OpenGL context without a display: " << error;
        glCreateTextures(GL_TEXTURE_2D, 1, &mTarget);
        glTextureStorage2D(mTarget, 1, GL_RGBA32F, 1, 1);
        glCreateFramebuffers(1, &mFramebuffer);
        glNamedFramebufferTexture(mFramebuffer, GL_COLOR_ATTACHMENT0, mTarget, 0);
        // A second colour target and a depth target for oC1 and oDepth.
        glCreateTextures(GL_TEXTURE_2D, 1, &mTarget1);
        glTextureStorage2D(mTarget1, 1, GL_RGBA32F, 1, 1);
        glNamedFramebufferTexture(mFramebuffer, GL_COLOR_ATTACHMENT1, mTarget1, 0);
        glCreateTextures(GL_TEXTURE_2D, 1, &mDepthTarget);
        glTextureStorage2D(mDepthTarget, 1, GL_DEPTH_COMPONENT32F, 1, 1);
        glNamedFramebufferTexture(mFramebuffer, GL_DEPTH_ATTACHMENT, mDepthTarget, 0);
        const GLenum buffers[] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
        glNamedFramebufferDrawBuffers(mFramebuffer, 2, buffers);
        glCreateVertexArrays(1, &mVertexArray);
        // A 2 x 2 texture: texel (column, row) holds (column, row, 0.5, 1) scaled by ten.
        glCreateTextures(GL_TEXTURE_2D, 1, &mTexture);
        glTextureStorage2D(mTexture, 1, GL_RGBA32F, 2, 2);
        const float texels[] = {0, 0, 5, 10, 10, 0, 5, 10, 0, 10, 5, 10, 10, 10, 5, 10};
        glTextureSubImage2D(mTexture, 0, 0, 0, 2, 2, GL_RGBA, GL_FLOAT, texels);
        glCreateSamplers(1, &mSampler);
        glSamplerParameteri(mSampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glSamplerParameteri(mSampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    void TearDown() override {
        if (!mContext)
            return;
        glDeleteSamplers(1, &mSampler);
        glDeleteTextures(1, &mTexture);
        glDeleteVertexArrays(1, &mVertexArray);
        glDeleteFramebuffers(1, &mFramebuffer);
        glDeleteTextures(1, &mTarget);
        glDeleteTextures(1, &mTarget1);
        glDeleteTextures(1, &mDepthTarget);
    }

    static TranslatedShader Translate(const std::string& source) {
        const ShaderAssembly a = AssembleShader(source);
        EXPECT_EQ(a.mError, "") << source;
        TranslatedShader out;
        std::string error;
        EXPECT_TRUE(platform::gl::TranslateShader(a.mTokens.data(), a.mTokens.size() * 4, &out, &error))
            << error << "\n"
            << source;
        return out;
    }

    static GLuint Compile(GLenum kind, const std::string& text) {
        const GLuint shader = glCreateShader(kind);
        const char* p = text.c_str();
        glShaderSource(shader, 1, &p, nullptr);
        glCompileShader(shader);
        GLint ok = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[4096] = {};
            glGetShaderInfoLog(shader, sizeof log, nullptr, log);
            ADD_FAILURE() << log << "\n" << text;
        }
        return shader;
    }

    // The program of a translated pair, or 0 with a failure recorded.
    static GLuint Link(const std::string& vertexAsm, const std::string& pixelAsm) {
        const TranslatedShader vs = Translate(vertexAsm), ps = Translate(pixelAsm);
        std::string vsText, psText, error;
        if (!LinkShaderPair(vs, ps, &vsText, &psText, &error)) {
            ADD_FAILURE() << error;
            return 0;
        }
        const GLuint program = glCreateProgram();
        const GLuint v = Compile(GL_VERTEX_SHADER, vsText), f = Compile(GL_FRAGMENT_SHADER, psText);
        glAttachShader(program, v);
        glAttachShader(program, f);
        glLinkProgram(program);
        glDeleteShader(v);
        glDeleteShader(f);
        GLint ok = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok) {
            char log[4096] = {};
            glGetProgramInfoLog(program, sizeof log, nullptr, log);
            ADD_FAILURE() << log << "\n" << vsText << "\n" << psText;
            glDeleteProgram(program);
            return 0;
        }
        return program;
    }

    // Draws one point over the one-pixel target and reads the pixel back.
    Vec4 Draw(const std::string& vertexAsm, const std::string& pixelAsm) {
        Vec4 pixel = {-99, -99, -99, -99};
        const GLuint program = Link(vertexAsm, pixelAsm);
        if (!program)
            return pixel;
        for (const char* name : {"cv_vc", "cv_pc"})
            glProgramUniform4fv(program, glGetUniformLocation(program, name), 4, &kConstants[0][0]);
        // No offset, no flip: clip space straight to the pixel.
        glProgramUniform4f(program, glGetUniformLocation(program, "cv_pos_fixup"), 0, 0, 1, 1);
        glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
        glViewport(0, 0, 1, 1);
        glClearBufferfv(GL_COLOR, 0, kClearValue.data());
        glClearBufferfv(GL_COLOR, 1, kClearValue.data());
        glClearBufferfi(GL_DEPTH_STENCIL, 0, 1.0f, 0);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_ALWAYS);
        glUseProgram(program);
        glBindVertexArray(mVertexArray);
        glBindTextureUnit(0, mTexture);
        glBindSampler(0, mSampler);
        // The vertex stage's sampler 0 sits after the pixel stage's samplers.
        glBindTextureUnit(platform::gl::kShaderSamplerCount, mTexture);
        glBindSampler(platform::gl::kShaderSamplerCount, mSampler);
        glVertexAttrib4f(0, 0, 0, 0.5f, 1);      // position
        glVertexAttrib4f(1, 2.5f, -1.5f, 10, 2); // a second input
        glDrawArrays(GL_POINTS, 0, 1);
        glNamedFramebufferReadBuffer(mFramebuffer, GL_COLOR_ATTACHMENT1);
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_FLOAT, mSecondPixel.data());
        glReadPixels(0, 0, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &mDepth);
        glNamedFramebufferReadBuffer(mFramebuffer, GL_COLOR_ATTACHMENT0);
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_FLOAT, pixel.data());
        glUseProgram(0);
        glDeleteProgram(program);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        return pixel;
    }

    std::unique_ptr<platform::gl::GlContext> mContext;
    GLuint mTarget = 0, mTarget1 = 0, mDepthTarget = 0, mFramebuffer = 0, mVertexArray = 0, mTexture = 0,
           mSampler = 0;
    Vec4 mSecondPixel = {}; // the second colour target after the last draw
    float mDepth = 0;       // the depth target after the last draw
};

struct PixelCase {
    const char* mpBody; // instructions leaving the result in r0
    Vec4 mExpected;
    float mTolerance;
};

void ExpectPixel(const Vec4& got, const PixelCase& c) {
    for (int i = 0; i < 4; ++i) {
        if (std::isinf(c.mExpected[i]))
            EXPECT_EQ(got[i], c.mExpected[i]) << c.mpBody << " component " << i;
        else
            EXPECT_NEAR(got[i], c.mExpected[i], c.mTolerance) << c.mpBody << " component " << i;
    }
}

constexpr float kExact = 1e-6f;
constexpr float kApprox = 1e-3f; // transcendental functions and partial precision

// Every shader of the demo, each vertex shader with each pixel shader: compiled and linked.
TEST_F(GlslPixel, DemoShaderPairsCompileAndLink) {
    std::vector<std::string> vertex, pixel;
    for (const auto& entry : std::filesystem::directory_iterator(cvtest::TestPath(CV_DEMO_EFFECTS))) {
        const std::string ext = entry.path().extension().string();
        if (ext == ".vsh")
            vertex.push_back(cvtest::ReadShaderText(entry.path()));
        else if (ext == ".psh")
            pixel.push_back(cvtest::ReadShaderText(entry.path()));
    }
    ASSERT_FALSE(vertex.empty());
    ASSERT_FALSE(pixel.empty());
    for (const std::string& vs : vertex)
        for (const std::string& ps : pixel) {
            const GLuint program = Link(vs, ps);
            EXPECT_NE(program, 0u) << vs << "\n" << ps;
            glDeleteProgram(program);
        }
}

// The sample shaders, which use every construct the translator takes, link in every vertex-pixel pair;
// and damaged forms of them are refused or give GLSL that compiles.
TEST_F(GlslPixel, SampleShadersAndTheirDamagedFormsCompile) {
    std::vector<std::string> vertex, pixel;
    for (const char* source : cvtest::kGlslSampleShaders)
        (source[0] == 'v' ? vertex : pixel).push_back(source);
    for (const std::string& vs : vertex)
        for (const std::string& ps : pixel) {
            const GLuint program = Link(vs, ps);
            EXPECT_NE(program, 0u) << vs << "\n" << ps;
            glDeleteProgram(program);
        }
    std::mt19937 random(35);
    for (const char* source : cvtest::kGlslSampleShaders) {
        const std::vector<uint32_t> tokens = AssembleShader(source).mTokens;
        for (int round = 0; round < 300; ++round) {
            std::vector<uint32_t> t = tokens;
            for (int flips = 1 + int(random() % 3); flips > 0; --flips)
                t[random() % t.size()] ^= 1u << (random() % 32);
            TranslatedShader out;
            std::string error;
            if (!platform::gl::TranslateShader(t.data(), t.size() * 4, &out, &error))
                continue;
            const bool isVertex = out.mStage == platform::gl::ShaderStage::Vertex;
            const GLuint shader = Compile(isVertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER, out.mSource);
            glDeleteShader(shader);
        }
    }
}

// Vertex-stage instructions, passed to the pixel through the first texture coordinates unclamped.
TEST_F(GlslPixel, VertexInstructions) {
    const PixelCase cases[] = {
        {"mov r0, c0.wzyx", {4, 0.5f, -2, 1}, kExact},
        {"add r0, c0, c1", {1.25f, 1, -0.5f, 6}, kExact},
        {"sub r0, c0, c1", {0.75f, -5, 1.5f, 2}, kExact},
        {"mad r0, c0, c1, c2", {2.25f, -6, -1, 16}, kExact},
        {"mul r0, c0, c1", {0.25f, -6, -0.5f, 8}, kExact},
        {"rcp r0, c0.w", {0.25f, 0.25f, 0.25f, 0.25f}, kExact},
        {"rcp r0, c2.y", {kInf, kInf, kInf, kInf}, kExact},
        {"rsq r0, -c0.w", {0.5f, 0.5f, 0.5f, 0.5f}, kExact},
        {"rsq r0, c2.y", {kInf, kInf, kInf, kInf}, kExact},
        {"dp3 r0, c0, c1", {-6.25f, -6.25f, -6.25f, -6.25f}, kExact},
        {"dp4 r0, c0, c1", {1.75f, 1.75f, 1.75f, 1.75f}, kExact},
        {"min r0, c0, c1", {0.25f, -2, -1, 2}, kExact},
        {"max r0, c0, c1", {1, 3, 0.5f, 4}, kExact},
        {"slt r0, c0, c1\nslt r0.w, c0.w, c0.w", {0, 1, 0, 0}, kExact},
        {"sge r0, c0, c1\nsge r0.y, c0.y, c0.y", {1, 1, 1, 1}, kExact},
        {"exp r0, c1.y", {8, 8, 8, 8}, kApprox},
        {"log r0, c0.y\nlog r0.w, c2.y", {1, 1, 1, -kInf}, kApprox},
        {"lit r0, c3", {1, 0.5f, 8, 1}, kApprox},
        {"lit r0, -c3", {1, 0, 0, 1}, kExact},
        {"dst r0, c0, c1", {1, -6, 0.5f, 2}, kExact},
        {"lrp r0, c0, c1, c2", {0.25f, -6, -0.75f, -16}, kExact},
        {"frc r0, c2\nfrc r0.x, -c1.x", {0.75f, 0, 0.5f, 0}, kExact},
        {"def c4, 1, 0, 0, 0\ndef c5, 0, 1, 0, 0\ndef c6, 0, 0, 1, 0\ndef c7, 1, 1, 1, 1\nm4x4 r0, c0, c4",
         {1, -2, 0.5f, 3.5f},
         kExact},
        {"def c4, 1, 0, 0, 0\ndef c5, 0, 1, 0, 0\ndef c6, 1, 1, 1, 1\nm4x3 r0, c0, c4\nmov r0.w, c1.w",
         {1, -2, 3.5f, 2},
         kExact},
        {"def c4, 1, 0, 0, 9\ndef c5, 0, 1, 0, 9\ndef c6, 0, 0, 1, 9\ndef c7, 1, 1, 1, 9\nm3x4 r0, c0, c4",
         {1, -2, 0.5f, -0.5f},
         kExact},
        {"def c4, 0, 0, 1, 0\ndef c5, 0, 1, 0, 0\ndef c6, 1, 0, 0, 0\nm3x3 r0.xyz, c0, c4",
         {0.5f, -2, 1, 0},
         kExact},
        {"def c4, 0, 0, 1, 0\ndef c5, 1, 1, 0, 0\nm3x2 r0.xy, c0, c4", {0.5f, -1, 0, 0}, kExact},
        {"mov r5, c1\nm3x2 r0.xy, c0, r5", {-6.25f, 0, 0, 0}, kExact}, // an unwritten row reads zero
        {"pow r0, c1.x, c2.z", {2, 2, 2, 2}, kApprox},
        {"crs r0.xyz, c0, c1", {0.5f, 1.125f, 3.5f, 0}, kExact},
        {"abs r0, c0", {1, 2, 0.5f, 4}, kExact},
        {"def c4, 3, 0, 4, 10\nnrm r0, c4", {0.6f, 0, 0.8f, 2}, kApprox},
        // A zero vector normalises to zero, and any power of zero is one, as the shader models' zero
        // times infinity gives zero (IEEE arithmetic would give NaN for both).
        {"nrm r0, c2.y", {0, 0, 0, 0}, kExact},
        {"pow r0, c2.y, c2.y", {1, 1, 1, 1}, kExact},
        {"sincos r0.xy, c0.x, c2, c3", {0.5403023f, 0.8414710f, 0, 0}, kApprox},
        {"mova a0.x, v1.x\nmov r0, c[a0.x]", {0.5f, 2, 0, 3}, kExact},       // 2.5 rounds to 3
        {"mova a0.x, v1.y\nmov r0, c[a0.x + 2]", {0.25f, 3, -1, 2}, kExact}, // -1.5 rounds to -1
        {"mova a0.x, c2.w\nmov r0, c[a0.x + 250]", {0, 0, 0, 0}, kExact},    // past the file: zero
        {"def c9, 5, 6, 7, 8\nmova a0.x, c1.y\nmov r0, c[a0.x + 6]", {5, 6, 7, 8}, kExact},
        {"expp r0, v1.x", {4, 0.5f, 5.656854f, 1}, kApprox},
        {"logp r0, v1.z", {3, 1.25f, 3.321928f, 1}, kApprox},
        {"sgn r0, c0, r1, r2\nsgn r0.y, c2.y, r1, r2", {1, 0, 1, 1}, kExact},
        {"cmp r0, c0, c1, c2", {0.25f, 0, -1, 2}, kExact},
        {"dp2add r0, c0, c1, c2.w", {2.25f, 2.25f, 2.25f, 2.25f}, kExact},
        {"def c1, 9, 9, 9, 9\nmov r0, c1", {9, 9, 9, 9}, kExact}, // a definition wins over the uniform
    };
    for (const PixelCase& c : cases) {
        const std::string vs = std::string("vs_2_0\ndcl_position v0\ndcl_texcoord v1\nmov oPos, v0\n") +
                               c.mpBody + "\nmov oT0, r0\n";
        ExpectPixel(Draw(vs, "ps_2_0\ndcl t0\nmov oC0, t0\n"), c);
    }
}

// Pixel-stage instructions, modifiers and inputs.
TEST_F(GlslPixel, PixelInstructions) {
    const char* const vs2 = "vs_2_0\ndcl_position v0\nmov oPos, v0\n";
    const PixelCase cases[] = {
        {"add r0, c0_bx2, 1-c1", {1.75f, -7, 2, 6}, kExact},
        {"mad r0, c0_bias, c1_x2, -c2_abs", {-1.75f, -15, -0.5f, 6}, kExact},
        {"mov_sat r0, -c0", {0, 1, 0, 0}, kExact},
        {"rcp r0, c0.y", {-0.5f, -0.5f, -0.5f, -0.5f}, kExact},
        {"log r0, c0.w\nexp r0.y, c1.y", {2, 8, 2, 2}, kApprox},
        {"expp r0, c1.y\nlogp r0.y, c0.w", {8, 2, 8, 8}, kApprox},
        {"sincos r0.xy, c2.y, c2, c3", {1, 0, 0, 0}, kApprox},
        {"cmp r0, -c0, c1, c2", {2, 3, -0.5f, 8}, kExact},
        {"def c4, 0.75, 0.25, 0, 1\ndcl_2d s0\ntexld r0, c4, s0", {10, 0, 5, 10}, kExact},
        {"def c4, 0.5, 1.5, 0, 2\ndcl_2d s0\ntexldp r0, c4, s0", {0, 10, 5, 10}, kExact},
        {"def c4, 0.75, 0.75, 0, 0\ndcl_2d s0\ntexldb r0, c4, s0", {10, 10, 5, 10}, kExact},
        {"def c4, 1, 1, 1, 1\nmov r1, c4\ntexkill r1\nmov r0, c4", {1, 1, 1, 1}, kExact},
        // Only the components texkill names are tested.
        {"def c4, 1, 1, -1, -1\nmov r1, c4\ntexkill r1.xy\nmov r0, c4", {1, 1, -1, -1}, kExact},
    };
    for (const PixelCase& c : cases)
        ExpectPixel(Draw(vs2, std::string("ps_2_0\n") + c.mpBody + "\nmov oC0, r0\n"), c);

    // texkill drops the pixel when a component is below zero: the target keeps its clear value.
    ExpectPixel(Draw(vs2, "ps_2_0\nmov r1, c0\ntexkill r1\nmov oC0, c0\n"), {"texkill", kClearValue, kExact});

    // Model 3: vPos at the top-left pixel's centre, vFace front, the sampler swizzle, derivatives of
    // the pixel position.
    const char* const vs3 = "vs_3_0\ndcl_position v0\ndcl_position o0\nmov o0, v0\n";
    const PixelCase cases3[] = {
        {"dcl vPos.xy\nadd r0, vPos.xyxy, c3.wwww", {3, 3, 3, 3}, kExact},
        {"dcl vFace\nmov r0, vFace", {1, 1, 1, 1}, kExact},
        {"def c4, 0.25, 0.75, 0, 0\ndcl_2d s0\ntexldl r0, c4, s0.zyxw", {5, 10, 0, 10}, kExact},
        {"dcl vPos.xy\ndsx r0, vPos\ndsy r1, vPos\nadd r0.zw, r0.xxxy, r1.xxxy", {1, 0, 1, 1}, kExact},
        {"sincos r0.xy, c2.y", {1, 0, 0, 0}, kApprox},
    };
    for (const PixelCase& c : cases3)
        ExpectPixel(Draw(vs3, std::string("ps_3_0\n") + c.mpBody + "\nmov oC0, r0\n"), c);
}

// The pixel's other outputs: a second colour target and depth; the vertex's fog reaches a model 3 input.
TEST_F(GlslPixel, OutputRegisters) {
    ExpectPixel(Draw("vs_2_0\ndcl_position v0\nmov oPos, v0\n",
                     "ps_2_0\nmov oC1, c1\nmov oDepth, c3.x\nmov oC0, c0\n"),
                {"oC0", {1, -2, 0.5f, 4}, kExact});
    ExpectPixel(mSecondPixel, {"oC1", {0.25f, 3, -1, 2}, kExact});
    EXPECT_FLOAT_EQ(mDepth, 0.5f);
    ExpectPixel(Draw("vs_2_0\ndcl_position v0\nmov oPos, v0\nmov oFog, c1.y\nmov oPts, c1.x\n",
                     "ps_3_0\ndcl_fog v0.x\nmov oC0, v0.x\n"),
                {"oFog", {3, 3, 3, 3}, kExact});
}

// Values across the stages: model 2 colours clamped on both sides, pixel inputs the vertex shader does
// not write at their unwritten values, model 3 semantics matched whatever the registers.
TEST_F(GlslPixel, Varyings) {
    ExpectPixel(Draw("vs_3_0\ndcl_position v0\ndcl_position o0\ndcl_color0 o5\nmov o0, v0\nmov o5, c1\n",
                     "ps_2_0\ndcl v0\nmov oC0, v0\n"),
                {"model 2 colour input", {0.25f, 1, 0, 1}, kExact});
    ExpectPixel(Draw("vs_3_0\ndcl_position v0\ndcl_position o0\ndcl_color0 o5\nmov o0, v0\nmov o5, c1\n",
                     "ps_3_0\ndcl_color0 v3\nmov oC0, v3\n"),
                {"model 3 colour input", {0.25f, 3, -1, 2}, kExact});
    ExpectPixel(Draw("vs_2_0\ndcl_position v0\nmov oPos, v0\nmov oT1, c1\n",
                     "ps_2_0\ndcl v0\ndcl t0\ndcl t1\nadd r0, v0, t0\nadd oC0, r0, t1\n"),
                {"unwritten colour and coordinates", {1.25f, 4, 0, 3}, kExact});
    ExpectPixel(Draw("vs_3_0\ndcl_position v0\ndcl_position o0\ndcl_texcoord0 o1.xy\ndcl_texcoord1 o1.zw\n"
                     "mov o0, v0\nmov o1, c0\n",
                     "ps_3_0\ndcl_texcoord1 v0.zw\ndcl_texcoord0 v0.xy\nmov oC0, v0\n"),
                {"packed semantics", {1, -2, 0.5f, 4}, kExact});
    // A model 3 vertex shader samples its own texture unit.
    ExpectPixel(Draw("vs_3_0\ndef c4, 0.75, 0.75, 0, 0\ndcl_position v0\ndcl_position o0\ndcl_texcoord0 o1\n"
                     "dcl_2d s0\nmov o0, v0\ntexldl o1, c4, s0\n",
                     "ps_3_0\ndcl_texcoord0 v0\nmov oC0, v0\n"),
                {"vertex texture", {10, 10, 5, 10}, kExact});
    // Centroid sampling on the pixel side only still links.
    ExpectPixel(Draw("vs_2_0\ndcl_position v0\nmov oPos, v0\nmov oT2, c1\n",
                     "ps_2_0\ndcl_centroid t2\nmov oC0, t2\n"),
                {"centroid input", {0.25f, 3, -1, 2}, kExact});
}

} // namespace
