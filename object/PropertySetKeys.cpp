// PropertySet keys: the lookup through parents, making, storing and removing keys, queries, copying.
#include <atomic>
#include <new>
#include <utility>
#include <vector>

#include "foundation/Console.h"
#include "foundation/DCArray.h"
#include "foundation/PoolElementSizes.h"
#include "foundation/Set.h"
#include "foundation/SizeClassPool.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaClassDescription.h"
#include "object/MetaOperationData.h"
#include "object/PropertySetInternal.h"

// Looks the pool up by name on each call. The operator new functions below keep the result in a
// static, so they search once, while PoolFree searches on every free.
SizeClassPool* property_set::Pool(const char* name) {
    return SizeClassPool::FindByName(name);
}

// Gives null when no pool has this name, where PoolFree relies on the pool being there.
void* property_set::PoolAlloc(const char* pool, size_t bytes, const char* label) noexcept {
    SizeClassPool* const p = Pool(pool);
    return p ? p->Alloc(static_cast<int>(bytes), label) : nullptr;
}

void property_set::PoolFree(const char* pool, void* p) {
    if (p)
        Pool(pool)->Free(p);
}

// The pool element sizes are constants kept apart from the classes, so a field added to one of
// these types may need its constant raised as well.
static_assert(sizeof(PropertySet) <= kPropertySetPoolElementBytes, "a set must fit the elements of its pool");
static_assert(sizeof(PropertySet::KeyInfo) <= kPropertyKeyInfoPoolElementBytes,
              "a key must fit the elements of its pool");
static_assert(sizeof(PropertySet::KeyCallbacks) <= kPropertyKeyCallbacksPoolElementBytes,
              "a key's callbacks must fit the elements of their pool");

namespace {
// Counted as a key leaves its set (on whichever thread), before anything its value's destruction may
// run; read by callers that remember keys they found.
std::atomic<uint64_t> gDeletedKeys{0};

// Takes the key out of its set's map but does not free it: the caller still owns it and deletes it
// next.
void UnlinkForDeletion(PropertySet::KeyInfo* key) {
    gDeletedKeys.fetch_add(1, std::memory_order_relaxed);
    key->Unlink();
}
constexpr const char* kSetPool = "PropertySet";
constexpr const char* kKeyPool = "PropertySet::KeyInfo";
} // namespace

// Being noexcept, a null from the pool makes the whole new expression yield null without running
// the constructor. That is why code that makes keys tests the result of new instead of catching an
// exception.
void* PropertySet::operator new(size_t bytes) noexcept {
    static SizeClassPool* const pool = property_set::Pool(kSetPool);
    return pool->Alloc(static_cast<int>(bytes), "PropertySet");
}
void PropertySet::operator delete(void* p) {
    property_set::PoolFree(kSetPool, p);
}
void* PropertySet::KeyInfo::operator new(size_t bytes) noexcept {
    static SizeClassPool* const pool = property_set::Pool(kKeyPool);
    return pool->Alloc(static_cast<int>(bytes), "PropertySet::KeyInfo");
}
void PropertySet::KeyInfo::operator delete(void* p) {
    property_set::PoolFree(kKeyPool, p);
}

// The count covers the keys of every set. A caller that remembers a key compares it with the count
// taken at the lookup: the same number means no key was unlinked since, a different one only that
// some key was, so the lookup must be repeated.
uint64_t PropertySet::GetDeletedKeyCount() {
    return gDeletedKeys.load(std::memory_order_relaxed);
}

PropertySet::WalkVisits::~WalkVisits() {
    delete mpEntered;
}

// The set is made only when first needed. Enter counts before it compares, so with 64 free steps
// the 65th is the first to be remembered, and short walks allocate nothing.
void PropertySet::WalkVisits::Remember(const PropertySet* set) {
    if (!mpEntered)
        mpEntered = new Set<const PropertySet*>;
    mpEntered->insert(set);
}

// Needs mpEntered to exist; Passed tests that before calling.
bool PropertySet::WalkVisits::Remembers(const PropertySet* set) const {
    return mpEntered->Contains(set);
}

// Tests the path first, so a cycle is passed over silently, and only a path that is really too
// long is reported. A first step has depth 0 and the next would have mDepth + 1, so a path never
// holds more than kMaxParentDepth sets.
bool PropertySet::WalkStep::MayVisit(const PropertySet* next) const {
    for (const WalkStep* s = this; s; s = s->mpPrevious)
        if (s->mpSet == next)
            return false;
    if (mpVisits->Passed(next))
        return false;
    if (mDepth + 1 >= kMaxParentDepth) {
        ConsoleLine(eConsoleError, property_set::kChannel) << "parent chain deeper than " << kMaxParentDepth;
        return false;
    }
    return true;
}

// ---- the lookup ----

PropertySet* PropertySet::RedirectTarget() {
    // Follows redirects to the last set that can be reached. With A redirecting to B and B back to
    // A, a call on A stops at B, because the next hop would be the start again. A loop that does
    // not pass through the start is ended by the hop limit.
    PropertySet* target = this;
    for (int hops = 0; hops < kMaxParentDepth; ++hops) {
        PropertySet* const next = target->mhRedirect.GetObject();
        if (!next || next == this)
            return target;
        target = next;
    }
    return target;
}

// Depth first: the set's own key wins, then the parents are tried in list order. A key found far
// up the first parent's tree therefore hides one that the second parent holds itself. outOwner is
// written only on success, so callers set it to null beforehand.
PropertySet::KeyInfo* PropertySet::FindKey(const Symbol& key, PropertySet** outOwner, const WalkStep* path) {
    if (KeyInfo* const own = mKeyMap.Find(key)) {
        if (outOwner)
            *outOwner = this;
        return own;
    }
    // Made only after the own lookup missed, so a set that holds the key itself costs the walk no
    // step.
    const WalkStep here(this, path);
    for (Handle<PropertySet>& handle : mParentList) {
        PropertySet* const parent = handle.GetObject();
        if (!parent || !here.MayVisit(parent))
            continue;
        if (KeyInfo* const found = parent->FindKey(key, outOwner, &here))
            return found;
    }
    return nullptr;
}

// outWhere is set in every case: to the set holding the key, or else to the last set reached,
// where the key is to be made. If A redirects to B and A has the key, the answer is A and B is not
// asked; if neither has it, the key belongs in B.
PropertySet::KeyInfo* PropertySet::FindForCreate(const Symbol& key, PropertySet** outWhere) {
    PropertySet* set = this;
    KeyInfo* found = set->mKeyMap.Find(key);
    // The redirect is followed while the key is missing and the next set is there.
    for (int hops = 0; !found && hops < kMaxParentDepth; ++hops) {
        PropertySet* const next = set->mhRedirect.GetObject();
        if (!next || next == this)
            break;
        set = next;
        found = set->mKeyMap.Find(key);
    }
    *outWhere = set;
    return found;
}

// Only the create mode follows redirects. The lookup with parents ignores them, and the remaining
// mode looks in this set's own map alone. outOwner stays null whenever no key is returned.
PropertySet::KeyInfo* PropertySet::GetKeyInfo(const Symbol& key, PropertySet** outOwner, KeyLookup mode) {
    if (outOwner)
        *outOwner = nullptr;
    if (mode == eLookup_WithParents)
        return FindKey(key, outOwner, nullptr);
    PropertySet* set = this;
    KeyInfo* found = nullptr;
    if (mode == eLookup_Create) {
        found = FindForCreate(key, &set);
        if (!found)
            found = set->CreateKeyInfo(key);
    } else {
        found = mKeyMap.Find(key);
    }
    if (found && outOwner)
        *outOwner = set;
    return found;
}

// Makes a key without a value, and callers first check that the set lacks it. The creation is
// announced, but a callback run that still finds the key empty calls nothing.
PropertySet::KeyInfo* PropertySet::CreateKeyInfo(const Symbol& key) {
    KeyInfo* const k = new KeyInfo;
    if (!k)
        return nullptr;
    k->mKeyName = key;
    LinkNewKey(k);
    return k;
}

// The key must be in the map before the change is marked. Sets below look up the key's owner and
// ignore the change unless they find this set, which they could not do while the key is unlinked.
void PropertySet::LinkNewKey(KeyInfo* key) {
    if (IsEmbedded())
        key->mFlags |= eKeyFlag_FromEmbedded;
    mKeyMap.Insert(*key);
    MarkModified(eChange_KeyCreated, this, key);
}

// Only a value that was really stored clears the unset flag and is reported; a failed store
// returns false before either happens.
bool PropertySet::KeyInfo::SetValue(PropertySet* set, const void* source, MetaClassDescription* type) {
    if (!mValue.Set(source, type))
        return false;
    mFlags &= ~uint32_t(eKeyFlag_Unset);
    NoteValueSet(set);
    return true;
}

namespace {

// A set changed in memory would lose the change if the cache unloaded it. Apart from the writes that
// call it (once per record), so that a write pays nothing for the report it does not make.
[[gnu::noinline]] void KeepLoaded(HandleObjectInfo* record) {
    ConsoleLine(eConsoleInfo, property_set::kChannel) << "keeping " << record->mObjectName << " loaded";
    record->SetNonPurgeable(true);
}

} // namespace

// A null set means the value is stored with no report. Otherwise it must be the set that holds
// this key, since it is passed on as the origin that sets below compare with the owner they find.
void PropertySet::KeyInfo::NoteValueSet(PropertySet* set) {
    if (!set)
        return;
    HandleObjectInfo* const record = set->mpHandleObjectInfo;
    if (record && record->HasFlags(HandleObjectInfo::eObjInfo_InCache) &&
        !record->HasFlags(HandleObjectInfo::eObjInfo_NonPurgeable))
        KeepLoaded(record);
    set->MarkModified(eChange_Value, set, this);
}

// Works on the set at the end of the redirects even when this set has the key itself, unlike
// StoreValue, which writes to the first set along the way that has it. An existing key also goes
// through SetValue, with a null source.
PropertySet::KeyInfo* PropertySet::AddKey(const Symbol& key, MetaClassDescription* type) {
    PropertySet* const target = RedirectTarget();
    return target->StoreInKey(target->mKeyMap.Find(key), key, nullptr, type);
}

// Parents are not asked, so storing a key that is only inherited makes a local one that hides the
// parent's value from this set.
PropertySet::KeyInfo* PropertySet::StoreValue(const Symbol& key, const void* source,
                                              MetaClassDescription* type) {
    PropertySet* where = nullptr;
    KeyInfo* const found = FindForCreate(key, &where);
    return where->StoreInKey(found, key, source, type);
}

// `existing` must be a key of this set, or null. The result is null when the value could not be
// stored; an existing key stays in the map even then.
PropertySet::KeyInfo* PropertySet::StoreInKey(KeyInfo* existing, const Symbol& key, const void* source,
                                              MetaClassDescription* type) {
    if (existing)
        return existing->SetValue(this, source, type) ? existing : nullptr;
    // Linked (and announced) only with its value made, as a key read from a stream is.
    KeyInfo* const fresh = new KeyInfo;
    if (!fresh)
        return nullptr;
    fresh->mKeyName = key;
    // Nothing has seen the key yet, so on failure a plain delete is enough: there is no unlinking,
    // no count and no report.
    if (!fresh->mValue.Set(source, type)) {
        delete fresh;
        return nullptr;
    }
    // Two reports follow, one for the creation and one for the value. The second step is also what
    // keeps a cached set loaded, which linking alone does not do.
    LinkNewKey(fresh);
    fresh->NoteValueSet(this);
    return fresh;
}

// Callbacks are only marked here and run later, when they look the key up afresh. If a parent
// still supplies it they get the parent's value; if nothing does, they are not called.
void PropertySet::RemoveKeyInfo(KeyInfo* key) {
    // Marked while the key is still linked: once it is gone, sets below would no longer find this
    // set as its owner and would ignore the change.
    MarkModified(eChange_KeyRemoved, this, key);
    key->mFlags &= ~uint32_t(eKeyFlag_Unset | eKeyFlag_RemovedWith);
    // Unlinked before the value is cleared, so that code run by the value's destruction cannot
    // find a key that is half gone.
    UnlinkForDeletion(key);
    key->mValue.Clear();
    delete key;
}

// With `remove` false this only asks whether the key is there. Either way it looks at the set at
// the end of the redirects and not at parents, so an inherited key gives false.
bool PropertySet::RemoveKey(const Symbol& key, bool remove) {
    PropertySet* const target = RedirectTarget();
    KeyInfo* const k = target->mKeyMap.Find(key);
    if (k && remove)
        target->RemoveKeyInfo(k);
    return k != nullptr;
}

void PropertySet::DestroyKeys() {
    // Takes the first key anew each time instead of holding an iterator, which stays valid even if
    // destroying a value changes the map.
    while (!mKeyMap.IsEmpty()) {
        KeyInfo* const k = &*mKeyMap.begin();
        UnlinkForDeletion(k);
        delete k;
    }
}

// The callbacks dropped are this set's own, while the keys destroyed are those of the set at the
// end of the redirects. Unlike RemoveKeyInfo, this marks no change, so callbacks that are kept are
// not told.
void PropertySet::ClearKeys(bool clearCallbacks) {
    if (clearCallbacks)
        ClearKeyCallbacks();
    RedirectTarget()->DestroyKeys();
}

// Gives the redirect target a key of its own with a copy of the inherited value, or null when the
// key is found nowhere. An inherited key without a value gives a local one without a value.
PropertySet::KeyInfo* PropertySet::MakeKeyLocal(const Symbol& key) {
    PropertySet* const target = RedirectTarget();
    if (KeyInfo* const own = target->mKeyMap.Find(key))
        return own;
    const KeyInfo* const inherited = target->FindKey(key, nullptr, nullptr);
    if (!inherited)
        return nullptr;
    // A copy first: making the key may not disturb the value it copies, but the lookup could.
    const PropertyValue value = inherited->mValue;
    KeyInfo* const k = target->CreateKeyInfo(key);
    if (k && !value.IsEmpty())
        k->SetValue(target, value.Get(), value.GetType());
    return k;
}

// Reports a change for this set and those below it, not for the owner's other children. The origin
// has to be the owner: with this set as origin, sets below that inherit the key from further up
// would find a different owner and drop the report.
void PropertySet::TouchKey(const Symbol& key) {
    PropertySet* owner = nullptr;
    if (KeyInfo* const k = FindKey(key, &owner, nullptr))
        MarkModified(eChange_Value, owner, k);
}

// Only a key held by this set itself is touched, and no change is reported. The result tells
// whether the key is there, not whether the flag was set.
bool PropertySet::ClearKeyUnsetFlag(const Symbol& key) {
    KeyInfo* const k = mKeyMap.Find(key);
    if (k)
        k->mFlags &= ~uint32_t(eKeyFlag_Unset);
    return k != nullptr;
}

// ---- queries ----

bool PropertySet::ExistKey(const Symbol& key, bool withParents) {
    // Only the key's presence counts, so a key that has no value yet exists too.
    return (withParents ? FindKey(key, nullptr, nullptr) : mKeyMap.Find(key)) != nullptr;
}

bool PropertySet::ExistKeyInParents(const Symbol& key) {
    // Starting the path at this set keeps the parents' searches off it. In a cycle of parents,
    // this set's own key would otherwise be taken for an inherited one.
    const WalkStep here(this, nullptr);
    for (Handle<PropertySet>& handle : mParentList) {
        PropertySet* const parent = handle.GetObject();
        if (parent && here.MayVisit(parent) && parent->FindKey(key, nullptr, &here))
            return true;
    }
    return false;
}

// The pointer leads to the value held by the key, so it must not be kept past a store to that key
// or its removal.
void* PropertySet::GetKeyValuePtr(const Symbol& key, bool withParents) {
    KeyInfo* const k = withParents ? FindKey(key, nullptr, nullptr) : mKeyMap.Find(key);
    return k ? k->mValue.Get() : nullptr;
}

// The type must match exactly. The nearest key decides: if it has another type the result is null,
// even if a set further up holds the key with the wanted type.
void* PropertySet::GetTypedValue(const Symbol& key, bool withParents, MetaClassDescription* type) {
    KeyInfo* const k = withParents ? FindKey(key, nullptr, nullptr) : mKeyMap.Find(key);
    return k && type && k->mValue.GetType() == type ? k->mValue.Get() : nullptr;
}

MetaClassDescription* PropertySet::GetKeyType(const Symbol& key) {
    const KeyInfo* const k = FindKey(key, nullptr, nullptr);
    return k ? k->mValue.GetType() : nullptr;
}

void PropertySet::CollectKeys(Set<Symbol>& out, bool withParents, const WalkStep* path) {
    for (const KeyInfo& k : mKeyMap)
        out.insert(k.mKeyName);
    if (!withParents)
        return;
    const WalkStep here(this, path);
    for (Handle<PropertySet>& handle : mParentList) {
        PropertySet* const parent = handle.GetObject();
        if (parent && here.MayVisit(parent))
            parent->CollectKeys(out, true, &here);
    }
}

void PropertySet::GetKeys(Set<Symbol>& out, bool withParents) {
    CollectKeys(out, withParents, nullptr);
}

// Names shared with parents count once: with own keys a and b and a parent holding b and c, the
// result is 2 without parents and 3 with them.
int PropertySet::GetNumKeys(bool withParents) {
    if (!withParents)
        return mKeyMap.GetSize();
    Set<Symbol> keys;
    CollectKeys(keys, true, nullptr);
    return static_cast<int>(keys.size());
}

PropertySet* PropertySet::FindKeyOwner(const Symbol& key) {
    PropertySet* owner = nullptr;
    FindKey(key, &owner, nullptr);
    return owner;
}

Handle<PropertySet> PropertySet::GetKeyOwner(const Symbol& key) {
    PropertySet* const owner = FindKeyOwner(key);
    return owner ? owner->GetHandle() : Handle<PropertySet>();
}

// Searches the opposite way from FindKey: the furthest holder wins, and this set answers only when
// no parent's tree has the key. If C has parent B, B has parent A and all three hold the key,
// FindKey on C gives C, while this goes through B to A. Only the first parent whose tree has the
// key is followed.
PropertySet* PropertySet::FindKeySource(const Symbol& key, const WalkStep* path) {
    const WalkStep here(this, path);
    for (Handle<PropertySet>& handle : mParentList) {
        PropertySet* const parent = handle.GetObject();
        if (!parent || !here.MayVisit(parent))
            continue;
        // Whether the parent's tree has the key is a search of its own: the sets it passes are still
        // open to the chain walked here.
        const WalkStep search(here, WalkStep::Fresh());
        if (!parent->FindKey(key, nullptr, &search))
            continue;
        // The chain walk may refuse sets that the separate search was free to enter, so it can
        // come back empty. The parent then stands in, as its tree is known to have the key.
        PropertySet* const deeper = parent->FindKeySource(key, &here);
        return deeper ? deeper : parent;
    }
    return mKeyMap.Find(key) ? this : nullptr;
}

Handle<PropertySet> PropertySet::GetKeySource(const Symbol& key) {
    PropertySet* const source = FindKeySource(key, nullptr);
    return source ? source->GetHandle() : Handle<PropertySet>();
}

// Looks only at the keys `other` holds itself, not at those it inherits; here, inherited keys
// count. If `other` has no keys, the result is true.
bool PropertySet::HasAllKeysOf(PropertySet& other) {
    for (const KeyInfo& k : other.mKeyMap)
        if (!GetKeyValuePtr(k.mKeyName, true))
            return false;
    return true;
}

bool PropertySet::NamesThisSet(const HandleBase& handle) const {
    const HandleObjectInfo* const record = handle.GetHandleObjectInfo();
    // The record is tested first because a set without a record has a null mpHandleObjectInfo,
    // which an empty handle would otherwise match.
    return record && (record == mpHandleObjectInfo || record->mpObject == this);
}

// A handle to this set itself also counts as a parent. Direct parents are compared as handles, so
// one whose set cannot be had still matches; going further up needs the parent's object.
bool PropertySet::IsMyParentImpl(const HandleBase& handle, bool recursive, const WalkStep* path) {
    if (NamesThisSet(handle))
        return true;
    for (const Handle<PropertySet>& parent : mParentList)
        if (parent == handle)
            return true;
    if (!recursive)
        return false;
    const WalkStep here(this, path);
    for (Handle<PropertySet>& h : mParentList) {
        PropertySet* const parent = h.GetObject();
        if (parent && here.MayVisit(parent) && parent->IsMyParentImpl(handle, true, &here))
            return true;
    }
    return false;
}

bool PropertySet::IsMyParent(const HandleBase& handle, bool recursive) {
    return IsMyParentImpl(handle, recursive, nullptr);
}

bool PropertySet::HasAncestor(const PropertySet* set, const WalkStep* path) {
    const WalkStep here(this, path);
    for (Handle<PropertySet>& handle : mParentList) {
        PropertySet* const parent = handle.GetObject();
        // Compared before MayVisit, which refuses sets already on the path. With A and B as
        // parents of each other, asking A for itself must find it again through B.
        if (parent == set && set)
            return true;
        if (parent && here.MayVisit(parent) && parent->HasAncestor(set, &here))
            return true;
    }
    return false;
}

// Lists each parent ahead of its own parents and skips handles that give no set. Entries are
// compared by record, so a parent reached by two paths appears once.
void PropertySet::CollectParents(DCArray<Handle<PropertySet>>& out, bool recursive, const WalkStep* path) {
    const WalkStep here(this, path);
    for (Handle<PropertySet>& handle : mParentList) {
        PropertySet* const parent = handle.GetObject();
        if (!parent)
            continue;
        bool listed = false;
        for (const Handle<PropertySet>& h : out)
            listed = listed || h.GetHandleObjectInfo() == handle.GetHandleObjectInfo();
        if (!listed)
            out.PushBack(handle);
        // A parent already listed is still walked, since the list may have come in with entries
        // whose own parents are not in it.
        if (recursive && here.MayVisit(parent))
            parent->CollectParents(out, true, &here);
    }
}

void PropertySet::GetParents(DCArray<Handle<PropertySet>>& out, bool recursive) {
    CollectParents(out, recursive, nullptr);
}

// ---- copying ----

PropertySet::PropertySet(const PropertySet& source) : ListNode<PropertySet, 0>(), ListNode<PropertySet, 1>() {
    // Takes the source's own keys and its parents, but not the parents' keys, which the copy
    // inherits anyway. The list nodes start fresh, so the copy is in none of the lists the source
    // is in. The cast is needed because the lookups are not const.
    ImportKeys(const_cast<PropertySet&>(source), false, true, HandleBase());
}

namespace {

// Whether a value of this type may hold property sets (a set itself, or a container of anything).
bool MayHoldSets(const MetaClassDescription* type) {
    return type && (type == GetMetaClassDescription<PropertySet>() || (type->mFlags & eMetaFlag_Container));
}

} // namespace

// Values taken in overwrite those this set already has. A filter set admits only keys that it or
// its parents have, and only the filter itself as a new parent.
void PropertySet::ImportKeysImpl(PropertySet& source, bool withParentKeys, bool copyParents,
                                 const HandleBase& filter, const WalkStep* path, Set<Symbol>* imported) {
    PropertySet* const filterSet = static_cast<PropertySet*>(filter.GetObject());
    // The source may live inside a value of this set (a set held as a key's value, or inside a container
    // there): storing over that key ends the source while its keys are still being read. Where this set's
    // values could hold one, what is imported, and the source's parents, are taken aside first, and the
    // source is not touched again once storing begins.
    bool aside = false;
    // StoreValue may write to any set along the redirects, so the values of all of them are
    // checked, not just this set's.
    PropertySet* target = this;
    for (int hops = 0; target && !aside && hops < kMaxParentDepth; ++hops) {
        for (const KeyInfo& k : target->mKeyMap)
            aside = aside || MayHoldSets(k.mValue.GetType());
        PropertySet* const next = target->mhRedirect.GetObject();
        target = next == this ? nullptr : next;
    }
    std::vector<std::pair<Symbol, PropertyValue>> taken;
    if (!source.IsEmbedded()) {
        for (KeyInfo& k : source.mKeyMap) {
            // An empty key is passed over before its name is noted, so a parent's value for it can
            // still come in. With a=1 in the source and a=2, b=3 in its parent, a=1 is noted
            // first, the parent's a is refused and b=3 is stored.
            if (k.mValue.IsEmpty() || (filterSet && !filterSet->ExistKey(k.mKeyName, true)))
                continue;
            // Taking the parents' keys too, the nearest set's value is the one the source shows: a key
            // that the source or an earlier parent gave already keeps that value.
            if (imported && !imported->insert(k.mKeyName).second)
                continue;
            if (aside)
                taken.emplace_back(k.mKeyName, k.mValue);
            else
                StoreValue(k.mKeyName, k.mValue.Get(), k.mValue.GetType());
        }
    }
    if (!withParentKeys && !copyParents) {
        for (const auto& [name, value] : taken)
            StoreValue(name, value.Get(), value.GetType());
        return;
    }
    List<Handle<PropertySet>> parentsAside;
    // Copied before the storing below, which may destroy the source along with its parent list.
    if (aside)
        parentsAside = source.mParentList;
    for (const auto& [name, value] : taken)
        StoreValue(name, value.Get(), value.GetType());
    // Only the source's address is used from here on when things were taken aside: the walk
    // compares pointers and does not read the set.
    const WalkStep here(&source, path);
    for (Handle<PropertySet>& handle : aside ? parentsAside : source.mParentList) {
        PropertySet* const parent = handle.GetObject();
        // With both switches on, the recursion also makes the parents' parents direct parents of
        // this set, before the parent itself is added.
        if (withParentKeys && parent && here.MayVisit(parent))
            ImportKeysImpl(*parent, withParentKeys, copyParents, filter, &here, imported);
        if (!copyParents || !parent || parent->IsEmbedded() || (filterSet && handle != filter))
            continue;
        // Keeps the set from becoming its own parent, and from getting a parent twice.
        bool direct = NamesThisSet(handle);
        for (const Handle<PropertySet>& mine : mParentList)
            direct = direct || mine == handle;
        if (!direct)
            AddParent(handle, false);
    }
}

void PropertySet::ImportKeys(PropertySet& source, bool withParentKeys, bool copyParents,
                             const HandleBase& filter) {
    Set<Symbol> imported;
    ImportKeysImpl(source, withParentKeys, copyParents, filter, nullptr,
                   withParentKeys ? &imported : nullptr);
}

// A match with any one parent is enough, not just with the one whose value would be inherited.
// Keys flagged to stay local and keys without a value never match.
bool PropertySet::EqualsParentValue(KeyInfo& k) {
    if ((k.mFlags & eKeyFlag_KeepLocal) || k.mValue.IsEmpty())
        return false;
    for (Handle<PropertySet>& handle : mParentList) {
        // Each parent's value is a search of its own, which may pass sets an earlier one passed.
        const WalkStep here(this, nullptr);
        PropertySet* const parent = handle.GetObject();
        // The path holds this set, so a cycle of parents cannot lead back and compare the key with
        // itself.
        const KeyInfo* const theirs =
            parent && here.MayVisit(parent) ? parent->FindKey(k.mKeyName, nullptr, &here) : nullptr;
        // Values of different types are never equal, whatever their bytes.
        if (!theirs || theirs->mValue.GetType() != k.mValue.GetType())
            continue;
        // Starts as not equal, so if the operation leaves the result alone the key counts as
        // different and is kept.
        MetaEquivalence e{false, theirs->mValue.Get()};
        RunMetaOperation(k.mValue.Get(), k.mValue.GetType(), nullptr, eMetaOp_Equivalence, &e);
        if (e.mbEqual)
            return true;
    }
    return false;
}

void PropertySet::RemoveKeysEqualToParents() {
    KeyInfo* k = mKeyMap.IsEmpty() ? nullptr : &*mKeyMap.begin();
    while (k) {
        // Copied out because RemoveKeyInfo frees the key, and the name is needed afterwards to
        // find the next one.
        const Symbol key = k->mKeyName;
        if (EqualsParentValue(*k))
            RemoveKeyInfo(k);
        // Resumed by key: the walk survives the removal of the key it stood on.
        k = mKeyMap.FindAfter(key);
    }
}

// Keys without a value and keys flagged to stay local count as unlike. Of three keys with one
// equal to a parent's, the result is 2.
int PropertySet::GetNumKeysUnlikeParents() {
    int count = 0;
    for (KeyInfo& k : mKeyMap)
        count += EqualsParentValue(k) ? 0 : 1;
    return count;
}

// False both when the set lacks the key and when its value equals a parent's.
bool PropertySet::HasOwnKeyUnlikeParents(const Symbol& key) {
    KeyInfo* const own = mKeyMap.Find(key);
    return own && !EqualsParentValue(*own);
}

// Parents and children go first, so code run while the key values are destroyed no longer reaches
// them through this set.
void PropertySet::Clear() {
    ClearParents();
    DetachChildren();
    ClearKeys(true);
}
