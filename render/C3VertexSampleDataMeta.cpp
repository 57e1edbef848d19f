// The type descriptions of the two vertex sample value types.
#include "object/MetaClassTable.h"
#include "render/C3VertexSampleData.h"

template <> struct MetaTypeTable<C3PositionSamples> {
    static constexpr const char* kName =
        "class C3VertexBufferSample<class C3PositionSampleData,class C3HeapAllocator>";
};
template <> struct MetaTypeTable<C3NormalSamples> {
    static constexpr const char* kName =
        "class C3VertexBufferSample<class C3NormalSampleData,class C3HeapAllocator>";
};

template <> MetaClassDescription* GetMetaClassDescription<C3PositionSamples>() {
    return MetaClassDescriptionFromTable<C3PositionSamples>();
}
template <> MetaClassDescription* GetMetaClassDescription<C3NormalSamples>() {
    return MetaClassDescriptionFromTable<C3NormalSamples>();
}
