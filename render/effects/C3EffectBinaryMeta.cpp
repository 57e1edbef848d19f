// The type descriptions of effect binaries and their payloads: the members in stored order, the byte
// buffer's own serialise operation, the fixed word arrays of state blocks and parameter sets, and the
// payloads' lookup of their real class.
#include "object/HandleObjectInfo.h"
#include "object/MetaClassTable.h"
#include "object/MetaContainers.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaStream.h"
#include "render/RenderMetaTypes.h"
#include "render/effects/C3EffectBinary.h"
#include "render/effects/C3EffectBinaryData.h"

namespace {

using Desc = MetaClassDescription;
using Member = MetaMemberDescription;
using Cg = C3EffectBinaryDataCg;
using RenderStateWords = SArray<ULong32, kRenderStateWords>;
using ParameterWords = SArray<ULong32, C3EffectParameters::kWords>;

// Size, then exactly that many bytes. A size the stream cannot hold fails before anything is allocated.
int BinaryBufferSerialize(void* obj, Desc*, Member*, void* ud) {
    MetaStream& s = *static_cast<MetaStream*>(ud);
    BinaryBuffer& b = *static_cast<BinaryBuffer*>(obj);
    // The stream works on a copy of the size, so on reading mDataSize changes only together with
    // mpData, when Clear and SetData run.
    int32_t size = b.mDataSize;
    s.Serialize(size);
    if (s.IsRead()) {
        // The old block goes before the error check, so a read that fails on the size leaves the
        // buffer empty instead of holding earlier byte code.
        b.Clear();
        if (s.HasError())
            return eMetaOp_Fail;
        // The size is widened to 64 bits to compare it with what the stream has left: 4096
        // announced with 100 bytes remaining fails here. SetData gets no source because it only
        // makes the block, which ReadData then fills. A stored size of 0 or below skips this and
        // leaves the buffer empty.
        if (size > 0 && (uint64_t(size) > s.GetRemaining() || !b.SetData(nullptr, size))) {
            s.SetError();
            return eMetaOp_Fail;
        }
        if (b.mDataSize > 0)
            s.ReadData(b.mpData, uint64_t(b.mDataSize));
    } else if (b.mDataSize > 0) {
        // An empty buffer writes its size alone, matching the reader, which takes no bytes after a
        // size of 0.
        s.WriteData(b.mpData, uint64_t(b.mDataSize));
    }
    // Errors from the byte transfer surface here; a buffer whose bytes could not all be read still
    // owns its block at the announced size.
    return s.HasError() ? eMetaOp_Fail : eMetaOp_Succeed;
}

// Exactly N words, no count.
template <class Words> int WordsSerialize(void* obj, Desc*, Member*, void* ud) {
    MetaStream& s = *static_cast<MetaStream*>(ud);
    for (ULong32& word : *static_cast<Words*>(obj)) {
        // Going through uint32_t fixes the stored width at four bytes a word, so 3 words take 12
        // bytes and 7 take 28. The same loop reads and writes; on writing, the word just gets its
        // own value back.
        uint32_t value = uint32_t(word);
        s.Serialize(value);
        word = ULong32(value);
    }
    return s.HasError() ? eMetaOp_Fail : eMetaOp_Succeed;
}

// Ties the binary to its cache record. A null record is passed on to the binary as well, but then
// no sizes are reported.
int EffectBinarySetObjectInfo(void* obj, Desc*, Member*, void* ud) {
    C3EffectBinary& binary = *static_cast<C3EffectBinary*>(obj);
    HandleObjectInfo* const info = static_cast<HandleObjectInfo*>(ud);
    binary.SetHandleObjectInfo(info);
    // Sizes are reported only once the binary has graphics memory; until then the record keeps the
    // figures it had. The main memory figure is the object's own size and does not count what its
    // members allocate.
    if (info && binary.GetGraphicsMemory() > 0) {
        info->SetMemorySize(sizeof(C3EffectBinary));
        info->SetGraphicsMemorySize(binary.GetGraphicsMemory());
    }
    return eMetaOp_Succeed;
}

// Hands the whole job to C3EffectBinary::Serialize and translates its bool into an operation
// result. A missing object or stream is a failure, not a crash.
int EffectBinarySerialize(void* obj, Desc*, Member*, void* ud) {
    if (!obj || !ud)
        return eMetaOp_Fail;
    return C3EffectBinary::Serialize(*static_cast<C3EffectBinary*>(obj), *static_cast<MetaStream*>(ud))
               ? eMetaOp_Succeed
               : eMetaOp_Fail;
}

// A payload reached through any of its classes serialises as its real class.
template <class T> Desc* PayloadCastToConcrete(void** pObj, Desc** outDesc) {
    // The void pointer must first be cast to T, the class it was stored as; only then may the
    // compiler convert it to the root, whose virtual calls find the real class. The object must
    // exist, since it is used without a null test.
    C3EffectBinaryData* const payload = static_cast<T*>(*pObj);
    Desc* const desc = payload->GetMetaClassDescription();
    *pObj = payload->GetSerializeObject();
    // The caller may pass no place for the description and use the return value alone; the object
    // pointer is rewritten either way.
    if (outDesc)
        *outDesc = desc;
    return desc;
}

// The root and the Cg payload are never made by reflection.
template <class T> struct AbstractPayloadFunctions {
    // Both classes leave GetMetaClassDescription pure, so no object of exactly that class can
    // exist and the five slots that make, copy and destroy one stay null. The cast is still needed
    // for pointers typed as either class.
    static constexpr MetaObjectFunctionTable kTable{nullptr, nullptr, nullptr,
                                                    nullptr, nullptr, PayloadCastToConcrete<T>};
};

// The one payload class here with a full function table, because it implements every pure virtual
// function and has a default constructor.
struct HlslPayloadFunctions {
    using F = MetaClassObjectFunctions<C3EffectBinaryDataHlsl_D3D>;
    // The slots are positional: new, delete, construct, copy construct, destroy, cast to concrete.
    // The cast is the payload version, so that a pointer to this class resolves in the same way as
    // one to its bases.
    static constexpr MetaObjectFunctionTable kTable{
        F::New,           F::Delete,  F::Construct,
        F::CopyConstruct, F::Destroy, PayloadCastToConcrete<C3EffectBinaryDataHlsl_D3D>};
};

} // namespace

// The length in the name is plain text while the array takes its own from kRenderStateWords, so
// the two must change together. The custom operation writes the words without a count.
template <> struct MetaTypeTable<RenderStateWords> {
    static constexpr const char* kName = "SArray<unsigned long,3>";
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_Serialize, WordsSerialize<RenderStateWords>}};
};

// Works as the render state words do, with C3EffectParameters::kWords as the length that the 7 in
// the name has to match.
template <> struct MetaTypeTable<ParameterWords> {
    static constexpr const char* kName = "SArray<unsigned long,7>";
    static constexpr MetaOperationEntry kOperations[] = {{eMetaOp_Serialize, WordsSerialize<ParameterWords>}};
};

// The member is described as RenderStateWords, which routes it to WordsSerialize; a block
// therefore takes 12 bytes in the stream.
template <> struct MetaTypeTable<C3RenderStateBlock> {
    static constexpr const char* kName = "C3RenderStateBlock";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&C3RenderStateBlock::mData, RenderStateWords>("mData")};
};

// Described as ParameterWords for the same reason: 7 bare words, 28 bytes.
template <> struct MetaTypeTable<C3EffectParameters> {
    static constexpr const char* kName = "C3EffectParameters";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&C3EffectParameters::mParameters, ParameterWords>("mParameters")};
};

// Only the size is a described member. The bytes behind mpData have no entry and reach the stream
// through BinaryBufferSerialize alone, so this operation must stay for shader code to be stored.
template <> struct MetaTypeTable<BinaryBuffer> {
    static constexpr const char* kName = "BinaryBuffer";
    static constexpr MetaOperationEntry kOperations[] = {{eMetaOp_Serialize, BinaryBufferSerialize}};
    static constexpr MetaMemberEntry kMembers[] = {MetaMember<&BinaryBuffer::mDataSize>("mDataSize")};
};

// The flags are a uint32_t in memory but are described as ULong32, which sets the type recorded
// for the member.
template <> struct MetaTypeTable<C3VertexDeclaration> {
    static constexpr const char* kName = "C3VertexDeclaration";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&C3VertexDeclaration::mStreamFlags, ULong32>("mStreamFlags")};
};

// A pair of signed integers, parameter first; swapping the entries would make stored files read
// registers as parameters.
template <> struct MetaTypeTable<Cg::ParameterLocation> {
    static constexpr const char* kName = "C3EffectBinaryDataCg::ParameterLocation";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&Cg::ParameterLocation::mParameter>("mParameter"),
        MetaMember<&Cg::ParameterLocation::mLocation>("mLocation"),
    };
};

// Stays described although the renderer does not use the values, because a pass stores an array of
// these between members it does need.
template <> struct MetaTypeTable<Cg::ParameterOffsets> {
    static constexpr const char* kName = "C3EffectBinaryDataCg::ParameterOffsets";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&Cg::ParameterOffsets::mParameter>("mParameter"),
        MetaMember<&Cg::ParameterOffsets::mArrayIndex>("mArrayIndex"),
        MetaMember<&Cg::ParameterOffsets::mOffsetCount>("mOffsetCount"),
        MetaMember<&Cg::ParameterOffsets::mFirstOffset>("mFirstOffset"),
    };
};

// Block and mask belong together: the mask tells BindSampler's merge which fields of the block
// replace the texture's own.
template <> struct MetaTypeTable<Cg::SamplerState> {
    static constexpr const char* kName = "C3EffectBinaryDataCg::SamplerState";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&Cg::SamplerState::mParameter>("mParameter"),
        MetaMember<&Cg::SamplerState::mStateBlock>("mStateBlock"),
        MetaMember<&Cg::SamplerState::mStateMask>("mStateMask"),
    };
};

// The entries follow the stored order. Removing one, even for a member the renderer ignores such
// as mFragmentOffsets, would make those after it read from the wrong place in existing files.
template <> struct MetaTypeTable<Cg::Pass> {
    static constexpr const char* kName = "C3EffectBinaryDataCg::Pass";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&Cg::Pass::mVertexProgram>("mVertexProgram"),
        MetaMember<&Cg::Pass::mFragmentProgram>("mFragmentProgram"),
        MetaMember<&Cg::Pass::mVertexDecl>("mVertexDecl"),
        MetaMember<&Cg::Pass::mVertexParameters>("mVertexParameters"),
        MetaMember<&Cg::Pass::mFragmentParameters>("mFragmentParameters"),
        MetaMember<&Cg::Pass::mFragmentParameterOffsets>("mFragmentParameterOffsets"),
        MetaMember<&Cg::Pass::mStateBlock>("mStateBlock"),
        MetaMember<&Cg::Pass::mStateMask>("mStateMask"),
        MetaMember<&Cg::Pass::mParameters>("mParameters"),
        MetaMember<&Cg::Pass::mFragmentOffsets>("mFragmentOffsets"),
        MetaMember<&Cg::Pass::mNeededInterface, ULong32>("mNeededInterface"),
    };
};

// The links inherited from ListNode have no entry here: they hold a payload's place in a list at
// run time and are not part of its stored form.
template <> struct MetaTypeTable<C3EffectBinaryData> {
    static constexpr const char* kName = "C3EffectBinaryData";
    static constexpr const MetaObjectFunctionTable* kFunctions =
        &AbstractPayloadFunctions<C3EffectBinaryData>::kTable;
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&C3EffectBinaryData::mPlatform>("mPlatform"),
        MetaMember<&C3EffectBinaryData::mVariance, ULong32>("mVariance"),
    };
};

// The base entry comes first, so the platform and variant word precede the passes, the sampler
// states and the payload's parameter set.
template <> struct MetaTypeTable<Cg> {
    static constexpr const char* kName = "C3EffectBinaryDataCg";
    static constexpr const MetaObjectFunctionTable* kFunctions = &AbstractPayloadFunctions<Cg>::kTable;
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<Cg, C3EffectBinaryData>("Baseclass_C3EffectBinaryData"),
        MetaMember<&Cg::mPasses>("mPasses"),
        MetaMember<&Cg::mSamplerState>("mSamplerState"),
        MetaMember<&Cg::mParameters>("mParameters"),
    };
};

// Adds no data of its own. Its layout is the chain of bases: mPlatform, mVariance, mPasses,
// mSamplerState, mParameters. What sets it apart in a file is its class name.
template <> struct MetaTypeTable<C3EffectBinaryDataHlsl_D3D> {
    static constexpr const char* kName = "C3EffectBinaryDataHlsl_D3D";
    static constexpr const MetaObjectFunctionTable* kFunctions = &HlslPayloadFunctions::kTable;
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<C3EffectBinaryDataHlsl_D3D, Cg>("Baseclass_C3EffectBinaryDataCg"),
    };
};

// The payloads are not among the members, so this table alone does not describe a whole binary;
// EffectBinarySerialize is installed to take the place of a plain walk over the members.
template <> struct MetaTypeTable<C3EffectBinary> {
    static constexpr const char* kName = "C3EffectBinary";
    // GetEffect reads this through the description's mpExt and appends it to the effect name, so
    // changing it changes which files are looked for.
    static constexpr const char* kExtension = "c3fxb";
    static constexpr uint32_t kFlags = eMetaFlag_RenderResource;
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_SetObjectInfo, EffectBinarySetObjectInfo},
        {eMetaOp_Serialize, EffectBinarySerialize},
    };
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&C3EffectBinary::mStateCrc, ULong32>("mStateCrc"),
        MetaMember<&C3EffectBinary::mVersion>("mVersion"),
        MetaMember<&C3EffectBinary::mEffectType>("mEffectType"),
        MetaMember<&C3EffectBinary::mEffectFeatures, ULong32>("mEffectFeatures"),
        MetaMember<&C3EffectBinary::mEffectTechnique>("mEffectTechnique"),
    };
};

// Each of these specialisations gives one class the description built from its table above.
template <> MetaClassDescription* GetMetaClassDescription<C3RenderStateBlock>() {
    return MetaClassDescriptionFromTable<C3RenderStateBlock>();
}
template <> MetaClassDescription* GetMetaClassDescription<C3EffectParameters>() {
    return MetaClassDescriptionFromTable<C3EffectParameters>();
}
template <> MetaClassDescription* GetMetaClassDescription<BinaryBuffer>() {
    return MetaClassDescriptionFromTable<BinaryBuffer>();
}
template <> MetaClassDescription* GetMetaClassDescription<C3VertexDeclaration>() {
    return MetaClassDescriptionFromTable<C3VertexDeclaration>();
}
template <> MetaClassDescription* GetMetaClassDescription<C3EffectBinaryData>() {
    return MetaClassDescriptionFromTable<C3EffectBinaryData>();
}
template <> MetaClassDescription* GetMetaClassDescription<C3EffectBinaryDataCg>() {
    return MetaClassDescriptionFromTable<C3EffectBinaryDataCg>();
}
template <> MetaClassDescription* GetMetaClassDescription<C3EffectBinaryDataHlsl_D3D>() {
    return MetaClassDescriptionFromTable<C3EffectBinaryDataHlsl_D3D>();
}
template <> MetaClassDescription* GetMetaClassDescription<C3EffectBinary>() {
    return MetaClassDescriptionFromTable<C3EffectBinary>();
}

MetaClassDescription* C3EffectBinaryDataHlsl_D3D::GetMetaClassDescription() const {
    // The leading :: is required: inside the class the plain name finds this member function,
    // which hides the global template.
    return ::GetMetaClassDescription<C3EffectBinaryDataHlsl_D3D>();
}

// The returned pointers are dropped; the calls are made so that the descriptions exist before a
// binary is read.
void RegisterEffectBinaryMetaClassDescriptions() {
    GetMetaClassDescription<C3EffectBinary>();
    // Asked for by name because no member of C3EffectBinary refers to the payload class, while
    // files name it as the class to make.
    GetMetaClassDescription<C3EffectBinaryDataHlsl_D3D>();
    GetMetaClassDescription<C3RenderStateBlock>();
    GetMetaClassDescription<C3SamplerStateBlock>();
}
