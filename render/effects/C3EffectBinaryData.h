// The payloads of an effect binary: one compiled form of an effect per platform and variant word, with
// its passes (shader byte code, the registers each effect parameter lives in, the render states a pass
// imposes) and the sampler states it imposes on its textures; and the small records they are built of.
//
// Every type here is described (C3EffectBinaryMeta.cpp); the described members, in the order below, are
// the stored layout. A payload is stored under the Symbol of its class name, so the class names are part
// of the file format.
#pragma once
#include <cstdint>

#include "foundation/DArray.h"
#include "foundation/DCArray.h"
#include "foundation/LinkedList.h"
#include "foundation/SArray.h"
#include "render/C3RenderStateBlock.h"
#include "render/C3SamplerStateBlock.h"
#include "render/effects/EffectParameters.h"

class C3Effect;
class C3EffectBinary;
class MetaClassDescription;

// Bytes on the global heap, 32-byte aligned; an empty buffer has no block and size 0.
class BinaryBuffer {
public:
    static constexpr uint32_t kAlignment = 32;

    BinaryBuffer() = default;
    BinaryBuffer(const BinaryBuffer& other);
    BinaryBuffer& operator=(const BinaryBuffer& other);
    ~BinaryBuffer();

    // False (the buffer left empty) when the heap has no block. A size of 0 or below empties it.
    bool SetData(const void* data, int32_t size);
    void Clear();
    const uint8_t* GetData() const { return mpData; }
    uint8_t* GetData() { return mpData; }
    int32_t GetSize() const { return mDataSize; }

    uint8_t* mpData = nullptr;
    int32_t mDataSize = 0;
};

// Which vertex attributes a pass reads (bit i: attribute slot i).
struct C3VertexDeclaration {
    uint32_t mStreamFlags = 0;
};

// The polymorphic root of every payload.
class C3EffectBinaryData : public ListNode<C3EffectBinaryData> {
public:
    explicit C3EffectBinaryData(int32_t platform) : mPlatform(platform) {}
    C3EffectBinaryData(const C3EffectBinaryData&) = default;
    C3EffectBinaryData& operator=(const C3EffectBinaryData&) = delete;
    virtual ~C3EffectBinaryData() = default;

    // The effect this payload compiles to, for the binary; null when this class makes none.
    virtual C3Effect* CreateEffect(C3EffectBinary& binary) const;
    // The bytes of all shader programs (what the device holds for the effect).
    virtual uint32_t GetProgramByteTotal() const { return 0; }
    virtual MetaClassDescription* GetMetaClassDescription() const = 0;
    virtual void* GetSerializeObject() { return this; }

    int32_t mPlatform;
    uint32_t mVariance = 0; // the normalised variant word this payload implements
};

class C3EffectBinaryDataCg : public C3EffectBinaryData {
public:
    struct ParameterLocation {
        int32_t mParameter = 0; // effect parameter 0..202
        int32_t mLocation = 0;  // first constant register, or the sampler of a texture parameter
    };
    struct ParameterOffsets {
        int32_t mParameter = 0;
        int32_t mArrayIndex = 0;
        int32_t mOffsetCount = 0;
        int32_t mFirstOffset = 0;
    };
    struct SamplerState {
        int32_t mParameter = 0; // a texture parameter 83..136
        C3SamplerStateBlock mStateBlock = C3SamplerStateBlock::GetDefault();
        C3SamplerStateBlock mStateMask = C3SamplerStateBlock::GetDefault();
    };
    struct Pass {
        BinaryBuffer mVertexProgram;
        BinaryBuffer mFragmentProgram;
        C3VertexDeclaration mVertexDecl;
        DCArray<ParameterLocation> mVertexParameters;
        DCArray<ParameterLocation> mFragmentParameters;
        DCArray<ParameterOffsets> mFragmentParameterOffsets; // kept, not used by this renderer
        C3RenderStateBlock mStateBlock = C3RenderStateBlock::GetDefault();
        C3RenderStateBlock mStateMask = C3RenderStateBlock::GetDefault();
        C3EffectParameters mParameters;
        DArray<uint32_t> mFragmentOffsets; // kept, not used by this renderer
        uint32_t mNeededInterface = 0;     // bit g: the pass reads parameter group g
    };

    explicit C3EffectBinaryDataCg(int32_t platform) : C3EffectBinaryData(platform) {}

    DCArray<Pass> mPasses;
    DCArray<SamplerState> mSamplerState;
    C3EffectParameters mParameters; // kept, not used by this renderer
};

// The Direct3D 9 payload: the only one that makes effects in this build.
class C3EffectBinaryDataHlsl_D3D final : public C3EffectBinaryDataCg {
public:
    // The platform kind of the PC build.
    static constexpr int32_t kPlatform = 2;

    C3EffectBinaryDataHlsl_D3D() : C3EffectBinaryDataCg(kPlatform) {}

    C3Effect* CreateEffect(C3EffectBinary& binary) const override;
    uint32_t GetProgramByteTotal() const override;
    MetaClassDescription* GetMetaClassDescription() const override;
};

// Why a payload cannot be used; null when every index, register and sampler it names is in range:
// parameters within the parameter table, sampler overrides on texture parameters, texture parameters in
// one of the 16 samplers and other parameters inside the 512 constant registers.
const char* FindEffectPayloadFault(const C3EffectBinaryDataCg& payload, int32_t platform);
