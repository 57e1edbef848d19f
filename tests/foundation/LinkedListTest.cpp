// Intrusive lists: links, counts and removal, with an object that sits in two lists at once.
#include "foundation/LinkedList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Each ListNode base carries its own mpPrev and mpNext, told apart by the hook number, so one Item
// can be linked into a hook 0 list and a hook 1 list at the same time.
struct Item : ListNode<Item, 0>, ListNode<Item, 1> {
    explicit Item(int id) : mId(id) {}
    // Virtual so that deleting a derived element through an Item pointer also runs the derived
    // destructor, which the DeleteAll test counts on.
    virtual ~Item() = default;
    int mId;
};

template <int N> std::vector<int> Forward(const LinkedList<Item, N>& list) {
    std::vector<int> ids;
    for (Item* i = list.GetHead(); i; i = LinkedList<Item, N>::GetNext(i))
        ids.push_back(i->mId);
    return ids;
}
// Follows only the previous links from the tail, so it catches a wrong mpPrev that Forward would
// walk past.
template <int N> std::vector<int> Backward(const LinkedList<Item, N>& list) {
    std::vector<int> ids;
    for (Item* i = list.GetTail(); i; i = LinkedList<Item, N>::GetPrev(i))
        ids.push_back(i->mId);
    return ids;
}

TEST(LinkedList, PushAndInsertKeepBothDirectionsConsistent) {
    Item a(1), b(2), c(3), d(4), e(5);
    LinkedList<Item, 0> list;
    list.PushTail(&b);
    list.PushHead(&a);
    list.PushTail(&d);
    list.InsertBefore(&d, &c);      // in the middle
    list.InsertBefore(nullptr, &e); // null position: at the tail
    EXPECT_EQ(Forward(list), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(Backward(list), (std::vector<int>{5, 4, 3, 2, 1}));
    EXPECT_EQ(list.GetCount(), 5);
    Item f(0);
    list.InsertBefore(&a, &f); // before the head: the new head
    EXPECT_EQ(list.GetHead(), &f);
    EXPECT_EQ(Backward(list).back(), 0);
    // f is declared after the list and so is destroyed before it; popping everything first means
    // the list holds no dead item when it goes.
    while (list.PopHead()) {
    }
}

TEST(LinkedList, RemoveCases) {
    struct Case {
        const char* what;
        int removeIndex;
        std::vector<int> rest;
    };
    const Case cases[] = {
        {"head", 0, {2, 3}},
        {"middle", 1, {1, 3}},
        {"tail", 2, {1, 2}},
    };
    for (const Case& c : cases) {
        Item items[] = {Item(1), Item(2), Item(3)};
        LinkedList<Item, 0> list;
        for (Item& i : items)
            list.PushTail(&i);
        Item& gone = items[c.removeIndex];
        EXPECT_TRUE(list.Remove(&gone)) << c.what;
        EXPECT_EQ(Forward(list), c.rest) << c.what;
        // The expected backward walk is derived from the forward one: with the head removed, {2,
        // 3} becomes {3, 2}.
        std::vector<int> reversed(c.rest.rbegin(), c.rest.rend());
        EXPECT_EQ(Backward(list), reversed) << c.what;
        EXPECT_EQ(list.GetCount(), 2) << c.what;
        using Links = ListNode<Item, 0>;
        // Item inherits two mpPrev members, so the name must be qualified by the hook 0 base or it
        // is ambiguous.
        EXPECT_EQ(gone.Links::mpPrev, nullptr) << c.what;
        EXPECT_EQ(gone.Links::mpNext, nullptr) << c.what;
        // Removing an unlinked item reports false and must leave the count at 2, not lower it to
        // 1.
        EXPECT_FALSE(list.Remove(&gone)) << c.what << ": second removal";
        EXPECT_EQ(list.GetCount(), 2) << c.what;
        while (list.PopHead()) {
        }
    }
}

TEST(LinkedList, RemovingTheOnlyElementEmptiesTheList) {
    Item a(1);
    LinkedList<Item, 0> list;
    list.PushHead(&a);
    EXPECT_TRUE(list.Remove(&a));
    EXPECT_EQ(list.GetHead(), nullptr);
    EXPECT_EQ(list.GetTail(), nullptr);
    EXPECT_EQ(list.GetCount(), 0);
    // A sole element has null links even while listed, so null links alone cannot tell a member
    // from an item already removed.
    EXPECT_FALSE(list.Remove(&a));
}

// The hook number selects the links: one object in two lists in different orders.
TEST(LinkedList, OneObjectInTwoListsThroughTwoHooks) {
    Item a(1), b(2);
    LinkedList<Item, 0> first;
    LinkedList<Item, 1> second;
    first.PushTail(&a);
    first.PushTail(&b);
    second.PushTail(&b);
    second.PushTail(&a);
    EXPECT_EQ(Forward(first), (std::vector<int>{1, 2}));
    EXPECT_EQ(Forward(second), (std::vector<int>{2, 1}));
    EXPECT_TRUE(second.Remove(&b));
    EXPECT_EQ(Forward(first), (std::vector<int>{1, 2}));
    EXPECT_EQ(Forward(second), (std::vector<int>{1}));
    while (first.PopHead()) {
    }
    while (second.PopHead()) {
    }
}

TEST(LinkedList, DeleteAllDeletesEveryElement) {
    // Static because a local class cannot use an automatic variable of the enclosing function; it
    // therefore keeps its value between runs and is zeroed below.
    static int deleted = 0;
    struct Counted : Item {
        using Item::Item;
        ~Counted() override { ++deleted; }
    };
    deleted = 0;
    LinkedList<Item, 0> list;
    for (int i = 0; i < 3; ++i)
        list.PushTail(new Counted(i));
    list.DeleteAll();
    EXPECT_EQ(deleted, 3);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetHead(), nullptr);
}

} // namespace
