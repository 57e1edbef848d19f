// The mixer chain's sort marks.
#include "anim/mixers/AnimationMixerBase.h"

void AnimationMixerBase::MarkDirty() {
    for (AnimationMixerBase* mixer = this; mixer; mixer = mixer->mpParentMixer)
        mixer->mFlags |= eValueNeedsSort;
}
