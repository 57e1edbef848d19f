// HandleObjectInfo: records from their pool, counts and locks, and loading, unloading and saving the
// object of one record.
#include "object/HandleObjectInfo.h"

#include <algorithm>
#include <new>
#include <unordered_map>
#include <vector>

#include "filesys/FileSysBase.h"
#include "filesys/PathName.h"
#include "foundation/Console.h"
#include "foundation/FrameTiming.h"
#include "foundation/PoolElementSizes.h"
#include "foundation/SizeClassPool.h"
#include "object/CacheChannel.h"
#include "object/CacheServices.h"
#include "object/MetaClassDescription.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/ObjCacheManager.h"

static_assert(sizeof(HandleObjectInfo) <= kHandleObjectInfoPoolElementBytes,
              "a resource record must fit the elements of its pool");

namespace {

SizeClassPool* RecordPool() {
    static SizeClassPool* const pool = SizeClassPool::FindByName("HandleObjectInfo");
    return pool;
}

// Runs a lock or unlock operation only where the type has one: neither has a default worth running.
void RunIfPresent(void* object, MetaClassDescription* description, int32_t id) {
    if (!object || !description)
        return;
    if (MetaOperationFn fn = description->GetOperation(id))
        fn(object, description, nullptr, nullptr);
}

// The objects each locked record retired, oldest first. Kept beside the records rather than in them:
// a record is a pool element of a fixed layout, and retiring is rare, so the table is nearly always
// empty. A record has an entry only while it has retired objects.
using RetiredTable = std::unordered_map<const HandleObjectInfo*, std::vector<void*>>;
RetiredTable& Retired() {
    static RetiredTable table;
    return table;
}

const std::vector<void*>* RetiredOf(const HandleObjectInfo* record) {
    const RetiredTable& table = Retired();
    if (table.empty())
        return nullptr;
    const auto found = table.find(record);
    return found == table.end() ? nullptr : &found->second;
}
} // namespace

LinkedList<HandleObjectInfo>& HandleObjectInfo::GetList() {
    static LinkedList<HandleObjectInfo> list;
    return list;
}

HandleObjectInfo* HandleObjectInfo::Create(const String& name, MetaClassDescription* description,
                                           void* object) {
    void* storage = RecordPool()->Alloc(static_cast<int>(sizeof(HandleObjectInfo)), "HandleObjectInfo");
    if (!storage) {
        ConsoleLine(eConsoleError, kCacheChannel) << "no room for the record of " << name;
        return nullptr;
    }
    auto* record = ::new (storage) HandleObjectInfo();
    record->mpObjDescription = description;
    record->mpObject = object;
    record->SetName(name);
    GetList().PushTail(record);
    return record;
}

void HandleObjectInfo::Free(HandleObjectInfo* record) {
    if (!record)
        return;
    GetList().Remove(record);
    record->Unlink();
    // Only a load or a cache insert gives the record its object; a record made outside the cache
    // points at an object that its maker owns. A locked record's object is retired and then freed with
    // the others: nobody can reach them through the record once it is gone.
    if (record->HasFlags(eObjInfo_Loaded))
        record->DeleteObject();
    record->FreeRetiredObjects(false);
    record->~HandleObjectInfo();
    RecordPool()->Free(record);
}

void HandleObjectInfo::ModifyHandleCount(int32_t delta) {
    mHandleCount += delta;
    ObjCacheManager* const cache = ObjCacheManager::Get();
    if (mHandleCount == 0) {
        // The cache's clean-up frees what is on the list; a record no list holds (there is no cache,
        // or a cache that is gone let go of it) has nobody else to free it.
        const bool listed = mpPrev || mpNext || GetList().GetHead() == this;
        if (cache && listed)
            cache->NoteDeadRecord();
        else
            Free(this);
        return;
    }
    if (delta < 0 && mHandleCount == 1 && cache && HasFlags(eObjInfo_InCache) &&
        !HasFlags(eObjInfo_Loaded | eObjInfo_NonPurgeable))
        cache->NotePrunable();
}

void HandleObjectInfo::ModifyLockCount(int32_t delta) {
    const int32_t before = mLockCount;
    mLockCount += delta;
    if (before == 0 && mLockCount > 0) {
        RunIfPresent(mpObject, mpObjDescription, eMetaOp_Lock);
    } else if (before > 0 && mLockCount == 0) {
        RunIfPresent(mpObject, mpObjDescription, eMetaOp_Unlock);
        FreeRetiredObjects(true);
    }
}

namespace {
uint16_t ToKB(uint64_t bytes) {
    const uint64_t kb = (bytes + 1023) / 1024;
    return static_cast<uint16_t>(kb < HandleObjectInfo::kMaxKB ? kb : HandleObjectInfo::kMaxKB);
}
} // namespace

void HandleObjectInfo::SetMemorySize(uint64_t bytes) {
    mMemoryKB = ToKB(bytes);
}

void HandleObjectInfo::SetGraphicsMemorySize(uint64_t bytes) {
    mGraphicsMemoryKB = ToKB(bytes);
}

void HandleObjectInfo::SetObject(void* object) {
    if (object == mpObject)
        return;
    if (object && HasFlags(eObjInfo_InCache)) {
        RunMetaOperation(object, mpObjDescription, nullptr, eMetaOp_SetObjectInfo, this);
        if (mLockCount > 0)
            RunIfPresent(object, mpObjDescription, eMetaOp_Lock);
    }
    mpObject = object;
}

void HandleObjectInfo::ResetLocateState() {
    mFlags = (mFlags & ~kLocateStateFlags) | eObjInfo_LoadPending;
}

void HandleObjectInfo::SetNonPurgeable(bool on) {
    mFlags = on ? (mFlags | eObjInfo_NonPurgeable) : (mFlags & ~uint32_t(eObjInfo_NonPurgeable));
}

void HandleObjectInfo::SetName(const String& name) {
    mObjectName = name;
    mFlags = (mFlags & ~kBucketMask) | (mObjectName.CRC32(true) & kBucketMask);
}

void HandleObjectInfo::StampLastUsed() {
    mLastUsedFrame = GetFrameCounter();
}

bool HandleObjectInfo::IsDrawnInCurrentPass() const {
    return mLastRenderFrame == GetRenderPassCounter();
}

bool HandleObjectInfo::IsBareResourceName(const String& name) {
    const std::string_view text = name.View();
    if (!pathname::IsAbsolute(text) && !pathname::HasParentSegment(text) &&
        text.find('\0') == std::string_view::npos)
        return true;
    ConsoleLine(eConsoleError, kCacheChannel)
        << "not a resource name: " << String(text.substr(0, text.find('\0')));
    return false;
}

bool HandleObjectInfo::Locate() {
    if (mObjectName.empty())
        return false;
    MetaLoadRequest request;
    request.mpName = &mObjectName;
    if (IsBareResourceName(mObjectName))
        RunMetaOperation(nullptr, mpObjDescription, nullptr, eMetaOp_Locate, &request);
    if (request.mbFound) {
        mFlags |= eObjInfo_Located;
        return true;
    }
    mFlags = (mFlags & ~uint32_t(eObjInfo_Located)) | eObjInfo_LoadFailed;
    return false;
}

void HandleObjectInfo::DeleteObject() {
    void* const object = mpObject;
    mpObject = nullptr;
    if (!object || !mpObjDescription)
        return;
    if (mLockCount > 0)
        Retired()[this].push_back(object);
    else
        mpObjDescription->Delete(object);
}

void HandleObjectInfo::FreeRetiredObjects(bool unlock) {
    RetiredTable& table = Retired();
    if (table.empty())
        return;
    const auto found = table.find(this);
    if (found == table.end())
        return;
    // Taken out first: an object's unlock or destructor may lock or unlock this record again.
    const std::vector<void*> objects = std::move(found->second);
    table.erase(found);
    MetaClassDescription* const description = mpObjDescription;
    for (void* const object : objects) {
        // Each retired object was locked: by the record's first lock while it was the record's object,
        // or by SetObject when it arrived in a locked record. At the last unlock it gets its unlock like
        // the record's own object does, so what a type takes on lock (its own resources' locks, say) is
        // given back. A record freed while still locked unlocks nothing, for its own object neither: the
        // locks were never released.
        if (unlock)
            RunIfPresent(object, description, eMetaOp_Unlock);
        description->Delete(object);
    }
}

bool HandleObjectInfo::TakeRetiredObject(void* object) {
    RetiredTable& table = Retired();
    const auto found = object && !table.empty() ? table.find(this) : table.end();
    if (found == table.end())
        return false;
    std::vector<void*>& objects = found->second;
    const auto at = std::find(objects.begin(), objects.end(), object);
    if (at == objects.end())
        return false;
    objects.erase(at);
    if (objects.empty())
        table.erase(found);
    return true;
}

int HandleObjectInfo::GetRetiredCount() const {
    const std::vector<void*>* const objects = RetiredOf(this);
    return objects ? static_cast<int>(objects->size()) : 0;
}

void* HandleObjectInfo::GetRetiredObject(int index) const {
    const std::vector<void*>* const objects = RetiredOf(this);
    if (!objects || index < 0 || index >= static_cast<int>(objects->size()))
        return nullptr;
    return (*objects)[static_cast<size_t>(index)];
}

bool HandleObjectInfo::EnsureLoaded(const String& alternateName) {
    if (HasFlags(eObjInfo_Loading))
        return false; // a load of this record is already running further up the stack
    if (!HasFlags(eObjInfo_InCache))
        return true; // an object made in memory: nothing to load
    // The memory check before the load, and the loads nested in it, prune the records that the cache
    // alone holds and may free dead ones: the record is held while it loads. The hold leaves the prune
    // and dead-record counters alone, so the record ends as it was found unless someone let go of it.
    ++mHandleCount;
    const bool present = EnsureLoadedHeld(alternateName);
    if (mHandleCount > 1)
        --mHandleCount;
    else
        ModifyHandleCount(-1); // removed from the cache meanwhile: this was its last holder
    return present;
}

bool HandleObjectInfo::EnsureLoadedHeld(const String& alternateName) {
    ObjCacheManager* const cache = ObjCacheManager::Get();
    if (!HasFlags(eObjInfo_LoadFailed | eObjInfo_Loaded) && cache)
        cache->CheckMemory();
    if (HasFlags(eObjInfo_LoadFailed))
        return false;
    StampLastUsed();
    if (HasFlags(eObjInfo_Loaded))
        return true;

    const String& name = alternateName.empty() ? mObjectName : alternateName;
    if (!IsBareResourceName(name)) {
        // Refused like a failed load, the object of a reload included: only a loaded record owns one (a
        // locked record's is retired, not freed).
        mFlags = (mFlags & ~kLoadStartClearedFlags) | eObjInfo_LoadFailed;
        DeleteObject();
        return false;
    }
    mFlags |= eObjInfo_Loading;
    if (cache)
        cache->LoadHeartbeat(false);
    mFlags &= ~kLoadStartClearedFlags;
    DeleteObject();

    MetaLoadRequest request;
    request.mpName = &name;
    const int result = RunMetaOperation(nullptr, mpObjDescription, nullptr, eMetaOp_Load, &request);
    return FinishLoad(result, request.mpObject, request.mBytesConsumed, alternateName);
}

bool HandleObjectInfo::FinishLoad(int result, void* object, uint32_t bytes, const String& alternateName) {
    // A load that answers success without an object found no file: the record fails like a damaged one
    // rather than counting as loaded with nothing in it.
    if (result != eMetaOp_Fail && object) {
        mFlags |= eObjInfo_Loaded | eObjInfo_Located;
        SetMemorySize(bytes);
        SetGraphicsMemorySize(0);
        SetObject(object);
        if (!alternateName.empty())
            RunMetaOperation(object, mpObjDescription, nullptr, eMetaOp_SetObjectName, &mObjectName);
        ConsoleLine(eConsoleInfo, kCacheChannel) << "loaded " << mObjectName;
    } else {
        // A failed load keeps no half-read object.
        if (object && mpObjDescription)
            mpObjDescription->Delete(object);
        mFlags |= eObjInfo_LoadFailed;
        ConsoleLine(eConsoleNotice, kCacheChannel)
            << (result == eMetaOp_Fail ? "cannot load " : "not found: ")
            << (alternateName.empty() ? mObjectName : alternateName);
    }
    mFlags &= ~uint32_t(eObjInfo_Loading);
    return !HasFlags(eObjInfo_LoadFailed);
}

bool HandleObjectInfo::Reload(const String& alternateName) {
    // The null record stays failed: clearing its states would make it count as loaded.
    if (mObjectName.empty())
        return false;
    // Outside the cache nothing is loaded (EnsureLoaded answers true at once). Clearing the load states
    // there would only take eObjInfo_Loaded from an object the record still holds (one the cache let go
    // of while it was locked), and with it the record's ownership: the object would outlive the record.
    if (!HasFlags(eObjInfo_InCache))
        return true;
    mFlags = (mFlags & ~kLocateStateFlags) | eObjInfo_LoadPending;
    return EnsureLoaded(alternateName);
}

bool HandleObjectInfo::Unload() {
    // Only a registered record can load its object again. Outside the cache the object is its maker's
    // (an in-memory object, a set's own record), or, once the cache let go of the record, what its
    // holders still use: dropped, it would be freed under them or be gone for good.
    if (!mpObject || !HasFlags(eObjInfo_InCache) || mLockCount >= 1 || IsDrawnInCurrentPass() ||
        HasFlags(kUnloadBlockingFlags))
        return false;
    ConsoleLine(eConsoleInfo, kCacheChannel) << "unloading " << mObjectName;
    mFlags = (mFlags & ~kUnloadClearedFlags) | eObjInfo_LoadPending | eObjInfo_Unloaded;
    StampLastUsed();
    DeleteObject();
    return true;
}

void* HandleObjectInfo::FetchObject() {
    StampLastUsed();
    if (!mpObject && !mObjectName.empty() && HasFlags(kLoadOnDemandFlags))
        EnsureLoaded(String());
    return mpObject;
}

bool HandleObjectInfo::Save() {
    void* const object = FetchObject();
    if (!object || !IsBareResourceName(mObjectName))
        return false;
    FileSysBase* const fs = FileSysBase::Get();
    String path = mObjectName;
    if (!fs || !fs->ResolvePath(path)) {
        ConsoleLine(eConsoleError, "FileSystem") << "no folder to save " << mObjectName;
        return false;
    }
    const PreferenceCalls& prefs = GetPreferenceCalls();
    if (prefs.mGetPrefsRecord && prefs.mGetPrefsRecord() == this)
        return prefs.mSavePreferences && prefs.mSavePreferences(true);
    MetaStream stream;
    if (!stream.Open(path, MetaStream::eMetaStream_Write))
        return false;
    // A serialiser that gives up fails the save, and the stream then writes nothing over the good file.
    if (!PerformMetaSerialize(stream, object, mpObjDescription))
        stream.SetError();
    return stream.Close();
}
