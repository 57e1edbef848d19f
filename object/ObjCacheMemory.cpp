// The object cache's memory work: unload candidates in least-recently-used order, the unload passes,
// the rate-limited memory check, and the pruning and freeing of records nobody holds.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "foundation/Console.h"
#include "foundation/FrameTiming.h"
#include "foundation/GlobalHeap.h"
#include "foundation/SizeClassPool.h"
#include "object/CacheChannel.h"
#include "object/CacheServices.h"
#include "object/HandleObjectInfo.h"
#include "object/ObjCacheInternal.h"
#include "object/ObjCacheManager.h"

namespace {
using Record = HandleObjectInfo;

LinkedList<Record>& Records() {
    return Record::GetList();
}

// Heap and graphics size together; it only breaks ties between records last used in the same
// frame.
uint32_t SizeKB(const Record* r) {
    return uint32_t(r->mMemoryKB) + r->mGraphicsMemoryKB;
}

// Registered, purgeable, unlocked, loaded, and neither being loaded nor drawn in this render pass.
bool IsUnused(const Record* r) {
    // Handles are not considered here: a record that others still hold can lose its object, and
    // only a lock, a flag or the current render pass prevents that.
    return r->HasFlags(Record::eObjInfo_InCache) && r->HasFlags(Record::eObjInfo_Loaded) &&
           !r->HasFlags(Record::eObjInfo_NonPurgeable | Record::eObjInfo_Loading) && r->mLockCount <= 0 &&
           !r->IsDrawnInCurrentPass();
}
} // namespace

int64_t ObjCacheManager::GetUsedMemory() {
    // Graphics memory counts against a budget taken from the heap alone, so free memory can come
    // out negative; the signed type keeps that reading as low memory.
    return int64_t(GlobalHeap::GetUsedBytes()) + GetGraphicsMemoryInUse();
}

int64_t ObjCacheManager::GetMemoryBudget() {
    return int64_t(GlobalHeap::GetBudget());
}

bool ObjCacheManager::UnloadObject(HandleObjectInfo* record) {
    return record && record->Unload();
}

int ObjCacheManager::UnloadUnused(MetaClassDescription* description) {
    int count = 0;
    ForEachRecord([&](Record* r) {
        if (!IsUnused(r) || (description && r->mpObjDescription != description))
            return;
        // Only what actually went counts: a record that stays would be offered again forever.
        const bool gone = r->mHandleCount == 1 ? RemoveObject(r) : r->Unload();
        count += gone ? 1 : 0;
    });
    ConsoleLine(eConsoleInfo, kCacheChannel) << "unloaded " << count << " unused objects";
    return count;
}

int ObjCacheManager::UnloadAllUnused() {
    return UnloadUnused(nullptr);
}

int ObjCacheManager::UnloadObjectsOfType(MetaClassDescription* description) {
    return description ? UnloadUnused(description) : 0;
}

bool ObjCacheManager::IsUnloadCandidate(const HandleObjectInfo* r, MetaClassDescription* description,
                                        bool force) const {
    // Widened before subtracting so the difference cannot overflow. With the counter at 100, a
    // record last used in frame 99 stays and one from frame 98 may go; force waives only this age
    // test.
    const int64_t framesUnused = int64_t(GetFrameCounter()) - r->mLastUsedFrame;
    return (force || framesUnused >= kMinFramesUnused) &&
           (!description || r->mpObjDescription == description) && IsUnused(r);
}

int ObjCacheManager::SortUnloadCandidates(MetaClassDescription* description, bool force) {
    std::vector<Record*> candidates;
    ForEachRecord([&](Record* r) {
        if (IsUnloadCandidate(r, description, force))
            candidates.push_back(r);
    });
    // Unlinking waits until the walk over the list has ended, and each record must be out before
    // it is pushed back.
    for (Record* r : candidates)
        Records().Remove(r);
    // Most recently used first and, among equal frames, smallest first: pushing each to the head
    // leaves the least recently used (the largest among equals) at the head.
    std::sort(candidates.begin(), candidates.end(), [](const Record* a, const Record* b) {
        if (a->mLastUsedFrame != b->mLastUsedFrame)
            return a->mLastUsedFrame > b->mLastUsedFrame;
        return SizeKB(a) < SizeKB(b);
    });
    // Example: frame 10, frame 5 with 100 KB and frame 5 with 300 KB are pushed in that order, so
    // the list then starts with the 300 KB record, then the 100 KB one, then frame 10.
    for (Record* r : candidates)
        Records().PushHead(r);
    return int(candidates.size());
}

bool ObjCacheManager::UnloadToFree(uint64_t bytes, int32_t, MetaClassDescription* description, bool force) {
    // Both releases come before the measurement below, so what they give back does not count
    // towards the bytes asked for.
    SizeClassPool::ReleaseEmptyChunks();
    ReleasePooledRenderTargets(kRenderTargetFramesUnused);
    const int64_t used = GetUsedMemory();
    const int64_t wanted = int64_t(std::min<uint64_t>(bytes, uint64_t(INT64_MAX)));
    // The target never drops below zero: 200 MB used and 64 MB wanted give 136 MB, while 40 MB
    // used gives 0.
    const int64_t target = used - std::min(used, wanted);
    int count = SortUnloadCandidates(description, force);
    // The sort put exactly this many candidates at the head; the count keeps the loop from
    // reaching records that did not qualify.
    for (Record* r = Records().GetHead(); r && count > 0; --count) {
        // Read first, because removing the record takes it out of the registry and may leave it
        // without a holder.
        Record* const next = LinkedList<Record>::GetNext(r);
        r->Unload();
        if (IsRemovable(r))
            RemoveObject(r);
        if (GetUsedMemory() <= target)
            break;
        r = next;
    }
    // Pruning goes first, since the references it drops can leave dead records for the next call
    // to free.
    PruneUnreferenced();
    FreeDeadRecords();
    return GetUsedMemory() < target;
}

void ObjCacheManager::CheckMemory() {
    if (mCheckMemoryDepth > 0)
        return; // a load inside an unload pass
    ++mCheckMemoryDepth;
    // The first call only starts the clock, so no memory action happens in the first five seconds
    // after it.
    if (!mbMemoryClockStarted) {
        Restart(mLastMemoryAction);
        mbMemoryClockStarted = true;
    }
    if (GetFreeMemory() < kLowMemoryBytes && SecondsSince(mLastMemoryAction) > kMemoryActionSeconds) {
        if (const auto collect = GetScriptHostCalls().mCollectGarbage)
            collect();
        for (int attempt = 0; attempt < kMaxUnloadAttempts; ++attempt) {
            const int64_t before = GetUsedMemory();
            if (before < kUnloadStepBytes)
                break;
            if (UnloadToFree(uint64_t(kUnloadStepBytes), kAnyHeap, nullptr, false))
                break;
            // Another pass after one that changed nothing would find the same situation, so the
            // loop gives up.
            if (GetUsedMemory() == before || GetFreeMemory() >= kEnoughFreeBytes)
                break;
        }
        Restart(mLastMemoryAction);
    }
    PruneUnreferenced();
    --mCheckMemoryDepth;
}

void ObjCacheManager::Update() {
    CheckMemory();
    FreeDeadRecords();
}

int ObjCacheManager::PruneUnreferenced() {
    if (mPruneCounter == 0)
        return 0;
    // Reset before the walk, so that notes raised by the removals themselves survive for the next
    // call.
    mPruneCounter = 0;
    int count = 0;
    ForEachRecord([&](Record* r) {
        if (r->HasFlags(Record::eObjInfo_InCache) &&
            !r->HasFlags(Record::eObjInfo_Loaded | Record::eObjInfo_NonPurgeable) && r->mHandleCount == 1)
            count += RemoveObject(r) ? 1 : 0;
    });
    return count;
}

int ObjCacheManager::FreeDeadRecords() {
    if (mDeadRecordCounter == 0)
        return 0;
    mDeadRecordCounter = 0;
    int count = 0;
    ForEachRecord([&](Record* r) {
        if (r->mHandleCount != 0)
            return;
        Record::Free(r);
        ++count;
    });
    return count;
}

int ObjCacheManager::FlushUnused() {
    // Repeats because unloading one object can release others; it ends since only records that
    // really went are counted.
    while (UnloadAllUnused() > 0) {
    }
    ForEachRecord([&](Record* r) {
        if (r->HasFlags(Record::eObjInfo_InCache) && !r->HasFlags(Record::eObjInfo_NonPurgeable) &&
            (!r->HasFlags(Record::eObjInfo_Loaded) || r->HasFlags(Record::eObjInfo_LoadFailed)) &&
            r->mHandleCount != 1)
            LoadHeartbeat(false);
    });
    const int count = PruneUnreferenced();
    FreeDeadRecords();
    // Counts the pruned records only, not those unloaded by the loop above.
    return count;
}
