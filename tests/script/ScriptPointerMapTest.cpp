// The script host's address map: every entry set stays found through growth and through removals of its
// neighbours in a probe run, a removal only takes the entry of the object named, and a null key is never
// kept. Checked against an ordered map under a long run of mixed operations.
#include "script/ScriptPointerMap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace {

// Addresses the map never dereferences: keys and values are only compared.
const void* PointerMapKey(uintptr_t n) {
    return reinterpret_cast<const void*>(n);
}
ScriptObject* PointerMapValue(uintptr_t n) {
    return reinterpret_cast<ScriptObject*>(n);
}

} // namespace

TEST(ScriptPointerMap, SetFindAndEraseTheNamedObjectsEntry) {
    ScriptPointerMap map;
    EXPECT_EQ(map.Find(PointerMapKey(0x1000)), nullptr);
    map.EraseIf(PointerMapKey(0x1000), PointerMapValue(1)); // nothing there: no effect
    map.Set(PointerMapKey(0x1000), PointerMapValue(1));
    map.Set(PointerMapKey(0x1010), PointerMapValue(2));
    map.Set(nullptr, PointerMapValue(3));
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(map.Find(nullptr), nullptr);
    // Set again: replaced, not added.
    map.Set(PointerMapKey(0x1000), PointerMapValue(4));
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(map.Find(PointerMapKey(0x1000)), PointerMapValue(4));
    // Another object's removal leaves the entry.
    map.EraseIf(PointerMapKey(0x1000), PointerMapValue(1));
    EXPECT_EQ(map.Find(PointerMapKey(0x1000)), PointerMapValue(4));
    map.EraseIf(PointerMapKey(0x1000), PointerMapValue(4));
    EXPECT_EQ(map.Find(PointerMapKey(0x1000)), nullptr);
    EXPECT_EQ(map.Find(PointerMapKey(0x1010)), PointerMapValue(2));
    EXPECT_EQ(map.size(), 1u);
    map.Clear();
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(map.Find(PointerMapKey(0x1010)), nullptr);
    map.Set(PointerMapKey(0x1010), PointerMapValue(5));
    EXPECT_EQ(map.Find(PointerMapKey(0x1010)), PointerMapValue(5));
}

TEST(ScriptPointerMap, MatchesAnOrderedMapUnderMixedOperations) {
    std::mt19937 random(131);
    // Keys as objects and userdata come: aligned addresses close together, so probe runs form.
    std::vector<const void*> keys;
    for (uintptr_t i = 1; i <= 3000; ++i)
        keys.push_back(PointerMapKey(0x7f0000001000 + i * 16));
    ScriptPointerMap map;
    std::map<const void*, ScriptObject*> expected;
    for (int step = 0; step < 200000; ++step) {
        const void* const key = keys[random() % keys.size()];
        ScriptObject* const value = PointerMapValue(1 + random() % 3);
        switch (random() % 3) {
        case 0:
            map.Set(key, value);
            expected[key] = value;
            break;
        case 1: {
            map.EraseIf(key, value);
            const auto found = expected.find(key);
            if (found != expected.end() && found->second == value)
                expected.erase(found);
            break;
        }
        default: {
            const auto found = expected.find(key);
            ASSERT_EQ(map.Find(key), found == expected.end() ? nullptr : found->second) << step;
            break;
        }
        }
        ASSERT_EQ(map.size(), expected.size()) << step;
    }
    for (const void* key : keys) {
        const auto found = expected.find(key);
        ASSERT_EQ(map.Find(key), found == expected.end() ? nullptr : found->second);
    }
    size_t visited = 0;
    map.ForEach([&](const void* key, ScriptObject* value) {
        ++visited;
        EXPECT_EQ(expected.at(key), value);
    });
    EXPECT_EQ(visited, expected.size());
}
