// Property sets made at run time under a name: the cache's set of the name is reused, a new one is
// registered and kept, a name of another type is refused, and a released set is left to the unload pass.
#include <gtest/gtest.h>

#include "object/RuntimePropertySets.h"
#include "tests/object/CacheTestSupport.h"

using cvtest::CacheWorld;

// A second request for a name gives the set made by the first, with the keys written meanwhile; a new
// set carries the run-time flag (0x10) and its entry is non-purgeable.
TEST(RuntimePropertySets, ReusedByName) {
    CacheWorld w;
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
    CacheWorld w;
    HandleObjectInfo* const texture = w.AddTexture("shared.ttex", 16);
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(GetOrCreatePropertySet(String("shared.ttex")).IsEmpty());
    EXPECT_EQ(texture->mpObjDescription, GetMetaClassDescription<cvtest::TestTexture>());
}
