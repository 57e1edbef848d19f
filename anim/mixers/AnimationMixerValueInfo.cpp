// The controller's notifications of a mixer entry: which changes make the mixer sort again.
#include "anim/mixers/AnimationMixerValueInfo.h"

#include "anim/mixers/AnimationMixerBase.h"

namespace {

// An entry whose controller applies at least this much is active in its mixer.
constexpr float kActiveContribution = 1e-5f;
// An additive mix below full makes an entry's additive part count (a special entry).
constexpr float kFullAdditiveMix = 1.0f;

} // namespace

void AnimationMixerValueInfo::OnContributionChanged(float previous, float current) {
    if ((previous >= kActiveContribution) != (current >= kActiveContribution) && mpMixer)
        mpMixer->MarkDirty();
}

void AnimationMixerValueInfo::OnPriorityChanged(int32_t, int32_t) {
    if (mpMixer)
        mpMixer->MarkDirty();
}

void AnimationMixerValueInfo::OnAdditiveMixChanged(float previous, float current) {
    if ((previous < kFullAdditiveMix) != (current < kFullAdditiveMix) && mpMixer)
        mpMixer->MarkDirty();
}
