// Compressed skeleton pose keys as a value: reading the block from an animation's buffer, decode states
// per controller and skeleton, plain and additive output into a pose.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "anim/Animation.h"
#include "anim/SkeletonPose.h"
#include "anim/compressed/CompressedSkeletonPoseKeys.h"
#include "foundation/ScratchBuffer.h"
#include "object/MetaClassDescription.h"
#include "object/MetaMemberDescription.h"
#include "foundation/Console.h"
#include "tests/anim/AnimationBytes.h"
#include "tests/anim/CompressedStreamBytes.h"
#include "tests/anim/MixerTestSupport.h"
#include "tests/anim/SkeletonBytes.h"
#include "tests/anim/SkeletonPoseBlockBytes.h"

namespace {

constexpr uint32_t kKeysRotX0 = 0x80000;    // rotation x field nearest 0
constexpr uint32_t kKeysRotYZ0 = 0x1FFFFF;  // rotation y/z field nearest 0
constexpr uint32_t kKeysOneUnitY = 0x80000; // one unit of y over an extent of 8

// bone0 .. bone3; bone k sits k units up in y (key 0) and k + 2 units (key 1).
std::vector<uint8_t> ChainBlock() {
    cvtest::PoseBlockContents s;
    s.fullTExtent[0] = 2.0f;
    s.fullTMin[0] = -1.0f;
    s.fullTExtent[1] = 8.0f;
    for (int k = 0; k < 4; ++k)
        s.boneNames.push_back(Symbol(("bone" + std::to_string(k)).c_str()).GetCRC());
    for (uint32_t key = 0; key < 2; ++key) {
        std::vector<cvtest::PoseKeyFields> bones;
        for (uint32_t k = 0; k < 4; ++k)
            bones.push_back(cvtest::PoseKeyFields{0, (k + 2 * key) * kKeysOneUnitY, 0, kKeysRotX0,
                                                  kKeysRotYZ0, kKeysRotYZ0});
        s.fullKeys.push_back(bones);
    }
    s.times = {0.0f, 1.0f};
    return cvtest::MakePoseBlock(s);
}

class CompressedSkeletonPoseKeysTest : public animtest::MixerTest {
protected:
    CompressedSkeletonPoseKeysTest() : mBytes(ChainBlock()), mForward(cvtest::MakeChainSkeleton(4)) {
        for (int i = 3; i >= 0; --i)
            mReversed.mEntries.PushBack(mForward.GetEntry(i));
        mMark = FastTempBuffer::GetMark();
        EXPECT_TRUE(mKeys.SetBlock(mBytes.data(), uint32_t(mBytes.size())));
    }
    ~CompressedSkeletonPoseKeysTest() override { FastTempBuffer::Release(mMark); }

    SkeletonPose Sample(const Skeleton& skeleton, PlaybackController* controller, float time,
                        float weight = 1.0f) {
        SkeletonPose pose(&skeleton);
        EXPECT_TRUE(pose.ResetWithAdditive());
        const std::vector<float> weights(4, weight);
        mKeys.ComputeValue(&pose, controller, time, weights.data());
        return pose;
    }
    static float Y(const SkeletonPoseLanes* blocks, int bone) {
        return SkeletonPose::GetBoneTransform(blocks, bone).mTrans.y;
    }

    std::vector<uint8_t> mBytes;
    Skeleton mForward;
    Skeleton mReversed;
    CompressedSkeletonPoseKeys mKeys;
    int mMark = 0;
};

TEST_F(CompressedSkeletonPoseKeysTest, MappedBonesTakeTheSampledTransformsAndFullCoverage) {
    const Ptr<PlaybackController> controller = Playing(1);
    const SkeletonPose pose = Sample(mForward, controller.get(), 0.5f);
    EXPECT_EQ(pose.mCoverage, eCoverageFull);
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(Y(pose.mpValue, k), float(k) + 1.0f, 1e-4f) << k;
        EXPECT_NEAR(SkeletonPose::GetBoneTransform(pose.mpValue, k).mTrans.x, -1.0f, 1e-6f);
        EXPECT_FLOAT_EQ(pose.mpContribution[k], 1.0f);
    }
}

TEST_F(CompressedSkeletonPoseKeysTest, OneControllerOnTwoSkeletonsKeepsTwoMappings) {
    const Ptr<PlaybackController> controller = Playing(1);
    const int before = controller->GetObjDataCount();
    const SkeletonPose forward = Sample(mForward, controller.get(), 0.0f);
    const SkeletonPose reversed = Sample(mReversed, controller.get(), 0.0f);
    EXPECT_EQ(controller->GetObjDataCount(), before + 2);
    EXPECT_NEAR(Y(forward.mpValue, 3), 3.0f, 1e-4f);
    EXPECT_NEAR(Y(reversed.mpValue, 0), 3.0f, 1e-4f); // bone3 is the reversed skeleton's first bone
    EXPECT_NEAR(Y(reversed.mpValue, 3), 0.0f, 1e-4f);
    // A second value on the same controller and skeleton gets a state of its own.
    CompressedSkeletonPoseKeys other;
    ASSERT_TRUE(other.SetBlock(mBytes.data(), uint32_t(mBytes.size())));
    SkeletonPose pose(&mForward);
    ASSERT_TRUE(pose.Reset());
    const std::vector<float> weights(4, 1.0f);
    other.ComputeValue(&pose, controller.get(), 0.0f, weights.data());
    EXPECT_EQ(controller->GetObjDataCount(), before + 3);
}

TEST_F(CompressedSkeletonPoseKeysTest, AnAdditiveValueWritesScaledAdditiveTransformsOnly) {
    mKeys.mFlags |= eValueAdditive;
    const Ptr<PlaybackController> controller = Playing(1);
    SkeletonPose pose(&mForward);
    ASSERT_TRUE(pose.ResetWithAdditive());
    pose.mCoverage = eCoverageFull;
    const std::vector<float> weights(4, 0.5f);
    mKeys.ComputeValue(&pose, controller.get(), 1.0f, weights.data());
    EXPECT_EQ(pose.mCoverage, eCoverageNone);
    EXPECT_NEAR(Y(pose.mpAdditiveValue, 2), 0.5f * 4.0f, 1e-4f);
    EXPECT_FLOAT_EQ(pose.mpContribution[2], 0.0f);
    EXPECT_FLOAT_EQ(Y(pose.mpValue, 2), 0.0f);
}

TEST_F(CompressedSkeletonPoseKeysTest, NothingIsWrittenWithoutControllerOrWeights) {
    const SkeletonPose pose = Sample(mForward, nullptr, 0.5f);
    EXPECT_EQ(pose.mCoverage, eCoverageNone);
    const Ptr<PlaybackController> controller = Playing(1);
    const SkeletonPose zero = Sample(mForward, controller.get(), 0.5f, 0.0f);
    EXPECT_EQ(zero.mCoverage, eCoverageNone);
}

TEST_F(CompressedSkeletonPoseKeysTest, ReadsItsBlockIntoTheValueBufferAndRefusesADamagedOne) {
    std::vector<uint8_t> body;
    cvtest::PosePut32(body, uint32_t(mBytes.size()));
    body.insert(body.end(), mBytes.begin(), mBytes.end());
    std::vector<uint8_t> damaged = body;
    damaged[4 + 96] = 3; // a bone count that is not a multiple of four
    // A damaged block is read past, the value left without keys; a block the value buffer has no room for
    // fails the stream, so that nothing after it is read from inside the block.
    struct Case {
        const char* what;
        bool damaged;
        uint32_t buffer;
        bool opens, streamFails;
    };
    for (const Case c : {Case{"sound", false, 1024, true, false}, Case{"damaged", true, 1024, false, false},
                         Case{"no room", false, 64, false, true}}) {
        MetaStream s;
        ASSERT_TRUE(stream_bytes::OpenRead(s, stream_bytes::StreamFile(c.damaged ? damaged : body)));
        std::vector<uint8_t> buffer(c.buffer);
        AnimationSerializeContext context;
        context.mpStream = &s;
        context.mpBuffer = buffer.data();
        context.mBufferSize = uint32_t(buffer.size());
        CompressedSkeletonPoseKeys keys;
        EXPECT_EQ(keys.Serialize(context, 0), c.opens ? int(eMetaOp_Succeed) : int(eMetaOp_Fail)) << c.what;
        EXPECT_EQ(s.HasError(), c.streamFails) << c.what;
        EXPECT_EQ(context.mBufferUsed % 32, 0u) << c.what;
        EXPECT_EQ(keys.GetBlock().IsOpen(), c.opens) << c.what;
        if (c.opens) {
            EXPECT_EQ(keys.GetBlock().GetBoneCount(), 4);
            EXPECT_FLOAT_EQ(keys.GetLastKeyTime(), 1.0f);
            // The description's "mDataSize" is the block's size.
            MetaMemberDescription* const size =
                GetMetaClassDescription<CompressedSkeletonPoseKeys>()->GetMemberDescription("mDataSize");
            ASSERT_NE(size, nullptr);
            int32_t stored = 0;
            std::memcpy(&stored, reinterpret_cast<const char*>(&keys) + size->mOffset, sizeof(stored));
            EXPECT_EQ(stored, int32_t(mBytes.size()));
        }
    }
}

// A pose keys value left without a block (its stored one was damaged) is saved as an empty block, which
// reads back as no keys: an animation saved with it loads again instead of failing whole.
TEST_F(CompressedSkeletonPoseKeysTest, AValueWithoutABlockIsSavedAsNoKeys) {
    std::vector<uint8_t> damaged;
    cvtest::PosePut32(damaged, uint32_t(mBytes.size()));
    damaged.insert(damaged.end(), mBytes.begin(), mBytes.end());
    damaged[4 + 96] = 3; // a bone count that is not a multiple of four
    animtest::RawStoredForm form(GetMetaClassDescription<CompressedSkeletonPoseKeys>(), damaged);
    form.mName = Symbol("SkeletonPose");
    animtest::LayoutKnobs knobs;
    knobs.mSampleStorage =
        uint32_t(CompressedSkeletonPoseKeys::GetSampleBufferBytes(uint32_t(mBytes.size())));
    Animation loaded;
    ASSERT_TRUE(animtest::ReadAnimation(animtest::LayAnimation({&form}, knobs), loaded));
    ASSERT_EQ(loaded.GetValueCount(), 1);
    ASSERT_FALSE(static_cast<CompressedSkeletonPoseKeys*>(loaded.GetValue(0))->GetBlock().IsOpen());
    const uint64_t before = ConsoleBase::Get().GetTotalLines();
    Animation saved;
    const auto* const keys = animtest::SavedSoleValue<CompressedSkeletonPoseKeys>(loaded, saved);
    ASSERT_NE(keys, nullptr);
    EXPECT_FALSE(keys->GetBlock().IsOpen());
    EXPECT_EQ(keys->GetBlockSize(), 0u);
    EXPECT_EQ(ConsoleBase::Get().CountErrorsSince(before), 0u);
}

} // namespace
