// Sample shaders of each version that together use every instruction, modifier, register file and
// declaration form the translator takes: the starting points of its damaged-input tests and fuzz target.
#pragma once
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace cvtest {

// The whole text of a shader file (the demo ships its shaders as assembly text beside its effects).
inline std::string ReadShaderText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline constexpr const char* kGlslSampleShaders[] = {
    "vs_2_0\ndcl_position v0\nmov oPos, v0\nmov oT0, v0\n",
    "vs_2_0\ndef c4, 3, 0, 0, 1\ndcl_position v0\ndcl_blendindices v1\nmul r0.x, v1.x, c4.x\n"
    "mova a0.x, r0.x\ndp4 r1.x, v0, c[a0.x + 8]\nm4x4 oPos, r1, c0\nmov oD0, v0\nmov oFog, v0.x\n"
    "expp r2, v0.x\nlogp r2, v0.y\nlit r3, v0\nsincos r4.xy, v0.x, c1, c2\nmov oT1, r2\nmov oPts, r3.x\n"
    "m3x3 r5.xyz, v0, c10\nm4x3 r6.xyz, r5, c[a0.x + 2]\nm3x4 r7, r6, c9\ndst r8, r7, r6\nexp r9, r8.y\n"
    "log r10, r9.z\nrcp r11, r10.x\nrsq r11, r11.y\nslt r0, r11, c0\nsge r1, r0, c1\nmin r2, r1, r0\n"
    "max r3, r2, r1\nfrc r4, r3\nm3x2 r5.xy, r4, c3\nmov oD1, r5\n",
    "vs_3_0\ndcl_position v0\ndcl_texcoord1 v3\ndcl_position o0\ndcl_texcoord0 o1.xy\ndcl_color0 o1.zw\n"
    "dcl_psize o2.y\ndcl_position1 o3\ndcl_2d s1\nmov o0, v0\ntexldl o1, v3, s1\nnrm r0, v3\n"
    "crs r1.xyz, r0, v3\nsgn r2, r1, r3, r4\nmov o2, r2\nabs o3, -r2\npow r5, r0.x, r1.y\nnop\n"
    "dp3 r6, r5, v3\n",
    "ps_2_0\ndcl v0\ndcl t0\ndcl t1\nadd r0, v0, t0\nadd oC0, r0, t1\n",
    "ps_2_0\ndcl_centroid t0.xy\ndcl v1\ndcl_2d s0\ndcl_cube s2\ndcl_volume s3\ntexldp r0, t0, s0\n"
    "texldb r1, t0, s2\ntexld r3, r1, s3\ntexkill t0\ncmp_sat r0, r0, c0_bx2, 1-c1\n"
    "dp2add r2, r0, r1, c2.x\nmov oC0, r0\nmov oDepth, r1.x\nrcp r4, v1.x\nrsq r4, r4.y\nlog r5, r4\n"
    "pow r6, r5.x, r4.y\nm3x2 r7.xy, r6, t2\nmul_pp r8, r7, c3_x2\nsub r8, r8, -c4_abs\nmov oC2, r8\n",
    "ps_3_0\ndcl_texcoord0 v0\ndcl_fog v1.x\ndcl vPos.xy\ndcl vFace\ndcl_volume s3\ndcl_cube s4\n"
    "texld r0, v0, s3.wzyx\ntexldl r5, v0, s4\ndsx r1, v0\ndsy r2, vPos\nmad r0, r1_abs, -r2, vFace\n"
    "mov oC1, r0\nsincos r3.xy, r0.x\nlrp r4, r0, r1_bias, r2_x2\nfrc r5, -r4_abs\nexpp r6, v1.x\n"
    "logp r6.y, r6.x\nadd oC0, r5, r6\n",
};

} // namespace cvtest
