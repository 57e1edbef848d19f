// PropertySet key callbacks: the per-key records, change reports, the modified list and its drain, the
// immediate call-all entry points, and the callback that writes into a key.
#include "foundation/Callbacks.h"
#include "foundation/DCArray.h"
#include "foundation/Set.h"
#include "foundation/SizeClassPool.h"
#include "object/PropertyKeyFunction.h"
#include "object/PropertySetInternal.h"

namespace {

constexpr const char* kCallbacksPool = "PropertySet::KeyCallbacks";

// Sets whose key changes wait for their callbacks, each once, in the order they were queued.
LinkedList<PropertySet, PropertySet::kModifiedListHook>& ModifiedList() {
    static LinkedList<PropertySet, PropertySet::kModifiedListHook> list;
    return list;
}

} // namespace

// Which callbacks a call-all reaches.
struct PropertySet::CallFilter {
    const void* mpTarget = nullptr;              // only those acting on it, when set
    const Set<const void*>* mpTargets = nullptr; // only those acting on one of them, when set
};

void* PropertySet::KeyCallbacks::operator new(size_t bytes) noexcept {
    static SizeClassPool* const pool = property_set::Pool(kCallbacksPool);
    return pool->Alloc(static_cast<int>(bytes), "PropertySet::KeyCallbacks");
}
void PropertySet::KeyCallbacks::operator delete(void* p) {
    property_set::PoolFree(kCallbacksPool, p);
}

// ---- records ----

PropertySet::KeyCallbacks* PropertySet::FindCallbacks(const Symbol& key) {
    return mKeyCallbacksByKey.Find(key);
}

bool PropertySet::AddKeyCallback(const Symbol& key, FunctionBase* callback) {
    if (!callback)
        return false;
    KeyCallbacks* record = FindCallbacks(key);
    if (!record) {
        record = new KeyCallbacks;
        if (!record) {
            delete callback;
            return false;
        }
        record->mKey = key;
        mKeyCallbacks.PushTail(record);
        mKeyCallbacksByKey.Insert(*record);
    }
    return record->mCallbacks.Add(callback);
}

// A record goes with its last callback; one that a walk is calling waits for the walk to let go of it.
void PropertySet::ReleaseIfEmpty(KeyCallbacks* record) {
    if (!record->mCallbacks.IsEmpty() || record->mbDead)
        return;
    static_cast<IntrusiveSetHook<TagPropertyKeyCallbacksSet>*>(record)->Unlink();
    if (record->mBusy > 0) {
        record->mbDead = true;
        return;
    }
    mKeyCallbacks.Remove(record);
    delete record;
}

bool PropertySet::RemoveKeyCallback(const Symbol& key, const FunctionBase* like) {
    KeyCallbacks* const record = FindCallbacks(key);
    if (!record || !like)
        return false;
    const bool removed = record->mCallbacks.Remove(like);
    ReleaseIfEmpty(record);
    return removed;
}

bool PropertySet::RemoveCallbacksOf(const void* target) {
    bool any = false;
    for (KeyCallbacks* record = mKeyCallbacks.GetHead(); record;) {
        KeyCallbacks* const next = LinkedList<KeyCallbacks>::GetNext(record);
        any = record->mCallbacks.RemoveByTarget(target) > 0 || any;
        ReleaseIfEmpty(record);
        record = next;
    }
    return any;
}

bool PropertySet::HasKeyCallback(const Symbol& key, const FunctionBase* like) {
    const KeyCallbacks* const record = FindCallbacks(key);
    return record && (!like || record->mCallbacks.Contains(like));
}

int PropertySet::GetKeyCallbackCount(const Symbol& key) {
    const KeyCallbacks* const record = FindCallbacks(key);
    return record ? record->mCallbacks.GetCount() : 0;
}

void PropertySet::ClearKeyCallbacks() {
    for (KeyCallbacks* record = mKeyCallbacks.GetHead(); record;) {
        KeyCallbacks* const next = LinkedList<KeyCallbacks>::GetNext(record);
        record->mCallbacks.Clear();
        // While a run stands on the set (and the set lives on), the run frees what it is calling.
        if (mpRunGuards && record->mBusy > 0) {
            ReleaseIfEmpty(record);
        } else {
            mKeyCallbacks.Remove(record);
            delete record;
        }
        record = next;
    }
}

// ---- changes ----

void PropertySet::MarkModified(uint32_t kind, PropertySet* origin, KeyInfo* keyInfo) {
    // No callback here to run and no child to tell: most writes, and nothing to do.
    if (mKeyCallbacks.IsEmpty() && mChildren.empty())
        return;
    MarkModifiedImpl(kind, origin, keyInfo, nullptr);
}

void PropertySet::MarkModifiedImpl(uint32_t kind, PropertySet* origin, KeyInfo* keyInfo,
                                   const WalkStep* path) {
    // Below a set that holds its own copy (or inherits the key from elsewhere) the change is invisible.
    if (keyInfo && this != origin && FindKeyOwner(keyInfo->mKeyName) != origin)
        return;
    bool due = false;
    if (keyInfo)
        if (KeyCallbacks* const record = FindCallbacks(keyInfo->mKeyName)) {
            mModification |= kModified_CallbacksPending;
            record->mbPending = true;
            due = true;
        }
    if (due && !(mModification & kModified_Queued)) {
        mModification |= kind | kModified_Queued;
        ModifiedList().PushTail(this);
    }
    const WalkStep here(this, path);
    for (PropertySet* child : mChildren)
        if (here.MayVisit(child))
            child->MarkModifiedImpl(kind, origin, keyInfo, &here);
}

void PropertySet::LeaveModifiedList() {
    if (mModification & kModified_Queued) {
        ModifiedList().Remove(this);
        mModification &= ~kModified_Queued;
    }
}

int PropertySet::GetModifiedCount() {
    return ModifiedList().GetCount();
}

// ---- the drain ----

int PropertySet::ProcessModifiedSets() {
    LinkedList<PropertySet, kModifiedListHook>& list = ModifiedList();
    const int64_t queued = list.GetCount();
    if (queued == 0)
        return 0;
    const int64_t bound = int64_t(kMaxRunsPerQueuedSet) * queued;
    for (int64_t runs = 0; runs < bound; ++runs) {
        PropertySet* const set = list.GetHead();
        if (!set)
            return 0;
        const int result = set->RunPendingCallbacks(false);
        if (list.IsEmpty())
            return result;
    }
    // Sets still queued wait for the next drain.
    return static_cast<int>(bound);
}

int PropertySet::CallKeyCallbacks(const Symbol& key, KeyCallbacks* record) {
    if (!record)
        record = FindCallbacks(key);
    if (!record)
        return 0;
    const KeyInfo* const k = FindKey(key, nullptr, nullptr);
    if (!k || k->mValue.IsEmpty())
        return 0;
    // The callbacks see the value as it was when they began: one of them may change or remove the key
    // while the others still run.
    const PropertyValue value = k->mValue;
    return record->mCallbacks.Call(value.Get(), value.GetType());
}

int PropertySet::RunCallbackPass(RunGuard& guard) {
    int calls = 0;
    for (KeyCallbacks* record = mKeyCallbacks.GetHead(); record;) {
        if (record->mbPending && !record->mbDead) {
            record->mbPending = false;
            ++record->mBusy;
            calls += CallKeyCallbacks(record->mKey, record);
            if (guard.mbDestroyed)
                return calls;
            --record->mBusy;
        }
        KeyCallbacks* const next = LinkedList<KeyCallbacks>::GetNext(record);
        if (record->mbDead && record->mBusy == 0) {
            mKeyCallbacks.Remove(record);
            delete record;
        }
        record = next;
    }
    return calls;
}

int PropertySet::RunPendingCallbacks(bool withChildren) {
    return RunPendingCallbacksImpl(withChildren, nullptr);
}

int PropertySet::RunPendingCallbacksImpl(bool withChildren, const WalkStep* path) {
    RunGuard guard(this);
    int calls = 0;
    if (mModification & kModified_CallbacksPending) {
        for (int pass = 0; pass < kMaxCallbackPasses; ++pass) {
            mModification &= ~kModified_CallbacksPending;
            calls += RunCallbackPass(guard);
            if (guard.mbDestroyed)
                return calls;
            if (!(mModification & kModified_CallbacksPending))
                break;
        }
        if (mModification & kModified_CallbacksPending) {
            // A chain that still changes keys after the last pass is cut; its changes are dropped.
            for (KeyCallbacks* record = mKeyCallbacks.GetHead(); record;
                 record = LinkedList<KeyCallbacks>::GetNext(record))
                record->mbPending = false;
            mModification &= ~kModified_CallbacksPending;
        }
    }
    LeaveModifiedList();
    const uint32_t word = mModification;
    mModification = 0;
    if (withChildren) {
        DCArray<PropertySet*> children;
        for (PropertySet* child : mChildren)
            children.PushBack(child);
        const WalkStep here(this, path);
        for (PropertySet* child : children) {
            // A child that an earlier child's callbacks took away is no longer ours to run.
            bool stillChild = false;
            for (const PropertySet* c : mChildren)
                stillChild = stillChild || c == child;
            if (!stillChild || !here.MayVisit(child))
                continue;
            child->mModification |= word;
            calls += child->RunPendingCallbacksImpl(true, &here);
            if (guard.mbDestroyed)
                return calls;
        }
    }
    return calls;
}

// ---- calling everything at once ----

int PropertySet::CallAllFiltered(const CallFilter& filter) {
    RunGuard guard(this);
    int passes = 0;
    for (int pass = 0; pass < kMaxCallbackPasses; ++pass) {
        ++passes;
        int called = 0;
        for (KeyCallbacks* record = mKeyCallbacks.GetHead(); record;) {
            const bool visit =
                !record->mbDead && !record->mCallbacks.IsEmpty() && (pass == 0 || record->mbPending);
            PropertySet* owner = nullptr;
            const KeyInfo* const k = visit ? FindKey(record->mKey, &owner, nullptr) : nullptr;
            if (k && !k->mValue.IsEmpty() && !owner->IsEmbedded()) {
                const PropertyValue value = k->mValue;
                ++record->mBusy;
                const int n =
                    filter.mpTargets
                        ? record->mCallbacks.CallForTargets(*filter.mpTargets, value.Get(), value.GetType())
                    : filter.mpTarget
                        ? record->mCallbacks.CallForTarget(filter.mpTarget, value.Get(), value.GetType())
                        : record->mCallbacks.Call(value.Get(), value.GetType());
                if (guard.mbDestroyed)
                    return passes;
                --record->mBusy;
                if (n > 0) {
                    record->mbPending = false;
                    called += n;
                }
            }
            KeyCallbacks* const next = LinkedList<KeyCallbacks>::GetNext(record);
            if (record->mbDead && record->mBusy == 0) {
                mKeyCallbacks.Remove(record);
                delete record;
            }
            record = next;
        }
        if (called == 0)
            break;
    }
    return passes;
}

int PropertySet::CallAllCallbacks(const void* target) {
    CallFilter filter;
    filter.mpTarget = target;
    return CallAllFiltered(filter);
}

int PropertySet::CallCallbacksForTargets(const Set<const void*>& targets) {
    CallFilter filter;
    filter.mpTargets = &targets;
    return CallAllFiltered(filter);
}

PropertyKeyFunction* PropertySet::CreateKeyFunction(const Symbol& key) {
    return new PropertyKeyFunction(this, key);
}

// ---- PropertyKeyFunction ----

bool PropertyKeyFunction::Equals(const FunctionBase* other) const {
    const auto* const o = dynamic_cast<const PropertyKeyFunction*>(other);
    return o && o->mpTarget == mpTarget && o->mKey == mKey;
}

void PropertyKeyFunction::Call(const void* value, MetaClassDescription* type) {
    if (!mpTarget || !value || !type)
        return;
    mpTarget->StoreValue(mKey, value, type);
}
