// The mixer over the headless device: what reaches each side, how channels move in time (pause, loop,
// end, pitch), what they take from the audio heap, and ids that outlive their channels.
#include "tests/audio/AudioTestSupport.h"

#include "audio/AudioGain.h"
#include "audio/SoundSystem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace cvtest {
namespace {

using AudioMixerTest = AudioTest;

// Balance pan and summing: a fault in the side gains (a constant-power law, a swapped side, a pan
// that leaks to the other side) or in the sum of channels shows in the first output frame.
TEST_F(AudioMixerTest, SidesFollowBalancePanAndChannelsSum) {
    struct Voice {
        int16_t value;
        float pan;
    };
    struct Case {
        const char* name;
        std::vector<Voice> voices;
        float left;
        float right;
    };
    const Case cases[] = {
        {"centre", {{16384, 0.0f}}, 0.5f, 0.5f},
        {"hard left", {{16384, -1.0f}}, 0.5f, 0.0f},
        {"hard right", {{16384, 1.0f}}, 0.0f, 0.5f},
        {"half left", {{16384, -0.5f}}, 0.5f, 0.25f},
        {"beyond left is hard left", {{16384, -3.0f}}, 0.5f, 0.0f},
        {"two channels sum", {{16384, 0.0f}, {8192, 0.0f}}, 0.75f, 0.75f},
        {"a negative signal", {{-8192, 1.0f}}, 0.0f, -0.25f},
    };
    for (const Case& c : cases) {
        std::vector<AudioChannelId> channels;
        std::vector<AudioSound*> sounds;
        for (const Voice& v : c.voices) {
            AudioSound* const sound = MakeConstantSound(v.value, kTestRate);
            ASSERT_NE(sound, nullptr);
            sounds.push_back(sound);
            const AudioChannelId id = AudioMixer::OpenChannel(sound, eAudioGroup_Sfx, false);
            ASSERT_NE(id, 0u);
            EXPECT_TRUE(AudioMixer::SetChannelPan(id, v.pan));
            channels.push_back(id);
        }
        const std::vector<float> out = Render(256);
        EXPECT_NEAR(out[0], c.left, kMixTolerance) << c.name;
        EXPECT_NEAR(out[1], c.right, kMixTolerance) << c.name;
        EXPECT_NEAR(out[510], c.left, kMixTolerance) << c.name;
        EXPECT_NEAR(out[511], c.right, kMixTolerance) << c.name;
        for (AudioChannelId id : channels)
            AudioMixer::CloseChannel(id);
        for (AudioSound* sound : sounds)
            AudioMixer::ReleaseSound(sound);
    }
}

// A stereo sound keeps its sides apart; pan scales each of them (balance, not a mix-down).
TEST_F(AudioMixerTest, StereoSoundKeepsItsSides) {
    std::vector<int16_t> samples;
    for (int i = 0; i < 64; ++i) {
        samples.push_back(16384);
        samples.push_back(-8192);
    }
    AudioSound* const sound = AudioMixer::CreateSound(samples.data(), 64, 2, kTestRate);
    ASSERT_NE(sound, nullptr);
    const AudioChannelId id = AudioMixer::OpenChannel(sound, eAudioGroup_Music, false);
    std::vector<float> out = Render(4);
    EXPECT_NEAR(out[0], 0.5f, kMixTolerance);
    EXPECT_NEAR(out[1], -0.25f, kMixTolerance);
    AudioMixer::SetChannelPan(id, 0.5f);
    out = Render(4);
    EXPECT_NEAR(out[0], 0.25f, kMixTolerance);
    EXPECT_NEAR(out[1], -0.25f, kMixTolerance);
    AudioMixer::CloseChannel(id);
    AudioMixer::ReleaseSound(sound);
}

// Pausing a channel freezes its position; resuming plays on from the very frame it stopped at, not
// from where the output clock got to. The pause of every channel does the same and leaves a channel
// its owner paused still paused.
TEST_F(AudioMixerTest, PauseFreezesAndResumeContinuesFromTheSameSample) {
    AudioSound* const sound = MakeRampSound(kTestRate);
    const AudioChannelId id = AudioMixer::OpenChannel(sound, eAudioGroup_Sfx, false);
    const AudioChannelId held = AudioMixer::OpenChannel(sound, eAudioGroup_Sfx, true);
    AudioMixer::SetChannelPan(held, 1.0f);
    AudioMixer::SetChannelPan(id, -1.0f);
    Render(1000);
    EXPECT_EQ(AudioMixer::GetChannelPositionMs(held), 0u);
    AudioMixer::SetChannelPaused(id, true);
    const uint32_t frozen = AudioMixer::GetChannelPositionMs(id);
    std::vector<float> out = Render(4800);
    EXPECT_EQ(AudioMixer::GetChannelPositionMs(id), frozen);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    AudioMixer::SetChannelPaused(id, false);
    out = Render(2);
    EXPECT_FLOAT_EQ(out[0], RampValue(1000));
    EXPECT_FLOAT_EQ(out[2], RampValue(1001));

    SoundSystem::PauseChannels(true);
    out = Render(4800);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    SoundSystem::PauseChannels(false);
    out = Render(1);
    EXPECT_FLOAT_EQ(out[0], RampValue(1002));
    EXPECT_FLOAT_EQ(out[1], 0.0f) << "the channel its owner paused stays paused";
    AudioMixer::CloseChannel(id);
    AudioMixer::CloseChannel(held);
    AudioMixer::ReleaseSound(sound);
}

// How a channel's position moves: a loop wraps exactly, a one-shot stops at its end and is silent
// after it, and pitch 2 takes half the time. Positions in milliseconds after the frames rendered.
TEST_F(AudioMixerTest, LoopsWrapOneShotsEndPitchShortens) {
    struct Case {
        const char* name;
        uint32_t soundMs;
        bool loop;
        float pitch;
        uint32_t startMs;
        uint32_t renderFrames;
        uint32_t positionMs;
        bool playing;
    };
    const Case cases[] = {
        {"2 s loop at 1.9 s plus 0.3 s", 2000, true, 1.0f, 1900, 14400, 200, true},
        {"one-shot one frame before its end", 1000, false, 1.0f, 0, 47999, 999, true},
        {"one-shot at its end", 1000, false, 1.0f, 0, 48000, 1000, false},
        {"one-shot past its end", 1000, false, 1.0f, 0, 50000, 1000, false},
        {"pitch 2 just before 0.5 s", 1000, false, 2.0f, 0, 23999, 999, true},
        {"pitch 2 ends a 1 s sound after 0.5 s", 1000, false, 2.0f, 0, 24000, 1000, false},
        {"pitch 0.5 after 1 s is half-way", 1000, false, 0.5f, 0, 48000, 500, true},
        {"looping at pitch 2 for 1.5 s", 1000, true, 2.0f, 0, 72000, 0, true},
    };
    for (const Case& c : cases) {
        AudioSound* const sound = MakeConstantSound(16384, kTestRate / 1000 * c.soundMs);
        ASSERT_NE(sound, nullptr) << c.name;
        const AudioChannelId id = AudioMixer::OpenChannel(sound, eAudioGroup_Sfx, false);
        AudioMixer::SetChannelLoop(id, c.loop);
        AudioMixer::SetChannelPitch(id, c.pitch);
        AudioMixer::SetChannelPositionMs(id, c.startMs);
        const std::vector<float> out = Render(c.renderFrames);
        EXPECT_EQ(AudioMixer::GetChannelPositionMs(id), c.positionMs) << c.name;
        EXPECT_EQ(AudioMixer::IsChannelPlaying(id), c.playing) << c.name;
        if (!c.playing) {
            // Sound up to the end, silence after it.
            const uint32_t soundFrames = kTestRate / 1000 * c.soundMs;
            const uint32_t lastSounding = static_cast<uint32_t>(soundFrames / c.pitch) - 1;
            EXPECT_NEAR(out[2 * lastSounding], 0.5f, kMixTolerance) << c.name;
            if (c.renderFrames > lastSounding + 1) {
                EXPECT_FLOAT_EQ(out[2 * (lastSounding + 1)], 0.0f) << c.name;
            }
        }
        AudioMixer::CloseChannel(id);
        AudioMixer::ReleaseSound(sound);
    }
}

// A one-shot moved back from its end plays again from there; moving past the end stops it.
TEST_F(AudioMixerTest, MovingAnEndedOneShotBackPlaysItAgain) {
    AudioSound* const sound = MakeRampSound(4800);
    const AudioChannelId id = AudioMixer::OpenChannel(sound, eAudioGroup_Sfx, false);
    Render(5000);
    ASSERT_FALSE(AudioMixer::IsChannelPlaying(id));
    EXPECT_TRUE(AudioMixer::SetChannelPositionMs(id, 50));
    EXPECT_TRUE(AudioMixer::IsChannelPlaying(id));
    EXPECT_FLOAT_EQ(Render(1)[0], RampValue(2400));
    EXPECT_TRUE(AudioMixer::SetChannelPositionMs(id, 5000));
    EXPECT_FALSE(AudioMixer::IsChannelPlaying(id));
    EXPECT_EQ(AudioMixer::GetChannelPositionMs(id), 100u);
    AudioMixer::CloseChannel(id);
    AudioMixer::ReleaseSound(sound);
}

// A sound at half the mix rate is resampled: every other output frame lies half-way between two of
// its frames. Nearest-frame resampling or a step of the wrong size would miss these values.
TEST_F(AudioMixerTest, SlowerSoundIsInterpolated) {
    const int16_t samples[] = {0, 1000, 2000, 4000};
    AudioSound* const sound = AudioMixer::CreateSound(samples, 4, 1, kTestRate / 2);
    const AudioChannelId id = AudioMixer::OpenChannel(sound, eAudioGroup_Voice, false);
    const std::vector<float> out = Render(8);
    const float expected[] = {0, 500, 1000, 1500, 2000, 3000, 4000, 4000};
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(out[2 * i], expected[i] / 32768.0f, kMixTolerance) << "frame " << i;
    EXPECT_FALSE(AudioMixer::IsChannelPlaying(id));
    AudioMixer::CloseChannel(id);
    AudioMixer::ReleaseSound(sound);
}

// Opening and closing a channel, and making and releasing a sound, give back exactly what they took;
// a sound stays alive while a channel plays it after its owner let go.
TEST_F(AudioMixerTest, ChannelsAndSoundsGiveTheAudioHeapBack) {
    const int32_t before = SoundSystem::GetAudioBytes();
    AudioSound* const sound = MakeConstantSound(16384, 4800);
    ASSERT_NE(sound, nullptr);
    const int32_t withSound = SoundSystem::GetAudioBytes();
    EXPECT_GE(withSound - before, 4800 * 2);
    const AudioChannelId id = AudioMixer::OpenChannel(sound, eAudioGroup_Ambient, false);
    ASSERT_NE(id, 0u);
    EXPECT_GT(SoundSystem::GetAudioBytes(), withSound);
    AudioMixer::CloseChannel(id);
    EXPECT_EQ(SoundSystem::GetAudioBytes(), withSound);

    const AudioChannelId second = AudioMixer::OpenChannel(sound, eAudioGroup_Ambient, false);
    AudioMixer::ReleaseSound(sound);
    EXPECT_NEAR(Render(1)[0], 0.5f, kMixTolerance) << "the channel still holds the sound";
    AudioMixer::CloseChannel(second);
    EXPECT_EQ(SoundSystem::GetAudioBytes(), before);
    EXPECT_FALSE(SoundSystem::IsOutOfMemory());
}

// With the audio heap full no channel opens: the out-of-memory flag says why, and nothing half-made
// is left behind.
TEST_F(AudioMixerTest, FullHeapOpensNoChannel) {
    AudioSound* const sound = MakeConstantSound(16384, 480);
    ASSERT_NE(sound, nullptr);
    std::vector<void*> blocks;
    for (const uint32_t size : {65536u, 1024u, 64u, 16u, 1u})
        while (void* p = SoundSystem::AudioAlloc(size))
            blocks.push_back(p);
    SoundSystem::ClearOutOfMemory();
    EXPECT_EQ(AudioMixer::OpenChannel(sound, eAudioGroup_Sfx, false), 0u);
    EXPECT_TRUE(SoundSystem::IsOutOfMemory());
    EXPECT_EQ(AudioMixer::GetOpenChannels(nullptr, 0), 0);
    for (void* p : blocks)
        SoundSystem::AudioFree(p);
    SoundSystem::ClearOutOfMemory();
    const AudioChannelId id = AudioMixer::OpenChannel(sound, eAudioGroup_Sfx, false);
    EXPECT_NE(id, 0u);
    AudioMixer::CloseChannel(id);
    AudioMixer::ReleaseSound(sound);
}

// What the mixer refuses: malformed sounds, channels in the master group, values that are no number,
// and ids of channels that are gone, even once their slot is reused.
TEST_F(AudioMixerTest, RefusesWhatItCannotPlay) {
    const int16_t samples[4] = {};
    EXPECT_EQ(AudioMixer::CreateSound(samples, 0, 1, kTestRate), nullptr);
    EXPECT_EQ(AudioMixer::CreateSound(samples, 2, 3, kTestRate), nullptr);
    EXPECT_EQ(AudioMixer::CreateSound(samples, 2, 1, 0), nullptr);
    EXPECT_EQ(AudioMixer::CreateSound(nullptr, 2, 1, kTestRate), nullptr);

    AudioSound* const sound = MakeConstantSound(100, 100);
    EXPECT_EQ(AudioMixer::OpenChannel(sound, eAudioGroup_Master, false), 0u);
    EXPECT_EQ(AudioMixer::OpenChannel(sound, static_cast<AudioGroup>(9), false), 0u);
    const AudioChannelId id = AudioMixer::OpenChannel(sound, eAudioGroup_Sfx, false);
    EXPECT_FALSE(AudioMixer::SetChannelVolume(id, std::nanf("")));
    EXPECT_FALSE(AudioMixer::SetChannelPan(id, std::nanf("")));
    EXPECT_FALSE(AudioMixer::SetChannelGroup(id, eAudioGroup_Master));
    AudioMixer::CloseChannel(id);
    const AudioChannelId reused = AudioMixer::OpenChannel(sound, eAudioGroup_Sfx, false);
    EXPECT_NE(reused, id);
    EXPECT_FALSE(AudioMixer::SetChannelVolume(id, 0.5f));
    EXPECT_FALSE(AudioMixer::IsChannelPlaying(id));
    AudioChannelInfo info;
    EXPECT_FALSE(AudioMixer::GetChannelInfo(id, info));
    EXPECT_EQ(info.mId, 0u);
    AudioMixer::CloseChannel(id); // a stale id closes nothing
    EXPECT_TRUE(AudioMixer::IsChannelPlaying(reused));
    AudioMixer::CloseChannel(reused);
    AudioMixer::ReleaseSound(sound);
}

// A shutdown takes every channel and sound with it: after a restart the old id and sound are refused
// and the audio heap holds nothing of them.
TEST_F(AudioMixerTest, ShutdownEndsWhatOwnersStillHeld) {
    AudioSound* const sound = MakeConstantSound(100, 100);
    const AudioChannelId id = AudioMixer::OpenChannel(sound, eAudioGroup_Sfx, false);
    SoundSystem::Shutdown();
    ASSERT_TRUE(SoundSystem::Initialize());
    EXPECT_EQ(SoundSystem::GetAudioBytes(), 0);
    EXPECT_FALSE(AudioMixer::IsChannelPlaying(id));
    AudioMixer::ReleaseSound(sound);
    EXPECT_EQ(AudioMixer::GetOpenChannels(nullptr, 0), 0);
    EXPECT_EQ(SoundSystem::GetAudioBytes(), 0);
}

// The device's thread mixes while the main thread opens, changes and closes channels: the one lock
// keeps every record whole, and the heap gets everything back.
TEST_F(AudioMixerTest, MixingWhileChannelsChange) {
    AudioSound* const sound = MakeRampSound(4800);
    std::atomic<bool> done{false};
    std::thread mixer([&done] {
        std::vector<float> out(2 * 512);
        while (!done.load())
            AudioMixer::Mix(out.data(), 512);
    });
    for (int i = 0; i < 2000; ++i) {
        const AudioChannelId id = AudioMixer::OpenChannel(sound, static_cast<AudioGroup>(1 + i % 4), false);
        AudioMixer::SetChannelPitch(id, 0.5f + static_cast<float>(i % 7) * 0.25f);
        AudioMixer::SetChannelLoop(id, i % 2 == 0);
        AudioMixer::SetChannelPositionMs(id, static_cast<uint32_t>(i % 120));
        AudioMixer::CloseChannel(id);
    }
    done = true;
    mixer.join();
    AudioMixer::ReleaseSound(sound);
    EXPECT_EQ(SoundSystem::GetAudioBytes(), 0);
}

// Voice channels follow the controller's contribution only while the preference asks them to; every
// other group always does.
TEST(AudioGain, ContributionVolumeOfEachGroup) {
    struct Case {
        AudioGroup group;
        float contribution;
        bool respect;
        float volume;
    };
    const Case cases[] = {
        {eAudioGroup_Voice, 0.5f, false, 1.0f}, {eAudioGroup_Voice, 0.5f, true, 0.5f},
        {eAudioGroup_Music, 0.5f, false, 0.5f}, {eAudioGroup_Music, 0.25f, true, 0.25f},
        {eAudioGroup_Sfx, 0.0f, false, 0.0f},   {eAudioGroup_Ambient, 0.75f, false, 0.75f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(GetContributionVolume(c.group, c.contribution, c.respect), c.volume)
            << GetAudioGroupName(c.group) << " " << c.contribution << " " << c.respect;
}

} // namespace
} // namespace cvtest
