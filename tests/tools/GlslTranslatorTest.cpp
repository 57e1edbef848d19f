// The shader translator on token streams from our assembler: every demo shader translates, the GLSL
// says what each construct means, pairs link by semantic, and damaged token streams are refused.
#include "platform/graphics/gl/GlslTranslator.h"
#include "tests/support/TestPaths.h"
#include "tests/tools/GlslSampleShaders.h"
#include "tools/ShaderAssembler.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sstream>

using platform::gl::LinkShaderPair;
using platform::gl::ShaderStage;
using platform::gl::TranslatedShader;
using platform::gl::TranslateShader;

namespace {

// Shader assembly text becomes 32-bit tokens in Assemble and a TranslatedShader in Translate,
// whose source text and tables the tests then check; Glsl joins both steps where only the text
// matters. Expectations are substrings of the generated GLSL, so they pin exact spacing, brackets
// and names of the part they quote and nothing else. The damage tests start from tokens that
// assemble correctly and alter chosen fields, so a refusal can be traced to the change.
std::vector<uint32_t> Assemble(const std::string& source) {
    const ShaderAssembly a = AssembleShader(source);
    // A helper that returns a value can use EXPECT but not ASSERT, so after a failed assembly the
    // caller still goes on with whatever tokens came back.
    EXPECT_EQ(a.mError, "") << source;
    return a.mTokens;
}

// The translator takes its length in bytes, four per token: the 22 tokens of the damage test's
// stream are passed as 88.
bool Translate(const std::vector<uint32_t>& tokens, TranslatedShader& out, std::string& error) {
    return TranslateShader(tokens.data(), tokens.size() * 4, &out, &error);
}

std::string Glsl(const std::string& source) {
    TranslatedShader out;
    std::string error;
    EXPECT_TRUE(Translate(Assemble(source), out, error)) << error << "\n" << source;
    return out.mSource;
}

// Every shader the demo ships translates, with the stage, attributes and samplers its text declares.
TEST(GlslTranslator, DemoShaders) {
    // Counted because a directory without shaders would run through the loop without checking
    // anything.
    int translated = 0;
    for (const auto& entry : std::filesystem::directory_iterator(cvtest::TestPath(CV_DEMO_EFFECTS))) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".vsh" && ext != ".psh")
            continue;
        TranslatedShader out;
        std::string error;
        ASSERT_TRUE(Translate(Assemble(cvtest::ReadShaderText(entry.path())), out, error))
            << entry.path() << ": " << error;
        EXPECT_EQ(out.mStage, ext == ".vsh" ? ShaderStage::Vertex : ShaderStage::Pixel) << entry.path();
        // A backward search from position 0 can only match at the start, so the version line must
        // come first, as GLSL requires.
        EXPECT_EQ(out.mSource.rfind("#version 450\n", 0), 0u) << entry.path();
        if (ext == ".vsh") {
            ASSERT_FALSE(out.mAttributes.empty()) << entry.path();
            EXPECT_EQ(out.mAttributes[0].mUsage, 0) << "position first in " << entry.path();
        }
        ++translated;
    }
    EXPECT_GE(translated, 9); // the demo's five vertex and four pixel shaders
}

// The attributes and samplers the device binds: usage, usage index and location per declared input;
// sampler kinds per declaration.
TEST(GlslTranslator, AttributesAndSamplers) {
    TranslatedShader vs, ps;
    std::string error;
    ASSERT_TRUE(Translate(Assemble("vs_3_0\ndcl_position v0\ndcl_texcoord2 v5\ndcl_position o0\n"
                                   "dcl_2d s1\nmov o0, v0\ntexldl o0, v5, s1\n"),
                          vs, error))
        << error;
    ASSERT_EQ(vs.mAttributes.size(), 2u);
    // For dcl_texcoord2 v5 the usage 5 is Direct3D's code for texture coordinates, the index 2
    // comes from the semantic's suffix and the location 5 from the register number; the two fives
    // are unrelated.
    EXPECT_EQ(vs.mAttributes[1].mUsage, 5);
    EXPECT_EQ(vs.mAttributes[1].mUsageIndex, 2);
    EXPECT_EQ(vs.mAttributes[1].mLocation, 5u);
    EXPECT_EQ(vs.mSamplerMask, 2u);
    // A vertex sampler's binding differs from its register number, s1 at 17, while the pixel
    // samplers below keep theirs, s3 at 3. Both stages of a program share one set of binding
    // points, so equal numbers would share a texture unit.
    EXPECT_NE(vs.mSource.find("layout(binding = 17) uniform sampler2D cv_vs1;"), std::string::npos)
        << vs.mSource;
    ASSERT_TRUE(Translate(Assemble("ps_2_0\ndcl_2d s0\ndcl_cube s3\ndcl_volume s5\ndcl t0\n"
                                   "texld r0, t0, s0\ntexld r1, t0, s3\ntexld r2, t0, s5\nmov oC0, r0\n"),
                          ps, error))
        << error;
    EXPECT_EQ(ps.mSamplerMask, (1u << 0) | (1u << 3) | (1u << 5));
    // The kinds are Direct3D's texture type codes, 3 for a cube and 4 for a volume, stored at the
    // index of the sampler register.
    EXPECT_EQ(ps.mSamplerTypes[3], 3);
    EXPECT_EQ(ps.mSamplerTypes[5], 4);
    for (const char* text :
         {"layout(binding = 0) uniform sampler2D cv_s0;", "layout(binding = 3) uniform samplerCube cv_s3;",
          "layout(binding = 5) uniform sampler3D cv_s5;", "texture(cv_s3, t0.xyz)"})
        EXPECT_NE(ps.mSource.find(text), std::string::npos) << text << "\n" << ps.mSource;
}

// What each construct becomes; a wrong modifier, swizzle, mask or special form shows in the text.
TEST(GlslTranslator, Constructs) {
    // A scalar operand shows as a replicated swizzle followed by .w: c0.x becomes .xxxx, whose
    // fourth component is again x. Matrix forms read consecutive constants, so m4x3 with c4 uses
    // c4, c5 and c6, and pads with 0.0 what the write mask then drops. mova rounds to nearest
    // through floor(x + 0.5), so 2.5 gives 3. Colours of the model 2 shaders are clamped to 0..1,
    // those of model 3 are passed on as they are.
    const struct {
        const char* mpSource;
        // Constants set by def are emitted under cv_d names outside the uniform array, so an
        // indexed read goes through cv_const: with c9 defined, index 9 must return cv_d9. The
        // position fixup adds its xy offset multiplied by w, so that after the division by w the
        // offset is the same at any depth.
        const char* mpExpected;
    } cases[] = {
        {"vs_2_0\ndcl_position v0\nmov oPos, v0", "    gl_Position = oPos;\n"},
        {"vs_2_0\ndcl_position v0\nmov oPos, v0",
         "gl_Position.xy = gl_Position.xy * cv_pos_fixup.zw + cv_pos_fixup.xy * gl_Position.w;"},
        {"vs_2_0\ndef c4, 3, 0.5, -0, 1\nmov r0, c4\nmov oPos, r0",
         "const vec4 cv_d4 = vec4(3.0, 0.5, -0.0, 1.0);"},
        {"vs_2_0\ndcl_position v0\nmova a0.x, v0.x\nmov oPos, c[a0.x + 8]", "oPos = (cv_const(a0.x + 8));"},
        {"vs_2_0\ndcl_position v0\nmova a0.y, v0.x\nmov oPos, c[a0.y + 8]",
         "a0.y = (ivec4(floor((cv_in0.xxxx) + 0.5))).y;"},
        {"vs_2_0\ndef c9, 1, 2, 3, 4\ndcl_position v0\nmova a0.x, v0.x\nmov oPos, c[a0.x]",
         "    if (i == 9)\n        return cv_d9;\n"},
        {"vs_2_0\ndcl_position v0\nm4x3 r0, v0, c4\nmov oPos, r0",
         "r0.xyz = (vec4(dot(cv_in0, cv_vc[4]), dot(cv_in0, cv_vc[5]), dot(cv_in0, cv_vc[6]), 0.0)).xyz;"},
        {"vs_2_0\ndcl_position v0\nm3x2 r0.xy, v0, c4\nmov oPos, r0",
         "r0.xy = (vec4(dot(cv_in0.xyz, cv_vc[4].xyz), dot(cv_in0.xyz, cv_vc[5].xyz), 0.0, 0.0)).xy;"},
        {"vs_2_0\ndcl_position v0\nmov oD0, v0\nmov oPos, v0", "cv_v_color0 = clamp(oD0, 0.0, 1.0);"},
        {"vs_2_0\ndcl_position v0\nmov oT3.xy, v0\nmov oPos, v0", "out vec4 cv_v_texcoord3;"},
        {"vs_2_0\ndcl_position v0\nmov oFog, v0.x\nmov oPts, v0.y\nmov oPos, v0", "gl_PointSize = oPts.x;"},
        {"vs_2_0\ndcl_position v0\nexpp r0, v0.x\nmov oPos, r0", "r0 = (cv_expp(cv_in0.xxxx.w));"},
        {"ps_2_0\ndcl t0\nexpp r0, t0.x\nmov oC0, r0", "r0 = (vec4(exp2(t0.xxxx.w)));"},
        {"vs_3_0\ndcl_position v0\ndcl_position o0\ndcl_color1 o3.xy\nmov o0, v0\nmov o3.xy, v0",
         "cv_v_color1 = o3;"},
        {"ps_2_0\ndcl v0\nmov oC0, v0", "vec4 v0 = clamp(cv_v_color0, 0.0, 1.0);"},
        {"ps_3_0\ndcl_color0 v0\nmov oC0, v0", "    v0 = cv_v_color0;\n"},
        {"ps_3_0\ndcl_texcoord0 v2.xy\ndcl_texcoord1 v2.zw\nmov oC0, v2", "    v2.zw = cv_v_texcoord1.zw;\n"},
        {"ps_2_0\ndcl_centroid t1\nmov oC0, t1", "centroid in vec4 cv_v_texcoord1;"},
        {"ps_2_0\nmov_sat oC0, -c0.yxzw", "oC0 = (clamp((-cv_pc[0].yxzw), 0.0, 1.0));"},
        {"ps_2_0\nadd r0, 1-c0, c1_bx2\nmov oC0, r0", "r0 = ((1.0 - cv_pc[0]) + (2.0 * cv_pc[1] - 1.0));"},
        {"ps_2_0\nmad r0, c0_bias, -c1_x2, -c2_abs\nmov oC0, r0",
         "r0 = ((cv_pc[0] - 0.5) * (-2.0 * cv_pc[1]) + (-abs(cv_pc[2])));"},
        {"ps_2_0\ncmp r0, c0, c1, c2\nmov oC0, r0",
         "r0 = (mix(cv_pc[2], cv_pc[1], greaterThanEqual(cv_pc[0], vec4(0.0))));"},
        {"ps_2_0\nrcp r0.x, c0.x\nmov oC0, r0", "r0.x = (vec4(cv_rcp(cv_pc[0].xxxx.w))).x;"},
        {"ps_2_0\nsincos r0.xy, c0.x, c1, c2\nmov oC0, r0",
         "r0.xy = (vec4(cos(cv_pc[0].xxxx.w), sin(cv_pc[0].xxxx.w), 0.0, 0.0)).xy;"},
        {"ps_3_0\nsincos r0.y, c0.z\nmov oC0, r0", "r0.y = (vec4(cos(cv_pc[0].zzzz.w), sin(cv_pc[0].zzzz.w)"},
        {"ps_2_0\ndcl t0\ndcl_2d s0\ntexldp r0, t0, s0\nmov oC0, r0", "r0 = (texture(cv_s0, t0.xy / t0.w));"},
        {"ps_2_0\ndcl t0\ndcl_2d s0\ntexldb r0, t0, s0\nmov oC0, r0", "r0 = (texture(cv_s0, t0.xy, t0.w));"},
        {"ps_3_0\ndcl_texcoord v0\ndcl_2d s0\ntexldl r0, v0, s0.wzyx\nmov oC0, r0",
         "r0 = (textureLod(cv_s0, v0.xy, v0.w).wzyx);"},
        {"ps_2_0\ndcl t0\ntexkill t0\nmov oC0, t0",
         "if (t0.x < 0.0 || t0.y < 0.0 || t0.z < 0.0 || t0.w < 0.0)\n        discard;"},
        {"ps_2_0\ndcl t0\ntexkill t0.xy\nmov oC0, t0", "if (t0.x < 0.0 || t0.y < 0.0)\n"},
        {"ps_3_0\ndcl vPos.xy\nmov oC0, vPos", "vec4 vPos = vec4(gl_FragCoord.xy - 0.5, 0.0, 0.0);"},
        {"ps_3_0\ndcl vFace\nmov oC0, vFace", "vec4 vFace = vec4(gl_FrontFacing ? 1.0 : -1.0);"},
        {"ps_2_0\nmov oDepth, c0.x\nmov oC1, c0", "gl_FragDepth = oDepth.x;"},
        {"ps_2_0\nmov oC1, c0", "layout(location = 1) out vec4 cv_oC1;"},
        {"ps_2_0\nslt r0, c0, c1\nsge r1, c0, c1\nadd oC0, r0, r1",
         "r1 = (vec4(greaterThanEqual(cv_pc[0], cv_pc[1])));"},
        {"ps_2_0\ndp2add r0, c0, c1, c2.z\nmov oC0, r0",
         "r0 = (vec4(dot(cv_pc[0].xy, cv_pc[1].xy) + cv_pc[2].zzzz.w));"},
    };
    for (const auto& c : cases) {
        const std::string glsl = Glsl(c.mpSource);
        EXPECT_NE(glsl.find(c.mpExpected), std::string::npos) << c.mpSource << "\n---\n" << glsl;
    }
}

// Pixel inputs the vertex shader does not write read their unwritten values; written ones stay linked.
TEST(GlslTranslator, LinkBySemantic) {
    TranslatedShader vs, ps;
    std::string error, vsText, psText;
    // The vertex shader writes texture coordinate 0 and colour 1, and the pixel shader reads 0 and
    // 1 of both, so one of each kind links and one is left unwritten.
    ASSERT_TRUE(
        Translate(Assemble("vs_2_0\ndcl_position v0\nmov oPos, v0\nmov oT0, v0\nmov oD1, v0\n"), vs, error));
    ASSERT_TRUE(
        Translate(Assemble("ps_3_0\ndcl_texcoord0 v0\ndcl_texcoord1 v1\ndcl_color0 v2\ndcl_color1 v3\n"
                           "add r0, v0, v1\nadd r0, r0, v2\nadd oC0, r0, v3\n"),
                  ps, error));
    ASSERT_TRUE(LinkShaderPair(vs, ps, &vsText, &psText, &error)) << error;
    EXPECT_EQ(vsText, vs.mSource);
    // An unwritten input becomes a constant of the same name, 0 for the texture coordinate and 1
    // for colour 0. The line breaks around each text make it match a complete line.
    for (const char* text : {"\nin vec4 cv_v_texcoord0;\n", "\nconst vec4 cv_v_texcoord1 = vec4(0.0);\n",
                             "\nconst vec4 cv_v_color0 = vec4(1.0);\n", "\nin vec4 cv_v_color1;\n"})
        EXPECT_NE(psText.find(text), std::string::npos) << text << "\n" << psText;
    // The arguments are ordered, vertex shader first; swapped stages must be refused.
    EXPECT_FALSE(LinkShaderPair(ps, vs, &vsText, &psText, &error));
}

// Damaged token streams are refused with a reason; none crashes or reads past its end.
TEST(GlslTranslator, DamagedTokens) {
    const std::vector<uint32_t> good =
        Assemble("vs_2_0\ndef c4, 3, 0, 0, 1\ndcl_position v0\nmova a0.x, v0.x\n"
                 "m4x4 oPos, v0, c[a0.x + 8]\nmov oT0, v0\n");
    TranslatedShader out;
    std::string error;
    ASSERT_TRUE(Translate(good, out, error)) << error;
    auto damaged = [&](auto change) {
        std::vector<uint32_t> t = good;
        change(t);
        return t;
    };
    // The version is token 0, def takes 1 to 6 (instruction, register, four floats), the
    // declaration 7 to 9 and mova 10 to 12. After a change to the shader text these must be
    // counted again, or the damage lands in another field.
    const size_t mova = 10, dclToken = 9; // the mova instruction token; the position declaration's register
    // An instruction token has its opcode in the low 16 bits and its operand count in bits 24 to
    // 27: mova needs 2, so 1 is too short, and 15 counted from token 10 runs past the last token,
    // 21. A parameter token has bit 31 set and its register number in the low 11 bits, so 0x7FF
    // turns v0 into v2047. The inserted comment token claims 0x7FFF tokens of text.
    const struct {
        const char* mpWhat;
        std::vector<uint32_t> mTokens;
    } cases[] = {
        {"no end token", damaged([](auto& t) { t.pop_back(); })},
        {"only a version", {good[0]}},
        {"a pixel model 1 version", damaged([](auto& t) { t[0] = 0xFFFF0104u; })},
        {"a length past the end", damaged([&](auto& t) { t[mova] |= 0xFu << 24; })},
        {"a length too short", damaged([&](auto& t) { t[mova] = (t[mova] & 0x00FFFFFFu) | 1u << 24; })},
        {"an unknown opcode", damaged([&](auto& t) { t[mova] = (t[mova] & 0xFFFF0000u) | 0x1234u; })},
        {"a loop", damaged([&](auto& t) { t[mova] = (t[mova] & 0xFFFF0000u) | 27u; })},
        {"an input past the file", damaged([&](auto& t) { t[dclToken] |= 0x7FFu; })},
        {"a register file that does not exist", damaged([&](auto& t) { t[mova + 1] |= 0x7u << 28; })},
        {"relative addressing of a temporary", damaged([&](auto& t) { t[mova + 2] |= 0x2000u; })},
        {"a comment past the end", damaged([&](auto& t) { t.insert(t.begin() + 1, 0x7FFFFFFEu); })},
        {"a parameter where an instruction belongs", damaged([&](auto& t) { t[mova] |= 0x80000000u; })},
    };
    for (const auto& c : cases) {
        // Cleared because the string is reused: a reason left by the case before would satisfy the
        // second check.
        error.clear();
        EXPECT_FALSE(Translate(c.mTokens, out, error)) << c.mpWhat;
        EXPECT_FALSE(error.empty()) << c.mpWhat;
    }
    EXPECT_FALSE(TranslateShader(good.data(), good.size() * 4 - 2, &out, &error)) << "a partial token";
    // More instructions than any shader can hold: refused before the source grows without bound.
    std::vector<uint32_t> endless(40000, 0u); // nop
    // A valid version and end token enclose 39998 nops, so the stream is well formed and the
    // reason must name the instruction count.
    endless.front() = good.front();
    endless.back() = 0x0000FFFFu;
    EXPECT_FALSE(Translate(endless, out, error));
    EXPECT_NE(error.find("instructions"), std::string::npos) << error;
    EXPECT_FALSE(TranslateShader(nullptr, 0, &out, &error));
    // A declaration naming no component of its register: the input would be copied through an empty
    // swizzle ("v0. = ...;"), which no GLSL compiler takes.
    for (const char* source : {"ps_3_0\ndcl_texcoord0 v0.xy\nmov oC0, v0\n",
                               "vs_3_0\ndcl_position v0\ndcl_position o0.xy\nmov o0, v0\n"}) {
        std::vector<uint32_t> t = Assemble(source);
        // A declaration is three tokens: instruction, semantic, register. The first register is
        // token 3, the second declaration's token 6.
        const size_t declared = source[0] == 'p' ? 3 : 6; // the declared register's token
        // Bits 16 to 19 are the write mask, one bit per component.
        t[declared] &= ~(0xFu << 16);
        error.clear();
        EXPECT_FALSE(Translate(t, out, error)) << source << "\n" << out.mSource;
        EXPECT_FALSE(error.empty()) << source;
    }
    // Every truncation and a run of random damage: refused or translated, never a crash (sanitizer builds).
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(TranslateShader(good.data(), n * 4, &out, &error)) << n << " tokens";
    std::mt19937 random(35);
    for (const char* source : cvtest::kGlslSampleShaders) {
        const std::vector<uint32_t> tokens = Assemble(source);
        for (int round = 0; round < 1000; ++round) {
            std::vector<uint32_t> t = tokens;
            // Flips one to four bits of an intact copy. The result may still be a valid shader, so
            // acceptance is no failure and only a refusal is checked, for its reason.
            for (int flips = 1 + int(random() % 4); flips > 0; --flips)
                t[random() % t.size()] ^= 1u << (random() % 32);
            error.clear();
            if (!Translate(t, out, error)) {
                EXPECT_FALSE(error.empty()) << "a refusal without a reason";
            }
        }
    }
}

} // namespace
