// The mixer's records, shared by its calls and its mixing loops; only the mixer's own files include it.
#pragma once
#include "audio/AudioMixer.h"

// A sound: this header, then its samples (interleaved when stereo), in one audio-heap block.
struct AudioSound {
    AudioSound* mpNext = nullptr; // the mixer's list of the sounds it holds
    int32_t mRefs = 0;            // the owner's reference and one per channel that plays it
    uint32_t mFrames = 0;
    uint32_t mChannels = 0;
    uint32_t mSampleRate = 0;

    const int16_t* GetSamples() const { return reinterpret_cast<const int16_t*>(this + 1); }
    int16_t* GetSamples() { return reinterpret_cast<int16_t*>(this + 1); }
};

// Positions are in frames of the sound, fixed point with this many fraction bits: steps of any
// pitch add up without drift, and whole-frame moves stay exact.
inline constexpr int kAudioFractionBits = 32;

struct AudioChannel {
    AudioChannelId mId = 0;
    AudioSound* mpSound = nullptr;
    uint64_t mPosition = 0; // fixed point, kAudioFractionBits
    AudioGroup mGroup = eAudioGroup_Sfx;
    float mVolume = 1.0f;
    float mPan = 0.0f;
    float mPitch = 1.0f;
    bool mbPaused = false;
    bool mbLoop = false;
    bool mbEnded = false; // a one-shot that reached its end
    bool mbNoSceneReverb = false;
};

// Adds the channel's next `frames` output frames, times the side gains, into the stereo buffer, and
// advances it: a loop wraps, a one-shot stops at its end (mbEnded) and adds nothing after it.
// `step` is the fixed-point distance one output frame moves in the sound. Called under the lock.
void MixAudioChannel(AudioChannel& channel, uint64_t step, float leftGain, float rightGain, float* out,
                     uint32_t frames);
