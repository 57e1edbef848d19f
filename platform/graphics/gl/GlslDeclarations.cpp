// Declarations: what a shader declares, defines, reads and writes, and the GLSL around its body that
// follows from it (uniforms, samplers, attributes, varyings by semantic, helpers, register set-up and the
// copy of the results to the stage's outputs).
#include "platform/graphics/gl/GlslEmit.h"

namespace platform::gl {

namespace {

// Vertex-stage samplers are bound after the pixel stage's, so that both fit one program.
constexpr uint32_t kVertexSamplerUnitBase = kShaderSamplerCount;

// Always returns false, so that a caller can set the message and fail in one return statement. A
// null error pointer just drops the text.
bool Refuse(std::string* error, const std::string& why) {
    if (error)
        *error = why;
    return false;
}

// Sets one bit per register in the word of its type. Registers past the tracked range are silently
// left out, so an unset bit proves nothing for those. The shift needs kMaxTrackedRegisters to be
// no more than the width of the word.
void Mark(uint32_t* bits, uint32_t type, uint32_t number) {
    if (type < eShaderRegisterTypeCount && number < kMaxTrackedRegisters)
        bits[type] |= 1u << number;
}

// The shift binds tighter than the mask: for bits 101 in binary and number 2, the word becomes 1
// and the test holds. Untracked registers read as unused.
bool Has(const uint32_t* bits, uint32_t type, uint32_t number) {
    return type < eShaderRegisterTypeCount && number < kMaxTrackedRegisters && (bits[type] >> number & 1u);
}

// Returns the first match, although a model 3 register may have several entries with different
// masks. The pointer is good only until the list grows.
const GlslVarying* FindByRegister(const std::vector<GlslVarying>& list, uint32_t type, uint32_t number) {
    for (const GlslVarying& v : list)
        if (v.mRegisterType == type && v.mNumber == number)
            return &v;
    return nullptr;
}

// The vertex position the rasteriser takes; further positions are plain varyings.
bool IsPosition(const GlslVarying& v) {
    return v.mUsage == eUsage_Position && v.mUsageIndex == 0;
}

// Vertex outputs and pixel inputs meet by semantic and not by register number, so this is the
// identity that decides whether two entries are one varying.
bool SameSemantic(const GlslVarying& a, const GlslVarying& b) {
    return a.mUsage == b.mUsage && a.mUsageIndex == b.mUsageIndex;
}

// Every type other than cube and volume becomes a 2D sampler, so callers must leave out undeclared
// samplers themselves.
const char* SamplerGlslType(uint8_t type) {
    return type == kSamplerTypeCube ? "samplerCube" : type == kSamplerTypeVolume ? "sampler3D" : "sampler2D";
}

// Model 2 registers whose meaning is fixed: colour and texture-coordinate inputs and outputs.
GlslVarying FixedVarying(uint32_t type, uint32_t number, bool vertex) {
    // The register number serves as the usage index, so pixel v1 becomes colour 1 and t3 texture
    // coordinate 3. Fog is the exception: its number is only its place among the rasteriser
    // outputs, so the index is forced to 0.
    GlslVarying v;
    v.mRegisterType = type;
    v.mNumber = number;
    v.mUsageIndex = number;
    const bool colour = vertex ? type == eShaderReg_AttrOut : type == eShaderReg_Input;
    v.mUsage = colour ? eUsage_Color : eUsage_TexCoord;
    if (vertex && type == eShaderReg_RastOut) {
        v.mUsage = eUsage_Fog;
        v.mUsageIndex = 0;
    }
    return v;
}

// Files one declaration under samplers, inputs or outputs. It returns false, with a message, when
// the declaration collides with an earlier one.
bool ScanDeclaration(const ShaderProgram& program, const ShaderInstruction& in, GlslShader* shader,
                     std::string* error) {
    const ShaderDestination& d = in.mDestination;
    if (d.mType == eShaderReg_Sampler) {
        shader->mSamplerTypes[d.mNumber] = in.mSamplerType;
        return true;
    }
    // Position and face registers need no varying. The prologue creates them from built-ins when
    // the body reads them.
    if (d.mType == eShaderReg_Misc)
        return true;
    GlslVarying v;
    if (d.mType == eShaderReg_AddrOrTexture || (!shader->mbVertex && program.mMajor == 2)) {
        v = FixedVarying(d.mType, d.mNumber, false);
    } else {
        v.mUsage = in.mUsage;
        v.mUsageIndex = in.mUsageIndex;
        v.mRegisterType = d.mType;
        v.mNumber = d.mNumber;
    }
    v.mWriteMask = d.mWriteMask;
    v.mbCentroid = (d.mResultModifiers & kResultCentroid) != 0;
    std::vector<GlslVarying>& list = d.mType == eShaderReg_Output ? shader->mOutputs : shader->mInputs;
    for (const GlslVarying& other : list) {
        // A vertex input register has one attribute; a semantic comes from one output register.
        const bool sameRegister = other.mRegisterType == v.mRegisterType && other.mNumber == v.mNumber;
        // The rules differ by kind. A vertex input may repeat neither its register nor its
        // semantic, and an output may not repeat its semantic. A pixel register may be declared
        // several times while the masks stay apart: v0.xy with v0.zw gives 3 & 12 = 0 and passes,
        // v0.xyz with v0.z gives 7 & 4 = 4 and is refused.
        if ((shader->mbVertex && d.mType == eShaderReg_Input && (sameRegister || SameSemantic(other, v))) ||
            (d.mType == eShaderReg_Output && SameSemantic(other, v)) ||
            (!shader->mbVertex && sameRegister && (other.mWriteMask & v.mWriteMask)))
            return Refuse(error,
                          "register " + std::to_string(d.mNumber) + " or its semantic is declared twice");
    }
    list.push_back(v);
    return true;
}

// Writes the chosen helpers in dependency order, since GLSL needs a function declared before its
// use: cv_lit calls cv_pow, which calls cv_log, which uses cv_inf. Each bit brings in just its own
// function, so whoever sets the bit for cv_lit must also set those for cv_pow and cv_log.
std::string Helpers(uint32_t helpers, bool vertex) {
    std::string s;
    // The constant is written once for all the helpers that name it. A new helper using cv_inf has
    // to be added to this mask.
    if (helpers & (eHelper_Rcp | eHelper_Rsq | eHelper_Log | eHelper_Pow | eHelper_LogP))
        s += "const float cv_inf = uintBitsToFloat(0x7F800000u);\n";
    // Zero is tested explicitly because GLSL does not promise an infinity from a division by zero.
    // Negative zero compares equal to 0.0 and so also gives positive infinity.
    if (helpers & eHelper_Rcp)
        s += "float cv_rcp(float f) { return f == 1.0 ? 1.0 : f == 0.0 ? cv_inf : 1.0 / f; }\n";
    // Works on the absolute value, so an input of -4.0 gives 0.5.
    if (helpers & eHelper_Rsq)
        s += "float cv_rsq(float f) { f = abs(f); return f == 1.0 ? 1.0 : f == 0.0 ? cv_inf : "
             "inversesqrt(f); }\n";
    if (helpers & eHelper_Log)
        s += "float cv_log(float f) { f = abs(f); return f == 0.0 ? -cv_inf : log2(f); }\n";
    // A zero exponent is answered first. Otherwise a base of 0 would multiply 0 by minus infinity
    // and yield no number.
    if (helpers & eHelper_Pow)
        s += "float cv_pow(float x, float y) { return y == 0.0 ? 1.0 : exp2(y * cv_log(x)); }\n";
    if (helpers & eHelper_Lit)
        // The specular power is held inside +-(128 - 1/256) before use.
        s += "vec4 cv_lit(vec4 s) {\n"
             "    float power = clamp(s.w, -127.9961, 127.9961);\n"
             "    return vec4(1.0, max(s.x, 0.0), s.x > 0.0 && s.y > 0.0 ? cv_pow(s.y, power) : 0.0, 1.0);\n"
             "}\n";
    if (helpers & eHelper_Nrm)
        // A zero vector is scaled by the largest float instead of infinity, and so stays zero.
        s += "vec4 cv_nrm(vec4 v) {\n"
             "    float f = dot(v.xyz, v.xyz);\n"
             "    return v * (f != 0.0 ? inversesqrt(f) : uintBitsToFloat(0x7F7FFFFFu));\n"
             "}\n";
    // The partial-precision forms drop the low eight bits of the power's or logarithm's mantissa.
    if ((helpers & eHelper_ExpP) && vertex)
        s +=
            "vec4 cv_expp(float w) {\n"
            "    float e = floor(w);\n"
            "    return vec4(exp2(e), w - e, uintBitsToFloat(floatBitsToUint(exp2(w)) & 0xFFFFFF00u), 1.0);\n"
            "}\n";
    // For an input of 10.0 the exponent is floor(3.32) = 3, the mantissa 10 / 8 = 1.25, and the
    // third component the shortened 3.32. Zero returns early, because its logarithm has no usable
    // exponent.
    if ((helpers & eHelper_LogP) && vertex)
        s +=
            "vec4 cv_logp(float w) {\n"
            "    float v = abs(w);\n"
            "    if (v == 0.0)\n"
            "        return vec4(-cv_inf, 1.0, -cv_inf, 1.0);\n"
            "    float e = floor(log2(v));\n"
            "    return vec4(e, v / exp2(e), uintBitsToFloat(floatBitsToUint(log2(v)) & 0xFFFFFF00u), 1.0);\n"
            "}\n";
    return s;
}

// Builds the lookup used for constants addressed at run time. A definition of c5 becomes a test of
// i == 5 that returns cv_d5, ahead of the uniform read.
std::string RelativeConstant(const GlslShader& shader) {
    // Reads through a0 past either end of the file give zero; definitions win over the uniforms here too.
    std::string s = "vec4 cv_const(int i) {\n";
    for (size_t n = 0; n < shader.mDefinition.size(); ++n)
        if (shader.mDefinition[n] >= 0)
            s += "    if (i == " + std::to_string(n) + ")\n        return cv_d" + std::to_string(n) + ";\n";
    // The range test is made before indexing, because GLSL leaves reads outside a uniform array
    // undefined.
    s += "    return i >= 0 && i < " + std::to_string(kVertexConstantRegisters) +
         " ? cv_vc[i] : vec4(0.0);\n}\n";
    return s;
}

} // namespace

// First pass over a program: it collects declarations, definitions and the read and written
// registers that the prologue and epilogue work from. Missing varyings are filled in only after
// the loop, when every use is known. The shader keeps a pointer to the program, which must outlive
// it.
bool GlslScan(const ShaderProgram& program, GlslShader* shader, std::string* error) {
    shader->mpProgram = &program;
    shader->mbVertex = program.mStage == ShaderStage::Vertex;
    // One entry per constant register, holding the index of its defining instruction, or -1 where
    // the uniform applies.
    shader->mDefinition.assign(ShaderRegisterCount(program.mStage, program.mMajor, eShaderReg_Const), -1);
    for (size_t i = 0; i < program.mInstructions.size(); ++i) {
        const ShaderInstruction& in = program.mInstructions[i];
        if (in.mOpcode == eOp_Dcl) {
            if (!ScanDeclaration(program, in, shader, error))
                return false;
            continue;
        }
        if (in.mOpcode == eOp_Def) {
            // A later definition of the same register replaces the earlier one.
            shader->mDefinition[in.mDestination.mNumber] = int32_t(i);
            continue;
        }
        for (uint32_t n = 0; n < in.mSourceCount; ++n)
            Mark(shader->mRead, in.mSources[n].mType, in.mSources[n].mNumber);
        // The matrix instructions read their second operand's following registers too.
        const uint32_t rows = MatrixRows(in.mOpcode);
        // The first row was marked with the other sources above. A four-row matrix at c4 adds c5,
        // c6 and c7 here. A relative operand is skipped because its registers are known only at
        // run time.
        for (uint32_t row = 1; row < rows && !in.mSources[1].mbRelative; ++row)
            Mark(shader->mRead, in.mSources[1].mType, in.mSources[1].mNumber + row);
        // The kill instruction carries its tested register in the destination slot but reads it,
        // so it counts as a read.
        if (in.mbHasDestination)
            Mark(in.mOpcode == eOp_TexKill ? shader->mRead : shader->mWritten, in.mDestination.mType,
                 in.mDestination.mNumber);
    }
    const ShaderStage stage = program.mStage;
    for (uint32_t type : {eShaderReg_Input, eShaderReg_AddrOrTexture}) {
        for (uint32_t n = 0; n < kMaxTrackedRegisters; ++n) {
            // In a vertex shader the second type is the address register and not an input, so it
            // is passed over.
            if (!Has(shader->mRead, type, n) || (shader->mbVertex && type != eShaderReg_Input) ||
                FindByRegister(shader->mInputs, type, n))
                continue;
            // Model 2 pixel inputs have fixed meanings and may be read undeclared; others need their usage.
            if (shader->mbVertex || program.mMajor == 3)
                return Refuse(error, "input v" + std::to_string(n) + " is read without a declaration");
            shader->mInputs.push_back(FixedVarying(type, n, false));
        }
    }
    // Model 2 vertex outputs come from what the code writes. Position and point size are left out
    // of the list, as the prologue and epilogue handle them by name.
    if (shader->mbVertex && program.mMajor == 2) {
        for (uint32_t type : {eShaderReg_AttrOut, eShaderReg_Output})
            for (uint32_t n = 0; n < ShaderRegisterCount(stage, 2, type); ++n)
                if (Has(shader->mWritten, type, n))
                    shader->mOutputs.push_back(FixedVarying(type, n, true));
        if (Has(shader->mWritten, eShaderReg_RastOut, kRastOutFog))
            shader->mOutputs.push_back(FixedVarying(eShaderReg_RastOut, kRastOutFog, true));
    }
    return true;
}

// Writes everything up to the first body statement and leaves main() open for GlslEpilogue to
// close. It needs a finished GlslScan, and mHelpers must already hold every helper the body uses.
std::string GlslPrologue(const GlslShader& shader) {
    const ShaderProgram& program = *shader.mpProgram;
    const bool vertex = shader.mbVertex;
    std::string s = "#version 450\n// ";
    s += std::string(vertex ? "vs_" : "ps_") + std::to_string(program.mMajor) + "_" +
         std::to_string(program.mMinor);
    s += "\n";
    s += vertex ? "uniform vec4 cv_vc[" + std::to_string(kVertexConstantRegisters) +
                      "];\nuniform vec4 cv_pos_fixup;\n"
                : "uniform vec4 cv_pc[" + std::to_string(kPixelConstantRegisters) + "];\n";
    // Only declared samplers have a nonzero type. Vertex sampler 0 is bound at unit
    // kShaderSamplerCount, just after the last pixel unit.
    for (uint32_t n = 0; n < kShaderSamplerCount; ++n)
        if (shader.mSamplerTypes[n])
            s += "layout(binding = " + std::to_string(vertex ? kVertexSamplerUnitBase + n : n) +
                 ") uniform " + SamplerGlslType(shader.mSamplerTypes[n]) + " " +
                 GlslRegister(shader, eShaderReg_Sampler, n) + ";\n";
    std::vector<const GlslVarying*> declared; // one declaration per semantic
    // Two pixel registers may declare the same semantic, which would otherwise give two GLSL
    // variables of one name. The first declaration wins, including its centroid qualifier.
    auto declareOnce = [&](const GlslVarying& v, const char* qualifier) {
        for (const GlslVarying* d : declared)
            if (SameSemantic(*d, v))
                return;
        declared.push_back(&v);
        s += std::string(v.mbCentroid ? "centroid " : "") + qualifier + " vec4 " +
             GlslVaryingName(v.mUsage, v.mUsageIndex) + ";\n";
    };
    if (vertex) {
        for (const GlslVarying& v : shader.mInputs)
            s += "layout(location = " + std::to_string(v.mNumber) + ") in vec4 cv_in" +
                 std::to_string(v.mNumber) + ";\n";
        // Position and point size go to GL built-ins in the epilogue, so they get no variable of
        // their own.
        for (const GlslVarying& v : shader.mOutputs)
            if (!IsPosition(v) && v.mUsage != eUsage_PointSize)
                declareOnce(v, "out");
    } else {
        for (const GlslVarying& v : shader.mInputs)
            declareOnce(v, "in");
        // Only the colours that are written become outputs, each at the location of its register
        // number.
        for (uint32_t n = 0; n < kPixelColorOutputs; ++n)
            if (Has(shader.mWritten, eShaderReg_ColorOut, n))
                s +=
                    "layout(location = " + std::to_string(n) + ") out vec4 cv_oC" + std::to_string(n) + ";\n";
    }
    for (size_t n = 0; n < shader.mDefinition.size(); ++n)
        if (shader.mDefinition[n] >= 0) {
            // The values come from the defining instruction that GlslScan recorded, as raw words
            // for GlslFloat to turn into literals.
            const uint32_t* values = program.mInstructions[size_t(shader.mDefinition[n])].mValues;
            s += "const vec4 cv_d" + std::to_string(n) + " = vec4(" + GlslFloat(values[0]) + ", " +
                 GlslFloat(values[1]) + ", " + GlslFloat(values[2]) + ", " + GlslFloat(values[3]) + ");\n";
        }
    s += Helpers(shader.mHelpers, vertex);
    // The lookup names the cv_d constants and the uniform array, so it has to come after both.
    if (shader.mHelpers & eHelper_RelativeConst)
        s += RelativeConstant(shader);

    s += "void main() {\n";
    const uint32_t temps = ShaderRegisterCount(program.mStage, program.mMajor, eShaderReg_Temp);
    // Temporaries start at zero, so a component read before it is written has a defined value.
    // Unused ones are not declared.
    for (uint32_t n = 0; n < temps; ++n)
        if (Has(shader.mRead, eShaderReg_Temp, n) || Has(shader.mWritten, eShaderReg_Temp, n))
            s += "    vec4 r" + std::to_string(n) + " = vec4(0.0);\n";
    if (vertex) {
        // The address register is also needed when the constant lookup is used, even if no
        // instruction writes it.
        if (shader.mHelpers & eHelper_RelativeConst || Has(shader.mWritten, eShaderReg_AddrOrTexture, 0))
            s += "    ivec4 a0 = ivec4(0);\n";
        if (program.mMajor == 2) {
            s += "    vec4 oPos = vec4(0.0);\n";
            if (Has(shader.mWritten, eShaderReg_RastOut, kRastOutPointSize))
                s += "    vec4 oPts = vec4(1.0);\n";
        }
        // Output registers start at their semantic's unwritten value.
        for (uint32_t type : {eShaderReg_RastOut, eShaderReg_AttrOut, eShaderReg_Output})
            for (uint32_t n = 0; n < kMaxTrackedRegisters; ++n) {
                // Of the rasteriser outputs only fog is declared here. Position and point size got
                // their variables just above, and declaring them again would not compile.
                if (!Has(shader.mWritten, type, n) || (type == eShaderReg_RastOut && n != kRastOutFog))
                    continue;
                // A model 3 output may be written without a declaration. It then has no semantic
                // and starts at zero, and the epilogue does not copy it.
                const GlslVarying* v = FindByRegister(shader.mOutputs, type, n);
                s += "    vec4 " + GlslRegister(shader, type, n) + " = " +
                     (v ? GlslVaryingDefault(v->mUsage, v->mUsageIndex) : "vec4(0.0)") + ";\n";
            }
        return s;
    }
    // Pixel inputs: model 2 colours are saturated; a model 3 register gathers the components of each
    // semantic declared into it.
    for (uint32_t type : {eShaderReg_Input, eShaderReg_AddrOrTexture})
        for (uint32_t n = 0; n < kMaxTrackedRegisters; ++n) {
            const GlslVarying* first = FindByRegister(shader.mInputs, type, n);
            if (!first)
                continue;
            const std::string name = GlslRegister(shader, type, n);
            if (program.mMajor == 2) {
                const std::string v = GlslVaryingName(first->mUsage, first->mUsageIndex);
                s += "    vec4 " + name + " = " +
                     (type == eShaderReg_Input ? "clamp(" + v + ", 0.0, 1.0)" : v) + ";\n";
                continue;
            }
            // The default is set before the masked copies, so components that no declaration
            // covers keep it. It comes from the first semantic declared for the register.
            s += "    vec4 " + name + " = " + GlslVaryingDefault(first->mUsage, first->mUsageIndex) + ";\n";
            for (const GlslVarying& v : shader.mInputs) {
                if (v.mRegisterType != type || v.mNumber != n)
                    continue;
                std::string mask = v.mWriteMask == kFullWriteMask ? "" : ".";
                // Turns the mask bits into a swizzle: 12 is binary 1100 and gives ".zw". The same
                // suffix is used on both sides of the assignment, so components keep their places
                // and are not shifted to x.
                for (uint32_t c = 0; c < 4 && v.mWriteMask != kFullWriteMask; ++c)
                    if (v.mWriteMask & (1u << c))
                        mask += "xyzw"[c];
                s += "    " + name + mask + " = " + GlslVaryingName(v.mUsage, v.mUsageIndex) + mask + ";\n";
            }
        }
    // Pixel positions count from the top-left pixel's centre: the device draws with Direct3D's top row
    // in the framebuffer's first row (the flip in cv_pos_fixup), and its front-face winding under it.
    if (Has(shader.mRead, eShaderReg_Misc, kMiscPosition))
        s += "    vec4 vPos = vec4(gl_FragCoord.xy - 0.5, 0.0, 0.0);\n";
    if (Has(shader.mRead, eShaderReg_Misc, kMiscFace))
        s += "    vec4 vFace = vec4(gl_FrontFacing ? 1.0 : -1.0);\n";
    // The body writes to local copies, which it may also fill component by component. The epilogue
    // moves them to the real outputs.
    for (uint32_t n = 0; n < kPixelColorOutputs; ++n)
        if (Has(shader.mWritten, eShaderReg_ColorOut, n))
            s += "    vec4 oC" + std::to_string(n) + " = vec4(0.0);\n";
    // Starting from the fragment's own depth keeps it on paths that do not write oDepth, since the
    // epilogue assigns gl_FragDepth on every path.
    if (Has(shader.mWritten, eShaderReg_DepthOut, 0))
        s += "    vec4 oDepth = vec4(gl_FragCoord.z);\n";
    return s;
}

// Copies the result registers to the stage's outputs and closes main(). Its tests have to match
// the prologue's, because it names variables that exist only if the prologue declared them.
std::string GlslEpilogue(const GlslShader& shader) {
    std::string s;
    const bool three = shader.mpProgram->mMajor == 3;
    if (!shader.mbVertex) {
        for (uint32_t n = 0; n < kPixelColorOutputs; ++n)
            if (Has(shader.mWritten, eShaderReg_ColorOut, n))
                s += "    cv_oC" + std::to_string(n) + " = oC" + std::to_string(n) + ";\n";
        if (Has(shader.mWritten, eShaderReg_DepthOut, 0))
            s += "    gl_FragDepth = oDepth.x;\n";
        return s + "}\n";
    }
    // Model 2 keeps its position in oPos and never lists it among the outputs. Model 3 starts from
    // zero and is replaced in the loop if a position is declared and written.
    std::string position = three ? "vec4(0.0)" : "oPos";
    for (const GlslVarying& v : shader.mOutputs) {
        const std::string reg = GlslRegister(shader, v.mRegisterType, v.mNumber);
        const bool written = Has(shader.mWritten, v.mRegisterType, v.mNumber);
        if (IsPosition(v)) {
            position = written ? reg : "vec4(0.0)";
        } else if (v.mUsage == eUsage_PointSize) {
            if (written) {
                // Point size is one number, taken from the lowest component in the declared mask:
                // mask 2 selects y. The search stops at w.
                uint32_t c = 0;
                while (c < 3 && !(v.mWriteMask & (1u << c)))
                    ++c;
                s += "    gl_PointSize = " + reg + "." + "xyzw"[c] + ";\n";
            }
        } else {
            // A declared output that is never written still gets its semantic's default, so the
            // pixel stage does not read an undefined varying.
            const std::string value = written ? reg : GlslVaryingDefault(v.mUsage, v.mUsageIndex);
            // Model 2 colour outputs are clamped before they are interpolated.
            const bool clampColour = !three && v.mRegisterType == eShaderReg_AttrOut;
            s += "    " + GlslVaryingName(v.mUsage, v.mUsageIndex) + " = " +
                 (clampColour ? "clamp(" + value + ", 0.0, 1.0)" : value) + ";\n";
        }
    }
    if (!three && Has(shader.mWritten, eShaderReg_RastOut, kRastOutPointSize))
        s += "    gl_PointSize = oPts.x;\n";
    s += "    gl_Position = " + position + ";\n";
    // The offset is multiplied by w so that it is constant after the perspective division. With x
    // = 2, w = 2, a scale of 1 and an offset of 0.01, x becomes 2.02 and divides to 1.01, a shift
    // of exactly 0.01. A negative y scale gives the vertical flip.
    s += "    gl_Position.xy = gl_Position.xy * cv_pos_fixup.zw + cv_pos_fixup.xy * gl_Position.w;\n";
    return s + "}\n";
}

} // namespace platform::gl
