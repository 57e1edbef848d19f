// PropertySet's ".prop" form (operation 20), load batches and the pending-registration list, and the
// type descriptions of PropertySet, its keys and its key set.
#include <vector>

#include "foundation/Console.h"
#include "foundation/String.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaClassTable.h"
#include "object/MetaHandle.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/PropertySetInternal.h"

namespace {

using Desc = MetaClassDescription;
using Member = MetaMemberDescription;

int gLoadBatchDepth = 0;

// Sets read while a load batch runs, waiting to join their parents when it ends.
LinkedList<PropertySet, PropertySet::kPendingListHook>& PendingList() {
    static LinkedList<PropertySet, PropertySet::kPendingListHook> list;
    return list;
}

bool SerializeSymbol(MetaStream& s, Symbol& symbol) {
    RunMetaOperation(&symbol, GetMetaClassDescription<Symbol>(), nullptr, eMetaOp_Serialize, &s);
    return !s.HasError();
}

} // namespace

// ---- the ".prop" form ----

int PropertySet::Serialize(MetaStream& s) {
    uint32_t& flags = mPropertyFlags.mFlags;
    if (flags & ePropFlag_NeverSerialized) {
        ConsoleLine(eConsoleError, property_set::kChannel)
            << "a set that is never serialised: "
            << (mpHandleObjectInfo ? mpHandleObjectInfo->mObjectName : "");
        return eMetaOp_Invalid;
    }
    // Sets nest (a set as a key's value, the set after a flagged one): the stream bounds the depth.
    if (!s.EnterObject()) {
        ConsoleLine(eConsoleError, property_set::kChannel) << "sets nested too deeply in " << s.GetFileName();
        return eMetaOp_Fail;
    }
    const bool reading = s.IsRead();
    // The keys are always written in the current form, so the version written must say so (one read
    // from damaged data may be below 0).
    if (reading)
        mPropVersion = 0;
    else if (mPropVersion < kCurrentPropVersion)
        mPropVersion = kCurrentPropVersion;
    const uint32_t waiting = flags & (ePropFlag_WaitingForParents | ePropFlag_RecordLockedWhileWaiting);
    const uint32_t kept = flags & ePropFlag_KeptFromMemory;
    // No set is kept to follow the keys, so the word written never promises one.
    const uint32_t unwritten = reading ? 0 : flags & ePropFlag_ExtraSetFollows;
    flags &= ~(waiting | unwritten);

    // Embedded parents belong to other resources and are not written; absent ones stay.
    List<Handle<PropertySet>> allParents;
    if (!reading) {
        allParents.swap(mParentList);
        for (const Handle<PropertySet>& handle : allParents) {
            const PropertySet* const parent = property_set::PresentSet(handle);
            if (!parent || !parent->IsEmbedded())
                mParentList.push_back(handle);
        }
    }
    bool ok = DefaultMetaOperation_Serialize(this, GetMetaClassDescription<PropertySet>(), nullptr, &s) !=
              eMetaOp_Fail;
    if (!reading)
        mParentList.swap(allParents);
    flags =
        (flags & ~(ePropFlag_WaitingForParents | ePropFlag_RecordLockedWhileWaiting)) | waiting | unwritten;
    if (reading)
        flags &= ~uint32_t(ePropFlag_KeptFromMemory);

    ok = ok && !s.HasError();
    if (ok) {
        s.BeginBlock();
        ok = reading ? ReadKeys(s) : WriteKeys(s);
        if (ok && reading && (flags & ePropFlag_ExtraSetFollows))
            ok = ReadAndDiscard(s);
        s.EndBlock();
    }
    ok = ok && !s.HasError();
    if (reading) {
        if (ok) {
            if (gLoadBatchDepth == 0) {
                RegisterWithParents();
            } else if (!(flags & ePropFlag_WaitingForParents)) {
                flags |= ePropFlag_WaitingForParents;
                PendingList().PushTail(this);
            }
        }
        flags = (flags & ~uint32_t(ePropFlag_KeptFromMemory)) | kept;
    }
    s.LeaveObject();
    return ok ? eMetaOp_Succeed : eMetaOp_Fail;
}

bool PropertySet::WriteKeys(MetaStream& s) {
    // Grouped by value type, each group in key order; groups in the order their types first appear.
    std::vector<std::pair<MetaClassDescription*, std::vector<KeyInfo*>>> groups;
    MetaClassDescription* const setType = GetMetaClassDescription<PropertySet>();
    for (KeyInfo& k : mKeyMap) {
        MetaClassDescription* const type = k.mValue.GetType();
        if (!type)
            continue;
        // A set that is never serialised writes nothing where its reader expects a set: the key stays out.
        if (type == setType &&
            (static_cast<PropertySet*>(k.mValue.Get())->GetPropertyFlags() & ePropFlag_NeverSerialized))
            continue;
        size_t g = 0;
        while (g < groups.size() && groups[g].first != type)
            ++g;
        if (g == groups.size())
            groups.push_back({type, {}});
        groups[g].second.push_back(&k);
    }
    uint32_t groupCount = uint32_t(groups.size());
    s.Serialize(groupCount);
    bool ok = true;
    for (auto& [type, keys] : groups) {
        Symbol typeSymbol = type->GetTypeSymbol();
        SerializeSymbol(s, typeSymbol);
        uint32_t count = uint32_t(keys.size());
        s.Serialize(count);
        for (KeyInfo* k : keys) {
            Symbol name = k->mKeyName;
            SerializeSymbol(s, name);
            ok =
                RunMetaOperation(k->mValue.Get(), type, nullptr, eMetaOp_Serialize, &s) != eMetaOp_Fail && ok;
        }
    }
    return ok && !s.HasError();
}

bool PropertySet::ReadKeys(MetaStream& s) {
    uint32_t groupCount = 0;
    if (!meta_container::ReadCount(s, groupCount))
        return false;
    for (uint32_t g = 0; g < groupCount; ++g) {
        MetaClassDescription* type = nullptr;
        if (mPropVersion >= kCurrentPropVersion) {
            Symbol typeSymbol;
            if (!SerializeSymbol(s, typeSymbol))
                return false;
            type = MetaClassDescription::FindBySymbolRef(typeSymbol);
        } else {
            String name;
            s.SerializeString(name);
            if (s.HasError())
                return false;
            type = MetaClassDescription::FindByStoredName(name);
        }
        if (!type) {
            // Without the type nothing after it can be read: the rest of the stream is not trusted.
            ConsoleLine(eConsoleError, property_set::kChannel)
                << "a value type no one knows in " << s.GetFileName();
            s.SetError();
            return false;
        }
        uint32_t count = 0;
        if (!meta_container::ReadCount(s, count))
            return false;
        for (uint32_t i = 0; i < count; ++i) {
            Symbol name;
            if (mPropVersion >= kCurrentPropVersion) {
                if (!SerializeSymbol(s, name))
                    return false;
            } else {
                String text;
                s.SerializeString(text);
                name = Symbol(text);
            }
            // Read aside and added only when whole: a damaged value leaves no half-read key.
            KeyInfo* const fresh = new KeyInfo;
            if (!fresh || !fresh->mValue.Set(nullptr, type) ||
                RunMetaOperation(fresh->mValue.Get(), type, nullptr, eMetaOp_Serialize, &s) == eMetaOp_Fail ||
                s.HasError()) {
                delete fresh;
                s.SetError();
                return false;
            }
            fresh->mKeyName = name;
            PropertySet* where = nullptr;
            if (KeyInfo* const existing = FindForCreate(name, &where)) {
                existing->mValue = fresh->mValue;
                existing->mFlags &= ~uint32_t(eKeyFlag_Unset);
                delete fresh;
                // A set read again in place: the callbacks of its keys see what was read.
                where->MarkModified(eChange_Value, where, existing);
            } else {
                where->LinkNewKey(fresh);
            }
        }
    }
    return true;
}

bool PropertySet::ReadAndDiscard(MetaStream& stream) {
    PropertySet scratch;
    // It waits on the pending list instead of joining (and loading) its parents, and leaves it unseen.
    ++gLoadBatchDepth;
    const int result = scratch.Serialize(stream);
    RemoveFromPendingList(&scratch);
    --gLoadBatchDepth;
    return result != eMetaOp_Fail && !stream.HasError();
}

// ---- load batches ----

void PropertySet::BeginLoadBatch() {
    ++gLoadBatchDepth;
}

void PropertySet::EndLoadBatch() {
    if (gLoadBatchDepth == 1) {
        // Sets loaded while these join their parents wait here too, and are taken in turn.
        while (PropertySet* const set = PendingList().PopHead()) {
            set->RegisterWithParents();
            uint32_t& flags = set->mPropertyFlags.mFlags;
            if (flags & ePropFlag_RecordLockedWhileWaiting)
                HandleBase::ModifyLockCount(set->mpHandleObjectInfo, -1);
            flags &= ~uint32_t(ePropFlag_WaitingForParents | ePropFlag_RecordLockedWhileWaiting);
        }
    }
    if (gLoadBatchDepth > 0)
        --gLoadBatchDepth;
}

int PropertySet::GetLoadBatchDepth() {
    return gLoadBatchDepth;
}

void PropertySet::LeavePendingList() {
    if (mPropertyFlags.mFlags & ePropFlag_WaitingForParents) {
        PendingList().Remove(this);
        mPropertyFlags.mFlags &= ~uint32_t(ePropFlag_WaitingForParents);
    }
}

void PropertySet::RemoveFromPendingList(PropertySet* set) {
    if (!set)
        return;
    set->LeavePendingList();
    MetaClassDescription* const setType = GetMetaClassDescription<PropertySet>();
    for (KeyInfo& k : set->mKeyMap)
        if (k.mValue.GetType() == setType)
            RemoveFromPendingList(static_cast<PropertySet*>(k.mValue.Get()));
}

// ---- type descriptions ----

namespace {

PropertySet& AsSet(void* obj) {
    return *static_cast<PropertySet*>(obj);
}

int SetSerialize(void* obj, Desc*, Member*, void* ud) {
    return AsSet(obj).Serialize(*static_cast<MetaStream*>(ud));
}

int SetSetObjectName(void*, Desc*, Member*, void*) {
    return eMetaOp_Succeed;
}

// The record that now holds the set; one waiting for its parents keeps the record locked meanwhile. A set
// read again into a locked record takes over the children of the sets it replaced there.
int SetSetObjectInfo(void* obj, Desc*, Member*, void* ud) {
    PropertySet& set = AsSet(obj);
    auto* const record = static_cast<HandleObjectInfo*>(ud);
    set.SetHandleObjectInfo(record);
    if (record)
        for (int i = 0; i < record->GetRetiredCount(); ++i)
            set.AdoptChildrenOf(*static_cast<PropertySet*>(record->GetRetiredObject(i)));
    if ((set.GetPropertyFlags() & PropertySet::ePropFlag_WaitingForParents) &&
        !(set.GetPropertyFlags() & PropertySet::ePropFlag_RecordLockedWhileWaiting) &&
        set.GetHandleObjectInfo()) {
        set.SetPropertyFlags(PropertySet::ePropFlag_RecordLockedWhileWaiting);
        set.GetHandleObjectInfo()->ModifyLockCount(1);
    }
    return eMetaOp_Succeed;
}

// A set loaded through the cache is a batch of its own: parents read meanwhile join at its end.
int SetLoad(void* obj, Desc* desc, Member* member, void* ud) {
    PropertySet::BeginLoadBatch();
    const int result = DefaultMetaOperation_Load(obj, desc, member, ud);
    PropertySet::EndLoadBatch();
    return result;
}

// Every key value gets the float; the set itself answers 1 whatever its values answered.
int SetVisitHandles(void* obj, Desc*, Member*, void* ud) {
    AsSet(obj).ForEachKey([ud](PropertySet::KeyInfo& k) {
        if (!k.mValue.IsEmpty())
            RunMetaOperation(k.mValue.Get(), k.mValue.GetType(), nullptr, eMetaOp_VisitHandles, ud);
    });
    return eMetaOp_Succeed;
}

int KeyCheckState(void* obj, Desc*, Member*, void* ud) {
    PropertySet::KeyInfo& k = *static_cast<PropertySet::KeyInfo*>(obj);
    if (k.mValue.IsEmpty())
        return eMetaOp_Invalid;
    return RunMetaOperation(k.mValue.Get(), k.mValue.GetType(), nullptr, eMetaOp_CheckState, ud);
}

int KeyMapCheckState(void* obj, Desc*, Member*, void* ud) {
    MetaClassDescription* const keyType = GetMetaClassDescription<PropertySet::KeyInfo>();
    bool ok = true;
    for (PropertySet::KeyInfo& k : *static_cast<PropertySet::KeyMap*>(obj))
        ok = RunMetaOperation(&k, keyType, nullptr, eMetaOp_CheckState, ud) != eMetaOp_Fail && ok;
    return ok ? eMetaOp_Succeed : eMetaOp_Fail;
}

// Sets and keys come from their pools; in place they are made as any object.
template <class T> struct PooledFunctions {
    static void* New() { return new T; }
    static void Delete(void* p) { delete static_cast<T*>(p); }
    static constexpr MetaObjectFunctionTable kTable{New,
                                                    Delete,
                                                    MetaClassObjectFunctions<T>::Construct,
                                                    MetaClassObjectFunctions<T>::CopyConstruct,
                                                    MetaClassObjectFunctions<T>::Destroy,
                                                    nullptr};
};

} // namespace

template <> struct MetaTypeTable<PropertySet> {
    static constexpr const char* kName = "class PropertySet";
    static constexpr const char* kExtension = "prop";
    static constexpr const MetaObjectFunctionTable* kFunctions = &PooledFunctions<PropertySet>::kTable;
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_Serialize, SetSerialize},         {eMetaOp_SetObjectName, SetSetObjectName},
        {eMetaOp_SetObjectInfo, SetSetObjectInfo}, {eMetaOp_Load, SetLoad},
        {eMetaOp_VisitHandles, SetVisitHandles},
    };
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&PropertySet::mPropVersion>("mPropVersion"),
        MetaMember<&PropertySet::mPropertyFlags>("mPropertyFlags"),
        MetaMember<&PropertySet::mParentList>("mParentList"),
        MetaMember<&PropertySet::mKeyMap>("mKeyMap").With(eMemberFlag_NotSerialized),
    };
};

template <> struct MetaTypeTable<PropertySet::KeyInfo> {
    static constexpr const char* kName = "class PropertySet::KeyInfo";
    static constexpr const MetaObjectFunctionTable* kFunctions =
        &PooledFunctions<PropertySet::KeyInfo>::kTable;
    static constexpr MetaOperationEntry kOperations[] = {{eMetaOp_CheckState, KeyCheckState}};
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&PropertySet::KeyInfo::mKeyName>("mKeyName"),
        MetaMember<&PropertySet::KeyInfo::mFlags>("mFlags").With(eMemberFlag_NotSerialized),
        MetaMember<&PropertySet::KeyInfo::mValue>("mValue"),
    };
};

// A copied key set starts empty (the keys belong to their set); destroying one unlinks, frees nothing.
template <> struct MetaTypeTable<PropertySet::KeyMap> {
    static constexpr const char* kName = "class IntrusiveSet<class Symbol,class PropertySet::KeyInfo,struct "
                                         "TagPropertyKeyInfoSet,struct std::less<class Symbol> >";
    static constexpr MetaOperationEntry kOperations[] = {{eMetaOp_CheckState, KeyMapCheckState}};
};

template <> MetaClassDescription* GetMetaClassDescription<PropertySet>() {
    return MetaClassDescriptionFromTable<PropertySet>();
}
template <> MetaClassDescription* GetMetaClassDescription<PropertySet::KeyInfo>() {
    return MetaClassDescriptionFromTable<PropertySet::KeyInfo>();
}
template <> MetaClassDescription* GetMetaClassDescription<PropertySet::KeyMap>() {
    return MetaClassDescriptionFromTable<PropertySet::KeyMap>();
}
