// What a channel's volume and pan make of it: the balance gains of each side and the volume a sound
// takes from its controller's contribution.
#pragma once
#include "audio/AudioMixer.h"

struct StereoGain {
    float mLeft = 1.0f;
    float mRight = 1.0f;
};

// Balance pan (clamped to [-1, 1]): left = min(1, 1 - pan), right = min(1, 1 + pan); the centre keeps
// both sides whole.
StereoGain GetBalanceGains(float pan);

// The channel volume a controller's contribution gives: voice channels follow the contribution only
// while respectVoiceContribution holds (the preference "Lang Respect Volume Contribution"), else they
// play at 1; the other groups always follow it.
float GetContributionVolume(AudioGroup group, float contribution, bool respectVoiceContribution);
// The same with the engine's current preference.
float GetContributionVolume(AudioGroup group, float contribution);
