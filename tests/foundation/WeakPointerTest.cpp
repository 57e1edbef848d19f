// Weak pointers: a dead object yields null, slots are shared and freed by whichever lets go last.
#include "foundation/WeakPointer.h"

#include "foundation/SizeClassPool.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Camera : WeakPointerID {
    int mId = 3;
};

TEST(WeakPtr, YieldsNullOnceTheObjectDies) {
    auto camera = std::make_unique<Camera>();
    WeakPtr<Camera> weak(camera.get());
    ASSERT_EQ(weak.get(), camera.get());
    EXPECT_EQ(weak->mId, 3);
    camera.reset();
    EXPECT_EQ(weak.get(), nullptr);
    EXPECT_FALSE(weak);
}

TEST(WeakPtr, WeakPointersOfOneObjectShareOneSlot) {
    Camera camera;
    WeakPtr<Camera> a(&camera);
    WeakPtr<Camera> b(&camera);
    ASSERT_NE(a.GetSlot(), nullptr);
    EXPECT_EQ(a.GetSlot(), b.GetSlot());
    EXPECT_EQ(a.GetSlot()->mCount, 2);
    b.Clear();
    EXPECT_EQ(a.GetSlot()->mCount, 1);
}

// Under ASan these catch a slot freed too early (use after free) or never (leak of the pool block).
TEST(WeakPtr, SlotLifetimeAcrossObjectAndHolders) {
    struct Step {
        const char* what;
        bool objectDiesFirst;
    };
    const Step steps[] = {{"object dies, then weak pointer", true},
                          {"weak pointer lets go, then object", false}};
    for (const Step& s : steps) {
        auto camera = std::make_unique<Camera>();
        auto weak = std::make_unique<WeakPtr<Camera>>(camera.get());
        if (s.objectDiesFirst) {
            camera.reset();
            EXPECT_EQ(weak->get(), nullptr) << s.what;
            weak.reset();
        } else {
            weak.reset();
            // The slot stays with the living object for later weak pointers.
            ASSERT_NE(camera->GetWeakPointerSlot(), nullptr) << s.what;
            EXPECT_EQ(camera->GetWeakPointerSlot()->mCount, 0) << s.what;
            WeakPtr<Camera> later(camera.get());
            EXPECT_EQ(later.get(), camera.get()) << s.what;
            later.Clear();
            camera.reset();
        }
    }
}

TEST(WeakPtr, ReassigningToAnotherObjectFreesTheDeadSlot) {
    auto first = std::make_unique<Camera>();
    Camera second;
    WeakPtr<Camera> weak(first.get());
    first.reset();
    weak = &second;
    EXPECT_EQ(weak.get(), &second);
}

TEST(WeakPtr, ObjectWithoutWeakPointersHasNoSlot) {
    Camera camera;
    EXPECT_EQ(camera.GetWeakPointerSlot(), nullptr);
    WeakPtr<Camera> empty;
    EXPECT_EQ(empty.get(), nullptr);
    empty = nullptr;
    EXPECT_EQ(empty.GetSlot(), nullptr);
}

TEST(WeakPtr, CopiedObjectHasItsOwnWeakPointers) {
    Camera original;
    WeakPtr<Camera> weak(&original);
    Camera copy(original);
    EXPECT_EQ(copy.GetWeakPointerSlot(), nullptr);
    EXPECT_EQ(weak.get(), &original);
}

// Slots come from the "WeakPointerSlot" pool, one element each, and go back when the last holder
// (object or weak pointer) lets go.
TEST(WeakPtr, SlotsUseTheTypedPool) {
    SizeClassPool* const typed = SizeClassPool::FindByName("WeakPointerSlot");
    ASSERT_NE(typed, nullptr);
    ASSERT_EQ(typed->GetElementSize(), static_cast<int>(sizeof(WeakPointerSlot)));
    const int before = typed->UsedBytes();
    {
        WeakPtr<Camera> weak;
        {
            Camera camera;
            weak = &camera;
            ASSERT_NE(weak.GetSlot(), nullptr);
            EXPECT_EQ(typed->UsedBytes(), before + typed->GetElementSize());
        }
        EXPECT_EQ(weak.get(), nullptr);
        EXPECT_EQ(typed->UsedBytes(), before + typed->GetElementSize());
    }
    EXPECT_EQ(typed->UsedBytes(), before);
}

} // namespace
