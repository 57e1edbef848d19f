// Runtime property sets: a name the cache does not know becomes a set made in memory, kept for good and
// found again; a name whose resource loads gives the loaded set; a known name whose file is missing gets
// a runtime set in its record; names that cannot hold a set give nothing; a released set is left to the
// unload pass.
#include <gtest/gtest.h>

#include "object/MetaIntrinsics.h"
#include "object/PropertySet.h"
#include "object/RuntimePropertySets.h"
#include "tests/object/CacheTestSupport.h"

namespace {

constexpr uint32_t kRunTimeSet = 0x10;
constexpr uint32_t kRecordNonPurgeable = 0x1;
constexpr uint32_t kRecordInCache = 0x2;
constexpr uint32_t kRecordLoadPending = 0x1000;
constexpr uint32_t kRecordLoadFailed = 0x2000;
constexpr uint32_t kRecordLoaded = 0x4000;

// Twice with one new name: the same set, made once, marked as made at run time, its record registered,
// loaded and never unloaded (an unload pass with nothing holding it leaves it).
TEST(RuntimePropertySet, NewNameGivesOneKeptRuntimeSet) {
    cvtest::CacheWorld world;
    const int32_t before = world.mCache.GetObjectCount();
    const Handle<PropertySet> first = GetOrCreatePropertySet(String("Chapter1:  DoorOpen"));
    ASSERT_NE(first.GetObject(), nullptr);
    first.GetObject()->SetKeyValue(Symbol("Inactive"), true);
    EXPECT_EQ(world.mCache.GetObjectCount(), before + 1);
    EXPECT_EQ(first.GetObject()->GetPropertyFlags() & kRunTimeSet, kRunTimeSet);
    HandleObjectInfo* const record = first.GetHandleObjectInfo();
    EXPECT_EQ(record->mFlags & (kRecordNonPurgeable | kRecordInCache | kRecordLoaded),
              kRecordNonPurgeable | kRecordInCache | kRecordLoaded);

    const Handle<PropertySet> second = GetOrCreatePropertySet(String("chapter1:  dooropen"));
    EXPECT_EQ(second.GetObject(), first.GetObject());
    EXPECT_EQ(world.mCache.GetObjectCount(), before + 1);

    PropertySet* const set = first.GetObject();
    cvtest::SkipFrames(4);
    world.mCache.UnloadAllUnused();
    EXPECT_EQ(GetOrCreatePropertySet(String("Chapter1:  DoorOpen")).GetObject(), set);
    bool inactive = false;
    EXPECT_TRUE(set->GetKeyValue(Symbol("Inactive"), inactive));
    EXPECT_TRUE(inactive);
}

// A name the cache knows and whose file exists gives the loaded set, not a runtime one; a known name
// whose file is missing gets a runtime set in place of the failed load.
TEST(RuntimePropertySet, KnownNamesLoadOrTakeARuntimeSet) {
    cvtest::CacheWorld world;
    {
        PropertySet saved;
        saved.SetKeyValue(Symbol("Lamps"), int32_t(3));
        ASSERT_TRUE(world.WriteObject("saved.prop", &saved, GetMetaClassDescription<PropertySet>()));
    }
    const Handle<PropertySet> savedName(String("saved.prop"));
    const Handle<PropertySet> missingName(String("missing.prop"));

    const Handle<PropertySet> loaded = GetOrCreatePropertySet(String("saved.prop"));
    ASSERT_NE(loaded.GetObject(), nullptr);
    int32_t lamps = 0;
    EXPECT_TRUE(loaded.GetObject()->GetKeyValue(Symbol("Lamps"), lamps));
    EXPECT_EQ(lamps, 3);
    EXPECT_EQ(loaded.GetObject()->GetPropertyFlags() & kRunTimeSet, 0u);
    EXPECT_TRUE(loaded.GetHandleObjectInfo()->HasFlags(kRecordNonPurgeable));

    const Handle<PropertySet> made = GetOrCreatePropertySet(String("missing.prop"));
    ASSERT_NE(made.GetObject(), nullptr);
    EXPECT_EQ(made.GetHandleObjectInfo(), missingName.GetHandleObjectInfo());
    EXPECT_EQ(made.GetObject()->GetPropertyFlags() & kRunTimeSet, kRunTimeSet);
    EXPECT_EQ(made.GetHandleObjectInfo()->mFlags & (kRecordLoaded | kRecordLoadFailed | kRecordLoadPending),
              kRecordLoaded);
    EXPECT_EQ(made.GetObject()->GetNumKeys(false), 0);
}

// Names that cannot hold a set: the empty name, and a name the cache holds as another type.
TEST(RuntimePropertySet, NamesThatCannotHoldASetGiveNothing) {
    cvtest::CacheWorld world;
    ASSERT_TRUE(world.WriteResource("thing.tres", 5));
    const Handle<cvtest::TestResource> thing(String("thing.tres"));
    ASSERT_NE(thing.GetObject(), nullptr);
    const int32_t before = world.mCache.GetObjectCount();
    EXPECT_TRUE(GetOrCreatePropertySet(String()).IsEmpty());
    EXPECT_TRUE(GetOrCreatePropertySet(String("thing.tres")).IsEmpty());
    EXPECT_EQ(world.mCache.GetObjectCount(), before);
    EXPECT_EQ(thing.GetObject()->mValue, 5);
}

// Without an object cache there is nowhere to keep a set.
TEST(RuntimePropertySet, NothingWithoutACache) {
    EXPECT_TRUE(GetOrCreatePropertySet(String("runtime_game_logic.prop")).IsEmpty());
}

} // namespace

// A second request for a name gives the set made by the first, with the keys written meanwhile; a new
// set carries the run-time flag (0x10) and its entry is non-purgeable.
TEST(RuntimePropertySets, ReusedByName) {
    cvtest::CacheWorld w;
    const Handle<PropertySet> first = GetOrCreatePropertySet(String("\"guard:street\" Runtime Properties"));
    ASSERT_TRUE(first.HasObject());
    EXPECT_EQ(first.GetObject()->GetPropertyFlags() & 0x10u, 0x10u);
    EXPECT_TRUE(first.GetHandleObjectInfo()->HasFlags(HandleObjectInfo::eObjInfo_NonPurgeable));
    first.GetObject()->SetKeyValue(Symbol("Health"), int32_t(7));

    const Handle<PropertySet> again = GetOrCreatePropertySet(String("\"GUARD:street\" runtime properties"));
    ASSERT_EQ(again.GetObject(), first.GetObject());
    int32_t health = 0;
    EXPECT_TRUE(again.GetObject()->GetKeyValue(Symbol("Health"), health, false));
    EXPECT_EQ(health, 7);

    // Released: purgeable and stamped unused, so the unload pass may drop it.
    ReleasePropertySet(again);
    EXPECT_FALSE(first.GetHandleObjectInfo()->HasFlags(HandleObjectInfo::eObjInfo_NonPurgeable));
    EXPECT_EQ(first.GetHandleObjectInfo()->mLastUsedFrame, 0);
}

// A name the cache holds for another resource type gives an empty handle and leaves that resource alone.
TEST(RuntimePropertySets, NameOfAnotherTypeIsRefused) {
    cvtest::CacheWorld w;
    HandleObjectInfo* const texture = w.AddTexture("shared.ttex", 16);
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(GetOrCreatePropertySet(String("shared.ttex")).IsEmpty());
    EXPECT_EQ(texture->mpObjDescription, GetMetaClassDescription<cvtest::TestTexture>());
}

// A set another part of the engine made in memory and registered under its name (the preferences, a
// mesh's properties) is the set of that name: it is handed out with its keys, not replaced by an empty
// one.
TEST(RuntimePropertySets, SetRegisteredInMemoryIsKept) {
    cvtest::CacheWorld w;
    auto* const made = new PropertySet;
    made->SetKeyValue(Symbol("Lamps"), int32_t(3));
    const Handle<PropertySet> registered(
        w.mCache.AddObject(String("story_state.prop"), made, GetMetaClassDescription<PropertySet>()));
    ASSERT_EQ(registered.GetObject(), made);

    const Handle<PropertySet> found = GetOrCreatePropertySet(String("story_state.prop"));
    EXPECT_EQ(found.GetObject(), made);
    EXPECT_EQ(registered.GetObject(), made);
    int32_t lamps = 0;
    EXPECT_TRUE(registered.GetObject()->GetKeyValue(Symbol("Lamps"), lamps));
    EXPECT_EQ(lamps, 3);
    EXPECT_TRUE(found.GetHandleObjectInfo()->HasFlags(HandleObjectInfo::eObjInfo_NonPurgeable));
    EXPECT_EQ(GetOrCreatePropertySet(String("story_state.prop")).GetObject(), made);
}
