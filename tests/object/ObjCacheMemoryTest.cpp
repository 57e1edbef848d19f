// The object cache under memory pressure: the order of evictions, what is never evicted, the memory
// check's rate limit and attempts, unloading by type, and flushing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/object/CacheTestSupport.h"

using cvtest::CacheWorld;
using cvtest::SkipFrames;

namespace {

using CacheRecord = HandleObjectInfo;
constexpr int32_t kMB = 1024 * 1024;

int gCollections = 0;
void CountCollection() {
    ++gCollections;
}

std::vector<std::string> Unloaded(const std::vector<CacheRecord*>& records) {
    std::vector<std::string> names;
    for (const CacheRecord* r : records)
        if (!r->mpObject)
            names.push_back(r->mObjectName.StdString());
    return names;
}

} // namespace

// Within one frame the largest goes first; a record used earlier goes before any used later; records
// used in the current or the previous frame stay unless forced.
TEST(ObjCacheMemory, EvictionOrder) {
    CacheWorld w;
    CacheRecord* old = w.AddTexture("old.ttex", 1 * kMB);
    SkipFrames(1);
    CacheRecord* small = w.AddTexture("small.ttex", 2 * kMB);
    CacheRecord* large = w.AddTexture("large.ttex", 8 * kMB);
    CacheRecord* middle = w.AddTexture("middle.ttex", 4 * kMB);
    for (CacheRecord* r : {small, large, middle})
        r->StampLastUsed();
    old->mLastUsedFrame = small->mLastUsedFrame - 2;
    const std::vector<CacheRecord*> all = {old, small, large, middle};
    // Held elsewhere, the records are unloaded but stay registered.
    const std::vector<HandleBase> holders(all.begin(), all.end());

    // Used in this frame: no candidate without force.
    EXPECT_EQ(w.mCache.SortUnloadCandidates(nullptr, false), 1); // only "old"
    SkipFrames(2);
    EXPECT_EQ(w.mCache.SortUnloadCandidates(nullptr, false), 4);
    EXPECT_EQ(CacheRecord::GetList().GetHead(), old);

    const std::vector<std::vector<std::string>> steps = {
        {"old.ttex"},
        {"old.ttex", "large.ttex"},
        {"old.ttex", "large.ttex", "middle.ttex"},
        {"old.ttex", "small.ttex", "large.ttex", "middle.ttex"},
    };
    for (const auto& expected : steps) {
        w.mCache.UnloadToFree(1, -1, nullptr, false); // one byte: exactly one eviction
        EXPECT_EQ(Unloaded(all), expected);
    }
}

// Forcing makes records used just now candidates too; locked, non-purgeable, drawn and object-less
// records never are.
TEST(ObjCacheMemory, NeverCandidates) {
    CacheWorld w;
    CacheRecord* fresh = w.AddTexture("fresh.ttex", kMB);
    CacheRecord* locked = w.AddTexture("locked.ttex", kMB);
    CacheRecord* pinned = w.AddTexture("pinned.ttex", kMB);
    CacheRecord* drawn = w.AddTexture("drawn.ttex", kMB);
    CacheRecord* empty =
        w.mCache.AddObject("empty.ttex", nullptr, GetMetaClassDescription<cvtest::TestTexture>());
    HandleLock<cvtest::TestTexture> lock(locked);
    pinned->SetNonPurgeable(true);
    for (CacheRecord* r : {fresh, locked, pinned, drawn, empty})
        r->StampLastUsed();
    drawn->mLastRenderFrame = GetRenderPassCounter();

    EXPECT_EQ(w.mCache.SortUnloadCandidates(nullptr, false), 0);
    EXPECT_FALSE(w.mCache.UnloadToFree(uint64_t(1) << 40, -1, nullptr, false));
    EXPECT_NE(fresh->mpObject, nullptr);
    EXPECT_EQ(w.mCache.SortUnloadCandidates(nullptr, true), 1);
    w.mCache.UnloadToFree(uint64_t(1) << 40, -1, nullptr, true);
    EXPECT_FALSE(w.mCache.ExistObject("fresh.ttex")); // held by the cache alone: removed
    for (CacheRecord* r : {locked, pinned, drawn})
        EXPECT_NE(r->mpObject, nullptr) << r->mObjectName;
    EXPECT_TRUE(w.mCache.ExistObject("empty.ttex"));
}

// With 20 MB free the check acts at most once per 5 seconds (the first call only starts the clock),
// collects script garbage, and unloads 64 MB per attempt until 64 MB are free.
TEST(ObjCacheMemory, CheckMemoryRateLimit) {
    CacheWorld w;
    gCollections = 0;
    SetScriptHostCalls({&CountCollection, nullptr});
    // A little over 16 MB: four make the 64 MB of one attempt whatever the heap does meanwhile.
    constexpr int32_t kTextureBytes = 16 * kMB + 256 * 1024;
    std::vector<CacheRecord*> textures;
    for (int i = 0; i < 12; ++i)
        textures.push_back(w.AddTexture(("t" + std::to_string(i) + ".ttex").c_str(), kTextureBytes));
    for (CacheRecord* r : textures)
        r->StampLastUsed();
    const std::vector<HandleBase> holders(textures.begin(), textures.end());
    SkipFrames(2);
    w.SetFreeMemory(20 * kMB);

    struct Step {
        double time;
        int collections; // after the check at that time
    };
    const Step steps[] = {{0.0, 0}, {4.9, 0}, {5.1, 1}, {6.0, 1}, {10.0, 1}, {10.2, 2}, {20.0, 3}};
    for (const Step& s : steps) {
        cvtest::gCacheNow = s.time;
        w.SetFreeMemory(20 * kMB);
        w.mCache.CheckMemory();
        EXPECT_EQ(gCollections, s.collections) << s.time;
        if (gCollections > 0 && s.time == 5.1) {
            // 64 MB unloaded from 20 MB free: four textures went, in one attempt.
            EXPECT_EQ(Unloaded(textures).size(), 4u);
            EXPECT_GE(ObjCacheManager::GetFreeMemory(), 84 * kMB);
        }
    }
    SetScriptHostCalls({});
}

int gReleases = 0;
int64_t gReleaseBytes = 0;
int64_t gReleasedTotal = 0;
void ReleaseRenderTargets(int32_t minFramesUnused) {
    EXPECT_EQ(minFramesUnused, 1);
    ++gReleases;
    ModifyGraphicsMemoryInUse(-gReleaseBytes);
    gReleasedTotal += gReleaseBytes;
}

// Each unload attempt first releases pooled render targets. The check ends when an attempt frees
// nothing, and after 30 attempts that each free too little.
TEST(ObjCacheMemory, CheckMemoryAttempts) {
    struct Case {
        int textures;         // 1 MB each, unused
        int64_t releaseBytes; // freed by each render-target release
        int attempts;
    };
    const Case cases[] = {
        {0, 0, 1},    // nothing to unload: the first attempt changes nothing
        {40, 0, 2},   // 40 MB go in the first attempt, the second finds nothing
        {0, kMB, 30}, // each attempt frees 1 MB: never enough, always something
    };
    SetPooledRenderTargetRelease(&ReleaseRenderTargets);
    for (const Case& c : cases) {
        CacheWorld w;
        gReleases = 0;
        gReleaseBytes = c.releaseBytes;
        gReleasedTotal = 0;
        for (int i = 0; i < c.textures; ++i)
            w.AddTexture(("s" + std::to_string(i) + ".ttex").c_str(), kMB);
        SkipFrames(2);
        w.SetFreeMemory(4 * kMB);
        w.mCache.CheckMemory();
        cvtest::gCacheNow = 6.0;
        w.mCache.CheckMemory();
        EXPECT_EQ(gReleases, c.attempts) << c.textures << " " << c.releaseBytes;
        EXPECT_EQ(w.mCache.GetObjectCount(), 0);
        w.mBallast -= gReleasedTotal;
    }
    SetPooledRenderTargetRelease(nullptr);
}

// Unloading by type touches only that type; unloading all unused removes what the cache alone holds
// and unloads what others hold; flushing repeats until nothing is left to go.
TEST(ObjCacheMemory, UnloadByTypeAndFlush) {
    CacheWorld w;
    ASSERT_TRUE(w.WriteResource("res.tres", 1));
    Handle<cvtest::TestResource> res(String("res.tres"));
    ASSERT_NE(res.GetObject(), nullptr);
    w.AddTexture("tex.ttex", kMB);
    Handle<cvtest::TestTexture> heldTex(w.AddTexture("held.ttex", kMB));

    EXPECT_EQ(w.mCache.UnloadObjectsOfType(GetMetaClassDescription<cvtest::TestTexture>()), 2);
    EXPECT_FALSE(w.mCache.ExistObject("tex.ttex"));
    EXPECT_TRUE(w.mCache.ExistObject("held.ttex"));
    EXPECT_EQ(heldTex.GetHandleObjectInfo()->mpObject, nullptr);
    EXPECT_NE(res.GetHandleObjectInfo()->mpObject, nullptr);

    EXPECT_EQ(w.mCache.UnloadAllUnused(), 1);
    EXPECT_EQ(res.GetHandleObjectInfo()->mpObject, nullptr);
    EXPECT_EQ(w.mCache.UnloadAllUnused(), 0);
    ASSERT_NE(res.GetObject(), nullptr); // the next use loads it again
    res.Clear();
    w.mCache.FlushUnused();
    EXPECT_FALSE(w.mCache.ExistObject("res.tres"));
    EXPECT_TRUE(w.mCache.ExistObject("held.ttex"));
}

// A pass counts only what went: a loaded record whose file has since gone missing is marked failed,
// refuses to unload while others hold it, and must not keep a flush going round for ever.
TEST(ObjCacheMemory, FlushEndsWhenARecordRefusesToGo) {
    CacheWorld w;
    ASSERT_TRUE(w.WriteResource("vanishing.tres", 1));
    Handle<cvtest::TestResource> h(String("vanishing.tres"));
    ASSERT_NE(h.GetObject(), nullptr);
    std::remove((w.mTemp.Path() + "/game/vanishing.tres").c_str());
    EXPECT_FALSE(h.GetHandleObjectInfo()->Locate());
    EXPECT_TRUE(
        h.GetHandleObjectInfo()->HasFlags(CacheRecord::eObjInfo_Loaded | CacheRecord::eObjInfo_LoadFailed));
    EXPECT_EQ(w.mCache.UnloadAllUnused(), 0);
    EXPECT_EQ(w.mCache.FlushUnused(), 0);
    EXPECT_NE(h.GetHandleObjectInfo()->mpObject, nullptr);
}

// Unloading frees the graphics memory the objects held, and the per-frame update frees dead records.
TEST(ObjCacheMemory, UnloadToFreeMeetsItsTarget) {
    CacheWorld w;
    const int64_t graphics = GetGraphicsMemoryInUse();
    std::vector<CacheRecord*> textures;
    for (int i = 0; i < 6; ++i)
        textures.push_back(w.AddTexture(("m" + std::to_string(i) + ".ttex").c_str(), 10 * kMB));
    EXPECT_EQ(GetGraphicsMemoryInUse(), graphics + 60 * kMB);
    SkipFrames(2);
    EXPECT_TRUE(w.mCache.UnloadToFree(25 * kMB, -1, nullptr, false));
    EXPECT_EQ(GetGraphicsMemoryInUse(), graphics + 30 * kMB);
    EXPECT_EQ(w.mCache.GetObjectCount(), 3);

    // A removed record whose last holder lets go is freed by the next per-frame update.
    Handle<cvtest::TestTexture> h(w.AddTexture("last.ttex", kMB));
    w.mCache.RemoveByHandle(h);
    const int records = CacheRecord::GetList().GetCount();
    w.mCache.Update();
    EXPECT_EQ(CacheRecord::GetList().GetCount(), records - 1);
}

// A record the cache alone holds keeps its place through its own load, though the memory check that
// starts the load prunes unreferenced records (and, short of memory, frees dead ones): the load neither
// unregisters the record it fills nor goes on in a freed one.
TEST(ObjCacheMemory, LoadKeepsARecordTheCacheAloneHolds) {
    for (const bool shortOfMemory : {false, true}) {
        CacheWorld w;
        ASSERT_TRUE(w.WriteResource("alone.tres", 5));
        w.mCache.CheckMemory();                                       // starts the memory clock
        { Handle<cvtest::TestResource> other(String("other.tres")); } // a prune is due
        if (shortOfMemory) {
            w.SetFreeMemory(4 * kMB);
            cvtest::gCacheNow = 6.0;
        }
        CacheRecord* r = w.mCache.FindOrCreate("alone.tres", nullptr);
        ASSERT_EQ(r->mHandleCount, 1);
        EXPECT_TRUE(r->EnsureLoaded(String())) << shortOfMemory;
        EXPECT_EQ(w.mCache.FindObject("alone.tres"), r) << shortOfMemory;
        ASSERT_NE(r->mpObject, nullptr) << shortOfMemory;
        EXPECT_EQ(static_cast<cvtest::TestResource*>(r->mpObject)->mValue, 5) << shortOfMemory;
        EXPECT_EQ(r->mHandleCount, 1) << shortOfMemory;
        EXPECT_FALSE(w.mCache.ExistObject("other.tres")) << shortOfMemory; // pruned as due
    }
}
