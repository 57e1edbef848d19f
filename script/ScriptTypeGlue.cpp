// The description of Handle<DialogResource>.
#include "script/ScriptTypeGlue.h"

#include "object/MetaHandle.h"

namespace {

using DialogResourceHandle = Handle<DialogResource>;

// The type names are bound with: DialogResource is described above the script host, and its extension
// is not its own alone, so it is found by name.
MetaClassDescription* DialogResourceType() {
    return MetaClassDescription::FindByName("DialogResource");
}

} // namespace

template <> struct MetaTypeTable<DialogResourceHandle> {
    static constexpr const char* kName = "class Handle<class DialogResource>";
    static constexpr uint32_t kFlags = eMetaFlag_Handle | eMetaFlag_PlainValue;
    static constexpr const auto& kOperations = meta_handle::kHandleOperations<&DialogResourceType>;
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<DialogResourceHandle, HandleBase>("Baseclass_HandleBase")};
};

template <> MetaClassDescription* GetMetaClassDescription<DialogResourceHandle>() {
    return MetaClassDescriptionFromTable<DialogResourceHandle>();
}
