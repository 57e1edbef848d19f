// The descriptions of the Dlg graph's nodes, children, folders and the resource, and the start-up step
// that builds every Dlg data description.
#include "dialog/Dlg.h"
#include "dialog/DlgCondition.h"
#include "dialog/DlgElemInstanceData.h"
#include "dialog/DlgNodeCriteria.h"
#include "dialog/DlgNodeKinds.h"
#include "dialog/DlgSystemSettings.h"
#include "dialog/DlgMetaFunctions.h"
#include "object/MetaClassTable.h"
#include "object/MetaContainers.h"
#include "object/MetaHandle.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaOperationData.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"

namespace {

// The operation a child answers with its own id (the result is a DlgObjID).
constexpr int32_t kMetaOp_DlgGetID = 36;

// Copies the child's id out through ud, which must point at a DlgObjID. obj is cast straight to
// DlgChild, so the caller has to pass the address of the DlgChild part. When either pointer is
// null the operation fails and the output is left as it was.
int ChildGetID(void* obj, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    if (!obj || !ud)
        return eMetaOp_Fail;
    *static_cast<DlgObjID*>(ud) = static_cast<DlgChild*>(obj)->mDlgObjID;
    return eMetaOp_Succeed;
}

// Extends the default collection to the objects the description does not list. Dlg's member table
// has no entry for mNodes or mFolders, so after the default has handled the resource itself, both
// containers are walked here with the same ud. The results of the inner calls are not looked at:
// once obj is non-null, the answer is success.
int DlgCollectTyped(void* obj, MetaClassDescription* desc, MetaMemberDescription* member, void* ud) {
    if (!obj)
        return eMetaOp_Fail;
    DefaultMetaOperation_CollectTyped(obj, desc, member, ud);
    Dlg& dlg = *static_cast<Dlg*>(obj);
    // Each node supplies its own object address and its own description through virtual calls, so
    // a derived kind is collected with its own members and not just those of DlgNode. The entries
    // are dereferenced without a test, so mNodes must hold no null pointer.
    for (const Ptr<DlgNode>& node : dlg.mNodes)
        RunMetaOperation(node->GetObject(), node->GetMetaClassDescription(), nullptr, eMetaOp_CollectTyped,
                         ud);
    // Folders are passed with the fixed DlgFolder description, which matches the DlgFolder pointer
    // that get() gives.
    for (const Ptr<DlgFolder>& folder : dlg.mFolders)
        RunMetaOperation(folder.get(), GetMetaClassDescription<DlgFolder>(), nullptr, eMetaOp_CollectTyped,
                         ud);
    return eMetaOp_Succeed;
}

// Checks the resource, then its folders, then its nodes, and succeeds only if all of them do. A
// failure does not end the walk, so every object still gets its check and can report through ud.
int DlgCheckState(void* obj, MetaClassDescription* desc, MetaMemberDescription* member, void* ud) {
    if (!obj)
        return eMetaOp_Fail;
    bool ok = DefaultMetaOperation_CheckState(obj, desc, member, ud) != eMetaOp_Fail;
    Dlg& dlg = *static_cast<Dlg*>(obj);
    // The call stands to the left of && on purpose: with ok first, the first failure would
    // short-circuit the remaining checks. For example, if the first of three folders fails, ok
    // becomes false, the other two are still run, and ok stays false.
    for (const Ptr<DlgFolder>& folder : dlg.mFolders)
        ok = RunMetaOperation(folder.get(), GetMetaClassDescription<DlgFolder>(), nullptr, eMetaOp_CheckState,
                              ud) != eMetaOp_Fail &&
             ok;
    // Same order of operands as for the folders. Nodes go directly to the default check with their
    // own description instead of through RunMetaOperation, so a check meant to run for nodes from
    // here has to be reachable from that default.
    for (const Ptr<DlgNode>& node : dlg.mNodes)
        ok = DefaultMetaOperation_CheckState(node->GetObject(), node->GetMetaClassDescription(), nullptr,
                                             ud) != eMetaOp_Fail &&
             ok;
    return ok ? eMetaOp_Succeed : eMetaOp_Fail;
}

} // namespace

// ud must be the MetaStream being read or written. Two things are tested because the default may
// answer something other than failure while the stream has recorded an error; success needs both a
// result that is not a failure and a stream without error.
int DlgMemberwiseSerialize(void* obj, MetaClassDescription* desc, MetaMemberDescription* member, void* ud) {
    if (!obj || !ud)
        return eMetaOp_Fail;
    const int result = DefaultMetaOperation_Serialize(obj, desc, member, ud);
    return result != eMetaOp_Fail && !static_cast<MetaStream*>(ud)->HasError() ? eMetaOp_Succeed
                                                                               : eMetaOp_Fail;
}

// Here ud is a String holding the new name and obj is the Dlg itself. Only mName changes; the
// object's id and its nodes are left alone.
int DlgSetObjectName(void* obj, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    if (!obj || !ud)
        return eMetaOp_Fail;
    static_cast<Dlg*>(obj)->mName = *static_cast<const String*>(ud);
    return eMetaOp_Succeed;
}

// DlgNode has pure virtual methods, so it takes the abstract function table, with DlgObjIDOwner as
// the polymorphic root. Its serialize entry is also the one that kinds with an operation table of
// their own can name again.
template <> struct MetaTypeTable<DlgNode> {
    static constexpr const char* kName = "class DlgNode";
    static constexpr const MetaObjectFunctionTable* kFunctions =
        &DlgAbstractFunctions<DlgNode, DlgObjIDOwner>::kTable;
    static constexpr MetaOperationEntry kOperations[] = {{eMetaOp_Serialize, DlgMemberwiseSerialize}};
    // Not every part of the class is described. The WeakPointerID and DlgStatePropKeyOwner bases
    // have no entry, and neither does the private mChildSets map, which only points at sets that
    // are members of the concrete kinds. A kind therefore has to describe its child sets in its
    // own table.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<DlgNode, DlgObjIDOwner>("Baseclass_DlgObjIDOwner").With(eMemberFlag_Tagged),
        MetaBaseClass<DlgNode, DlgVisibilityConditionsOwner>("Baseclass_DlgVisibilityConditionsOwner"),
        MetaBaseClass<DlgNode, DlgObjectPropsOwner>("Baseclass_DlgObjectPropsOwner"),
        MetaBaseClass<DlgNode, TaskOwner>("Baseclass_TaskOwner"),
        MetaMember<&DlgNode::mPrev>("mPrev").With(eMemberFlag_Tagged),
        MetaMember<&DlgNode::mNext>("mNext").With(eMemberFlag_Tagged),
        MetaMember<&DlgNode::mName>("mName").With(eMemberFlag_Tagged),
        MetaMember<&DlgNode::mFlags>("mFlags").With(eMemberFlag_Tagged),
        MetaMember<&DlgNode::mChainContextTypeID>("mChainContextTypeID").With(eMemberFlag_Tagged),
    };
};
// The table specialisation has to stand above this function, because the call below instantiates
// code that reads it.
template <> MetaClassDescription* GetMetaClassDescription<DlgNode>() {
    return MetaClassDescriptionFromTable<DlgNode>();
}

// Also abstract, since the type id, class info and export label are pure virtual. Concrete child
// kinds name this description as a base, as DlgFolderChild does.
template <> struct MetaTypeTable<DlgChild> {
    static constexpr const char* kName = "class DlgChild";
    static constexpr const MetaObjectFunctionTable* kFunctions =
        &DlgAbstractFunctions<DlgChild, DlgObjIDOwner>::kTable;
    // Binds the id request to ChildGetID, so code that holds only an object and its description
    // can ask for the id without knowing the child's C++ type. The number must stay in step with
    // whoever sends the operation.
    static constexpr MetaOperationEntry kOperations[] = {{kMetaOp_DlgGetID, ChildGetID}};
    // DlgObjIDOwner has no entry of its own because it is not a direct base of DlgChild.
    // DlgStatePropKeyOwner is a direct base, yet it is left out here as it is for nodes.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<DlgChild, DlgChainHead>("Baseclass_DlgChainHead").With(eMemberFlag_Tagged),
        MetaMember<&DlgChild::mName>("mName"),
        MetaBaseClass<DlgChild, DlgVisibilityConditionsOwner>("Baseclass_DlgVisibilityConditionsOwner"),
        MetaBaseClass<DlgChild, DlgObjectPropsOwner>("Baseclass_DlgObjectPropsOwner"),
        MetaMember<&DlgChild::mParent>("mParent").With(eMemberFlag_Tagged),
    };
};
template <> MetaClassDescription* GetMetaClassDescription<DlgChild>() {
    return MetaClassDescriptionFromTable<DlgChild>();
}

// A concrete class, so reflection can make one. Deleting, destroying and finding the whole object
// go through the DlgObjIDOwner part, while the copy slot is filled only if DlgFolder is copy
// constructible and is null otherwise.
template <> struct MetaTypeTable<DlgFolder> {
    static constexpr const char* kName = "class DlgFolder";
    static constexpr const MetaObjectFunctionTable* kFunctions =
        &DlgConcreteFunctions<DlgFolder, DlgObjIDOwner>::kTable;
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<DlgFolder, DlgObjIDOwner>("Baseclass_DlgObjIDOwner").With(eMemberFlag_Tagged),
        MetaBaseClass<DlgFolder, DlgChildSet>("Baseclass_DlgChildSet").With(eMemberFlag_Tagged),
        MetaBaseClass<DlgFolder, TaskOwner>("Baseclass_TaskOwner"),
        MetaMember<&DlgFolder::mName>("mName"),
    };
};
template <> MetaClassDescription* GetMetaClassDescription<DlgFolder>() {
    return MetaClassDescriptionFromTable<DlgFolder>();
}

// Adds no described member of its own: everything described about a folder child comes through the
// DlgChild entry.
template <> struct MetaTypeTable<DlgFolderChild> {
    static constexpr const char* kName = "class DlgFolderChild";
    static constexpr const MetaObjectFunctionTable* kFunctions =
        &DlgConcreteFunctions<DlgFolderChild, DlgObjIDOwner>::kTable;
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<DlgFolderChild, DlgChild>("Baseclass_DlgChild")};
};
template <> MetaClassDescription* GetMetaClassDescription<DlgFolderChild>() {
    return MetaClassDescriptionFromTable<DlgFolderChild>();
}

// Describes the resource itself, including its file extension. It replaces four operations,
// because the member-wise defaults see only what kMembers lists.
template <> struct MetaTypeTable<Dlg> {
    static constexpr const char* kName = "class Dlg";
    static constexpr const char* kExtension = Dlg::kExtension;
    static constexpr const MetaObjectFunctionTable* kFunctions =
        &DlgConcreteFunctions<Dlg, DlgObjIDOwner>::kTable;
    static constexpr MetaOperationEntry kOperations[] = {{eMetaOp_Serialize, DlgSerialize},
                                                         {eMetaOp_SetObjectName, DlgSetObjectName},
                                                         {eMetaOp_CollectTyped, DlgCollectTyped},
                                                         {eMetaOp_CheckState, DlgCheckState}};
    // mNodes and mFolders are missing here, which is why DlgCollectTyped and DlgCheckState visit
    // them by hand. Another container of owned objects kept out of this list would need the same
    // treatment in both functions. mProjectID is described as ULong32 explicitly instead of by its
    // declared type.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<Dlg, DlgObjIDOwner>("Baseclass_DlgObjIDOwner").With(eMemberFlag_Tagged),
        MetaBaseClass<Dlg, TaskOwner>("Baseclass_TaskOwner"),
        MetaMember<&Dlg::mName>("mName").With(eMemberFlag_Tagged),
        MetaMember<&Dlg::mVersion>("mVersion").With(eMemberFlag_Tagged),
        MetaMember<&Dlg::mDefFolderID>("mDefFolderID").With(eMemberFlag_Tagged),
        MetaMember<&Dlg::mLangDB>("mLangDB").With(eMemberFlag_Tagged),
        MetaMember<&Dlg::mProjectID, ULong32>("mProjectID").With(eMemberFlag_Tagged),
        MetaMember<&Dlg::mResourcePath>("mResourcePath").With(eMemberFlag_Tagged),
        MetaMember<&Dlg::mChronology>("mChronology"),
        MetaMember<&Dlg::mFlags>("mFlags").With(eMemberFlag_Tagged),
        MetaMember<&Dlg::mDependencies>("mDependencies").With(eMemberFlag_Tagged),
    };
};
template <> MetaClassDescription* GetMetaClassDescription<Dlg>() {
    return MetaClassDescriptionFromTable<Dlg>();
}

// The returned pointers are dropped; the calls are made for their effect of building each
// description. A new Dlg data class, or a new container or handle of one, needs its own line here.
void RegisterDlgDescriptions() {
    GetMetaClassDescription<DlgObjID>();
    GetMetaClassDescription<DlgObjIDOwner>();
    GetMetaClassDescription<TaskOwner>();
    GetMetaClassDescription<DlgObjIDAndDlg>();
    GetMetaClassDescription<DlgNodeLink>();
    GetMetaClassDescription<DlgChainHead>();
    GetMetaClassDescription<DlgNode>();
    GetMetaClassDescription<DlgChild>();
    GetMetaClassDescription<DlgChildSet>();
    GetMetaClassDescription<DlgFolder>();
    GetMetaClassDescription<DlgFolderChild>();
    GetMetaClassDescription<Dlg>();
    // Handles and containers are separate types to reflection, so describing Dlg or DlgObjID does
    // not cover them. Each instantiation in use is named with its exact template arguments, the
    // comparator included.
    GetMetaClassDescription<Handle<Dlg>>();
    GetMetaClassDescription<DCArray<DlgObjID>>();
    GetMetaClassDescription<Set<DlgObjID, DlgObjIDLess>>();
    // This is the type behind DlgExecutionCountMap, which DlgFindOrAddExecutionCounts stores as a
    // value in a dialog's state set.
    GetMetaClassDescription<Map<DlgObjID, int32_t, DlgObjIDLess>>();
    GetMetaClassDescription<DCArray<DlgObjIDAndDlg>>();
    GetMetaClassDescription<DlgSequenceElemInstanceData>();
    GetMetaClassDescription<DCArray<DlgSequenceElemInstanceData>>();
    GetMetaClassDescription<DlgParallelElemInstanceData>();
    GetMetaClassDescription<DCArray<DlgParallelElemInstanceData>>();
    GetMetaClassDescription<DlgVisibilityConditionsOwner>();
    GetMetaClassDescription<DlgConditionSet>();
    GetMetaClassDescription<DlgConditionRule>();
    GetMetaClassDescription<DlgConditionTime>();
    GetMetaClassDescription<DlgConditionInput>();
    GetMetaClassDescription<DlgNodeCriteria>();
    GetMetaClassDescription<DlgObjectPropsOwner>();
    GetMetaClassDescription<DlgSystemSettings>();
    GetMetaClassDescription<Handle<DlgSystemSettings>>();
    // The node kinds come after the shared bases, owners and element types above.
    RegisterDlgNodeKindDescriptions();
}
