// SoundReverbPreset: the number of one of the audio system's reverb presets, the value type of the scene
// key "Scene Audio Reverb" (its setter stores the number in the scene audio settings,
// app/SceneAudioLevels.h).
#pragma once
#include <cstdint>

struct SoundReverbPreset {
    int32_t mPreset = 0; // 0: no reverb
};
