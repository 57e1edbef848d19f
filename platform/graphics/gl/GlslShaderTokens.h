// The decoded form of a shader model 2 or 3 token stream: instructions with their destination and source
// parameters, already checked against the register files and limits of the shader's version.
#pragma once
#include "platform/graphics/gl/GlslTranslator.h"

namespace platform::gl {

// Register files as the tokens number them (type bits 28-30 and 11-12 of a parameter).
enum ShaderRegisterType : uint32_t {
    eShaderReg_Temp = 0,
    eShaderReg_Input = 1,
    eShaderReg_Const = 2,
    eShaderReg_AddrOrTexture = 3, // a0 in vertex shaders, t# in pixel shaders
    eShaderReg_RastOut = 4,       // oPos, oFog, oPts
    eShaderReg_AttrOut = 5,       // oD#
    eShaderReg_Output = 6,        // oT# (model 2), o# (vertex model 3)
    eShaderReg_ConstInt = 7,
    eShaderReg_ColorOut = 8,
    eShaderReg_DepthOut = 9,
    eShaderReg_Sampler = 10,
    eShaderReg_ConstBool = 14,
    eShaderReg_Loop = 15,
    eShaderReg_Misc = 17, // vPos, vFace
    eShaderRegisterTypeCount = 20,
};

inline constexpr uint32_t kRastOutPosition = 0;
inline constexpr uint32_t kRastOutFog = 1;
inline constexpr uint32_t kRastOutPointSize = 2;
inline constexpr uint32_t kMiscPosition = 0;
inline constexpr uint32_t kMiscFace = 1;

enum ShaderOpcode : uint32_t {
    eOp_Nop = 0,
    eOp_Mov = 1,
    eOp_Add = 2,
    eOp_Sub = 3,
    eOp_Mad = 4,
    eOp_Mul = 5,
    eOp_Rcp = 6,
    eOp_Rsq = 7,
    eOp_Dp3 = 8,
    eOp_Dp4 = 9,
    eOp_Min = 10,
    eOp_Max = 11,
    eOp_Slt = 12,
    eOp_Sge = 13,
    eOp_Exp = 14,
    eOp_Log = 15,
    eOp_Lit = 16,
    eOp_Dst = 17,
    eOp_Lrp = 18,
    eOp_Frc = 19,
    eOp_M4x4 = 20,
    eOp_M4x3 = 21,
    eOp_M3x4 = 22,
    eOp_M3x3 = 23,
    eOp_M3x2 = 24,
    eOp_Dcl = 31,
    eOp_Pow = 32,
    eOp_Crs = 33,
    eOp_Sgn = 34,
    eOp_Abs = 35,
    eOp_Nrm = 36,
    eOp_SinCos = 37,
    eOp_Mova = 46,
    eOp_DefB = 47,
    eOp_DefI = 48,
    eOp_TexKill = 65,
    eOp_Tex = 66, // control: 0 texld, 1 texldp, 2 texldb
    eOp_ExpP = 78,
    eOp_LogP = 79,
    eOp_Def = 81,
    eOp_Cmp = 88,
    eOp_Dp2Add = 90,
    eOp_Dsx = 91,
    eOp_Dsy = 92,
    eOp_TexLdl = 95,
    eOp_Comment = 0xFFFE,
    eOp_End = 0xFFFF,
};

inline constexpr uint32_t kTexControlProject = 1;
inline constexpr uint32_t kTexControlBias = 2;

enum ShaderSourceModifier : uint32_t {
    eSrcMod_None = 0,
    eSrcMod_Neg = 1,
    eSrcMod_Bias = 2,
    eSrcMod_BiasNeg = 3,
    eSrcMod_Sign = 4, // _bx2
    eSrcMod_SignNeg = 5,
    eSrcMod_Comp = 6, // 1-x
    eSrcMod_X2 = 7,
    eSrcMod_X2Neg = 8,
    eSrcMod_Abs = 11,
    eSrcMod_AbsNeg = 12,
};

// Result modifier bits of a destination parameter.
inline constexpr uint32_t kResultSaturate = 1;
inline constexpr uint32_t kResultPartialPrecision = 2;
inline constexpr uint32_t kResultCentroid = 4;

// Sampler types of a sampler declaration (bits 27-30 of its declaration token).
inline constexpr uint8_t kSamplerType2D = 2;
inline constexpr uint8_t kSamplerTypeCube = 3;
inline constexpr uint8_t kSamplerTypeVolume = 4;

// Declaration usages (bits 0-4 of a declaration token), the names varyings are linked by.
enum ShaderUsage : uint8_t {
    eUsage_Position = 0,
    eUsage_PointSize = 4,
    eUsage_TexCoord = 5,
    eUsage_Color = 10,
    eUsage_Fog = 11,
    eShaderUsageCount = 14,
};
const char* ShaderUsageName(uint32_t usage);

inline constexpr uint32_t kMaxUsageIndex = 15;
inline constexpr uint32_t kPixelColorOutputs = 4; // oC0..oC3

// The files the writer tracks register by register are no larger than this (constants are not tracked).
inline constexpr uint32_t kMaxTrackedRegisters = 32;

inline constexpr uint32_t kIdentitySwizzle = 0xE4; // x y z w
inline constexpr uint32_t kFullWriteMask = 0xF;

struct ShaderDestination {
    uint32_t mType = 0;
    uint32_t mNumber = 0;
    uint32_t mWriteMask = kFullWriteMask; // bit n: component n
    uint32_t mResultModifiers = 0;
};

struct ShaderSource {
    uint32_t mType = 0;
    uint32_t mNumber = 0;
    uint32_t mSwizzle = kIdentitySwizzle; // two bits per component, x first
    uint32_t mModifier = eSrcMod_None;
    bool mbRelative = false; // c[a0.<mAddressComponent> + mNumber]
    uint32_t mAddressComponent = 0;
};

inline constexpr uint32_t kMaxShaderSources = 3;

struct ShaderInstruction {
    uint32_t mOpcode = 0;
    uint32_t mControl = 0;
    bool mbHasDestination = false;
    ShaderDestination mDestination;
    uint32_t mSourceCount = 0;
    ShaderSource mSources[kMaxShaderSources];
    uint32_t mUsage = 0; // dcl of an input or output: its usage and usage index
    uint32_t mUsageIndex = 0;
    uint8_t mSamplerType = 0; // dcl of a sampler: kSamplerType2D, Cube or Volume
    uint32_t mValues[4] = {}; // def: the four values as stored
};

struct ShaderProgram {
    ShaderStage mStage = ShaderStage::Vertex;
    uint32_t mMajor = 0;
    uint32_t mMinor = 0;
    std::vector<ShaderInstruction> mInstructions;
};

// Most instructions one shader may hold, declarations included: far above what a model 3 shader can
// run, so only damaged code meets it.
inline constexpr size_t kMaxShaderInstructions = 32768;

// Registers the second operand of a matrix instruction spans (m4x3: 3); 0 for other instructions.
uint32_t MatrixRows(uint32_t opcode);

// How many registers of a type the shader's version has (0: the type does not exist there).
uint32_t ShaderRegisterCount(ShaderStage stage, uint32_t major, uint32_t type);

// Decodes and checks a token stream; on failure answers false with the reason in *error.
bool DecodeShaderTokens(const void* byteCode, size_t byteSize, ShaderProgram* out, std::string* error);

} // namespace platform::gl
