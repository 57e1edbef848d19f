// Fuzz target: translating shader token streams to GLSL (version, instruction lengths, registers,
// modifiers, relative addresses, declarations).
#include "fuzz/support/FuzzTarget.h"
#include "platform/graphics/gl/GlslTranslator.h"
#include "tools/ShaderAssembler.h"

#include <cstring>
#include <string>

namespace {

// A pixel shader reading a colour and two texture coordinates, the partner of every vertex shader.
const char kPartnerPixel[] = "ps_2_0\ndcl v0\ndcl t0\ndcl t1\nadd r0, v0, t0\nadd oC0, r0, t1\n";
const char kPartnerVertex[] = "vs_2_0\ndcl_position v0\nmov oPos, v0\nmov oT0, v0\n";

platform::gl::TranslatedShader Partner(const char* source) {
    const ShaderAssembly a = AssembleShader(source);
    platform::gl::TranslatedShader out;
    std::string error;
    if (!platform::gl::TranslateShader(a.mTokens.data(), a.mTokens.size() * 4, &out, &error))
        FuzzFail("the partner shader does not translate");
    return out;
}

} // namespace

// Whatever the bytes, the translation ends cleanly: refused with a reason, or a source that names only
// the samplers and attributes it reports and links with a partner of the other stage.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::gl::TranslatedShader out;
    std::string error;
    if (!platform::gl::TranslateShader(data, size, &out, &error)) {
        if (error.empty())
            FuzzFail("a refusal without a reason");
        return 0;
    }
    if (out.mSource.rfind("#version 450\n", 0) != 0)
        FuzzFail("a translation without its version line");
    for (uint32_t n = 0; n < platform::gl::kShaderSamplerCount; ++n)
        if (((out.mSamplerMask >> n) & 1u) != (out.mSamplerTypes[n] != 0))
            FuzzFail("the sampler mask and the sampler types disagree");
    if (out.mAttributes.size() > 16)
        FuzzFail("more attributes than vertex inputs");
    static const platform::gl::TranslatedShader sPixel = Partner(kPartnerPixel);
    static const platform::gl::TranslatedShader sVertex = Partner(kPartnerVertex);
    std::string vs, ps;
    const bool vertex = out.mStage == platform::gl::ShaderStage::Vertex;
    if (!platform::gl::LinkShaderPair(vertex ? out : sVertex, vertex ? sPixel : out, &vs, &ps, &error))
        FuzzFail("a translated shader does not link with its partner");
    return 0;
}

// Shaders of each version from our assembler, covering the register files and relative constants.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    const char* const sources[] = {
        kPartnerPixel,
        kPartnerVertex,
        "vs_2_0\ndef c4, 3, 0, 0, 1\ndcl_position v0\ndcl_blendindices v1\nmul r0.x, v1.x, c4.x\n"
        "mova a0.x, r0.x\ndp4 r1.x, v0, c[a0.x + 8]\nm4x4 oPos, r1, c0\nmov oD0, v0\nmov oFog, v0.x\n"
        "expp r2, v0.x\nlogp r2, v0.y\nlit r3, v0\nsincos r4.xy, v0.x, c1, c2\nmov oT1, r2\n",
        "vs_3_0\ndcl_position v0\ndcl_texcoord1 v3\ndcl_position o0\ndcl_texcoord0 o1.xy\ndcl_color0 o1.zw\n"
        "dcl_2d s1\nmov o0, v0\ntexldl o1, v3, s1\nnrm r0, v3\ncrs r1.xyz, r0, v3\nsgn r2, r1, r3, r4\n",
        "ps_2_0\ndcl_centroid t0.xy\ndcl v1\ndcl_2d s0\ndcl_cube s2\ntexldp r0, t0, s0\ntexldb r1, t0, s2\n"
        "texkill t0\ncmp_sat r0, r0, c0_bx2, 1-c1\ndp2add r2, r0, r1, c2.x\nmov oC0, r0\nmov oDepth, r1.x\n",
        "ps_3_0\ndcl_texcoord0 v0\ndcl vPos.xy\ndcl vFace\ndcl_volume s3\ntexld r0, v0, s3.wzyx\n"
        "dsx r1, v0\ndsy r2, vPos\nmad r0, r1_abs, -r2, vFace\nmov oC1, r0\n",
    };
    for (const char* source : sources) {
        const ShaderAssembly a = AssembleShader(source);
        platform::gl::TranslatedShader translated;
        std::string error;
        if (!a.mError.empty() ||
            !platform::gl::TranslateShader(a.mTokens.data(), a.mTokens.size() * 4, &translated, &error))
            FuzzFail(("a seed does not translate: " + a.mError + error).c_str());
        std::vector<uint8_t> bytes(a.mTokens.size() * 4);
        std::memcpy(bytes.data(), a.mTokens.data(), bytes.size());
        out.push_back(std::move(bytes));
    }
}
