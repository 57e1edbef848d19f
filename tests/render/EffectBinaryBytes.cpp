// Sample effect binaries and their bytes through the engine's meta stream.
#include "tests/render/EffectBinaryBytes.h"

#include "object/MetaSerialize.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"
#include "render/RenderMetaTypes.h"
#include "render/effects/C3EffectBinary.h"
#include "render/effects/C3EffectBinaryData.h"

#include <memory>

namespace cvtest {

namespace {

// Builds small effect binaries in memory and moves them through the meta stream in both
// directions. Sample passes go into payloads, two payloads go into a binary, and writing and
// reading run the same serializer over a memory file. Writing and reading each register the class
// descriptions first, so a caller can use either alone.
constexpr uint32_t kEndToken = 0x0000FFFFu;
constexpr uint32_t kVs20 = 0xFFFE0200u;
constexpr uint32_t kPs20 = 0xFFFF0200u;

// The buffer is sized in bytes, so the two tokens of an empty program give 8.
void SetProgram(BinaryBuffer& buffer, const std::vector<uint32_t>& tokens) {
    buffer.SetData(tokens.data(), int32_t(tokens.size() * sizeof(uint32_t)));
}

} // namespace

void RegisterEffectBinaryTypes() {
    RegisterMetaClassDescriptions();
    RegisterRenderMetaClassDescriptions();
}

std::vector<uint32_t> EmptyProgram(uint32_t versionToken) {
    return {versionToken, kEndToken};
}

// The payload comes from a plain new and is not freed here; the caller must hand it on, as
// FillSampleBinary does through AddPayload.
C3EffectBinaryDataHlsl_D3D* SamplePayload(uint32_t variance, int32_t passes) {
    auto* const payload = new C3EffectBinaryDataHlsl_D3D;
    payload->mVariance = variance;
    for (int32_t i = 0; i < passes; ++i) {
        C3EffectBinaryDataCg::Pass& pass = payload->mPasses.PushBackDefault();
        SetProgram(pass.mVertexProgram, EmptyProgram(kVs20));
        SetProgram(pass.mFragmentProgram, EmptyProgram(kPs20));
        pass.mVertexDecl.mStreamFlags = 0x3;
        pass.mVertexParameters.PushBack({eParam_sWorldViewProjectionMatrix, 0});
        pass.mFragmentParameters.PushBack({eParam_sDiffuseMap, 0});
        pass.mFragmentParameters.PushBack({eParam_sLight0Color, 2});
        // The offset count of 1 matches the single entry pushed to mFragmentOffsets below.
        pass.mFragmentParameterOffsets.PushBack({eParam_sLight0Color, 0, 1, 0});
        C3RenderStateBlock::SetField(pass.mStateBlock, eRS_CullMode, eCull_None);
        pass.mStateMask = C3RenderStateBlock::FieldMask(eRS_CullMode);
        pass.mParameters.Add(eParam_sWorldViewProjectionMatrix);
        pass.mParameters.Add(eParam_sDiffuseMap);
        pass.mParameters.Add(eParam_sLight0Color);
        // Differs by pass, 7 then 8, so a test can tell which pass it read back.
        pass.mFragmentOffsets.PushBack(7u + uint32_t(i));
        pass.mNeededInterface = 0x9;
    }
    C3EffectBinaryDataCg::SamplerState& s = payload->mSamplerState.PushBackDefault();
    s.mParameter = eParam_sDiffuseMap;
    // A new record holds the default word 0x111 in block and mask; both are replaced so that only
    // the U address field is overridden.
    s.mStateBlock = C3SamplerStateBlock{0};
    s.mStateMask = C3SamplerStateBlock::FieldMask(eSS_AddressU);
    payload->mParameters.Add(eParam_sDiffuseMap);
    return payload;
}

void FillSampleBinary(C3EffectBinary& binary) {
    binary.mEffectType = 0;
    binary.mEffectFeatures = 0x4;
    binary.mEffectTechnique = 0;
    // Order matters: tests reach payloads by position and expect two-pass variant 0 first.
    binary.AddPayload(SamplePayload(0, 2));
    binary.AddPayload(SamplePayload(0x10, 1));
}

// Not const, since writing stores the current state hash in the binary's mStateCrc.
std::vector<uint8_t> WriteEffectBinary(C3EffectBinary& binary) {
    RegisterEffectBinaryTypes();
    std::vector<uint8_t> bytes;
    MetaStream s;
    s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("sample.c3fxb", &bytes),
                    MetaStream::eMetaStream_Write);
    s.SetWriteEnciphered(false);
    PerformMetaSerialize(s, &binary, GetMetaClassDescription<C3EffectBinary>());
    // Closed while bytes is still the vector the file points to; the stream's destructor runs only
    // after the return value is formed.
    s.Close();
    return bytes;
}

bool ReadEffectBinary(const std::vector<uint8_t>& bytes, C3EffectBinary& binary) {
    RegisterEffectBinaryTypes();
    MetaStream s;
    if (!s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("sample.c3fxb", bytes),
                         MetaStream::eMetaStream_Read))
        return false;
    return PerformMetaSerialize(s, &binary, GetMetaClassDescription<C3EffectBinary>());
}

} // namespace cvtest
