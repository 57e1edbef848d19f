// The scene reverb in the mix: off for preset 0 and unknown numbers (the output is the dry mix to the
// bit), a tail after the sound for a preset, and music and ambience never touched by it.
#include "tests/audio/AudioTestSupport.h"

#include "audio/AudioReverb.h"
#include "audio/SoundSystem.h"
#include "foundation/GlobalHeap.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace cvtest {
namespace {

using AudioReverbTest = AudioTest;

float Peak(const std::vector<float>& samples) {
    float peak = 0.0f;
    for (const float s : samples)
        peak = std::max(peak, std::fabs(s));
    return peak;
}

// Preset 0 and numbers without a preset leave the mix exactly dry: a constant half-scale sound gives
// 0.5 on both sides, bit for bit, and nothing after it ends.
TEST_F(AudioReverbTest, OffPresetsGiveTheDryMix) {
    for (const int32_t preset : {0, -3, 99}) {
        AudioMixer::SetReverbPreset(preset);
        AudioSound* const sound = MakeConstantSound(16384, 1000);
        const AudioChannelId id = AudioMixer::OpenChannel(sound, eAudioGroup_Voice, false);
        ASSERT_NE(id, 0u);
        const std::vector<float> out = Render(3000);
        for (uint32_t i = 0; i < 2000; ++i)
            ASSERT_EQ(out[i], 0.5f) << preset << " at " << i;
        for (uint32_t i = 2000; i < out.size(); ++i)
            ASSERT_EQ(out[i], 0.0f) << preset << " at " << i;
        AudioMixer::CloseChannel(id);
        AudioMixer::ReleaseSound(sound);
    }
}

// Every preset of the table leaves a tail ringing after the sound has ended, and the dry signal is
// still heard while it plays.
TEST_F(AudioReverbTest, PresetLeavesATail) {
    for (int32_t preset = 1; FindReverbPreset(preset); ++preset) {
        AudioMixer::SetReverbPreset(preset);
        AudioSound* const sound = MakeConstantSound(16384, 4800);
        const AudioChannelId id = AudioMixer::OpenChannel(sound, eAudioGroup_Sfx, false);
        ASSERT_NE(id, 0u);
        const std::vector<float> during = Render(4800);
        EXPECT_GT(Peak(during), 0.3f) << preset;
        EXPECT_FALSE(AudioMixer::IsChannelPlaying(id));
        // 50 ms after the end: the tail.
        const std::vector<float> after = Render(2400);
        EXPECT_GT(Peak(after), 1e-3f) << preset;
        AudioMixer::CloseChannel(id);
        AudioMixer::ReleaseSound(sound);
        AudioMixer::SetReverbPreset(0);
    }
    EXPECT_EQ(FindReverbPreset(0), nullptr);
}

// Music and ambient channels, and channels kept out of the scene reverb, sound the same under every
// preset as with none.
TEST_F(AudioReverbTest, MusicAndAmbienceAreUntouched) {
    struct Case {
        AudioGroup mGroup;
        bool mbNoReverb;
    };
    const Case cases[] = {{eAudioGroup_Music, false}, {eAudioGroup_Ambient, false}, {eAudioGroup_Sfx, true}};
    for (const Case& c : cases) {
        std::vector<float> reference;
        for (const int32_t preset : {0, 1, 5}) {
            AudioMixer::SetReverbPreset(preset);
            AudioSound* const sound = MakeRampSound(3000);
            const AudioChannelId id = AudioMixer::OpenChannel(sound, c.mGroup, false);
            ASSERT_NE(id, 0u);
            AudioMixer::SetChannelNoSceneReverb(id, c.mbNoReverb);
            const std::vector<float> out = Render(4000);
            if (reference.empty())
                reference = out;
            else
                EXPECT_EQ(out, reference) << GetAudioGroupName(c.mGroup) << " preset " << preset;
            AudioMixer::CloseChannel(id);
            AudioMixer::ReleaseSound(sound);
        }
    }
}

// The delay lines are made at the first preset and given back when the mixer stops: a sound system that
// ran with reverb leaves the global heap as it found it.
TEST_F(AudioReverbTest, StopGivesTheDelayLinesBack) {
    SoundSystem::Shutdown();
    const ScopedEnvironment device("CV_AUDIO", "null");
    const int32_t before = GlobalHeap::GetUsedBytes();
    ASSERT_TRUE(SoundSystem::Initialize());
    const int32_t started = GlobalHeap::GetUsedBytes();
    AudioMixer::SetReverbPreset(4);
    EXPECT_GT(GlobalHeap::GetUsedBytes(), started);
    Render(512);
    SoundSystem::Shutdown();
    EXPECT_EQ(GlobalHeap::GetUsedBytes(), before);
    // Chosen while stopped, a preset takes nothing.
    AudioMixer::SetReverbPreset(4);
    EXPECT_EQ(GlobalHeap::GetUsedBytes(), before);
    ASSERT_TRUE(SoundSystem::Initialize());
}

} // namespace
} // namespace cvtest
