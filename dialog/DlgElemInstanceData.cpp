// The descriptions of the sequence and parallel element instance records and their arrays.
#include "dialog/DlgElemInstanceData.h"

#include "object/MetaClassTable.h"
#include "object/MetaContainers.h"
#include "object/MetaIntrinsics.h"

// Default object functions: New and Construct run the constructor, which leaves the id null.
template <> struct MetaTypeTable<DlgSequenceElemInstanceData> {
    static constexpr const char* kName = "struct DlgNodeInstanceSequence::ElemInstanceData";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&DlgSequenceElemInstanceData::mElemID>("mElemID"),
        MetaMember<&DlgSequenceElemInstanceData::miCurNumUsesRemaining>("miCurNumUsesRemaining"),
    };
};
template <> MetaClassDescription* GetMetaClassDescription<DlgSequenceElemInstanceData>() {
    return MetaClassDescriptionFromTable<DlgSequenceElemInstanceData>();
}

template <> struct MetaTypeTable<DlgParallelElemInstanceData> {
    static constexpr const char* kName = "struct DlgNodeInstanceParallel::ElemInstanceData";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&DlgParallelElemInstanceData::mElemID>("mElemID")};
};
template <> MetaClassDescription* GetMetaClassDescription<DlgParallelElemInstanceData>() {
    return MetaClassDescriptionFromTable<DlgParallelElemInstanceData>();
}
