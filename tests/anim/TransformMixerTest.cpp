// The transform mixer: separate translation and rotation contributions, sign-aligned rotation sums, the
// blend between groups, the additive accumulator and where the walk stops.
#include <memory>
#include <vector>

#include "foundation/Quaternion.h"
#include "foundation/Transform.h"
#include "tests/anim/MixerTestSupport.h"

namespace {

using animtest::MixerTest;

// Writes its transform with the incoming weight times its own translation and rotation shares, or, when
// additive, its transform into the additive part with both contributions 0.
class TransformValue final : public AnimatedValueInterface<Transform> {
public:
    TransformValue(const Quaternion& rot, const Vector3& trans, float translationShare = 1.0f,
                   float rotationShare = 1.0f, bool additive = false)
        : mTransform(rot, trans), mTranslationShare(translationShare), mRotationShare(rotationShare),
          mbAdditive(additive) {
        if (additive)
            mFlags |= eValueAdditive;
    }
    void ComputeValue(void* result, PlaybackController*, float, const float* contribution) override {
        auto& record = *static_cast<ComputedValue<Transform>*>(result);
        if (mbAdditive) {
            record.mAdditiveValue = mTransform;
            record.mTranslationContribution = 0.0f;
            record.mRotationContribution = 0.0f;
            return;
        }
        record.mValue = mTransform;
        record.mTranslationContribution = *contribution * mTranslationShare;
        record.mRotationContribution = *contribution * mRotationShare;
    }

    Transform mTransform;
    float mTranslationShare;
    float mRotationShare;
    bool mbAdditive;
};

struct TransformEntry {
    int32_t mPriority;
    float mContribution;
    TransformValue mValue;
    float mAdditiveMix = 1.0f;
};

class TransformMixing : public MixerTest {
protected:
    ComputedValue<Transform> Mix(std::vector<TransformEntry> entries, ComputedValue<Transform> out = {}) {
        std::vector<std::unique_ptr<TransformValue>> values;
        std::vector<Ptr<PlaybackController>> controllers;
        AnimationMixer<Transform> mixer;
        for (const TransformEntry& e : entries) {
            values.push_back(std::make_unique<TransformValue>(e.mValue));
            controllers.push_back(Playing(e.mPriority, e.mContribution, e.mAdditiveMix));
            EXPECT_TRUE(mixer.AddEntry(controllers.back().get(), values.back().get(), kFullWeight));
        }
        const float whole = 1.0f;
        mixer.ComputeValue(&out, nullptr, 0.0f, &whole);
        return out;
    }
};

const Quaternion kQuarterTurn(0.0f, 0.70710677f, 0.0f, 0.70710677f);
const Quaternion kIdentity(0.0f, 0.0f, 0.0f, 1.0f);

void ExpectNear(const Quaternion& a, const Quaternion& b) {
    EXPECT_NEAR(a.x, b.x, 1e-6f);
    EXPECT_NEAR(a.y, b.y, 1e-6f);
    EXPECT_NEAR(a.z, b.z, 1e-6f);
    EXPECT_NEAR(a.w, b.w, 1e-6f);
}

} // namespace

// Nothing active: only the two contributions are written (0); value, additive part and pass-through stay.
TEST_F(TransformMixing, EmptyMixerWritesOnlyContributions) {
    ComputedValue<Transform> start;
    start.mValue.mTrans = Vector3(5.0f, 0.0f, 0.0f);
    start.mTranslationContribution = 0.7f;
    start.mRotationContribution = 0.7f;
    start.mPassThrough = 0.25f;
    const ComputedValue<Transform> out = Mix({{3, 0.0f, TransformValue(kQuarterTurn, Vector3())}}, start);
    EXPECT_EQ(out.mTranslationContribution, 0.0f);
    EXPECT_EQ(out.mRotationContribution, 0.0f);
    EXPECT_EQ(out.mValue.mTrans, Vector3(5.0f, 0.0f, 0.0f));
    EXPECT_EQ(out.mPassThrough, 0.25f);
}

// q and -q are one rotation: summed sign-aligned they give it, where a plain sum would cancel to nothing.
TEST_F(TransformMixing, OppositeSignsOfOneRotationAgree) {
    const ComputedValue<Transform> out = Mix({{1, 1.0f, TransformValue(kQuarterTurn, Vector3())},
                                              {1, 1.0f, TransformValue(-kQuarterTurn, Vector3())}});
    const Quaternion& q = out.mValue.mRot;
    ExpectNear(q.w < 0.0f ? -q : q, kQuarterTurn);
    EXPECT_EQ(out.mRotationContribution, 1.0f);
}

// A group whose rotations sum to zero gives the identity; a single group's sum comes out normalised.
TEST_F(TransformMixing, ZeroRotationSumIsTheIdentity) {
    const ComputedValue<Transform> zero =
        Mix({{1, 1.0f, TransformValue(Quaternion(0.0f, 0.0f, 0.0f, 0.0f), Vector3(1.0f, 2.0f, 3.0f))}});
    EXPECT_EQ(zero.mValue.mRot, kIdentity);
    EXPECT_EQ(zero.mValue.mTrans, Vector3(1.0f, 2.0f, 3.0f));
    const ComputedValue<Transform> half = Mix({{1, 0.5f, TransformValue(kQuarterTurn, Vector3())}});
    ExpectNear(half.mValue.mRot, kQuarterTurn);
}

// A higher group at translation contribution 0.5 over a full lower one moves the translation halfway
// (0.5 of the largest, 1.0); the rotation, fully contributed by the higher group only in share, blends
// the same way.
TEST_F(TransformMixing, HigherGroupMovesByItsShareOfTheLargest) {
    const ComputedValue<Transform> out =
        Mix({{10, 0.5f, TransformValue(kIdentity, Vector3(4.0f, 0.0f, 0.0f))},
             {5, 1.0f, TransformValue(kIdentity, Vector3(0.0f, 0.0f, 0.0f))}});
    EXPECT_EQ(out.mValue.mTrans, Vector3(2.0f, 0.0f, 0.0f));
    EXPECT_EQ(out.mTranslationContribution, 1.0f);
    EXPECT_EQ(out.mRotationContribution, 1.0f);
}

// Translation and rotation contribute separately: a value giving only a rotation leaves the translation to
// the group below it.
TEST_F(TransformMixing, TranslationAndRotationContributeApart) {
    const ComputedValue<Transform> out =
        Mix({{10, 1.0f, TransformValue(kQuarterTurn, Vector3(9.0f, 9.0f, 9.0f), 0.0f, 1.0f)},
             {5, 1.0f, TransformValue(kIdentity, Vector3(1.0f, 0.0f, 0.0f))}});
    ExpectNear(out.mValue.mRot, kQuarterTurn);
    EXPECT_EQ(out.mValue.mTrans, Vector3(1.0f, 0.0f, 0.0f));
}

// Additive transforms above the lowest additive priority compose onto the accumulator; a full group does
// not stop the walk while additive parts can still pass, and an entry whose controller mixes nothing of
// its additive part blocks the ones below it.
TEST_F(TransformMixing, AdditivePartsComposeUntilBlocked) {
    const TransformValue lift(kIdentity, Vector3(0.0f, 1.0f, 0.0f), 1.0f, 1.0f, true);
    const ComputedValue<Transform> passing =
        Mix({{10, 1.0f, TransformValue(kIdentity, Vector3(3.0f, 0.0f, 0.0f))}, {5, 1.0f, lift}});
    EXPECT_EQ(passing.mValue.mTrans, Vector3(3.0f, 0.0f, 0.0f));
    EXPECT_EQ(passing.mAdditiveValue.mTrans, Vector3(0.0f, 1.0f, 0.0f));

    TransformEntry blocker{10, 1.0f, TransformValue(kIdentity, Vector3(3.0f, 0.0f, 0.0f))};
    blocker.mAdditiveMix = 0.0f;
    const ComputedValue<Transform> blocked = Mix({blocker, {5, 1.0f, lift}});
    EXPECT_EQ(blocked.mAdditiveValue.mTrans, Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(blocked.mPassThrough, 0.0f);
}

// Below every additive priority, values that report no contribution still form a group: the result is
// the identity with no translation, both contributions 0.
TEST_F(TransformMixing, LowerPhaseGroupOfNothing) {
    ComputedValue<Transform> start;
    start.mValue = Transform(kQuarterTurn, Vector3(7.0f, 0.0f, 0.0f));
    const ComputedValue<Transform> out =
        Mix({{1, 1.0f, TransformValue(kQuarterTurn, Vector3(2.0f, 0.0f, 0.0f), 0.0f, 0.0f)}}, start);
    EXPECT_EQ(out.mValue.mRot, kIdentity);
    EXPECT_EQ(out.mValue.mTrans, Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(out.mTranslationContribution, 0.0f);
    EXPECT_EQ(out.mRotationContribution, 0.0f);
}
