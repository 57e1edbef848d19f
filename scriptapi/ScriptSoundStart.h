// How the sound, audio and voice script functions start a sound: a new controller of the sound's length,
// name and volume carrying a new Sound, played at once or faded in.
#pragma once
#include <cstdint>

#include "foundation/Ptr.h"
#include "object/Handle.h"

class PlaybackController;
class Scene;
class SoundData;

struct ScriptSoundStart {
    float mVolume = 1.0f;
    float mFadeInTime = 0.0f;
    uint32_t mFlags = 0;      // set on the controller before it plays (the voice bit)
    bool mbBindScene = false; // bind the controller to mpScene, or to the bottom scene without one
    Scene* mpScene = nullptr;
    bool mbAnonymousSound = false; // the sound's object data name: "anon" and its address, else empty
};

// The started controller; null when the sound data cannot be had (a named sound that cannot be had is
// reported on "ScriptError").
Ptr<PlaybackController> ScriptStartSound(const Handle<SoundData>& sound, const ScriptSoundStart& start);
