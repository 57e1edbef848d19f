// Playing an animation on an agent with a skeleton: its bone values reach the agent's skeleton instance as
// one whole-pose value and pose the bones; removing the controller takes them out again.
#include <gtest/gtest.h>

#include "anim/Animation.h"
#include "anim/AnimationManager.h"
#include "anim/SkeletonInstance.h"
#include "anim/SkeletonPoseMixer.h"
#include "anim/values/KeyframedValue.h"
#include "foundation/FrameTiming.h"
#include "object/MetaClassDescription.h"
#include "object/ObjCacheManager.h"
#include "scene/Agent.h"
#include "scene/NodeLookup.h"
#include "tests/anim/MixerTestSupport.h"
#include "tests/anim/SkeletonBytes.h"

namespace {

class AnimationSkeletonPlay : public animtest::MixerTest {
protected:
    AnimationSkeletonPlay() {
        InstallNodeLookup<SkeletonInstance>();
        RegisterSkeletonPoseOperations();
        RegisterAnimMixerOperations();
        MetaClassDescription* const type = GetMetaClassDescription<Skeleton>();
        auto* const skeleton = static_cast<Skeleton*>(type->New());
        *skeleton = cvtest::MakeChainSkeleton(4);
        mSkeleton = Handle<Skeleton>(mCache.AddObject(String("hero.skl"), skeleton, type));
        mSkeleton.GetObject()->PrepareRuntimeData();
        mpAgent = Agent::Create(String("hero"), nullptr);
    }
    ~AnimationSkeletonPlay() override { delete mpAgent; }

    // A homogeneous bone track (kind 3) holding one transform.
    static void AddBone(Animation& animation, const char* bone, const Vector3& trans) {
        auto* const curve = new KeyframedValue<Transform>;
        curve->mName = Symbol(bone);
        curve->SetFlagsTopByte(eValueKind_SkeletonNode);
        curve->mFlags |= eValueNameNotCollected;
        curve->AddSample(0.0f, Transform(Quaternion(), trans), eTangentKnot);
        curve->AddSample(1.0f, Transform(Quaternion(), trans), eTangentKnot);
        animation.AddValue(curve);
    }

    // The agent's manager, after it applied the animation under the controller (null when it could not).
    AnimationManager* Apply(Animation& animation, PlaybackController* controller) {
        AnimationManager* const manager = AnimationManager::Get(*mpAgent, true);
        if (!manager)
            return nullptr;
        manager->mpAgent = mpAgent;
        return manager->ApplyAnimation(controller, &animation) ? manager : nullptr;
    }
    static void ExpectNear(const Vector3& a, const Vector3& b) {
        EXPECT_NEAR(a.x, b.x, 1e-5f);
        EXPECT_NEAR(a.y, b.y, 1e-5f);
        EXPECT_NEAR(a.z, b.z, 1e-5f);
    }

    ObjCacheManager mCache;
    Handle<Skeleton> mSkeleton;
    Agent* mpAgent = nullptr;
};

TEST_F(AnimationSkeletonPlay, PlayedBoneValuesPoseTheAgentsSkeleton) {
    SkeletonInstance* const instance = SkeletonInstance::Create(mpAgent, mpAgent->GetNode(), mSkeleton);
    ASSERT_NE(instance, nullptr);
    Animation animation;
    AddBone(animation, "bone1", Vector3(1, 3, 0));
    AddBone(animation, "bone2", Vector3(0, 2, 5));

    const Ptr<PlaybackController> controller = Playing(5);
    controller->SetTime(0.5f);
    AnimationManager* const manager = Apply(animation, controller.get());
    ASSERT_NE(manager, nullptr);

    AdvanceFrameCounter();
    instance->UpdatePose();
    ExpectNear(instance->GetBone(1)->GetLocalTransform().mTrans, Vector3(1, 3, 0));
    ExpectNear(instance->GetBone(2)->GetLocalTransform().mTrans, Vector3(0, 2, 5));

    // The controller's values leave the skeleton with it (before the animation that holds them goes).
    manager->RemoveController(controller.get());
    ASSERT_NE(instance->GetPoseMixer(), nullptr);
    EXPECT_EQ(instance->GetPoseMixer()->GetActiveEntries().GetCount() +
                  instance->GetPoseMixer()->GetInactiveEntries().GetCount(),
              0);
}

// Without a skeleton instance the bones are refused and nothing is left behind.
TEST_F(AnimationSkeletonPlay, BonesWithoutASkeletonAreRefused) {
    Animation animation;
    AddBone(animation, "bone1", Vector3(1, 3, 0));
    const Ptr<PlaybackController> controller = Playing(5);
    AnimationManager* const manager = Apply(animation, controller.get());
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(SkeletonInstance::FindForAgent(mpAgent), nullptr);
    manager->RemoveController(controller.get());
}

// A file chooses both a value's type and its kind: a bone value (kind 3) that is not a transform, or a
// whole-pose value (kind 8) that is not a pose, would be computed into a record of another type. Neither
// reaches the skeleton, and the bones keep their rest pose.
TEST_F(AnimationSkeletonPlay, ValuesOfTheWrongTypeForTheirKindAreRefused) {
    SkeletonInstance* const instance = SkeletonInstance::Create(mpAgent, mpAgent->GetNode(), mSkeleton);
    ASSERT_NE(instance, nullptr);
    Animation animation;
    auto* const bone = new KeyframedValue<String>;
    bone->mName = Symbol("bone1");
    bone->SetFlagsTopByte(eValueKind_SkeletonNode);
    bone->mFlags |= eValueNameNotCollected;
    bone->AddSample(0.0f, String("a long text that is no transform at all"), eTangentStepped);
    animation.AddValue(bone);
    auto* const pose = new KeyframedValue<Vector3>;
    pose->mName = Symbol("bone2");
    pose->SetFlagsTopByte(eValueKind_SkeletonPose);
    pose->AddSample(0.0f, Vector3(7, 7, 7), eTangentKnot);
    animation.AddValue(pose);

    const Ptr<PlaybackController> controller = Playing(5);
    AnimationManager* const manager = Apply(animation, controller.get());
    ASSERT_NE(manager, nullptr);
    AdvanceFrameCounter();
    instance->UpdatePose();
    // The chain's rest pose: each bone one unit along x from its parent.
    ExpectNear(instance->GetBone(1)->GetLocalTransform().mTrans, Vector3(1, 0, 0));
    ExpectNear(instance->GetBone(2)->GetLocalTransform().mTrans, Vector3(1, 0, 0));
    EXPECT_TRUE(!instance->GetPoseMixer() ||
                instance->GetPoseMixer()->GetActiveEntries().GetCount() +
                        instance->GetPoseMixer()->GetInactiveEntries().GetCount() ==
                    0);
    manager->RemoveController(controller.get());
}

} // namespace
