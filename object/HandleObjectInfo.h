// HandleObjectInfo: the record of one named resource (name, type, loaded object, state bits, counts and
// use stamps), its loading, unloading and saving, and the global list of every record.
#pragma once
#include <cstdint>

#include "foundation/IntrusiveSet.h"
#include "foundation/LinkedList.h"
#include "foundation/String.h"

class MetaClassDescription;

// The tag of the hook that links a record into one of the cache's name trees.
struct HandleObjectInfoBucketTag;

// Records come from the typed pool "HandleObjectInfo" and are used on the main thread only. A record
// belongs to the global list; mHandleCount counts its holders, and a record whose count reached 0 is
// freed by the cache's clean-up step. The loaded object belongs to the record.
//
// A lock means users hold the object by address: an object the record drops while locked (a reload, or a
// reload refused for its name) is retired, not freed. The record points at the new object at once, so
// later uses see the file's new contents; the retired one stays alive until the lock count falls to 0
// or the record is freed, whichever comes first.
class HandleObjectInfo : public ListNode<HandleObjectInfo>,
                         public IntrusiveSetHook<HandleObjectInfoBucketTag> {
public:
    enum ObjInfoFlags : uint32_t {
        eObjInfo_NonPurgeable = 0x1, // never unloaded or dropped by the cache
        eObjInfo_InCache = 0x2,      // registered by name; its object can be loaded again
        eObjInfo_LoadPending = 0x1000,
        eObjInfo_LoadFailed = 0x2000, // not found or not readable; not retried on demand
        eObjInfo_Loaded = 0x4000,
        eObjInfo_Unloaded = 0x8000, // the cache dropped the object; load again when asked for
        eObjInfo_Loading = 0x10000,
        eObjInfo_Located = 0x40000,
    };
    // Either bit asks a handle to load on demand.
    static constexpr uint32_t kLoadOnDemandFlags = eObjInfo_LoadPending | eObjInfo_Unloaded;
    // Everything the locate and load states keep; cleared to start them afresh.
    static constexpr uint32_t kLocateStateFlags =
        eObjInfo_Located | eObjInfo_Unloaded | eObjInfo_Loaded | eObjInfo_LoadFailed | eObjInfo_LoadPending;
    // A state bit that nothing in this layer sets; loads and unloads clear it with the load states.
    static constexpr uint32_t kUnnamedStateBit = 0x80000;
    // What a load clears as it starts (0xCF000), and what an unload clears (0x84000).
    static constexpr uint32_t kLoadStartClearedFlags = kLocateStateFlags | kUnnamedStateBit;
    static constexpr uint32_t kUnloadClearedFlags = eObjInfo_Loaded | kUnnamedStateBit;
    // What refuses an unload besides the counts and the render stamp.
    static constexpr uint32_t kUnloadBlockingFlags =
        eObjInfo_NonPurgeable | eObjInfo_LoadPending | eObjInfo_LoadFailed;
    // The top byte of mFlags holds the bucket index: bits 24-31 of the name's CRC-32.
    static constexpr uint32_t kBucketShift = 24;
    static constexpr uint32_t kBucketMask = 0xFF000000u;
    // mLastRenderFrame before the renderer first draws the object: never the current render pass.
    static constexpr uint32_t kNeverRendered = 0xFFFFFFFFu;
    static constexpr uint32_t kMaxKB = 0xFFFF;

    // A record from the pool, appended at the tail of the global list: name copied, flags 0 and then
    // the name's bucket, last use -1, counts and sizes 0. Null (with a console line) when the pool has
    // no room. A record made this way outside the cache is never registered.
    static HandleObjectInfo* Create(const String& name, MetaClassDescription* description, void* object);
    // Unlinks a record from the global list and returns it to the pool; an object it still owns (one
    // that came from a load or a cache insert) is destroyed through its type, and so is every object it
    // retired, locked or not.
    static void Free(HandleObjectInfo* record);
    // Every record in creation order (the unload pass moves its candidates to the front).
    static LinkedList<HandleObjectInfo>& GetList();

    // Holder counts. Reaching 0 is noted for the cache's clean-up; a release that leaves a registered,
    // unloaded, purgeable record held by the cache alone is noted for its prune step. A record whose
    // count reaches 0 while no cache exists, or after the cache let go of the global list, is freed at
    // once: nothing else ever would.
    void ModifyHandleCount(int32_t delta);
    // Locks. The first lock runs the object's lock operation (27), the last unlock its unlock (26); the
    // last unlock then runs the unlock of each retired object and frees it.
    void ModifyLockCount(int32_t delta);
    // (bytes + 1023) / 1024, at most 0xFFFF.
    void SetMemorySize(uint64_t bytes);
    void SetGraphicsMemorySize(uint64_t bytes);
    // Attaches an object. A registered record first tells the object its record (operation 0) and
    // locks it (operation 27) when the record is locked.
    void SetObject(void* object);
    void ResetLocateState();
    void SetNonPurgeable(bool on);
    // Stores the name and its bucket index. Never on a record linked into a name tree: the tree is
    // ordered by the name (the cache unlinks first when it renames).
    void SetName(const String& name);

    // Whether the resource exists (operation 44); sets eObjInfo_Located, or eObjInfo_LoadFailed.
    bool Locate();
    // Loads the object when it is due; true when the object is present or nothing needs loading.
    // alternateName (when not empty) names the file to read instead of the record's name.
    bool EnsureLoaded(const String& alternateName);
    // Forgets the locate and load states and loads again; the object it replaces is retired when the
    // record is locked. A record outside the cache loads nothing and keeps its states: true.
    bool Reload(const String& alternateName);
    // Drops the object so that its next use loads it again; false when the object is absent, locked,
    // drawn in the current render pass, non-purgeable, pending or failed, or the record is not
    // registered (nothing could load the object again).
    bool Unload();
    // Writes the object back under its name (the preferences through the engine's writer).
    bool Save();

    // The object as a handle asks for it: stamps the last use and, when the object is absent, the name
    // is not empty and a load is due (kLoadOnDemandFlags), loads it. Null when there is none.
    void* FetchObject();

    // A resource name from data (saves, property files, archives, scripts) must be a bare name: false,
    // with a console line, for an absolute name, a ".." segment, a drive prefix or a zero byte.
    static bool IsBareResourceName(const String& name);

    // The objects this record retired while locked, oldest first.
    int GetRetiredCount() const;
    // Takes the object out of those the record retired: no unlock and no free of the record reaches it
    // any more, and the caller owns it (unlocks and deletes it through the record's type). For an object
    // whose own code runs the unlock that would free it. False, nothing changed, when it is not retired.
    bool TakeRetiredObject(void* object);
    void* GetRetiredObject(int index) const;

    void StampLastUsed();
    bool IsDrawnInCurrentPass() const;
    uint32_t GetBucketIndex() const { return mFlags >> kBucketShift; }
    bool HasFlags(uint32_t bits) const { return (mFlags & bits) != 0; }
    const String& GetKey() const { return mObjectName; } // the name trees' key

    String mObjectName; // lower case when the cache made the record; empty for the null record
    void* mpObject = nullptr;
    MetaClassDescription* mpObjDescription = nullptr; // null only for the null record
    uint32_t mFlags = 0;
    int32_t mLastUsedFrame = -1;
    uint32_t mLastRenderFrame = kNeverRendered;
    int32_t mHandleCount = 0; // handles, the cache, script locks, a property set's own record
    int32_t mLockCount = 0;
    uint16_t mMemoryKB = 0;
    uint16_t mGraphicsMemoryKB = 0;
    int32_t mScriptLockCount = 0;

private:
    HandleObjectInfo() = default;
    ~HandleObjectInfo() = default;
    // Drops the object: freed through its type, or retired when the record is locked. Every path that
    // lets go of a loaded object goes through here.
    void DeleteObject();
    // Frees the retired objects; unlocked first when the record's last lock went (see the .cpp).
    void FreeRetiredObjects(bool unlock);
    // EnsureLoaded once the record is held.
    bool EnsureLoadedHeld(const String& alternateName);
    bool FinishLoad(int result, void* object, uint32_t bytes, const String& alternateName);
};

// Ptr<HandleObjectInfo> holds the record through its handle count.
inline void PtrModifyRefCount(HandleObjectInfo* record, int delta) {
    if (record)
        record->ModifyHandleCount(delta);
}
