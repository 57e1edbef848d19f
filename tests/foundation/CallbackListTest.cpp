// Callback lists: ring order, results, equality-based removal and changes made during a walk.
#include "foundation/CallbackList.h"

#include "foundation/Callbacks.h"
#include "foundation/Set.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

std::string gCalls;

// A method target that records its name and may run an action when called.
struct Recorder {
    explicit Recorder(char name) : mName(name) {}
    void OnCall(int) {
        gCalls += mName;
        if (mAction)
            mAction();
    }
    char mName;
    std::function<void()> mAction;
};

FunctionBase* CallbackOf(Recorder& r) {
    return NewCallback(&r, &Recorder::OnCall);
}

class CallbackListTest : public ::testing::Test {
protected:
    void SetUp() override { gCalls.clear(); }
    int Fire() {
        const int v = 0;
        return mList.Call(&v);
    }
    CallbackList mList;
};

TEST_F(CallbackListTest, CallsInTheOrderAdded) {
    Recorder a('A'), b('B'), c('C');
    EXPECT_EQ(Fire(), 0);
    EXPECT_TRUE(mList.Add(CallbackOf(a)));
    EXPECT_TRUE(mList.Add(CallbackOf(b)));
    EXPECT_TRUE(mList.Add(CallbackOf(c)));
    EXPECT_FALSE(mList.Add(nullptr));
    EXPECT_EQ(mList.GetCount(), 3);
    EXPECT_EQ(Fire(), 3);
    EXPECT_EQ(gCalls, "ABC");
}

int gFreeCalls = 0;
void FreeTarget(int) {
    ++gFreeCalls;
}
void OtherFreeTarget(int) {}

TEST_F(CallbackListTest, RemoveDeletesTheFirstEqualAndLeavesTheProbe) {
    Recorder a('A');
    mList.Add(NewCallback(&FreeTarget));
    mList.Add(CallbackOf(a));
    mList.Add(NewCallback(&FreeTarget));
    FunctionBase* const probe = NewCallback(&FreeTarget);
    EXPECT_TRUE(mList.Contains(probe));
    EXPECT_TRUE(mList.Remove(probe));
    EXPECT_EQ(mList.GetCount(), 2);
    EXPECT_TRUE(mList.Contains(probe)); // the second copy is still there
    EXPECT_TRUE(mList.Remove(probe));
    EXPECT_FALSE(mList.Remove(probe));
    EXPECT_FALSE(mList.Contains(probe));
    EXPECT_EQ(probe->mpNext, nullptr); // never linked: still the caller's
    delete probe;
    FunctionBase* const other = NewCallback(&OtherFreeTarget);
    EXPECT_FALSE(mList.Remove(other));
    delete other;
    EXPECT_EQ(Fire(), 1);
    EXPECT_EQ(gCalls, "A");
}

// Removal by target must keep the ring whole wherever the removed callbacks sit.
TEST_F(CallbackListTest, RemoveByTargetKeepsTheRing) {
    struct Case {
        const char* layout; // one letter per callback; 'x' targets the object removed
        int removed;
        const char* calledAfter;
    };
    const Case cases[] = {
        {"xAB", 1, "AB"}, {"AxB", 1, "AB"}, {"ABx", 1, "AB"}, {"xAx", 2, "A"},
        {"xxx", 3, ""},   {"x", 1, ""},     {"AB", 0, "AB"},
    };
    for (const Case& c : cases) {
        gCalls.clear();
        CallbackList list;
        Recorder x('x'), a('A'), b('B');
        for (const char* p = c.layout; *p; ++p)
            list.Add(CallbackOf(*p == 'x' ? x : *p == 'A' ? a : b));
        EXPECT_EQ(list.RemoveByTarget(&x), c.removed) << c.layout;
        const int v = 0;
        EXPECT_EQ(list.Call(&v), static_cast<int>(std::string(c.calledAfter).size())) << c.layout;
        EXPECT_EQ(gCalls, c.calledAfter) << c.layout;
        // Adding after removal still works: the ring's last and first links were repaired.
        Recorder z('Z');
        list.Add(CallbackOf(z));
        gCalls.clear();
        list.Call(&v);
        EXPECT_EQ(gCalls, std::string(c.calledAfter) + "Z") << c.layout;
    }
}

TEST_F(CallbackListTest, RemoveByNullTargetTakesFreeFunctions) {
    Recorder a('A');
    mList.Add(NewCallback(&FreeTarget));
    mList.Add(CallbackOf(a));
    EXPECT_EQ(mList.RemoveByTarget(nullptr), 1);
    EXPECT_EQ(mList.GetCount(), 1);
}

// Each row changes the list from inside B's call (list A B C D). Under ASan a walk that reached
// a deleted callback fails here.
TEST_F(CallbackListTest, ChangesDuringTheWalk) {
    struct Case {
        const char* what;
        const char* removedByB; // targets whose callbacks B removes
        bool clear;
        const char* called;
        int count;
        const char* left;
    };
    const Case cases[] = {
        {"itself", "B", false, "ABCD", 4, "ACD"},         {"the next", "C", false, "ABD", 3, "ABD"},
        {"the last", "D", false, "ABC", 3, "ABC"},        {"the next two", "CD", false, "AB", 2, "AB"},
        {"an earlier one", "A", false, "ABCD", 4, "BCD"}, {"itself and the rest", "BCD", false, "AB", 2, "A"},
        {"everything", "ABCD", false, "AB", 2, ""},       {"cleared", "", true, "AB", 2, ""},
    };
    for (const Case& c : cases) {
        gCalls.clear();
        CallbackList list;
        Recorder r[] = {Recorder('A'), Recorder('B'), Recorder('C'), Recorder('D')};
        for (Recorder& each : r)
            list.Add(CallbackOf(each));
        const std::string victims = c.removedByB;
        const bool clear = c.clear;
        r[1].mAction = [&list, &r, victims, clear] {
            for (char v : victims)
                list.RemoveByTarget(&r[v - 'A']);
            if (clear)
                list.Clear();
        };
        const int v = 0;
        EXPECT_EQ(list.Call(&v), c.count) << c.what;
        EXPECT_EQ(gCalls, c.called) << c.what;
        for (Recorder& each : r)
            each.mAction = nullptr;
        gCalls.clear();
        list.Call(&v);
        EXPECT_EQ(gCalls, c.left) << c.what;
    }
}

TEST_F(CallbackListTest, CallbackAddedDuringTheWalkWaitsForTheNextOne) {
    Recorder a('A'), late('N');
    a.mAction = [this, &late] { mList.Add(CallbackOf(late)); };
    mList.Add(CallbackOf(a));
    EXPECT_EQ(Fire(), 1);
    EXPECT_EQ(gCalls, "A");
    a.mAction = nullptr;
    gCalls.clear();
    EXPECT_EQ(Fire(), 2);
    EXPECT_EQ(gCalls, "AN");
}

// A callback may destroy the list it is called from (its owner went away).
TEST_F(CallbackListTest, ListDestroyedDuringItsWalk) {
    auto* list = new CallbackList;
    Recorder a('A'), b('B');
    a.mAction = [&list] {
        delete list;
        list = nullptr;
    };
    list->Add(CallbackOf(a));
    list->Add(CallbackOf(b));
    const int v = 0;
    EXPECT_EQ(list->Call(&v), 1);
    EXPECT_EQ(gCalls, "A");
    EXPECT_EQ(list, nullptr);
}

// Moving a list hands over its callbacks, even to a walk that runs over them right now.
TEST_F(CallbackListTest, MovedListKeepsItsCallbacks) {
    Recorder a('A'), b('B'), c('C');
    mList.Add(CallbackOf(a));
    mList.Add(CallbackOf(b));
    mList.Add(CallbackOf(c));
    CallbackList moved;
    a.mAction = [this, &moved, &c] {
        moved = std::move(mList);
        moved.RemoveByTarget(&c); // the running walk must skip the deleted callback
    };
    EXPECT_EQ(Fire(), 2);
    EXPECT_EQ(gCalls, "AB");
    EXPECT_TRUE(mList.IsEmpty());
    EXPECT_EQ(moved.GetCount(), 2);
    a.mAction = nullptr;
    CallbackList again(std::move(moved));
    EXPECT_EQ(again.GetCount(), 2);
    EXPECT_EQ(moved.GetCount(), 0);
}

TEST_F(CallbackListTest, CallForTargets) {
    Recorder a('A'), b('B'), c('C');
    mList.Add(CallbackOf(a));
    mList.Add(CallbackOf(b));
    mList.Add(CallbackOf(c));
    mList.Add(CallbackOf(a));
    const int v = 0;
    EXPECT_EQ(mList.CallForTarget(&a, &v, nullptr), 2);
    EXPECT_EQ(gCalls, "AA");
    gCalls.clear();
    Set<const void*> targets;
    targets.insert(&b);
    targets.insert(&c);
    EXPECT_EQ(mList.CallForTargets(targets, &v, nullptr), 2);
    EXPECT_EQ(gCalls, "BC");
    EXPECT_EQ(mList.CallForTarget(nullptr, &v, nullptr), 0);
}

TEST_F(CallbackListTest, ScriptCallbacksComeFromTheInstalledFactory) {
    const int none = 0;
    EXPECT_FALSE(mList.AddLuaFunction(3)); // no script host: nothing added
    CallbackList::SetLuaFunctionFactories(
        nullptr, [](int index) -> FunctionBase* { return index > 0 ? NewCallback(&FreeTarget) : nullptr; });
    EXPECT_TRUE(mList.AddLuaFunction(2));
    EXPECT_FALSE(mList.AddLuaFunction(-1)); // the host made nothing
    gFreeCalls = 0;
    EXPECT_EQ(mList.Call(&none), 1);
    EXPECT_EQ(gFreeCalls, 1);
    CallbackList::SetLuaFunctionFactories(nullptr, nullptr);
}

} // namespace
