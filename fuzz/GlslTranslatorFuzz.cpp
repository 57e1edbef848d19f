// Fuzz target: translating shader token streams to GLSL (version, instruction lengths, registers,
// modifiers, relative addresses, declarations).
#include "fuzz/support/FuzzTarget.h"
#include "platform/graphics/gl/GlslTranslator.h"
#include "tests/tools/GlslSampleShaders.h"
#include "tools/ShaderAssembler.h"

#include <cstring>
#include <string>

namespace {

// The partners every shader is linked with: the first vertex and the first pixel sample shader.
constexpr const char* kPartnerVertex = cvtest::kGlslSampleShaders[0];
constexpr const char* kPartnerPixel = cvtest::kGlslSampleShaders[3];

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
    const FuzzInputScope inputScope;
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

// The sample shaders of the translator's tests, from our assembler.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    for (const char* source : cvtest::kGlslSampleShaders) {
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
