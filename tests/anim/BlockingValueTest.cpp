// The blocking value: the inner transform's result passed through, moved into the frame of the offset
// value's additive part on the parent controller; inactive offsets change nothing; the controller's end
// unbinds it and lets the parent go.
#include <cstring>

#include "object/MetaFoundationTypes.h"
#include "anim/PlaybackController.h"
#include "anim/mixers/BlockingValue.h"
#include "anim/mixers/ComputedValue.h"
#include "anim/values/SingleValue.h"
#include "tests/anim/MixerTestSupport.h"

namespace {

using animtest::MixerTest;

// Each test binds a BlockingValue to an inner value, an offset value and a controller through
// Init, then samples it or ends the controller. The inner value is sampled for the result itself,
// while the offset counts only when it is active and the controller has a parent. The controllers
// are declared after the two values, so they are released first and the values outlive them.
class BlockingValueTest : public MixerTest {
protected:
    BlockingValueTest() {
        mInner.mName = Symbol("absoluteNode");
        mInner.SetFlagsTopByte(eValueKind_AbsoluteNode);
        // One bit that Init must drop and one ordinary bit that it must carry over, so the flag
        // test can tell a selective copy from a plain one.
        mInner.mFlags |= eValueOwnedByMixer | 0x100;
        mInner.mValue = Transform(Quaternion(0.0f, 0.0f, 0.0f, 1.0f), Vector3(1.0f, 0.0f, 0.0f));
        mOffset.mFlags |= eValueAdditive;
        mParent = Playing(1);
        mChild = Playing(1);
        // The link has to exist before a test calls Init, which takes the parent from the child
        // controller.
        mChild->SetParent(mParent.get());
    }
    ComputedValue<Transform> Compute(BlockingValue& value) {
        ComputedValue<Transform> out;
        value.ComputeValue(&out, mChild.get(), 0.0f, kFullWeight);
        return out;
    }

    SingleValue<Transform> mInner;
    SingleValue<Transform> mOffset;
    Ptr<PlaybackController> mParent;
    Ptr<PlaybackController> mChild;
};

TEST_F(BlockingValueTest, InitTakesTheInnerNameAndFlagsButOwnership) {
    BlockingValue value;
    value.Init(&mInner, &mOffset, mChild.get());
    EXPECT_EQ(value.mName, Symbol("absoluteNode"));
    EXPECT_EQ(value.GetKind(), eValueKind_AbsoluteNode);
    EXPECT_TRUE(value.HasFlags(0x100));
    EXPECT_FALSE(value.HasFlags(eValueOwnedByMixer));
    EXPECT_EQ(value.GetParentController(), mParent.get());
    EXPECT_EQ(value.GetValueDescription(), GetMetaClassDescription<Transform>());
}

// Each expected translation is the inner (1, 0, 0) turned by the offset's rotation, then shifted
// by its translation. In the third case the quarter turn about y gives (0, 0, -1), and adding (1,
// 2, 3) gives (1, 2, 2); composing in the other order would give a different point.
TEST_F(BlockingValueTest, OffsetComposesAsAParentFrame) {
    struct Case {
        Quaternion offsetRotation;
        Vector3 offsetTranslation;
        Vector3 expectedTranslation;
    };
    // Sine and cosine of the half angle, 45 degrees, so it serves as both y and w.
    const float h = 0.70710677f; // 90 degrees about y
    const Case cases[] = {
        {Quaternion(0.0f, 0.0f, 0.0f, 1.0f), Vector3(1.0f, 2.0f, 3.0f), Vector3(2.0f, 2.0f, 3.0f)},
        {Quaternion(0.0f, h, 0.0f, h), Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, -1.0f)},
        {Quaternion(0.0f, h, 0.0f, h), Vector3(1.0f, 2.0f, 3.0f), Vector3(1.0f, 2.0f, 2.0f)},
    };
    for (const Case& c : cases) {
        mOffset.mValue = Transform(c.offsetRotation, c.offsetTranslation);
        BlockingValue value;
        value.Init(&mInner, &mOffset, mChild.get());
        const ComputedValue<Transform> out = Compute(value);
        EXPECT_NEAR(out.mValue.mTrans.x, c.expectedTranslation.x, 1e-5f);
        EXPECT_NEAR(out.mValue.mTrans.y, c.expectedTranslation.y, 1e-5f);
        EXPECT_NEAR(out.mValue.mTrans.z, c.expectedTranslation.z, 1e-5f);
        // The inner rotation is the identity: the result's rotation is the offset's.
        EXPECT_NEAR(out.mValue.mRot.y, c.offsetRotation.y, 1e-6f);
        EXPECT_NEAR(out.mValue.mRot.w, c.offsetRotation.w, 1e-6f);
        // The inner value's full weight comes through unchanged; the offset adds no contribution
        // of its own.
        EXPECT_EQ(out.mTranslationContribution, 1.0f);
    }
}

TEST_F(BlockingValueTest, InactiveOffsetGivesTheInnerResultBitForBit) {
    // The squares of this rotation sum to 0.95, not 1, so even a renormalization would change its
    // bits.
    mInner.mValue = Transform(Quaternion(0.1f, 0.2f, 0.3f, 0.9f), Vector3(0.3f, -7.25f, 1e-3f));
    mOffset.mValue = Transform(Quaternion(0.0f, 0.70710677f, 0.0f, 0.70710677f), Vector3(1.0f, 2.0f, 3.0f));
    mOffset.mFlags |= eValueInactive;
    BlockingValue value;
    value.Init(&mInner, &mOffset, mChild.get());
    const ComputedValue<Transform> blocked = Compute(value);
    ComputedValue<Transform> plain;
    mInner.ComputeValue(&plain, mChild.get(), 0.0f, kFullWeight);
    // The comparison spans the whole record, so a trace of the offset left outside mValue would
    // show as well.
    EXPECT_EQ(std::memcmp(&blocked, &plain, sizeof plain), 0);
}

// Had the offset been applied, the translation would be (2, 2, 3).
TEST_F(BlockingValueTest, WithoutAParentTheOffsetIsSkipped) {
    Ptr<PlaybackController> top = Playing(1);
    mOffset.mValue = Transform(Quaternion(0.0f, 0.0f, 0.0f, 1.0f), Vector3(1.0f, 2.0f, 3.0f));
    BlockingValue value;
    value.Init(&mInner, &mOffset, top.get());
    ComputedValue<Transform> out;
    value.ComputeValue(&out, top.get(), 0.0f, kFullWeight);
    EXPECT_EQ(out.mValue.mTrans, Vector3(1.0f, 0.0f, 0.0f));
}

TEST_F(BlockingValueTest, ControllerEndUnbindsAndReleasesTheParent) {
    // Counts are compared with these starting values because the fixture's own handles and links
    // already contribute to them.
    const int32_t before = mParent->GetRefCount();
    const int32_t callbacks = mChild->GetEndCallbacks().GetCount();
    // Allocated on the heap so that it outlives Kill and its deletion can be checked separately.
    auto* const value = new BlockingValue;
    value->Init(&mInner, &mOffset, mChild.get());
    EXPECT_EQ(mParent->GetRefCount(), before + 1);
    EXPECT_EQ(mChild->GetEndCallbacks().GetCount(), callbacks + 1);
    mChild->Kill();
    EXPECT_EQ(mParent->GetRefCount(), before);
    EXPECT_EQ(value->GetInnerValue(), nullptr);
    EXPECT_EQ(value->GetOffsetValue(), nullptr);
    EXPECT_EQ(mChild->GetEndCallbacks().GetCount(), callbacks);
    // Unbound, it leaves the record as the caller prepared it.
    ComputedValue<Transform> out;
    value->ComputeValue(&out, mChild.get(), 0.0f, kFullWeight);
    EXPECT_EQ(out.mTranslationContribution, 0.0f);
    delete value;
    // The reference was already given up when the controller ended, so the destructor must not
    // release it a second time.
    EXPECT_EQ(mParent->GetRefCount(), before);
}

TEST_F(BlockingValueTest, DestroyedValueLeavesNoCallbackBehind) {
    const int32_t before = mParent->GetRefCount();
    const int32_t callbacks = mChild->GetEndCallbacks().GetCount();
    {
        BlockingValue value;
        value.Init(&mInner, &mOffset, mChild.get());
        BlockingValue copy(value);
        // The copy holds its own reference to the parent, so each of the two must release one when
        // the scope closes.
        EXPECT_EQ(mParent->GetRefCount(), before + 2);
    }
    EXPECT_EQ(mParent->GetRefCount(), before);
    EXPECT_EQ(mChild->GetEndCallbacks().GetCount(), callbacks);
    mChild->Kill(); // nothing left to call into a destroyed value
}

} // namespace
