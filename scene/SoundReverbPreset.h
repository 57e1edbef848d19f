// SoundReverbPreset: the number of one of the audio system's reverb presets, the value type of the scene
// key "Scene Audio Reverb" (its setter stores the number in the scene audio settings,
// app/SceneAudioLevels.h).
#pragma once
#include <cstdint>

#include "object/MetaClassGetter.h"

struct SoundReverbPreset {
    int32_t mPreset = 0; // 0: no reverb
};

// No type flags and no operations; made as 0 and copied as its word. Stored as one 32-bit value, inside
// a size block where it is a member.
template <> MetaClassDescription* GetMetaClassDescription<SoundReverbPreset>();
