// Instruction emission: each arithmetic and texture instruction as one GLSL assignment (or discard) with
// the results the shader models define, special values (reciprocal of zero, log of zero) included.
#include "platform/graphics/gl/GlslEmit.h"

namespace platform::gl {

namespace {

// Scalar instructions read the last component of the swizzled source: with the replicate swizzle
// they require that is the one named, and without one it is w, as the vertex models always read.
std::string Scalar(const std::string& vec) {
    return vec + ".w";
}

std::string Replicate(const std::string& scalar) {
    return "vec4(" + scalar + ")";
}

// The matrix instructions: a dot product of src0 (three or four components) with each of the
// consecutive registers from src1.
bool Matrix(GlslShader& shader, const ShaderInstruction& in, std::string& body, std::string* error) {
    const ShaderSource& rows = in.mSources[1];
    const uint32_t rowCount = MatrixRows(in.mOpcode);
    const uint32_t width = in.mOpcode == eOp_M4x4 || in.mOpcode == eOp_M4x3 ? 4 : 3;
    const uint32_t count =
        ShaderRegisterCount(shader.mpProgram->mStage, shader.mpProgram->mMajor, rows.mType);
    if (!rows.mbRelative && rows.mNumber + rowCount > count) {
        if (error)
            *error = "a matrix instruction reads past the end of its register file";
        return false;
    }
    const std::string v = GlslSource(shader, in.mSources[0]);
    const std::string cut = width == 3 ? ".xyz" : "";
    std::string value = "vec4(";
    for (uint32_t row = 0; row < 4; ++row) {
        if (row)
            value += ", ";
        value += row < rowCount ? "dot(" + v + cut + ", " + GlslSource(shader, rows, row) + cut + ")" : "0.0";
    }
    value += ")";
    body += GlslAssign(shader, in.mDestination, value, (1u << rowCount) - 1);
    return true;
}

std::string SamplerCoordinates(uint8_t samplerType, const std::string& v) {
    return samplerType == kSamplerType2D ? v + ".xy" : v + ".xyz";
}

bool Texture(GlslShader& shader, const ShaderInstruction& in, std::string& body, std::string* error) {
    const ShaderSource& sampler = in.mSources[1];
    const uint8_t type = sampler.mNumber < kShaderSamplerCount ? shader.mSamplerTypes[sampler.mNumber] : 0;
    if (type == 0) {
        if (error)
            *error = "sampler s" + std::to_string(sampler.mNumber) + " is read without a declaration";
        return false;
    }
    const std::string name = GlslRegister(shader, eShaderReg_Sampler, sampler.mNumber);
    const std::string v = GlslSource(shader, in.mSources[0]);
    std::string value;
    if (in.mOpcode == eOp_TexLdl) {
        value = "textureLod(" + name + ", " + SamplerCoordinates(type, v) + ", " + v + ".w)";
    } else if (in.mControl == kTexControlProject) {
        // Every coordinate is divided by w, whatever the texture's kind.
        value = "texture(" + name + ", " + SamplerCoordinates(type, v) + " / " + v + ".w)";
    } else if (in.mControl == kTexControlBias) {
        value = "texture(" + name + ", " + SamplerCoordinates(type, v) + ", " + v + ".w)";
    } else {
        // Plain texld never projects in these models, whatever the stage's texture transform says.
        value = "texture(" + name + ", " + SamplerCoordinates(type, v) + ")";
    }
    // A model 3 sampler operand may swizzle the sample.
    if (sampler.mSwizzle != kIdentitySwizzle)
        value += GlslSwizzle(sampler.mSwizzle);
    body += GlslAssign(shader, in.mDestination, value);
    return true;
}

std::string TexKill(const GlslShader& shader, const ShaderDestination& d) {
    // The pixel is dropped when any component the operand names is below zero.
    const std::string name = GlslRegister(shader, d.mType, d.mNumber);
    std::string test;
    for (uint32_t i = 0; i < 4; ++i)
        if (d.mWriteMask & (1u << i)) {
            if (!test.empty())
                test += " || ";
            test += name + "." + "xyzw"[i] + " < 0.0";
        }
    return "    if (" + test + ")\n        discard;\n";
}

} // namespace

bool GlslInstruction(GlslShader& shader, const ShaderInstruction& in, std::string& body, std::string* error) {
    const ShaderDestination& d = in.mDestination;
    auto src = [&](uint32_t n) { return GlslSource(shader, in.mSources[n]); };
    std::string value;
    uint32_t allowed = kFullWriteMask;
    switch (in.mOpcode) {
    case eOp_Nop:
    case eOp_Dcl:
    case eOp_Def:
        return true;
    case eOp_Mov:
    case eOp_Mova:
        value = src(0);
        break;
    case eOp_Add:
        value = src(0) + " + " + src(1);
        break;
    case eOp_Sub:
        value = src(0) + " - " + src(1);
        break;
    case eOp_Mad:
        value = src(0) + " * " + src(1) + " + " + src(2);
        break;
    case eOp_Mul:
        value = src(0) + " * " + src(1);
        break;
    case eOp_Rcp:
        shader.mHelpers |= eHelper_Rcp;
        value = Replicate("cv_rcp(" + Scalar(src(0)) + ")");
        break;
    case eOp_Rsq:
        shader.mHelpers |= eHelper_Rsq;
        value = Replicate("cv_rsq(" + Scalar(src(0)) + ")");
        break;
    case eOp_Dp3:
        value = Replicate("dot(" + src(0) + ".xyz, " + src(1) + ".xyz)");
        break;
    case eOp_Dp4:
        value = Replicate("dot(" + src(0) + ", " + src(1) + ")");
        break;
    case eOp_Min:
        value = "min(" + src(0) + ", " + src(1) + ")";
        break;
    case eOp_Max:
        value = "max(" + src(0) + ", " + src(1) + ")";
        break;
    case eOp_Slt:
        value = "vec4(lessThan(" + src(0) + ", " + src(1) + "))";
        break;
    case eOp_Sge:
        value = "vec4(greaterThanEqual(" + src(0) + ", " + src(1) + "))";
        break;
    case eOp_Exp:
        value = Replicate("exp2(" + Scalar(src(0)) + ")");
        break;
    case eOp_Log:
        shader.mHelpers |= eHelper_Log;
        value = Replicate("cv_log(" + Scalar(src(0)) + ")");
        break;
    case eOp_ExpP:
        // Vertex shaders keep the four-part form (2^floor, fraction, reduced-precision 2^x, 1); pixel
        // shaders give the plain power.
        shader.mHelpers |= eHelper_ExpP;
        value =
            shader.mbVertex ? "cv_expp(" + Scalar(src(0)) + ")" : Replicate("exp2(" + Scalar(src(0)) + ")");
        break;
    case eOp_LogP:
        shader.mHelpers |= eHelper_LogP | eHelper_Log;
        value =
            shader.mbVertex ? "cv_logp(" + Scalar(src(0)) + ")" : Replicate("cv_log(" + Scalar(src(0)) + ")");
        break;
    case eOp_Lit:
        shader.mHelpers |= eHelper_Lit | eHelper_Pow | eHelper_Log;
        value = "cv_lit(" + src(0) + ")";
        break;
    case eOp_Dst:
        value = "vec4(1.0, " + src(0) + ".y * " + src(1) + ".y, " + src(0) + ".z, " + src(1) + ".w)";
        break;
    case eOp_Lrp:
        value = src(0) + " * (" + src(1) + " - " + src(2) + ") + " + src(2);
        break;
    case eOp_Frc:
        value = "fract(" + src(0) + ")";
        break;
    case eOp_M4x4:
    case eOp_M4x3:
    case eOp_M3x4:
    case eOp_M3x3:
    case eOp_M3x2:
        return Matrix(shader, in, body, error);
    case eOp_Pow:
        shader.mHelpers |= eHelper_Pow | eHelper_Log;
        value = Replicate("cv_pow(" + Scalar(src(0)) + ", " + Scalar(src(1)) + ")");
        break;
    case eOp_Crs:
        value = "vec4(cross(" + src(0) + ".xyz, " + src(1) + ".xyz), 0.0)";
        allowed = 0x7;
        break;
    case eOp_Sgn:
        value = "sign(" + src(0) + ")";
        break;
    case eOp_Abs:
        value = "abs(" + src(0) + ")";
        break;
    case eOp_Nrm:
        shader.mHelpers |= eHelper_Nrm;
        value = "cv_nrm(" + src(0) + ")";
        break;
    case eOp_SinCos:
        // Cosine in x, sine in y; z and w keep what they held.
        value = "vec4(cos(" + Scalar(src(0)) + "), sin(" + Scalar(src(0)) + "), 0.0, 0.0)";
        allowed = 0x3;
        break;
    case eOp_Cmp:
        value = "mix(" + src(2) + ", " + src(1) + ", greaterThanEqual(" + src(0) + ", vec4(0.0)))";
        break;
    case eOp_Dp2Add:
        value = Replicate("dot(" + src(0) + ".xy, " + src(1) + ".xy) + " + Scalar(src(2)));
        break;
    case eOp_Dsx:
        value = "dFdx(" + src(0) + ")";
        break;
    case eOp_Dsy:
        value = "dFdy(" + src(0) + ")";
        break;
    case eOp_TexKill:
        body += TexKill(shader, d);
        return true;
    case eOp_Tex:
    case eOp_TexLdl:
        return Texture(shader, in, body, error);
    default:
        if (error)
            *error = "instruction " + std::to_string(in.mOpcode) + " is not translated";
        return false;
    }
    body += GlslAssign(shader, d, value, allowed);
    return true;
}

} // namespace platform::gl
