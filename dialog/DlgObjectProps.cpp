// The property sets of Dlg nodes and children: their kinds, copies, language-resource keys, the parents
// rebuilt from the settings' groups, and the stored form (only sets with own keys are written).
#include "dialog/DlgObjectProps.h"

#include <vector>

#include "foundation/Set.h"
#include "object/MetaClassTable.h"
#include "object/MetaHandle.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaOperationData.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/PropertySet.h"
#include "script/LanguageResProxy.h"

namespace {

// Shared by every rebuild: main thread only.
Set<Handle<PropertySet>>& ScratchParents() {
    // One set serves all rebuilds, which spares an allocation for each. RebuildParents empties it
    // before filling and again after use, so CollectParentProps must not start another rebuild:
    // that would clear the parents gathered so far.
    static Set<Handle<PropertySet>> sScratch;
    return sScratch;
}

// Compares class descriptions by address, so the value's type has to be LanguageResProxy itself.
// The cast in CollectLanguageResProxies relies on this test.
bool HoldsProxy(const PropertySet::KeyInfo& key) {
    return key.mValue.GetType() == GetMetaClassDescription<LanguageResProxy>();
}

} // namespace

// Both stored forms hide the sets without own keys for their duration.
struct DlgObjectPropsAccess {
    // Takes the sets without own keys out of the slots and flags, runs the member operation, then
    // hands each flagged set to onSet in kind order. With a user set that has keys and a
    // production set that has only parents, mFlags goes from 0x3 to 0x1 for the duration, so the
    // flags and the sets that follow them agree.
    template <class Members, class OnSet>
    static int Run(DlgObjectProps& props, bool restore, Members members, OnSet onSet) {
        // Taken before anything is hidden: below, a slot is only set to null and its set is not
        // deleted, so these pointers are what brings it back.
        PropertySet* const kept[] = {props.mpUserProps, props.mpProductionProps, props.mpThirdProps};
        const uint32_t keptFlags = props.mFlags.mFlags;
        for (uint32_t kind : DlgObjectProps::kAllKinds) {
            PropertySet*& slot = props.Slot(kind);
            if ((props.mFlags.mFlags & kind) && slot && slot->GetNumKeys(false) == 0) {
                slot = nullptr;
                props.mFlags.mFlags &= ~kind;
            }
        }
        bool ok = members() != eMetaOp_Fail;
        // The flags are tested after members() because on reading they have just come from the
        // stream. GetOrCreateProps then makes the set to read into, and on writing returns the one
        // already there. onSet stands before ok, so a failure does not keep the later sets from
        // being visited.
        for (uint32_t kind : DlgObjectProps::kAllKinds)
            if (props.mFlags.mFlags & kind)
                ok = onSet(*props.GetOrCreateProps(kind)) && ok;
        // Reached after a failure too, so a failed write leaves the object as it was.
        if (restore) {
            props.mpUserProps = kept[0];
            props.mpProductionProps = kept[1];
            props.mpThirdProps = kept[2];
            props.mFlags.mFlags = keptFlags;
        }
        return ok ? eMetaOp_Succeed : eMetaOp_Fail;
    }
};

namespace {

int PropsSerialize(void* obj, MetaClassDescription* desc, MetaMemberDescription* member, void* ud) {
    if (!obj || !ud)
        return eMetaOp_Fail;
    auto& props = *static_cast<DlgObjectProps*>(obj);
    MetaStream& s = *static_cast<MetaStream*>(ud);
    // Reading is done into an object without sets.
    if (s.IsRead())
        props.ClearAll();
    // Only writing restores. On reading the kept pointers are null after ClearAll, and putting
    // them back would lose the sets just read.
    return DlgObjectPropsAccess::Run(
        props, s.IsWrite(), [&] { return DefaultMetaOperation_Serialize(obj, desc, member, ud); },
        [&](PropertySet& set) {
            // The stream's error state is asked as well, so an operation that reports success on a
            // stream in error still counts as failed.
            return RunMetaOperation(&set, GetMetaClassDescription<PropertySet>(), nullptr, eMetaOp_Serialize,
                                    ud) != eMetaOp_Fail &&
                   !s.HasError();
        });
}

int PropsCheckState(void* obj, MetaClassDescription* desc, MetaMemberDescription* member, void* ud) {
    if (!obj)
        return eMetaOp_Fail;
    // Nothing is read here, so the hidden sets are put back in every case.
    return DlgObjectPropsAccess::Run(
        *static_cast<DlgObjectProps*>(obj), true,
        [&] { return DefaultMetaOperation_CheckState(obj, desc, member, ud); },
        [&](PropertySet& set) {
            return RunMetaOperation(&set, GetMetaClassDescription<PropertySet>(), nullptr, eMetaOp_CheckState,
                                    ud) != eMetaOp_Fail;
        });
}

int OwnerSerialize(void* obj, MetaClassDescription* desc, MetaMemberDescription* member, void* ud) {
    if (!obj || !ud)
        return eMetaOp_Fail;
    const int result = DefaultMetaOperation_Serialize(obj, desc, member, ud);
    // Parents come after the member, since the rebuild works on the sets that exist once reading
    // is done. It also runs when reading failed, and the result of the read is returned unchanged.
    if (static_cast<MetaStream*>(ud)->IsRead()) {
        auto& owner = *static_cast<DlgObjectPropsOwner*>(obj);
        owner.mDlgObjectProps.RebuildParents(owner);
    }
    return result;
}

} // namespace

DlgObjectProps::DlgObjectProps(const DlgObjectProps& other) {
    CopyFrom(other, true);
}

// Without the self test, CopyFrom would clear the sets it is about to copy from.
DlgObjectProps& DlgObjectProps::operator=(const DlgObjectProps& other) {
    if (this != &other)
        CopyFrom(other, true);
    return *this;
}

DlgObjectProps::~DlgObjectProps() {
    ClearAll();
}

// Whatever is not the first or second kind lands in the third slot, also a mix such as 0x3.
// Callers therefore check the kind first or pass one from kAllKinds.
PropertySet*& DlgObjectProps::Slot(uint32_t kind) {
    return kind == eUserProps ? mpUserProps : kind == eProductionProps ? mpProductionProps : mpThirdProps;
}

PropertySet* DlgObjectProps::GetProps(uint32_t kind) const {
    return HasProps(kind) ? const_cast<DlgObjectProps*>(this)->Slot(kind) : nullptr;
}

// Slot and presence bit are set together here and cleared together in ClearProps. HasProps looks
// only at the bit, so a change to one without the other would hide a set or report a missing one.
PropertySet* DlgObjectProps::GetOrCreateProps(uint32_t kind) {
    if (!IsKind(kind))
        return nullptr;
    PropertySet*& slot = Slot(kind);
    if (!slot)
        slot = new PropertySet;
    mFlags.mFlags |= kind;
    return slot;
}

void DlgObjectProps::ClearProps(uint32_t kind) {
    if (!IsKind(kind))
        return;
    PropertySet*& slot = Slot(kind);
    delete slot;
    slot = nullptr;
    mFlags.mFlags &= ~kind;
}

void DlgObjectProps::ClearAll() {
    for (uint32_t kind : kAllKinds)
        ClearProps(kind);
}

void DlgObjectProps::CopyFrom(const DlgObjectProps& other, bool replace) {
    if (replace)
        ClearAll();
    // Without replace, the keys go into the sets already present, and kinds the other lacks stay
    // untouched. A kind the other has is created here even when its set holds no keys.
    for (uint32_t kind : kAllKinds)
        if (PropertySet* const source = other.GetProps(kind))
            GetOrCreateProps(kind)->ImportKeys(*source, false, false, HandleBase());
}

void DlgObjectProps::RemoveLanguageResKeys(uint32_t kind, bool runCallbacks) {
    PropertySet* const set = GetProps(kind);
    if (!set)
        return;
    // The keys are gathered first and removed after the walk, so the set does not change while
    // ForEachKey is going through it.
    std::vector<Symbol> keys;
    set->ForEachKey([&keys](PropertySet::KeyInfo& key) {
        if (HoldsProxy(key))
            keys.push_back(key.GetKey());
    });
    for (const Symbol& key : keys)
        set->RemoveKey(key);
    // Run once after the last removal, so callbacks see the set with all its proxies gone.
    if (!keys.empty() && runCallbacks)
        set->RunPendingCallbacks(false);
}

void DlgObjectProps::RemoveLanguageResKeys(bool runCallbacks) {
    for (uint32_t kind : kAllKinds)
        RemoveLanguageResKeys(kind, runCallbacks);
}

void DlgObjectProps::CollectLanguageResProxies(uint32_t kind, Set<LanguageResProxy*>& out) const {
    PropertySet* const set = GetProps(kind);
    if (!set)
        return;
    // Each key the set sees, with the value of the set that holds it: a key of the set's own (or of a
    // nearer parent) hides a farther parent's key of that name, whatever the hidden value is.
    Set<Symbol> keys;
    set->GetKeys(keys, true);
    for (const Symbol& key : keys) {
        PropertySet::KeyInfo* const info = set->GetKeyInfo(key, nullptr, PropertySet::eLookup_WithParents);
        if (info && HoldsProxy(*info))
            out.insert(static_cast<LanguageResProxy*>(info->mValue.Get()));
    }
}

void DlgObjectProps::CollectLanguageResProxies(Set<LanguageResProxy*>& out) const {
    for (uint32_t kind : kAllKinds)
        CollectLanguageResProxies(kind, out);
}

// The owner's answer is collected first, then the old parents go, then the new ones are added.
// With no parents collected an existing set still loses its old ones, but stays present with its
// own keys.
void DlgObjectProps::RebuildParents(DlgObjectPropsOwner& owner, uint32_t kind) {
    Set<Handle<PropertySet>>& scratch = ScratchParents();
    scratch.clear();
    owner.CollectParentProps(kind, scratch);
    if (PropertySet* const set = GetProps(kind))
        set->ClearParents();
    if (!scratch.empty()) {
        PropertySet* const set = GetOrCreateProps(kind);
        for (const Handle<PropertySet>& parent : scratch)
            set->AddParent(parent);
    }
    // Lets go of the handles, which the static set would otherwise hold until the next rebuild.
    scratch.clear();
}

void DlgObjectProps::RebuildParents(DlgObjectPropsOwner& owner) {
    RebuildParents(owner, eUserProps);
    RebuildParents(owner, eProductionProps);
}

template <> struct MetaTypeTable<DlgObjectProps> {
    static constexpr const char* kName = "class DlgObjectProps";
    static constexpr MetaOperationEntry kOperations[] = {{eMetaOp_Serialize, PropsSerialize},
                                                         {eMetaOp_CheckState, PropsCheckState},
                                                         {kMetaOpMarker4, MetaOperationAnswerDone}};
    // Only the flags are listed as a member. The sets behind the pointers are reached through the
    // serialize and check-state operations above.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&DlgObjectProps::mFlags>("mFlags").With(eMemberFlag_Tagged)};
};
template <> MetaClassDescription* GetMetaClassDescription<DlgObjectProps>() {
    return MetaClassDescriptionFromTable<DlgObjectProps>();
}

template <> struct MetaTypeTable<DlgObjectPropsOwner> {
    static constexpr const char* kName = "class DlgObjectPropsOwner";
    // The class has a pure virtual CollectParentProps, so no object of it can be made on its own.
    static constexpr const MetaObjectFunctionTable* kFunctions = &kMetaNotCreatableFunctions;
    static constexpr MetaOperationEntry kOperations[] = {{eMetaOp_Serialize, OwnerSerialize}};
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&DlgObjectPropsOwner::mDlgObjectProps>("mDlgObjectProps")};
};
template <> MetaClassDescription* GetMetaClassDescription<DlgObjectPropsOwner>() {
    return MetaClassDescriptionFromTable<DlgObjectPropsOwner>();
}
