// Operands as GLSL expressions: register names, swizzles, source modifiers, relative constants, and the
// masked, saturated assignment of a result.
#include "platform/graphics/gl/GlslEmit.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace platform::gl {

namespace {

// Builds the GLSL text for instruction operands. GlslRegister turns a register type and number
// into a name, GlslSource adds relative addressing, swizzle and modifier to it, and GlslAssign
// stores a finished vec4 expression under the write mask. GlslSource also records in the shader's
// mHelpers that relative constants are used, so that set is complete only once the last
// instruction has been emitted.
constexpr char kComponents[] = "xyzw";

// Mask 0x5 gives ".xz". Zero would give a lone ".", which is not GLSL, so GlslAssign returns
// before calling this with an empty mask.
std::string Mask(uint32_t mask) {
    std::string s = ".";
    for (uint32_t i = 0; i < 4; ++i)
        if (mask & (1u << i))
            s += kComponents[i];
    return s;
}

} // namespace

std::string GlslSwizzle(uint32_t swizzle) {
    std::string s = ".";
    // Component i is picked by bits 2i and 2i+1: 0xE4 gives ".xyzw", 0x1B gives ".wzyx" and 0x00
    // gives ".xxxx".
    for (uint32_t i = 0; i < 4; ++i)
        s += kComponents[swizzle >> (2 * i) & 3];
    return s;
}

std::string GlslVaryingName(uint32_t usage, uint32_t usageIndex) {
    return std::string("cv_v_") + ShaderUsageName(usage) + std::to_string(usageIndex);
}

const char* GlslVaryingDefault(uint32_t usage, uint32_t usageIndex) {
    // An unwritten diffuse colour is opaque white, as for vertices without one; everything else,
    // specular included, reads zero.
    return usage == eUsage_Color && usageIndex == 0 ? "vec4(1.0)" : "vec4(0.0)";
}

std::string GlslFloat(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    char text[48];
    if (std::isfinite(f)) {
        // Nine significant digits are enough to tell any two floats apart; 0.1f prints as
        // 0.100000001.
        std::snprintf(text, sizeof text, "%.9g", double(f));
        std::string s = text;
        // A whole number prints without a point, and "1" would be an int literal in GLSL, so it
        // becomes "1.0". A form such as "1e+10" is already a float.
        if (s.find_first_of(".e") == std::string::npos)
            s += ".0";
        float back = 0;
        // Comparing bytes rather than values keeps the sign of zero: -0.0 must come back as -0.0,
        // though the two zeros compare equal.
        if (std::sscanf(s.c_str(), "%f", &back) == 1 && std::memcmp(&back, &f, sizeof f) == 0)
            return s;
    }
    // Infinities, NaNs and anything the decimal form would not give back bit for bit.
    std::snprintf(text, sizeof text, "uintBitsToFloat(0x%08Xu)", unsigned(bits));
    return text;
}

std::string GlslRegister(const GlslShader& shader, uint32_t type, uint32_t number) {
    const std::string n = std::to_string(number);
    switch (type) {
    case eShaderReg_Temp:
        return "r" + n;
    case eShaderReg_Input:
        return (shader.mbVertex ? "cv_in" : "v") + n;
    case eShaderReg_Const:
        // A defined constant wins over the uniform array.
        if (number < shader.mDefinition.size() && shader.mDefinition[number] >= 0)
            return "cv_d" + n;
        return (shader.mbVertex ? "cv_vc[" : "cv_pc[") + n + "]";
    case eShaderReg_AddrOrTexture:
        return (shader.mbVertex ? "a" : "t") + n;
    case eShaderReg_RastOut:
        return number == kRastOutPosition ? "oPos" : number == kRastOutFog ? "oFog" : "oPts";
    case eShaderReg_AttrOut:
        return "oD" + n;
    case eShaderReg_Output:
        // Model 3 vertex shaders have one general output file, while in model 2 the same register
        // type holds the texture coordinate outputs.
        return (shader.mpProgram->mMajor == 3 ? "o" : "oT") + n;
    case eShaderReg_ColorOut:
        return "oC" + n;
    case eShaderReg_DepthOut:
        return "oDepth";
    case eShaderReg_Misc:
        return number == kMiscPosition ? "vPos" : "vFace";
    case eShaderReg_Sampler:
        return (shader.mbVertex ? "cv_vs" : "cv_s") + n;
    default:
        return "vec4(0.0)"; // the decoder lets no other file through
    }
}

std::string GlslSource(GlslShader& shader, const ShaderSource& source, uint32_t rowOffset) {
    std::string value;
    if (source.mbRelative) {
        shader.mHelpers |= eHelper_RelativeConst;
        // The register is known only at run time, so the lookup of defined constants in
        // GlslRegister is bypassed here. Base 5 with a0.x and rowOffset 2 gives "cv_const(a0.x +
        // 7)".
        value = "cv_const(a0." + std::string(1, kComponents[source.mAddressComponent]) + " + " +
                std::to_string(source.mNumber + rowOffset) + ")";
    } else {
        value = GlslRegister(shader, source.mType, source.mNumber + rowOffset);
    }
    if (source.mSwizzle != kIdentitySwizzle)
        value += GlslSwizzle(source.mSwizzle);
    // The modifier applies after the swizzle. Each modified form is parenthesised or a call,
    // because callers append ".w" or ".xyz" to the result: "(-r0).w" rather than "-r0.w".
    switch (source.mModifier) {
    case eSrcMod_Neg:
        return "(-" + value + ")";
    case eSrcMod_Bias:
        return "(" + value + " - 0.5)";
    case eSrcMod_BiasNeg:
        return "(0.5 - " + value + ")";
    case eSrcMod_Sign:
        return "(2.0 * " + value + " - 1.0)";
    case eSrcMod_SignNeg:
        return "(1.0 - 2.0 * " + value + ")";
    case eSrcMod_Comp:
        return "(1.0 - " + value + ")";
    case eSrcMod_X2:
        return "(2.0 * " + value + ")";
    case eSrcMod_X2Neg:
        return "(-2.0 * " + value + ")";
    case eSrcMod_Abs:
        return "abs(" + value + ")";
    case eSrcMod_AbsNeg:
        return "(-abs(" + value + "))";
    default:
        return value;
    }
}

std::string GlslAssign(const GlslShader& shader, const ShaderDestination& destination,
                       const std::string& value, uint32_t allowedMask) {
    // allowedMask drops components the instruction does not produce. A cross product allows 0x7,
    // so one that writes only w (0x8) leaves no mask and no statement.
    const uint32_t mask = destination.mWriteMask & allowedMask;
    if (mask == 0)
        return {};
    const std::string name = GlslRegister(shader, destination.mType, destination.mNumber);
    std::string result = value;
    if (destination.mType == eShaderReg_AddrOrTexture && shader.mbVertex) {
        // mova rounds to the nearest integer, halves upwards.
        result = "ivec4(floor((" + value + ") + 0.5))";
    } else if (destination.mResultModifiers & kResultSaturate) {
        result = "clamp(" + value + ", 0.0, 1.0)";
    }
    const std::string m = mask == kFullWriteMask ? std::string() : Mask(mask);
    // The mask is put on both sides so that the component counts agree: mask 0x5 on r1 gives
    // "r1.xz = (value).xz;". The value must therefore be a full vec4.
    return "    " + name + m + " = (" + result + ")" + m + ";\n";
}

} // namespace platform::gl
