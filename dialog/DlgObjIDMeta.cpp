// The descriptions of Dlg ids, owner bases, links, chain heads, the owner bases of nodes and children, and
// the resource's dependency list.
#include "dialog/DependencyLoader.h"
#include "dialog/Dlg.h"
#include "dialog/DlgMetaFunctions.h"
#include "dialog/DlgNodeLink.h"
#include "dialog/DlgObjID.h"
#include "dialog/DlgObjectOwners.h"
#include "object/MetaClassTable.h"
#include "object/MetaContainers.h"
#include "object/MetaHandle.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaStream.h"

namespace {

// The operation that marks Dlg owner bases: nothing to do, success.

// Links keep their targets when ids are reset.
int KeepLinkTarget(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
    // A link's inherited id is its target, so the owner's reset would overwrite the target with a
    // fresh id and break the chain.
    return eMetaOp_Succeed;
}

// A presence flag, then the names when present.
int SerializeDependencies(void* obj, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    // Both pointers are checked before the casts below; the user data of this operation is the
    // stream.
    if (!obj || !ud)
        return eMetaOp_Fail;
    auto& loader = *static_cast<DependencyLoader<1>*>(obj);
    MetaStream& s = *static_cast<MetaStream*>(ud);
    // When writing, this value goes out; when reading, SerializeBool replaces it, so the loader's
    // earlier state does not decide what is read.
    bool present = !loader.IsEmpty();
    s.SerializeBool(present);
    // Stopping here keeps a loader's existing names when the flag itself could not be read.
    if (s.HasError())
        return eMetaOp_Fail;
    if (s.IsRead()) {
        // Reading replaces and does not merge: a loader holding two names that reads a false flag
        // ends up empty, and the call still succeeds.
        loader.Clear();
        if (present)
            loader.mpResNames = new DCArray<String>;
    }
    // One call serves both directions. When reading, it fills the array allocated just above,
    // which stays attached to the loader even if this fails.
    if (present &&
        !meta_container::Serialize(loader.mpResNames, GetMetaClassDescription<DCArray<String>>(), s))
        return eMetaOp_Fail;
    // Catches an error recorded on the stream even though the array's own serialisation answered
    // success.
    return s.HasError() ? eMetaOp_Fail : eMetaOp_Succeed;
}

} // namespace

// No reset operation is listed, so a bare id takes the default member-wise route; fresh ids are
// generated by the owner's operation.
template <> struct MetaTypeTable<DlgObjID> {
    static constexpr const char* kName = "class DlgObjID";
    static constexpr MetaMemberEntry kMembers[] = {MetaMember<&DlgObjID::mID>("mID")};
};
template <> MetaClassDescription* GetMetaClassDescription<DlgObjID>() {
    // The table specialisation has to stand above this call, since the call instantiates code that
    // reads it.
    return MetaClassDescriptionFromTable<DlgObjID>();
}

template <> struct MetaTypeTable<DlgObjIDOwner> {
    static constexpr const char* kName = "class DlgObjIDOwner";
    // The second argument is the polymorphic base: links and chain heads name DlgObjIDOwner too,
    // while TaskOwner, a separate root, names itself.
    static constexpr const MetaObjectFunctionTable* kFunctions =
        &DlgConcreteFunctions<DlgObjIDOwner, DlgObjIDOwner>::kTable;
    // DlgResetIDs casts its void pointer straight to DlgObjIDOwner, so it must receive the address
    // of that base. Derived types without an entry of their own reach it through their base-class
    // member.
    static constexpr MetaOperationEntry kOperations[] = {{kMetaOp_DlgResetIDs, DlgResetIDs}};
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&DlgObjIDOwner::mDlgObjID>("mDlgObjID").With(eMemberFlag_Tagged)};
};
template <> MetaClassDescription* GetMetaClassDescription<DlgObjIDOwner>() {
    return MetaClassDescriptionFromTable<DlgObjIDOwner>();
}

template <> struct MetaTypeTable<TaskOwner> {
    static constexpr const char* kName = "class TaskOwner";
    static constexpr const MetaObjectFunctionTable* kFunctions =
        &DlgConcreteFunctions<TaskOwner, TaskOwner>::kTable;
    static constexpr MetaOperationEntry kOperations[] = {{kMetaOpMarker4, MetaOperationAnswerDone}};
    // The explicit type makes the uint32_t field described as unsigned long.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&TaskOwner::mTaskID, ULong32>("mTaskID").With(eMemberFlag_Tagged)};
};
template <> MetaClassDescription* GetMetaClassDescription<TaskOwner>() {
    return MetaClassDescriptionFromTable<TaskOwner>();
}

template <> struct MetaTypeTable<DlgObjIDAndDlg> {
    static constexpr const char* kName = "struct DlgObjIDAndDlg";
    static constexpr MetaMemberEntry kMembers[] = {MetaMember<&DlgObjIDAndDlg::mID>("mID"),
                                                   MetaMember<&DlgObjIDAndDlg::mDlg>("mDlg")};
};
template <> MetaClassDescription* GetMetaClassDescription<DlgObjIDAndDlg>() {
    return MetaClassDescriptionFromTable<DlgObjIDAndDlg>();
}

template <> struct MetaTypeTable<DlgNodeLink> {
    static constexpr const char* kName = "class DlgNodeLink";
    static constexpr const MetaObjectFunctionTable* kFunctions =
        &DlgConcreteFunctions<DlgNodeLink, DlgObjIDOwner>::kTable;
    // This entry is found before any member-wise walk starts, so the base listed below never gets
    // its own reset through a link.
    static constexpr MetaOperationEntry kOperations[] = {{kMetaOp_DlgResetIDs, KeepLinkTarget}};
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<DlgNodeLink, DlgObjIDOwner>("Baseclass_DlgObjIDOwner"),
        MetaMember<&DlgNodeLink::mRequiredCCType>("mRequiredCCType"),
    };
};
template <> MetaClassDescription* GetMetaClassDescription<DlgNodeLink>() {
    return MetaClassDescriptionFromTable<DlgNodeLink>();
}

template <> struct MetaTypeTable<DlgChainHead> {
    static constexpr const char* kName = "class DlgChainHead";
    static constexpr const MetaObjectFunctionTable* kFunctions =
        &DlgConcreteFunctions<DlgChainHead, DlgObjIDOwner>::kTable;
    // With no reset entry, the walk goes through these members: the base takes a fresh id, then
    // mLink answers with KeepLinkTarget. A head with id A linking to B thus gets a new id and
    // still links to B.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<DlgChainHead, DlgObjIDOwner>("Baseclass_DlgObjIDOwner"),
        MetaMember<&DlgChainHead::mLink>("mLink"),
    };
};
template <> MetaClassDescription* GetMetaClassDescription<DlgChainHead>() {
    return MetaClassDescriptionFromTable<DlgChainHead>();
}

template <> struct MetaTypeTable<DependencyLoader<1>> {
    static constexpr const char* kName = "class DependencyLoader<1>";
    // No members are listed, so the names reach a stream only through this operation.
    static constexpr MetaOperationEntry kOperations[] = {{eMetaOp_Serialize, SerializeDependencies}};
};
template <> MetaClassDescription* GetMetaClassDescription<DependencyLoader<1>>() {
    return MetaClassDescriptionFromTable<DependencyLoader<1>>();
}
