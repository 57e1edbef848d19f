// Handles and resource records: the null record, sizes, loading through a handle from a mounted folder,
// failed and refused loads, locks, unloading, equality and order, and saving.
#include <gtest/gtest.h>

#include "foundation/Console.h"
#include "foundation/Ptr.h"
#include "tests/object/CacheTestSupport.h"

using cvtest::CacheWorld;
using cvtest::TestResource;

namespace cvtest {
// A resource whose serialiser gives up without marking the stream, as one that meets a value it cannot
// store does.
struct UnwritableResource {
    int32_t mValue = 0;
};
inline int RefuseToSerialize(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
    return eMetaOp_Fail;
}
} // namespace cvtest

template <> struct MetaTypeTable<cvtest::UnwritableResource> {
    static constexpr const char* kName = "struct cvtest::UnwritableResource";
    static constexpr const char* kExtension = "tunw";
    static constexpr MetaOperationEntry kOperations[] = {{eMetaOp_Serialize, cvtest::RefuseToSerialize}};
    static constexpr MetaMemberEntry kMembers[] = {MetaMember<&cvtest::UnwritableResource::mValue>("mValue")};
};

namespace {

using CacheRecord = HandleObjectInfo;

TestResource* Object(const Handle<TestResource>& h) {
    return h.GetObject();
}

} // namespace

// A handle to "" is the null record: unlike an empty handle it is set, yet it has no name, is never
// loaded and never loads.
TEST(Handle, NullRecord) {
    CacheWorld w;
    Handle<TestResource> empty;
    Handle<TestResource> null(String(""));
    ASSERT_FALSE(null.IsEmpty());
    EXPECT_EQ(null.GetHandleObjectInfo(), w.mCache.GetNullObject());
    EXPECT_FALSE(null == empty);
    EXPECT_TRUE(empty == Handle<TestResource>());
    EXPECT_EQ(null.GetObjectName(), "");
    EXPECT_FALSE(null.IsLoaded());
    const uint32_t flags = null.GetHandleObjectInfo()->mFlags;
    EXPECT_EQ(null.GetObject(), nullptr);
    EXPECT_EQ(null.GetHandleObjectInfo()->mFlags, flags);
    EXPECT_FALSE(null.Reload());
    EXPECT_EQ(null.GetHandleObjectInfo()->mFlags, flags);
    EXPECT_FALSE(null.IsLoaded());
    EXPECT_FALSE(empty.Reload());
    EXPECT_EQ(empty.GetObject(), nullptr);
    EXPECT_FALSE(empty.IsLoaded());
}

// Sizes are kept in whole KB, rounded up and saturated at 0xFFFF.
TEST(Handle, SizeFigures) {
    CacheWorld w;
    struct Case {
        uint64_t bytes;
        uint16_t kb;
    };
    const Case cases[] = {{0, 0},
                          {1, 1},
                          {1024, 1},
                          {1025, 2},
                          {67106816, 65534},
                          {67106817, 0xFFFF},
                          {0x100000000ull, 0xFFFF}};
    CacheRecord* r =
        w.mCache.AddObject("sizes.tres", nullptr, GetMetaClassDescription<cvtest::TestResource>());
    for (const Case& c : cases) {
        r->SetMemorySize(c.bytes);
        r->SetGraphicsMemorySize(c.bytes);
        EXPECT_EQ(r->mMemoryKB, c.kb) << c.bytes;
        EXPECT_EQ(r->mGraphicsMemoryKB, c.kb) << c.bytes;
    }
}

// A described type loads from a stream in a mounted folder once; a second handle (any case) shares the
// record and the object; Reload reads the file again and lets the old object go.
TEST(Handle, LoadsOnceSharesAndReloads) {
    CacheWorld w;
    ASSERT_TRUE(w.WriteResource("a.tres", 7, "seven"));
    const int live = TestResource::sLive;
    Handle<TestResource> h1(String("A.TRES"));
    EXPECT_FALSE(h1.IsLoaded());
    ASSERT_NE(Object(h1), nullptr);
    EXPECT_EQ(Object(h1)->mValue, 7);
    EXPECT_EQ(Object(h1)->mText, "seven");
    EXPECT_TRUE(h1.IsLoaded());
    EXPECT_TRUE(h1.GetHandleObjectInfo()->HasFlags(CacheRecord::eObjInfo_Located));
    EXPECT_GT(h1.GetHandleObjectInfo()->mMemoryKB, 0);
    EXPECT_EQ(cvtest::gResourceCalls.mSetObjectInfo, 1);

    Handle<TestResource> h2(String("a.tres"));
    EXPECT_EQ(h2.GetHandleObjectInfo(), h1.GetHandleObjectInfo());
    ASSERT_TRUE(w.WriteResource("a.tres", 8));
    EXPECT_EQ(Object(h2), Object(h1));
    EXPECT_EQ(Object(h2)->mValue, 7); // read once
    EXPECT_EQ(TestResource::sLive, live + 1);

    EXPECT_TRUE(h2.Reload());
    EXPECT_EQ(Object(h1)->mValue, 8);
    EXPECT_EQ(TestResource::sLive, live + 1);

    // Reading another file for the record names the object after the record.
    ASSERT_TRUE(w.WriteResource("other.tres", 9));
    EXPECT_TRUE(h1.Reload("other.tres"));
    EXPECT_EQ(Object(h1)->mValue, 9);
    EXPECT_EQ(Object(h1)->mText, "a.tres");
    EXPECT_EQ(cvtest::gResourceCalls.mSetObjectName, 1);
}

// A missing file and a damaged one both fail the record, which is not read again on demand; Reload
// tries again. Neither leaves an object behind; only a found file counts as located.
TEST(Handle, FailedLoadIsNotRetriedBeforeReload) {
    CacheWorld w;
    w.mTemp.WriteFile("game/damaged.tres", "no stream here");
    for (const char* name : {"missing.tres", "damaged.tres"}) {
        const int live = TestResource::sLive;
        Handle<TestResource> h{String(name)};
        EXPECT_EQ(Object(h), nullptr) << name;
        CacheRecord* r = h.GetHandleObjectInfo();
        EXPECT_TRUE(r->HasFlags(CacheRecord::eObjInfo_LoadFailed)) << name;
        EXPECT_FALSE(r->HasFlags(CacheRecord::eObjInfo_Loaded | CacheRecord::eObjInfo_Located)) << name;
        EXPECT_FALSE(h.IsLoaded()) << name;
        EXPECT_EQ(ConsoleBase::Get().GetLastLine().mChannel, "Cache") << name;
        EXPECT_EQ(ConsoleBase::Get().GetLastLine().mLevel, eConsoleNotice) << name;
        EXPECT_EQ(TestResource::sLive, live) << name;

        ASSERT_TRUE(w.WriteResource(name, 3));
        EXPECT_EQ(Object(h), nullptr) << name;
        EXPECT_TRUE(h.Reload()) << name;
        ASSERT_NE(Object(h), nullptr) << name;
        EXPECT_EQ(Object(h)->mValue, 3) << name;
    }
}

// Names from data cannot leave the mounted folders: absolute names, ".." segments, drive prefixes and
// zero bytes load nothing and say so; dots inside a file name are harmless.
TEST(Handle, OnlyBareNamesLoad) {
    CacheWorld w;
    ASSERT_TRUE(w.WriteResource("a..b.tres", 5));
    struct Case {
        std::string name;
        bool loads;
    };
    const Case cases[] = {
        {"../game/a..b.tres", false}, {"sub\\..\\a..b.tres", false},
        {"/tmp/a..b.tres", false},    {"\\a..b.tres", false},
        {"C:a..b.tres", false},       {std::string("a..b.tres\0.tres", 15), false},
        {"a..b.tres", true},
    };
    for (const Case& c : cases) {
        Handle<TestResource> h{String(std::string_view(c.name))};
        ASSERT_NE(h.GetHandleObjectInfo(), w.mCache.GetNullObject()) << c.name;
        EXPECT_EQ(Object(h) != nullptr, c.loads) << c.name;
        if (!c.loads) {
            EXPECT_TRUE(h.GetHandleObjectInfo()->HasFlags(CacheRecord::eObjInfo_LoadFailed)) << c.name;
            EXPECT_EQ(ConsoleBase::Get().GetLastLine().mLevel, eConsoleError) << c.name;
            EXPECT_FALSE(h.GetHandleObjectInfo()->Locate()) << c.name;
        }
    }
}

// Locating asks whether the file exists without loading it; a resource not found fails its record.
TEST(Handle, Locate) {
    CacheWorld w;
    ASSERT_TRUE(w.WriteResource("here.tres", 1));
    struct Case {
        const char* name;
        bool found;
    };
    const Case cases[] = {
        {"here.tres", true}, {"HERE.TRES", true}, {"her?.tres", false}, {"gone.tres", false}};
    for (const Case& c : cases) {
        CacheRecord* r = w.mCache.FindOrCreate(c.name, nullptr);
        EXPECT_EQ(r->Locate(), c.found) << c.name;
        EXPECT_EQ(r->HasFlags(CacheRecord::eObjInfo_Located), c.found) << c.name;
        EXPECT_EQ(r->HasFlags(CacheRecord::eObjInfo_LoadFailed), !c.found) << c.name;
        EXPECT_EQ(r->mpObject, nullptr) << c.name;
    }
    EXPECT_FALSE(w.mCache.GetNullObject()->Locate());
}

// A record made outside the cache needs no load: it answers true with or without an object.
TEST(Handle, RecordOutsideTheCacheNeverLoads) {
    CacheWorld w;
    TestResource own;
    CacheRecord* with =
        CacheRecord::Create("own.tres", GetMetaClassDescription<cvtest::TestResource>(), &own);
    CacheRecord* without =
        CacheRecord::Create("none.tres", GetMetaClassDescription<cvtest::TestResource>(), nullptr);
    Handle<TestResource> a(with), b(without);
    EXPECT_TRUE(with->EnsureLoaded(String()));
    EXPECT_TRUE(without->EnsureLoaded(String()));
    EXPECT_EQ(a.GetObject(), &own);
    EXPECT_EQ(b.GetObject(), nullptr);
    EXPECT_TRUE(a.IsLoaded());
    EXPECT_EQ(without->mFlags & CacheRecord::kLocateStateFlags, 0u);
}

// Unloading a record outside the cache (an in-memory object, a set's own record) refuses: its object is
// its maker's, and nothing could load it again.
TEST(Handle, UnloadRefusesARecordOutsideTheCache) {
    CacheWorld w;
    const int live = TestResource::sLive;
    auto* const own = new TestResource;
    own->mValue = 3;
    const Handle<TestResource> made = Handle<TestResource>::CreateForObject(
        String("made.tres"), GetMetaClassDescription<cvtest::TestResource>(), own);
    CacheRecord* const record = made.GetHandleObjectInfo();
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(record->Unload());
    EXPECT_FALSE(w.mCache.UnloadObject(record));
    EXPECT_EQ(record->mpObject, own);
    EXPECT_EQ(made.GetObject(), own);
    EXPECT_EQ(TestResource::sLive, live + 1);
    EXPECT_EQ(own->mValue, 3);
    delete own;
}

// A record the cache let go of while it was locked keeps its loaded object: an unload refuses (the
// handles still holding it could never load it again). Reloading it through a handle (a script's Revert
// after ResourceDelete) loads nothing, leaves the object where it is and still owned by the record, so it
// goes with the record instead of outliving it.
TEST(Handle, ReloadOfARecordTheCacheLetGoKeepsItsObject) {
    CacheWorld w;
    const int live = TestResource::sLive;
    ASSERT_TRUE(w.WriteResource("kept.tres", 7));
    {
        Handle<TestResource> h(String("kept.tres"));
        CacheRecord* const record = h.GetHandleObjectInfo();
        {
            const HandleLock<TestResource> lock(record);
            ASSERT_NE(lock.GetObject(), nullptr);
            ASSERT_TRUE(w.mCache.RemoveObject(record));
        }
        ASSERT_FALSE(record->HasFlags(CacheRecord::eObjInfo_InCache));
        ASSERT_EQ(TestResource::sLive, live + 1);
        EXPECT_FALSE(record->Unload());
        ASSERT_EQ(TestResource::sLive, live + 1);

        EXPECT_TRUE(h.Reload());
        ASSERT_NE(Object(h), nullptr);
        EXPECT_EQ(Object(h)->mValue, 7);
        EXPECT_TRUE(h.IsLoaded());
        EXPECT_TRUE(record->HasFlags(CacheRecord::eObjInfo_Loaded));
    }
    w.mCache.FreeDeadRecords();
    EXPECT_EQ(TestResource::sLive, live);
}

// A reload refused for its name (one that would leave the mounted folders) lets the old object go:
// the failed record owns nothing, so nothing stale is handed out and nothing is lost when it goes.
TEST(Handle, RefusedReloadKeepsNoObject) {
    CacheWorld w;
    ASSERT_TRUE(w.WriteResource("keep.tres", 1));
    const int live = TestResource::sLive;
    Handle<TestResource> h(String("keep.tres"));
    ASSERT_NE(Object(h), nullptr);
    EXPECT_FALSE(h.Reload("../game/keep.tres"));
    EXPECT_TRUE(h.GetHandleObjectInfo()->HasFlags(CacheRecord::eObjInfo_LoadFailed));
    EXPECT_EQ(h.GetHandleObjectInfo()->mpObject, nullptr);
    EXPECT_EQ(Object(h), nullptr);
    EXPECT_EQ(TestResource::sLive, live);
}

// Handles compare by their objects when both records have one, else by record; they order by name.
TEST(Handle, EqualityAndOrder) {
    CacheWorld w;
    TestResource shared;
    CacheRecord* r1 =
        CacheRecord::Create("one.tres", GetMetaClassDescription<cvtest::TestResource>(), &shared);
    CacheRecord* r2 =
        CacheRecord::Create("two.tres", GetMetaClassDescription<cvtest::TestResource>(), &shared);
    CacheRecord* r3 =
        CacheRecord::Create("three.tres", GetMetaClassDescription<cvtest::TestResource>(), nullptr);
    CacheRecord* r4 =
        CacheRecord::Create("four.tres", GetMetaClassDescription<cvtest::TestResource>(), nullptr);
    HandleBase h1(r1), h2(r2), h3(r3), h3b(r3), h4(r4), none;
    EXPECT_TRUE(h1 == h2);  // different records, same object
    EXPECT_FALSE(h3 == h4); // no objects: by identity
    EXPECT_TRUE(h3 == h3b);
    EXPECT_FALSE(h1 == h3);
    EXPECT_FALSE(h1 == none);
    EXPECT_TRUE(none == HandleBase());
    EXPECT_TRUE(none < h4);
    EXPECT_TRUE(h4 < h1);
    EXPECT_FALSE(h1 < h1);
}

// The first lock runs the type's lock operation once and the last unlock its unlock once for each object
// it locked; an object loaded into a locked record is locked as it arrives (the one it replaced stays
// alive, locked, until that last unlock); a locked record is never unloaded.
TEST(Handle, LocksRunTheTypesOperationsOnce) {
    CacheWorld w;
    ASSERT_TRUE(w.WriteResource("lock.tres", 1));
    Handle<TestResource> h(String("lock.tres"));
    ASSERT_NE(h.GetObject(), nullptr);
    {
        HandleLock<TestResource> a(h.GetHandleObjectInfo());
        HandleLock<TestResource> b(a);
        EXPECT_EQ(h.GetHandleObjectInfo()->mLockCount, 2);
        EXPECT_EQ(cvtest::gResourceCalls.mLocks, 1);
        EXPECT_FALSE(h.GetHandleObjectInfo()->Unload());
        EXPECT_TRUE(h.Reload()); // the new object arrives in a locked record
        EXPECT_EQ(cvtest::gResourceCalls.mLocks, 2);
        EXPECT_EQ(cvtest::gResourceCalls.mUnlocks, 0);
    }
    EXPECT_EQ(h.GetHandleObjectInfo()->mLockCount, 0);
    EXPECT_EQ(cvtest::gResourceCalls.mUnlocks, 2);
}

// A lock goes with its record whichever way the handle lets go of it or takes another: a lock left
// behind would keep the object from ever being unloaded.
TEST(Handle, LockFollowsItsRecord) {
    CacheWorld w;
    CacheRecord* a = w.mCache.AddObject("la.tres", nullptr, GetMetaClassDescription<cvtest::TestResource>());
    CacheRecord* b = w.mCache.AddObject("lb.tres", nullptr, GetMetaClassDescription<cvtest::TestResource>());
    HandleLock<TestResource> lock(a);
    lock.SetObject(b);
    EXPECT_EQ(a->mLockCount, 0);
    EXPECT_EQ(b->mLockCount, 1);
    lock.AssignInfo(a);
    EXPECT_EQ(b->mLockCount, 0);
    EXPECT_EQ(a->mLockCount, 1);
    lock.SetObjectByName("LB.tres", GetMetaClassDescription<cvtest::TestResource>());
    EXPECT_EQ(lock.GetHandleObjectInfo(), b);
    EXPECT_EQ(a->mLockCount, 0);
    EXPECT_EQ(b->mLockCount, 1);
    lock.AssignPtr(Ptr<CacheRecord>(a));
    EXPECT_EQ(b->mLockCount, 0);
    EXPECT_EQ(a->mLockCount, 1);
    lock.Clear();
    EXPECT_TRUE(lock.IsEmpty());
    EXPECT_EQ(a->mLockCount, 0);
    lock.SetObjectInfo(b);
    lock.Release();
    EXPECT_EQ(b->mLockCount, 0);
    EXPECT_EQ(a->mHandleCount, 1);
    EXPECT_EQ(b->mHandleCount, 1);
}

// Unloading refuses a locked record, one drawn in the current render pass, and a non-purgeable, pending
// or failed one; an unloaded record stays registered and its next use loads it again.
TEST(Handle, UnloadRefusalsAndReloadOnNextUse) {
    CacheWorld w;
    ASSERT_TRUE(w.WriteResource("u.tres", 4));
    enum What { kPlain, kLocked, kDrawn, kNonPurgeable, kPending, kFailed };
    struct Case {
        What what;
        bool unloads;
    };
    const Case cases[] = {{kPlain, true},         {kLocked, false},  {kDrawn, false},
                          {kNonPurgeable, false}, {kPending, false}, {kFailed, false}};
    for (const Case& c : cases) {
        Handle<TestResource> h(String(c.what == kFailed ? "nothing.tres" : "u.tres"));
        CacheRecord* r = h.GetHandleObjectInfo();
        r->mFlags &= ~uint32_t(CacheRecord::eObjInfo_NonPurgeable);
        if (c.what != kPending)
            h.GetObject();
        HandleLock<TestResource> lock(c.what == kLocked ? r : nullptr);
        if (c.what == kDrawn)
            r->mLastRenderFrame = GetRenderPassCounter();
        if (c.what == kNonPurgeable)
            r->SetNonPurgeable(true);
        EXPECT_EQ(r->Unload(), c.unloads) << c.what;
        if (c.unloads) {
            EXPECT_EQ(r->mpObject, nullptr);
            EXPECT_TRUE(r->HasFlags(CacheRecord::eObjInfo_Unloaded | CacheRecord::eObjInfo_LoadPending));
            EXPECT_TRUE(r->HasFlags(CacheRecord::eObjInfo_InCache));
            ASSERT_NE(h.GetObject(), nullptr);
            EXPECT_EQ(h.GetObject()->mValue, 4);
        }
        r->mLastRenderFrame = CacheRecord::kNeverRendered;
        r->SetNonPurgeable(false);
        r->Unload();
    }
}

// Saving writes the object back under its name; the preference set's record goes through the engine's
// preference writer instead; a record no folder holds cannot be saved.
TEST(Handle, SaveObject) {
    CacheWorld w;
    ASSERT_TRUE(w.WriteResource("save.tres", 1));
    Handle<TestResource> h(String("save.tres"));
    h.GetObject()->mValue = 42;
    EXPECT_TRUE(h.SaveObject());
    EXPECT_TRUE(h.Reload());
    EXPECT_EQ(h.GetObject()->mValue, 42);

    static CacheRecord* prefs;
    static int saves;
    prefs = h.GetHandleObjectInfo();
    saves = 0;
    SetPreferenceCalls({[] { return prefs; }, [](bool) { return ++saves > 0; }});
    EXPECT_TRUE(h.SaveObject());
    EXPECT_EQ(saves, 1);
    SetPreferenceCalls({});

    CacheRecord* own =
        CacheRecord::Create("unsaved.tres", GetMetaClassDescription<cvtest::TestResource>(), h.GetObject());
    HandleBase outside(own);
    EXPECT_FALSE(outside.SaveObject());
    EXPECT_EQ(ConsoleBase::Get().GetLastLine().mChannel, "FileSystem");
    EXPECT_FALSE(HandleBase().SaveObject());

    // A name that would leave the mounted folders writes nothing, even for an object at hand.
    CacheRecord* escaping =
        CacheRecord::Create("../escape.tres", GetMetaClassDescription<cvtest::TestResource>(), h.GetObject());
    HandleBase escape(escaping);
    EXPECT_FALSE(escape.SaveObject());
    EXPECT_EQ(ConsoleBase::Get().GetLastLine().mLevel, eConsoleError);
    EXPECT_EQ(w.mTemp.ReadFile("escape.tres"), "");
}

// A save whose object cannot be serialised fails, and the file it would have replaced stays as it was.
TEST(Handle, SaveThatCannotSerializeKeepsTheFile) {
    CacheWorld w;
    w.mTemp.WriteFile("game/keep.tunw", "old bytes");
    MetaClassDescription* const type = GetMetaClassDescription<cvtest::UnwritableResource>();
    HandleObjectInfo* const record = w.mCache.AddObject("keep.tunw", type->New(), type);
    ASSERT_TRUE(record->HasFlags(CacheRecord::eObjInfo_InCache));
    EXPECT_FALSE(HandleBase(record).SaveObject());
    EXPECT_EQ(w.mTemp.ReadFile("game/keep.tunw"), "old bytes");
}

// A Ptr to a record holds it like a handle does.
TEST(Handle, PtrHoldsTheRecord) {
    CacheWorld w;
    CacheRecord* r = w.mCache.AddObject("ptr.tres", nullptr, GetMetaClassDescription<cvtest::TestResource>());
    {
        Ptr<CacheRecord> p(r);
        EXPECT_EQ(r->mHandleCount, 2);
        HandleBase h(p);
        EXPECT_EQ(r->mHandleCount, 3);
        h.AssignPtr(Ptr<CacheRecord>());
        EXPECT_TRUE(h.IsEmpty());
    }
    EXPECT_EQ(r->mHandleCount, 1);
}
