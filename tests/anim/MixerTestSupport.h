// What the mixer tests share: a value that computes a fixed result and counts its evaluations, and a
// fixture that makes playing controllers of a priority, contribution and additive mix.
#pragma once
#include <gtest/gtest.h>

#include "anim/mixers/AnimationMixer.h"
#include "anim/mixers/ComputedValue.h"
#include "foundation/Thread.h"
#include "tests/anim/ControllerTestSupport.h"

namespace animtest {

// A plain value writes its value with the incoming weight as contribution; an additive one writes its
// additive value with contribution 0. Both report the pass-through they are given.
template <class T> class FixedValue final : public AnimatedValueInterface<T> {
public:
    explicit FixedValue(const T& value, bool additive = false, float passThrough = 1.0f)
        : mValue(value), mbAdditive(additive), mPassThrough(passThrough) {
        if (additive)
            this->mFlags |= eValueAdditive;
    }
    void ComputeValue(void* result, PlaybackController*, float, const float* contribution) override {
        auto& record = *static_cast<ComputedValue<T>*>(result);
        ++mCalls;
        if (mbAdditive) {
            record.mAdditiveValue = mValue;
            record.mContribution = 0.0f;
        } else {
            record.mValue = mValue;
            record.mContribution = *contribution;
        }
        record.mPassThrough = mPassThrough;
    }

    T mValue;
    bool mbAdditive;
    float mPassThrough;
    int mCalls = 0;
};

class MixerTest : public ControllerTest {
protected:
    // Mixers take their records from the main thread's scratch buffer.
    MixerTest() { RecordMainThread(); }

    // A controller playing at the priority, contribution and additive mix.
    static Ptr<PlaybackController> Playing(int32_t priority, float contribution = 1.0f,
                                           float additiveMix = 1.0f) {
        Ptr<PlaybackController> controller = Make(10.0f);
        controller->SetPriority(priority);
        controller->SetContribution(contribution);
        controller->SetAdditiveMix(additiveMix);
        Start(*controller);
        return controller;
    }

    static constexpr float kFullWeight[1] = {1.0f};
};

} // namespace animtest
