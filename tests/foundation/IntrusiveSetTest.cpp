// Intrusive sets: key order, lookup, unlinking by the node alone, copies that hold nothing, and equal keys
// kept in insertion order by the multiset.
#include "foundation/IntrusiveSet.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct TagTest {};

struct KeyInfo : IntrusiveSetHook<TagTest> {
    explicit KeyInfo(int key) : mKey(key) {}
    const int& GetKey() const { return mKey; }
    int mKey;
};

using KeySet = IntrusiveSet<int, KeyInfo, TagTest>;

std::vector<int> Keys(const KeySet& set) {
    std::vector<int> keys;
    for (const KeyInfo& k : set)
        keys.push_back(k.mKey);
    return keys;
}

TEST(IntrusiveSet, OrdersByKeyAndRefusesDuplicates) {
    KeyInfo a(5), b(1), c(3), dup(3);
    KeySet set;
    EXPECT_TRUE(set.Insert(a));
    EXPECT_TRUE(set.Insert(b));
    EXPECT_TRUE(set.Insert(c));
    EXPECT_FALSE(set.Insert(dup));
    EXPECT_FALSE(dup.IsLinked());
    EXPECT_EQ(Keys(set), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(set.GetSize(), 3);
    EXPECT_EQ(set.Find(3), &c);
    EXPECT_EQ(set.Find(4), nullptr);
}

// A walk resumes after a key whether or not that key is still present.
TEST(IntrusiveSet, FindAfter) {
    KeyInfo a(2), b(4), c(6);
    KeySet set;
    set.Insert(a);
    set.Insert(b);
    set.Insert(c);
    struct Case {
        int key;
        const KeyInfo* next;
    };
    const Case cases[] = {{0, &a}, {2, &b}, {3, &b}, {4, &c}, {6, nullptr}, {7, nullptr}};
    for (const Case& k : cases)
        EXPECT_EQ(set.FindAfter(k.key), k.next) << k.key;
}

TEST(IntrusiveSet, EraseNodeAndDestructionUnlink) {
    KeySet set;
    KeyInfo a(1), b(2);
    set.Insert(a);
    set.Insert(b);
    {
        KeyInfo temporary(3);
        set.Insert(temporary);
        EXPECT_EQ(set.GetSize(), 3);
    } // the dying node leaves the set by itself
    EXPECT_EQ(Keys(set), (std::vector<int>{1, 2}));
    KeySet::EraseNode(a);
    EXPECT_FALSE(a.IsLinked());
    EXPECT_EQ(Keys(set), (std::vector<int>{2}));
    b.Unlink();
    EXPECT_TRUE(set.IsEmpty());
    b.Unlink(); // unlinking a node in no set does nothing
}

TEST(IntrusiveSet, CopyIsEmptyAndClearFreesNothing) {
    KeySet set;
    KeyInfo a(1), b(2);
    set.Insert(a);
    set.Insert(b);
    const KeySet copy(set);
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_EQ(set.GetSize(), 2);
    set.Clear();
    EXPECT_TRUE(set.IsEmpty());
    EXPECT_FALSE(a.IsLinked());
    EXPECT_EQ(a.mKey, 1); // the objects stay their owners'
    EXPECT_TRUE(set.Insert(a));
}

// Equal keys sit in insertion order: the lower bound of a key is its oldest element, and taking that one
// out (directly or by its death) makes the next oldest the lower bound.
TEST(IntrusiveMultiSet, EqualKeysKeepInsertionOrder) {
    using MultiSet = IntrusiveMultiSet<int, KeyInfo, TagTest>;
    KeyInfo first(3), low(1), second(3), high(5), third(3);
    MultiSet set;
    for (KeyInfo* k : {&first, &low, &second, &high, &third})
        set.Insert(*k);
    std::vector<const KeyInfo*> order;
    for (const KeyInfo& k : set)
        order.push_back(&k);
    EXPECT_EQ(order, (std::vector<const KeyInfo*>{&low, &first, &second, &third, &high}));
    struct Case {
        int key;
        const KeyInfo* lower;
    };
    const Case cases[] = {{0, &low}, {1, &low}, {2, &first}, {3, &first}, {4, &high}, {6, nullptr}};
    for (const Case& c : cases)
        EXPECT_EQ(set.LowerBound(c.key), c.lower) << c.key;
    MultiSet::EraseNode(first);
    EXPECT_EQ(set.LowerBound(3), &second);
    {
        KeyInfo dying(3);
        set.Insert(dying);
        EXPECT_EQ(set.GetSize(), 5);
    }
    EXPECT_EQ(set.GetSize(), 4);
    EXPECT_EQ(set.FindAfter(3), &high);
    // Next walks equal keys in their order, then on to the next key; nothing follows the last.
    EXPECT_EQ(set.Next(second), &third);
    EXPECT_EQ(set.Next(third), &high);
    EXPECT_EQ(set.Next(high), nullptr);
}

} // namespace
