// ObjCacheManager: the one registry of named resources (256 name trees), the unload passes that keep
// memory within budget, and the loading heartbeat that keeps a loading screen alive.
#pragma once
#include <cstdint>

#include "foundation/CallbackList.h"
#include "foundation/ContainersFwd.h"
#include "foundation/String.h"

class HandleBase;
class HandleObjectInfo;
class MetaClassDescription;

// Main thread only. Made by the engine object at start-up; its constructor installs the file system's
// unmount hook and the streams' load heartbeat, and Shutdown takes them back.
class ObjCacheManager {
public:
    static constexpr int kBucketCount = 256;
    // The heap tag of an unload that needs room in any heap.
    static constexpr int32_t kAnyHeap = -1;
    // The memory check acts when less than this is free...
    static constexpr int64_t kLowMemoryBytes = 0x2000000; // 32 MB
    // ...unloading this much per attempt until this much is free.
    static constexpr int64_t kUnloadStepBytes = 0x4000000; // 64 MB
    static constexpr int64_t kEnoughFreeBytes = 0x4000000; // 64 MB
    static constexpr int kMaxUnloadAttempts = 30;
    // At most one memory action in this many seconds: unloading is slow and a game near its budget
    // would otherwise unload every frame.
    static constexpr double kMemoryActionSeconds = 5.0;
    // Records used in the current or the previous frame are no unload candidates (without force).
    static constexpr int32_t kMinFramesUnused = 2;
    // Pooled render targets unused for this many frames go with each unload pass.
    static constexpr int32_t kRenderTargetFramesUnused = 1;
    // Loading heartbeat: a pause this long between heartbeats in a new frame starts a new burst; a
    // burst that lasted this long (or a forced one) calls the loading callbacks.
    static constexpr double kBurstGapSeconds = 0.5;
    static constexpr double kBurstQuietSeconds = 3.0;
    // The loading call runs at most once in this many seconds and holds rendering for this many frames.
    static constexpr double kLoadingCallSeconds = 0.15;
    static constexpr int32_t kLoadingCallRenderDelay = 4;

    // Seconds on some monotonic scale; null is the engine's cycle-counter stopwatch.
    using ClockFn = double (*)();

    // Empty registry, the null record made, the global pointer set, the hooks installed.
    ObjCacheManager();
    // Runs Shutdown when the engine did not.
    ~ObjCacheManager();
    ObjCacheManager(const ObjCacheManager&) = delete;
    ObjCacheManager& operator=(const ObjCacheManager&) = delete;

    static ObjCacheManager* Get();
    void SetClock(ClockFn clock) { mClock = clock; }

    // ---- registry (names are lower-cased first in every call) ----
    // The record of a name, or the null record.
    HandleObjectInfo* FindObject(const String& name);
    bool ExistObject(const String& name);
    // A new record of the name with the object (which the cache then owns) or without. A name already
    // registered is refused with a console line and the null record (the object stays the caller's).
    HandleObjectInfo* AddObject(const String& name, void* object, MetaClassDescription* description);
    // Registers a record: with an object it counts as loaded (operation 0 tells the object its record),
    // without it is pending. The null record, and a record whose name is taken (console line), are
    // returned unchanged and not registered: the null record then for the taken name.
    HandleObjectInfo* Insert(HandleObjectInfo* record);
    // The record of the name, made without object when missing; the type is the one given or the one
    // of the name's extension. The null record for "", for a name of no known type and for a name
    // registered with another type.
    HandleObjectInfo* FindOrCreate(const String& name, MetaClassDescription* description);
    // Unregisters a record (its object unloaded first unless its load failed) and drops the cache's
    // reference; false for a record that is not registered.
    bool RemoveObject(HandleObjectInfo* record);
    void RemoveByHandle(HandleBase& handle);
    // Moves a registered record to a new name; false when oldName is not registered, and refused with a
    // console line (nothing changed) when newName is empty or taken by another record.
    bool RenameObject(const String& oldName, const String& newName);
    // Adds every registered name (buckets 0 to 255, each in name order) matching the wildcard pattern
    // (every name for an empty pattern).
    void GetObjectNames(Set<String>& out, const String& pattern);
    // Walks the registered records bucket by bucket, each in name order, passing over records whose
    // load failed; the null record ends the walk.
    HandleObjectInfo* GetFirstObject();
    HandleObjectInfo* GetNextObject();
    // Registered, held by the cache alone, and without object or with one that may go now.
    bool IsRemovable(const HandleObjectInfo* record) const;
    HandleObjectInfo* GetNullObject() const { return mpNullObject; }
    int32_t GetObjectCount() const { return mObjectCount; }

    // ---- unloading ----
    bool UnloadObject(HandleObjectInfo* record);
    // Every registered, purgeable, unlocked, loaded record not being loaded or drawn: removed when the
    // cache alone holds it, else unloaded. Answers how many went.
    int UnloadAllUnused();
    int UnloadObjectsOfType(MetaClassDescription* description);
    // Unloads least recently used first (largest first among equals) until used memory drops by
    // `bytes`; true when it did. heapTag names the heap the caller needs room in (every heap counts).
    bool UnloadToFree(uint64_t bytes, int32_t heapTag, MetaClassDescription* description, bool force);
    int FlushUnused();
    // When less than 32 MB are free, at most once per 5 seconds: script garbage, then unload passes.
    void CheckMemory();
    // Once per frame: the memory check, then freeing of dead records.
    void Update();
    int PruneUnreferenced();
    int FreeDeadRecords();
    // Moves the unload candidates to the front of the global list, the one to go first at the head.
    int SortUnloadCandidates(MetaClassDescription* description, bool force);
    // Heap bytes plus graphics memory; the heap's budget; their difference.
    static int64_t GetUsedMemory();
    static int64_t GetMemoryBudget();
    static int64_t GetFreeMemory() { return GetMemoryBudget() - GetUsedMemory(); }

    // ---- loading heartbeat ----
    void LoadHeartbeat(bool force);
    // Callbacks taking one int, called with 0 while a long load runs.
    CallbackList& GetLoadingCallbacks() { return mLoadingCallbacks; }
    // The script text run during long loads. Clearing a set call waits for the next rendered frame.
    void SetLoadingCall(const String& text);
    const String& GetLoadingCall() const { return mLoadingCall; }
    void CommitLoadingCall();
    void ClearLoadingCall();
    void RunLoadingCall();

    // ---- life ----
    // Before the cache goes: a new render pass, and no registered record is non-purgeable any more.
    void ReleaseNonPurgeable();
    void Shutdown();

    // Raised by HandleObjectInfo::ModifyHandleCount.
    void NotePrunable() { ++mPruneCounter; }
    void NoteDeadRecord() { ++mDeadRecordCounter; }

private:
    struct Buckets;
    // A stopwatch on the cache's clock.
    struct Stopwatch {
        uint64_t mTicks = 0;
        double mSeconds = 0.0;
    };
    void Restart(Stopwatch& watch) const;
    double SecondsSince(const Stopwatch& watch) const;

    // The registry's own steps on names already lower-cased.
    HandleObjectInfo* FindLowered(const String& key);
    HandleObjectInfo* AddLowered(const String& key, void* object, MetaClassDescription* description);
    bool IsUnloadCandidate(const HandleObjectInfo* record, MetaClassDescription* description,
                           bool force) const;
    int UnloadUnused(MetaClassDescription* description);
    // False, linking nothing, when the name is taken.
    bool LinkToBucket(HandleObjectInfo* record);
    void UnlinkFromBucket(HandleObjectInfo* record);
    HandleObjectInfo* FirstFrom(int bucket, const String* after);
    static void OnUnmountFile(const String& fileName);
    static void OnLoadHeartbeat(bool force);

    CallbackList mLoadingCallbacks;
    int32_t mObjectCount = 0;
    Buckets* mpBuckets = nullptr;
    // The walk of GetFirstObject/GetNextObject: the bucket and the name last answered.
    int mIterBucket = 0;
    String mIterName;
    bool mbIterating = false;

    HandleObjectInfo* mpNullObject = nullptr;
    int32_t mPruneCounter = 0;
    int32_t mDeadRecordCounter = 0;
    bool mbShutDown = false;
    ClockFn mClock = nullptr;

    int32_t mCheckMemoryDepth = 0;
    bool mbMemoryClockStarted = false;
    Stopwatch mLastMemoryAction;

    bool mbHeartbeatStarted = false;
    bool mbBusy = false;
    int32_t mHeartbeatFrame = 0;
    Stopwatch mLastHeartbeat;
    Stopwatch mBurstStart;

    String mLoadingCall;
    String mPendingLoadingCall;
    bool mbLoadingCallPending = false;
    bool mbRunningLoadingCall = false;
    Stopwatch mLoadingCallClock;
};
