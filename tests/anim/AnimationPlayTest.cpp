// Playing an animation onto an agent: property values go through the key's mixer into the agent's
// properties, bone values to the skeleton route, values of the agent's own node to the mover route; the
// controller is remembered and found by name.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "anim/Animation.h"
#include "anim/AnimationManager.h"
#include "anim/AnimationPlay.h"
#include "anim/InstallAnimSeams.h"
#include "anim/SkeletonPoseCompoundValue.h"
#include "anim/mixers/ComputedValue.h"
#include "anim/mixers/HandleMixer.h"
#include "anim/values/DiscreteValueTypes.h"
#include "object/MetaOperationData.h"
#include "anim/values/AnimatedValueDescriptions.h"
#include "app/seams/SubsystemSeams.h"
#include "foundation/Callbacks.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaHandle.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "render/C3Texture.h"
#include "render/RenderMetaTypes.h"
#include "scene/Agent.h"
#include "tests/anim/AnimationBytes.h"
#include "tests/anim/MixerTestSupport.h"

namespace {

using animtest::MixerTest;

// What the skeleton and mover routes were handed.
std::vector<AnimationValueInterfaceBase*> gSkeletonValues;
std::vector<AnimationValueInterfaceBase*> gMoverValues;

class AnimationPlay : public MixerTest {
protected:
    AnimationPlay() {
        RegisterMetaClassDescriptions();
        RegisterAllAnimatedValueDescriptions();
        RegisterAnimMixerOperations();
        RegisterComputedValueOperations();
        mSavedRoutes = gAnimatedValueRoutes;
        gSkeletonValues.clear();
        gMoverValues.clear();
        gAnimatedValueRoutes.BindToSkeleton = [](Agent&, AnimationValueInterfaceBase* value,
                                                 PlaybackController*) {
            gSkeletonValues.push_back(value);
            return true;
        };
        gAnimatedValueRoutes.BindToMover = [](Agent&, AnimationValueInterfaceBase* value,
                                              PlaybackController*) {
            gMoverValues.push_back(value);
            return true;
        };
        mAgentSet = std::make_unique<PropertySet>();
        mRuntime = std::make_unique<PropertySet>();
        mAgentSet->SetKeyValue(Symbol("Alpha"), 0.0f);
        mAgentSet->SetKeyValue(Symbol("Grip"), Transform());
        mAgentSet->SetKeyValue(Symbol("Spot Texture"), Handle<C3Texture>());
        mAgent.reset(Agent::Create(String("hero"), nullptr));
        mAgent->SetPropertyHandles(mAgentSet->GetHandle(), mRuntime->GetHandle());
    }
    ~AnimationPlay() override {
        mAgent.reset();
        gAnimatedValueRoutes = mSavedRoutes;
    }

    AnimatedValueRoutes mSavedRoutes;
    std::unique_ptr<PropertySet> mAgentSet;
    std::unique_ptr<PropertySet> mRuntime;
    std::unique_ptr<Agent> mAgent;
};

} // namespace

// Two bone values and one property value: the bones go to the skeleton as one whole-pose value (kind 8),
// the property through its mixer, and the hero's property follows the controller's time.
TEST_F(AnimationPlay, PropertyValueDrivesTheAgentsKey) {
    Animation animation = animtest::MakeWaveAnimation();
    auto* const second = new KeyframedValue<Transform>;
    second->mName = Symbol("bone2");
    second->SetFlagsTopByte(eValueKind_SkeletonNode);
    second->mFlags |= eValueNameNotCollected;
    second->AddSample(0.0f, Transform(), eTangentKnot);
    second->AddSample(1.0f, Transform(), eTangentKnot);
    animation.AddValue(second);
    auto* const root = new SingleValue<Transform>;
    root->mName = Symbol("absoluteNode");
    root->SetFlagsTopByte(eValueKind_AbsoluteNode);
    animation.AddValue(root);

    Ptr<PlaybackController> controller = Playing(5);
    controller->SetName(Symbol("wave"));
    controller->SetTime(0.5f);
    AnimationManager* const manager = AnimationManager::Get(*mAgent, true);
    ASSERT_NE(manager, nullptr);
    manager->mpAgent = mAgent.get();
    ASSERT_TRUE(manager->ApplyAnimation(controller.get(), &animation));

    // Both bones went to the skeleton in one whole-pose value, bound after the other values.
    ASSERT_EQ(gSkeletonValues.size(), 1u);
    std::unique_ptr<AnimationValueInterfaceBase> pose(gSkeletonValues[0]); // the route owns what it took
    EXPECT_EQ(pose->GetKind(), eValueKind_SkeletonPose);
    EXPECT_EQ(pose->mName, Symbol("SkeletonPose"));
    EXPECT_TRUE(pose->HasFlags(eValueOwnedByMixer));
    const auto& bones = static_cast<SkeletonPoseCompoundValue&>(*pose).GetBoneEntries();
    ASSERT_EQ(bones.GetSize(), 2);
    EXPECT_EQ(bones[0].mpValue, animation.GetValue(1));
    EXPECT_EQ(bones[1].mpValue, second);
    EXPECT_EQ(gMoverValues, (std::vector<AnimationValueInterfaceBase*>{root}));
    ASSERT_NE(manager->GetPropertyMixer(Symbol("Alpha"), nullptr, false), nullptr);
    EXPECT_EQ(manager->GetPropertyMixer(Symbol("offset"), nullptr, false), nullptr);
    EXPECT_EQ(manager->FindController(Symbol("wave")), controller.get());
    EXPECT_EQ(manager->FindController(Symbol("walk")), nullptr);

    manager->UpdateProperties();
    float alpha = -1.0f;
    ASSERT_TRUE(mAgentSet->GetKeyValue(Symbol("Alpha"), alpha, false));
    ComputedValue<float> sampled;
    const float whole = 1.0f;
    animation.GetValue(0)->ComputeValue(&sampled, nullptr, 0.5f, &whole);
    EXPECT_EQ(alpha, sampled.mValue);
    EXPECT_GT(alpha, 0.0f);

    manager->RemoveController(controller.get());
    EXPECT_EQ(manager->FindController(Symbol("wave")), nullptr);
    mAgentSet->SetKeyValue(Symbol("Alpha"), 9.0f);
    manager->UpdateProperties();
    ASSERT_TRUE(mAgentSet->GetKeyValue(Symbol("Alpha"), alpha, false));
    EXPECT_EQ(alpha, 9.0f);
}

// A key's mixer mixes values of one type: a value of another type for the same key (another animation's
// "Alpha" as a vector) is refused, and the key keeps following the values that fit.
TEST_F(AnimationPlay, AValueOfAnotherTypeForAMixedKeyIsRefused) {
    Ptr<PlaybackController> first = Playing(5);
    SingleValue<float> alpha;
    alpha.mName = Symbol("Alpha");
    alpha.mValue = 0.75f;
    ASSERT_TRUE(BindAnimatedValue(*mAgent, first.get(), &alpha, eAnimTarget_PropertyKeys, nullptr));
    Ptr<PlaybackController> second = Playing(9);
    SingleValue<Vector3> other;
    other.mName = Symbol("Alpha");
    other.mValue = Vector3(5.0f, 6.0f, 7.0f);
    EXPECT_FALSE(BindAnimatedValue(*mAgent, second.get(), &other, eAnimTarget_PropertyKeys, nullptr));
    AnimationManager* const manager = AnimationManager::Get(*mAgent, false);
    ASSERT_NE(manager, nullptr);
    manager->mpAgent = mAgent.get();
    AnimationMixerBase* const mixer = manager->GetPropertyMixer(Symbol("Alpha"), nullptr, false);
    ASSERT_NE(mixer, nullptr);
    EXPECT_EQ(mixer->GetActiveEntries().GetCount() + mixer->GetInactiveEntries().GetCount(), 1);
    manager->UpdateProperties();
    float value = -1.0f;
    ASSERT_TRUE(mAgentSet->GetKeyValue(Symbol("Alpha"), value, false));
    EXPECT_EQ(value, 0.75f);
    mixer->RemoveController(first.get());
}

// A value for the transient target of its key writes the agent's transient set, which saves leave out,
// not the runtime set that they keep.
TEST_F(AnimationPlay, TransientTargetValueWritesTheTransientSet) {
    PropertySet* const transient = mAgent->GetTransientProps().GetObject();
    ASSERT_NE(transient, nullptr);
    transient->AddParent(mRuntime->GetHandle()); // the chain a scene builds: transient, then runtime
    mRuntime->SetKeyValue(Symbol("Alpha"), 0.5f);
    Ptr<PlaybackController> controller = Playing(5);
    SingleValue<float> alpha;
    alpha.mName = Symbol("Alpha");
    alpha.mValue = 0.75f;
    alpha.mFlags |= eValueTransientTarget;
    ASSERT_TRUE(BindAnimatedValue(*mAgent, controller.get(), &alpha, eAnimTarget_PropertyKeys, nullptr));
    AnimationManager* const manager = AnimationManager::Get(*mAgent, false);
    ASSERT_NE(manager, nullptr);
    manager->UpdateProperties();
    float written = -1.0f;
    ASSERT_TRUE(transient->GetKeyValue(Symbol("Alpha"), written, false));
    EXPECT_EQ(written, 0.75f);
    ASSERT_TRUE(mRuntime->GetKeyValue(Symbol("Alpha"), written, false));
    EXPECT_EQ(written, 0.5f);
    EXPECT_NE(manager->GetPropertyMixer(Symbol("Alpha"), nullptr, false, true), nullptr);
    EXPECT_EQ(manager->GetPropertyMixer(Symbol("Alpha"), nullptr, false), nullptr);

    // A value for the main target of the same key still writes through the agent's own set.
    Ptr<PlaybackController> other = Playing(5);
    SingleValue<float> main;
    main.mName = Symbol("Alpha");
    main.mValue = 0.25f;
    ASSERT_TRUE(BindAnimatedValue(*mAgent, other.get(), &main, eAnimTarget_PropertyKeys, nullptr));
    manager->UpdateProperties();
    ASSERT_TRUE(mAgentSet->GetKeyValue(Symbol("Alpha"), written, false));
    EXPECT_EQ(written, 0.25f);
    ASSERT_TRUE(transient->GetKeyValue(Symbol("Alpha"), written, false));
    EXPECT_EQ(written, 0.75f);
    manager->RemoveController(controller.get());
    manager->RemoveController(other.get());
    transient->RemoveParent(mRuntime->GetHandle());
}

// A key's mixer writes the key when its result changes, and once after a value joined it: an unchanged
// result written every frame would run the key's callbacks every frame.
namespace {
int gAlphaWrites = 0;
void CountAlphaWrite(float) {
    ++gAlphaWrites;
}
} // namespace

TEST_F(AnimationPlay, AnUnchangedResultIsNotWrittenAgain) {
    gAlphaWrites = 0;
    ASSERT_TRUE(mAgentSet->AddKeyCallback(Symbol("Alpha"), new FunctionImpl<void(float)>(&CountAlphaWrite)));
    Ptr<PlaybackController> first = Playing(5);
    SingleValue<float> alpha;
    alpha.mName = Symbol("Alpha");
    alpha.mValue = 0.75f;
    ASSERT_TRUE(BindAnimatedValue(*mAgent, first.get(), &alpha, eAnimTarget_PropertyKeys, nullptr));
    AnimationManager* const manager = AnimationManager::Get(*mAgent, false);
    ASSERT_NE(manager, nullptr);
    manager->mpAgent = mAgent.get();
    const auto frames = [manager](int count) {
        for (int frame = 0; frame < count; ++frame) {
            manager->UpdateProperties();
            PropertySet::ProcessModifiedSets();
        }
    };
    frames(3);
    EXPECT_EQ(gAlphaWrites, 1);
    // A second value giving the same result is written once, then the key is quiet again.
    Ptr<PlaybackController> second = Playing(5);
    SingleValue<float> same;
    same.mName = Symbol("Alpha");
    same.mValue = 0.75f;
    ASSERT_TRUE(BindAnimatedValue(*mAgent, second.get(), &same, eAnimTarget_PropertyKeys, nullptr));
    frames(3);
    EXPECT_EQ(gAlphaWrites, 2);
    // A changed result is written.
    alpha.mValue = 0.25f;
    same.mValue = 0.25f;
    frames(2);
    EXPECT_EQ(gAlphaWrites, 3);
    float value = -1.0f;
    ASSERT_TRUE(mAgentSet->GetKeyValue(Symbol("Alpha"), value, false));
    EXPECT_EQ(value, 0.25f);
    AnimationMixerBase* const mixer = manager->GetPropertyMixer(Symbol("Alpha"), nullptr, false);
    ASSERT_NE(mixer, nullptr);
    mixer->RemoveController(first.get());
    mixer->RemoveController(second.get());
}

namespace {
// A transform value whose record contributes half as much to the translation as to the rotation.
class SplitTransformValue final : public AnimatedValueInterface<Transform> {
public:
    void ComputeValue(void* result, PlaybackController*, float, const float* weight) override {
        auto& record = *static_cast<ComputedValue<Transform>*>(result);
        record.mValue = mTarget;
        record.mTranslationContribution = 0.5f * *weight;
        record.mRotationContribution = *weight;
    }
    Transform mTarget;
};
} // namespace

// A result that contributes in part blends the key's value toward it with the record's contribution as the
// factor, and a whole one replaces it. A float record that contributes at all counts whole, so a float
// driven at 0.3 takes the driven value; a transform at 0.3 (translation) and 0.6 (rotation) is applied with
// factor 0.6: its translation moves 0.18 of the way, its rotation 0.36 of the way.
TEST_F(AnimationPlay, PartialContributionsBlendTheKeysValue) {
    mAgentSet->SetKeyValue(Symbol("Alpha"), 2.0f);
    SingleValue<float> alpha;
    alpha.mName = Symbol("Alpha");
    alpha.mValue = 10.0f;
    Ptr<PlaybackController> driving = Playing(5, 0.3f);
    ASSERT_TRUE(BindAnimatedValue(*mAgent, driving.get(), &alpha, eAnimTarget_PropertyKeys, nullptr));
    SplitTransformValue grip;
    grip.mName = Symbol("Grip");
    grip.mTarget = Transform(Quaternion(0.0f, 0.0f, 0.70710678f, 0.70710678f), Vector3(10.0f, 0.0f, 0.0f));
    Ptr<PlaybackController> gripping = Playing(5, 0.6f);
    ASSERT_TRUE(BindAnimatedValue(*mAgent, gripping.get(), &grip, eAnimTarget_PropertyKeys, nullptr));
    AnimationManager* const manager = AnimationManager::Get(*mAgent, false);
    ASSERT_NE(manager, nullptr);
    manager->mpAgent = mAgent.get();
    manager->UpdateProperties();

    float value = -1.0f;
    ASSERT_TRUE(mAgentSet->GetKeyValue(Symbol("Alpha"), value, false));
    EXPECT_FLOAT_EQ(value, 10.0f);
    Transform held;
    ASSERT_TRUE(mAgentSet->GetKeyValue(Symbol("Grip"), held, false));
    EXPECT_NEAR(held.mTrans.x, 1.8f, 1e-5f);
    EXPECT_NEAR(held.mTrans.y, 0.0f, 1e-6f);
    // A quarter turn about z taken 0.36 of the way: 32.4 degrees.
    EXPECT_NEAR(held.mRot.z, 0.2789911f, 1e-5f);
    EXPECT_NEAR(held.mRot.w, 0.9602937f, 1e-5f);
    EXPECT_NEAR(held.mRot.x, 0.0f, 1e-6f);

    // A second frame blends again from the value the key now holds: 0.18 of the remaining way.
    manager->UpdateProperties();
    ASSERT_TRUE(mAgentSet->GetKeyValue(Symbol("Grip"), held, false));
    EXPECT_NEAR(held.mTrans.x, 3.276f, 1e-4f);
    ASSERT_TRUE(mAgentSet->GetKeyValue(Symbol("Alpha"), value, false));
    EXPECT_FLOAT_EQ(value, 10.0f);
    manager->RemoveController(driving.get());
    manager->RemoveController(gripping.get());
}

// The frame's per-agent animation update sets the animated keys of every agent, also of one whose values
// were bound straight to its keys (as a chore binds them) without playing an animation through its manager.
TEST_F(AnimationPlay, TheFramesAgentUpdateSetsAnimatedKeys) {
    InstallAnimSeams();
    SingleValue<float> alpha;
    alpha.mName = Symbol("Alpha");
    alpha.mValue = 0.625f;
    Ptr<PlaybackController> controller = Playing(5);
    ASSERT_TRUE(BindAnimatedValue(*mAgent, controller.get(), &alpha, eAnimTarget_PropertyKeys, nullptr));
    float value = -1.0f;
    ASSERT_TRUE(mAgentSet->GetKeyValue(Symbol("Alpha"), value, false));
    EXPECT_EQ(value, 0.0f) << "nothing is set before the update";
    gAnimSeams.UpdateAgentAnimation(0);
    ASSERT_TRUE(mAgentSet->GetKeyValue(Symbol("Alpha"), value, false));
    EXPECT_EQ(value, 0.625f);
    alpha.mValue = 0.25f;
    gAnimSeams.UpdateAgentAnimation(0);
    ASSERT_TRUE(mAgentSet->GetKeyValue(Symbol("Alpha"), value, false));
    EXPECT_EQ(value, 0.25f);
    AnimationManager::Get(*mAgent, false)->RemoveController(controller.get());
}

// A controller with the skip bit leaves out constant values; a chore resource that leaves out the agent's
// own node does so; the binder respects the mask it is given.
TEST_F(AnimationPlay, SkippedValuesAndMasks) {
    Animation animation = animtest::MakeWaveAnimation();
    auto* const root = new SingleValue<Transform>;
    root->mName = Symbol("absoluteNode");
    root->SetFlagsTopByte(eValueKind_AbsoluteNode);
    animation.AddValue(root);

    struct Recording final : AnimatedValueBinding {
        Agent* mpAgent = nullptr;
        std::vector<AnimationValueInterfaceBase*> mBound;
        Agent* GetAgent() const override { return mpAgent; }
        bool BindValue(AnimationValueInterfaceBase* value, PlaybackController*) override {
            mBound.push_back(value);
            return true;
        }
    };
    Recording binding;
    AnimationPlayRecord record;
    record.mpAgentInstance = &binding;
    Ptr<PlaybackController> controller = Playing(5);
    record.mpController = controller.get();
    controller->SetFlags(PlaybackController::eCtrl_SkipFlaggedValues);
    record.mChoreResourceFlags = kChoreResourceSkipsAbsoluteNode;
    ASSERT_TRUE(animation.PlayOnController(record));
    // The keyframed tracks have several keys; the constant vector and the root are left out; the bone
    // comes as the animation's whole-pose value, last.
    ASSERT_EQ(binding.mBound.size(), 2u);
    EXPECT_EQ(binding.mBound[0], animation.GetValue(0));
    std::unique_ptr<AnimationValueInterfaceBase> pose(binding.mBound[1]);
    EXPECT_EQ(pose->GetKind(), eValueKind_SkeletonPose);

    EXPECT_FALSE(BindAnimatedValue(*mAgent, controller.get(), animation.GetValue(1), eAnimTarget_PropertyKeys,
                                   nullptr));
    EXPECT_FALSE(BindAnimatedValue(*mAgent, controller.get(), root, eAnimTarget_Skeleton, nullptr));
    EXPECT_TRUE(gSkeletonValues.empty());
}

namespace {
std::vector<PlaybackController*> gMoverRemovals;
} // namespace

// A controller that finishes takes its values off the agent: property mixers, the mover route; a
// second play on the same controller hangs no second callback.
TEST_F(AnimationPlay, FinishingControllerLeavesTheAgent) {
    gMoverRemovals.clear();
    gAnimatedValueRoutes.RemoveFromMover = [](Agent&, PlaybackController* controller) {
        gMoverRemovals.push_back(controller);
    };
    Animation animation = animtest::MakeWaveAnimation();
    Ptr<PlaybackController> controller = Playing(5);
    controller->SetName(Symbol("wave"));
    AnimationManager* const manager = AnimationManager::Get(*mAgent, true);
    manager->mpAgent = mAgent.get();
    const int32_t callbacks = controller->GetFinishCallbacks().GetCount();
    ASSERT_TRUE(manager->ApplyAnimation(controller.get(), &animation, eAnimTarget_PropertyKeys));
    ASSERT_TRUE(manager->ApplyAnimation(controller.get(), &animation, eAnimTarget_PropertyKeys));
    EXPECT_EQ(controller->GetFinishCallbacks().GetCount(), callbacks + 1);
    AnimationMixerBase* const alpha = manager->GetPropertyMixer(Symbol("Alpha"), nullptr, false);
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->GetActiveEntries().GetCount() + alpha->GetInactiveEntries().GetCount(), 2);
    controller->Kill();
    EXPECT_EQ(alpha->GetActiveEntries().GetCount() + alpha->GetInactiveEntries().GetCount(), 0);
    EXPECT_EQ(controller->GetBoundEntryCount(), 0);
    EXPECT_EQ(manager->FindController(Symbol("wave")), nullptr);
    EXPECT_EQ(gMoverRemovals, (std::vector<PlaybackController*>{controller.get()}));
    EXPECT_EQ(controller->GetFinishCallbacks().GetCount(), callbacks);
}

// The manager going first takes its callback off the controllers it plays on.
TEST_F(AnimationPlay, ManagerGoneLeavesNoCallback) {
    Animation animation = animtest::MakeWaveAnimation();
    Ptr<PlaybackController> controller = Playing(5);
    const int32_t callbacks = controller->GetFinishCallbacks().GetCount();
    AnimationManager* const manager = AnimationManager::Get(*mAgent, true);
    manager->mpAgent = mAgent.get();
    ASSERT_TRUE(manager->ApplyAnimation(controller.get(), &animation, eAnimTarget_PropertyKeys));
    mAgent.reset(); // the node and its manager go
    EXPECT_EQ(controller->GetFinishCallbacks().GetCount(), callbacks);
    controller->Kill();
}

namespace {
// What the style hooks heard: the agent's name, then the value or the controller.
std::vector<std::pair<std::string, const void*>> gStyleHeard;
} // namespace

// The player's mask limits the targets; a value that targets a style key reaches the style hook, and so
// does the controller's removal.
TEST_F(AnimationPlay, MaskLimitsTargetsAndStylesHearTheirKeys) {
    const AnimationStyleHooks saved = gAnimationStyleHooks;
    gStyleHeard.clear();
    gAnimationStyleHooks.OnAnimatedKey = [](Agent& agent, PlaybackController*,
                                            AnimationValueInterfaceBase* value) {
        gStyleHeard.emplace_back(agent.GetName().c_str(), value);
    };
    gAnimationStyleHooks.OnControllerRemoved = [](Agent& agent, PlaybackController* controller) {
        gStyleHeard.emplace_back(agent.GetName().c_str(), controller);
    };
    Animation animation = animtest::MakeWaveAnimation();
    auto* const mood = new SingleValue<float>;
    mood->mName = Symbol("Mood");
    mood->mFlags |= kValueTargetsStyleKey;
    animation.AddValue(mood);
    Ptr<PlaybackController> controller = Playing(5);
    controller->SetName(Symbol("wave"));
    AnimationManager* const manager = AnimationManager::Get(*mAgent, true);
    manager->mpAgent = mAgent.get();
    ASSERT_TRUE(manager->ApplyAnimation(controller.get(), &animation, eAnimTarget_PropertyKeys));
    EXPECT_TRUE(gSkeletonValues.empty());
    EXPECT_NE(manager->GetPropertyMixer(Symbol("Alpha"), nullptr, false), nullptr);
    ASSERT_EQ(gStyleHeard.size(), 1u);
    EXPECT_EQ(gStyleHeard[0], std::make_pair(std::string("hero"), static_cast<const void*>(mood)));
    manager->RemoveController(controller.get());
    ASSERT_EQ(gStyleHeard.size(), 2u);
    EXPECT_EQ(gStyleHeard[1],
              std::make_pair(std::string("hero"), static_cast<const void*>(controller.get())));
    gAnimationStyleHooks = saved;
}

// The manager's description names its agent and its controllers; a copy made through it plays on the
// same agent with the same controllers, and the agent pointer is never stored.
TEST_F(AnimationPlay, ManagerDescriptionCopiesAgentAndControllers) {
    MetaClassDescription* const type = GetMetaClassDescription<AnimationManager>();
    std::vector<std::string> names;
    for (MetaMemberDescription* m = type->mpFirstMember; m; m = m->mpNextMember)
        names.push_back(m->mpName);
    EXPECT_EQ(names, (std::vector<std::string>{"mpAgent", "mpControllers"}));
    EXPECT_TRUE(type->mpFirstMember->GetMemberType()->mFlags & eMetaFlag_NotSerialized);

    Animation animation = animtest::MakeWaveAnimation();
    Ptr<PlaybackController> controller = Playing(5);
    AnimationManager* const manager = AnimationManager::Get(*mAgent, true);
    manager->mpAgent = mAgent.get();
    ASSERT_TRUE(manager->ApplyAnimation(controller.get(), &animation, eAnimTarget_PropertyKeys));
    void* const copy = type->New();
    ASSERT_NE(copy, nullptr);
    type->Destroy(copy);
    type->CopyConstruct(copy, manager);
    const auto* const copied = static_cast<const AnimationManager*>(copy);
    EXPECT_EQ(copied->mpAgent, mAgent.get());
    EXPECT_EQ(copied->mpControllers.size(), 1u);
    EXPECT_TRUE(copied->mpControllers.contains(controller));
    type->Delete(copy);
    manager->RemoveController(controller.get());
    controller->Kill();
}

namespace {

// Texture records by name, without objects: the key only holds references.
Handle<C3Texture> NamedTexture(ObjCacheManager& cache, const char* name) {
    HandleObjectInfo* record = cache.FindObject(String(name));
    if (!record || record->GetKey().empty())
        record = cache.AddObject(String(name), nullptr, GetMetaClassDescription<C3Texture>());
    return Handle<C3Texture>(record);
}

} // namespace

// A handle track named after a key of the agent's properties drives the key through the key's handle
// mixer: the key takes each stepped handle as the controller's time passes it; a higher-priority value
// takes over at any contribution (handles are not blended), and once both controllers are gone the key
// keeps the handle it was last given.
TEST_F(AnimationPlay, HandleTrackSwitchesTheKeysHandle) {
    // The handle's computed values come from the animation library (its installer sets this at start-up).
    SetHandleComputedValueMaker(&CreateHandleComputedValue);
    RegisterHandleAnimMixerOperation<C3Texture>();
    ObjCacheManager cache;
    const Symbol key("Spot Texture");
    Animation animation;
    auto* const track = new KeyframedValue<Handle<C3Texture>>;
    track->mName = key;
    track->SetFlagsTopByte(eValueKind_AgentProperty);
    track->AddSample(0.0f, NamedTexture(cache, "dawn.d3dtx"), eTangentStepped);
    track->AddSample(1.0f, NamedTexture(cache, "noon.d3dtx"), eTangentStepped);
    track->AddSample(2.0f, NamedTexture(cache, "dusk.d3dtx"), eTangentStepped);
    animation.AddValue(track);

    Ptr<PlaybackController> controller = Playing(5);
    AnimationManager* const manager = AnimationManager::Get(*mAgent, true);
    ASSERT_NE(manager, nullptr);
    manager->mpAgent = mAgent.get();
    ASSERT_TRUE(manager->ApplyAnimation(controller.get(), &animation));
    AnimationMixerBase* const mixer = manager->GetPropertyMixer(key, nullptr, false);
    ASSERT_NE(mixer, nullptr);
    EXPECT_EQ(mixer->GetValueDescription(), GetMetaClassDescription<Handle<C3Texture>>());

    const auto KeyTexture = [&] {
        Handle<C3Texture> texture;
        EXPECT_TRUE(mAgentSet->GetKeyValue(key, texture, false));
        return std::string(texture.GetObjectName().c_str());
    };
    struct Step {
        float mTime;
        const char* mpTexture;
    };
    for (const Step& step : {Step{0.5f, "dawn.d3dtx"}, Step{1.5f, "noon.d3dtx"}, Step{2.5f, "dusk.d3dtx"},
                             Step{0.25f, "dawn.d3dtx"}}) {
        controller->SetTime(step.mTime);
        manager->UpdateProperties();
        EXPECT_EQ(KeyTexture(), step.mpTexture) << step.mTime;
    }

    SingleValue<Handle<C3Texture>> flash;
    flash.mName = key;
    flash.mValue = NamedTexture(cache, "flash.d3dtx");
    Ptr<PlaybackController> over = Playing(9, 0.2f);
    ASSERT_TRUE(BindAnimatedValue(*mAgent, over.get(), &flash, eAnimTarget_PropertyKeys, nullptr));
    manager->UpdateProperties();
    EXPECT_EQ(KeyTexture(), "flash.d3dtx");

    manager->RemoveController(over.get());
    manager->UpdateProperties();
    EXPECT_EQ(KeyTexture(), "dawn.d3dtx");
    manager->RemoveController(controller.get());
    manager->UpdateProperties();
    EXPECT_EQ(KeyTexture(), "dawn.d3dtx");
    // The key lets go of its record while the cache that made it is there.
    mAgentSet->SetKeyValue(key, Handle<C3Texture>());
}

// A key that holds a named script enumeration (its own description, like those "ScriptEnumSetValues"
// makes) follows an animated enumeration text, and keeps its named type.
namespace {
MetaClassDescription gPlayMoodEnum;
} // namespace

TEST_F(AnimationPlay, NamedEnumerationKeyFollowsItsTrack) {
    MetaClassDescription* const generic = GetMetaClassDescription<ScriptEnum>();
    MetaClassDescription* const named = &gPlayMoodEnum;
    if (!named->IsInitialized()) {
        named->Initialize("ScriptEnum:PlayMood");
        named->mClassSize = generic->mClassSize;
        named->mpVTable = generic->mpVTable;
        named->mFlags |= eMetaFlag_ScriptEnum;
        ScriptEnum::RegisterOperations(named);
    }
    // The key lives in the runtime set, which the agent set reads through (as in a scene).
    mAgentSet->AddParent(mRuntime->GetHandle());
    const Symbol key("Mood");
    PropertySet* owner = nullptr;
    PropertySet::KeyInfo* const info = mAgentSet->GetKeyInfo(key, &owner, PropertySet::eLookup_Create);
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(owner, mRuntime.get());
    const ScriptEnum calm{String("calm")};
    ASSERT_TRUE(info->SetValue(owner, &calm, named));

    SingleValue<ScriptEnum> angry;
    angry.mName = key;
    angry.mValue = ScriptEnum{String("angry")};
    Ptr<PlaybackController> controller = Playing(5);
    ASSERT_TRUE(BindAnimatedValue(*mAgent, controller.get(), &angry, eAnimTarget_PropertyKeys, nullptr));
    AnimationManager* const manager = AnimationManager::Get(*mAgent, false);
    ASSERT_NE(manager, nullptr);
    manager->UpdateProperties();
    EXPECT_EQ(mAgentSet->GetKeyType(key), named);
    const auto* const mood = static_cast<const ScriptEnum*>(mAgentSet->GetKeyValuePtr(key, true));
    ASSERT_NE(mood, nullptr);
    EXPECT_EQ(mood->mCurValue, "angry");
    manager->RemoveController(controller.get());
}
