// PropertySet parents and children, the set's own record, and the set's end.
#include "foundation/Console.h"
#include "foundation/DCArray.h"
#include "foundation/Set.h"
#include "object/HandleObjectInfo.h"
#include "object/PropertySetInternal.h"

using property_set::PresentSet;

namespace {

// A parent its record retired (a set reverted while locked, the record now holding another set, or none
// after a failed reload) still lists its children: a child that goes leaves it too. One set at a time,
// the scan started again after each: the last child leaving unlocks the record, which may free every
// retired set.
void LeaveRetiredParents(const HandleBase& handle, PropertySet* child) {
    const HandleObjectInfo* const record = handle.GetHandleObjectInfo();
    for (bool left = record != nullptr; left;) {
        left = false;
        for (int i = 0; i < record->GetRetiredCount() && !left; ++i) {
            auto* const parent = static_cast<PropertySet*>(record->GetRetiredObject(i));
            if (parent && parent != child && parent->HasChild(child)) {
                parent->RemoveChild(child);
                left = true;
            }
        }
    }
}

} // namespace

PropertySet* property_set::PresentSet(const HandleBase& handle) {
    const HandleObjectInfo* const record = handle.GetHandleObjectInfo();
    return record ? static_cast<PropertySet*>(record->mpObject) : nullptr;
}

PropertySet::~PropertySet() {
    for (RunGuard* g = mpRunGuards; g; g = g->mpOuter)
        g->mbDestroyed = true;
    mpRunGuards = nullptr;
    mhRedirect.SetObjectInfo(nullptr);
    ClearParents();
    DetachChildren();
    ClearKeys(true);
    LeaveModifiedList();
    LeavePendingList();
    if (mPropertyFlags.mFlags & ePropFlag_RecordLockedWhileWaiting)
        HandleBase::ModifyLockCount(mpHandleObjectInfo, -1);
    if (mpHandleObjectInfo && mbHoldsRecord) {
        HandleObjectInfo* const record = mpHandleObjectInfo;
        mpHandleObjectInfo = nullptr;
        if (record->mpObject == this)
            record->SetObject(nullptr);
        record->ModifyHandleCount(-1);
    }
}

bool PropertySet::AddParent(const Handle<PropertySet>& parent, bool notifyKeys) {
    PropertySet* const set = parent.GetObject();
    if (!set)
        return true;
    // The set itself, an ancestor already, or a set that descends from this one: the last would close a
    // cycle in which no walk over parents could end.
    if (IsMyParent(parent, true) || set == this || set->HasAncestor(this, nullptr))
        return false;
    mParentList.push_back(parent);
    set->AddChild(this, mParentList.back());
    MarkModified(eChange_ParentAdded, this, nullptr);
    if (notifyKeys) {
        Set<Symbol> keys;
        set->GetKeys(keys, true);
        for (const Symbol& key : keys)
            TouchKey(key);
    }
    return true;
}

void PropertySet::LeaveParent(PropertySet* parent) {
    for (auto it = mParentList.begin(); it != mParentList.end();) {
        if (PresentSet(*it) == parent || (parent && it->GetHandleObjectInfo() == parent->mpHandleObjectInfo))
            it = mParentList.erase(it);
        else
            ++it;
    }
    if (parent)
        parent->RemoveChild(this);
}

void PropertySet::RemoveParent(const Handle<PropertySet>& parent, int mode) {
    PropertySet* const set = parent.GetObject();
    if (!set)
        return;
    DCArray<Symbol> overrides;
    if (mode == 1)
        for (const KeyInfo& k : mKeyMap)
            if (FindKeySource(k.mKeyName, nullptr) == set)
                overrides.PushBack(k.mKeyName);
    set->RemoveChild(this);
    LeaveRetiredParents(parent, this);
    for (auto it = mParentList.begin(); it != mParentList.end();) {
        if (*it == parent)
            it = mParentList.erase(it);
        else
            ++it;
    }
    for (const Symbol& key : overrides) {
        ConsoleLine(eConsoleNotice, property_set::kChannel) << "dropping a key the removed parent supplies";
        if (KeyInfo* const k = mKeyMap.Find(key))
            RemoveKeyInfo(k);
    }
    MarkModified(eChange_ParentsRemoved, this, nullptr);
}

void PropertySet::ClearParents() {
    // Taken aside first: leaving a parent may end it (an unlocked record), and its end detaches children.
    List<Handle<PropertySet>> parents;
    parents.swap(mParentList);
    for (const Handle<PropertySet>& handle : parents) {
        if (PropertySet* const parent = PresentSet(handle))
            parent->RemoveChild(this);
        LeaveRetiredParents(handle, this);
    }
    MarkModified(eChange_ParentsRemoved, this, nullptr);
}

void PropertySet::DetachChildren() {
    while (!mChildren.empty()) {
        PropertySet* const child = mChildren.front();
        child->LeaveParent(this);
        // A child whose parent handles no longer name this set still leaves the list.
        if (!mChildren.empty() && mChildren.front() == child)
            RemoveChild(child);
    }
}

void PropertySet::AddChild(PropertySet* child, const HandleBase& parentHandle) {
    if (!child || child == this)
        return;
    if (HasChild(child))
        return;
    if (!mpHandleObjectInfo && NamesThisSet(parentHandle))
        SetHandleObjectInfo(parentHandle.GetHandleObjectInfo());
    if (mChildren.empty() && mpHandleObjectInfo && !mbLockedForChildren) {
        mpHandleObjectInfo->ModifyLockCount(1);
        mbLockedForChildren = true;
    }
    mChildren.push_back(child);
}

bool PropertySet::HasChild(const PropertySet* child) const {
    for (const PropertySet* c : mChildren)
        if (c == child)
            return true;
    return false;
}

void PropertySet::RemoveChild(PropertySet* child) {
    for (auto it = mChildren.begin(); it != mChildren.end(); ++it) {
        if (*it != child)
            continue;
        mChildren.erase(it);
        if (mChildren.empty() && mbLockedForChildren) {
            mbLockedForChildren = false;
            HandleBase::ModifyLockCount(mpHandleObjectInfo, -1);
        }
        return;
    }
}

void PropertySet::RegisterWithParents() {
    for (auto it = mParentList.begin(); it != mParentList.end();) {
        PropertySet* const parent = it->GetObject();
        // A stored list may name this set or a set that descends from it, which AddParent refuses: as a
        // parent it would close a cycle whose sets lock each other and are never freed. It is dropped.
        if (parent && (parent == this || parent->HasAncestor(this, nullptr))) {
            ConsoleLine(eConsoleNotice, property_set::kChannel)
                << "dropping a parent that would close a cycle: " << it->GetObjectName();
            it = mParentList.erase(it);
            continue;
        }
        if (parent)
            parent->AddChild(this, *it);
        ++it;
    }
}

void PropertySet::AdoptChildrenOf(PropertySet& replaced) {
    if (&replaced == this || !mpHandleObjectInfo || replaced.mpHandleObjectInfo != mpHandleObjectInfo)
        return;
    // This set locks the record with its first child before the old set lets go of its lock, so the
    // record's lock count cannot fall to 0 (freeing the old set) while it is still walked.
    while (!replaced.mChildren.empty()) {
        PropertySet* const child = replaced.mChildren.front();
        AddChild(child, HandleBase());
        replaced.RemoveChild(child);
    }
}

// ---- the own record ----

void PropertySet::SetHandleObjectInfo(HandleObjectInfo* record) {
    if (mpHandleObjectInfo || !record)
        return;
    mpHandleObjectInfo = record;
    if (!record->HasFlags(HandleObjectInfo::eObjInfo_InCache)) {
        record->ModifyHandleCount(1);
        mbHoldsRecord = true;
    }
    // Children came before the record: the lock they ask for starts now.
    if (!mChildren.empty() && !mbLockedForChildren) {
        record->ModifyLockCount(1);
        mbLockedForChildren = true;
    }
}

Handle<PropertySet> PropertySet::GetHandle() {
    if (!mpHandleObjectInfo && !mChildren.empty())
        for (const Handle<PropertySet>& handle : mChildren.front()->mParentList)
            if (PresentSet(handle) == this) {
                SetHandleObjectInfo(handle.GetHandleObjectInfo());
                break;
            }
    if (!mpHandleObjectInfo)
        SetHandleObjectInfo(HandleObjectInfo::Create(String(), GetMetaClassDescription<PropertySet>(), this));
    return Handle<PropertySet>(mpHandleObjectInfo);
}

void PropertySet::SetRedirect(const Handle<PropertySet>& target) {
    mhRedirect.SetObjectInfo(target.GetHandleObjectInfo());
}
