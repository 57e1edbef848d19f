// The effect builder: description lines to payloads and passes, shader sources through the assembler,
// and the binary's bytes through the meta stream.
#include "tools/EffectBuilder.h"

#include "foundation/String.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "render/RenderMetaTypes.h"
#include "render/effects/C3EffectBinary.h"
#include "render/effects/C3EffectBinaryData.h"
#include "render/effects/EffectFlags.h"
#include "render/effects/EffectTypeTable.h"
#include "tools/ShaderAssembler.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <sstream>
#include <vector>

namespace {

// The render-state fields by the names descriptions use, in field order.
constexpr const char* kRenderStateNames[] = {
    "SlopeScaledDepthBias",
    "DepthTest",
    "DepthWrite",
    "DepthCompare",
    "CullMode",
    "FlipCulling",
    "AlphaTest",
    "AlphaCompare",
    "AlphaReference",
    "Blending",
    "BlendOp",
    "SourceFactor",
    "DestFactor",
    "ColorWriteMask",
    "SeparateAlphaBlend",
    "AlphaBlendOp",
    "AlphaSourceFactor",
    "AlphaDestFactor",
    "StencilTest",
    "StencilFail",
    "StencilDepthFail",
    "StencilPass",
    "StencilCompare",
    "StencilReference",
    "StencilReadMask",
    "StencilWriteMask",
    "FillMode",
    "DepthBounds",
};
// A name's index in the array is the field number handed to SetField and FieldMask, so a new field
// needs its name at the same position. This check catches a missing or extra name, not two names
// swapped.
static_assert(std::size(kRenderStateNames) == kRenderStateFieldCount, "one name per render-state field");

// As with the render states, the position is the field number: "Filtered" is field 2.
constexpr const char* kSamplerStateNames[] = {"AddressU", "AddressV", "Filtered", "BorderColor", "SRGBRead"};
static_assert(std::size(kSamplerStateNames) == kSamplerStateFieldCount, "one name per sampler-state field");

// The index of a name, or -1. The match is exact, letter case included.
template <size_t N> int FindName(const char* const (&names)[N], const std::string& name) {
    for (size_t i = 0; i < N; ++i)
        if (name == names[i])
            return int(i);
    return -1;
}

int FindParameter(const std::string& name) {
    for (int32_t p = 0; p < kEffectParameterCount; ++p)
        if (name == GetEffectParameterName(p))
            return p;
    return -1;
}

// Base 0 lets a description write decimal, 0x hex or octal with a leading 0, so "010" gives 8. The
// empty text is refused first because strtoull would stop at its end and pass it as 0. Trailing
// characters fail, as does a number above 32 bits; value is written only on success.
bool ParseNumber(const std::string& text, uint32_t& value) {
    if (text.empty())
        return false;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    if (*end != '\0' || v > 0xFFFFFFFFull)
        return false;
    value = uint32_t(v);
    return true;
}

// Reads a description as a small state machine: each line acts on the binary, on the payload of
// the last "variant" or on the last "pass" within it. The first line that fails ends the run, and
// what earlier lines added stays in the binary.
class Builder {
public:
    Builder(const EffectSourceReader& reader, C3EffectBinary& binary) : mReader(reader), mBinary(binary) {}
    bool Run(const std::string& description, std::string& error);

private:
    // Returns false so that a handler can record the reason and leave in one statement.
    bool Fail(const std::string& why) {
        mError = "line " + std::to_string(mLine) + ": " + why;
        return false;
    }
    bool Line(const std::vector<std::string>& words);
    bool Program(BinaryBuffer& buffer, const std::string& name, bool pixel);
    bool Location(const std::vector<std::string>& words, bool pixel);

    const EffectSourceReader& mReader;
    C3EffectBinary& mBinary;
    // The payload that following lines fill; null until the first "variant".
    C3EffectBinaryDataHlsl_D3D* mpPayload = nullptr;
    // Points into the current payload's mPasses; null between a "variant" line and its first
    // "pass".
    C3EffectBinaryDataCg::Pass* mpPass = nullptr;
    bool mbTyped = false;
    int mLine = 0;
    std::string mError;
};

bool Builder::Run(const std::string& description, std::string& error) {
    std::istringstream lines(description);
    std::string text;
    while (std::getline(lines, text)) {
        // Blank and comment lines count too, so an error's number matches the description as
        // written.
        ++mLine;
        // Everything from the first "//" is dropped, wherever it stands, so no source name may
        // contain it.
        if (size_t at = text.find("//"); at != std::string::npos)
            text.resize(at);
        std::istringstream in(text);
        std::vector<std::string> words{std::istream_iterator<std::string>(in),
                                       std::istream_iterator<std::string>()};
        // Line reads the first word unchecked, so lines without words must not reach it.
        if (!words.empty() && !Line(words)) {
            error = mError;
            return false;
        }
    }
    // The type may stand on any line, so its absence shows only at the end and is reported without
    // a line number.
    if (!mbTyped) {
        error = "the description names no effect type";
        return false;
    }
    return true;
}

// The order of the checks sets the scope of each keyword: the first four work anywhere, "pass" and
// "sampler_state" need a variant, and the rest need a pass. An unknown keyword is therefore
// reported as misplaced until a pass is open.
bool Builder::Line(const std::vector<std::string>& w) {
    const std::string& key = w[0];
    uint32_t value = 0;
    if (key == "type") {
        // The word count sits in the loop condition, so a line with too few or too many words
        // skips the search and fails below.
        for (int32_t t = 0; w.size() == 2 && t < kEffectTypeCount; ++t)
            if (w[1] == EffectTypeTable::Get(t)->mpName) {
                mBinary.mEffectType = t;
                mbTyped = true;
                return true;
            }
        return Fail("unknown effect type");
    }
    if (key == "features" || key == "quality") {
        if (w.size() != 2 || !ParseNumber(w[1], value))
            return Fail("\"" + key + "\" takes a number");
        if (key == "features")
            mBinary.mEffectFeatures = value;
        else
            mBinary.mEffectTechnique = int32_t(value);
        return true;
    }
    if (key == "variant") {
        if (w.size() != 2 || !ParseNumber(w[1], value))
            return Fail("\"variant\" takes a variant word");
        mpPayload = new C3EffectBinaryDataHlsl_D3D;
        mpPayload->mVariance = value;
        mBinary.AddPayload(mpPayload);
        // Without this reset, a "state" line ahead of the new variant's first pass would change
        // the previous variant's last pass.
        mpPass = nullptr;
        return true;
    }
    if (!mpPayload)
        return Fail("\"" + key + "\" before the first variant");
    if (key == "pass") {
        mpPass = &mpPayload->mPasses.PushBackDefault();
        // A pass imposes only the render-state fields its "state" lines give: none until then. (The
        // record's own default mask would impose the default block's bits over every draw's states.)
        mpPass->mStateMask = C3RenderStateBlock{};
        return true;
    }
    // Sampler states belong to the payload, not to a pass, so this comes before the check for an
    // open pass.
    if (key == "sampler_state") {
        const int p = w.size() == 4 ? FindParameter(w[1]) : -1;
        const int field = w.size() == 4 ? FindName(kSamplerStateNames, w[2]) : -1;
        if (!IsTextureParameter(p) || field < 0 || !ParseNumber(w[3], value))
            return Fail("\"sampler_state\" takes a texture parameter, a sampler-state field and a value");
        // Lines for the same texture parameter gather in one entry: "AddressU" and then "Filtered"
        // leave a single entry whose mask covers fields 0 and 2.
        C3EffectBinaryDataCg::SamplerState* state = nullptr;
        for (C3EffectBinaryDataCg::SamplerState& s : mpPayload->mSamplerState)
            if (s.mParameter == p)
                state = &s;
        if (!state) {
            state = &mpPayload->mSamplerState.PushBackDefault();
            state->mParameter = p;
            state->mStateMask = C3SamplerStateBlock{0};
        }
        C3SamplerStateBlock::SetField(state->mStateBlock, field, value);
        // The mask records which fields the description gave; a value set without its mask bits
        // would not be marked as given.
        state->mStateMask.mData |= C3SamplerStateBlock::FieldMask(field).mData;
        return true;
    }
    if (!mpPass)
        return Fail("\"" + key + "\" outside a pass");
    if (key == "streams" || key == "groups") {
        if (w.size() != 2 || !ParseNumber(w[1], value))
            return Fail("\"" + key + "\" takes a number");
        (key == "streams" ? mpPass->mVertexDecl.mStreamFlags : mpPass->mNeededInterface) = value;
        return true;
    }
    if (key == "state") {
        // A wrong word count becomes -1 before w[1] is touched, and fails with the unknown names.
        const int field = w.size() == 3 ? FindName(kRenderStateNames, w[1]) : -1;
        if (field < 0 || !ParseNumber(w[2], value))
            return Fail("\"state\" takes a render-state field and a value");
        C3RenderStateBlock::SetField(mpPass->mStateBlock, field, value);
        const C3RenderStateBlock mask = C3RenderStateBlock::FieldMask(field);
        // The render-state block spans several words, so the field's mask is merged word by word,
        // keeping the fields of earlier "state" lines.
        for (int i = 0; i < kRenderStateWords; ++i)
            mpPass->mStateMask.mData[i] |= mask.mData[i];
        return true;
    }
    if (key == "vertex" || key == "pixel") {
        if (w.size() != 2)
            return Fail("\"" + key + "\" takes a source name");
        return Program(key == "vertex" ? mpPass->mVertexProgram : mpPass->mFragmentProgram, w[1],
                       key == "pixel");
    }
    if (key == "vertex_param" || key == "pixel_param")
        return Location(w, key == "pixel_param");
    return Fail("unknown keyword \"" + key + "\"");
}

// Assembles the named source and stores its tokens in the pass, after checking that the shader is
// of the stage the keyword asked for.
bool Builder::Program(BinaryBuffer& buffer, const std::string& name, bool pixel) {
    std::string source;
    if (!mReader(name, source))
        return Fail("cannot read \"" + name + "\"");
    const ShaderAssembly assembly = AssembleShader(source);
    if (!assembly.mError.empty())
        return Fail(name + ": " + assembly.mError);
    // A Direct3D shader's first token is its version: the high half is 0xFFFF for a pixel shader
    // and 0xFFFE for a vertex shader. For ps_3_0, 0xFFFF0300 masks to 0xFFFF0000 and matches; for
    // vs_3_0, 0xFFFE0300 does not.
    const bool isPixel = (assembly.mTokens[0] & 0xFFFF0000u) == 0xFFFF0000u;
    if (isPixel != pixel)
        return Fail(name + " is a " + (isPixel ? "pixel" : "vertex") + " shader");
    // The size is in bytes: 100 tokens are passed as 400.
    buffer.SetData(assembly.mTokens.data(), int32_t(assembly.mTokens.size() * sizeof(uint32_t)));
    return true;
}

// Binds a parameter to a register of one stage. The payload check at the end covers everything
// gathered so far in the variant, so it can also report a fault that an earlier line brought in.
bool Builder::Location(const std::vector<std::string>& w, bool pixel) {
    const int p = w.size() == 3 ? FindParameter(w[1]) : -1;
    uint32_t location = 0;
    if (p < 0 || !ParseNumber(w[2], location))
        return Fail("\"" + w[0] + "\" takes a parameter name and a register");
    (pixel ? mpPass->mFragmentParameters : mpPass->mVertexParameters).PushBack({p, int32_t(location)});
    // Both stages add to this one set, while their registers stay in separate lists.
    mpPass->mParameters.Add(p);
    // The builder is held to what the engine's reader accepts.
    if (const char* fault = FindEffectPayloadFault(*mpPayload, C3EffectBinary::kPlatform))
        return Fail(fault);
    return true;
}

} // namespace

// On false, error holds the reason and binary may be partly filled, so the caller should not write
// it.
bool BuildEffectBinary(const std::string& description, const EffectSourceReader& readSource,
                       C3EffectBinary& binary, std::string& error) {
    Builder builder(readSource, binary);
    return builder.Run(description, error);
}

// The name follows from type, features and quality alone, so two binaries that differ only in
// their variants get the same file name. A type without a table entry contributes an empty name.
std::string EffectBinaryFileName(const C3EffectBinary& binary) {
    const EffectTypeInfo* const info = EffectTypeTable::Get(binary.mEffectType);
    const String name =
        BuildEffectName(String(info ? info->mpName : ""), binary.mEffectFeatures, binary.mEffectTechnique);
    return std::string(name.c_str()) + ".c3fxb";
}

// Returns an empty vector when the stream cannot be opened or closed.
std::vector<uint8_t> WriteEffectBinaryBytes(C3EffectBinary& binary) {
    // The class descriptions must be registered before the serialiser looks up the one for
    // C3EffectBinary.
    RegisterMetaClassDescriptions();
    RegisterRenderMetaClassDescriptions();
    std::vector<uint8_t> bytes;
    MetaStream s;
    if (!s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("effect.c3fxb", &bytes),
                         MetaStream::eMetaStream_Write))
        return {};
    PerformMetaSerialize(s, &binary, GetMetaClassDescription<C3EffectBinary>());
    // The memory file writes into bytes, which is complete only once the stream has closed.
    if (!s.Close())
        return {};
    return bytes;
}
