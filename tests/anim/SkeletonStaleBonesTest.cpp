// A pose leaves its bones stale: the skinning rows are worked from the bones' parents without storing
// the bones' world transforms, which are made again from their parents when read. The rows keep the bits
// of the bones' own products, listeners are told as before, and a change of parent anywhere is followed.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "anim/SkeletonInstance.h"
#include "foundation/FrameTiming.h"
#include "object/ObjCacheManager.h"
#include "scene/Agent.h"
#include "scene/NodeLookup.h"
#include "tests/anim/MixerTestSupport.h"
#include "tests/anim/PoseTestSupport.h"
#include "tests/anim/SkeletonBytes.h"
#include "tests/anim/SkeletonCacheSupport.h"

// Its own namespace: the test files of a folder may be compiled as one unit.
namespace stalebones {
namespace {

using animtest::FixedPoseValue;

// A tree of bones: bone i the child of bone (i - 1) / 2, one unit out from it along x, y or z in turn.
// Most groups of four bones have all their parents in earlier groups; the first group does not.
Skeleton MakeTreeSkeleton(int count) {
    Skeleton skeleton;
    for (int i = 0; i < count; ++i) {
        Skeleton::Entry entry;
        entry.mJointName = Symbol(("bone" + std::to_string(i)).c_str());
        if (i > 0) {
            const int parent = (i - 1) / 2;
            entry.mParentIndex = parent;
            entry.mParentName = Symbol(("bone" + std::to_string(parent)).c_str());
            entry.mLocalPos =
                Vector3(i % 3 == 0 ? 1.0f : 0.0f, i % 3 == 1 ? 1.0f : 0.0f, i % 3 == 2 ? 1.0f : 0.0f);
        }
        entry.mRestXform.mTrans = entry.mLocalPos;
        skeleton.mEntries.PushBack(entry);
    }
    return skeleton;
}

// A fixed sequence of floats in [-1, 1) and of rotations made from them, w biased away from 0.
struct BoneRandom {
    uint32_t mState;
    float Next() {
        mState = mState * 1664525u + 1013904223u;
        return float(mState >> 8) * (2.0f / 16777216.0f) - 1.0f;
    }
    Quaternion Rotation() {
        Quaternion q(Next(), Next(), Next(), Next() + 1.5f);
        return q.Normalize();
    }
};

bool SameRowBits(const SkinningMatrix& a, const SkinningMatrix& b) {
    return std::memcmp(&a, &b, sizeof(SkinningMatrix)) == 0;
}

bool SameTransformBits(const Transform& a, const Transform& b) {
    return std::memcmp(&a, &b, sizeof(Transform)) == 0;
}

void ExpectNear(const Vector3& a, const Vector3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

// Counts how often it is told.
class CountingListener final : public NodeListener {
public:
    void OnGlobalTransformChanged() override { ++mCalls; }
    int mCalls = 0;
};

class SkeletonStaleBonesTest : public animtest::MixerTest {
protected:
    SkeletonStaleBonesTest() {
        InstallNodeLookup<SkeletonInstance>();
        RegisterSkeletonPoseOperations();
    }
    ~SkeletonStaleBonesTest() override {
        for (Agent* agent : mAgents)
            delete agent;
    }

    // A new agent at an uneven place with an instance of `skeleton` whose bones and rests are uneven too.
    SkeletonInstance* MakeTurnedInstance(const char* name, const Skeleton& skeleton, BoneRandom& random) {
        const Handle<Skeleton> handle = cvtest::AddPreparedSkeleton(mCache, name, skeleton);
        Agent* const agent = Agent::Create(String(name), nullptr);
        mAgents.push_back(agent);
        agent->GetNode()->SetLocalTransform(
            Transform(random.Rotation(), Vector3(random.Next() * 8, random.Next() * 8, -0.0f)));
        SkeletonInstance* const instance = SkeletonInstance::Create(agent, agent->GetNode(), handle);
        if (!instance)
            return nullptr;
        for (int32_t i = 0; i < instance->GetBoneCount(); ++i) {
            instance->GetBone(i)->SetLocalTransform(
                Transform(random.Rotation(), Vector3(random.Next(), random.Next() * 3, random.Next())));
            SklBoneShape shape = instance->GetBoneShape(i);
            shape.mBoneRestXform =
                Transform(random.Rotation(), Vector3(random.Next() * 2, float(i), random.Next()));
            instance->SetBoneShape(i, shape);
        }
        return instance;
    }

    // The rows the bones' own world transforms give, the bones made valid on the way.
    static std::vector<SkinningMatrix> RowsFromTheBones(const SkeletonInstance& instance) {
        std::vector<SkinningMatrix> rows(size_t(instance.GetBoneCount()));
        instance.ComputeBoneTransforms(nullptr, nullptr, rows.data());
        return rows;
    }

    static void ExpectRowsOfTheBones(const SkeletonInstance& instance, const char* what) {
        const std::vector<SkinningMatrix> want = RowsFromTheBones(instance);
        ASSERT_EQ(instance.GetSkinningMatrices().GetSize(), int32_t(want.size())) << what;
        for (int32_t i = 0; i < instance.GetBoneCount(); ++i)
            EXPECT_TRUE(SameRowBits(instance.GetSkinningMatrices()[i], want[size_t(i)]))
                << what << ", bone " << i;
    }

    // A value that lives as long as the fixture: the instances' mixers read it until the agents go.
    FixedPoseValue& Pose(const Transform& value, int bones, int first = 0) {
        mValues.push_back(std::make_unique<FixedPoseValue>(value, bones, false, first));
        return *mValues.back();
    }

    std::vector<std::unique_ptr<FixedPoseValue>> mValues;
    ObjCacheManager mCache;
    std::vector<Agent*> mAgents;
};

// Trees of 1, 4, 6, 13 and 40 bones (every size of a last group of four, groups whose parents lie in
// earlier groups and groups that hold their own parents), at rest and then driven by a pose: after each
// pose no bone is valid, the rows are those the bones' world transforms give bit for bit, and each bone's
// world transform read afterwards is its parent's composed with its local one.
TEST_F(SkeletonStaleBonesTest, APoseLeavesItsBonesStaleAndItsRowsAreTheBonesOwn) {
    BoneRandom random{777u};
    const Ptr<PlaybackController> controller = Playing(1);
    for (const int bones : {1, 4, 6, 13, 40}) {
        const std::string name = "tree" + std::to_string(bones);
        SkeletonInstance* const instance = MakeTurnedInstance(name.c_str(), MakeTreeSkeleton(bones), random);
        ASSERT_NE(instance, nullptr);
        ASSERT_EQ(instance->GetBoneCount(), bones);
        for (const int stage : {0, 1}) {
            const std::string what = name + (stage == 0 ? ", at rest" : ", driven");
            AdvanceFrameCounter();
            instance->UpdatePose();
            for (int32_t i = 0; i < bones; ++i)
                EXPECT_FALSE(instance->GetBone(i)->IsGlobalTransformValid()) << what << ", bone " << i;
            ExpectRowsOfTheBones(*instance, what.c_str());
            for (int32_t i = 1; i < bones; ++i) {
                SklNodeData* const bone = instance->GetBone(i);
                const Transform want = Node::ComposeGlobalTransform(
                    instance->GetBone((i - 1) / 2)->GetGlobalTransform(), bone->GetLocalTransform());
                EXPECT_TRUE(SameTransformBits(bone->GetGlobalTransform(), want)) << what << ", bone " << i;
            }
            if (stage == 0) {
                // Every bone turned and moved by one value from the next frame on.
                FixedPoseValue& turn =
                    Pose(Transform(random.Rotation(), Vector3(0.5f, 0.25f, -0.75f)), bones);
                ASSERT_TRUE(instance->AddAnimatedValue(controller.get(), &turn, nullptr));
            }
        }
    }
}

// A pose leaves a bone with listeners valid, with its ancestors, as a pose that stores every bone's world
// transform does: its listener is told of every pose, read or not, and from its registration on. Without
// listeners the bone is left stale again.
TEST_F(SkeletonStaleBonesTest, AListenerOnABoneIsToldOfEveryPose) {
    const Handle<Skeleton> chain =
        cvtest::AddPreparedSkeleton(mCache, "chain.skl", cvtest::MakeChainSkeleton(4));
    Agent* const agent = Agent::Create(String("hero"), nullptr);
    mAgents.push_back(agent);
    SkeletonInstance* const instance = SkeletonInstance::Create(agent, agent->GetNode(), chain);
    ASSERT_NE(instance, nullptr);
    const Ptr<PlaybackController> controller = Playing(1);
    // Bone 1 lifted by 2 in animation space; bone 2 carried by it.
    FixedPoseValue& lift = Pose(Transform(Quaternion(), Vector3(1, 2, 0)), 1, 1);
    ASSERT_TRUE(instance->AddAnimatedValue(controller.get(), &lift, nullptr));
    AdvanceFrameCounter();
    instance->UpdatePose();
    CountingListener counter;
    instance->GetBone(2)->AddListener(&counter);
    for (int frame = 1; frame <= 3; ++frame) {
        lift.mValue = Transform(Quaternion(), Vector3(1, float(frame), 0));
        AdvanceFrameCounter();
        instance->UpdatePose();
        EXPECT_EQ(counter.mCalls, frame);
        EXPECT_TRUE(instance->GetBone(2)->IsGlobalTransformValid());
        EXPECT_TRUE(instance->GetBone(1)->IsGlobalTransformValid());
        EXPECT_FALSE(instance->GetBone(3)->IsGlobalTransformValid());
    }
    ExpectNear(instance->GetBone(2)->GetGlobalTransform().mTrans, Vector3(2, 3, 0));
    ExpectNear(instance->GetBone(3)->GetGlobalTransform().mTrans, Vector3(3, 3, 0));
    instance->GetBone(2)->RemoveListener(&counter);
    EXPECT_EQ(instance->GetBone(2)->mBoneFlags & SklNodeData::eListened, 0u);
    AdvanceFrameCounter();
    instance->UpdatePose();
    EXPECT_EQ(counter.mCalls, 3);
    EXPECT_FALSE(instance->GetBone(2)->IsGlobalTransformValid());
}

// The pose learns the bones' parents once and keeps them while no node changes its parent; a node put
// between two bones, a bone taken out of the tree and a bone put back are each followed at the next pose.
TEST_F(SkeletonStaleBonesTest, ABonesNewParentIsFollowedAtTheNextPose) {
    BoneRandom random{4242u};
    SkeletonInstance* const instance = MakeTurnedInstance("tree.skl", MakeTreeSkeleton(13), random);
    ASSERT_NE(instance, nullptr);
    AdvanceFrameCounter();
    instance->UpdatePose();
    ExpectRowsOfTheBones(*instance, "as built");
    const SkinningMatrix before = instance->GetSkinningMatrices()[9];

    // Bone 9 (and with it nothing else: it has no children among 13) under a node one unit up from bone 4.
    SklNodeData* const bone = instance->GetBone(9);
    const Ptr<Node> riser = Node::Create();
    ASSERT_TRUE(riser->AttachTo(instance->GetBone(4), false));
    riser->SetLocalPosition(Vector3(0, 1, 0));
    ASSERT_TRUE(bone->AttachTo(riser.get(), false));
    AdvanceFrameCounter();
    instance->UpdatePose();
    ExpectRowsOfTheBones(*instance, "under the riser");
    EXPECT_FALSE(SameRowBits(instance->GetSkinningMatrices()[9], before));

    bone->Detach(false);
    AdvanceFrameCounter();
    instance->UpdatePose();
    ExpectRowsOfTheBones(*instance, "out of the tree");
    EXPECT_TRUE(SameTransformBits(bone->GetGlobalTransform(), bone->GetLocalTransform()));

    ASSERT_TRUE(bone->AttachTo(instance->GetBone(4), false));
    AdvanceFrameCounter();
    instance->UpdatePose();
    ExpectRowsOfTheBones(*instance, "back");
    EXPECT_TRUE(SameRowBits(instance->GetSkinningMatrices()[9], before));
}

// What a pose reads and writes of a bone (its flags, local and animated transforms and bone flags) lies in
// the last line of its 192-byte record, which the bones' pool starts on a line.
TEST_F(SkeletonStaleBonesTest, APosesShareOfABoneRecordIsItsLastLine) {
    constexpr uintptr_t kLine = 64;
    const Ptr<SklNodeData> bone = SklNodeData::Create();
    ASSERT_TRUE(bone);
    const auto offset = [&](const void* member) {
        return uintptr_t(static_cast<const char*>(member) - reinterpret_cast<const char*>(bone.get()));
    };
    EXPECT_EQ(sizeof(SklNodeData), 3 * kLine);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(bone.get()) % kLine, 0u);
    EXPECT_GE(offset(&bone->GetLocalTransform()), 2 * kLine);
    EXPECT_GE(offset(&bone->mAnimatedXform), 2 * kLine);
    EXPECT_LE(offset(&bone->mBoneFlags) + sizeof(bone->mBoneFlags), 3 * kLine);
}

} // namespace
} // namespace stalebones
