// The description of Handle<DialogResource> and the pool of the computed values it makes.
#include "script/ScriptTypeGlue.h"

#include "foundation/EngineStatics.h"
#include "foundation/SizeClassPool.h"
#include "object/MetaHandle.h"
#include "object/MetaOperationData.h"
#include "object/MetaStream.h"
#include "script/ComputedValueDerived.h"

namespace {

using DialogResourceHandle = Handle<DialogResource>;

// Computed values are few: a small first chunk, grown in the same steps.
constexpr int kComputedValueChunkBlocks = 64;
// The general tag of the engine's typed pools.
constexpr int kComputedValueHeapTag = -2;

SizeClassPool& ComputedValuePool() {
    static EngineStatic<SizeClassPool> sPool("ComputedValueDerived", false, "ComputedValueDerived",
                                             int(sizeof(ComputedValueDerived<DialogResourceHandle>)),
                                             kComputedValueChunkBlocks, kComputedValueChunkBlocks,
                                             kComputedValueHeapTag);
    return *sPool;
}

// The type names are bound with: DialogResource is described above the script host, and its extension
// is not its own alone, so it is found by name.
MetaClassDescription* DialogResourceType() {
    return MetaClassDescription::FindByName("DialogResource");
}

int SerializeDialogHandle(void* obj, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    return meta_handle::Serialize(*static_cast<HandleBase*>(obj), *static_cast<MetaStream*>(ud),
                                  DialogResourceType());
}

int ConvertDialogHandle(void* obj, MetaClassDescription* desc, MetaMemberDescription*, void* ud) {
    return meta_handle::ConvertFrom(*static_cast<HandleBase*>(obj), desc,
                                    *static_cast<const MetaConvertFrom*>(ud), DialogResourceType());
}

int CreateDialogHandleValue(void*, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    auto* const value = new ComputedValueDerived<DialogResourceHandle>();
    if (ud)
        *static_cast<ComputedValueBase**>(ud) = value;
    else
        delete value;
    return eMetaOp_Succeed;
}

} // namespace

void* AllocComputedValue(std::size_t bytes) noexcept {
    return ComputedValuePool().Alloc(int(bytes), "ComputedValueDerived");
}

void FreeComputedValue(void* p) {
    if (p)
        ComputedValuePool().Free(p);
}

template <> struct MetaTypeTable<DialogResourceHandle> {
    static constexpr const char* kName = "class Handle<class DialogResource>";
    static constexpr uint32_t kFlags = eMetaFlag_Handle | eMetaFlag_PlainValue;
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_Serialize, SerializeDialogHandle},
        {eMetaOp_CheckState, meta_handle::CheckState},
        {eMetaOp_Equivalence, meta_handle::Equivalence},
        {eMetaOp_ConvertFrom, ConvertDialogHandle},
        {eMetaOp_LoadDependentResources, meta_handle::LoadDependentResources},
        {eMetaOp_GetObjectName, meta_handle::GetObjectName},
        {eMetaOp_CreateComputedValue, CreateDialogHandleValue},
        {eMetaOp_FromString, meta_handle::FromString},
        {eMetaOp_VisitHandles, meta_handle::VisitHandles},
    };
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<DialogResourceHandle, HandleBase>("Baseclass_HandleBase")};
};

template <> MetaClassDescription* GetMetaClassDescription<DialogResourceHandle>() {
    return MetaClassDescriptionFromTable<DialogResourceHandle>();
}
