// Effect-binary payloads: byte buffers, program byte totals and the range checks a payload passes before
// anything it names is used.
#include "render/effects/C3EffectBinaryData.h"

#include "foundation/GlobalHeap.h"
#include "render/effects/EffectParameterGroups.h"

#include <cstring>

namespace {

// Samplers a pixel or vertex program can name.
constexpr int32_t kSamplerCount = 16;

// Gives the text of the first fault, or null when every location passes. The index is checked
// first because the later tests look the parameter up by it.
const char* FindLocationFault(const DCArray<C3EffectBinaryDataCg::ParameterLocation>& locations,
                              int32_t platform) {
    for (const C3EffectBinaryDataCg::ParameterLocation& l : locations) {
        if (!IsValidEffectParameter(l.mParameter))
            return "a parameter index outside the parameter table";
        // Textures are bounded by sampler, other parameters by register. The register test covers
        // the whole span: with 512 registers, a parameter taking 4 may start at 508 at the latest.
        // Subtracting the length from the limit avoids overflow from adding it to a huge stored
        // location.
        if (IsTextureParameter(l.mParameter)) {
            if (l.mLocation < 0 || l.mLocation >= kSamplerCount)
                return "a texture parameter outside the 16 samplers";
        } else if (l.mLocation < 0 ||
                   l.mLocation > kShadowRegisterCount - EffectParameterRegisters(l.mParameter, platform)) {
            return "a parameter outside the 512 constant registers";
        }
    }
    return nullptr;
}

} // namespace

// Makes a deep copy, so each buffer frees its own block; if the allocation fails, the copy is
// empty.
BinaryBuffer::BinaryBuffer(const BinaryBuffer& other) {
    SetData(other.mpData, other.mDataSize);
}

BinaryBuffer& BinaryBuffer::operator=(const BinaryBuffer& other) {
    // Without this test, self-assignment would free the block and then copy from it.
    if (this != &other)
        SetData(other.mpData, other.mDataSize);
    return *this;
}

BinaryBuffer::~BinaryBuffer() {
    Clear();
}

// The old contents go first, even if the allocation then fails, so data must not point into this
// buffer. A size of zero or less leaves it empty and counts as success; null data with a positive
// size gives a zeroed block.
bool BinaryBuffer::SetData(const void* data, int32_t size) {
    Clear();
    if (size <= 0)
        return true;
    void* const block = GlobalHeap::Alloc(uint32_t(size), kAlignment);
    if (!block)
        return false;
    if (data)
        std::memcpy(block, data, size_t(size));
    else
        std::memset(block, 0, size_t(size));
    mpData = static_cast<uint8_t*>(block);
    mDataSize = size;
    return true;
}

// Resetting pointer and size together lets a later Clear or the destructor run without freeing the
// block twice.
void BinaryBuffer::Clear() {
    if (mpData)
        GlobalHeap::Free(mpData);
    mpData = nullptr;
    mDataSize = 0;
}

// The base makes no effect; C3EffectBinary::CreateFromPayload passes the null on and records
// nothing.
C3Effect* C3EffectBinaryData::CreateEffect(C3EffectBinary&) const {
    return nullptr;
}

// C3EffectBinary adds this sum to its graphics memory and its resource size for each effect made
// from a payload.
uint32_t C3EffectBinaryDataHlsl_D3D::GetProgramByteTotal() const {
    uint32_t total = 0;
    for (const Pass& pass : mPasses)
        total += uint32_t(pass.mVertexProgram.GetSize()) + uint32_t(pass.mFragmentProgram.GetSize());
    return total;
}

// Stops at the first fault, taking each pass's vertex and then fragment locations before the
// sampler states. C3EffectBinary::ReadPayload deletes a payload with a fault and fails the read.
const char* FindEffectPayloadFault(const C3EffectBinaryDataCg& payload, int32_t platform) {
    for (const C3EffectBinaryDataCg::Pass& pass : payload.mPasses) {
        if (const char* fault = FindLocationFault(pass.mVertexParameters, platform))
            return fault;
        if (const char* fault = FindLocationFault(pass.mFragmentParameters, platform))
            return fault;
    }
    for (const C3EffectBinaryDataCg::SamplerState& s : payload.mSamplerState)
        if (s.mParameter < kFirstTextureParameter || s.mParameter > kLastTextureParameter)
            return "a sampler state on a parameter that is no texture";
    return nullptr;
}
