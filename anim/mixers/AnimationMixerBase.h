// AnimationMixerBase: the base of every mixer, an animated value that holds the values driving one
// target. This part keeps what the controllers reach: the mixer chain that a change marks for a sort.
#pragma once
#include "anim/values/AnimationValueInterfaceBase.h"

// A mixer added as the value of another mixer's entry records that mixer as its parent. Sorting is lazy:
// a change only marks the mixer and every enclosing one (eValueNeedsSort), and the next read sorts.
class AnimationMixerBase : public AnimationValueInterfaceBase {
public:
    AnimationMixerBase* AsMixer() override { return this; }

    // eValueNeedsSort on this mixer and on every mixer up the parent chain.
    void MarkDirty();

    AnimationMixerBase* GetParentMixer() const { return mpParentMixer; }
    void SetParentMixer(AnimationMixerBase* parent) { mpParentMixer = parent; }

private:
    AnimationMixerBase* mpParentMixer = nullptr;
};
