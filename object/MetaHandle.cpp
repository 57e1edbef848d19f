// Type descriptions and operations of HandleObjectInfo, HandleBase and the callbacks every Handle<T>
// shares: serialised names, conversions, state checks, dependent loads, names and text.
#include "object/MetaHandle.h"

#include <cstddef>

#include "foundation/CRC32.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaOperationData.h"
#include "object/ObjCacheManager.h"

namespace {

using Desc = MetaClassDescription;
using Member = MetaMemberDescription;

// The text form of an empty handle.
constexpr const char* kEmptyHandleText = " (empty)";
constexpr const char* kCachedObjectPrefix = "Cached Object: ";

HandleBase& AsHandle(void* obj) {
    return *static_cast<HandleBase*>(obj);
}
HandleObjectInfo& AsRecord(void* obj) {
    return *static_cast<HandleObjectInfo*>(obj);
}

void Bind(HandleBase& handle, const String& name, Desc* type) {
    if (ObjCacheManager* const cache = ObjCacheManager::Get())
        handle.SetObject(cache->FindOrCreate(name, type));
}

// ---- HandleObjectInfo ----

int RecordScriptLock(void* obj, Desc*, Member*, void*) {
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

// ---- every handle ----

int HandleSerialize(void* obj, Desc*, Member*, void* ud) {
    return meta_handle::Serialize(AsHandle(obj), *static_cast<MetaStream*>(ud), nullptr);
}

int HandleConvertFrom(void* obj, Desc* desc, Member*, void* ud) {
    const auto& from = *static_cast<const MetaConvertFrom*>(ud);
    if (from.mpFromDesc && (from.mpFromDesc->mFlags & eMetaFlag_Handle)) {
        AsHandle(obj).SetObject(static_cast<const HandleBase*>(from.mpFromObject)->GetHandleObjectInfo());
        return eMetaOp_Succeed;
    }
    const int converted = ContainerConvertFrom(obj, desc, from);
    return converted < 0 ? int(eMetaOp_Fail) : converted;
}

int HandleCheckState(void* obj, Desc*, Member*, void* ud) {
    auto& check = *static_cast<MetaCheckState*>(ud);
    const String& name = AsHandle(obj).GetObjectName();
    check.mChecksum = CRC32(check.mChecksum, name.data(), name.size());
    return eMetaOp_Succeed;
}

// The referenced object stays locked while its own dependents load.
int HandleLoadDependentResources(void* obj, Desc*, Member*, void* ud) {
    HandleObjectInfo* const r = AsHandle(obj).GetHandleObjectInfo();
    if (!r || !r->EnsureLoaded(String()))
        return eMetaOp_Fail;
    r->ModifyLockCount(1);
    void* const object = r->FetchObject();
    const int result =
        object ? RunMetaOperation(object, r->mpObjDescription, nullptr, eMetaOp_LoadDependentResources, ud)
               : int(eMetaOp_Invalid);
    r->ModifyLockCount(-1);
    return result;
}

int HandleGetObjectName(void* obj, Desc*, Member*, void* ud) {
    const HandleBase& h = AsHandle(obj);
    if (!h.IsEmpty())
        *static_cast<String*>(ud) = h.GetObjectName();
    return eMetaOp_Succeed;
}

int HandleEquivalence(void* obj, Desc*, Member*, void* ud) {
    auto& e = *static_cast<MetaEquivalence*>(ud);
    e.mbEqual = e.mpOther && AsHandle(obj) == *static_cast<const HandleBase*>(e.mpOther);
    return eMetaOp_Succeed;
}

int HandleFromString(void* obj, Desc*, Member*, void* ud) {
    const String& text = *static_cast<const String*>(ud);
    if (text == kEmptyHandleText)
        AsHandle(obj).Clear();
    else
        Bind(AsHandle(obj), text, nullptr);
    return eMetaOp_Succeed;
}

int AnswerFalse(void*, Desc*, Member*, void*) {
    return eMetaOp_Fail;
}

HandleComputedValueMaker gComputedValueMaker = nullptr;

int HandleCreateComputedValue(void* obj, Desc* desc, Member*, void* ud) {
    return gComputedValueMaker ? gComputedValueMaker(obj, desc, ud) : int(eMetaOp_Fail);
}

void AddSharedOperations(Desc& d) {
    AddStaticMetaOperation(&d, eMetaOp_CheckState, HandleCheckState);
    AddStaticMetaOperation(&d, eMetaOp_Equivalence, HandleEquivalence);
    AddStaticMetaOperation(&d, eMetaOp_LoadDependentResources, HandleLoadDependentResources);
    AddStaticMetaOperation(&d, eMetaOp_GetObjectName, HandleGetObjectName);
    AddStaticMetaOperation(&d, eMetaOp_FromString, HandleFromString);
    AddStaticMetaOperation(&d, eMetaOp_PropertyKeyDefault, AnswerFalse);
}

} // namespace

void SetHandleComputedValueMaker(HandleComputedValueMaker maker) {
    gComputedValueMaker = maker;
}

int meta_handle::Serialize(HandleBase& handle, MetaStream& stream, MetaClassDescription* boundType) {
    if (stream.IsWrite()) {
        // Only a registered record can be found again by its name.
        const HandleObjectInfo* const r = handle.GetHandleObjectInfo();
        String name = r && r->HasFlags(HandleObjectInfo::eObjInfo_InCache) ? r->mObjectName : String();
        stream.SerializeString(name);
    } else {
        String name;
        stream.SerializeString(name);
        if (!name.empty() && !stream.HasError())
            Bind(handle, name,
                 boundType ? boundType : MetaClassDescription::FindByExtension(name.GetExtension()));
    }
    return stream.HasError() ? eMetaOp_Fail : eMetaOp_Succeed;
}

int meta_handle::ConvertFrom(HandleBase& handle, MetaClassDescription* desc, const MetaConvertFrom& from,
                             MetaClassDescription* boundType) {
    if (from.mpFromObject && from.mpFromDesc == GetMetaClassDescription_String()) {
        Bind(handle, *static_cast<const String*>(from.mpFromObject), boundType);
        return eMetaOp_Succeed;
    }
    if (from.mpFromObject && from.mpFromDesc && (from.mpFromDesc->mFlags & eMetaFlag_Handle)) {
        Bind(handle, static_cast<const HandleBase*>(from.mpFromObject)->GetObjectName(), boundType);
        return eMetaOp_Succeed;
    }
    const int converted = ContainerConvertFrom(&handle, desc, from);
    return converted < 0 ? int(eMetaOp_Fail) : converted;
}

void meta_handle::Build(MetaClassDescription& d, MetaMemberDescription& base, const char* name, uint32_t size,
                        const MetaObjectFunctionTable* functions) {
    d.mFlags |= eMetaFlag_Handle | eMetaFlag_PlainValue;
    d.Initialize(name);
    d.mClassSize = size;
    d.mpVTable = functions;
    base = MetaMemberDescription{};
    base.mpName = "Baseclass_HandleBase";
    base.mFlags = eMemberFlag_BaseClass;
    base.mpHostClass = &d;
    base.mpGetMemberType = GetMetaClassDescription_HandleBase;
    d.mpFirstMember = &base;
    AddSharedOperations(d);
    AddStaticMetaOperation(&d, eMetaOp_CreateComputedValue, HandleCreateComputedValue);
}

MetaClassDescription* GetMetaClassDescription_HandleBase() {
    static MetaClassDescription d;
    if (!d.IsInitialized()) {
        d.Initialize("class HandleBase");
        d.mClassSize = sizeof(HandleBase);
        d.mpVTable = &MetaClassObjectFunctions<HandleBase>::kTable;
        AddStaticMetaOperation(&d, eMetaOp_Serialize, HandleSerialize);
        AddStaticMetaOperation(&d, eMetaOp_ConvertFrom, HandleConvertFrom);
        AddSharedOperations(d);
    }
    return &d;
}

MetaClassDescription* GetMetaClassDescription_HandleObjectInfo() {
    static MetaClassDescription d;
    static MetaMemberDescription members[4];
// Records are not standard-layout (list links and a tree hook as bases); the compiler still lays
// their plain members at fixed offsets.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    struct Spec {
        const char* mName;
        uint32_t mOffset;
        MetaClassDescriptionGetter mType;
    };
    static const Spec specs[4] = {
        {"mObjectName", uint32_t(offsetof(HandleObjectInfo, mObjectName)), GetMetaClassDescription_String},
        {"mFlags", uint32_t(offsetof(HandleObjectInfo, mFlags)), GetMetaClassDescription_unsignedlong},
        {"mHandleCount", uint32_t(offsetof(HandleObjectInfo, mHandleCount)), GetMetaClassDescription_int},
        {"mLockCount", uint32_t(offsetof(HandleObjectInfo, mLockCount)), GetMetaClassDescription_int},
    };
#pragma GCC diagnostic pop
    if (!d.IsInitialized()) {
        // Records come from their pool only: reflection makes none.
        d.Initialize("class HandleObjectInfo");
        d.mClassSize = sizeof(HandleObjectInfo);
        AddStaticMetaOperation(&d, eMetaOp_ScriptLock, RecordScriptLock);
        AddStaticMetaOperation(&d, eMetaOp_ScriptUnlock, RecordScriptUnlock);
        AddStaticMetaOperation(&d, eMetaOp_ToString, RecordToString);
        AddStaticMetaOperation(&d, eMetaOp_GetObjectName, RecordGetObjectName);
        for (int i = 0; i < 4; ++i) {
            members[i] = MetaMemberDescription{};
            members[i].mpName = specs[i].mName;
            members[i].mOffset = specs[i].mOffset;
            members[i].mpHostClass = &d;
            members[i].mpGetMemberType = specs[i].mType;
            members[i].mpNextMember = i + 1 < 4 ? &members[i + 1] : nullptr;
        }
        d.mpFirstMember = &members[0];
    }
    return &d;
}
