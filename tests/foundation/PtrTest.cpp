// Ptr<T>: the three hook kinds, self-assignment, and the pointer being empty when a deleting hook runs.
#include "foundation/Ptr.h"

#include <gtest/gtest.h>

namespace {

int gDeleted = 0;

struct Owned : PtrCountedOwning {
    ~Owned() override { ++gDeleted; }
};
struct OwnedDerived : Owned {};

struct Controller : PtrCountedNotOwning {};

struct Plain {
    int mValue = 7;
};

// A type that counts through a hook of its own, declared next to it (the way runtime types do it).
struct CustomCounted {
    int mCalls = 0;
    int mSum = 0;
};
void PtrModifyRefCount(CustomCounted* object, int delta) {
    ++object->mCalls;
    object->mSum += delta;
}

TEST(Ptr, CountedOwningDeletesWhenTheLastPtrLetsGo) {
    gDeleted = 0;
    Owned* const object = new Owned;
    {
        Ptr<Owned> a(object);
        EXPECT_EQ(object->GetRefCount(), 1);
        {
            Ptr<Owned> b(a);
            EXPECT_EQ(object->GetRefCount(), 2);
        }
        EXPECT_EQ(object->GetRefCount(), 1);
        EXPECT_EQ(gDeleted, 0);
    }
    EXPECT_EQ(gDeleted, 1);
}

// A Ptr of a derived type must find the hook declared by its base; missing it would leak.
TEST(Ptr, DerivedTypeUsesTheBaseHook) {
    gDeleted = 0;
    Ptr<OwnedDerived> p(new OwnedDerived);
    p.Clear();
    EXPECT_EQ(gDeleted, 1);
    EXPECT_FALSE(p);
}

TEST(Ptr, SelfAssignmentKeepsTheObjectAlive) {
    gDeleted = 0;
    Ptr<Owned> p(new Owned);
    Ptr<Owned>& alias = p;
    p = alias;
    ASSERT_TRUE(p);
    EXPECT_EQ(p->GetRefCount(), 1);
    p = p.get();
    EXPECT_EQ(p->GetRefCount(), 1);
    EXPECT_EQ(gDeleted, 0);
    p = nullptr;
    EXPECT_EQ(gDeleted, 1);
}

TEST(Ptr, ReassignmentReleasesTheOldObject) {
    gDeleted = 0;
    Ptr<Owned> p(new Owned);
    Owned* const second = new Owned;
    p = second;
    EXPECT_EQ(gDeleted, 1);
    EXPECT_EQ(p.get(), second);
    EXPECT_EQ(second->GetRefCount(), 1);
}

TEST(Ptr, NotOwningCountNeverDeletes) {
    Controller controller;
    {
        Ptr<Controller> a(&controller);
        Ptr<Controller> b = a;
        EXPECT_EQ(controller.GetRefCount(), 2);
    }
    EXPECT_EQ(controller.GetRefCount(), 0); // still alive: the owner deletes it
    Ptr<Controller> again(&controller);
    EXPECT_EQ(controller.GetRefCount(), 1);
}

TEST(Ptr, UncountedTypeIsAPlainPointer) {
    Plain plain;
    Ptr<Plain> p(&plain);
    Ptr<Plain> q = p;
    EXPECT_EQ(q->mValue, 7);
    EXPECT_TRUE(p == q);
    q.Clear();
    EXPECT_FALSE(q);
    EXPECT_EQ(p.get(), &plain);
}

TEST(Ptr, CustomHookSeesAddThenRelease) {
    CustomCounted object;
    {
        Ptr<CustomCounted> p(&object);
        p = &object;
        EXPECT_EQ(object.mSum, 1);
    }
    EXPECT_EQ(object.mCalls, 4); // +1, then +1 before -1 on self-assignment, then -1
    EXPECT_EQ(object.mSum, 0);
}

// The hook of a deleting object may reach code that reads the Ptr; it must already be empty.
struct Watcher;
Ptr<Watcher>* gpWatched = nullptr;
bool gSawEmpty = false;
struct Watcher : PtrCountedOwning {
    ~Watcher() override { gSawEmpty = gpWatched && !*gpWatched; }
};

TEST(Ptr, PointerIsEmptyWhenTheDeletingHookRuns) {
    gSawEmpty = false;
    Ptr<Watcher> p(new Watcher);
    gpWatched = &p;
    p.Clear();
    gpWatched = nullptr;
    EXPECT_TRUE(gSawEmpty);
}

// A type known only by a forward declaration counts through the hook declared beside it.
struct OnlyDeclared;
int gDeclaredSum = 0;
void PtrModifyRefCount(OnlyDeclared*, int delta) {
    gDeclaredSum += delta;
}

TEST(Ptr, IncompleteTypeUsesItsDeclaredHook) {
    alignas(8) static unsigned char storage[8];
    OnlyDeclared* const object = reinterpret_cast<OnlyDeclared*>(storage);
    gDeclaredSum = 0;
    {
        Ptr<OnlyDeclared> a(object);
        Ptr<OnlyDeclared> b(a);
        EXPECT_EQ(gDeclaredSum, 2);
    }
    EXPECT_EQ(gDeclaredSum, 0);
}

TEST(Ptr, NullReleaseDoesNothing) {
    Ptr<Owned> p;
    p.Clear();
    p = nullptr;
    EXPECT_FALSE(p);
}

} // namespace
