// Per-thread pointer slots: the registry list, value making and ending by derived kinds.
#include "foundation/Thread.h"
#include "foundation/TlsPtr.h"

#include <gtest/gtest.h>

namespace {

// A slot kind that makes an int per thread and counts what it ends.
class CounterSlot : public TlsPtrBase {
public:
    void* CreateValue() override {
        ++mMade;
        return new int(7);
    }
    void DestroyValue(void* value) override {
        ++mEnded;
        delete static_cast<int*>(value);
    }
    int mMade = 0;
    int mEnded = 0;
};

// Acquire makes a value once and keeps it; Release ends it once and leaves the slot empty.
TEST(TlsPtrBase, DerivedKindsMakeAndEndTheirValues) {
    CounterSlot slot;
    void* const first = slot.Acquire();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(*static_cast<int*>(first), 7);
    EXPECT_EQ(slot.Acquire(), first);
    EXPECT_EQ(slot.mMade, 1);
    slot.Release();
    EXPECT_EQ(slot.GetValue(), nullptr);
    EXPECT_EQ(slot.mEnded, 1);
    slot.Release();
    EXPECT_EQ(slot.mEnded, 1);

    // The base kind makes nothing, so Acquire leaves it empty.
    TlsPtrBase plain;
    EXPECT_EQ(plain.Acquire(), nullptr);
    plain.Release();
}

// Removing a slot from the middle of the registry keeps the others registered and cleared by new
// threads.
TEST(TlsPtrBase, MiddleSlotLeavesTheRegistryWhole) {
    const uint32_t before = TlsPtrBase::GetSlotCount();
    int a = 1;
    TlsPtrBase first;
    auto* middle = new TlsPtrBase;
    TlsPtrBase last;
    EXPECT_EQ(TlsPtrBase::GetSlotCount(), before + 3);
    delete middle;
    EXPECT_EQ(TlsPtrBase::GetSlotCount(), before + 2);
    first.SetValue(&a);
    last.SetValue(&a);
    Thread t([](void*) -> uint32_t { return 0; }, nullptr);
    ASSERT_TRUE(t.Start());
    ASSERT_EQ(t.Wait(kThreadWaitInfinite), 1);
    EXPECT_EQ(first.GetValue(), nullptr);
    EXPECT_EQ(last.GetValue(), nullptr);
}

} // namespace
