// The software mixer: 64 playing channels mixed into a 1,024-frame stereo buffer, beside a plain loop
// that sums the same samples with the same gains (the anchor), as a ratio measured in the same run; with
// every fourth channel at half the rate, beside a plain loop interpolating those the same way.
#include "audio/AudioMixer.h"
#include "audio/SoundSystem.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

constexpr int kChannels = 64;
constexpr uint32_t kFrames = 1024;
// Long enough that no channel reaches its end while measured (looping keeps them playing anyway).
constexpr uint32_t kSoundFrames = 48000;

struct MixScene {
    std::vector<std::vector<int16_t>> mSamples;
    std::vector<AudioSound*> mSounds;
    std::vector<AudioChannelId> mIds;
    std::vector<float> mLeft;
    std::vector<float> mRight;

    // `resampledEvery`: every n-th channel plays a 22,050 Hz sound (0: none), which takes the
    // interpolating path.
    explicit MixScene(int resampledEvery) {
        SoundSystem::Initialize();
        for (int c = 0; c < kChannels; ++c) {
            std::vector<int16_t> samples(kSoundFrames);
            for (uint32_t i = 0; i < kSoundFrames; ++i)
                samples[i] = static_cast<int16_t>((i * (c + 3)) % 20000 - 10000);
            const bool resampled = resampledEvery && c % resampledEvery == 0;
            AudioSound* const sound =
                AudioMixer::CreateSound(samples.data(), kSoundFrames, 1, resampled ? 22050 : 48000);
            const AudioChannelId id =
                AudioMixer::OpenChannel(sound, static_cast<AudioGroup>(1 + c % 4), false);
            const float pan = static_cast<float>(c % 9 - 4) * 0.25f;
            AudioMixer::SetChannelLoop(id, true);
            AudioMixer::SetChannelPan(id, pan);
            AudioMixer::SetChannelVolume(id, 0.5f);
            mSamples.push_back(std::move(samples));
            mSounds.push_back(sound);
            mIds.push_back(id);
            mLeft.push_back(0.5f * std::min(1.0f, 1.0f - pan) / 32768.0f);
            mRight.push_back(0.5f * std::min(1.0f, 1.0f + pan) / 32768.0f);
        }
    }
    ~MixScene() {
        for (AudioChannelId id : mIds)
            AudioMixer::CloseChannel(id);
        for (AudioSound* sound : mSounds)
            AudioMixer::ReleaseSound(sound);
    }
};

void MixOnce(float* out) {
    AudioMixer::Mix(out, kFrames);
}

// The anchor: the same samples and gains summed straight, with no lock, no positions and no groups.
void SumPlain(const MixScene& scene, uint32_t start, float* out) {
    std::fill(out, out + 2 * kFrames, 0.0f);
    for (int c = 0; c < kChannels; ++c) {
        const int16_t* const src = scene.mSamples[c].data() + start;
        const float left = scene.mLeft[c];
        const float right = scene.mRight[c];
        for (uint32_t i = 0; i < kFrames; ++i) {
            const float s = static_cast<float>(src[i]);
            out[2 * i] += s * left;
            out[2 * i + 1] += s * right;
        }
    }
}

// The resampled scene's anchor: the same sums, but every `resampledEvery`-th channel (a 22,050 Hz sound)
// takes the straight line between the two sound frames around each output frame, its position stepping
// by 22,050 / 48,000 of a frame, as the mixer's interpolating path does.
void SumPlainResampled(const MixScene& scene, int resampledEvery, double& slowPosition, uint32_t start,
                       float* out) {
    constexpr double kStep = 22050.0 / 48000.0;
    std::fill(out, out + 2 * kFrames, 0.0f);
    for (int c = 0; c < kChannels; ++c) {
        const int16_t* const samples = scene.mSamples[c].data();
        const float left = scene.mLeft[c];
        const float right = scene.mRight[c];
        if (c % resampledEvery != 0) {
            const int16_t* const src = samples + start;
            for (uint32_t i = 0; i < kFrames; ++i) {
                const float s = static_cast<float>(src[i]);
                out[2 * i] += s * left;
                out[2 * i + 1] += s * right;
            }
            continue;
        }
        double at = slowPosition;
        for (uint32_t i = 0; i < kFrames; ++i, at += kStep) {
            const uint32_t k = static_cast<uint32_t>(at);
            const uint32_t next = k + 1 < kSoundFrames ? k + 1 : 0;
            const float t = static_cast<float>(at - double(k));
            const float s0 = samples[k];
            const float s1 = samples[next];
            const float s = s0 + (s1 - s0) * t;
            out[2 * i] += s * left;
            out[2 * i + 1] += s * right;
        }
    }
    slowPosition += kStep * kFrames;
    if (slowPosition >= double(kSoundFrames))
        slowPosition -= double(kSoundFrames);
}

void BM_AudioMix64Channels(benchmark::State& state) {
    MixScene scene(static_cast<int>(state.range(0)));
    std::vector<float> out(2 * kFrames);
    for (auto _ : state) {
        MixOnce(out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames * kChannels);
}

void BM_AudioPlainSum64Channels(benchmark::State& state) {
    MixScene scene(0);
    std::vector<float> out(2 * kFrames);
    uint32_t start = 0;
    for (auto _ : state) {
        SumPlain(scene, start, out.data());
        benchmark::DoNotOptimize(out.data());
        start = (start + kFrames) % (kSoundFrames - kFrames);
    }
    state.SetItemsProcessed(state.iterations() * kFrames * kChannels);
}

// The summary: the mixer's time for a buffer over the plain loop's on the same samples (goal: 1.5 or
// less at the output's own rate); "resampled" has every fourth channel at 22,050 Hz, beside a plain loop
// that interpolates those channels the same way.
void BM_AudioMixRatioToPlainSum(benchmark::State& state) {
    constexpr int kRounds = 2000;
    std::vector<float> out(2 * kFrames);
    constexpr int kResampledEvery = 4;
    double plain = 0.0, mixed = 0.0, resampled = 0.0, plainResampled = 0.0;
    for (auto _ : state) {
        {
            MixScene scene(0);
            auto start = std::chrono::steady_clock::now();
            for (int r = 0; r < kRounds; ++r) {
                SumPlain(scene, static_cast<uint32_t>(r) * kFrames % (kSoundFrames - kFrames), out.data());
                benchmark::DoNotOptimize(out.data());
            }
            plain += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            start = std::chrono::steady_clock::now();
            for (int r = 0; r < kRounds; ++r) {
                MixOnce(out.data());
                benchmark::DoNotOptimize(out.data());
            }
            mixed += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        {
            MixScene scene(kResampledEvery);
            double slowPosition = 0.0;
            auto start = std::chrono::steady_clock::now();
            for (int r = 0; r < kRounds; ++r) {
                SumPlainResampled(scene, kResampledEvery, slowPosition,
                                  static_cast<uint32_t>(r) * kFrames % (kSoundFrames - kFrames), out.data());
                benchmark::DoNotOptimize(out.data());
            }
            plainResampled += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            start = std::chrono::steady_clock::now();
            for (int r = 0; r < kRounds; ++r) {
                MixOnce(out.data());
                benchmark::DoNotOptimize(out.data());
            }
            resampled += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
    }
    state.counters["mix_time_vs_plain_sum"] = mixed / plain;
    state.counters["resampled_mix_time_vs_plain_resample"] = resampled / plainResampled;
}

} // namespace

BENCHMARK(BM_AudioMix64Channels)->Arg(0)->Arg(4);
BENCHMARK(BM_AudioPlainSum64Channels);
BENCHMARK(BM_AudioMixRatioToPlainSum)->Iterations(3)->Unit(benchmark::kMillisecond);
