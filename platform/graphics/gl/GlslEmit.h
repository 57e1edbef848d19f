// What the GLSL writer knows of one decoded shader (its declarations, definitions and the registers it
// touches), and the three steps that write its source: operands, instructions, declarations.
#pragma once
#include "platform/graphics/gl/GlslShaderTokens.h"

namespace platform::gl {

// A value passed between the stages, named by semantic: "cv_v_texcoord0".
struct GlslVarying {
    uint32_t mUsage = 0;
    uint32_t mUsageIndex = 0;
    uint32_t mRegisterType = 0;
    uint32_t mNumber = 0;
    uint32_t mWriteMask = kFullWriteMask;
    bool mbCentroid = false;
};

// Helper functions of the source, written only when an instruction needs them.
enum GlslHelper : uint32_t {
    eHelper_Rcp = 1u << 0,
    eHelper_Rsq = 1u << 1,
    eHelper_Log = 1u << 2,
    eHelper_Pow = 1u << 3,
    eHelper_Lit = 1u << 4,
    eHelper_ExpP = 1u << 5,
    eHelper_LogP = 1u << 6,
    eHelper_Nrm = 1u << 7,
    eHelper_RelativeConst = 1u << 8,
};

struct GlslShader {
    const ShaderProgram* mpProgram = nullptr;
    bool mbVertex = true;
    std::vector<int32_t> mDefinition; // per constant register: index of its def instruction, or -1
    uint32_t mRead[eShaderRegisterTypeCount] = {};    // bit n: register n read (files of up to 32)
    uint32_t mWritten[eShaderRegisterTypeCount] = {}; // bit n: register n written
    uint8_t mSamplerTypes[kShaderSamplerCount] = {};
    std::vector<GlslVarying> mInputs;  // vertex: attributes (usage per v#); pixel: semantics per input
    std::vector<GlslVarying> mOutputs; // vertex: semantics per output register
    uint32_t mHelpers = 0;
};

// The name every varying has in both stages.
std::string GlslVaryingName(uint32_t usage, uint32_t usageIndex);
// The value a pixel input holds when the vertex shader does not write it, as a GLSL vec4.
const char* GlslVaryingDefault(uint32_t usage, uint32_t usageIndex);
// ".xyzw" for a swizzle of the tokens (two bits per component, x first).
std::string GlslSwizzle(uint32_t swizzle);
// An exact GLSL literal of a float given by its bits.
std::string GlslFloat(uint32_t bits);

// Operands. A register's value as a vec4 expression; a source with its swizzle and modifier (register
// number moved on by rowOffset, for the matrix instructions); an assignment honouring mask and _sat.
std::string GlslRegister(const GlslShader& shader, uint32_t type, uint32_t number);
std::string GlslSource(GlslShader& shader, const ShaderSource& source, uint32_t rowOffset = 0);
std::string GlslAssign(const GlslShader& shader, const ShaderDestination& destination,
                       const std::string& value, uint32_t allowedMask = kFullWriteMask);

// Declarations: gathers what the instructions use; writes what comes before and after the body.
bool GlslScan(const ShaderProgram& program, GlslShader* shader, std::string* error);
std::string GlslPrologue(const GlslShader& shader);
std::string GlslEpilogue(const GlslShader& shader);

// One instruction's statements appended to body; false with a reason for what cannot be translated.
bool GlslInstruction(GlslShader& shader, const ShaderInstruction& instruction, std::string& body,
                     std::string* error);

} // namespace platform::gl
