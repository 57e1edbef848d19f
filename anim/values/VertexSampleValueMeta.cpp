// The descriptions of the animated vertex sample values.
#include "anim/values/VertexSampleValueMeta.h"

#include "object/MetaClassTable.h"
#include "object/MetaOperation.h"

namespace {

// Both directions: the stream knows whether it reads or writes.
template <class V>
int SerializeVertexSamples(void* object, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    if (!object)
        return eMetaOp_Fail;
    // Other values may share this block, and a read writes into it, so without a private copy
    // loading one value would change the samples of the others.
    C3VertexSampleDataBase* const block = MakeUniqueVertexSampleData(static_cast<V*>(object)->mpData);
    // No block means no memory for one; failing here leaves the stream untouched by this value.
    if (!block)
        return eMetaOp_Fail;
    // Describing the block by its base type lets one routine serve both positions and normals.
    return RunMetaOperation(block, GetMetaClassDescription<C3VertexSampleDataBase>(), nullptr,
                            eMetaOp_Serialize, ud);
}

} // namespace

template <> struct MetaTypeTable<C3PositionSamples> {
    static constexpr const char* kName =
        "class C3VertexBufferSample<class C3PositionSampleData,class C3HeapAllocator>";
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_Serialize, SerializeVertexSamples<C3PositionSamples>}};
};
template <> struct MetaTypeTable<C3NormalSamples> {
    static constexpr const char* kName =
        "class C3VertexBufferSample<class C3NormalSampleData,class C3HeapAllocator>";
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_Serialize, SerializeVertexSamples<C3NormalSamples>}};
};

// The table specialisations must stay above the getters: MetaClassDescriptionFromTable reads them,
// and C++ forbids specialising a template after its first implicit instantiation.
template <> MetaClassDescription* GetMetaClassDescription<C3PositionSamples>() {
    return MetaClassDescriptionFromTable<C3PositionSamples>();
}
template <> MetaClassDescription* GetMetaClassDescription<C3NormalSamples>() {
    return MetaClassDescriptionFromTable<C3NormalSamples>();
}
