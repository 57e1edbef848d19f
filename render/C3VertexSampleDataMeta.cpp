// The type description of vertex sample blocks and their serialisation.
#include "foundation/Console.h"
#include "foundation/ScratchBuffer.h"
#include "object/MetaClassTable.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaObjectFunctions.h"
#include "object/MetaOperation.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "render/C3VertexSampleDataBase.h"

#include <climits>

// Describes the sample block to the type system and reads or writes it in a stream. The two listed
// members go through the default serialisation, and MetaSerialize then transfers the raw bytes
// whose length they give. On reading, the counts are checked against the stream's remaining bytes
// before anything is allocated, and each failure path ends in Clear, so no count is left without
// its block.
template <> struct MetaTypeTable<C3VertexSampleDataBase> {
    static constexpr const char* kName = "class C3VertexSampleDataBase";
    static constexpr const MetaObjectFunctionTable* kFunctions = &kMetaNotCreatableFunctions;
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_Serialize, C3VertexSampleDataBase::MetaSerialize}};
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&C3VertexSampleDataBase::mNumVerts>("mNumVerts"),
        MetaMember<&C3VertexSampleDataBase::mVertSize>("mVertSize"),
    };
};

template <> MetaClassDescription* GetMetaClassDescription<C3VertexSampleDataBase>() {
    return MetaClassDescriptionFromTable<C3VertexSampleDataBase>();
}

int C3VertexSampleDataBase::MetaSerialize(void* object, MetaClassDescription* description,
                                          MetaMemberDescription* member, void* stream) {
    C3VertexSampleDataBase& data = *static_cast<C3VertexSampleDataBase*>(object);
    MetaStream& s = *static_cast<MetaStream*>(stream);
    // The old block has to go before the members are read, or the new count would describe the old
    // bytes.
    if (s.IsRead())
        data.Clear();
    // A failed read may already have stored one of the members, hence the second Clear.
    if (DefaultMetaOperation_Serialize(object, description, member, stream) == eMetaOp_Fail || s.HasError()) {
        if (s.IsRead())
            data.Clear();
        return eMetaOp_Fail;
    }
    if (s.IsWrite()) {
        const uint64_t bytes = uint64_t(data.mNumVerts) * uint64_t(data.mVertSize);
        // Without samples nothing follows the two members.
        return data.mNumVerts <= 0 || s.WriteData(data.mpData, bytes) == bytes ? eMetaOp_Succeed
                                                                               : eMetaOp_Fail;
    }
    // Two 32-bit factors cannot overflow 64 bits. The negative count is ruled out before the
    // unsigned comparison below, where it would turn into a huge number. For example, 1000 samples
    // of 12 bytes need 12000 bytes left in the stream.
    const int64_t bytes = int64_t(data.mNumVerts) * int64_t(data.mVertSize);
    if (data.mNumVerts < 0 || data.mVertSize < kSampleBytes || bytes > INT_MAX ||
        uint64_t(bytes) > s.GetRemaining()) {
        ConsoleLine(eConsoleError, "") << "Vertex samples: " << data.mNumVerts << " samples of "
                                       << data.mVertSize << " bytes do not fit the data";
        // Clear comes after the message, which still prints the refused counts.
        data.Clear();
        s.SetError();
        return eMetaOp_Fail;
    }
    if (bytes == 0)
        return eMetaOp_Succeed;
    // The block comes from the object's own allocator because FreeData returns it there.
    data.mpData = static_cast<uint8_t*>(data.mpAllocator->Alloc(int(bytes)));
    if (!data.mpData || s.ReadData(data.mpData, uint64_t(bytes)) != uint64_t(bytes) || s.HasError()) {
        ConsoleLine(eConsoleError, "") << "Vertex samples: cannot read " << bytes << " bytes";
        data.Clear();
        s.SetError();
        return eMetaOp_Fail;
    }
    return eMetaOp_Succeed;
}
