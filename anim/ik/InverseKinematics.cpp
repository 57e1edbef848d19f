// What both IK objects share: their values' weight cycle, playing on a chore agent, the registration with
// the skeleton instance and the solve's preparation and read-back.
#include "anim/ik/InverseKinematics.h"

#include "anim/AnimationPlay.h"
#include "anim/PlaybackController.h"
#include "anim/ik/IKSkeleton.h"
#include "anim/mixers/ComputedValue.h"
#include "object/PropertySet.h"
#include "scene/Agent.h"

// ---- the value ----

IKAnimatedValue::IKAnimatedValue(InverseKinematicsBase* owner, const Symbol& bone) : mpOwner(owner) {
    mName = bone;
    SetFlagsTopByte(eValueKind_SkeletonNode);
    mFlags |= eValueNameNotCollected;
}

MetaClassDescription* IKAnimatedValue::GetValueDescription() const {
    return ::GetMetaClassDescription<Transform>();
}

void IKAnimatedValue::ComputeValue(void* result, PlaybackController*, float, const float* contribution) {
    // Mixed without a solution: the skeleton instance solves after this pass. A value whose object was
    // detached finds no instance and contributes nothing.
    if (mWeight == 0.0f)
        if (SkeletonInstance* const instance = mpOwner ? mpOwner->GetSkeletonInstance() : nullptr)
            instance->RequestIKSolve();
    const float c = contribution ? *contribution : 1.0f;
    auto& record = *static_cast<ComputedValue<Transform>*>(result);
    record.mValue = mValue;
    record.mTranslationContribution = c * mWeight;
    record.mRotationContribution = c * mWeight;
    record.mPassThrough = 1.0f - mWeight;
}

// ---- the object ----

InverseKinematicsBase::InverseKinematicsBase() = default;

InverseKinematicsBase::~InverseKinematicsBase() {
    if (SkeletonInstance* const instance = mbRegistered ? mpSkeletonInstance.get() : nullptr) {
        const Ptr<PlaybackController> controller(mpController);
        instance->RemoveInverseKinematics(controller.get());
        // The values go with the object: nothing may mix them any more.
        instance->RemoveController(controller.get());
    }
    Detach();
    ClearSolution();
}

void InverseKinematicsBase::AddBoneValue(const Symbol& bone) {
    mValues.AddValue(new IKAnimatedValue(this, bone));
}

void InverseKinematicsBase::ClearSolution() {
    mValues.Clear();
    mpChain.reset();
}

bool InverseKinematicsBase::BindToChoreAgent(const AnimationPlayRecord& record) {
    const Ptr<PlaybackController> held(record.mpController);
    // Listed once: a second play while the first still runs takes the object over, and the values about
    // to be rebuilt leave the mixers of the first play's controller (a chore plays each resource on a
    // controller of its own).
    if (SkeletonInstance* const instance = mbRegistered ? mpSkeletonInstance.get() : nullptr) {
        const Ptr<PlaybackController> previous(mpController);
        instance->RemoveInverseKinematicsObject(this);
        instance->RemoveController(previous.get());
    }
    Detach();
    ClearSolution();
    Agent* const agent = record.mpAgentInstance ? record.mpAgentInstance->GetAgent() : nullptr;
    SkeletonInstance* const instance = SkeletonInstance::FindForAgent(agent);
    if (!instance || !record.mpController)
        return true;
    mpSkeletonInstance = instance;
    mpController = record.mpController;
    mpParameters = record.mpResourceProperties;
    if (mpParameters)
        mpParameters->RemoveCallbacksOf(this);
    Attach();
    mValues.PlayOnController(record);
    mbRegistered = true;
    instance->AddInverseKinematics(this);
    return true;
}

void InverseKinematicsBase::MarkBones(SkeletonInstance& instance) {
    for (int32_t i = 0; i < mValues.GetValueCount(); ++i)
        if (SklNodeData* const bone = instance.FindNode(mValues.GetValue(i)->mName))
            bone->mBoneFlags |= SklNodeData::eDrivenByIK;
}

void InverseKinematicsBase::PrepareSolve() {
    if (!mpChain || !mpController)
        return;
    UpdateGoal();
    const float now = mpController->GetEffectiveTime();
    if (mLastTime > now)
        mpChain->Reset();
    mLastTime = now;
}

void InverseKinematicsBase::ReadSolvedBones() {
    SkeletonInstance* const instance = mpSkeletonInstance.get();
    IKSkeleton* const skeleton = instance ? instance->GetIKSkeleton() : nullptr;
    if (!skeleton)
        return;
    for (int32_t i = 0; i < mValues.GetValueCount(); ++i) {
        auto* const value = static_cast<IKAnimatedValue*>(mValues.GetValue(i));
        Transform solved;
        const int32_t bone = instance->FindNodeIndex(value->mName);
        if (bone < 0 || !skeleton->GetBoneTransform(value->mName, &solved))
            continue;
        // The pose takes bone values in the bone's animation space.
        value->mValue = Transform(solved.mRot, instance->GetBoneShape(bone).ToAnimationSpace(solved.mTrans));
        value->mWeight = 1.0f;
    }
}

void InverseKinematicsBase::ResetWeights() {
    for (int32_t i = 0; i < mValues.GetValueCount(); ++i)
        static_cast<IKAnimatedValue*>(mValues.GetValue(i))->mWeight = 0.0f;
}

void InverseKinematicsBase::Detach() {
    ClearBones();
    mpChain.reset();
    if (mpParameters)
        mpParameters->RemoveCallbacksOf(this);
    mpParameters = nullptr;
    mpSkeletonInstance = nullptr;
    mpController = nullptr;
    mbRegistered = false;
}
