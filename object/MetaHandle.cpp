// Type descriptions and operations of HandleObjectInfo, HandleBase and the callbacks every Handle<T>
// shares: serialised names, conversions, state checks, dependent loads, names and text.
#include "object/MetaHandle.h"

#include "foundation/CRC32.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaClassTable.h"
#include "object/MetaCoreTypes.h"
#include "object/MetaOperationData.h"
#include "object/ObjCacheManager.h"

namespace {

using Desc = MetaClassDescription;
using Member = MetaMemberDescription;

// The text form of an empty handle.
constexpr const char* kEmptyHandleText = " (empty)";
// RecordGetObjectName puts this in front of the name: "lamp.tex" becomes "Cached Object:
// lamp.tex".
constexpr const char* kCachedObjectPrefix = "Cached Object: ";

// A cast from void* adjusts no address, so the HandleBase part must lie at the very start of each
// handle type that uses these callbacks.
HandleBase& AsHandle(void* obj) {
    return *static_cast<HandleBase*>(obj);
}
HandleObjectInfo& AsRecord(void* obj) {
    return *static_cast<HandleObjectInfo*>(obj);
}

// Shared by all handle types; null until SetHandleComputedValueMaker installs a function, and
// CreateComputedValue fails as long as it is.
HandleComputedValueMaker gComputedValueMaker = nullptr;

// Points the handle at a record, moving its lock along when it holds one.
void Take(HandleBase& handle, HandleObjectInfo* record, meta_handle::Hold hold) {
    // The mode must fit the handle's kind: a plain SetObject on a HandleLock would change the
    // record without moving the lock that belongs to it.
    if (hold == meta_handle::Hold::eLock)
        handle.AssignLocked(record);
    else
        handle.SetObject(record);
}

void Bind(HandleBase& handle, const String& name, Desc* type,
          meta_handle::Hold hold = meta_handle::Hold::eReference) {
    // Without a cache the handle keeps what it had. With one, an unknown name gets a new record,
    // so a handle can refer to an object that is not loaded yet.
    if (ObjCacheManager* const cache = ObjCacheManager::Get())
        Take(handle, cache->FindOrCreate(name, type), hold);
}

// ---- HandleObjectInfo ----

int RecordScriptLock(void* obj, Desc*, Member*, void*) {
    // A script lock is an ordinary handle count that is also tallied on its own. From 2 handles
    // and 0 script locks this gives 3 and 1; one unlock returns to 2 and 0, and a second unlock is
    // refused.
    HandleObjectInfo& r = AsRecord(obj);
    ++r.mScriptLockCount;
    r.ModifyHandleCount(1);
    return eMetaOp_Succeed;
}

int RecordScriptUnlock(void* obj, Desc*, Member*, void*) {
    HandleObjectInfo& r = AsRecord(obj);
    // A script's unlock without its lock would take another holder's count and free the record early.
    if (r.mScriptLockCount <= 0)
        return eMetaOp_Fail;
    // The tally goes down first, because giving back the handle count may free the record, after
    // which it must not be touched.
    --r.mScriptLockCount;
    r.ModifyHandleCount(-1);
    return eMetaOp_Succeed;
}

int RecordToString(void* obj, Desc*, Member*, void* ud) {
    *static_cast<String*>(ud) = AsRecord(obj).mObjectName;
    return eMetaOp_Succeed;
}

int RecordGetObjectName(void* obj, Desc*, Member*, void* ud) {
    *static_cast<String*>(ud) = kCachedObjectPrefix + AsRecord(obj).mObjectName;
    return eMetaOp_Succeed;
}

// ---- HandleBase ----

int HandleSerialize(void* obj, Desc*, Member*, void* ud) {
    // The null type means that a name read from the stream is bound with the type of its
    // extension.
    return meta_handle::Serialize(AsHandle(obj), *static_cast<MetaStream*>(ud), nullptr);
}

int HandleConvertFrom(void* obj, Desc* desc, Member*, void* ud) {
    const auto& from = *static_cast<const MetaConvertFrom*>(ud);
    if (from.mpFromDesc && (from.mpFromDesc->mFlags & eMetaFlag_Handle)) {
        // An untyped handle can hold a record of any type, so it shares the source's record
        // directly, where a typed handle looks the name up again for its own type.
        AsHandle(obj).SetObject(static_cast<const HandleBase*>(from.mpFromObject)->GetHandleObjectInfo());
        return eMetaOp_Succeed;
    }
    // Negative answers of the generic conversion are folded into the plain failure; all others
    // pass through unchanged.
    const int converted = ContainerConvertFrom(obj, desc, from);
    return converted < 0 ? int(eMetaOp_Fail) : converted;
}

} // namespace

// ---- every handle ----

int meta_handle::CheckState(void* obj, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    auto& check = *static_cast<MetaCheckState*>(ud);
    const String& name = AsHandle(obj).GetObjectName();
    // The running checksum is fed in and replaced, so several handles can be chained and their
    // order matters. The name alone counts, not the contents of the object it refers to.
    check.mChecksum = CRC32(check.mChecksum, name.data(), name.size());
    return eMetaOp_Succeed;
}

// The referenced object stays locked while its own dependents load.
int meta_handle::LoadDependentResources(void* obj, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    HandleObjectInfo* const r = AsHandle(obj).GetHandleObjectInfo();
    // An empty handle and a failed load both leave here before the lock is taken, so there is
    // nothing to undo.
    if (!r || !r->EnsureLoaded(String()))
        return eMetaOp_Fail;
    r->ModifyLockCount(1);
    void* const object = r->FetchObject();
    // The operation runs with the object's own description, not the handle's. A record that yields
    // no object answers eMetaOp_Invalid, and the result is kept in a local so that the unlock
    // below runs in either case.
    const int result =
        object ? RunMetaOperation(object, r->mpObjDescription, nullptr, eMetaOp_LoadDependentResources, ud)
               : int(eMetaOp_Invalid);
    r->ModifyLockCount(-1);
    return result;
}

int meta_handle::GetObjectName(void* obj, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    const HandleBase& h = AsHandle(obj);
    // An empty handle still succeeds but leaves the caller's text as it was, unlike ToString,
    // which overwrites it with the empty name.
    if (!h.IsEmpty())
        *static_cast<String*>(ud) = h.GetObjectName();
    return eMetaOp_Succeed;
}

int meta_handle::Equivalence(void* obj, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    auto& e = *static_cast<MetaEquivalence*>(ud);
    // Both sides are compared as HandleBase, whatever typed handle they belong to; a missing other
    // side counts as unequal.
    e.mbEqual = e.mpOther && AsHandle(obj) == *static_cast<const HandleBase*>(e.mpOther);
    return eMetaOp_Succeed;
}

int meta_handle::FromStringBound(HandleBase& handle, const String& text, MetaClassDescription* boundType) {
    if (text == kEmptyHandleText)
        handle.Clear();
    else
        Bind(handle, text, boundType);
    return eMetaOp_Succeed;
}

// An untyped handle takes the type of the name's extension.
int meta_handle::FromString(void* obj, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    return FromStringBound(AsHandle(obj), *static_cast<const String*>(ud), nullptr);
}

// The visit ends at the handle: its record takes the float and does nothing with it, so the answer is 0.
int meta_handle::VisitHandles(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
    return eMetaOp_Fail;
}

int meta_handle::CreateComputedValue(void* obj, MetaClassDescription* desc, MetaMemberDescription*,
                                     void* ud) {
    // The maker's answer is returned as it is. HandleBase does not register this operation; the
    // typed handles do.
    return gComputedValueMaker ? gComputedValueMaker(obj, desc, ud) : int(eMetaOp_Fail);
}

void SetHandleComputedValueMaker(HandleComputedValueMaker maker) {
    gComputedValueMaker = maker;
}

int meta_handle::Serialize(HandleBase& handle, MetaStream& stream, MetaClassDescription* boundType,
                           Hold hold) {
    if (stream.IsWrite()) {
        // Only a registered record can be found again by its name.
        const HandleObjectInfo* const r = handle.GetHandleObjectInfo();
        // A record outside the cache is written as an empty name. Reading that back leaves the
        // handle unchanged, so the reference is dropped from the file rather than stored as a name
        // that cannot be resolved.
        String name = r && r->HasFlags(HandleObjectInfo::eObjInfo_InCache) ? r->mObjectName : String();
        stream.SerializeString(name);
    } else {
        String name;
        stream.SerializeString(name);
        // A scratch read keeps the cache as it was: no record is made for a name only a checked file
        // gives.
        if (!name.empty() && !stream.HasError() && !stream.IsScratchRead())
            Bind(handle, name,
                 boundType ? boundType : MetaClassDescription::FindByExtension(name.GetExtension()), hold);
    }
    return stream.HasError() ? eMetaOp_Fail : eMetaOp_Succeed;
}

int meta_handle::ConvertFrom(HandleBase& handle, MetaClassDescription* desc, const MetaConvertFrom& from,
                             MetaClassDescription* boundType) {
    // Types are told apart by the address of their description, so this branch takes exactly
    // String.
    if (from.mpFromObject && from.mpFromDesc == GetMetaClassDescription<String>()) {
        Bind(handle, *static_cast<const String*>(from.mpFromObject), boundType);
        return eMetaOp_Succeed;
    }
    // A HandleLock does not carry the handle flag, so as a source it falls through to the generic
    // conversion below.
    if (from.mpFromObject && from.mpFromDesc && (from.mpFromDesc->mFlags & eMetaFlag_Handle)) {
        // Binding by name instead of sharing the record lets the cache look the name up for T's
        // type, whatever type the source handle had.
        Bind(handle, static_cast<const HandleBase*>(from.mpFromObject)->GetObjectName(), boundType);
        return eMetaOp_Succeed;
    }
    const int converted = ContainerConvertFrom(&handle, desc, from);
    return converted < 0 ? int(eMetaOp_Fail) : converted;
}

// ---- handle locks ----

int meta_handle::LockFromString(HandleBase& lock, const String& text, MetaClassDescription* boundType) {
    // A lock's own text form of an empty handle is the empty text.
    if (text.empty() || text == kEmptyHandleText)
        lock.AssignLocked(nullptr);
    else
        Bind(lock, text, boundType, Hold::eLock);
    return eMetaOp_Succeed;
}

int meta_handle::LockConvertFrom(HandleBase& lock, MetaClassDescription* lockedType,
                                 const MetaConvertFrom& from, MetaClassDescription* boundType,
                                 MetaClassDescription* handleType) {
    if (from.mpFromObject && from.mpFromDesc == GetMetaClassDescription<String>())
        return LockFromString(lock, *static_cast<const String*>(from.mpFromObject), boundType);
    // Only Handle<T> and HandleLock<T> of the same T pass, so the record already belongs to the
    // right type and can be shared without a look-up by name. A handle to another type goes on to
    // the generic conversion.
    if (from.mpFromObject && from.mpFromDesc &&
        (from.mpFromDesc == handleType || from.mpFromDesc == lockedType)) {
        lock.AssignLocked(static_cast<const HandleBase*>(from.mpFromObject)->GetHandleObjectInfo());
        return eMetaOp_Succeed;
    }
    const int converted = ContainerConvertFrom(&lock, lockedType, from);
    return converted < 0 ? int(eMetaOp_Fail) : converted;
}

// An empty handle gives the empty text, which LockFromString takes back as an empty handle, so the
// two forms agree.
int meta_handle::ToString(void* obj, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    *static_cast<String*>(ud) = AsHandle(obj).GetObjectName();
    return eMetaOp_Succeed;
}

// ---- descriptions ----

template <> struct MetaTypeTable<HandleBase> {
    static constexpr const char* kName = "class HandleBase";
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_Serialize, HandleSerialize},
        {eMetaOp_ConvertFrom, HandleConvertFrom},
        {eMetaOp_CheckState, meta_handle::CheckState},
        {eMetaOp_LoadDependentResources, meta_handle::LoadDependentResources},
        {eMetaOp_GetObjectName, meta_handle::GetObjectName},
        {eMetaOp_Equivalence, meta_handle::Equivalence},
        {eMetaOp_FromString, meta_handle::FromString},
        {eMetaOp_VisitHandles, meta_handle::VisitHandles},
    };
};

// Records come from their pool only: reflection makes none.
template <> struct MetaTypeTable<HandleObjectInfo> {
    static constexpr const char* kName = "class HandleObjectInfo";
    static constexpr const MetaObjectFunctionTable* kFunctions = &kMetaNotCreatableFunctions;
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_ScriptLock, RecordScriptLock},
        {eMetaOp_ScriptUnlock, RecordScriptUnlock},
        {eMetaOp_ToString, RecordToString},
        {eMetaOp_GetObjectName, RecordGetObjectName},
    };
    // These members open the record's state to reflection. The script lock tally is not among
    // them, so it can be changed through the two script operations but not seen here.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&HandleObjectInfo::mObjectName>("mObjectName"),
        MetaMember<&HandleObjectInfo::mFlags, Flags>("mFlags"),
        MetaMember<&HandleObjectInfo::mHandleCount>("mHandleCount"),
        MetaMember<&HandleObjectInfo::mLockCount>("mLockCount"),
    };
};

template <> MetaClassDescription* GetMetaClassDescription<HandleBase>() {
    return MetaClassDescriptionFromTable<HandleBase>();
}
// The description can be had like that of any other type, but its function table makes no records;
// new ones come through the cache, as in Bind.
template <> MetaClassDescription* GetMetaClassDescription<HandleObjectInfo>() {
    return MetaClassDescriptionFromTable<HandleObjectInfo>();
}
