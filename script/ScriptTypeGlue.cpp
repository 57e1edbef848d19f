// The description of Handle<DialogResource>.
#include "script/ScriptTypeGlue.h"

#include "object/MetaHandle.h"
#include "object/MetaOperationData.h"
#include "object/MetaStream.h"

namespace {

using DialogResourceHandle = Handle<DialogResource>;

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

} // namespace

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
        {eMetaOp_CreateComputedValue, meta_handle::CreateComputedValue},
        {eMetaOp_FromString, meta_handle::FromString},
        {eMetaOp_VisitHandles, meta_handle::VisitHandles},
    };
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<DialogResourceHandle, HandleBase>("Baseclass_HandleBase")};
};

template <> MetaClassDescription* GetMetaClassDescription<DialogResourceHandle>() {
    return MetaClassDescriptionFromTable<DialogResourceHandle>();
}
