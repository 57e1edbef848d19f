// Handles: taking and releasing records, binding by name, and asking the record for its object.
#include "object/Handle.h"

#include "foundation/Ptr.h"
#include "object/HandleObjectInfo.h"
#include "object/ObjCacheManager.h"

// Overwrites the pointer without releasing what it held, so it is for a handle that has no record
// yet, as in the constructors. Elsewhere the old record's count would stay one too high; use
// AssignInfo there.
void HandleBase::InitFromInfo(HandleObjectInfo* info) {
    mpHandleObjectInfo = info;
    if (info)
        info->ModifyHandleCount(1);
}

void HandleBase::InitFromPtr(const Ptr<HandleObjectInfo>& info) {
    InitFromInfo(info.get());
}

void HandleBase::AssignInfo(HandleObjectInfo* info) {
    HandleObjectInfo* const old = mpHandleObjectInfo;
    // Raised before the old record is lowered: assigning the same record at count 1 goes 1, 2, 1
    // and never touches 0.
    if (info)
        info->ModifyHandleCount(1);
    mpHandleObjectInfo = info;
    if (old)
        old->ModifyHandleCount(-1);
}

void HandleBase::AssignPtr(const Ptr<HandleObjectInfo>& info) {
    AssignInfo(info.get());
}

// The pointer is cleared before the count drops, so a second call, such as the destructor's after
// Clear, lowers nothing.
void HandleBase::Release() {
    HandleObjectInfo* const old = mpHandleObjectInfo;
    mpHandleObjectInfo = nullptr;
    if (old)
        old->ModifyHandleCount(-1);
}

void HandleBase::SetObjectByName(const String& name, MetaClassDescription* description) {
    ObjCacheManager* const cache = ObjCacheManager::Get();
    AssignInfo(cache ? cache->FindOrCreate(name, description) : nullptr);
}

void HandleBase::SetObjectInMemory(const String& name, MetaClassDescription* description, void* object) {
    AssignInfo(object ? HandleObjectInfo::Create(name, description, object) : nullptr);
}

void* HandleBase::GetObject() const {
    return mpHandleObjectInfo ? mpHandleObjectInfo->FetchObject() : nullptr;
}

bool HandleBase::IsLoaded() const {
    const HandleObjectInfo* const r = mpHandleObjectInfo;
    if (!r || r->HasFlags(HandleObjectInfo::eObjInfo_LoadFailed))
        return false;
    // A record outside the cache counts as loaded without the Loaded flag; one in the cache needs
    // it. LoadFailed has already overruled both.
    return !r->HasFlags(HandleObjectInfo::eObjInfo_InCache) || r->HasFlags(HandleObjectInfo::eObjInfo_Loaded);
}

const String& HandleBase::GetObjectName() const {
    return mpHandleObjectInfo ? mpHandleObjectInfo->mObjectName : String::EmptyString;
}

MetaClassDescription* HandleBase::GetTypeDescription() const {
    return mpHandleObjectInfo ? mpHandleObjectInfo->mpObjDescription : nullptr;
}

bool HandleBase::SaveObject() const {
    return mpHandleObjectInfo && mpHandleObjectInfo->Save();
}

bool HandleBase::Reload(const String& alternateName) const {
    return mpHandleObjectInfo && mpHandleObjectInfo->Reload(alternateName);
}

bool HandleBase::operator==(const HandleBase& other) const {
    const HandleObjectInfo* const a = mpHandleObjectInfo;
    const HandleObjectInfo* const b = other.mpHandleObjectInfo;
    if (!a || !b)
        return a == b;
    // Two records may share one object and compare equal. If either has no object yet, only the
    // same record matches, so the answer can change after a load.
    if (a->mpObject && b->mpObject)
        return a->mpObject == b->mpObject;
    return a == b;
}

bool HandleBase::operator<(const HandleBase& other) const {
    return GetObjectName().View() < other.GetObjectName().View();
}

void HandleBase::ModifyLockCount(HandleObjectInfo* info, int delta) {
    if (info)
        info->ModifyLockCount(delta);
}

void HandleBase::AssignLocked(HandleObjectInfo* info) {
    HandleObjectInfo* const old = mpHandleObjectInfo;
    // Without this return, a record locked once would pass through lock count 0 on its way back to
    // 1.
    if (old == info)
        return;
    // Unlocked while this handle still counts on the record; AssignInfo may drop the last handle
    // to it.
    ModifyLockCount(old, -1);
    AssignInfo(info);
    ModifyLockCount(info, 1);
}
