// Balance gains and the contribution rule of voice channels.
#include "audio/AudioGain.h"

#include "app/EnginePreferences.h"

#include <algorithm>

StereoGain GetBalanceGains(float pan) {
    const float p = std::clamp(pan, -1.0f, 1.0f);
    // The side panned towards stays at 1 and the other fades: pan 0.25 gives left 0.75, and right
    // 1 because 1.25 is capped.
    return StereoGain{std::min(1.0f, 1.0f - p), std::min(1.0f, 1.0f + p)};
}

float GetContributionVolume(AudioGroup group, float contribution, bool respectVoiceContribution) {
    if (group == eAudioGroup_Voice && !respectVoiceContribution)
        return 1.0f;
    return contribution;
}

float GetContributionVolume(AudioGroup group, float contribution) {
    // The preference is read at each call, so a change to it counts from the next call on.
    return GetContributionVolume(group, contribution,
                                 GetEnginePreferenceValues().mbLangRespectVolumeContribution);
}
