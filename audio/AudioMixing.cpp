// The mixer's inner loops: one channel's samples, resampled for its pitch, added into the output.
#include "audio/AudioMixerState.h"

#include <algorithm>

namespace {

constexpr float kSampleScale = 1.0f / 32768.0f;
constexpr uint64_t kOneFrame = uint64_t(1) << kAudioFractionBits;
constexpr uint64_t kFractionMask = kOneFrame - 1;
constexpr float kFractionScale = 1.0f / static_cast<float>(kOneFrame);

// Output frames a straight run adds in one fixed-size block: a trip count the compiler knows lets it
// vectorise the block without a cost check.
constexpr uint32_t kRunBlock = 16;

template <uint32_t Channels>
inline void AddFrames(const int16_t* __restrict src, uint32_t count, float left, float right,
                      float* __restrict out) {
    for (uint32_t i = 0; i < count; ++i) {
        out[2 * i] += static_cast<float>(src[i * Channels]) * left;
        out[2 * i + 1] += static_cast<float>(src[i * Channels + Channels - 1]) * right;
    }
}

// Whole frames at the output's own pace: a straight run, no interpolation (the common case).
template <uint32_t Channels>
void AddRun(const int16_t* __restrict src, uint32_t count, float leftGain, float rightGain,
            float* __restrict out) {
    const float left = leftGain * kSampleScale;
    const float right = rightGain * kSampleScale;
    uint32_t i = 0;
    for (; i + kRunBlock <= count; i += kRunBlock)
        AddFrames<Channels>(src + i * Channels, kRunBlock, left, right, out + 2 * i);
    AddFrames<Channels>(src + i * Channels, count - i, left, right, out + 2 * i);
}

// Any other pace: each output frame lies between two frames of the sound and takes the straight line
// between them. The frame after the last is the first again for a loop, else the last itself.
// Answers how many output frames it wrote: all of them, or fewer when the position reached the end.
template <uint32_t Channels>
uint32_t AddResampled(const AudioSound& sound, bool loop, uint64_t& position, uint64_t step, float leftGain,
                      float rightGain, float* __restrict out, uint32_t frames) {
    const int16_t* const src = sound.GetSamples();
    const uint64_t end = uint64_t(sound.mFrames) << kAudioFractionBits;
    const float left = leftGain * kSampleScale;
    const float right = rightGain * kSampleScale;
    uint64_t at = position;
    uint32_t i = 0;
    for (; i < frames && at < end; ++i) {
        const uint32_t k = static_cast<uint32_t>(at >> kAudioFractionBits);
        const uint32_t next = k + 1 < sound.mFrames ? k + 1 : (loop ? 0 : k);
        const float t = static_cast<float>(at & kFractionMask) * kFractionScale;
        const float l0 = src[k * Channels];
        const float l1 = src[next * Channels];
        const float r0 = src[k * Channels + Channels - 1];
        const float r1 = src[next * Channels + Channels - 1];
        out[2 * i] += (l0 + (l1 - l0) * t) * left;
        out[2 * i + 1] += (r0 + (r1 - r0) * t) * right;
        at += step;
    }
    position = at;
    return i;
}

template <uint32_t Channels>
void MixChannelOf(AudioChannel& channel, uint64_t step, float leftGain, float rightGain, float* out,
                  uint32_t frames) {
    const AudioSound& sound = *channel.mpSound;
    const uint64_t end = uint64_t(sound.mFrames) << kAudioFractionBits;
    uint32_t done = 0;
    while (done < frames && !channel.mbEnded) {
        uint32_t written;
        if (step == kOneFrame && (channel.mPosition & kFractionMask) == 0) {
            const uint32_t k = static_cast<uint32_t>(channel.mPosition >> kAudioFractionBits);
            written = std::min(frames - done, sound.mFrames - k);
            AddRun<Channels>(sound.GetSamples() + uint64_t(k) * Channels, written, leftGain, rightGain,
                             out + 2 * uint64_t(done));
            channel.mPosition += uint64_t(written) << kAudioFractionBits;
        } else {
            written = AddResampled<Channels>(sound, channel.mbLoop, channel.mPosition, step, leftGain,
                                             rightGain, out + 2 * uint64_t(done), frames - done);
        }
        done += written;
        if (channel.mPosition >= end) {
            if (channel.mbLoop) {
                channel.mPosition %= end;
            } else {
                channel.mPosition = end;
                channel.mbEnded = true;
            }
        }
    }
}

} // namespace

void MixAudioChannel(AudioChannel& channel, uint64_t step, float leftGain, float rightGain, float* out,
                     uint32_t frames) {
    // A pitch of 0 holds the channel, silent, where it is.
    if (step == 0 || channel.mbEnded || !channel.mpSound)
        return;
    if (channel.mpSound->mChannels == 1)
        MixChannelOf<1>(channel, step, leftGain, rightGain, out, frames);
    else
        MixChannelOf<2>(channel, step, leftGain, rightGain, out, frames);
}
