// Token decoding: the version, each instruction's length and parameters, and every register number,
// type, modifier and relative address checked before the translator sees it.
#include "platform/graphics/gl/GlslShaderTokens.h"

#include <cstring>

namespace platform::gl {

namespace {

// Decodes shader byte code into a ShaderProgram and refuses whatever the translator cannot handle.
// DecodeShaderTokens starts a TokenReader, whose Run checks the version token and then steps from
// instruction to instruction by their length fields. Each instruction is parsed into a
// ShaderInstruction and checked against the opcode table and the register counts of its stage and
// version before it is appended. The stage and version must be stored first, since the later
// checks read them from the output. A failure ends decoding at once and leaves the instructions
// appended so far in the output.
constexpr uint32_t kVertexVersionTag = 0xFFFE;
constexpr uint32_t kPixelVersionTag = 0xFFFF;
constexpr uint32_t kOpcodeMask = 0xFFFF;
constexpr uint32_t kControlShift = 16;
constexpr uint32_t kControlMask = 0xFF;
constexpr uint32_t kLengthShift = 24;
constexpr uint32_t kLengthMask = 0xF;
constexpr uint32_t kPredicatedBit = 1u << 28;
constexpr uint32_t kCoissueBit = 1u << 30;
constexpr uint32_t kCommentLengthShift = 16;
constexpr uint32_t kCommentLengthMask = 0x7FFF;
// Set on parameter tokens and clear on instruction tokens, which lets Run notice when a length
// field has led it into the middle of an instruction. The raw values of a constant definition are
// the exception and may have any bits.
constexpr uint32_t kParameterBit = 0x80000000u;
constexpr uint32_t kRegisterNumberMask = 0x7FF;
constexpr uint32_t kRelativeBit = 0x2000;
constexpr uint32_t kWriteMaskShift = 16;
constexpr uint32_t kResultModifierShift = 20;
constexpr uint32_t kResultModifierMask = 0xF;
constexpr uint32_t kResultShiftShift = 24;
constexpr uint32_t kResultShiftMask = 0xF;
constexpr uint32_t kSwizzleShift = 16;
constexpr uint32_t kSourceModifierShift = 24;
constexpr uint32_t kSourceModifierMask = 0xF;
constexpr uint32_t kUsageMask = 0x1F;
constexpr uint32_t kUsageIndexShift = 16;
constexpr uint32_t kUsageIndexMask = 0xF;
constexpr uint32_t kSamplerTypeShift = 27;
constexpr uint32_t kSamplerTypeMask = 0xF;

// Indexed by usage number, so the order must follow the usage enumeration. These names become part
// of the varying names, such as "cv_v_texcoord0", which have to agree between the two stages.
constexpr const char* kUsageNames[eShaderUsageCount] = {
    "position", "blendweight", "blendindices", "normal", "psize", "texcoord", "tangent",
    "binormal", "tessfactor",  "positiont",    "color",  "fog",   "depth",    "sample"};

// What an arithmetic or texture instruction takes. Vertex/pixel: where it exists.
struct OpcodeInfo {
    uint32_t mOpcode;
    const char* mpName;
    uint8_t mSources;    // model 2
    uint8_t mSources3;   // model 3
    uint8_t mAltSources; // another accepted count (sgn's short form), or the same
    bool mbVertex;
    bool mbPixel;
};

// The counts exclude the destination. texkill has no sources because its one register is parsed as
// a destination, and the texture instructions count their sampler as the second source.
constexpr OpcodeInfo kOpcodes[] = {
    {eOp_Nop, "nop", 0, 0, 0, true, true},          {eOp_Mov, "mov", 1, 1, 1, true, true},
    {eOp_Add, "add", 2, 2, 2, true, true},          {eOp_Sub, "sub", 2, 2, 2, true, true},
    {eOp_Mad, "mad", 3, 3, 3, true, true},          {eOp_Mul, "mul", 2, 2, 2, true, true},
    {eOp_Rcp, "rcp", 1, 1, 1, true, true},          {eOp_Rsq, "rsq", 1, 1, 1, true, true},
    {eOp_Dp3, "dp3", 2, 2, 2, true, true},          {eOp_Dp4, "dp4", 2, 2, 2, true, true},
    {eOp_Min, "min", 2, 2, 2, true, true},          {eOp_Max, "max", 2, 2, 2, true, true},
    {eOp_Slt, "slt", 2, 2, 2, true, true},          {eOp_Sge, "sge", 2, 2, 2, true, true},
    {eOp_Exp, "exp", 1, 1, 1, true, true},          {eOp_Log, "log", 1, 1, 1, true, true},
    {eOp_Lit, "lit", 1, 1, 1, true, true},          {eOp_Dst, "dst", 2, 2, 2, true, true},
    {eOp_Lrp, "lrp", 3, 3, 3, true, true},          {eOp_Frc, "frc", 1, 1, 1, true, true},
    {eOp_M4x4, "m4x4", 2, 2, 2, true, true},        {eOp_M4x3, "m4x3", 2, 2, 2, true, true},
    {eOp_M3x4, "m3x4", 2, 2, 2, true, true},        {eOp_M3x3, "m3x3", 2, 2, 2, true, true},
    {eOp_M3x2, "m3x2", 2, 2, 2, true, true},        {eOp_Pow, "pow", 2, 2, 2, true, true},
    {eOp_Crs, "crs", 2, 2, 2, true, true},          {eOp_Sgn, "sgn", 3, 3, 1, true, true},
    {eOp_Abs, "abs", 1, 1, 1, true, true},          {eOp_Nrm, "nrm", 1, 1, 1, true, true},
    {eOp_SinCos, "sincos", 3, 1, 3, true, true},    {eOp_Mova, "mova", 1, 1, 1, true, false},
    {eOp_TexKill, "texkill", 0, 0, 0, false, true}, {eOp_Tex, "texld", 2, 2, 2, false, true},
    {eOp_ExpP, "expp", 1, 1, 1, true, true},        {eOp_LogP, "logp", 1, 1, 1, true, true},
    {eOp_Cmp, "cmp", 3, 3, 3, true, true},          {eOp_Dp2Add, "dp2add", 3, 3, 3, true, true},
    {eOp_Dsx, "dsx", 1, 1, 1, false, true},         {eOp_Dsy, "dsy", 1, 1, 1, false, true},
    {eOp_TexLdl, "texldl", 2, 2, 2, true, true},
};

// Null means the instruction is refused. Declarations and constant definitions are not in the
// table, so Instruction has to deal with them before it looks here.
const OpcodeInfo* FindOpcode(uint32_t opcode) {
    for (const OpcodeInfo& info : kOpcodes)
        if (info.mOpcode == opcode)
            return &info;
    return nullptr;
}

// The five-bit type is split across the token: its low three bits are bits 28 to 30 and its high
// two are bits 11 and 12. For 0xA0000800 that is 2 | 8 = 10.
uint32_t RegisterType(uint32_t token) {
    return (token >> 28 & 0x7) | (token >> 8 & 0x18);
}

// Borrows the byte code, the output and the error string for one decoding pass. mAt stays on the
// instruction token while its parameters are read through a separate index, so an error names the
// token where the instruction starts.
class TokenReader {
public:
    TokenReader(const void* byteCode, size_t byteSize, ShaderProgram* out, std::string* error)
        : mpBytes(static_cast<const uint8_t*>(byteCode)), mCount(byteSize / 4), mpOut(out), mpError(error) {}

    bool Run(size_t byteSize);

private:
    // Returns false in every case, so a check can report and leave in one statement. The message
    // is replaced, not appended to, so the last failure reported is the one the caller sees.
    bool Fail(const std::string& why) {
        if (mpError)
            *mpError = "token " + std::to_string(mAt) + ": " + why;
        return false;
    }
    // Copying bytes means the code need not be aligned to four bytes. The index is not checked
    // here; callers keep it below mCount.
    uint32_t Token(size_t i) const {
        uint32_t t;
        std::memcpy(&t, mpBytes + i * 4, 4); // little-endian tokens on a little-endian host
        return t;
    }
    bool Instruction(uint32_t token, size_t end);
    bool Destination(size_t& i, size_t end, ShaderDestination& d);
    bool Source(size_t& i, size_t end, ShaderSource& s);
    bool CheckRegister(uint32_t type, uint32_t number, const char* role);
    bool CheckDestination(const ShaderInstruction& in);
    bool CheckSources(const ShaderInstruction& in);

    const uint8_t* mpBytes;
    size_t mCount;
    size_t mAt = 0;
    ShaderProgram* mpOut;
    std::string* mpError;
};

bool TokenReader::Run(size_t byteSize) {
    // The byte size is tested here because mCount was already rounded down: 10 bytes would
    // otherwise pass as 2 tokens.
    if (!mpBytes || byteSize % 4 != 0)
        return Fail("the code is not a whole number of 32-bit tokens");
    if (mCount < 2)
        return Fail("too short for a version and an end token");
    const uint32_t version = Token(0);
    // 0xFFFE0300 splits into tag 0xFFFE, major 3 and minor 0, a vs_3_0 shader.
    const uint32_t tag = version >> 16, major = version >> 8 & 0xFF, minor = version & 0xFF;
    if ((tag != kVertexVersionTag && tag != kPixelVersionTag) || (major != 2 && major != 3) || minor != 0)
        return Fail("unsupported version token " + std::to_string(version) +
                    " (vs_2_0, vs_3_0, ps_2_0 and ps_3_0 are translated)");
    mpOut->mStage = tag == kVertexVersionTag ? ShaderStage::Vertex : ShaderStage::Pixel;
    mpOut->mMajor = major;
    mpOut->mMinor = minor;
    mpOut->mInstructions.clear();
    for (mAt = 1; mAt < mCount;) {
        const uint32_t token = Token(mAt);
        const uint32_t opcode = token & kOpcodeMask;
        // The whole token has to match, not only its opcode half.
        if (opcode == eOp_End && token == eOp_End)
            return true; // anything after the end token is not code
        // Comments are handled before the general path because their length field has 15 bits, not
        // 4. A length of 2 moves mAt on by 3, the comment token included.
        if (opcode == eOp_Comment) {
            const size_t length = token >> kCommentLengthShift & kCommentLengthMask;
            if (token & kParameterBit || length > mCount - mAt - 1)
                return Fail("a comment runs past the end of the code");
            mAt += 1 + length;
            continue;
        }
        if (token & kParameterBit)
            return Fail("a parameter token where an instruction was expected");
        const size_t length = token >> kLengthShift & kLengthMask;
        // mAt is below mCount here, so the subtraction cannot wrap; it gives the number of tokens
        // after this one. Passing this test is what keeps the later parameter reads inside the
        // code.
        if (length > mCount - mAt - 1)
            return Fail("an instruction runs past the end of the code");
        // Counts stored instructions only; comments and the integer and boolean definitions do not
        // use up the limit.
        if (mpOut->mInstructions.size() >= kMaxShaderInstructions)
            return Fail("more than " + std::to_string(kMaxShaderInstructions) + " instructions");
        // The second argument is the index just past the last parameter. Instruction consumes
        // exactly that many tokens or fails, so the step below lands on the next instruction.
        if (!Instruction(token, mAt + 1 + length))
            return false;
        mAt += 1 + length;
    }
    return Fail("no end token");
}

bool TokenReader::Instruction(uint32_t token, size_t end) {
    const uint32_t opcode = token & kOpcodeMask;
    ShaderInstruction in;
    in.mOpcode = opcode;
    in.mControl = token >> kControlShift & kControlMask;
    if (token & (kPredicatedBit | kCoissueBit))
        return Fail("predicated and co-issued instructions are not translated");
    const bool vertex = mpOut->mStage == ShaderStage::Vertex;
    size_t i = mAt + 1;
    if (opcode == eOp_Dcl) {
        // The two tokens are the usage or sampler type, then the register declared. At this point
        // end - i equals the instruction's length field.
        if (end - i != 2)
            return Fail("dcl takes two parameter tokens");
        const uint32_t declaration = Token(i++);
        if (!(declaration & kParameterBit) || !Destination(i, end, in.mDestination))
            return Fail("a bad declaration");
        in.mbHasDestination = true;
        const ShaderDestination& d = in.mDestination;
        if (!CheckRegister(d.mType, d.mNumber, "declared"))
            return false;
        const bool sampler = d.mType == eShaderReg_Sampler;
        const uint32_t samplerType = declaration >> kSamplerTypeShift & kSamplerTypeMask;
        in.mSamplerType = uint8_t(sampler ? samplerType : 0);
        in.mUsage = declaration & kUsageMask;
        in.mUsageIndex = declaration >> kUsageIndexShift & kUsageIndexMask;
        if (sampler && samplerType != kSamplerType2D && samplerType != kSamplerTypeCube &&
            samplerType != kSamplerTypeVolume)
            return Fail("sampler s" + std::to_string(d.mNumber) + " has an unknown type");
        if (!sampler && in.mUsage >= eShaderUsageCount)
            return Fail("an unknown declaration usage");
        // The mask says which components an input or output carries; a sampler's has no meaning.
        if (!sampler && d.mWriteMask == 0)
            return Fail("a declaration of no component");
        // Registers whose usage and index carry meaning: vertex inputs in both models, and the
        // pixel inputs and vertex outputs of model 3, where stages are linked by semantic.
        const bool usageDeclared = (d.mType == eShaderReg_Input && (vertex || mpOut->mMajor == 3)) ||
                                   (d.mType == eShaderReg_Output && vertex && mpOut->mMajor == 3);
        // Pixel registers that may also be declared. This is what admits the v# and t# inputs of
        // ps_2_0 and the position and face registers of ps_3_0.
        const bool plain = (d.mType == eShaderReg_Input || d.mType == eShaderReg_AddrOrTexture ||
                            d.mType == eShaderReg_Misc) &&
                           !vertex;
        if (!sampler && !usageDeclared && !plain)
            return Fail("a declaration of a register that takes none");
        // Stored without going through CheckDestination, which would refuse an input or a sampler
        // because neither can be written.
        mpOut->mInstructions.push_back(in);
        return true;
    }
    if (opcode == eOp_Def || opcode == eOp_DefI || opcode == eOp_DefB) {
        // A boolean definition carries one value and the others four, so with the destination
        // their lengths are 2 and 5.
        const size_t values = opcode == eOp_DefB ? 1 : 4;
        if (end - i != 1 + values || !Destination(i, end, in.mDestination))
            return Fail("a bad constant definition");
        const uint32_t wanted = opcode == eOp_Def    ? eShaderReg_Const
                                : opcode == eOp_DefI ? eShaderReg_ConstInt
                                                     : eShaderReg_ConstBool;
        if (in.mDestination.mType != wanted || !CheckRegister(wanted, in.mDestination.mNumber, "defined"))
            return Fail("a definition of a register that is not its constant file");
        // The values are kept as raw bits and their top bit is not tested: a negative float has it
        // set and a positive one does not. GlslFloat later takes such bits to write an exact
        // literal.
        for (size_t v = 0; v < values; ++v)
            in.mValues[v] = Token(i++);
        in.mbHasDestination = true;
        // Integer and boolean constants only steer loops and branches, which are not translated: kept
        // out of the program.
        if (opcode == eOp_Def)
            mpOut->mInstructions.push_back(in);
        return true;
    }
    const OpcodeInfo* info = FindOpcode(opcode);
    if (!info)
        return Fail("unknown or untranslated instruction " + std::to_string(opcode));
    if (!(vertex ? info->mbVertex : info->mbPixel))
        return Fail(std::string(info->mpName) + " does not exist in " + (vertex ? "vertex" : "pixel") +
                    " shaders");
    // Only texld uses the control field, for its plain, projected and biased forms, and it exists
    // only in pixel shaders. texldl needs model 3, and any other instruction must have a zero
    // control.
    if ((opcode == eOp_Tex && (vertex || in.mControl > kTexControlBias)) ||
        (opcode == eOp_TexLdl && mpOut->mMajor < 3) || (opcode != eOp_Tex && in.mControl != 0))
        return Fail(std::string(info->mpName) + " with a control this version does not have");
    if (opcode != eOp_Nop) {
        // texkill names its register the way a destination does.
        if (i >= end || !Destination(i, end, in.mDestination))
            return Fail(std::string(info->mpName) + " lacks its destination");
        in.mbHasDestination = true;
    }
    // The number of sources is not stored in the token, so they are read until the instruction's
    // length is used up. A relative source takes two tokens, so the token count alone would not
    // give it.
    while (i < end) {
        // The count is tested first, so that Source is never handed an element past the end of
        // mSources.
        if (in.mSourceCount == kMaxShaderSources || !Source(i, end, in.mSources[in.mSourceCount]))
            return Fail(std::string(info->mpName) + " has bad source parameters");
        ++in.mSourceCount;
    }
    const uint32_t sources = mpOut->mMajor == 3 ? info->mSources3 : info->mSources;
    // For sincos the table holds 3, 1 and 3: model 2 takes three sources, model 3 takes one or
    // three. For sgn it holds 3, 3 and 1, so both models take either.
    if (in.mSourceCount != sources && in.mSourceCount != info->mAltSources)
        return Fail(std::string(info->mpName) + " takes " + std::to_string(sources) + " sources, not " +
                    std::to_string(in.mSourceCount));
    // Register checks come after parsing because they depend on the opcode and on the position of
    // each source. Only an instruction that passes both is appended.
    if (!CheckDestination(in) || !CheckSources(in))
        return false;
    mpOut->mInstructions.push_back(in);
    return true;
}

// Reads one token and moves i past it. It returns false without a message, leaving the caller to
// say which instruction was at fault. 0x800F0001 gives type 0, number 1 and the full mask 0xF.
bool TokenReader::Destination(size_t& i, size_t end, ShaderDestination& d) {
    if (i >= end)
        return false;
    const uint32_t t = Token(i++);
    // A relative destination is refused, since GlslAssign has no way to write to an indexed
    // register.
    if (!(t & kParameterBit) || (t & kRelativeBit))
        return false;
    d.mType = RegisterType(t);
    d.mNumber = t & kRegisterNumberMask;
    d.mWriteMask = t >> kWriteMaskShift & kFullWriteMask;
    d.mResultModifiers = t >> kResultModifierShift & kResultModifierMask;
    // Result shifts belong to model 1 pixel shaders; the fourth modifier bit is undefined.
    return (t >> kResultShiftShift & kResultShiftMask) == 0 && d.mResultModifiers < 8;
}

// Reads one token, or two when the source is relative, and moves i past them. Like Destination it
// leaves the error message to its caller.
bool TokenReader::Source(size_t& i, size_t end, ShaderSource& s) {
    if (i >= end)
        return false;
    const uint32_t t = Token(i++);
    if (!(t & kParameterBit))
        return false;
    s.mType = RegisterType(t);
    s.mNumber = t & kRegisterNumberMask;
    s.mSwizzle = t >> kSwizzleShift & 0xFF;
    s.mModifier = t >> kSourceModifierShift & kSourceModifierMask;
    // Unlisted modifiers have to be stopped here: GlslSource returns the plain value for one it
    // does not know, which would silently change the result.
    switch (s.mModifier) {
    case eSrcMod_None:
    case eSrcMod_Neg:
    case eSrcMod_Bias:
    case eSrcMod_BiasNeg:
    case eSrcMod_Sign:
    case eSrcMod_SignNeg:
    case eSrcMod_Comp:
    case eSrcMod_X2:
    case eSrcMod_X2Neg:
    case eSrcMod_Abs:
    case eSrcMod_AbsNeg:
        break;
    default:
        return false;
    }
    s.mbRelative = (t & kRelativeBit) != 0;
    if (s.mbRelative) {
        // Only constants are addressed relatively, through a0, and only in vertex shaders.
        if (i >= end)
            return false;
        const uint32_t a = Token(i++);
        // The address token has a swizzle too, but only its first selector counts: 0 uses a0.x and
        // 3 uses a0.w.
        const uint32_t component = a >> kSwizzleShift & 0x3;
        if (!(a & kParameterBit) || RegisterType(a) != eShaderReg_AddrOrTexture ||
            (a & kRegisterNumberMask) != 0 || mpOut->mStage != ShaderStage::Vertex ||
            s.mType != eShaderReg_Const)
            return false;
        s.mAddressComponent = component;
    }
    return true;
}

// A count of zero means the register type does not exist in this stage and version, so every
// number fails and the message says so instead of calling it out of range.
bool TokenReader::CheckRegister(uint32_t type, uint32_t number, const char* role) {
    const uint32_t count = ShaderRegisterCount(mpOut->mStage, mpOut->mMajor, type);
    if (number < count)
        return true;
    return Fail(std::string("register ") + std::to_string(number) + " of type " + std::to_string(type) +
                (count ? " is out of range" : " does not exist in this version") + " (" + role + ")");
}

bool TokenReader::CheckDestination(const ShaderInstruction& in) {
    const ShaderDestination& d = in.mDestination;
    // Only nop gets here without a destination.
    if (!in.mbHasDestination)
        return true;
    if (!CheckRegister(d.mType, d.mNumber, "written"))
        return false;
    // An empty mask on texkill would otherwise produce an if statement with no condition.
    if (d.mWriteMask == 0)
        return Fail("an empty write mask");
    const bool vertex = mpOut->mStage == ShaderStage::Vertex;
    // Starts out false, so inputs, constants, samplers and other types without a case below are
    // refused.
    bool writable = false;
    switch (d.mType) {
    case eShaderReg_Temp:
        writable = true;
        break;
    case eShaderReg_AddrOrTexture:
        // The address register can be set only by mova. In pixel shaders the same type is a
        // texture coordinate, which texkill names in its destination but only tests.
        writable = vertex ? in.mOpcode == eOp_Mova : in.mOpcode == eOp_TexKill;
        break;
    case eShaderReg_RastOut:
    case eShaderReg_AttrOut:
    case eShaderReg_Output:
        writable = vertex;
        break;
    case eShaderReg_ColorOut:
    case eShaderReg_DepthOut:
        writable = !vertex;
        break;
    default:
        break;
    }
    // The other half of the mova rule: the switch keeps other instructions away from a0, and this
    // keeps mova away from temporaries and outputs.
    if (in.mOpcode == eOp_Mova && d.mType != eShaderReg_AddrOrTexture)
        writable = false;
    // texkill reads its register, so the outputs that the switch accepts for pixel shaders have to
    // be ruled out again.
    if (in.mOpcode == eOp_TexKill && d.mType != eShaderReg_Temp && d.mType != eShaderReg_AddrOrTexture)
        writable = false;
    if (!writable)
        return Fail("a register of type " + std::to_string(d.mType) + " cannot be written here");
    return true;
}

bool TokenReader::CheckSources(const ShaderInstruction& in) {
    const bool vertex = mpOut->mStage == ShaderStage::Vertex;
    const bool texture = in.mOpcode == eOp_Tex || in.mOpcode == eOp_TexLdl;
    for (uint32_t n = 0; n < in.mSourceCount; ++n) {
        const ShaderSource& s = in.mSources[n];
        // A relative constant is checked here at its base; the shader reads zero past the file's end.
        if (!CheckRegister(s.mType, s.mNumber, "read"))
            return false;
        const bool wantSampler = texture && n == 1;
        // One comparison covers both mistakes: a texture instruction whose second source is not a
        // sampler, and a sampler anywhere else.
        if ((s.mType == eShaderReg_Sampler) != wantSampler)
            return Fail(wantSampler ? "a texture read from a register that is not a sampler"
                                    : "a sampler read as a value");
        bool readable = false;
        // Outputs and the integer and boolean constants fall to the default and cannot be read.
        switch (s.mType) {
        case eShaderReg_Temp:
        case eShaderReg_Input:
        case eShaderReg_Const:
        case eShaderReg_Sampler:
            readable = true;
            break;
        case eShaderReg_AddrOrTexture:
            readable = !vertex; // t#; a0 is read only through relative addressing
            break;
        case eShaderReg_Misc:
            readable = !vertex;
            break;
        default:
            break;
        }
        if (!readable)
            return Fail("a register of type " + std::to_string(s.mType) + " cannot be read");
    }
    return true;
}

} // namespace

const char* ShaderUsageName(uint32_t usage) {
    return usage < eShaderUsageCount ? kUsageNames[usage] : "unknown";
}

// The second digit of the name is the number of rows and the first the width of each dot product:
// m4x3 makes three results from four components each. The rows come from consecutive registers,
// and zero marks an opcode that is not a matrix instruction.
uint32_t MatrixRows(uint32_t opcode) {
    switch (opcode) {
    case eOp_M4x4:
    case eOp_M3x4:
        return 4;
    case eOp_M4x3:
    case eOp_M3x3:
        return 3;
    case eOp_M3x2:
        return 2;
    default:
        return 0;
    }
}

// Gives the size of a register file, so valid numbers run from 0 to one below it. Zero means the
// stage and version have no such file, and CheckRegister relies on that to refuse unknown types.
uint32_t ShaderRegisterCount(ShaderStage stage, uint32_t major, uint32_t type) {
    const bool three = major == 3;
    if (stage == ShaderStage::Vertex) {
        switch (type) {
        case eShaderReg_Temp:
            return three ? 32 : 12;
        case eShaderReg_Input:
            return 16;
        case eShaderReg_Const:
            return kVertexConstantRegisters;
        case eShaderReg_AddrOrTexture:
            return 1;
        case eShaderReg_RastOut:
            // Model 3 drops the separate position, fog, point size and colour outputs; its 12
            // general output registers below take their place.
            return three ? 0 : 3;
        case eShaderReg_AttrOut:
            return three ? 0 : 2;
        case eShaderReg_Output:
            return three ? 12 : 8;
        case eShaderReg_Sampler:
            return three ? 4 : 0;
        case eShaderReg_ConstInt:
        case eShaderReg_ConstBool:
            return 16;
        default:
            return 0;
        }
    }
    switch (type) {
    case eShaderReg_Temp:
        return three ? 32 : 12;
    case eShaderReg_Input:
        return three ? 10 : 2;
    case eShaderReg_Const:
        return three ? kPixelConstantRegisters : 32;
    case eShaderReg_AddrOrTexture:
        // Model 3 pixel shaders have no t# file: texture coordinates arrive through the 10 input
        // registers instead.
        return three ? 0 : 8;
    case eShaderReg_Sampler:
        return kShaderSamplerCount;
    case eShaderReg_ColorOut:
        return kPixelColorOutputs;
    case eShaderReg_DepthOut:
        return 1;
    case eShaderReg_Misc:
        return three ? 2 : 0;
    case eShaderReg_ConstInt:
    case eShaderReg_ConstBool:
        return three ? 16 : 0;
    default:
        return 0;
    }
}

// The return value is the only sure sign of success, since error may be null and a null out fails
// without a message. The old instructions in out are cleared only after the version token is
// accepted, so an earlier failure leaves them in place.
bool DecodeShaderTokens(const void* byteCode, size_t byteSize, ShaderProgram* out, std::string* error) {
    if (!out)
        return false;
    TokenReader reader(byteCode, byteSize, out, error);
    return reader.Run(byteSize);
}

} // namespace platform::gl
