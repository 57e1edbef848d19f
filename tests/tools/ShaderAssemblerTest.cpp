// The shader assembler: the standard tokens of each construct our effects use (versions, declarations,
// definitions, modifiers, swizzles, masks, relative constants, outputs), and sources it refuses.
#include "tools/ShaderAssembler.h"

#include <bit>
#include <gtest/gtest.h>

namespace {

// One line of a program after its version: the tokens between the version and the end token.
std::vector<uint32_t> Body(const std::string& version, const std::string& line) {
    const ShaderAssembly a = AssembleShader(version + "\n" + line + "\n");
    EXPECT_EQ(a.mError, "") << line;
    if (a.mTokens.size() < 2)
        return {};
    EXPECT_EQ(a.mTokens.back(), 0x0000FFFFu) << line;
    return std::vector<uint32_t>(a.mTokens.begin() + 1, a.mTokens.end() - 1);
}

// Versions: vertex 0xFFFE, pixel 0xFFFF, then major and minor; every program ends with the end token.
TEST(ShaderAssembler, Versions) {
    const struct {
        const char* mpSource;
        uint32_t mVersion;
    } cases[] = {
        {"vs_2_0", 0xFFFE0200u}, {"vs_3_0", 0xFFFE0300u}, {"ps_2_0", 0xFFFF0200u}, {"ps_3_0", 0xFFFF0300u}};
    for (const auto& c : cases) {
        const ShaderAssembly a = AssembleShader(std::string("// comment\n") + c.mpSource + "\n");
        ASSERT_EQ(a.mTokens.size(), 2u) << c.mpSource;
        EXPECT_EQ(a.mTokens[0], c.mVersion);
        EXPECT_EQ(a.mTokens[1], 0x0000FFFFu);
    }
}

// Each construct's tokens: instruction (opcode, control, length), then destination and source
// parameters (register type split over bits 28-30 and 11-12, mask, swizzle, modifiers).
TEST(ShaderAssembler, Instructions) {
    const struct {
        const char* mpVersion;
        const char* mpLine;
        std::vector<uint32_t> mTokens;
    } cases[] = {
        {"vs_2_0", "dcl_position v0", {0x0200001F, 0x80000000, 0x800F0000 | 0x10000000}},
        {"vs_2_0", "dcl_texcoord1 v2", {0x0200001F, 0x80010005, 0x900F0002}},
        {"ps_2_0", "dcl t0.xy", {0x0200001F, 0x80000000, 0xB0030000}},
        {"ps_2_0", "dcl_2d s0", {0x0200001F, 0x90000000, 0xA00F0800}},
        {"ps_3_0", "dcl_cube s3", {0x0200001F, 0x98000000, 0xA00F0803}},
        {"ps_2_0",
         "def c1, 1.0, 0.5, 0, -2",
         {0x05000051, 0xA00F0001, std::bit_cast<uint32_t>(1.0f), std::bit_cast<uint32_t>(0.5f), 0,
          std::bit_cast<uint32_t>(-2.0f)}},
        {"vs_2_0", "m4x4 oPos, v0, c4", {0x03000014, 0xC00F0000, 0x90E40000, 0xA0E40004}},
        {"vs_2_0", "mov oT0.xy, v1", {0x02000001, 0xE0030000, 0x90E40001}},
        {"vs_2_0", "mov oD0, -r1.x", {0x02000001, 0xD00F0000, 0x81000001}},
        {"ps_2_0",
         "mad_sat_pp r0, r1.wzyx, c0_bx2, 1-r2",
         {0x04000004, 0x803F0000, 0x801B0001, 0xA4E40000, 0x86E40002}},
        {"ps_2_0", "texld r0, t0, s1", {0x03000042, 0x800F0000, 0xB0E40000, 0xA0E40801}},
        {"ps_2_0", "texldp r0, t1, s0", {0x03010042, 0x800F0000, 0xB0E40001, 0xA0E40800}},
        {"ps_2_0", "mov oC0, r0", {0x02000001, 0x800F0800, 0x80E40000}},
        {"ps_3_0", "mov r0, -r1_abs", {0x02000001, 0x800F0000, 0x8CE40001}},
        {"vs_2_0", "mova a0.x, v2.x", {0x0200002E, 0xB0010000, 0x90000002}},
        // Relative constants: the source with bit 13, then the address register replicating .x.
        {"vs_2_0",
         "dp4 r0.x, v0, c[a0.x + 10]",
         {0x04000009, 0x80010000, 0x90E40000, 0xA0E4200A, 0xB0000000}},
        {"vs_2_0", "dp4 r0.y, v0, c12[a0.y]", {0x04000009, 0x80020000, 0x90E40000, 0xA0E4200C, 0xB0550000}},
        {"vs_3_0", "mov o3.xy, v0", {0x02000001, 0xE0030003, 0x90E40000}},
        {"ps_3_0", "mov oDepth, r0.x", {0x02000001, 0x900F0800, 0x80000000}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Body(c.mpVersion, c.mpLine), c.mTokens) << c.mpLine;
}

// Sources the assembler refuses, each with the line it stopped at.
TEST(ShaderAssembler, Refusals) {
    const char* const cases[] = {
        "mov r0, r1",                  // no version
        "vs_2_0\nfoo r0, r1",          // unknown instruction
        "vs_2_0\nmov r0, q1",          // unknown register
        "vs_2_0\nmov t0, r1",          // no texture registers in vertex shaders
        "ps_2_0\nmov r0.yx, r1",       // a mask out of order
        "vs_2_0\nmov r0, r1.xq",       // a bad swizzle
        "vs_2_0\ndcl_bogus v0",        // an unknown usage
        "ps_2_0\ndef c0, 1, 2, 3",     // three values
        "vs_2_0\nmov r0, c[r1.x + 2]", // relative through a temporary
        "vs_2_0\nmov_fast r0, r1",     // an unknown modifier
    };
    for (const char* source : cases) {
        const ShaderAssembly a = AssembleShader(source);
        EXPECT_TRUE(a.mTokens.empty()) << source;
        EXPECT_NE(a.mError, "") << source;
    }
    EXPECT_EQ(AssembleShader("vs_2_0\n\nmov r0, q1").mError, "line 3: unknown register \"q1\"");
}

} // namespace
