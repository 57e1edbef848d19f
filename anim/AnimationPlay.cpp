// Operation 3 of the animation resource, and the binder that routes one animated value to its target on
// an agent.
#include "anim/AnimationPlay.h"

#include "anim/Animation.h"
#include "anim/AnimationManager.h"
#include "anim/PlaybackController.h"
#include "anim/SkeletonInstance.h"
#include "anim/SkeletonPose.h"
#include "anim/SkeletonPoseCompoundValue.h"
#include "anim/mixers/AnimationMixerBase.h"
#include "anim/values/AnimationValueInterfaceBase.h"
#include "foundation/Set.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaFoundationTypes.h"
#include "object/Handle.h"
#include "object/PropertySet.h"
#include "scene/Agent.h"

namespace {

// Bone values and whole poses go to the skeleton instance of the agent's node; without one they are refused.
bool BindToSkeletonInstance(Agent& agent, AnimationValueInterfaceBase* value,
                            PlaybackController* controller) {
    SkeletonInstance* const skeleton = SkeletonInstance::FindForAgent(&agent);
    return skeleton && skeleton->AddAnimatedValue(controller, value, nullptr);
}

// A value bound to a property key mixes with its controller's contribution alone.
const float kFullWeight = 1.0f;
// Each bone value counts wholly in its animation's pose.
constexpr float kWholeBoneWeight = 1.0f;

// The whole-pose value of one animation's bones: named "SkeletonPose", kind 8, owned by the mixer entry
// that will hold it. Null when the pool gives nothing.
SkeletonPoseCompoundValue* NewPoseValue() {
    auto* const pose = new SkeletonPoseCompoundValue;
    if (!pose)
        return nullptr;
    pose->mName = Symbol("SkeletonPose");
    pose->SetFlagsTopByte(eValueKind_SkeletonPose);
    pose->mFlags |= eValueOwnedByMixer;
    return pose;
}

// A file names each value's type and kind apart: a bone value must be a transform and a whole-pose value a
// pose, or the skeleton would compute it into a record of another type.
bool HasSkeletonValueType(const AnimationValueInterfaceBase& value) {
    MetaClassDescription* const type = value.GetValueDescription();
    return value.GetKind() == eValueKind_SkeletonPose ? type == GetMetaClassDescription<SkeletonPose>()
                                                      : type == GetMetaClassDescription<Transform>();
}

bool BindToPropertyKey(Agent& agent, PlaybackController* controller, AnimationValueInterfaceBase* value) {
    PropertySet* const props = agent.GetAgentProps().GetObject();
    if (!props || !props->ExistKey(value->mName, true))
        return false;
    AnimationManager* const manager = AnimationManager::Get(agent, true);
    AnimationMixerBase* const mixer =
        manager ? manager->GetPropertyMixer(value->mName, value->GetValueDescription(), true,
                                            value->HasFlags(eValueTransientTarget))
                : nullptr;
    // The key's mixer computes records of its own value type: a value of another type (another
    // animation naming the key with other data) would write a record of the wrong size.
    if (!mixer || mixer->GetValueDescription() != value->GetValueDescription() ||
        !mixer->AddEntry(controller, value, &kFullWeight))
        return false;
    // A new value is written at the next update even when its result equals what the key holds.
    mixer->mFlags |= eValueForceApply;
    return true;
}

} // namespace

AnimatedValueRoutes gAnimatedValueRoutes{&BindToSkeletonInstance};

bool BindAnimatedValue(Agent& agent, PlaybackController* controller, AnimationValueInterfaceBase* value,
                       uint32_t mask, ChoreResource*) {
    if (!value || !controller)
        return false;
    const int32_t kind = value->GetKind();
    if (kind == eValueKind_SkeletonNode || kind == eValueKind_SkeletonPose)
        return (mask & eAnimTarget_Skeleton) && HasSkeletonValueType(*value) &&
               gAnimatedValueRoutes.BindToSkeleton &&
               gAnimatedValueRoutes.BindToSkeleton(agent, value, controller);
    if (kind == eValueKind_AbsoluteNode)
        return (mask & eAnimTarget_Mover) && gAnimatedValueRoutes.BindToMover &&
               gAnimatedValueRoutes.BindToMover(agent, value, controller);
    if ((mask & eAnimTarget_PropertyKeys) && BindToPropertyKey(agent, controller, value))
        return true;
    return (mask & eAnimTarget_Mesh) && gAnimatedValueRoutes.BindToMesh &&
           gAnimatedValueRoutes.BindToMesh(agent, value, controller);
}

bool Animation::PlayOnController(const AnimationPlayRecord& record) {
    PlaybackController* const controller = record.mpController;
    if (!controller)
        return false;
    if (mpHandleInfo)
        controller->AddResourceLock(mpHandleInfo.get());
    Set<Animation*> animations;
    Agent* const agent = record.mpAgentInstance ? record.mpAgentInstance->GetAgent() : nullptr;
    if (controller->HasFlags(PlaybackController::eCtrl_Voice)) {
        // A voice line keeps its animation for as long as the line may be replayed.
        if (mpHandleInfo)
            controller->AddResourceLock(mpHandleInfo.get());
        animations.insert(this);
    } else if (AnimationManager* const manager = agent ? AnimationManager::Get(*agent, true) : nullptr) {
        manager->mpAgent = agent;
        manager->GatherVariants(this, animations);
    } else {
        animations.insert(this);
    }
    for (Animation* animation : animations) {
        // The animation's bone values, gathered into one whole-pose value bound after its other values.
        SkeletonPoseCompoundValue* pose = nullptr;
        for (AnimationValueInterfaceBase* value : animation->mValues) {
            if (controller->HasFlags(PlaybackController::eCtrl_SkipFlaggedValues) && value->IsConstant())
                continue;
            if ((record.mChoreResourceFlags & kChoreResourceSkipsAbsoluteNode) &&
                value->GetKind() == eValueKind_AbsoluteNode)
                continue;
            if (value->GetKind() == eValueKind_SkeletonNode && !value->AsMixer() &&
                HasSkeletonValueType(*value)) {
                if (!pose)
                    pose = NewPoseValue();
                // A bone value the pose refuses (it would mix homogeneous and other data) is not mixed.
                if (pose)
                    pose->AddEntry(value, kWholeBoneWeight);
                continue;
            }
            if (record.mpAgentInstance)
                record.mpAgentInstance->BindValue(value, controller);
        }
        // The pose belongs to the entry that binds it; one nothing bound has no owner left.
        if (pose && !(record.mpAgentInstance && record.mpAgentInstance->BindValue(pose, controller)))
            delete pose;
    }
    return true;
}
