// The object cache's registry: the null record, 256 name trees, lookups, adds, renames, removals, the
// walk over the registered records, and the cache's life from construction to shutdown.
#include "object/ObjCacheManager.h"

#include <vector>

#include "filesys/FileSys_Directory.h"
#include "foundation/Console.h"
#include "foundation/Set.h"
#include "object/CacheChannel.h"
#include "object/CacheServices.h"
#include "object/Handle.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaClassDescription.h"
#include "object/MetaSerialize.h"
#include "object/ObjCacheInternal.h"

namespace {
ObjCacheManager* gObjCacheManager = nullptr;
} // namespace

ObjCacheManager* ObjCacheManager::Get() {
    return gObjCacheManager;
}

ObjCacheManager::ObjCacheManager() : mpBuckets(new Buckets) {
    gObjCacheManager = this;
    // The null record stands for "not found" in the lookups' results. It is never passed through
    // Insert, so it lies in no name tree and lacks eObjInfo_InCache, which makes RemoveObject
    // refuse it. The handle count taken here is given back in Shutdown.
    mpNullObject = HandleObjectInfo::Create(String(), nullptr, nullptr);
    if (mpNullObject) {
        mpNullObject->ModifyHandleCount(1);
        mpNullObject->mFlags |=
            HandleObjectInfo::eObjInfo_NonPurgeable | HandleObjectInfo::eObjInfo_LoadFailed;
    }
    FileSys_Directory::SetUnmountHook(&OnUnmountFile);
    SetMetaLoadHeartbeat(&OnLoadHeartbeat);
}

ObjCacheManager::~ObjCacheManager() {
    Shutdown();
}

// ---- registry ----------------------------------------------------------------------------------

HandleObjectInfo* ObjCacheManager::FindLowered(const String& key) {
    // `key` must already be lower-cased: both the bucket and the order inside the tree come from
    // its exact bytes. After Shutdown the trees and the null record are gone, and the result is
    // then a null pointer.
    HandleObjectInfo* found = mpBuckets ? mpBuckets->mTrees[BucketOf(key)].Find(key) : nullptr;
    return found ? found : mpNullObject;
}

HandleObjectInfo* ObjCacheManager::FindObject(const String& name) {
    return FindLowered(name.LowerCopy());
}

bool ObjCacheManager::ExistObject(const String& name) {
    return FindObject(name) != mpNullObject;
}

HandleObjectInfo* ObjCacheManager::AddObject(const String& name, void* object,
                                             MetaClassDescription* description) {
    return AddLowered(name.LowerCopy(), object, description);
}

HandleObjectInfo* ObjCacheManager::AddLowered(const String& key, void* object,
                                              MetaClassDescription* description) {
    // Tested before Create, so that a taken name never leaves a stray record behind.
    if (FindLowered(key) != mpNullObject) {
        ConsoleLine(eConsoleError, kCacheChannel) << "already cached, not added again: " << key;
        return mpNullObject;
    }
    HandleObjectInfo* const record = HandleObjectInfo::Create(key, description, object);
    return record ? Insert(record) : mpNullObject;
}

bool ObjCacheManager::LinkToBucket(HandleObjectInfo* record) {
    // The bucket comes from the record's own flags, not from hashing the name again, so those bits
    // must match the name by the time the record is linked. False when the tree refuses the
    // insert.
    return mpBuckets && mpBuckets->mTrees[record->GetBucketIndex()].Insert(*record);
}

void ObjCacheManager::UnlinkFromBucket(HandleObjectInfo* record) {
    record->Unlink(); // the tree hook finds its tree by itself
}

HandleObjectInfo* ObjCacheManager::Insert(HandleObjectInfo* record) {
    if (!record || record == mpNullObject)
        return record;
    // A second record under a taken name would be counted but never found again.
    if (record->HasFlags(HandleObjectInfo::eObjInfo_InCache) || !LinkToBucket(record)) {
        ConsoleLine(eConsoleError, kCacheChannel)
            << "already cached, not registered again: " << record->mObjectName;
        return mpNullObject;
    }
    record->mFlags |= HandleObjectInfo::eObjInfo_InCache;
    if (record->mpObject) {
        record->mFlags |= HandleObjectInfo::eObjInfo_Loaded;
        // Tells the object which record holds it, through its type's own operation. A record
        // without an object is marked as pending instead, and nothing is loaded here.
        RunMetaOperation(record->mpObject, record->mpObjDescription, nullptr, eMetaOp_SetObjectInfo, record);
    } else {
        record->mFlags |= HandleObjectInfo::eObjInfo_LoadPending;
    }
    // This is the cache's own reference. IsRemovable relies on it: a count of exactly 1 means that
    // nobody but the cache holds the record.
    record->ModifyHandleCount(1);
    ++mObjectCount;
    return record;
}

HandleObjectInfo* ObjCacheManager::FindOrCreate(const String& name, MetaClassDescription* description) {
    if (name.empty())
        return mpNullObject;
    const String key = name.LowerCopy();
    HandleObjectInfo* const found = FindLowered(key);
    // A name identifies one object whatever its type, so asking for it with another description
    // gives the null record, not a second entry. A null description accepts the type already
    // there.
    if (found != mpNullObject)
        return (!description || description == found->mpObjDescription) ? found : mpNullObject;
    // Without a description the type is found from the name's extension; an extension no type
    // answers to creates nothing.
    MetaClassDescription* const type =
        description ? description : MetaClassDescription::FindByExtension(key.GetExtension());
    if (!type)
        return mpNullObject;
    return AddLowered(key, nullptr, type);
}

bool ObjCacheManager::RemoveObject(HandleObjectInfo* record) {
    if (!record || !record->HasFlags(HandleObjectInfo::eObjInfo_InCache))
        return false;
    ConsoleLine(eConsoleInfo, kCacheChannel) << "removing " << record->mObjectName;
    if (!record->HasFlags(HandleObjectInfo::eObjInfo_LoadFailed))
        record->Unload();
    record->mFlags &= ~uint32_t(HandleObjectInfo::eObjInfo_InCache);
    UnlinkFromBucket(record);
    --mObjectCount;
    // The cache's reference goes last, when flag, tree and count have already let go of the
    // record; nothing here touches it afterwards.
    record->ModifyHandleCount(-1);
    return true;
}

void ObjCacheManager::RemoveByHandle(HandleBase& handle) {
    // The record outlives the handle's release: records are freed by the clean-up step only.
    HandleObjectInfo* const record = handle.GetHandleObjectInfo();
    handle.Clear();
    RemoveObject(record);
}

bool ObjCacheManager::RenameObject(const String& oldName, const String& newName) {
    HandleObjectInfo* const record = FindObject(oldName);
    const String key = newName.LowerCopy();
    if (record == mpNullObject)
        return false;
    if (key.empty()) {
        ConsoleLine(eConsoleError, kCacheChannel) << "cannot rename " << record->mObjectName << " to no name";
        return false;
    }
    const HandleObjectInfo* const holder = FindLowered(key);
    // The holder may be the record itself, when the new name differs from the old one only in
    // case; that rename goes through.
    if (holder != mpNullObject && holder != record) {
        ConsoleLine(eConsoleError, kCacheChannel)
            << "cannot rename " << record->mObjectName << " to the taken name " << key;
        return false;
    }
    // The tree is ordered by name and chosen by the name's hash, so the record must be out of it
    // before SetName changes either. The name was found free above, so linking it again meets no
    // other holder.
    UnlinkFromBucket(record);
    record->mFlags &= ~uint32_t(HandleObjectInfo::eObjInfo_InCache);
    record->SetName(key);
    record->mFlags |= HandleObjectInfo::eObjInfo_InCache;
    LinkToBucket(record);
    return true;
}

void ObjCacheManager::GetObjectNames(Set<String>& out, const String& pattern) {
    if (!mpBuckets)
        return;
    for (auto& tree : mpBuckets->mTrees)
        for (const HandleObjectInfo& record : tree)
            if (pattern.empty() || pattern.MatchesWildcard(record.mObjectName))
                out.insert(record.mObjectName);
}

// Finds the next record that has not failed to load, in bucket order and by name within a bucket.
// `after` applies to the starting bucket alone: resuming in bucket 7 after "a.prop" looks at the
// later names there, then takes bucket 8 from its beginning.
HandleObjectInfo* ObjCacheManager::FirstFrom(int bucket, const String* after) {
    for (; mpBuckets && bucket < kBucketCount; ++bucket, after = nullptr) {
        BucketTree& tree = mpBuckets->mTrees[bucket];
        HandleObjectInfo* record =
            after ? tree.FindAfter(*after) : (tree.IsEmpty() ? nullptr : &*tree.begin());
        // A failed record is passed over alone: the rest of its bucket still follows.
        while (record && record->HasFlags(HandleObjectInfo::eObjInfo_LoadFailed))
            record = tree.FindAfter(record->mObjectName);
        if (record) {
            mIterBucket = bucket;
            // The place is kept as a name, not as a pointer, so the walk can go on even if this
            // record is removed before the next call. GetNextObject passes mIterName itself as
            // `after`, which is no longer read once this line overwrites it.
            mIterName = record->mObjectName;
            mbIterating = true;
            return record;
        }
    }
    // The end is remembered: GetNextObject keeps answering with the null record until
    // GetFirstObject starts a new walk.
    mbIterating = false;
    return mpNullObject;
}

HandleObjectInfo* ObjCacheManager::GetFirstObject() {
    return FirstFrom(0, nullptr);
}

HandleObjectInfo* ObjCacheManager::GetNextObject() {
    if (!mbIterating)
        return mpNullObject;
    return FirstFrom(mIterBucket, &mIterName);
}

bool ObjCacheManager::IsRemovable(const HandleObjectInfo* record) const {
    if (!record || !record->HasFlags(HandleObjectInfo::eObjInfo_InCache) || record->mHandleCount != 1)
        return false;
    // A record whose reload failed while it was locked has no object but keeps the retired one alive
    // for the lock holders: removing it would free that under them.
    if (!record->mpObject)
        return record->GetRetiredCount() == 0;
    return record->mLockCount <= 0 &&
           !record->HasFlags(HandleObjectInfo::eObjInfo_NonPurgeable | HandleObjectInfo::eObjInfo_Loading) &&
           !record->IsDrawnInCurrentPass();
}

// ---- hooks ------------------------------------------------------------------------------------

// A directory about to go: the objects read from its files go first, while it still exists.
void ObjCacheManager::OnUnmountFile(const String& fileName) {
    ObjCacheManager* const cache = Get();
    if (!cache)
        return;
    // The file's name is looked up as an object name, so a file no record is named after is
    // ignored.
    HandleObjectInfo* const record = cache->FindObject(fileName);
    constexpr uint32_t kBlocking = HandleObjectInfo::eObjInfo_LoadFailed |
                                   HandleObjectInfo::eObjInfo_Loading |
                                   HandleObjectInfo::eObjInfo_NonPurgeable;
    if (record == cache->mpNullObject || !record->mpObject || record->mLockCount > 0 ||
        !record->HasFlags(HandleObjectInfo::eObjInfo_Loaded) || record->HasFlags(kBlocking) ||
        record->IsDrawnInCurrentPass())
        return;
    cache->UnloadObject(record);
}

void ObjCacheManager::OnLoadHeartbeat(bool force) {
    if (ObjCacheManager* const cache = Get())
        cache->LoadHeartbeat(force);
}

// ---- life -------------------------------------------------------------------------------------

void ObjCacheManager::ReleaseNonPurgeable() {
    // IsRemovable holds back records drawn in the current pass, so the pass counter moves on
    // before records are released.
    AdvanceRenderPassCounter();
    ForEachRecord([](HandleObjectInfo* r) {
        if (r->HasFlags(HandleObjectInfo::eObjInfo_InCache))
            r->SetNonPurgeable(false);
    });
}

void ObjCacheManager::Shutdown() {
    if (mbShutDown)
        return;
    // Set before the work starts: the destructor calls Shutdown too, and after an explicit call it
    // must find nothing left to do.
    mbShutDown = true;
    AdvanceRenderPassCounter();
    if (mpNullObject) {
        mpNullObject->SetNonPurgeable(false);
        mpNullObject->ModifyHandleCount(-1);
        // From here on a failed lookup gives a null pointer, which still compares equal to
        // mpNullObject.
        mpNullObject = nullptr;
    }
    ForEachRecord([this](HandleObjectInfo* r) {
        if (r->HasFlags(HandleObjectInfo::eObjInfo_InCache) &&
            !r->HasFlags(HandleObjectInfo::eObjInfo_NonPurgeable) &&
            r->HasFlags(HandleObjectInfo::eObjInfo_LoadFailed))
            RemoveObject(r);
    });
    ReleaseNonPurgeable();
    FlushUnused();

    // What is left is held elsewhere. The cache's own references go with the cache (a record kept
    // only by them would never be freed); the holders free the rest when they let go. Each record is
    // pinned while the list is taken apart: freeing one may destroy an object whose handles release
    // others.
    std::vector<HandleObjectInfo*> remaining;
    // Copied first, since the loop below takes the global list apart.
    ForEachRecord([&](HandleObjectInfo* r) { remaining.push_back(r); });
    for (HandleObjectInfo* r : remaining) {
        // Counts traced: a record held by the cache and one handle goes from 2 to 3 with the pin,
        // to 2 without the cache's reference, and to 1 in the last loop, which is the handle's.
        // One held by the cache alone ends at 0. The counts are changed directly here;
        // ModifyHandleCount waits until every record is pinned and off the list.
        ++r->mHandleCount;
        HandleObjectInfo::GetList().Remove(r);
        if (r->HasFlags(HandleObjectInfo::eObjInfo_InCache)) {
            r->mFlags &= ~uint32_t(HandleObjectInfo::eObjInfo_InCache);
            UnlinkFromBucket(r);
            --mObjectCount;
            --r->mHandleCount;
        }
    }
    // Cleared before the last references are dropped, so that code run by an object's destruction
    // gets null from Get, and the two hooks return without touching a half-dismantled cache.
    gObjCacheManager = nullptr;
    for (HandleObjectInfo* r : remaining)
        r->ModifyHandleCount(-1);
    FileSys_Directory::SetUnmountHook(nullptr);
    SetMetaLoadHeartbeat(nullptr);
    // The trees can go only now, after the loop above has unlinked the records still registered in
    // them.
    delete mpBuckets;
    mpBuckets = nullptr;
    mLoadingCallbacks.Clear();
}
