// Child sets: ownership and copies of their children, searches, and the set's own operations (serialise
// with class tags, collect, id reset, check), each child through its most-derived description.
#include "dialog/DlgChildSet.h"

#include "dialog/DlgMetaFunctions.h"
#include "dialog/DlgNode.h"
#include "dialog/DlgTaggedObjects.h"
#include "foundation/Console.h"
#include "foundation/Set.h"
#include "object/MetaClassTable.h"
#include "object/MetaContainers.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaObjectFunctions.h"
#include "object/MetaOperationData.h"
#include "object/MetaStream.h"

namespace {

// The child's whole object and its most-derived description.
MetaClassDescription* Concrete(DlgChild& child, void** outObject) {
    *outObject = child.GetObject();
    // The two belong together: the description applies to the start of the whole object, which
    // need not be the address of its DlgChild part.
    return child.GetMetaClassDescription();
}

int SetSerialize(void* obj, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    if (!obj || !ud)
        return eMetaOp_Fail;
    auto& set = *static_cast<DlgChildSet*>(obj);
    MetaStream& s = *static_cast<MetaStream*>(ud);
    if (s.IsWrite()) {
        // Only the count and the tagged children go into the stream; mParent is not stored, and
        // reading leaves it as it was.
        uint32_t count = uint32_t(set.GetNumChildren());
        s.Serialize(count);
        bool ok = true;
        for (const Ptr<DlgChild>& child : set.mChildren)
            ok = DlgWriteTagged(s, *child) && ok;
        return ok && !s.HasError() ? eMetaOp_Succeed : eMetaOp_Fail;
    }
    // Reading replaces what the set held; a failed read leaves it empty, never half read.
    set.ClearChildren();
    uint32_t count = 0;
    if (!DlgReadTaggedCount(s, count, "child"))
        return eMetaOp_Fail;
    for (uint32_t i = 0; i < count; ++i) {
        void* const child = DlgReadTagged(s, GetMetaClassDescription<DlgChild>(), "child");
        if (!child) {
            // Children read so far are deleted too: if the second of three is damaged, the first
            // does not stay behind.
            set.ClearChildren();
            return eMetaOp_Fail;
        }
        // The cast from void* needs the address of the DlgChild part, which is why DlgReadTagged
        // is given that description. From here the set owns the child.
        set.AddChild(static_cast<DlgChild*>(child));
    }
    return eMetaOp_Succeed;
}

int SetCollectTyped(void* obj, MetaClassDescription* desc, MetaMemberDescription* member, void* ud) {
    if (!obj)
        return eMetaOp_Fail;
    // The default operation covers the set by its own description; the loop then takes each child
    // by its most-derived one, so that members added by derived classes are met as well.
    DefaultMetaOperation_CollectTyped(obj, desc, member, ud);
    for (const Ptr<DlgChild>& child : static_cast<DlgChildSet*>(obj)->mChildren) {
        void* whole = nullptr;
        MetaClassDescription* const childDesc = Concrete(*child, &whole);
        RunMetaOperation(whole, childDesc, nullptr, eMetaOp_CollectTyped, ud);
    }
    return eMetaOp_Succeed;
}

int SetResetIDs(void* obj, MetaClassDescription* desc, MetaMemberDescription* member, void* ud) {
    if (!obj)
        return eMetaOp_Succeed;
    // First the set's own members, then each child as a whole object. A null set counts as done
    // here, whereas collecting answers failure for it.
    DlgResetMemberIDs(obj, desc, member, ud);
    for (const Ptr<DlgChild>& child : static_cast<DlgChildSet*>(obj)->mChildren) {
        void* whole = nullptr;
        MetaClassDescription* const childDesc = Concrete(*child, &whole);
        DlgResetObjectIDs(whole, childDesc);
    }
    return eMetaOp_Succeed;
}

// The children's checks run for their reports; the set passes whatever they answer.
int SetCheckState(void* obj, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    if (!obj)
        return eMetaOp_Succeed;
    for (const Ptr<DlgChild>& child : static_cast<DlgChildSet*>(obj)->mChildren) {
        void* whole = nullptr;
        MetaClassDescription* const childDesc = Concrete(*child, &whole);
        RunMetaOperation(whole, childDesc, nullptr, eMetaOp_CheckState, ud);
    }
    return eMetaOp_Succeed;
}

} // namespace

// A child pointer of a set: described so the set can name its member, never stored on its own.
template <> struct MetaTypeTable<Ptr<DlgChild>> {
    static constexpr const char* kName = "class Ptr<class DlgChild>";
    static constexpr uint32_t kFlags = eMetaFlag_NotSerialized;
};

template <> struct MetaTypeTable<DlgChildSet> {
    static constexpr const char* kName = "class DlgChildSet";
    static constexpr const MetaObjectFunctionTable* kFunctions =
        &DlgAbstractFunctions<DlgChildSet, DlgChildSet>::kTable;
    static constexpr MetaOperationEntry kOperations[] = {{eMetaOp_Serialize, SetSerialize},
                                                         {eMetaOp_CollectTyped, SetCollectTyped},
                                                         {kMetaOp_DlgResetIDs, SetResetIDs},
                                                         {eMetaOp_CheckState, SetCheckState}};
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&DlgChildSet::mChildren>("mChildren").With(eMemberFlag_Tagged),
        MetaMember<&DlgChildSet::mParent>("mParent").With(eMemberFlag_Tagged),
    };
};
template <> MetaClassDescription* GetMetaClassDescription<DlgChildSet>() {
    return MetaClassDescriptionFromTable<DlgChildSet>();
}

// Copies by the object's most-derived description, so a derived child is not cut down to its base.
// The caller owns the result; null means no copy was made.
void* DlgCloneObject(DlgObjIDOwner& source, MetaClassDescription* wantedBase) {
    MetaClassDescription* const desc = source.GetMetaClassDescription();
    const void* const whole = source.GetObject();
    if (!desc || !desc->mpVTable || !desc->mpVTable->CopyConstruct) {
        ConsoleLine(eConsoleError, kDlgChannel)
            << "a Dlg object of class " << (desc ? desc->GetTypeName().View() : "?") << " cannot be copied";
        return nullptr;
    }
    // The size is that of the whole object, not of the base asked for. A copied child is later
    // destroyed by a plain delete in ClearChildren, so this allocation and that delete must stay
    // matched.
    void* const storage = meta_functions::Allocate(desc->mClassSize, GlobalHeap::kDefaultAlignment);
    if (!storage)
        return nullptr;
    desc->CopyConstruct(storage, whole);
    // The base part may lie at an offset within the storage. Callers cast the void* straight to
    // that base, so returning the storage itself would be wrong for such a class.
    return desc->FindBaseSubobject(storage, wantedBase);
}

// A child that cannot be copied is left out and the later ones move up: if the second of three
// fails, the third becomes index 1.
DlgChildSet::DlgChildSet(const DlgChildSet& other) : mParent(other.mParent) {
    for (const Ptr<DlgChild>& child : other.mChildren)
        if (void* const copy = DlgCloneObject(*child, ::GetMetaClassDescription<DlgChild>()))
            mChildren.PushBack(Ptr<DlgChild>(static_cast<DlgChild*>(copy)));
}

DlgChildSet& DlgChildSet::operator=(const DlgChildSet& other) {
    // Without this, a set assigned to itself would delete the very children it is about to copy.
    if (this == &other)
        return *this;
    ClearChildren();
    for (const Ptr<DlgChild>& child : other.mChildren)
        if (void* const copy = DlgCloneObject(*child, ::GetMetaClassDescription<DlgChild>()))
            mChildren.PushBack(Ptr<DlgChild>(static_cast<DlgChild*>(copy)));
    mParent = other.mParent;
    return *this;
}

DlgChildSet::~DlgChildSet() {
    ClearChildren();
}

MetaClassDescription* DlgChildSet::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DlgChildSet>();
}

DlgChild* DlgChildSet::GetChild(int index) const {
    // The -1 that FindChild writes for a missing child gives null here.
    return index >= 0 && index < mChildren.GetSize() ? mChildren[index].get() : nullptr;
}

DlgChild* DlgChildSet::FindChild(const DlgObjID& id, int* outIndex) const {
    for (int i = 0; i < mChildren.GetSize(); ++i)
        if (mChildren[i] && mChildren[i]->mDlgObjID == id) {
            if (outIndex)
                *outIndex = i;
            return mChildren[i].get();
        }
    // A miss writes -1, unlike Dlg::FindFolder, which leaves the index untouched.
    if (outIndex)
        *outIndex = -1;
    return nullptr;
}

// Appends to what `out` already holds, keeping set order and repeated ids.
void DlgChildSet::CollectChildIDs(DCArray<DlgObjID>& out) const {
    for (const Ptr<DlgChild>& child : mChildren)
        out.PushBack(child->mDlgObjID);
}

void DlgChildSet::CollectChildIDs(Set<DlgObjID, DlgObjIDLess>& out) const {
    // Adds to `out` as well, but ids that DlgObjIDLess finds equal are kept once.
    for (const Ptr<DlgChild>& child : mChildren)
        out.insert(child->mDlgObjID);
}

void DlgChildSet::AddChild(DlgChild* child) {
    // Null is dropped because the loops over mChildren dereference entries unchecked. The child
    // must come from the heap and belong to no other set, since this one will delete it.
    if (child)
        mChildren.PushBack(Ptr<DlgChild>(child));
}

void DlgChildSet::ClearChildren() {
    // Pointers handed out by GetChild and FindChild are dead after this. The array is emptied at
    // once, so that a further call, such as the destructor's, deletes nothing twice.
    for (const Ptr<DlgChild>& child : mChildren)
        delete child.get();
    mChildren.Clear();
}
