// SkeletonPoseValue: the animated value that stores a whole skeleton's motion in one track, a list of
// bones and a list of timed samples of one transform and one tangent mode per bone, evaluated into a
// SkeletonPose bone by bone.
#pragma once
#include <cstdint>

#include "anim/values/AnimationValueInterfaceBase.h"
#include "foundation/DCArray.h"
#include "foundation/Transform.h"

class Skeleton;
struct SkeletonPose;

class SkeletonPoseValue final : public AnimationValueInterfaceBase {
public:
    // A bone: its joint name, flags (eValueNameNotCollected: the name is not collected) and, not stored,
    // its index in the cached skeleton (-1 when that skeleton has no such joint).
    struct BoneEntry {
        Symbol mName;
        uint32_t mFlags = 0;
        int32_t mSkeletonIndex = -1;
    };
    // One time: one transform and one tangent mode (TangentMode) per bone entry, in the bones' order;
    // mRecipTimeToNextSample is 1 / (next mTime - mTime) as stored.
    struct Sample {
        float mTime = 0.0f;
        float mRecipTimeToNextSample = 0.0f;
        DCArray<Transform> mValues;
        DCArray<int32_t> mTangents;
    };

    SkeletonPoseValue() = default;
    // Keeps both arrays' capacities; the samples' arrays are copied whole.
    SkeletonPoseValue(const SkeletonPoseValue& other) = default;
    SkeletonPoseValue& operator=(const SkeletonPoseValue&) = delete;

    // Every bone's name except those flagged eValueNameNotCollected.
    void CollectNames(Set<Symbol>& names) const override;
    MetaClassDescription* GetValueDescription() const override;
    // The members through the description; reading then checks every sample (one value and one tangent
    // per bone entry, times not decreasing): a bad one fails with one console line and the value keeps
    // no bones or samples.
    int Serialize(AnimationSerializeContext& context, int unused) override;
    // `result` is a SkeletonPose, `contribution` one weight per skeleton bone. Before the first sample or
    // with one sample the first sample's transforms, at or after the last the last's; between two the
    // bones interpolate by their tangent modes (knot to knot: slerp and lerp; stepped: the lower sample;
    // otherwise the Catmull-Rom curve whose outer points follow the modes). Nothing without samples,
    // skeleton, weights or scratch memory.
    void ComputeValue(void* result, PlaybackController* controller, float time,
                      const float* contribution) override;
    MetaClassDescription* GetMetaClassDescription() const override;

    // Each bone entry's index in the skeleton, when it is not the one resolved last.
    void ResolveBones(const Skeleton* skeleton);
    // One transform per bone entry into the pose: plain, rotations normalised, with the bones'
    // contributions (coverage full at the bone count, partial above 1e-6, else unchanged); additive, the
    // rotations slerped from the identity and the translations scaled by the contributions (coverage
    // none, contributions untouched).
    void ApplyToPose(SkeletonPose& pose, const Transform* transforms, const float* contribution);
    // Bone indices become their places in mBones (no skeleton cached); each sample's reciprocal gap from
    // the times (0 for gaps of 1e-4 or less), the last sample's 1.
    void RecomputeSampleTimes();

    DCArray<BoneEntry> mBones;
    DCArray<Sample> mSamples;

private:
    template <class> friend struct MetaTypeTable;
    // Whether every sample has one value and one tangent per bone and the times do not decrease.
    bool SamplesAreSound() const;

    // The skeleton the indices were resolved for, told by its serial (an address may be reused).
    const Skeleton* mpCachedSkeleton = nullptr;
    uint32_t mCachedSerial = 0;
};

// "SkeletonPoseValue": "Baseclass_AnimationValueInterfaceBase", "mBones", "mSamples"; no operations.
template <> MetaClassDescription* GetMetaClassDescription<SkeletonPoseValue>();
// "SkeletonPoseValue::BoneEntry": "mName", "mFlags" (unsigned long).
template <> MetaClassDescription* GetMetaClassDescription<SkeletonPoseValue::BoneEntry>();
// "SkeletonPoseValue::Sample": "mTime", "mRecipTimeToNextSample", "mValues", "mTangents".
template <> MetaClassDescription* GetMetaClassDescription<SkeletonPoseValue::Sample>();
