// The type descriptions of the legacy dialog elements: members in their stored order, the operations
// each kind registers, and how reflection makes, copies and ends them.
#include "dialog/DialogMeta.h"

#include "chore/Chore.h"
#include "chore/StyleGuide.h"
#include "dialog/DialogBranch.h"
#include "dialog/DialogDialog.h"
#include "dialog/DialogExchange.h"
#include "dialog/DialogItem.h"
#include "dialog/DialogLine.h"
#include "dialog/DialogResource.h"
#include "object/MetaClassTable.h"
#include "object/MetaContainers.h"
#include "object/MetaEnumOperations.h"
#include "object/MetaHandle.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaOperationData.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "render/RenderMetaTypes.h"
#include "script/ScriptTypeGlue.h"

namespace {

using Desc = MetaClassDescription;
using Member = MetaMemberDescription;

// The operation dialogs, branches, items, exchanges and texts answer with success and nothing done.
constexpr int32_t kMetaOpElementMarker = 4;

// Serves eMetaOp_Serialize for DialogBase by calling the element's own Serialize, because that
// writes more than the member table lists. The user data must be a MetaStream. A null object or
// stream is answered with failure before either cast is used, and the description and member
// arguments play no part.
int BaseSerialize(void* obj, Desc*, Member*, void* ud) {
    if (!obj || !ud)
        return eMetaOp_Fail;
    // Serialize answers with a bool, while the operation's callers expect a result code, so true
    // becomes eMetaOp_Succeed and false eMetaOp_Fail.
    return static_cast<DialogBase*>(obj)->Serialize(*static_cast<MetaStream*>(ud)) ? eMetaOp_Succeed
                                                                                   : eMetaOp_Fail;
}

// Repeats BaseSerialize with DialogBranch in the cast. A void pointer carries no type, so the cast
// has to name the class whose table registers the function: entered in another class's table it
// would still compile and then treat the wrong object as a branch.
int BranchSerialize(void* obj, Desc*, Member*, void* ud) {
    if (!obj || !ud)
        return eMetaOp_Fail;
    return static_cast<DialogBranch*>(obj)->Serialize(*static_cast<MetaStream*>(ud)) ? eMetaOp_Succeed
                                                                                     : eMetaOp_Fail;
}

// The members alone; a stream whose error flag is set fails the element.
int MembersSerialize(void* obj, Desc* desc, Member* member, void* ud) {
    if (!obj || !ud)
        return eMetaOp_Fail;
    const int result = DefaultMetaOperation_Serialize(obj, desc, member, ud);
    // Two failures are folded into one answer: the default operation saying so, and a stream that
    // went bad while the default still answered otherwise. With a result of eMetaOp_Succeed and
    // HasError() true, the element fails. Any result other than eMetaOp_Fail on a good stream is
    // reported as eMetaOp_Succeed.
    return result != eMetaOp_Fail && !static_cast<MetaStream*>(ud)->HasError() ? eMetaOp_Succeed
                                                                               : eMetaOp_Fail;
}

// The default collection over the members; with the follow flag, each child's own collection.
template <class Child> void CollectChild(const Ptr<Child>& child, void* ud) {
    // A slot without an object is skipped. Otherwise the child is visited as an object in its own
    // right, with its own class description and no member description. The same user data goes
    // down with it, so the follow flag and the gathered results are shared by the whole descent,
    // and a branch reached from a dialog goes on to its items.
    if (child)
        RunMetaOperation(child.get(), GetMetaClassDescription<Child>(), nullptr, eMetaOp_CollectTyped, ud);
}
// The user data must be a CollectTypedArray. Null user data reads as "do not follow", so the
// handlers below then stop after the default collection.
bool FollowChildren(void* ud) {
    return ud && (static_cast<CollectTypedArray*>(ud)->mFlags & kCollectFollowChildren) != 0;
}

// Top of the descent: a dialog's own members come first, then its branches in index order, each
// running its own handler. With the follow flag, a dialog of 2 branches holding 3 items each, and
// no enter or exit items, leads to 2 branch collections and 6 item collections. Without the flag
// only the dialog's members are collected.
int DialogCollectTyped(void* obj, Desc* desc, Member* member, void* ud) {
    // The answer of the default collection is not looked at; the handler reports success in every
    // case. The three handlers below do the same.
    DefaultMetaOperation_CollectTyped(obj, desc, member, ud);
    const auto& dialog = *static_cast<DialogDialog*>(obj);
    if (FollowChildren(ud))
        for (int i = 0; i < dialog.mBranches.GetSize(); ++i)
            CollectChild(dialog.GetBranch(i), ud);
    return eMetaOp_Succeed;
}

// A branch keeps its items in three separate lists, and all three have to be walked for the
// descent to be complete. A new list of items in DialogBranch needs its own loop here, since
// nothing derives the loops from the member table.
int BranchCollectTyped(void* obj, Desc* desc, Member* member, void* ud) {
    DefaultMetaOperation_CollectTyped(obj, desc, member, ud);
    const auto& branch = *static_cast<DialogBranch*>(obj);
    if (FollowChildren(ud)) {
        for (int i = 0; i < branch.mItems.GetSize(); ++i)
            CollectChild(branch.GetItem(i), ud);
        // Each list is paired with its own getter, because an index means something only within
        // its list. An item present in two lists is visited once for each of them.
        for (int i = 0; i < branch.mEnterItems.GetSize(); ++i)
            CollectChild(branch.GetEnterItem(i), ud);
        for (int i = 0; i < branch.mExitItems.GetSize(); ++i)
            CollectChild(branch.GetExitItem(i), ud);
    }
    return eMetaOp_Succeed;
}

// Same pattern one level down: the item's members, then its exchanges, whose handler goes on to
// the lines.
int ItemCollectTyped(void* obj, Desc* desc, Member* member, void* ud) {
    DefaultMetaOperation_CollectTyped(obj, desc, member, ud);
    const auto& item = *static_cast<DialogItem*>(obj);
    if (FollowChildren(ud))
        for (int i = 0; i < item.mExchanges.GetSize(); ++i)
            CollectChild(item.GetExchange(i), ud);
    return eMetaOp_Succeed;
}

// Last handler of the descent. It follows lines only, and a DialogLine registers no collection
// handler of its own that would go further down.
int DialogExchangeCollectTyped(void* obj, Desc* desc, Member* member, void* ud) {
    DefaultMetaOperation_CollectTyped(obj, desc, member, ud);
    const auto& exchange = *static_cast<DialogExchange*>(obj);
    // The bound is GetNumLines and not the size of mElems, whose entries carry a type beside their
    // id. The count and GetLine belong together, so the index must not be used on mElems. The
    // count is read once, so the exchange's lines must not change during the loop.
    if (FollowChildren(ud))
        for (int i = 0, n = exchange.GetNumLines(); i < n; ++i)
            CollectChild(exchange.GetLine(i), ud);
    return eMetaOp_Succeed;
}

// Elements only their resource makes: reflection ends one through its virtual destructor and finds
// the most-derived element of a pointer to its base.
template <class T> using OwnerMade = MetaOwnerMadeFunctions<T, DialogBase>;
// Dialogs are also made and constructed by reflection; lines also copied.
constexpr MetaObjectFunctionTable kDialogFunctions{MetaClassObjectFunctions<DialogDialog>::New,
                                                   OwnerMade<DialogDialog>::Delete,
                                                   MetaClassObjectFunctions<DialogDialog>::Construct,
                                                   nullptr,
                                                   OwnerMade<DialogDialog>::Destroy,
                                                   OwnerMade<DialogDialog>::CastToConcrete};
// The slots are filled by position, so the order must match MetaObjectFunctionTable. The fourth
// one, null in kDialogFunctions, is the copy constructor here. Delete, Destroy and CastToConcrete
// still come from OwnerMade, so a line held through a DialogBase pointer is ended as its real
// class.
constexpr MetaObjectFunctionTable kLineFunctions{MetaClassObjectFunctions<DialogLine>::New,
                                                 OwnerMade<DialogLine>::Delete,
                                                 MetaClassObjectFunctions<DialogLine>::Construct,
                                                 MetaClassObjectFunctions<DialogLine>::CopyConstruct,
                                                 OwnerMade<DialogLine>::Destroy,
                                                 OwnerMade<DialogLine>::CastToConcrete};

// Each name carries its number explicitly: "shuffle_repeat_all" is 3 because the entry says so.
// Changing a number ties the name to another mode, so a new mode should take an unused value.
constexpr MetaValueEntry kPlaybackModes[] = {
    {"sequential_looping", 0},
    {"sequential_repeat_final", 1},
    {"sequential_die_off", 2},
    {"shuffle_repeat_all", 3},
    {"shuffle_repeat_final", 4},
    {"shuffle_die_off", 5},
    {"first_then_shuffle_repeat_remaining", 6},
};

} // namespace

// The part shared by all dialog elements; the tables below take it in as their first entry, so a
// change here reaches each of them. The entries stand in stored order, and moving or inserting one
// changes the layout that existing data is read with. mUID and mTaskID name ULong32 as the type
// they are described by.
template <> struct MetaTypeTable<DialogBase> {
    static constexpr const char* kName = "class DialogBase";
    static constexpr const MetaObjectFunctionTable* kFunctions = &OwnerMade<DialogBase>::kTable;
    static constexpr MetaOperationEntry kOperations[] = {{eMetaOp_Serialize, BaseSerialize}};
    // The rule and the style guide references follow the members through operation 20.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&DialogBase::mDialogElemType>("mDialogElemType").Enum(),
        MetaMember<&DialogBase::mUID, ULong32>("mUID"),
        MetaMember<&DialogBase::mhBackgroundChore>("mhBackgroundChore"),
        MetaMember<&DialogBase::mbHasStyleGuides>("mbHasStyleGuides"),
        MetaMember<&DialogBase::mDependentVisBranch>("mDependentVisBranch"),
        MetaMember<&DialogBase::mDescriptiveName>("mDescriptiveName"),
        MetaMember<&DialogBase::mFlags>("mFlags"),
        MetaMember<&DialogBase::mTaskID, ULong32>("mTaskID"),
    };
};

// The base part comes first, then the dialog's name and branches. Unlike branches, items and
// exchanges, a dialog lists no serialize operation of its own here.
template <> struct MetaTypeTable<DialogDialog> {
    static constexpr const char* kName = "class DialogDialog";
    static constexpr const MetaObjectFunctionTable* kFunctions = &kDialogFunctions;
    static constexpr MetaOperationEntry kOperations[] = {{kMetaOpElementMarker, MetaOperationAnswerDone},
                                                         {eMetaOp_CollectTyped, DialogCollectTyped}};
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<DialogDialog, DialogBase>("Baseclass_DialogBase"),
        MetaMember<&DialogDialog::mName>("mName"),
        MetaMember<&DialogDialog::mBranches>("mBranches"),
    };
};

// Serialization goes through DialogBranch::Serialize and not MembersSerialize, so a change to this
// member list has to be checked against that method too. The single ids mEnterItemID and
// mExitItemID are stored beside the lists mEnterItems and mExitItems; BranchCollectTyped follows
// only the lists.
template <> struct MetaTypeTable<DialogBranch> {
    static constexpr const char* kName = "class DialogBranch";
    static constexpr const MetaObjectFunctionTable* kFunctions = &OwnerMade<DialogBranch>::kTable;
    static constexpr MetaOperationEntry kOperations[] = {{kMetaOpElementMarker, MetaOperationAnswerDone},
                                                         {eMetaOp_Serialize, BranchSerialize},
                                                         {eMetaOp_CollectTyped, BranchCollectTyped}};
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<DialogBranch, DialogBase>("Baseclass_DialogBase"),
        MetaMember<&DialogBranch::mName>("mName"),
        MetaMember<&DialogBranch::mItems>("mItems"),
        MetaMember<&DialogBranch::mEnterItemID>("mEnterItemID"),
        MetaMember<&DialogBranch::mExitItemID>("mExitItemID"),
        MetaMember<&DialogBranch::mEnterItems>("mEnterItems"),
        MetaMember<&DialogBranch::mExitItems>("mExitItems"),
        MetaMember<&DialogBranch::mEnterScript>("mEnterScript"),
        MetaMember<&DialogBranch::mExitScript>("mExitScript"),
        MetaMember<&DialogBranch::mPersistBGChore>("mPersistBGChore"),
    };
};

// The operations and members come from MetaEnumWrapperTable, which is given the name and value
// pairs as a template argument; only the type name is added here. The mode is thus a described
// type of its own, whereas mDialogElemType is a plain member marked with Enum().
template <>
struct MetaTypeTable<DialogItem::EnumPlaybackMode>
    : MetaEnumWrapperTable<DialogItem::EnumPlaybackMode, kPlaybackModes> {
    static constexpr const char* kName = "struct DialogItem::EnumPlaybackMode";
};

// MembersSerialize works from this list alone, so a field of DialogItem that is not entered here
// is neither written nor read back.
template <> struct MetaTypeTable<DialogItem> {
    static constexpr const char* kName = "class DialogItem";
    static constexpr const MetaObjectFunctionTable* kFunctions = &OwnerMade<DialogItem>::kTable;
    static constexpr MetaOperationEntry kOperations[] = {{kMetaOpElementMarker, MetaOperationAnswerDone},
                                                         {eMetaOp_Serialize, MembersSerialize},
                                                         {eMetaOp_CollectTyped, ItemCollectTyped}};
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<DialogItem, DialogBase>("Baseclass_DialogBase"),
        MetaMember<&DialogItem::mExchanges>("mExchanges"),
        MetaMember<&DialogItem::mName>("mName"),
        MetaMember<&DialogItem::mDispTextProxy>("mDispTextProxy"),
        MetaMember<&DialogItem::mPlaybackMode>("mPlaybackMode"),
        MetaMember<&DialogItem::mEnterScript>("mEnterScript"),
        MetaMember<&DialogItem::mExitScript>("mExitScript"),
        MetaMember<&DialogItem::mExitTrigger>("mExitTrigger"),
        MetaMember<&DialogItem::mBranchLink>("mBranchLink"),
        MetaMember<&DialogItem::mbSpoken>("mbSpoken"),
        MetaMember<&DialogItem::mbFallbackModeOn>("mbFallbackModeOn"),
        MetaMember<&DialogItem::mFallbackInput>("mFallbackInput"),
        MetaMember<&DialogItem::mbResetCurExchangeOnBranchReEntry>("mbResetCurExchangeOnBranchReEntry"),
        MetaMember<&DialogItem::mbAllowAutoActing>("mbAllowAutoActing"),
        MetaMember<&DialogItem::mbCutscene>("mbCutscene"),
        MetaMember<&DialogItem::mhTexture>("mhTexture"),
        MetaMember<&DialogItem::mUserData>("mUserData"),
    };
};

// A plain value: an id and the kind of element it refers to. It names no object functions and no
// operations of its own, unlike the element classes around it.
template <> struct MetaTypeTable<DialogExchange::ExchangeElem> {
    static constexpr const char* kName = "struct DialogExchange::ExchangeElem";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&DialogExchange::ExchangeElem::mID>("mID"),
        MetaMember<&DialogExchange::ExchangeElem::mType>("mType").Enum(),
    };
};

// As with items, the member list decides what is stored. mElems goes out as ids with their types,
// while the line objects themselves are reached through GetLine during collection.
template <> struct MetaTypeTable<DialogExchange> {
    static constexpr const char* kName = "class DialogExchange";
    static constexpr const MetaObjectFunctionTable* kFunctions = &OwnerMade<DialogExchange>::kTable;
    static constexpr MetaOperationEntry kOperations[] = {{kMetaOpElementMarker, MetaOperationAnswerDone},
                                                         {eMetaOp_Serialize, MembersSerialize},
                                                         {eMetaOp_CollectTyped, DialogExchangeCollectTyped}};
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<DialogExchange, DialogBase>("Baseclass_DialogBase"),
        MetaMember<&DialogExchange::mElems>("mElems"),
        MetaMember<&DialogExchange::mBranchLink>("mBranchLink"),
        MetaMember<&DialogExchange::mEnterScript>("mEnterScript"),
        MetaMember<&DialogExchange::mExitScript>("mExitScript"),
        MetaMember<&DialogExchange::mDispTextProxy>("mDispTextProxy"),
        MetaMember<&DialogExchange::mExitTrigger>("mExitTrigger"),
        MetaMember<&DialogExchange::mhChore>("mhChore"),
        MetaMember<&DialogExchange::mhTexture>("mhTexture"),
        MetaMember<&DialogExchange::mNotes>("mNotes"),
    };
};

// Leaves out the element marker that the other element kinds answer, and has no collection
// handler, since a line has no child elements to follow.
template <> struct MetaTypeTable<DialogLine> {
    static constexpr const char* kName = "class DialogLine";
    static constexpr const MetaObjectFunctionTable* kFunctions = &kLineFunctions;
    static constexpr MetaOperationEntry kOperations[] = {{eMetaOp_Serialize, MembersSerialize}};
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<DialogLine, DialogBase>("Baseclass_DialogBase"),
        MetaMember<&DialogLine::mLangResProxy>("mLangResProxy"),
    };
};

// Answers the element marker and nothing else. No collection handler above goes on to a text.
template <> struct MetaTypeTable<DialogText> {
    static constexpr const char* kName = "class DialogText";
    static constexpr const MetaObjectFunctionTable* kFunctions = &OwnerMade<DialogText>::kTable;
    static constexpr MetaOperationEntry kOperations[] = {{kMetaOpElementMarker, MetaOperationAnswerDone}};
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<DialogText, DialogBase>("Baseclass_DialogBase"),
        MetaMember<&DialogText::mName>("mName"),
        MetaMember<&DialogText::mLangResProxy>("mLangResProxy"),
    };
};

// These specializations stand below the tables because MetaClassDescriptionFromTable uses
// MetaTypeTable for the type, which must be specialized before that use. A new element type needs
// three things: its table, its specialization here and its call in RegisterDialogDescriptions.
template <> MetaClassDescription* GetMetaClassDescription<DialogBase>() {
    return MetaClassDescriptionFromTable<DialogBase>();
}
template <> MetaClassDescription* GetMetaClassDescription<DialogDialog>() {
    return MetaClassDescriptionFromTable<DialogDialog>();
}
template <> MetaClassDescription* GetMetaClassDescription<DialogBranch>() {
    return MetaClassDescriptionFromTable<DialogBranch>();
}
template <> MetaClassDescription* GetMetaClassDescription<DialogItem::EnumPlaybackMode>() {
    return MetaClassDescriptionFromTable<DialogItem::EnumPlaybackMode>();
}
template <> MetaClassDescription* GetMetaClassDescription<DialogItem>() {
    return MetaClassDescriptionFromTable<DialogItem>();
}
template <> MetaClassDescription* GetMetaClassDescription<DialogExchange::ExchangeElem>() {
    return MetaClassDescriptionFromTable<DialogExchange::ExchangeElem>();
}
template <> MetaClassDescription* GetMetaClassDescription<DialogExchange>() {
    return MetaClassDescriptionFromTable<DialogExchange>();
}
template <> MetaClassDescription* GetMetaClassDescription<DialogLine>() {
    return MetaClassDescriptionFromTable<DialogLine>();
}
template <> MetaClassDescription* GetMetaClassDescription<DialogText>() {
    return MetaClassDescriptionFromTable<DialogText>();
}

// The returned pointers are dropped, as the calls are made only so that the descriptions exist.
// The base goes first, and the playback mode and exchange element go before the classes that hold
// them.
void RegisterDialogDescriptions() {
    GetMetaClassDescription<DialogBase>();
    GetMetaClassDescription<DialogDialog>();
    GetMetaClassDescription<DialogBranch>();
    GetMetaClassDescription<DialogItem::EnumPlaybackMode>();
    GetMetaClassDescription<DialogItem>();
    GetMetaClassDescription<DialogExchange::ExchangeElem>();
    GetMetaClassDescription<DArray<DialogExchange::ExchangeElem>>();
    GetMetaClassDescription<DialogExchange>();
    GetMetaClassDescription<DialogLine>();
    GetMetaClassDescription<DialogText>();
    // The style guide references are not in DialogBase's member table, so no entry there brings in
    // the description of their array; it is asked for by name.
    GetMetaClassDescription<DCArray<StyleGuideRef>>();
    GetMetaClassDescription<DialogResource>();
    // Property sets and scenes hold resources by this handle type.
    GetMetaClassDescription<Handle<DialogResource>>();
    RegisterDialogInstanceDescriptions();
}
