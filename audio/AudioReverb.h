// The scene reverb: the engine's own table of presets and the network of comb and all-pass filters
// that turns the mix's reverb send into a room's tail. Preset 0 and numbers the table does not hold
// are off. The mixer owns one and runs it under its lock.
#pragma once
#include <cstdint>
#include <vector>

struct ReverbPreset {
    float mRoomSize; // 0..1: how long the tail rings
    float mDamping;  // 0..1: how fast the tail loses its highs
    float mWet;      // gain of the tail
    float mDry;      // gain of the sent signal itself
    float mWidth;    // 0..1: how far apart the two sides of the tail are
};

// The preset of a number; null for 0 (off) and for numbers the table does not hold.
const ReverbPreset* FindReverbPreset(int32_t preset);

class AudioReverb {
public:
    // Takes the output rate; off until a preset is chosen. Holds no memory until then.
    void Configure(uint32_t outputRate);
    // Chooses a preset (a change clears the tail); the delay lines are made at the first. False, and
    // off, for a number without a preset.
    bool SetPreset(int32_t preset);
    // Off, and the delay lines given back.
    void Release();
    bool IsActive() const { return mpPreset != nullptr; }
    // Adds the dry part and the tail of the stereo send (`frames` frames) into `out`.
    void Process(const float* send, float* out, uint32_t frames);

private:
    struct Comb {
        std::vector<float> mLine;
        uint32_t mAt = 0;
        float mStore = 0.0f;
    };
    struct AllPass {
        std::vector<float> mLine;
        uint32_t mAt = 0;
    };
    static constexpr int kCombs = 4;
    static constexpr int kAllPasses = 2;

    void Clear();
    void MakeLines();
    float RunSide(Comb (&combs)[kCombs], AllPass (&allPasses)[kAllPasses], float in) const;

    uint32_t mOutputRate = 0;
    const ReverbPreset* mpPreset = nullptr;
    float mFeedback = 0.0f;
    float mDamp = 0.0f;
    Comb mCombs[2][kCombs];
    AllPass mAllPasses[2][kAllPasses];
};
