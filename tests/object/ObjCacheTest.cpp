// The object cache's registry: names without case, find-or-create, refused duplicates and renames,
// removal, name lists, the walk over buckets, pruning, freeing dead records and shutdown.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "foundation/Console.h"
#include "foundation/Set.h"
#include "foundation/SizeClassPool.h"
#include "tests/object/CacheTestSupport.h"

using cvtest::CacheWorld;
using cvtest::TestResource;

namespace {

using CacheRecord = HandleObjectInfo;

uint32_t BucketOfName(const std::string& name) {
    return String(name).LowerCopy().CRC32(true) >> 24;
}

// `count` names of the form "<stem><n>.tres" that fall into `bucket`, in name order.
std::vector<std::string> NamesInBucket(uint32_t bucket, int count, const char* stem) {
    std::vector<std::string> names;
    for (int n = 0; int(names.size()) < count; ++n) {
        const std::string name = stem + std::to_string(n) + ".tres";
        if (BucketOfName(name) == bucket)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> Walk(ObjCacheManager& cache) {
    std::vector<std::string> seen;
    for (CacheRecord* r = cache.GetFirstObject(); r != cache.GetNullObject(); r = cache.GetNextObject())
        seen.push_back(r->mObjectName.StdString());
    return seen;
}

} // namespace

// Names differing only in ASCII case find one record; the record keeps the lower-cased name.
TEST(ObjCache, NamesIgnoreCase) {
    CacheWorld w;
    CacheRecord* r = w.mCache.FindOrCreate("Music/Theme.TRES", nullptr);
    ASSERT_NE(r, w.mCache.GetNullObject());
    EXPECT_EQ(r->mObjectName, "music/theme.tres");
    for (const char* name : {"music/theme.tres", "MUSIC/THEME.TRES", "Music/Theme.tres"}) {
        EXPECT_EQ(w.mCache.FindObject(name), r) << name;
        EXPECT_TRUE(w.mCache.ExistObject(name)) << name;
    }
    EXPECT_EQ(r->GetBucketIndex(), BucketOfName("music/theme.tres"));
    EXPECT_EQ(w.mCache.FindObject("music/theme.ttex"), w.mCache.GetNullObject());
}

// Find-or-create: "" and names of no known type give the null record, an existing name asked for with
// another type gives the null record, and a new name takes the type given or its extension's.
TEST(ObjCache, FindOrCreate) {
    CacheWorld w;
    MetaClassDescription* res = GetMetaClassDescription<cvtest::TestResource>();
    MetaClassDescription* tex = GetMetaClassDescription<cvtest::TestTexture>();
    CacheRecord* existing = w.mCache.FindOrCreate("a.tres", nullptr);
    struct Case {
        const char* name;
        MetaClassDescription* type;
        CacheRecord* expect; // null: a new record of expectType
        MetaClassDescription* expectType;
    };
    CacheRecord* const null = w.mCache.GetNullObject();
    const Case cases[] = {
        {"", res, null, nullptr},
        {"", nullptr, null, nullptr},
        {"b.nothing", nullptr, null, nullptr},
        {"A.TRES", tex, null, nullptr},
        {"A.TRES", res, existing, res},
        {"a.tres", nullptr, existing, res},
        {"c.tres", nullptr, nullptr, res},
        {"d.nothing", tex, nullptr, tex},
    };
    for (const Case& c : cases) {
        const int32_t before = w.mCache.GetObjectCount();
        CacheRecord* r = w.mCache.FindOrCreate(c.name, c.type);
        if (c.expect) {
            EXPECT_EQ(r, c.expect) << c.name;
            EXPECT_EQ(w.mCache.GetObjectCount(), before) << c.name;
        } else {
            ASSERT_NE(r, null) << c.name;
            EXPECT_EQ(r->mpObjDescription, c.expectType) << c.name;
            EXPECT_TRUE(r->HasFlags(CacheRecord::eObjInfo_InCache | CacheRecord::eObjInfo_LoadPending))
                << c.name;
            EXPECT_EQ(r->mHandleCount, 1) << c.name;
            EXPECT_EQ(w.mCache.GetObjectCount(), before + 1) << c.name;
        }
    }
}

// A second record under a cached name, or a rename onto a taken name or the empty one, is refused with
// a console line and changes nothing: no record is left counted but unreachable.
TEST(ObjCache, DuplicatesAndRenamesOntoTakenNamesAreRefused) {
    CacheWorld w;
    MetaClassDescription* res = GetMetaClassDescription<cvtest::TestResource>();
    CacheRecord* first = w.mCache.AddObject("dup.tres", nullptr, res);
    CacheRecord* other = w.mCache.AddObject("other.tres", nullptr, res);
    const int32_t count = w.mCache.GetObjectCount();
    const int records = CacheRecord::GetList().GetCount();

    TestResource* object = static_cast<TestResource*>(res->New());
    EXPECT_EQ(w.mCache.AddObject("DUP.tres", object, res), w.mCache.GetNullObject());
    EXPECT_EQ(ConsoleBase::Get().GetLastLine().mChannel, "Cache");
    EXPECT_EQ(ConsoleBase::Get().GetLastLine().mLevel, eConsoleError);
    res->Delete(object); // still the caller's

    CacheRecord* loose = CacheRecord::Create("dup.tres", res, nullptr);
    EXPECT_EQ(w.mCache.Insert(loose), w.mCache.GetNullObject());
    EXPECT_FALSE(loose->HasFlags(CacheRecord::eObjInfo_InCache));
    EXPECT_EQ(w.mCache.Insert(first), w.mCache.GetNullObject()); // already registered

    EXPECT_FALSE(w.mCache.RenameObject("other.tres", "Dup.tres"));
    EXPECT_EQ(w.mCache.FindObject("other.tres"), other);
    EXPECT_EQ(w.mCache.FindObject("dup.tres"), first);
    EXPECT_FALSE(w.mCache.RenameObject("absent.tres", "new.tres"));
    // The empty name is no name: the record would be found by none and could never load again.
    ConsoleBase::Get().Clear();
    EXPECT_FALSE(w.mCache.RenameObject("other.tres", ""));
    EXPECT_EQ(ConsoleBase::Get().GetLastLine().mChannel, "Cache");
    EXPECT_EQ(w.mCache.FindObject("other.tres"), other);
    EXPECT_EQ(other->mObjectName, String("other.tres"));
    EXPECT_EQ(w.mCache.GetObjectCount(), count);
    EXPECT_EQ(CacheRecord::GetList().GetCount(), records + 1); // the loose record, the caller's

    EXPECT_TRUE(w.mCache.RenameObject("OTHER.tres", "Moved.tres"));
    EXPECT_EQ(w.mCache.FindObject("moved.tres"), other);
    EXPECT_EQ(other->GetBucketIndex(), BucketOfName("moved.tres"));
    EXPECT_FALSE(w.mCache.ExistObject("other.tres"));
    EXPECT_TRUE(other->HasFlags(CacheRecord::eObjInfo_InCache));
    EXPECT_EQ(w.mCache.GetObjectCount(), count);
}

// Removing unregisters the record and unloads its object; a holder keeps the record alive and its
// handle working; the record is freed once nobody holds it.
TEST(ObjCache, RemoveObject) {
    CacheWorld w;
    ASSERT_TRUE(w.WriteResource("r.tres", 2));
    const int live = TestResource::sLive;
    Handle<TestResource> h(String("r.tres"));
    ASSERT_NE(h.GetObject(), nullptr);
    CacheRecord* r = h.GetHandleObjectInfo();
    EXPECT_TRUE(w.mCache.RemoveObject(r));
    EXPECT_FALSE(w.mCache.RemoveObject(r));
    EXPECT_EQ(TestResource::sLive, live);
    EXPECT_FALSE(r->HasFlags(CacheRecord::eObjInfo_InCache));
    EXPECT_FALSE(w.mCache.ExistObject("r.tres"));
    EXPECT_EQ(r->mHandleCount, 1);
    EXPECT_EQ(h.GetObject(), nullptr); // no longer registered: nothing to load

    const int records = CacheRecord::GetList().GetCount();
    w.mCache.RemoveByHandle(h);
    EXPECT_TRUE(h.IsEmpty());
    EXPECT_EQ(w.mCache.FreeDeadRecords(), 1);
    EXPECT_EQ(CacheRecord::GetList().GetCount(), records - 1);
}

// Name lists: every registered name, or those matching a wildcard.
TEST(ObjCache, GetObjectNames) {
    CacheWorld w;
    for (const char* name : {"a1.tres", "a2.tres", "b1.tres", "a1.ttex"})
        w.mCache.FindOrCreate(name, nullptr);
    struct Case {
        const char* pattern;
        std::vector<String> names;
    };
    const Case cases[] = {
        {"", {"a1.tres", "a1.ttex", "a2.tres", "b1.tres"}},
        {"a*.tres", {"a1.tres", "a2.tres"}},
        {"*1.*", {"a1.tres", "a1.ttex", "b1.tres"}},
        {"?2.TRES", {"a2.tres"}},
    };
    for (const Case& c : cases) {
        Set<String> names;
        w.mCache.GetObjectNames(names, c.pattern);
        EXPECT_EQ(std::vector<String>(names.begin(), names.end()), c.names) << c.pattern;
    }
}

// The walk visits every registered record once, bucket by bucket and in name order within a bucket,
// passing over only the records whose load failed, wherever they sit in their bucket.
TEST(ObjCache, WalkVisitsEveryRecordOnce) {
    struct Case {
        const char* layout; // per bucket a run of records: 'o' fine, 'x' failed; buckets split by '|'
    };
    const Case cases[] = {{"ooo"}, {"xoo"}, {"oxo"}, {"oox"}, {"xxx|oo"}, {"x|xo|ox|o"}, {"o|x|x|o"}, {""}};
    for (const Case& c : cases) {
        CacheWorld w;
        std::vector<std::string> expected;
        std::map<std::pair<uint32_t, std::string>, bool> all;
        uint32_t bucket = 7;
        std::string runs = c.layout;
        size_t start = 0;
        while (start <= runs.size() && !runs.empty()) {
            const size_t bar = std::min(runs.find('|', start), runs.size());
            const std::string run = runs.substr(start, bar - start);
            const std::vector<std::string> names = NamesInBucket(bucket, int(run.size()), "walk");
            for (size_t i = 0; i < run.size(); ++i)
                all[{bucket, names[i]}] = run[i] == 'x';
            bucket += 31;
            start = bar + 1;
        }
        for (const auto& [key, failed] : all) {
            CacheRecord* r = w.mCache.FindOrCreate(key.second.c_str(), nullptr);
            if (failed)
                r->EnsureLoaded(String()); // no such file
            else
                expected.push_back(key.second);
        }
        EXPECT_EQ(Walk(w.mCache), expected) << c.layout;
        EXPECT_EQ(w.mCache.GetNextObject(), w.mCache.GetNullObject()) << c.layout;
    }
}

// A walk that removes each record as it visits it, and frees it at once, still visits every other
// record once: the walk resumes by name, never through the record it answered last.
TEST(ObjCache, WalkSurvivesRemovingWhatItVisits) {
    CacheWorld w;
    std::vector<std::string> expected = NamesInBucket(3, 3, "gone");
    for (const std::string& name : NamesInBucket(200, 2, "gone"))
        expected.push_back(name);
    for (const std::string& name : expected)
        w.mCache.FindOrCreate(name.c_str(), nullptr);
    std::vector<std::string> seen;
    for (CacheRecord* r = w.mCache.GetFirstObject(); r != w.mCache.GetNullObject();
         r = w.mCache.GetNextObject()) {
        seen.push_back(r->mObjectName.StdString());
        w.mCache.RemoveObject(r);
        EXPECT_EQ(w.mCache.FreeDeadRecords(), 1);
    }
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(w.mCache.GetObjectCount(), 0);
}

// A record the cache alone holds, without object, is pruned once its last handle goes; a record whose
// count reaches 0 is freed by the clean-up step, not at once.
TEST(ObjCache, PruneAndFreeDeadRecords) {
    CacheWorld w;
    const int records = CacheRecord::GetList().GetCount();
    {
        Handle<TestResource> h(String("prune.tres"));
        EXPECT_EQ(w.mCache.PruneUnreferenced(), 0);
    }
    EXPECT_EQ(w.mCache.PruneUnreferenced(), 1);
    EXPECT_FALSE(w.mCache.ExistObject("prune.tres"));
    EXPECT_EQ(CacheRecord::GetList().GetCount(), records + 1);
    EXPECT_EQ(w.mCache.FreeDeadRecords(), 1);
    EXPECT_EQ(CacheRecord::GetList().GetCount(), records);
    EXPECT_EQ(w.mCache.FreeDeadRecords(), 0);

    // A loaded record held by the cache alone stays: only the memory passes unload it.
    ASSERT_TRUE(w.WriteResource("kept.tres", 1));
    { Handle<TestResource>(String("kept.tres")).GetObject(); }
    EXPECT_EQ(w.mCache.PruneUnreferenced(), 0);
    EXPECT_TRUE(w.mCache.ExistObject("kept.tres"));
}

// Shutdown drops every record it can; records still held elsewhere outlive the cache and are freed by
// their last holder, with the object they own.
TEST(ObjCache, ShutdownLeavesHeldRecordsToTheirHolders) {
    const int live = TestResource::sLive;
    Handle<TestResource> held;
    HandleLock<TestResource> locked;
    const int records = CacheRecord::GetList().GetCount();
    {
        CacheWorld w;
        ASSERT_TRUE(w.WriteResource("held.tres", 1));
        ASSERT_TRUE(w.WriteResource("locked.tres", 2));
        held = Handle<TestResource>(String("held.tres"));
        ASSERT_NE(held.GetObject(), nullptr);
        Handle<TestResource> l(String("locked.tres"));
        locked.SetObjectInfo(l.GetHandleObjectInfo());
        ASSERT_NE(locked.GetObject(), nullptr);
        { Handle<TestResource>(String("dropped.tres")).GetObject(); }
        w.mCache.Shutdown();
        EXPECT_EQ(ObjCacheManager::Get(), nullptr);
        EXPECT_EQ(CacheRecord::GetList().GetCount(), records); // what is left, the holders keep
        EXPECT_EQ(held.GetHandleObjectInfo()->mHandleCount, 1);
        EXPECT_EQ(TestResource::sLive, live + 1); // the locked object stays; the other was flushed
    }
    held.Clear();
    locked.SetObjectInfo(nullptr);
    EXPECT_EQ(TestResource::sLive, live);
}

namespace {
// An object that holds a handle, as a scene holds its meshes.
struct HandleHolder {
    HandleBase mHeld;
};
} // namespace

template <> struct MetaTypeTable<HandleHolder> {
    static constexpr const char* kName = "struct HandleHolder";
};

namespace {
MetaClassDescription* HandleHolderType() {
    return GetMetaClassDescription<HandleHolder>();
}
} // namespace

// Records left at shutdown go one by one; destroying one's object may release the last hold on a
// record further down the list, which must not be freed under the walk.
TEST(ObjCache, ShutdownSurvivesObjectsReleasingOtherRecords) {
    const int records = CacheRecord::GetList().GetCount();
    // Every record goes back to its pool (a freed one is off limits to the address checker too).
    const SizeClassPool* pool = SizeClassPool::FindByName("HandleObjectInfo");
    const int used = pool->UsedBytes();
    {
        CacheWorld w;
        auto* holder = static_cast<HandleHolder*>(HandleHolderType()->New());
        CacheRecord* a = w.mCache.AddObject("a.hold", holder, HandleHolderType());
        CacheRecord* c =
            CacheRecord::Create("c.tres", GetMetaClassDescription<cvtest::TestResource>(), nullptr);
        holder->mHeld.SetObject(c);
        a->ModifyLockCount(1); // kept through the flush
        w.mCache.Shutdown();
    }
    EXPECT_EQ(CacheRecord::GetList().GetCount(), records);
    EXPECT_EQ(pool->UsedBytes(), used);
}
