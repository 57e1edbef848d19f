// PropertySet: keys named by Symbol holding values of any described type, parent sets searched depth
// first, the children that inherit, key callbacks run later in a drain, and the ".prop" serialised form.
#pragma once
#include <cstdint>

#include "foundation/CallbackList.h"
#include "foundation/ContainersFwd.h"
#include "foundation/IntrusiveSet.h"
#include "foundation/LinkedList.h"
#include "foundation/List.h"
#include "foundation/Symbol.h"
#include "object/Handle.h"
#include "object/MetaCoreTypes.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaIntrinsics.h"
#include "object/PropertyValue.h"

class FunctionBase;
class MetaStream;
class PropertyKeyFunction;
struct TagPropertyKeyInfoSet;
struct TagPropertyKeyCallbacksSet;

// Main thread only: the modified list, the pending-registration list and the load-batch depth are
// globals. Sets and keys come from their typed pools.
//
// Walks over parents (and over children) never visit a set that is already on the walk's own path, so
// a cycle in stored parent lists cannot make a lookup run for ever; a path deeper than kMaxParentDepth is
// cut with a console line.
class PropertySet : public ListNode<PropertySet, 0>, public ListNode<PropertySet, 1> {
public:
    // The links of the global modified list and of the pending-registration list.
    static constexpr int kModifiedListHook = 0;
    static constexpr int kPendingListHook = 1;

    // mPropertyFlags bits.
    enum PropertyFlags : uint32_t {
        ePropFlag_RunTime = 0x10,              // made by the program, not loaded from a file
        ePropFlag_ScriptWritesNotSaved = 0x80, // a script's writes do not mark it for save games
        ePropFlag_InSaveGames = 0x100,         // stored in save games
        ePropFlag_NeverInSaveGames = 0x200,    // never stored in save games
        ePropFlag_ExtraSetFollows = 0x400,     // a reader finds one more set after the keys and drops it
        ePropFlag_NeverSerialized = 0x800,     // operation 20 refuses (2) with a console line
        ePropFlag_WaitingForParents = 0x1000,  // on the pending-registration list (a load batch runs)
        ePropFlag_RecordLockedWhileWaiting = 0x2000,
        ePropFlag_KeptFromMemory = 0x8000, // a read keeps the value the set had in memory
        ePropFlag_Embedded = 0x10000,      // owned by another resource: never imported, written or a parent
    };
    // KeyInfo::mFlags bits.
    enum KeyFlags : uint32_t {
        eKeyFlag_Unset = 0x1,        // cleared whenever a value is stored
        eKeyFlag_RemovedWith = 0x2,  // cleared with 0x1 when the key is removed
        eKeyFlag_FromEmbedded = 0x4, // created in an embedded set
        eKeyFlag_KeepLocal = 0x8,    // kept by RemoveKeysEqualToParents
    };
    // GetKeyInfo modes.
    enum KeyLookup : int {
        eLookup_Own = 1,         // own keys only
        eLookup_Create = 2,      // the own key (following the redirect), created when missing
        eLookup_WithParents = 4, // own keys, then each parent depth first in list order
    };
    // Change kinds (MarkModified) and the bits of the modification word.
    enum ChangeKind : uint32_t {
        eChange_KeyCreated = 2,
        eChange_KeyRemoved = 4,
        eChange_Value = 8,
        eChange_ParentAdded = 16,
        eChange_ParentsRemoved = 32,
    };
    static constexpr uint32_t kModified_Queued = 0x1;
    static constexpr uint32_t kModified_CallbacksPending = 0x40;
    // Runaway callback chains are cut: passes per set per run, runs per queued set per drain.
    static constexpr int kMaxCallbackPasses = 10;
    static constexpr int kMaxRunsPerQueuedSet = 100;
    static constexpr int kMaxParentDepth = 64;
    // A version of 0 is the old form (names as strings); writing makes it 1.
    static constexpr int32_t kCurrentPropVersion = 1;

    // One key: the tree hook, flags, name and value. From the pool "PropertySet::KeyInfo".
    class KeyInfo : public IntrusiveSetHook<TagPropertyKeyInfoSet> {
    public:
        // Stores a copy of `source` (a default value when null) as a `type`: clears eKeyFlag_Unset, makes
        // the set's cached record non-purgeable so the change survives unloading, and reports the change.
        bool SetValue(PropertySet* set, const void* source, MetaClassDescription* type);
        // SetValue for a value of a trivially copyable type T that `type` describes
        // (PropertyValue::SetPlain).
        template <class T> bool SetPlainValue(PropertySet* set, const T& value, MetaClassDescription* type) {
            if (!mValue.SetPlain(value, type))
                return false;
            mFlags &= ~uint32_t(eKeyFlag_Unset);
            NoteValueSet(set);
            return true;
        }
        // What follows a stored value: the set's cached record made non-purgeable, the change reported.
        void NoteValueSet(PropertySet* set);
        const Symbol& GetKey() const { return mKeyName; }

        static void* operator new(size_t bytes) noexcept;
        static void operator delete(void* p);

        uint32_t mFlags = 0;
        Symbol mKeyName;
        PropertyValue mValue;
    };
    using KeyMap = IntrusiveSet<Symbol, KeyInfo, TagPropertyKeyInfoSet, SymbolLess>;

    // The callbacks of one key. From the pool "PropertySet::KeyCallbacks"; exists while it holds any.
    struct KeyCallbacks : ListNode<KeyCallbacks>, IntrusiveSetHook<TagPropertyKeyCallbacksSet> {
        const Symbol& GetKey() const { return mKey; }
        static void* operator new(size_t bytes) noexcept;
        static void operator delete(void* p);

        Symbol mKey;
        // Walks calling this record: emptied meanwhile, it is marked dead and the walk frees it.
        int32_t mBusy = 0;
        bool mbPending = false;
        bool mbDead = false;
        CallbackList mCallbacks;
    };

    PropertySet() = default;
    // An empty set that takes the source's own keys and its parents.
    PropertySet(const PropertySet& source);
    PropertySet& operator=(const PropertySet&) = delete;
    ~PropertySet();

    // Sets from the pool "PropertySet".
    static void* operator new(size_t bytes) noexcept;
    static void operator delete(void* p);

    // ---- keys ----
    // The central lookup (see KeyLookup); the owner is the set that holds the key. Null when nothing is
    // found (or, creating, when no key could be made).
    KeyInfo* GetKeyInfo(const Symbol& key, PropertySet** outOwner, KeyLookup mode);
    KeyInfo* CreateKeyInfo(const Symbol& key);
    // In the redirect target: the key, made with a default value of `type`.
    KeyInfo* AddKey(const Symbol& key, MetaClassDescription* type);
    // Stores a copy of `source` (a default value when null) as a `type` in the key as a creating lookup
    // finds it, or in a new key made only once the value is: a refused value (a type reflection cannot
    // make, no memory) leaves no empty key that would hide a parent's value. Null when refused.
    KeyInfo* StoreValue(const Symbol& key, const void* source, MetaClassDescription* type);
    // In the redirect target: whether the key is an own key; with remove, it goes.
    bool RemoveKey(const Symbol& key, bool remove = true);
    // Every key of the redirect target, without reports; the callbacks first when asked.
    void ClearKeys(bool clearCallbacks);
    // In the redirect target: the own key, made from a copy of the inherited value when only inherited;
    // null when the key exists nowhere.
    KeyInfo* MakeKeyLocal(const Symbol& key);
    // Reports a value change of the key as this set sees it, so its callbacks run at the next drain.
    void TouchKey(const Symbol& key);
    bool ClearKeyUnsetFlag(const Symbol& key);

    // ---- queries (parents are loaded on demand; a parent that cannot be had is passed over) ----
    bool ExistKey(const Symbol& key, bool withParents);
    bool ExistKeyInParents(const Symbol& key);
    // The value; an own key without value gives null without searching the parents.
    void* GetKeyValuePtr(const Symbol& key, bool withParents);
    MetaClassDescription* GetKeyType(const Symbol& key);
    // Adds the own key names, and with parents every ancestor's.
    void GetKeys(Set<Symbol>& out, bool withParents);
    // The own keys, or with parents every key the set sees, each counted once.
    int GetNumKeys(bool withParents);
    // This set when the key is its own, else the owner the first parent yields; empty when none.
    Handle<PropertySet> GetKeyOwner(const Symbol& key);
    // The farthest set along the chain of first parents that have the key; this set when only it has it.
    Handle<PropertySet> GetKeySource(const Symbol& key);
    // Every own key of other has a value here (parents searched).
    bool HasAllKeysOf(PropertySet& other);
    // The handle names this set or a parent (or, recursive, an ancestor).
    bool IsMyParent(const HandleBase& handle, bool recursive);
    // The handles of the present parents (and theirs when recursive), each record once.
    void GetParents(DCArray<Handle<PropertySet>>& out, bool recursive);

    // ---- parents and children ----
    // False for a set that is this set or an ancestor already, or that has this set as an ancestor (it
    // would close a cycle); true, changing nothing, for an empty handle or a set that cannot be had. With
    // notifyKeys, the callbacks of every key the parent makes visible run at the next drain.
    bool AddParent(const Handle<PropertySet>& parent, bool notifyKeys = false);
    // Mode 1 also drops the own keys whose source is that parent (local overrides of what it supplies).
    void RemoveParent(const Handle<PropertySet>& parent, int mode = 0);
    void ClearParents();
    void DetachChildren();
    // A parent with children keeps its own record locked, so it stays loaded.
    void AddChild(PropertySet* child, const HandleBase& parentHandle);
    void RemoveChild(PropertySet* child);
    // Becomes a child of every parent that can be had; a parent that would close a cycle (the set itself
    // or a set descending from it) leaves the list instead.
    void RegisterWithParents();
    // Takes over the children of the set this one replaced in its own record (a reload of a locked
    // record keeps the old set alive, retired). The children reach their parent through the record, so
    // they inherit from this set from now on; the old set lets go of them and of the lock it held for
    // them. Nothing without an own record.
    void AdoptChildrenOf(PropertySet& replaced);
    const List<Handle<PropertySet>>& GetParentList() const { return mParentList; }
    // Exchanges the parent list with `other` as it stands, no child link changed: a writer that stores the
    // set without its parents moves them aside and puts the same list back at once.
    void SwapParentList(List<Handle<PropertySet>>& other) { mParentList.swap(other); }
    int GetNumChildren() const { return static_cast<int>(mChildren.size()); }
    bool HasChild(const PropertySet* child) const;

    // ---- copying ----
    // Own keys of source (restricted to what filter's set knows, when it is present), then with
    // withParentKeys its parents' keys (each key with the value the source shows: its own, else the first
    // parent's, depth first), and with copyParents its parents as parents here.
    void ImportKeys(PropertySet& source, bool withParentKeys, bool copyParents, const HandleBase& filter);
    // Drops every own key (not marked eKeyFlag_KeepLocal) whose value a parent supplies equal.
    void RemoveKeysEqualToParents();
    // The own keys that RemoveKeysEqualToParents would keep, counted without changing the set.
    int GetNumKeysUnlikeParents();
    // Whether the set has the key of its own and RemoveKeysEqualToParents would keep it.
    bool HasOwnKeyUnlikeParents(const Symbol& key);
    void Clear();

    // ---- handles ----
    // A handle to the own record; a set without one gets a record outside the cache, held by the set.
    Handle<PropertySet> GetHandle();
    void SetHandleObjectInfo(HandleObjectInfo* record);
    HandleObjectInfo* GetHandleObjectInfo() const { return mpHandleObjectInfo; }
    // While it names a present set, key creation, addition, removal and clearing act there instead.
    void SetRedirect(const Handle<PropertySet>& target);

    uint32_t GetPropertyFlags() const { return mPropertyFlags.mFlags; }
    void SetPropertyFlags(uint32_t bits) { mPropertyFlags.mFlags |= bits; }
    void ClearPropertyFlags(uint32_t bits) { mPropertyFlags.mFlags &= ~bits; }
    bool IsEmbedded() const { return (mPropertyFlags.mFlags & ePropFlag_Embedded) != 0; }
    int32_t GetPropVersion() const { return mPropVersion; }
    uint32_t GetModification() const { return mModification; }

    // ---- typed values ----
    // T's description is its getter's (the intrinsic and math types are declared here; containers need
    // MetaContainers.h, handles MetaHandle.h). The engine's unsigned long values are ULong32, its long
    // values Long32.
    // Without replace nothing happens when the key exists here or in a parent.
    template <class T> bool SetKeyValue(const Symbol& key, const T& value, bool replace = true) {
        if (!replace && ExistKey(key, true))
            return false;
        // The change is the owner's (the redirect target's when the key lives there): its callbacks run.
        return StoreValue(key, &value, GetMetaClassDescription<T>()) != nullptr;
    }
    // False, out unchanged, when the key is absent, has no value or holds another type.
    template <class T> bool GetKeyValue(const Symbol& key, T& out, bool withParents = true) {
        const T* const value = GetKeyValuePtr<T>(key, withParents);
        if (value)
            out = *value;
        return value != nullptr;
    }
    template <class T> T* GetKeyValuePtr(const Symbol& key, bool withParents = true) {
        return static_cast<T*>(GetTypedValue(key, withParents, GetMetaClassDescription<T>()));
    }

    // The symbol set or symbol map of the key (own keys, then the parents when asked): on true the
    // destination holds exactly the key's elements; false, destination unchanged, when the key is
    // absent, has no value or holds another type.
    bool GetSymbolSetValue(const Symbol& key, Set<Symbol>& out, bool withParents);
    bool GetSymbolMapValue(const Symbol& key, Map<Symbol, Symbol>& out, bool withParents);

    // Calls f(KeyInfo&) on every own key, in key order.
    template <class F> void ForEachKey(F&& f) {
        for (KeyInfo& k : mKeyMap)
            f(k);
    }

    // ---- the ".prop" form (operation 20) and load batches ----
    // Reads or writes the set; 2 for a set that is never serialised, 0 on failure.
    int Serialize(MetaStream& stream);
    // Reads one set from the stream into a scratch set and drops it; false when the stream failed.
    static bool ReadAndDiscard(MetaStream& stream);
    // Loads raise the depth; sets read meanwhile wait and join their parents when the batch ends.
    static void BeginLoadBatch();
    static void EndLoadBatch();
    static int GetLoadBatchDepth();
    // Takes a set (and every set held as a key value, recursively) off the pending list.
    static void RemoveFromPendingList(PropertySet* set);

    // ---- key callbacks and deferred changes ----
    // The set owns the callback from now on.
    bool AddKeyCallback(const Symbol& key, FunctionBase* callback);
    // Deletes the first callback of the key equal to `like` (which stays the caller's).
    bool RemoveKeyCallback(const Symbol& key, const FunctionBase* like);
    // Deletes every callback acting on `target`.
    bool RemoveCallbacksOf(const void* target);
    bool HasKeyCallback(const Symbol& key, const FunctionBase* like);
    // How many callbacks the key has (tests, diagnostics).
    int GetKeyCallbackCount(const Symbol& key);
    void ClearKeyCallbacks();
    // Queues the sets that see a change: this set and the children that inherit that very key.
    void MarkModified(uint32_t kind, PropertySet* origin, KeyInfo* keyInfo);
    // Runs the pending callbacks of the queued sets; answers the calls of the last run (or the runs
    // made when the bound was reached).
    static int ProcessModifiedSets();
    int RunPendingCallbacks(bool withChildren);
    // Calls the key's callbacks with its value as this set sees it; answers how many ran.
    int CallKeyCallbacks(const Symbol& key, KeyCallbacks* record);
    // Every key's callbacks with the current values, at once: all, or those acting on target (or on a
    // member of targets). Answers the passes run.
    int CallAllCallbacks(const void* target);
    int CallCallbacksForTargets(const Set<const void*>& targets);
    // A new callback (global heap) that writes into this set's key.
    PropertyKeyFunction* CreateKeyFunction(const Symbol& key);

    // Sets queued for their callbacks (tests, diagnostics).
    static int GetModifiedCount();
    // How many keys were deleted so far, in any set: a key a lookup found stays where it was found,
    // and first to be found there, while this count stays as it was (keys never move between sets).
    static uint64_t GetDeletedKeyCount();

private:
    template <class> friend struct MetaTypeTable;
    class WalkVisits;
    struct WalkStep;
    struct RunGuard;
    struct CallFilter;

    void* GetTypedValue(const Symbol& key, bool withParents, MetaClassDescription* type);
    PropertySet* RedirectTarget();
    // The key as a creating lookup finds it (following the redirect while missing), or null and the set
    // where it would be made.
    KeyInfo* FindForCreate(const Symbol& key, PropertySet** outWhere);
    void LinkNewKey(KeyInfo* key);
    // StoreValue into `existing`, or into a new key of this set when it is null.
    KeyInfo* StoreInKey(KeyInfo* existing, const Symbol& key, const void* source, MetaClassDescription* type);
    KeyInfo* FindKey(const Symbol& key, PropertySet** outOwner, const WalkStep* path);
    PropertySet* FindKeyOwner(const Symbol& key);
    PropertySet* FindKeySource(const Symbol& key, const WalkStep* path);
    void CollectKeys(Set<Symbol>& out, bool withParents, const WalkStep* path);
    bool HasAncestor(const PropertySet* set, const WalkStep* path);
    bool IsMyParentImpl(const HandleBase& handle, bool recursive, const WalkStep* path);
    void CollectParents(DCArray<Handle<PropertySet>>& out, bool recursive, const WalkStep* path);
    void ImportKeysImpl(PropertySet& source, bool withParentKeys, bool copyParents, const HandleBase& filter,
                        const WalkStep* path, Set<Symbol>* imported);
    void MarkModifiedImpl(uint32_t kind, PropertySet* origin, KeyInfo* keyInfo, const WalkStep* path);
    int RunPendingCallbacksImpl(bool withChildren, const WalkStep* path);
    void RemoveKeyInfo(KeyInfo* key);
    // Whether a parent supplies the own key's value equal (a key marked eKeyFlag_KeepLocal never is).
    bool EqualsParentValue(KeyInfo& key);
    void DestroyKeys();
    bool NamesThisSet(const HandleBase& handle) const;
    void LeaveParent(PropertySet* parent);
    KeyCallbacks* FindCallbacks(const Symbol& key);
    void ReleaseIfEmpty(KeyCallbacks* record);
    int RunCallbackPass(RunGuard& guard);
    int CallAllFiltered(const CallFilter& filter);
    int CallRecord(KeyCallbacks* record, const CallFilter& filter, RunGuard& guard, bool* destroyed);
    bool SerializeKeys(MetaStream& stream);
    bool WriteKeys(MetaStream& stream);
    bool ReadKeys(MetaStream& stream);
    void LeaveModifiedList();
    void LeavePendingList();

    int32_t mPropVersion = 0;
    Flags mPropertyFlags;
    uint32_t mModification = 0;
    LinkedList<KeyCallbacks> mKeyCallbacks;
    IntrusiveSet<Symbol, KeyCallbacks, TagPropertyKeyCallbacksSet, SymbolLess> mKeyCallbacksByKey;
    List<Handle<PropertySet>> mParentList;
    List<PropertySet*> mChildren;
    KeyMap mKeyMap;
    HandleObjectInfo* mpHandleObjectInfo = nullptr;
    bool mbHoldsRecord = false;       // a record outside the cache, referenced by the set
    bool mbLockedForChildren = false; // the own record is locked while the set has children
    HandleLock<PropertySet> mhRedirect;
    RunGuard* mpRunGuards = nullptr; // callback runs on the stack, told when the set goes
};

template <> MetaClassDescription* GetMetaClassDescription<PropertySet>();
template <> MetaClassDescription* GetMetaClassDescription<PropertySet::KeyInfo>();
template <> MetaClassDescription* GetMetaClassDescription<PropertySet::KeyMap>();
