// Translation of shader model 2 and 3 token streams (the code CreateVertexShader/CreatePixelShader
// take) into GLSL 4.50 sources for the OpenGL backend. The bytecode is untrusted: token lengths,
// register numbers and instruction counts are checked, and bad code is refused with a reason.
//
// The contract between the translator and the OpenGL device:
// - Float constants are one uniform array per stage, "cv_vc" (vertex, 256 vec4) and "cv_pc" (pixel,
//   224 vec4); "def" constants are applied inside the shader and win over the uniform array.
// - Sampler n is "cv_s<n>" (sampler2D, samplerCube or sampler3D per its declaration), bound to texture
//   unit n by the source itself (layout binding). Vertex-stage sampler n (model 3 texldl) is "cv_vs<n>" on
//   unit kShaderSamplerCount + n, so that both stages' samplers fit one program.
// - Pixel outputs: oC<n> is "cv_oC<n>" at fragment output location n; oDepth writes gl_FragDepth.
// - vPos is gl_FragCoord less the half pixel and vFace follows gl_FrontFacing: the device draws with
//   Direct3D's top row in the framebuffer's first row and sets the front-face winding under that flip.
// - Vertex inputs are attribute locations given in TranslatedShader::mAttributes per declared usage and
//   usage index; the device binds its vertex declaration's elements to them by usage.
// - Values passed from the vertex to the pixel stage are named by semantic (usage and usage index), so
//   a pair links whatever registers each stage used; LinkShaderPair gives pixel inputs that the vertex
//   shader does not write their Direct3D 9 value.
// - Every vertex shader ends with gl_Position.xy = gl_Position.xy * cv_pos_fixup.zw +
//   cv_pos_fixup.xy * gl_Position.w ("uniform vec4 cv_pos_fixup"), which the device sets for the
//   half-pixel offset and any flip it needs. Depth is left in Direct3D's 0..1 clip range (the device
//   uses glClipControl).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::gl {

enum class ShaderStage : uint8_t { Vertex, Pixel };

inline constexpr uint32_t kVertexConstantRegisters = 256;
inline constexpr uint32_t kPixelConstantRegisters = 224;
inline constexpr uint32_t kShaderSamplerCount = 16;

// A vertex shader input: the declaration usage (D3DDECLUSAGE_*) and usage index it reads, and the
// attribute location the translated source gives it.
struct ShaderAttribute {
    uint8_t mUsage = 0;
    uint8_t mUsageIndex = 0;
    uint32_t mLocation = 0;
};

struct TranslatedShader {
    ShaderStage mStage = ShaderStage::Vertex;
    uint32_t mVersionMajor = 0;
    uint32_t mVersionMinor = 0;
    std::string mSource;                             // the whole GLSL 4.50 source of the stage on its own
    std::vector<ShaderAttribute> mAttributes;        // vertex stage only
    uint32_t mSamplerMask = 0;                       // bit n: sampler n is used
    uint8_t mSamplerTypes[kShaderSamplerCount] = {}; // D3DSTT_* per used sampler, 0 when unused
};

// Translates one shader's token stream (byteSize bytes, little-endian 32-bit tokens). On failure
// answers false with the reason in *error and leaves *out unspecified.
bool TranslateShader(const void* byteCode, size_t byteSize, TranslatedShader* out, std::string* error);

// The two sources to compile and link for a vertex and pixel shader used together.
bool LinkShaderPair(const TranslatedShader& vertex, const TranslatedShader& pixel, std::string* vertexSource,
                    std::string* pixelSource, std::string* error);

} // namespace platform::gl
