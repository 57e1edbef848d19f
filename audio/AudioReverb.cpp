// The scene reverb's presets and its filter network.
#include "audio/AudioReverb.h"

#include <algorithm>
#include <iterator>

namespace {

// Index = preset number. 0 is off; the others go from a small room to a cave.
constexpr ReverbPreset kPresets[] = {
    {0.0f, 0.0f, 0.0f, 1.0f, 0.0f},     // 0: off (never used: FindReverbPreset answers null)
    {0.30f, 0.60f, 0.20f, 0.90f, 0.8f}, // 1: small room
    {0.50f, 0.50f, 0.28f, 0.85f, 1.0f}, // 2: room
    {0.70f, 0.40f, 0.33f, 0.80f, 1.0f}, // 3: hall
    {0.85f, 0.30f, 0.40f, 0.70f, 1.0f}, // 4: large hall
    {0.92f, 0.20f, 0.50f, 0.60f, 1.0f}, // 5: cave
    {0.60f, 0.90f, 0.35f, 0.75f, 0.5f}, // 6: padded, dull room
};

// Delay lines in seconds: combs of lengths without common factors, a small offset for the right side.
constexpr float kCombSeconds[] = {0.0297f, 0.0371f, 0.0411f, 0.0437f};
constexpr float kAllPassSeconds[] = {0.0050f, 0.0017f};
// Both sides get the same mono input, so only this extra length makes their tails differ: at 48000
// Hz the first comb is 1425 frames on the left and 1449 on the right.
constexpr float kRightSideOffset = 0.0005f;
// The comb feedback and damping follow the room size and damping in these ranges.
constexpr float kFeedbackBase = 0.70f;
// A room size of 0..1 gives a feedback of 0.70..0.98. It has to stay below 1, or the combs would
// never die away.
constexpr float kFeedbackRange = 0.28f;
constexpr float kDampRange = 0.40f;
constexpr float kAllPassFeedback = 0.5f;
// The send is scaled down before the combs, whose sum rings far above its input.
constexpr float kInputGain = 0.015f;
constexpr float kWetScale = 3.0f;

static_assert(std::size(kCombSeconds) == 4 && std::size(kAllPassSeconds) == 2);

// At least one frame, even at a very low rate, because RunSide reads a line's current slot without
// checking for an empty line.
uint32_t LineLength(float seconds, uint32_t rate) {
    return std::max<uint32_t>(1, uint32_t(seconds * float(rate)));
}

} // namespace

const ReverbPreset* FindReverbPreset(int32_t preset) {
    if (preset <= 0 || preset >= int32_t(std::size(kPresets)))
        return nullptr;
    return &kPresets[preset];
}

void AudioReverb::Configure(uint32_t outputRate) {
    // Lines made for the former rate must go: SetPreset makes new ones only when it finds none.
    Release();
    mOutputRate = outputRate;
}

void AudioReverb::Release() {
    mpPreset = nullptr;
    for (auto& side : mCombs)
        for (Comb& comb : side)
            comb = Comb{};
    for (auto& side : mAllPasses)
        for (AllPass& pass : side)
            pass = AllPass{};
}

void AudioReverb::MakeLines() {
    for (int side = 0; side < 2; ++side) {
        const float offset = side ? kRightSideOffset : 0.0f;
        for (int c = 0; c < kCombs; ++c)
            mCombs[side][c].mLine.assign(LineLength(kCombSeconds[c] + offset, mOutputRate), 0.0f);
        for (int a = 0; a < kAllPasses; ++a)
            mAllPasses[side][a].mLine.assign(LineLength(kAllPassSeconds[a] + offset, mOutputRate), 0.0f);
    }
}

bool AudioReverb::SetPreset(int32_t preset) {
    const ReverbPreset* const found = mOutputRate ? FindReverbPreset(preset) : nullptr;
    // Choosing the current preset again leaves its tail ringing.
    if (found == mpPreset)
        return found != nullptr;
    mpPreset = found;
    // The first comb's line stands for all of them, since MakeLines and Release treat the whole
    // set together.
    if (found && mCombs[0][0].mLine.empty())
        MakeLines();
    Clear();
    if (found) {
        mFeedback = kFeedbackBase + kFeedbackRange * found->mRoomSize;
        mDamp = kDampRange * found->mDamping;
    }
    return found != nullptr;
}

void AudioReverb::Clear() {
    for (auto& side : mCombs) {
        for (Comb& comb : side) {
            std::fill(comb.mLine.begin(), comb.mLine.end(), 0.0f);
            comb.mAt = 0;
            comb.mStore = 0.0f;
        }
    }
    for (auto& side : mAllPasses) {
        for (AllPass& pass : side) {
            std::fill(pass.mLine.begin(), pass.mLine.end(), 0.0f);
            pass.mAt = 0;
        }
    }
}

// Runs one frame through one side: the combs side by side, their sum then through the all-passes
// in turn. It is const, yet it advances the filters it is handed.
float AudioReverb::RunSide(Comb (&combs)[kCombs], AllPass (&allPasses)[kAllPasses], float in) const {
    float sum = 0.0f;
    for (Comb& comb : combs) {
        // The slot holds what was written one full line length ago, so it must be read before it
        // is overwritten.
        const float delayed = comb.mLine[comb.mAt];
        // A one-pole low-pass inside the loop: each trip round the comb loses more of the highs.
        // The two weights add up to 1, so damping leaves the lowest tones to the feedback alone.
        comb.mStore = delayed * (1.0f - mDamp) + comb.mStore * mDamp;
        comb.mLine[comb.mAt] = in + comb.mStore * mFeedback;
        comb.mAt = comb.mAt + 1 < comb.mLine.size() ? comb.mAt + 1 : 0;
        sum += delayed;
    }
    for (AllPass& pass : allPasses) {
        const float delayed = pass.mLine[pass.mAt];
        pass.mLine[pass.mAt] = sum + delayed * kAllPassFeedback;
        pass.mAt = pass.mAt + 1 < pass.mLine.size() ? pass.mAt + 1 : 0;
        sum = delayed - sum;
    }
    return sum;
}

void AudioReverb::Process(const float* send, float* out, uint32_t frames) {
    if (!mpPreset || mCombs[0][0].mLine.empty())
        return;
    const ReverbPreset& p = *mpPreset;
    const float wet = p.mWet * kWetScale;
    // The two gains always add up to the wet gain. Preset 1 has wet 0.20 x 3 = 0.6 and width 0.8,
    // so each side takes 0.54 of its own tail and 0.06 of the other's.
    const float same = wet * (0.5f + 0.5f * p.mWidth);
    const float cross = wet * (0.5f - 0.5f * p.mWidth);
    for (uint32_t i = 0; i < frames; ++i) {
        const float left = send[2 * i];
        const float right = send[2 * i + 1];
        const float in = (left + right) * kInputGain;
        const float tailLeft = RunSide(mCombs[0], mAllPasses[0], in);
        const float tailRight = RunSide(mCombs[1], mAllPasses[1], in);
        out[2 * i] += p.mDry * left + same * tailLeft + cross * tailRight;
        out[2 * i + 1] += p.mDry * right + same * tailRight + cross * tailLeft;
    }
}
