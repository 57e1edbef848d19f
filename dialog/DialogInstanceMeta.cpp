// The type descriptions of a run's parts: the background-chore state, and the element instances, which
// reflection can find and end but never makes or copies.
#include "anim/PlaybackController.h"
#include "dialog/DialogBranchInstance.h"
#include "dialog/DialogDialogInstance.h"
#include "dialog/DialogInstance.h"
#include "dialog/DialogItemInstance.h"
#include "dialog/DialogMeta.h"
#include "object/MetaClassTable.h"
#include "object/MetaContainers.h"
#include "object/MetaOpaqueTypes.h"

namespace {

// Dialog and branch instances are described as this template base rather than as their own
// classes, so the tables, accessors and registration below have to name the same type.
template <class T> using Instance = DialogBaseInstance<T>;

} // namespace

// Alone among these tables it lists members and names no function table: the state is a plain
// value inside the run's chore map, while the element instances expose no members.
template <> struct MetaTypeTable<DialogInstance::BGChoreState> {
    static constexpr const char* kName = "struct DialogInstance::BGChoreState";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&DialogInstance::BGChoreState::mPriorityStack>("mPriorityStack"),
        // A counted pointer, never stored: described as the opaque pointer kind.
        MetaMember<&DialogInstance::BGChoreState::mChorePBC, Ptr<PtrBase>>("mChorePBC"),
    };
};

// The owner-made functions fit because the run holds its dialog instances through unique_ptr; a
// generic copy would be an instance that no run owns.
template <> struct MetaTypeTable<Instance<DialogDialog>> {
    static constexpr const char* kName = "class DialogBaseInstance<class DialogDialog>";
    static constexpr const MetaObjectFunctionTable* kFunctions =
        &MetaOwnerMadeFunctions<Instance<DialogDialog>>::kTable;
};
template <> struct MetaTypeTable<Instance<DialogBranch>> {
    static constexpr const char* kName = "class DialogBaseInstance<class DialogBranch>";
    static constexpr const MetaObjectFunctionTable* kFunctions =
        &MetaOwnerMadeFunctions<Instance<DialogBranch>>::kTable;
};
template <> struct MetaTypeTable<Instance<DialogItem>> {
    static constexpr const char* kName = "class DialogBaseInstance<class DialogItem>";
    static constexpr const MetaObjectFunctionTable* kFunctions =
        &MetaOwnerMadeFunctions<Instance<DialogItem>>::kTable;
};
// Item instances have this description besides the base one above; the second argument names that
// base, Instance<DialogItem>, to the function table.
template <> struct MetaTypeTable<DialogItemInstance> {
    static constexpr const char* kName = "class DialogItemInstance";
    static constexpr const MetaObjectFunctionTable* kFunctions =
        &MetaOwnerMadeFunctions<DialogItemInstance, Instance<DialogItem>>::kTable;
};

// The table specialisations must stay above these accessors, since C++ requires a specialisation
// to be declared before the first use that would instantiate the primary template.
template <> MetaClassDescription* GetMetaClassDescription<DialogInstance::BGChoreState>() {
    return MetaClassDescriptionFromTable<DialogInstance::BGChoreState>();
}
template <> MetaClassDescription* GetMetaClassDescription<Instance<DialogDialog>>() {
    return MetaClassDescriptionFromTable<Instance<DialogDialog>>();
}
template <> MetaClassDescription* GetMetaClassDescription<Instance<DialogBranch>>() {
    return MetaClassDescriptionFromTable<Instance<DialogBranch>>();
}
template <> MetaClassDescription* GetMetaClassDescription<Instance<DialogItem>>() {
    return MetaClassDescriptionFromTable<Instance<DialogItem>>();
}
template <> MetaClassDescription* GetMetaClassDescription<DialogItemInstance>() {
    return MetaClassDescriptionFromTable<DialogItemInstance>();
}

// Answers with the base's description, so a dialog instance is seen by reflection as
// Instance<DialogDialog>. The leading :: is needed because this member hides the global template
// of the same name.
MetaClassDescription* DialogDialogInstance::GetMetaClassDescription() {
    return ::GetMetaClassDescription<Instance<DialogDialog>>();
}
MetaClassDescription* DialogBranchInstance::GetMetaClassDescription() {
    return ::GetMetaClassDescription<Instance<DialogBranch>>();
}
// Unlike the dialog and branch versions, this gives the class's own description and not that of
// Instance<DialogItem>.
MetaClassDescription* DialogItemInstance::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DialogItemInstance>();
}

// The results are dropped because only the act of asking matters. The list covers the five tables
// above and the map holding the chore state; a type added to this file needs its line here too.
void RegisterDialogInstanceDescriptions() {
    GetMetaClassDescription<DialogInstance::BGChoreState>();
    GetMetaClassDescription<Map<String, DialogInstance::BGChoreState>>();
    GetMetaClassDescription<Instance<DialogDialog>>();
    GetMetaClassDescription<Instance<DialogBranch>>();
    GetMetaClassDescription<Instance<DialogItem>>();
    GetMetaClassDescription<DialogItemInstance>();
}
