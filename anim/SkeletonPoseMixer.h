// AnimationMixer<SkeletonPose>: the pose mixer of a skeleton instance. It blends whole-pose values bone by
// bone by priority groups, with additive parts and a per-bone pass-through, into one SkeletonPose; bone
// Transform values are gathered per controller into compound values as they are added.
#pragma once
#include <cstdint>

#include "anim/SkeletonPose.h"
#include "anim/mixers/AnimationMixer.h"

class MetaMemberDescription;

template <> class AnimationMixer<SkeletonPose> final : public AnimationMixerBase {
public:
    using ValueType = SkeletonPose;

    AnimationMixer() = default;
    AnimationMixer(const AnimationMixer&) = default;

    // Forwards to every entry's value, active entries first.
    void CollectNames(Set<Symbol>& names) const override;
    MetaClassDescription* GetValueDescription() const override;
    // `result` is a SkeletonPose whose arrays are set (Reset, or ResetWithAdditive for the additive part
    // and the pass-through); `contribution` holds one weight per bone (all 1.0 when null). Each entry's
    // `weight` is one weight per bone too. With no active entry, or when the frame's scratch buffer
    // cannot hold the walk's arrays, the result is left as it was.
    void ComputeValue(void* result, PlaybackController* controller, float time,
                      const float* contribution) override;
    // AddPoseValue; answers the value when it is a mixer, null otherwise.
    AnimationMixerBase* AddValue(PlaybackController* controller, AnimationValueInterfaceBase* value,
                                 const float* weight, int unused) override;
    // A Transform value joins the compound value this controller already has for values of its additive
    // kind (one is made, owned by its entry, when there is none), with the first weight (1.0 for null);
    // any other value gets an entry of its own with the per-bone `weight` (all 1.0 for null). False when
    // the value is refused (a Transform value of non-homogeneous data) or nothing could be bound.
    bool AddPoseValue(PlaybackController* controller, AnimationValueInterfaceBase* value,
                      const float* weight);
    MetaClassDescription* GetMetaClassDescription() const override;

    // Operation 7 of SkeletonPose: a new empty pose mixer into the result when the input word is 0.
    static int CreateAnimMixer(void* object, MetaClassDescription* description, MetaMemberDescription* member,
                               void* userData);
};

using SkeletonPoseMixer = AnimationMixer<SkeletonPose>;

// Operation 7 on SkeletonPose; a second run adds nothing.
void RegisterSkeletonPoseOperations();

// "class AnimationMixer<SkeletonPose>": one base-class member, the value interface.
template <> MetaClassDescription* GetMetaClassDescription<SkeletonPoseMixer>();
