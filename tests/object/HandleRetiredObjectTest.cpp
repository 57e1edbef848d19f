// Reloading a locked record: the object it replaces stays alive for the users that hold it by address
// until the last unlock or the record's end; an unlocked record frees it at once.
#include <gtest/gtest.h>

#include "tests/object/CacheTestSupport.h"

using cvtest::CacheWorld;
using cvtest::TestResource;

namespace {

// A record of "r.tres" (value 1) loaded through a handle; the file then holds value 2.
struct LoadedRecord {
    CacheWorld& mWorld;
    Handle<TestResource> mHandle;
    TestResource* mpFirst = nullptr;

    explicit LoadedRecord(CacheWorld& world) : mWorld(world) {
        EXPECT_TRUE(world.WriteResource("r.tres", 1));
        mHandle = Handle<TestResource>(String("r.tres"));
        mpFirst = mHandle.GetObject();
        EXPECT_NE(mpFirst, nullptr);
        EXPECT_TRUE(world.WriteResource("r.tres", 2));
    }
    HandleObjectInfo* Record() const { return mHandle.GetHandleObjectInfo(); }
};

} // namespace

// Locked or not, by its own name or a refused one: what the reload leaves on the record, how many test
// objects live right after it and once the lock is gone.
TEST(HandleRetiredObject, ReloadOfLockedRecordKeepsTheOldObjectUntilTheLastUnlock) {
    struct Case {
        const char* what;
        bool locked;
        const char* alternate;
        bool reloads;
        int newValue;        // of the record's object after the reload; 0: none
        int liveAfterReload; // test objects alive, the old one included while retired
        bool retired;
        int liveAfterUnlock;
    };
    const Case cases[] = {
        {"unlocked", false, "", true, 2, 1, false, 1},
        {"locked", true, "", true, 2, 2, true, 1},
        {"unlocked, refused name", false, "../game/r.tres", false, 0, 0, false, 0},
        {"locked, refused name", true, "../game/r.tres", false, 0, 1, true, 0},
    };
    for (const Case& c : cases) {
        CacheWorld w;
        const int live = TestResource::sLive;
        LoadedRecord loaded(w);
        HandleObjectInfo* const record = loaded.Record();
        if (c.locked)
            record->ModifyLockCount(1);
        EXPECT_EQ(record->Reload(String(c.alternate)), c.reloads) << c.what;
        ASSERT_EQ(TestResource::sLive - live, c.liveAfterReload) << c.what;
        if (c.newValue) {
            ASSERT_NE(record->mpObject, nullptr) << c.what;
            EXPECT_NE(record->mpObject, loaded.mpFirst) << c.what;
            EXPECT_EQ(static_cast<TestResource*>(record->mpObject)->mValue, c.newValue) << c.what;
        } else {
            EXPECT_EQ(record->mpObject, nullptr) << c.what;
        }
        if (c.retired) {
            // Whoever holds the old object by address still reads what it held.
            EXPECT_EQ(loaded.mpFirst->mValue, 1) << c.what;
        }
        if (c.locked)
            record->ModifyLockCount(-1);
        EXPECT_EQ(TestResource::sLive - live, c.liveAfterUnlock) << c.what;
    }
}

// Every object the record locked gets its unlock: the retired one at the last unlock, with the new one.
// Reloads under the same lock retire each object in turn, and the last unlock frees them all.
TEST(HandleRetiredObject, LastUnlockUnlocksAndFreesEveryRetiredObject) {
    CacheWorld w;
    const int live = TestResource::sLive;
    LoadedRecord loaded(w);
    HandleObjectInfo* const record = loaded.Record();
    record->ModifyLockCount(1);
    record->ModifyLockCount(1);
    EXPECT_EQ(cvtest::gResourceCalls.mLocks, 1);
    ASSERT_TRUE(record->Reload(String()));
    ASSERT_TRUE(w.WriteResource("r.tres", 3));
    ASSERT_TRUE(record->Reload(String()));
    EXPECT_EQ(cvtest::gResourceCalls.mLocks, 3); // each new object is locked as it arrives
    ASSERT_EQ(TestResource::sLive - live, 3);
    EXPECT_EQ(loaded.mpFirst->mValue, 1);
    record->ModifyLockCount(-1);
    EXPECT_EQ(TestResource::sLive - live, 3); // still locked once
    EXPECT_EQ(cvtest::gResourceCalls.mUnlocks, 0);
    record->ModifyLockCount(-1);
    EXPECT_EQ(cvtest::gResourceCalls.mUnlocks, 3);
    EXPECT_EQ(TestResource::sLive - live, 1);
    EXPECT_EQ(loaded.mHandle.GetObject()->mValue, 3);
}

// A record freed while still locked frees its object and the retired one, and unlocks neither: the locks
// were never given back.
TEST(HandleRetiredObject, RecordFreedWhileLockedFreesBoth) {
    CacheWorld w;
    const int live = TestResource::sLive;
    HandleObjectInfo* record = nullptr;
    {
        LoadedRecord loaded(w);
        record = loaded.Record();
        record->ModifyLockCount(1);
        ASSERT_TRUE(record->Reload(String()));
        EXPECT_EQ(TestResource::sLive - live, 2);
    }
    ASSERT_TRUE(w.mCache.RemoveObject(record)); // the unload it tries is refused: the record is locked
    EXPECT_EQ(TestResource::sLive - live, 2);
    EXPECT_EQ(w.mCache.FreeDeadRecords(), 1);
    EXPECT_EQ(TestResource::sLive, live);
    EXPECT_EQ(cvtest::gResourceCalls.mUnlocks, 0);
}

// A record whose reload failed while locked has no object, yet the cache does not drop it while it keeps
// a retired one alive; once unlocked it may go.
TEST(HandleRetiredObject, RecordKeepingARetiredObjectIsNotRemovable) {
    CacheWorld w;
    HandleObjectInfo* record = nullptr;
    {
        LoadedRecord loaded(w);
        record = loaded.Record();
        record->ModifyLockCount(1);
        EXPECT_FALSE(record->Reload(String("../game/r.tres")));
    }
    ASSERT_EQ(record->mHandleCount, 1); // the cache alone
    EXPECT_EQ(record->mpObject, nullptr);
    EXPECT_FALSE(w.mCache.IsRemovable(record));
    record->ModifyLockCount(-1);
    EXPECT_TRUE(w.mCache.IsRemovable(record));
}
