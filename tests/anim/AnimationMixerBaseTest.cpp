// The mixer base: the order a sort gives, the activity threshold, the lowest additive priority, removing
// a controller's entries (owned values go with them), nested mixers and their marks, copies, refused
// bindings and the create-mixer operation.
#include <cmath>
#include <string>
#include <vector>

#include "anim/InstallAnimSeams.h"
#include "foundation/GlobalHeap.h"
#include "object/MetaClassDescription.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaOperation.h"
#include "tests/anim/MixerTestSupport.h"

namespace {

using animtest::FixedValue;
using animtest::MixerTest;

// The values of the active entries in list order.
std::vector<float> ActiveValues(const AnimationMixerBase& mixer) {
    std::vector<float> values;
    for (const AnimationMixerValueInfo* e = mixer.GetActiveEntries().GetHead(); e;
         e = MixerEntryList::GetNext(e))
        values.push_back(static_cast<FixedValue<float>*>(e->mpValue)->mValue);
    return values;
}

class MixerBaseTest : public MixerTest {};

} // namespace

// Equal priorities keep a defined order: entries added since the last sort sit at the head of the
// inactive list, so the later-added one comes first; entries already active keep their order ahead of
// new ones of the same priority; a higher priority goes before all of them.
TEST_F(MixerBaseTest, SortOrder) {
    struct Add {
        int32_t mPriority;
        float mValue;
        bool mbSortAfter;
    };
    struct Case {
        const char* mpName;
        std::vector<Add> mAdds;
        std::vector<float> mExpected;
    };
    const Case cases[] = {
        {"equal priorities, one sort", {{5, 1, false}, {5, 2, false}}, {2, 1}},
        {"equal priorities, sorted between", {{5, 1, true}, {5, 2, false}}, {1, 2}},
        {"higher priority added later", {{5, 1, false}, {5, 2, true}, {9, 3, false}}, {3, 2, 1}},
        {"lower priority added later", {{5, 1, true}, {2, 2, false}, {5, 3, false}}, {1, 3, 2}},
    };
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<FixedValue<float>>> values;
        std::vector<Ptr<PlaybackController>> controllers;
        AnimationMixer<float> mixer;
        for (const Add& add : c.mAdds) {
            values.push_back(std::make_unique<FixedValue<float>>(add.mValue));
            controllers.push_back(Playing(add.mPriority));
            ASSERT_TRUE(mixer.AddEntry(controllers.back().get(), values.back().get(), kFullWeight));
            EXPECT_TRUE(mixer.HasFlags(eValueNeedsSort)) << c.mpName;
            if (add.mbSortAfter)
                mixer.SortValues();
        }
        mixer.SortValues();
        EXPECT_EQ(ActiveValues(mixer), c.mExpected) << c.mpName;
        mixer.SortValues();
        EXPECT_EQ(ActiveValues(mixer), c.mExpected) << c.mpName << " (sorted again)";
        EXPECT_FALSE(mixer.HasFlags(eValueNeedsSort | eValueInactive)) << c.mpName;
    }
}

// An entry is active from an applied contribution of 1e-5 up; just below it, a NaN, or a disabled value
// keep it inactive, and a mixer with no active entry marks itself inactive.
TEST_F(MixerBaseTest, ActivityThreshold) {
    struct Case {
        const char* mpName;
        float mContribution;
        bool mbDisabled;
        bool mbActive;
    };
    const Case cases[] = {
        {"1e-5", 1e-5f, false, true},         {"just below", 0.99999e-5f, false, false},
        {"NaN", std::nanf(""), false, false}, {"full but disabled", 1.0f, true, false},
        {"full", 1.0f, false, true},
    };
    for (const Case& c : cases) {
        FixedValue<float> value(1.0f);
        AnimationMixer<float> mixer;
        if (c.mbDisabled)
            value.mFlags |= eValueInactive;
        const Ptr<PlaybackController> controller = Playing(0, c.mContribution);
        ASSERT_TRUE(mixer.AddEntry(controller.get(), &value, kFullWeight));
        mixer.SortValues();
        EXPECT_EQ(mixer.GetActiveEntries().GetCount(), c.mbActive ? 1 : 0) << c.mpName;
        EXPECT_EQ(mixer.GetInactiveEntries().GetCount(), c.mbActive ? 0 : 1) << c.mpName;
        EXPECT_EQ(mixer.HasFlags(eValueInactive), !c.mbActive) << c.mpName;
    }
}

// Additive values and controllers mixing additively below 1.0 make an entry special: the mixer keeps
// the lowest such priority and turns additive itself; a mix of exactly 1.0 is not special.
TEST_F(MixerBaseTest, LowestAdditivePriority) {
    struct Case {
        const char* mpName;
        float mAdditiveMix;
        bool mbAdditiveValue;
        int32_t mExpected;
    };
    const Case cases[] = {
        {"plain", 1.0f, false, 9999999},
        {"additive mix 0.999", 0.999f, false, 3},
        {"additive value", 1.0f, true, 3},
    };
    for (const Case& c : cases) {
        FixedValue<float> high(1.0f);
        FixedValue<float> low(2.0f, c.mbAdditiveValue);
        AnimationMixer<float> mixer;
        const Ptr<PlaybackController> highController = Playing(8);
        const Ptr<PlaybackController> lowController = Playing(3, 1.0f, c.mAdditiveMix);
        ASSERT_TRUE(mixer.AddEntry(highController.get(), &high, kFullWeight));
        ASSERT_TRUE(mixer.AddEntry(lowController.get(), &low, kFullWeight));
        mixer.SortValues();
        EXPECT_EQ(mixer.GetMinAdditivePriority(), c.mExpected) << c.mpName;
        EXPECT_EQ(mixer.HasFlags(eValueAdditive), c.mExpected != 9999999) << c.mpName;
    }
}

// Removing a controller destroys its entries: a value the mixer owns goes with its entry, any other
// survives; the controller gets its counts back; only losing an active entry calls for a sort.
TEST_F(MixerBaseTest, RemoveController) {
    int ownedDestroyed = 0;
    struct Owned final : AnimatedValueInterface<float> {
        explicit Owned(int& destroyed) : mrDestroyed(destroyed) { mFlags |= eValueOwnedByMixer; }
        ~Owned() override { ++mrDestroyed; }
        int& mrDestroyed;
    };
    FixedValue<float> kept(1.0f);
    AnimationMixer<float> mixer;
    const Ptr<PlaybackController> active = Playing(1);
    const Ptr<PlaybackController> idle = Playing(1, 0.0f);
    const int32_t before = active->GetRefCount();
    ASSERT_TRUE(mixer.AddEntry(active.get(), new Owned(ownedDestroyed), kFullWeight));
    ASSERT_TRUE(mixer.AddEntry(active.get(), &kept, kFullWeight));
    ASSERT_TRUE(mixer.AddEntry(idle.get(), &kept, kFullWeight));
    EXPECT_EQ(active->GetRefCount(), before + 2);
    EXPECT_EQ(active->GetBoundEntryCount(), 2);
    mixer.SortValues();

    EXPECT_TRUE(mixer.RemoveController(idle.get()));
    EXPECT_FALSE(mixer.HasFlags(eValueNeedsSort));
    EXPECT_FALSE(mixer.RemoveController(idle.get()));

    EXPECT_TRUE(mixer.RemoveController(active.get()));
    EXPECT_TRUE(mixer.HasFlags(eValueNeedsSort));
    EXPECT_EQ(ownedDestroyed, 1);
    EXPECT_EQ(active->GetRefCount(), before);
    EXPECT_EQ(active->GetBoundEntryCount(), 0);
    EXPECT_EQ(mixer.GetActiveEntries().GetCount() + mixer.GetInactiveEntries().GetCount(), 0);
}

// A mixer bound as another's value gets it as parent: its marks reach the parent, its own enabled and
// additive changes mark the parent, and the parent's end leaves it parentless. A copy takes name, flags,
// parent and priority but no entries.
TEST_F(MixerBaseTest, NestedMixersAndCopies) {
    const Ptr<PlaybackController> controller = Playing(2);
    FixedValue<float> leaf(1.0f);
    AnimationMixer<float> inner;
    ASSERT_TRUE(inner.AddEntry(controller.get(), &leaf, kFullWeight));
    {
        AnimationMixer<float> outer;
        EXPECT_EQ(outer.AddValue(controller.get(), &inner, kFullWeight, 0), &inner);
        EXPECT_EQ(outer.AddValue(controller.get(), &leaf, kFullWeight, 0), nullptr);
        EXPECT_EQ(inner.GetParentMixer(), &outer);
        outer.SortValues();
        EXPECT_FALSE(outer.HasFlags(eValueNeedsSort));
        EXPECT_FALSE(inner.HasFlags(eValueNeedsSort)); // sorted with its parent

        inner.MarkDirty();
        EXPECT_TRUE(outer.HasFlags(eValueNeedsSort));
        outer.SortValues();
        inner.SetEnabled(true); // no change
        EXPECT_FALSE(outer.HasFlags(eValueNeedsSort));
        inner.SetEnabled(false);
        EXPECT_TRUE(inner.HasFlags(eValueInactive));
        EXPECT_TRUE(outer.HasFlags(eValueNeedsSort));
        outer.SortValues();
        EXPECT_EQ(outer.GetActiveEntries().GetCount(), 1); // the disabled mixer stays inactive

        inner.mName = Symbol("inner");
        const AnimationMixer<float> copy(inner);
        EXPECT_EQ(copy.mName, inner.mName);
        EXPECT_EQ(copy.mFlags, inner.mFlags);
        EXPECT_EQ(copy.GetParentMixer(), &outer);
        EXPECT_EQ(copy.GetActiveEntries().GetCount() + copy.GetInactiveEntries().GetCount(), 0);
    }
    EXPECT_EQ(inner.GetParentMixer(), nullptr);
}

// Binding refuses what it cannot use and leaves the mixer as it was.
TEST_F(MixerBaseTest, RefusedBindings) {
    FixedValue<float> value(1.0f);
    AnimationMixer<float> mixer;
    const Ptr<PlaybackController> controller = Playing(0);
    EXPECT_FALSE(mixer.AddEntry(nullptr, &value, kFullWeight));
    EXPECT_FALSE(mixer.AddEntry(controller.get(), nullptr, kFullWeight));
    EXPECT_FALSE(mixer.AddEntry(controller.get(), &value, nullptr));
    EXPECT_FALSE(mixer.AddEntry(controller.get(), &mixer, kFullWeight));
    EXPECT_EQ(mixer.AddValue(nullptr, &value, kFullWeight, 0), nullptr);
    EXPECT_EQ(mixer.GetInactiveEntries().GetCount(), 0);
    EXPECT_FALSE(mixer.HasFlags(eValueNeedsSort));
    EXPECT_EQ(controller->GetBoundEntryCount(), 0);
}

// When the entry pool can give nothing (every block handed out and the heap refusing to grow it),
// binding reports false and leaves mixer and controller as they were.
TEST_F(MixerBaseTest, EntryPoolExhausted) {
    FixedValue<float> value(1.0f);
    AnimationMixer<float> mixer;
    const Ptr<PlaybackController> controller = Playing(0);
    const int32_t count = controller->GetRefCount();
    // Kept in a list of their own links: while the heap refuses, nothing else may allocate.
    MixerEntryList taken;
    GlobalHeap::SetRefusalThresholdForTest(1);
    while (AnimationMixerValueInfo* const entry = new AnimationMixerValueInfo)
        taken.PushTail(entry);
    const bool bound = mixer.AddEntry(controller.get(), &value, kFullWeight);
    GlobalHeap::SetRefusalThresholdForTest(0);
    EXPECT_GT(taken.GetCount(), 0);
    taken.DeleteAll();
    EXPECT_FALSE(bound);
    EXPECT_EQ(mixer.GetInactiveEntries().GetCount(), 0);
    EXPECT_FALSE(mixer.HasFlags(eValueNeedsSort));
    EXPECT_EQ(controller->GetRefCount(), count);
    EXPECT_EQ(controller->GetBoundEntryCount(), 0);
}

// Operation 7 makes an empty mixer of the type when the input word is 0, none otherwise; a type without
// the operation makes none.
TEST_F(MixerBaseTest, CreateMixerOperation) {
    InstallAnimSeams();
    MetaCreateAnimMixer request;
    EXPECT_EQ(RunMetaOperation(nullptr, GetMetaClassDescription<Vector3>(), nullptr, eMetaOp_CreateAnimMixer,
                               &request),
              eMetaOp_Succeed);
    ASSERT_NE(request.mpResult, nullptr);
    AnimationMixerBase* const mixer = request.mpResult->AsMixer();
    ASSERT_NE(mixer, nullptr);
    EXPECT_EQ(mixer->GetValueDescription(), GetMetaClassDescription<Vector3>());
    EXPECT_EQ(mixer->GetMinAdditivePriority(), 9999999);
    EXPECT_STREQ(mixer->GetMetaClassDescription()->mpTypeInfoName, "class AnimationMixer<class Vector3>");
    delete mixer;

    MetaCreateAnimMixer refused;
    refused.mInput = 1;
    RunMetaOperation(nullptr, GetMetaClassDescription<float>(), nullptr, eMetaOp_CreateAnimMixer, &refused);
    EXPECT_EQ(refused.mpResult, nullptr);

    MetaCreateAnimMixer none;
    EXPECT_EQ(
        RunMetaOperation(nullptr, GetMetaClassDescription<Symbol>(), nullptr, eMetaOp_CreateAnimMixer, &none),
        eMetaOp_Fail);
    EXPECT_EQ(none.mpResult, nullptr);
}
