// A skeleton read again under the handle an instance locks (a script's "Revert" with another file): the
// instance's bones become the new skeleton's at its next pose update, so values and meshes that find
// bones by name through the new skeleton reach the bones of those names.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "anim/SkeletonInstance.h"
#include "anim/SkeletonPoseMixer.h"
#include "anim/values/KeyframedValue.h"
#include "foundation/FrameTiming.h"
#include "object/HandleObjectInfo.h"
#include "object/ObjCacheManager.h"
#include "scene/Agent.h"
#include "scene/NodeLookup.h"
#include "tests/anim/MixerTestSupport.h"
#include "tests/anim/SkeletonBytes.h"
#include "tests/anim/SkeletonCacheSupport.h"

namespace {

void ExpectAt(const Vector3& a, const Vector3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

class SkeletonReloadTest : public animtest::MixerTest {
protected:
    SkeletonReloadTest() {
        InstallNodeLookup<SkeletonInstance>();
        RegisterSkeletonPoseOperations();
        mSkeleton = cvtest::AddPreparedSkeleton(mCache, "hero.skl", cvtest::MakeChainSkeleton(4));
        mpAgent = Agent::Create(String("hero"), nullptr);
    }
    ~SkeletonReloadTest() override {
        delete mpAgent;
        delete mpHat;
    }

    // The cache reads the skeleton again while the instance locks it: the record takes the new object
    // and the old one stays alive (retired) for those that hold it by address.
    void Reload(const Skeleton& contents) {
        HandleObjectInfo* const record = mSkeleton.GetHandleObjectInfo();
        ASSERT_NE(record, nullptr);
        mOld.reset(static_cast<Skeleton*>(record->mpObject));
        record->SetObject(new Skeleton(contents));
    }

    // "spine" above the chain's first bones, the chain's last bone gone.
    static Skeleton SpineFirst() {
        Skeleton skeleton = cvtest::MakeChainSkeleton(3);
        Skeleton::Entry spine;
        spine.mJointName = Symbol("spine");
        skeleton.mEntries.AddElement(0, nullptr, &spine, nullptr);
        skeleton.GetEntry(1).mParentIndex = 0;
        skeleton.GetEntry(1).mParentName = Symbol("spine");
        skeleton.GetEntry(1).mLocalPos = Vector3(0.0f, 2.0f, 0.0f);
        for (int i = 2; i < skeleton.GetEntryCount(); ++i)
            skeleton.GetEntry(i).mParentIndex = i - 1;
        return skeleton;
    }

    // A homogeneous bone curve; it lives as long as the fixture: the instance's mixer reads it until the
    // agent goes.
    KeyframedValue<Transform>* Curve(const char* bone, const Transform& value) {
        auto curve = std::make_unique<KeyframedValue<Transform>>();
        curve->mName = Symbol(bone);
        curve->SetFlagsTopByte(eValueKind_SkeletonNode);
        curve->mFlags |= eValueNameNotCollected;
        curve->AddSample(0.0f, value, eTangentKnot);
        mCurves.push_back(std::move(curve));
        return mCurves.back().get();
    }

    std::vector<std::unique_ptr<KeyframedValue<Transform>>> mCurves;

    ObjCacheManager mCache;
    Handle<Skeleton> mSkeleton;
    std::unique_ptr<Skeleton> mOld;
    Agent* mpAgent = nullptr;
    Agent* mpHat = nullptr;
};

// Another skeleton under the same handle: at the next pose the instance has the new skeleton's bones in its
// order, a bone of a name it keeps is the same node (with its value and what hangs below it), a new bone
// takes its entry's rest pose, and a bone it lacks leaves the hierarchy. The value bound to "bone1" moves
// "bone1", not the bone now at its old index.
TEST_F(SkeletonReloadTest, TheInstanceTakesTheBonesOfTheSkeletonReadAgain) {
    SkeletonInstance* const instance = SkeletonInstance::Create(mpAgent, mpAgent->GetNode(), mSkeleton);
    ASSERT_NE(instance, nullptr);
    const Ptr<PlaybackController> controller = Playing(1);
    KeyframedValue<Transform>* const lift = Curve("bone1", Transform(Quaternion(), Vector3(1, 5, 0)));
    ASSERT_TRUE(instance->AddAnimatedValue(controller.get(), lift, nullptr));
    SklNodeData* const bone1 = instance->FindNode(Symbol("bone1"));
    const Ptr<Node> bone3 = instance->FindNode(Symbol("bone3"));
    ASSERT_NE(bone1, nullptr);
    ASSERT_TRUE(bone3);
    mpHat = Agent::Create(String("hat"), nullptr);
    ASSERT_TRUE(mpHat->GetNode()->AttachTo(bone1, false));
    AdvanceFrameCounter();
    instance->UpdatePose();

    Reload(SpineFirst());
    AdvanceFrameCounter();
    instance->UpdatePose();

    ASSERT_EQ(instance->GetBoneCount(), 4);
    EXPECT_EQ(instance->GetBone(0)->GetName(), Symbol("spine"));
    EXPECT_EQ(instance->GetBone(0)->GetParent(), instance->GetRootNode());
    EXPECT_EQ(instance->GetBone(1)->GetName(), Symbol("bone0"));
    EXPECT_EQ(instance->GetBone(1)->GetParent(), instance->GetBone(0));
    EXPECT_EQ(instance->GetBone(2), bone1);
    EXPECT_EQ(mpHat->GetNode()->GetParent(), bone1);
    EXPECT_EQ(instance->FindNode(Symbol("bone3")), nullptr);
    EXPECT_EQ(bone3->GetParent(), nullptr);
    // bone1 plays its value; bone2 (at bone1's old index) rests; bone0 hangs two above the spine.
    ExpectAt(bone1->GetLocalTransform().mTrans, Vector3(1, 5, 0));
    ExpectAt(instance->GetBone(3)->GetLocalTransform().mTrans, Vector3(1, 0, 0));
    ExpectAt(instance->GetBone(3)->GetGlobalTransform().mTrans, Vector3(2, 7, 0));
    ASSERT_EQ(instance->GetSkinningMatrices().GetSize(), 4);
    // bone2's skinning moves its new rest position (2, 2, 0) to where the lift put it (2, 7, 0).
    const Vector3 moved = instance->GetSkinningMatrices()[3].TransformPoint(Vector3(2, 2, 0));
    ExpectAt(moved, Vector3(2, 7, 0));
}

// A value bound after the skeleton was read again, before any pose: it fixes the bone of its name to its
// data kind, not the bone at that name's new index among the old bones.
TEST_F(SkeletonReloadTest, AValueBoundAfterTheReadFixesTheBoneOfItsName) {
    SkeletonInstance* const instance = SkeletonInstance::Create(mpAgent, mpAgent->GetNode(), mSkeleton);
    ASSERT_NE(instance, nullptr);
    Reload(SpineFirst());
    const Ptr<PlaybackController> controller = Playing(1);
    KeyframedValue<Transform>* const lift = Curve("bone1", Transform(Quaternion(), Vector3(1, 5, 0)));
    ASSERT_TRUE(instance->AddAnimatedValue(controller.get(), lift, nullptr));
    ASSERT_EQ(instance->GetBoneCount(), 4);
    EXPECT_TRUE(instance->FindNode(Symbol("bone1"))->mBoneFlags & SklNodeData::eFixedHomogeneous);
    EXPECT_FALSE(instance->FindNode(Symbol("bone2"))->mBoneFlags & SklNodeData::eFixedHomogeneous);
    AdvanceFrameCounter();
    instance->UpdatePose();
    ExpectAt(instance->FindNode(Symbol("bone1"))->GetLocalTransform().mTrans, Vector3(1, 5, 0));
}

// The same skeleton object posed again keeps its bones; a skeleton read again with the same bones keeps
// them too.
TEST_F(SkeletonReloadTest, TheSameBonesStayTheSameNodes) {
    SkeletonInstance* const instance = SkeletonInstance::Create(mpAgent, mpAgent->GetNode(), mSkeleton);
    ASSERT_NE(instance, nullptr);
    SklNodeData* const bones[] = {instance->GetBone(0), instance->GetBone(1), instance->GetBone(2),
                                  instance->GetBone(3)};
    AdvanceFrameCounter();
    instance->UpdatePose();
    Reload(cvtest::MakeChainSkeleton(4));
    AdvanceFrameCounter();
    instance->UpdatePose();
    ASSERT_EQ(instance->GetBoneCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(instance->GetBone(i), bones[i]) << i;
    ExpectAt(instance->GetBone(3)->GetGlobalTransform().mTrans, Vector3(3, 0, 0));
}

} // namespace
