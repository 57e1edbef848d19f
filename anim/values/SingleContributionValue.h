// SingleContributionValue<float>: a constant float that carries a contribution of its own, so that its
// owner can fade it in and out without a controller of its own (the navigation camera's field of view).
#pragma once
#include "anim/values/AnimationValueInterfaceBase.h"

template <class T> class SingleContributionValue;

// The result contributes at own contribution x the caller's contribution; an additive one is the float
// times that product in the additive field, with contribution 0. Stored as the value base alone.
template <> class SingleContributionValue<float> final : public AnimatedValueInterface<float> {
public:
    void ComputeValue(void* result, PlaybackController* controller, float time,
                      const float* contribution) override;
    bool IsConstant() const override { return true; }
    MetaClassDescription* GetMetaClassDescription() const override;

    float mValue = 0.0f;
    float mContribution = 0.0f;
};

// "class SingleContributionValue<float>": the base "Baseclass_AnimationValueInterfaceBase" only.
template <> MetaClassDescription* GetMetaClassDescription<SingleContributionValue<float>>();
