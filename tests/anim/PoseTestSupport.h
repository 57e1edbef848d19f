// What the pose tests share: a whole-pose value that writes one fixed transform into its bones.
#pragma once
#include "anim/SkeletonPose.h"
#include "anim/values/AnimationValueInterfaceBase.h"

namespace animtest {

// A whole-pose value of homogeneous data (kind 8): `bones` bones from `first` on get `value` with the
// incoming weight as contribution (an additive one writes `value` as their additive transform and no
// contribution); the coverage is classified from the contributions. Counts its evaluations.
class FixedPoseValue final : public AnimationValueInterfaceBase {
public:
    FixedPoseValue(const Transform& value, int bones, bool additive = false, int first = 0)
        : mValue(value), mBones(bones), mFirst(first) {
        SetFlagsTopByte(eValueKind_SkeletonPose);
        if (additive)
            mFlags |= eValueAdditive;
        mFlags |= eValueNameNotCollected;
    }
    MetaClassDescription* GetValueDescription() const override {
        return ::GetMetaClassDescription<SkeletonPose>();
    }
    void ComputeValue(void* result, PlaybackController*, float, const float* contribution) override {
        auto& pose = *static_cast<SkeletonPose*>(result);
        ++mCalls;
        for (int b = mFirst; b < mFirst + mBones; ++b) {
            if (HasFlags(eValueAdditive)) {
                SkeletonPose::SetBoneTransform(pose.mpAdditiveValue, b, mValue);
                continue;
            }
            SkeletonPose::SetBoneTransform(pose.mpValue, b, mValue);
            pose.mpContribution[b] = contribution[b];
        }
        pose.mCoverage = ClassifyCoverage(pose.mpContribution, pose.mBoneCount);
    }

    Transform mValue;
    int mBones;
    int mFirst;
    int mCalls = 0;
};

} // namespace animtest
