// Mixing by priority groups: an empty mixer, one plain entry, a full group hiding lower ones, additive
// parts passing through upper groups, held controller trees, the group averages and blends of Vector3,
// int, Quaternion and bool, the fixed additive values of Color and Polar, nested mixers, and a frame
// whose scratch buffer cannot serve.
#include <cmath>
#include <memory>
#include <vector>

#include "object/MetaIntrinsics.h"
#include "object/MetaFoundationTypes.h"
#include "foundation/Quaternion.h"
#include "foundation/ScratchBuffer.h"
#include "tests/anim/MixerTestSupport.h"

namespace {

using animtest::FixedValue;
using animtest::MixerTest;

// One entry of a mixing case: the controller's priority and contribution, the value, whether it is
// additive.
template <class T> struct Entry {
    int32_t mPriority;
    float mContribution;
    T mValue;
    bool mbAdditive = false;
    float mAdditiveMix = 1.0f;
};

// A mixer over the entries, with what it needs kept alive: the mixer is declared last, since it reads
// its values as it ends.
template <class T> struct Rig {
    std::vector<std::unique_ptr<FixedValue<T>>> mValues;
    std::vector<Ptr<PlaybackController>> mControllers;
    AnimationMixer<T> mMixer;

    ComputedValue<T> Compute(float incoming = 1.0f) {
        ComputedValue<T> out;
        mMixer.ComputeValue(&out, nullptr, 0.0f, &incoming);
        return out;
    }
};

class MixingTest : public MixerTest {
protected:
    template <class T> void Build(Rig<T>& rig, const std::vector<Entry<T>>& entries) {
        for (const Entry<T>& e : entries) {
            rig.mValues.push_back(std::make_unique<FixedValue<T>>(e.mValue, e.mbAdditive));
            rig.mControllers.push_back(Playing(e.mPriority, e.mContribution, e.mAdditiveMix));
            ASSERT_TRUE(
                rig.mMixer.AddEntry(rig.mControllers.back().get(), rig.mValues.back().get(), kFullWeight));
        }
    }
};

} // namespace

// No active entry: contribution 0 and the value untouched.
TEST_F(MixingTest, EmptyMixerGivesNothing) {
    Rig<float> rig;
    Build<float>(rig, {{0, 0.0f, 5.0f}});
    ComputedValue<float> out;
    out.mValue = 7.0f;
    out.mContribution = 0.5f;
    const float incoming = 1.0f;
    rig.mMixer.ComputeValue(&out, nullptr, 0.0f, &incoming);
    EXPECT_EQ(out.mContribution, 0.0f);
    EXPECT_EQ(out.mValue, 7.0f);
    EXPECT_EQ(rig.mValues[0]->mCalls, 0);
}

// One plain entry at full weight: its value with contribution 1, pass-through 1 and the reset additive
// value; a full priority-10 group hides priority 5 unless an additive part lies below, which then passes
// weighted by the pass product; a pass product of 0 stops the walk before it.
TEST_F(MixingTest, PriorityWalk) {
    {
        Rig<Vector3> rig;
        Build<Vector3>(rig, {{0, 1.0f, Vector3(1, 2, 3)}});
        const ComputedValue<Vector3> out = rig.Compute();
        EXPECT_EQ(out.mValue, Vector3(1, 2, 3));
        EXPECT_EQ(out.mContribution, 1.0f);
        EXPECT_EQ(out.mPassThrough, 1.0f);
        EXPECT_EQ(out.mAdditiveValue, Vector3(0, 0, 0));
    }
    struct Case {
        const char* mpName;
        bool mbLowAdditive;
        float mHighAdditiveMix;
        int mLowCalls;
        float mAdditive;
        float mPassThrough;
    };
    const Case cases[] = {
        {"plain below: hidden", false, 1.0f, 0, 0.0f, 1.0f},
        {"additive below: walked", true, 1.0f, 1, 4.0f, 1.0f},
        {"additive below, high mixes half", true, 0.5f, 1, 2.0f, 0.5f},
        {"additive below, high mixes none", true, 0.0f, 0, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        Rig<float> rig;
        Build<float>(rig, {{10, 1.0f, 1.0f, false, c.mHighAdditiveMix}, {5, 1.0f, 4.0f, c.mbLowAdditive}});
        const ComputedValue<float> out = rig.Compute();
        EXPECT_EQ(rig.mValues[0]->mCalls, 1) << c.mpName;
        EXPECT_EQ(rig.mValues[1]->mCalls, c.mLowCalls) << c.mpName;
        EXPECT_EQ(out.mValue, 1.0f) << c.mpName;
        EXPECT_EQ(out.mContribution, 1.0f) << c.mpName;
        EXPECT_FLOAT_EQ(out.mAdditiveValue, c.mAdditive) << c.mpName;
        EXPECT_FLOAT_EQ(out.mPassThrough, c.mPassThrough) << c.mpName;
    }
}

// A mixer that skips held trees leaves out an entry whose top controller is paused: it neither
// contributes nor lowers the pass-through.
TEST_F(MixingTest, HeldTreesAreSkipped) {
    Rig<float> rig;
    Build<float>(rig, {{10, 1.0f, 1.0f, false, 0.5f}, {10, 1.0f, 3.0f}});
    rig.mMixer.mFlags |= eMixerSkipFlaggedControllers;
    const Ptr<PlaybackController> top = Playing(0);
    ASSERT_TRUE(rig.mControllers[0]->SetParent(top.get()));
    rig.mControllers[0]->SetPriority(10);
    top->Pause();
    ASSERT_TRUE(top->HasFlags(PlaybackController::eCtrl_Held));
    ASSERT_GT(rig.mControllers[0]->GetAppliedContribution(),
              0.5f); // still active: only the skip leaves it out
    const ComputedValue<float> out = rig.Compute();
    EXPECT_EQ(rig.mValues[0]->mCalls, 0);
    EXPECT_EQ(out.mValue, 3.0f);
    EXPECT_EQ(out.mPassThrough, 1.0f);
}

// Group averages weigh each value by its share of the group's contribution; a weaker upper group moves
// the lower one's value toward its own by its share of the largest group.
TEST_F(MixingTest, Vector3Averages) {
    struct Case {
        const char* mpName;
        std::vector<Entry<Vector3>> mEntries;
        float mX;
        float mContribution;
    };
    const Case cases[] = {
        {"one group, halves", {{0, 0.5f, {1, 0, 0}}, {0, 0.5f, {3, 0, 0}}}, 2.0f, 0.5f},
        {"one group, quarters", {{0, 0.25f, {1, 0, 0}}, {0, 0.25f, {3, 0, 0}}}, 2.0f, 0.25f},
        {"half above full", {{10, 0.5f, {10, 0, 0}}, {5, 1.0f, {0, 0, 0}}}, 5.0f, 1.0f},
        {"uneven group", {{0, 0.75f, {4, 0, 0}}, {0, 0.25f, {8, 0, 0}}}, 5.0f, 0.75f},
    };
    for (const Case& c : cases) {
        Rig<Vector3> rig;
        Build<Vector3>(rig, c.mEntries);
        const ComputedValue<Vector3> out = rig.Compute();
        EXPECT_FLOAT_EQ(out.mValue.x, c.mX) << c.mpName;
        EXPECT_FLOAT_EQ(out.mContribution, c.mContribution) << c.mpName;
    }
}

// Whole numbers truncate every weighted term and every blend step toward zero.
TEST_F(MixingTest, IntAverages) {
    struct Case {
        const char* mpName;
        std::vector<Entry<int32_t>> mEntries;
        int32_t mExpected;
    };
    const Case cases[] = {
        {"3 and 4 at halves", {{0, 0.5f, 3}, {0, 0.5f, 4}}, 3},
        {"from 0 toward 3 by half", {{10, 0.5f, 3}, {5, 1.0f, 0}}, 1},
        {"negative terms", {{0, 0.5f, -3}, {0, 0.5f, -4}}, -3},
        {"the ends of an int", {{0, 1.0f, 2147483647}}, 2147483647},
    };
    for (const Case& c : cases) {
        Rig<int32_t> rig;
        Build<int32_t>(rig, c.mEntries);
        EXPECT_EQ(rig.Compute().mValue, c.mExpected) << c.mpName;
    }
}

// q and -q are one rotation: summed, they must not cancel. A group summing to nothing gives the identity.
TEST_F(MixingTest, QuaternionGroups) {
    const float h = std::sqrt(0.5f);
    {
        Rig<Quaternion> rig;
        Build<Quaternion>(rig, {{0, 0.5f, Quaternion(0, h, 0, h)}, {0, 0.5f, Quaternion(0, -h, 0, -h)}});
        const ComputedValue<Quaternion> out = rig.Compute();
        EXPECT_NEAR(std::fabs(out.mValue.Dot(Quaternion(0, h, 0, h))), 1.0f, 1e-6f);
        EXPECT_EQ(out.mAdditiveValue, Quaternion(0, 0, 0, 1));
    }
    {
        Rig<Quaternion> rig;
        Build<Quaternion>(rig, {{0, 1.0f, Quaternion(0, 0, 0, 0)}});
        EXPECT_EQ(rig.Compute().mValue, Quaternion(0, 0, 0, 1));
    }
    {
        // Additive rotations below a full group pass at the pass product 1: composed as they are.
        Rig<Quaternion> rig;
        Build<Quaternion>(rig, {{10, 1.0f, Quaternion(0, 0, 0, 1)}, {5, 1.0f, Quaternion(0, h, 0, h), true}});
        const ComputedValue<Quaternion> out = rig.Compute();
        EXPECT_NEAR(out.mAdditiveValue.y, h, 1e-6f);
        EXPECT_NEAR(out.mAdditiveValue.w, h, 1e-6f);
    }
}

// Colour and polar results carry their reset additive values even with additive entries present.
TEST_F(MixingTest, AdditiveDefaultsOfColorAndPolar) {
    Rig<Color> colors;
    Build<Color>(colors, {{10, 1.0f, Color(1, 1, 1, 1)}, {5, 1.0f, Color(0.5f, 0.5f, 0.5f, 0.5f), true}});
    EXPECT_EQ(colors.Compute().mAdditiveValue, Color(0, 0, 0, 1));
    Rig<Polar> polars;
    Build<Polar>(polars, {{10, 1.0f, Polar(2, 1, 1)}, {5, 1.0f, Polar(3, 3, 3), true}});
    const ComputedValue<Polar> out = polars.Compute();
    EXPECT_EQ(out.mAdditiveValue.mR, 1.0f);
    EXPECT_EQ(out.mAdditiveValue.mTheta, 0.0f);
    EXPECT_EQ(out.mValue.mR, 2.0f);
}

// A flag takes the last counted value of its group; a higher group takes over with at least half the
// largest group's contribution.
TEST_F(MixingTest, BoolSelection) {
    struct Case {
        const char* mpName;
        std::vector<Entry<bool>> mEntries;
        bool mExpected;
    };
    const Case cases[] = {
        {"one group: later in the list", {{0, 1.0f, false}, {0, 1.0f, true}}, false},
        {"upper at 0.6", {{10, 0.6f, true}, {5, 1.0f, false}}, true},
        {"upper at 0.5", {{10, 0.5f, true}, {5, 1.0f, false}}, true},
        {"upper at 0.4", {{10, 0.4f, true}, {5, 1.0f, false}}, false},
    };
    for (const Case& c : cases) {
        Rig<bool> rig;
        Build<bool>(rig, c.mEntries);
        const ComputedValue<bool> out = rig.Compute();
        EXPECT_EQ(out.mValue, c.mExpected) << c.mpName;
        EXPECT_FALSE(out.mAdditiveValue) << c.mpName;
    }
}

// A mixer inside a mixer evaluates above its parent's scratch records and gives them back; the incoming
// contribution scales every entry.
TEST_F(MixingTest, NestedMixers) {
    Rig<float> inner;
    Build<float>(inner, {{0, 1.0f, 6.0f}});
    AnimationMixer<float> outer;
    const Ptr<PlaybackController> controller = Playing(0, 0.5f);
    ASSERT_EQ(outer.AddValue(controller.get(), &inner.mMixer, kFullWeight, 0), &inner.mMixer);
    const int mark = FastTempBuffer::GetMark();
    ComputedValue<float> out;
    const float incoming = 0.5f;
    outer.ComputeValue(&out, nullptr, 0.0f, &incoming);
    EXPECT_EQ(FastTempBuffer::GetMark(), mark);
    EXPECT_EQ(out.mValue, 6.0f);
    EXPECT_FLOAT_EQ(out.mContribution, 0.25f);
}

// Without scratch memory the frame evaluates nothing: contribution 0, no value touched.
TEST_F(MixingTest, NoScratchMemory) {
    Rig<Vector3> rig;
    Build<Vector3>(rig, {{0, 1.0f, Vector3(1, 1, 1)}});
    ASSERT_NE(FastTempBuffer::Lock(), nullptr);
    ComputedValue<Vector3> out;
    out.mContribution = 1.0f;
    const float incoming = 1.0f;
    rig.mMixer.ComputeValue(&out, nullptr, 0.0f, &incoming);
    FastTempBuffer::Unlock();
    EXPECT_EQ(out.mContribution, 0.0f);
    EXPECT_EQ(out.mValue, Vector3(0, 0, 0));
    EXPECT_EQ(rig.mValues[0]->mCalls, 0);
}
