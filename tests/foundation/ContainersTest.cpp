// The engine containers through ContainerInterface: growth, copies, element access, iteration,
// removal and clearing, with a table per container kind.
#include "foundation/DArray.h"
#include "foundation/DCArray.h"
#include "foundation/Deque.h"
#include "foundation/List.h"
#include "foundation/Map.h"
#include "foundation/SArray.h"
#include "foundation/Set.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "foundation/Ptr.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// Counts live objects so that a missed construction or destruction shows.
struct Tracked {
    static int sLive;
    Tracked() : mValue(-1) { ++sLive; }
    explicit Tracked(int v) : mValue(v) { ++sLive; }
    Tracked(const Tracked& o) : mValue(o.mValue) { ++sLive; }
    Tracked& operator=(const Tracked&) = default;
    ~Tracked() { --sLive; }
    int mValue;
};
int Tracked::sLive = 0;

std::vector<int> Ints(ContainerInterface& c) {
    std::vector<int> out;
    for (int i = 0; i < c.GetNumElements(); ++i)
        out.push_back(*static_cast<const int*>(c.GetElement(i)));
    return out;
}

// One row per container kind, each holding ints and filled through the interface.
struct Kind {
    const char* name;
    std::function<std::unique_ptr<ContainerInterface>()> make;
    bool keyed;
};
void Fill(ContainerInterface& c, std::initializer_list<int> values) {
    for (int v : values)
        c.AddElement(c.GetNumElements(), &v, &v, nullptr); // maps take the value as the key too
}
const std::vector<Kind>& Kinds() {
    static const std::vector<Kind> kinds = {
        {"DCArray", [] { return std::make_unique<DCArray<int>>(); }, false},
        {"List", [] { return std::make_unique<List<int>>(); }, false},
        {"Set", [] { return std::make_unique<Set<int>>(); }, false},
        {"Map", [] { return std::make_unique<Map<int, int>>(); }, true},
        {"Deque", [] { return std::make_unique<Deque<int>>(); }, false},
    };
    return kinds;
}
// A container of the named kind holding 3, 1, 2 (sets and maps: 1, 2, 3).
std::unique_ptr<ContainerInterface> MakeFilled(const char* kind) {
    for (const Kind& k : Kinds()) {
        if (std::string(k.name) == kind) {
            auto c = k.make();
            Fill(*c, {3, 1, 2});
            return c;
        }
    }
    ADD_FAILURE() << "no container kind " << kind;
    return nullptr;
}

TEST(Containers, EmptyContainersAnswerNullAndRemoveNothing) {
    for (const Kind& k : Kinds()) {
        auto c = k.make();
        EXPECT_EQ(c->GetNumElements(), 0) << k.name;
        EXPECT_EQ(c->GetElement(0), nullptr) << k.name;
        EXPECT_EQ(c->GetElement(-1), nullptr) << k.name;
        EXPECT_EQ(c->GetKey(0), nullptr) << k.name;
        EXPECT_TRUE(c->GetElementName(0).empty() || !k.keyed) << k.name;
        c->RemoveElement(0);
        EXPECT_EQ(c->GetNumElements(), 0) << k.name;
        EXPECT_EQ(c->IsKeyed(), k.keyed) << k.name;
        EXPECT_TRUE(c->IsContainer()) << k.name;
        ContainerIterator it;
        c->IteratorBegin(&it);
        EXPECT_TRUE(c->IteratorIsAtEnd(&it)) << k.name;
        EXPECT_FALSE(c->IteratorNext(&it)) << k.name;
        EXPECT_EQ(c->IteratorGetElement(&it), nullptr) << k.name;
    }
}

// A generic clear that leaves elements behind would keep stale data in reused objects.
TEST(Containers, ClearElementsEmptiesEveryKind) {
    for (const Kind& k : Kinds()) {
        auto c = k.make();
        Fill(*c, {3, 1, 2});
        ASSERT_EQ(c->GetNumElements(), 3) << k.name;
        c->ClearElements();
        EXPECT_EQ(c->GetNumElements(), 0) << k.name;
        EXPECT_EQ(c->GetElement(0), nullptr) << k.name;
        Fill(*c, {5});
        EXPECT_EQ(Ints(*c), std::vector<int>{5}) << k.name;
    }
}

TEST(Containers, ElementAccessAndIterationOrder) {
    struct Row {
        const char* kind;
        std::vector<int> expected; // after filling 3, 1, 2
    };
    const Row rows[] = {
        {"DCArray", {3, 1, 2}}, {"List", {3, 1, 2}},  {"Set", {1, 2, 3}},
        {"Map", {1, 2, 3}},     {"Deque", {3, 1, 2}},
    };
    for (const Kind& k : Kinds()) {
        const Row* row = nullptr;
        for (const Row& r : rows)
            if (std::string(r.kind) == k.name)
                row = &r;
        ASSERT_NE(row, nullptr);
        auto c = k.make();
        Fill(*c, {3, 1, 2});
        EXPECT_EQ(Ints(*c), row->expected) << k.name;
        EXPECT_EQ(c->GetElement(3), nullptr) << k.name;
        EXPECT_EQ(c->GetElement(1000), nullptr) << k.name;

        std::vector<int> iterated;
        ContainerIterator it;
        for (c->IteratorBegin(&it); !c->IteratorIsAtEnd(&it); c->IteratorNext(&it))
            iterated.push_back(*static_cast<const int*>(c->IteratorGetElement(&it)));
        EXPECT_EQ(iterated, row->expected) << k.name;
        c->IteratorReset(&it);
        EXPECT_EQ(*static_cast<const int*>(c->IteratorGetElement(&it)), row->expected[0]) << k.name;
        if (!k.keyed) {
            EXPECT_EQ(c->GetElementName(2), String("2")) << k.name;
            c->IteratorNext(&it);
            EXPECT_EQ(c->IteratorGetName(&it), String("1")) << k.name;
        }
    }
}

TEST(Containers, RemoveElementByIndex) {
    struct Case {
        const char* kind;
        int index;
        std::vector<int> left; // from 3, 1, 2 (sets and maps hold 1, 2, 3)
    };
    const Case cases[] = {
        {"DCArray", 0, {1, 2}},     {"DCArray", 1, {3, 2}}, {"DCArray", 3, {3, 1}}, {"DCArray", 9, {3, 1}},
        {"DCArray", -1, {3, 1, 2}}, {"List", 1, {3, 2}},    {"List", 3, {3, 1, 2}}, {"List", -1, {1, 2}},
        {"Set", 0, {2, 3}},         {"Set", 3, {1, 2, 3}},  {"Set", -1, {1, 2, 3}}, {"Map", 2, {1, 2}},
        {"Map", 3, {1, 2, 3}},      {"Map", -1, {1, 2, 3}}, {"Deque", 1, {3, 2}},   {"Deque", 3, {3, 1, 2}},
        {"Deque", -1, {3, 1, 2}},
    };
    for (const Case& c : cases) {
        const auto container = MakeFilled(c.kind);
        ASSERT_TRUE(container);
        container->RemoveElement(c.index);
        EXPECT_EQ(Ints(*container), c.left) << c.kind << " index " << c.index;
    }
}

TEST(Containers, AddAndSetElementByKind) {
    const int nine = 9;
    struct Case {
        const char* kind;
        int addIndex;
        std::vector<int> afterAdd; // 9 added to 3, 1, 2
        std::vector<int> afterSet; // then element 0 set to 9 again... to 7
    };
    const Case cases[] = {
        {"DCArray", 0, {9, 3, 1, 2}, {7, 3, 1, 2}},
        {"DCArray", 2, {3, 1, 9, 2}, {7, 1, 9, 2}},
        {"DCArray", 3, {3, 1, 2, 9}, {7, 1, 2, 9}},
        {"DCArray", 50, {3, 1, 2, 9}, {7, 1, 2, 9}},
        {"List", 1, {3, 9, 1, 2}, {7, 9, 1, 2}},
        {"List", -4, {9, 3, 1, 2}, {7, 3, 1, 2}},
        {"List", 50, {3, 1, 2, 9}, {7, 1, 2, 9}},
        {"Set", 0, {1, 2, 3, 9}, {1, 2, 3, 9}},   // position ignored; set changes nothing
        {"Deque", 0, {3, 1, 2, 9}, {3, 1, 2, 9}}, // appends; set changes nothing
    };
    for (const Case& c : cases) {
        const auto container = MakeFilled(c.kind);
        ASSERT_TRUE(container);
        container->AddElement(c.addIndex, nullptr, &nine, nullptr);
        EXPECT_EQ(Ints(*container), c.afterAdd) << c.kind << " at " << c.addIndex;
        const int seven = 7;
        container->SetElement(0, nullptr, &seven, nullptr);
        EXPECT_EQ(Ints(*container), c.afterSet) << c.kind << " at " << c.addIndex;
    }
}

// Adding a copy of an element of the same array must survive the growth that moves it.
TEST(DCArray, AddingAnElementOfItselfWhileGrowing) {
    DCArray<String> a;
    for (const char* s : {"one", "two", "three", "four"})
        a.PushBack(String(s));
    ASSERT_EQ(a.GetSize(), a.GetCapacity());
    a.AddElement(0, nullptr, &a[3], nullptr);
    a.PushBack(a[0]);
    EXPECT_EQ(a[0], String("four"));
    EXPECT_EQ(a[4], String("four"));
    EXPECT_EQ(a[5], String("four"));
}

TEST(DCArray, GrowthDoublesWithAMinimumOfFour) {
    const int expected[] = {4, 4, 4, 4, 8, 8, 8, 8, 16};
    DCArray<int> a;
    EXPECT_EQ(a.GetCapacity(), 0);
    for (int i = 0; i < 9; ++i) {
        a.AddElement(i, nullptr, &i, nullptr);
        EXPECT_EQ(a.GetCapacity(), expected[i]) << "after " << i + 1;
    }
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(a[i], i);
}

TEST(DCArray, CopyKeepsTheSourceCapacityAndOwnsItsElements) {
    DCArray<String> a;
    for (const char* s : {"alpha", "a string long enough for the heap", "gamma", "delta", "epsilon"})
        a.PushBack(String(s));
    a.RemoveElement(4);
    ASSERT_EQ(a.GetSize(), 4);
    ASSERT_EQ(a.GetCapacity(), 8);
    DCArray<String> b(a);
    EXPECT_EQ(b.GetSize(), 4);
    EXPECT_EQ(b.GetCapacity(), 8);
    a[1] = "changed";
    EXPECT_EQ(b[1], String("a string long enough for the heap"));
    DCArray<String> c;
    c = b;
    c = c;
    EXPECT_EQ(c[3], String("delta"));
    const DCArray<String>& constant = c;
    EXPECT_EQ(static_cast<const String*>(constant.GetElement(0)), &c[0]);
    const DCArray<String> empty;
    const DCArray<String> emptyCopy(empty);
    EXPECT_EQ(emptyCopy.GetCapacity(), 0);
    EXPECT_EQ(emptyCopy.GetData(), nullptr);
}

TEST(DCArray, NullValueSetsADefaultElement) {
    DCArray<String> a;
    a.PushBack(String("text"));
    a.SetElement(0, nullptr, nullptr, nullptr);
    EXPECT_TRUE(a[0].empty());
    a.AddElement(0, nullptr, nullptr, nullptr);
    EXPECT_EQ(a.GetSize(), 2);
    EXPECT_TRUE(a[0].empty());
}

TEST(DCArray, RemovedAndClearedElementsAreDestroyed) {
    Tracked::sLive = 0;
    {
        DCArray<Tracked> a;
        for (int i = 0; i < 5; ++i)
            a.PushBack(Tracked(i));
        EXPECT_EQ(Tracked::sLive, 5);
        a.RemoveElement(0);
        EXPECT_EQ(Tracked::sLive, 4);
        EXPECT_EQ(a[0].mValue, 1);
        a.ClearElements();
        EXPECT_EQ(Tracked::sLive, 0);
        EXPECT_EQ(a.GetCapacity(), 8); // storage kept for reuse
        a.PushBack(Tracked(1));
    }
    EXPECT_EQ(Tracked::sLive, 0);
}

// An element whose copies (construction and assignment) can fail, as a String's can when the heap is
// out of room, while moving it never fails.
struct CopyMayFail {
    static bool sCopyFails;
    CopyMayFail() = default;
    explicit CopyMayFail(int v) : mValue(v) {}
    CopyMayFail(const CopyMayFail& o) : mValue(o.mValue) { FailIfAsked(); }
    CopyMayFail(CopyMayFail&& o) noexcept : mValue(o.mValue) {}
    CopyMayFail& operator=(const CopyMayFail& o) {
        FailIfAsked();
        mValue = o.mValue;
        return *this;
    }
    CopyMayFail& operator=(CopyMayFail&& o) noexcept {
        mValue = o.mValue;
        return *this;
    }
    static void FailIfAsked() {
        if (sCopyFails)
            throw std::bad_alloc();
    }
    int mValue = -1;
};
bool CopyMayFail::sCopyFails = false;

std::vector<int> Values(const DCArray<CopyMayFail>& a) {
    std::vector<int> out;
    for (const CopyMayFail& e : a)
        out.push_back(e.mValue);
    return out;
}

// Inserting a value whose copy fails leaves the array as it was (no element gained, none doubled), and
// removing needs no copy at all: the later elements move down.
TEST(DCArray, ElementsWhoseCopyFails) {
    DCArray<CopyMayFail> a;
    for (int v : {1, 2, 3, 4})
        a.PushBack(CopyMayFail(v));
    a.PushBack(CopyMayFail(5)); // grown to 8: room left for the inserts below
    const CopyMayFail nine(9);
    CopyMayFail::sCopyFails = true;
    EXPECT_THROW(a.AddElement(1, nullptr, &nine, nullptr), std::bad_alloc);
    EXPECT_EQ(Values(a), (std::vector<int>{1, 2, 3, 4, 5}));
    a.RemoveElement(1);
    EXPECT_EQ(Values(a), (std::vector<int>{1, 3, 4, 5}));
    a.AddElement(2, nullptr, nullptr, nullptr); // a default element needs no copy either
    EXPECT_EQ(Values(a), (std::vector<int>{1, 3, -1, 4, 5}));
    CopyMayFail::sCopyFails = false;
    a.AddElement(1, nullptr, &nine, nullptr);
    EXPECT_EQ(Values(a), (std::vector<int>{1, 9, 3, -1, 4, 5}));
    // One of its own elements, inserted while the array grows, is copied before its storage goes.
    a.AddElement(0, nullptr, &a[5], nullptr);
    a.AddElement(0, nullptr, &a[6], nullptr);
    EXPECT_EQ(Values(a), (std::vector<int>{5, 5, 1, 9, 3, -1, 4, 5}));
    a.AddElement(8, nullptr, &a[3], nullptr);
    EXPECT_EQ(Values(a), (std::vector<int>{5, 5, 1, 9, 3, -1, 4, 5, 9}));
}

// Appending a value whose copy fails, with room to spare or through growth, leaves the array as it was:
// the element that was never made is not counted (nor ended later, nor read).
TEST(DCArray, AppendingAValueWhoseCopyFailsAddsNothing) {
    DCArray<CopyMayFail> a;
    a.Reserve(2);
    const CopyMayFail seven(7);
    a.PushBack(seven);
    CopyMayFail::sCopyFails = true;
    EXPECT_THROW(a.PushBack(seven), std::bad_alloc); // room left for it
    EXPECT_EQ(Values(a), (std::vector<int>{7}));
    CopyMayFail::sCopyFails = false;
    a.PushBack(CopyMayFail(8));
    ASSERT_EQ(a.GetSize(), a.GetCapacity());
    CopyMayFail::sCopyFails = true;
    EXPECT_THROW(a.PushBack(seven), std::bad_alloc); // only through growth
    CopyMayFail::sCopyFails = false;
    EXPECT_EQ(Values(a), (std::vector<int>{7, 8}));
    a.PushBackDefault();
    EXPECT_EQ(Values(a), (std::vector<int>{7, 8, -1}));
}

// A capacity and the capacity an append to a full array grows it to.
struct GrowthStep {
    int32_t capacity;
    int32_t grown;
};

// The growth step near the top of the 32-bit count: capped there, never wrapped to a negative capacity
// (an array of a billion bytes is too big to build in a test, so the step is checked on its own).
TEST(DCArray, GrowthStepIsCappedAtTheCountRange) {
    const GrowthStep cases[] = {
        {0, 4},
        {3, 7},
        {4, 8},
        {5, 10},
        {1 << 29, 1 << 30},
        {(1 << 30) - 1, 2147483646},
        {1 << 30, 2147483647},
        {2147483646, 2147483647},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dcarray_detail::GrownCapacity(c.capacity), c.grown) << c.capacity;
    EXPECT_THROW(dcarray_detail::GrownCapacity(2147483647), std::bad_alloc);
}

// A capacity past what the 32-bit count holds is refused whole: the array keeps its elements and storage.
TEST(DCArray, ResizePastTheCountRangeIsRefused) {
    DCArray<char> a;
    for (const char c : {'a', 'b', 'c', 'd', 'e'})
        a.PushBack(c);
    const char* const storage = a.GetData();
    EXPECT_THROW(a.Resize(2147483647), std::bad_alloc);
    EXPECT_EQ(a.GetSize(), 5);
    EXPECT_EQ(a.GetCapacity(), 8);
    EXPECT_EQ(a.GetData(), storage);
    EXPECT_EQ(a[4], 'e');
}

// Resize grows the capacity by delta and makes delta the size, constructing and destroying.
TEST(DCArray, ResizeConstructsAndDestroys) {
    struct Case {
        int startSize;
        int delta;
        int size;
        int capacity;
    };
    const Case cases[] = {
        {0, 3, 3, 3},  // fresh array: three default elements
        {3, 2, 2, 6},  // shrinking the size destroys one (capacity 4 + 2)
        {3, 0, 0, 4},  // 0 empties, storage kept
        {3, -2, 0, 2}, // a negative delta shrinks the capacity
        {2, 5, 5, 9},
    };
    for (const Case& c : cases) {
        Tracked::sLive = 0;
        {
            DCArray<Tracked> a;
            for (int i = 0; i < c.startSize; ++i)
                a.PushBack(Tracked(i));
            a.Resize(c.delta);
            EXPECT_EQ(a.GetSize(), c.size) << c.startSize << " by " << c.delta;
            EXPECT_EQ(a.GetCapacity(), c.capacity) << c.startSize << " by " << c.delta;
            EXPECT_EQ(Tracked::sLive, c.size) << c.startSize << " by " << c.delta;
            for (int i = c.startSize; i < c.size; ++i)
                EXPECT_EQ(a[i].mValue, -1);
        }
        EXPECT_EQ(Tracked::sLive, 0);
    }
}

TEST(Map, KeysNamesAndDefaultValues) {
    Map<String, bool> m;
    const String key("Visible");
    const bool yes = true;
    m.SetElement(0, &key, &yes, nullptr);
    EXPECT_TRUE(m[key]);
    m.SetElement(0, &key, nullptr, nullptr); // null stores the default
    EXPECT_FALSE(m[key]);
    const String other("Hidden");
    m.AddElement(5, &other, nullptr, nullptr);
    EXPECT_EQ(m.size(), 2u);
    m.SetElement(0, nullptr, &yes, nullptr); // no key: no change
    EXPECT_EQ(m.size(), 2u);
    EXPECT_EQ(*static_cast<String*>(m.GetKey(0)), other);
    EXPECT_EQ(m.GetKey(2), nullptr);

    // Without the registry's to-text operation, names are empty.
    EXPECT_TRUE(m.GetElementName(0).empty());
    MetaTypeSeam<String>::spGetDescription = [] { return reinterpret_cast<MetaClassDescription*>(0x10); };
    ContainerInterface::SetKeyToTextHook(
        [](const void* k, MetaClassDescription*) { return String("key:") + *static_cast<const String*>(k); });
    EXPECT_EQ(m.GetElementName(1), String("key:Visible"));
    EXPECT_TRUE(m.GetElementName(2).empty());
    ContainerIterator it;
    m.IteratorBegin(&it);
    EXPECT_EQ(m.IteratorGetName(&it), String("key:Hidden"));
    EXPECT_EQ(*static_cast<String*>(m.IteratorGetKey(&it)), other);
    ContainerInterface::SetKeyToTextHook(nullptr);
    MetaTypeSeam<String>::spGetDescription = nullptr;
}

// An element that copies only by construction (as a property set does), and whose copy can fail.
struct CopyOnlyByConstruction {
    static int sLive;
    static bool sCopyFails;
    CopyOnlyByConstruction() { ++sLive; }
    explicit CopyOnlyByConstruction(int v) : mValue(v) { ++sLive; }
    CopyOnlyByConstruction(const CopyOnlyByConstruction& o) : mValue(o.mValue) {
        if (sCopyFails)
            throw std::bad_alloc();
        ++sLive;
    }
    CopyOnlyByConstruction& operator=(const CopyOnlyByConstruction&) = delete;
    ~CopyOnlyByConstruction() { --sLive; }
    int mValue = -1;
};
int CopyOnlyByConstruction::sLive = 0;
bool CopyOnlyByConstruction::sCopyFails = false;

// Replacing such an element ends it and makes it again; a copy that fails leaves a live default element,
// so the container still ends exactly the elements it holds.
TEST(Containers, ReplacingAnElementWhoseCopyFails) {
    using E = CopyOnlyByConstruction;
    const int key = 4;
    const E value(5);
    {
        Map<int, E> m;
        List<E> l;
        m.SetElement(0, &key, &value, nullptr);
        l.AddElement(0, nullptr, &value, nullptr);
        ASSERT_EQ(E::sLive, 3);
        E::sCopyFails = true;
        EXPECT_THROW(m.SetElement(0, &key, &value, nullptr), std::bad_alloc);
        EXPECT_THROW(l.SetElement(0, nullptr, &value, nullptr), std::bad_alloc);
        E::sCopyFails = false;
        EXPECT_EQ(E::sLive, 3);
        ASSERT_EQ(m.GetNumElements(), 1);
        EXPECT_EQ(static_cast<E*>(m.GetElement(0))->mValue, -1);
        ASSERT_EQ(l.GetNumElements(), 1);
        EXPECT_EQ(static_cast<E*>(l.GetElement(0))->mValue, -1);
        // A copy that works replaces the default again.
        m.SetElement(0, &key, &value, nullptr);
        EXPECT_EQ(static_cast<E*>(m.GetElement(0))->mValue, 5);
    }
    EXPECT_EQ(E::sLive, 1); // only `value`
}

TEST(Set, AddIgnoresDuplicatesAndDefaultsOnNull) {
    Set<String> s;
    const String a("a");
    s.AddElement(0, nullptr, &a, nullptr);
    s.AddElement(7, nullptr, &a, nullptr);
    s.AddElement(0, nullptr, nullptr, nullptr);
    EXPECT_EQ(s.size(), 2u);
    EXPECT_TRUE(s.Contains(String()));
    EXPECT_EQ(*static_cast<String*>(s.GetElement(-3)), String()); // negative reads the first
}

TEST(Containers, CopiesAreDeep) {
    List<String> l;
    l.push_back(String("a long string that lives in a heap buffer"));
    List<String> lc(l);
    l.front() = "x";
    EXPECT_EQ(lc.front(), String("a long string that lives in a heap buffer"));
    Map<int, String> m;
    m[1] = "one";
    Map<int, String> mc;
    mc = m;
    m[1] = "uno";
    EXPECT_EQ(mc[1], String("one"));
    EXPECT_EQ(mc.GetNumElements(), 1);
}

TEST(StdAllocator, ManyElementPathAndOverflow) {
    StdAllocator<int> alloc;
    EXPECT_EQ(alloc.allocate(0), nullptr);
    int* const block = alloc.allocate(10);
    ASSERT_NE(block, nullptr);
    block[9] = 1;
    alloc.deallocate(block, 10);
    alloc.deallocate(nullptr, 1);
    StdAllocator<uint64_t> wide;
    EXPECT_THROW(wide.allocate(std::size_t(1) << 31), std::bad_alloc); // beyond 32-bit sizes
}

TEST(DArray, GrowthAndAssignment) {
    DArray<int> a;
    const int expected[] = {8, 8, 8, 8, 8, 8, 8, 8, 16};
    for (int i = 0; i < 9; ++i) {
        ASSERT_TRUE(a.PushBack(i));
        EXPECT_EQ(a.GetCapacity(), expected[i]);
    }
    DArray<int> small;
    small.PushBack(42);
    a = small; // a keeps its larger capacity
    EXPECT_EQ(a.GetSize(), 1);
    EXPECT_EQ(a.GetCapacity(), 16);
    EXPECT_EQ(a[0], 42);
    DArray<int> big;
    for (int i = 0; i < 9; ++i)
        big.PushBack(i);
    small = big; // takes the source's capacity
    EXPECT_EQ(small.GetCapacity(), 16);
    EXPECT_EQ(small.GetSize(), 9);
    EXPECT_EQ(small[8], 8);
}

// Dropping the last element keeps the others and the storage; an empty array stays empty.
TEST(DArray, PopBackKeepsTheStorage) {
    DArray<int> a;
    for (int i = 0; i < 9; ++i)
        a.PushBack(10 + i);
    a.PopBack();
    a.PopBack();
    EXPECT_EQ(a.GetSize(), 7);
    EXPECT_EQ(a.GetCapacity(), 16);
    EXPECT_EQ(a[6], 16);
    DArray<int> empty;
    empty.PopBack();
    EXPECT_EQ(empty.GetSize(), 0);
    empty.PushBack(5);
    EXPECT_EQ(empty[0], 5);
}

// Appending one of the array's own elements to a full array copies it before the storage moves.
TEST(DArray, PushBackOfItsOwnElementWhileGrowing) {
    DArray<int> a;
    for (int i = 0; i < 8; ++i)
        a.PushBack(100 + i);
    ASSERT_EQ(a.GetSize(), a.GetCapacity());
    ASSERT_TRUE(a.PushBack(a[3]));
    EXPECT_EQ(a.GetSize(), 9);
    EXPECT_EQ(a[8], 103);
}

// The doubling near the top of the 32-bit count: capped there, never wrapped to a negative capacity; an
// array at the cap cannot grow (a billion-element array is too big to build in a test, so the step is
// checked on its own).
TEST(DArray, GrowthStepIsCappedAtTheCountRange) {
    const GrowthStep cases[] = {
        {0, 8},
        {8, 16},
        {12, 24},
        {1 << 29, 1 << 30},
        {(1 << 30) - 1, 2147483646},
        {1 << 30, 2147483647},
        {2147483646, 2147483647},
        {2147483647, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(darray_detail::GrownCapacity(c.capacity), c.grown) << c.capacity;
}

// Symbols order by their unsigned 64-bit value: a signed order would put the high half first.
TEST(Containers, KeyOrderOfSymbolsAndPointers) {
    Set<Symbol> symbols;
    for (uint64_t v : {0x8000000000000000ull, 1ull, 0xFFFFFFFF00000000ull, 0x00000001FFFFFFFFull})
        symbols.insert(Symbol(v));
    std::vector<uint64_t> order;
    for (const Symbol& s : symbols)
        order.push_back(s.GetCRC());
    EXPECT_EQ(order, (std::vector<uint64_t>{1ull, 0x00000001FFFFFFFFull, 0x8000000000000000ull,
                                            0xFFFFFFFF00000000ull}));

    int objects[3];
    Map<Ptr<int>, float> byPointer;
    byPointer[Ptr<int>(&objects[2])] = 2.f;
    byPointer[Ptr<int>(&objects[0])] = 0.f;
    byPointer[Ptr<int>(&objects[1])] = 1.f;
    float expected = 0.f;
    for (const auto& [key, value] : byPointer) {
        EXPECT_EQ(value, expected);
        expected += 1.f;
    }
}

// A counted object held by a list: removing it by address releases exactly the list's holds
// (the last one deletes it) and leaves the other nodes in order; a probe never counts.
struct CountedNode : PtrCountedOwning {
    static int sDeleted;
    ~CountedNode() override { ++sDeleted; }
};
int CountedNode::sDeleted = 0;

TEST(List, RemovePointerReleasesEveryNodeHoldingIt) {
    CountedNode::sDeleted = 0;
    CountedNode* const a = new CountedNode;
    CountedNode* const b = new CountedNode;
    Ptr<CountedNode> keepB(b);
    List<Ptr<CountedNode>> list;
    for (CountedNode* p : {a, b, a, b, a})
        list.push_back(Ptr<CountedNode>(p));
    EXPECT_EQ(a->GetRefCount(), 3);

    EXPECT_EQ(list.RemovePointer(b), 2);
    EXPECT_EQ(b->GetRefCount(), 1);
    EXPECT_EQ(list.GetNumElements(), 3);
    EXPECT_EQ(list.RemovePointer(static_cast<CountedNode*>(nullptr)), 0);
    EXPECT_EQ(list.RemovePointer(b), 0);
    EXPECT_EQ(CountedNode::sDeleted, 0);

    EXPECT_EQ(list.RemovePointer(a), 3);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(CountedNode::sDeleted, 1); // a went with its last node; b is still held

    int values[2];
    List<int*> plain;
    plain.push_back(&values[0]);
    plain.push_back(&values[1]);
    plain.push_back(&values[0]);
    EXPECT_EQ(plain.RemovePointer(&values[0]), 2);
    EXPECT_EQ(plain.front(), &values[1]);
}

TEST(SArray, HoldsExactlyNElements) {
    SArray<int, 3> s;
    EXPECT_EQ(sizeof(s), 3 * sizeof(int));
    EXPECT_EQ(s[2], 0);
    s[1] = 4;
    SArray<int, 3> t = s;
    EXPECT_TRUE(s == t);
}

} // namespace
