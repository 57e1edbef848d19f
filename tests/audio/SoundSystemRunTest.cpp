// The sound system's life and frame work: the volume chain from the preferences and scene levels to
// the output, the master mute, a device that will not open, the device choice, the frame's pull of the
// headless device, the channels' dump and the installed seams.
#include "tests/audio/AudioTestSupport.h"

#include "app/EnginePreferences.h"
#include "app/SceneAudioLevels.h"
#include "app/seams/SubsystemSeams.h"
#include "audio/AudioGain.h"
#include "audio/InstallAudioSeams.h"
#include "audio/SoundSystem.h"
#include "foundation/Console.h"
#include "foundation/FrameTiming.h"
#include "platform/audio/AudioDevice.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace cvtest {
namespace {

using SoundSystemRunTest = AudioTest;

// Each group's gain is its engine volume x its mix factor x its scene level, times the master's
// three; a key read for the wrong group ("Volume Sound" is the sfx group's) or a factor left out
// shows as a wrong gain.
TEST_F(SoundSystemRunTest, GroupGainIsVolumeTimesMixTimesSceneLevel) {
    struct Case {
        const char* name;
        AudioGroup group;
        float EnginePreferenceValues::*volume;
        float EnginePreferenceValues::*mix;
        void (*setSceneLevel)(float);
        float gain;
    };
    const Case cases[] = {
        {"music", eAudioGroup_Music, &EnginePreferenceValues::mVolumeMusic,
         &EnginePreferenceValues::mAudioMixMusic, &SetSceneMusicLevel, 0.5f * 0.8f * 0.5f},
        {"voice", eAudioGroup_Voice, &EnginePreferenceValues::mVolumeVoice,
         &EnginePreferenceValues::mAudioMixVoice, &SetSceneVoiceLevel, 0.5f * 0.8f * 0.5f},
        {"sfx", eAudioGroup_Sfx, &EnginePreferenceValues::mVolumeSound,
         &EnginePreferenceValues::mAudioMixSound, &SetSceneSfxLevel, 0.5f * 0.8f * 0.5f},
        {"ambient", eAudioGroup_Ambient, &EnginePreferenceValues::mVolumeAmbient,
         &EnginePreferenceValues::mAudioMixAmbient, &SetSceneAmbientLevel, 0.5f * 0.8f * 0.5f},
        {"master", eAudioGroup_Music, &EnginePreferenceValues::mVolumeMaster,
         &EnginePreferenceValues::mAudioMixMaster, &SetSceneMasterLevel, 0.5f * 0.8f * 0.5f},
    };
    AudioSound* const sound = MakeConstantSound(16384, kTestRate);
    for (const Case& c : cases) {
        EnginePreferenceValues prefs;
        prefs.*c.volume = 0.5f;
        prefs.*c.mix = 0.8f;
        c.setSceneLevel(0.5f);
        const AudioChannelId id = AudioMixer::OpenChannel(sound, c.group, false);
        // Everything else at 1: only this group's three factors (or the master's) count.
        SoundSystem::ApplyVolumes(prefs);
        AudioChannelInfo info;
        ASSERT_TRUE(AudioMixer::GetChannelInfo(id, info)) << c.name;
        EXPECT_NEAR(info.mGain, c.gain, kMixTolerance) << c.name;
        EXPECT_NEAR(Render(1)[0], 0.5f * c.gain, kMixTolerance) << c.name;
        AudioMixer::CloseChannel(id);
        c.setSceneLevel(1.0f);
    }
    AudioMixer::ReleaseSound(sound);
}

// The whole chain on one music channel: Volume Music 0.5 x Audio Mix Music 0.8 x scene music 0.5 x
// contribution 0.5 is a gain of 0.1. Muting the master silences it without stopping it; unmuting
// brings the same gain back.
TEST_F(SoundSystemRunTest, MusicChainAndMasterMute) {
    EnginePreferenceValues prefs;
    prefs.mVolumeMusic = 0.5f;
    prefs.mAudioMixMusic = 0.8f;
    SetSceneMusicLevel(0.5f);
    SoundSystem::ApplyVolumes(prefs);
    AudioSound* const sound = MakeConstantSound(32767, kTestRate);
    const AudioChannelId id = AudioMixer::OpenChannel(sound, eAudioGroup_Music, false);
    AudioMixer::SetChannelVolume(id, GetContributionVolume(eAudioGroup_Music, 0.5f));
    const float full = 32767.0f / 32768.0f;
    struct Step {
        const char* name;
        bool mute;
        float gain;
    };
    const Step steps[] = {{"playing", false, 0.1f}, {"muted", true, 0.0f}, {"unmuted", false, 0.1f}};
    uint32_t lastPosition = 0;
    for (const Step& s : steps) {
        SoundSystem::SetMasterMute(s.mute);
        AudioChannelInfo info;
        AudioMixer::GetChannelInfo(id, info);
        EXPECT_NEAR(info.mGain, s.gain, kMixTolerance) << s.name;
        const std::vector<float> out = Render(4800);
        EXPECT_NEAR(out[0], full * s.gain, kMixTolerance) << s.name;
        EXPECT_NEAR(out[1], full * s.gain, kMixTolerance) << s.name;
        const uint32_t position = AudioMixer::GetChannelPositionMs(id);
        EXPECT_EQ(position, lastPosition + 100) << s.name << ": a muted channel keeps running";
        lastPosition = position;
    }
    AudioMixer::CloseChannel(id);
    AudioMixer::ReleaseSound(sound);
}

// The frame update pulls the headless device for the frame's time, so a channel advances in a run
// with no sound card as it would with one; a frame of no time pulls nothing.
TEST_F(SoundSystemRunTest, UpdateAdvancesChannelsByTheFrameTime) {
    static uint32_t now = 5000;
    FrameClock& clock = FrameClock::Get();
    clock.SetClock([] { return now; });
    clock.RecordStartTime();
    AudioSound* const sound = MakeConstantSound(100, kTestRate);
    const AudioChannelId id = AudioMixer::OpenChannel(sound, eAudioGroup_Sfx, false);
    struct Frame {
        uint32_t milliseconds;
        uint32_t positionMs;
    };
    for (const Frame f : {Frame{100, 100}, Frame{0, 100}, Frame{250, 350}}) {
        now += f.milliseconds;
        clock.UpdateFrameTime();
        SoundSystem::Update();
        EXPECT_EQ(AudioMixer::GetChannelPositionMs(id), f.positionMs) << "after " << f.milliseconds << " ms";
    }
    clock.UpdateFrameTime(); // no time since the last reading: the clock's frame time is 0 again
    clock.SetClock(nullptr);
    clock.RecordStartTime();
    AudioMixer::CloseChannel(id);
    AudioMixer::ReleaseSound(sound);
    EXPECT_EQ(SoundSystem::GetAudioBytes(), 0) << "the pull's buffer went back";
}

// The frame's pull needs no room in the audio heap: with the heap filled by the game's own sounds the
// channels still advance and end, and the out-of-memory flag stays clear (it would blame a request the
// game never made).
TEST_F(SoundSystemRunTest, UpdateAdvancesChannelsWithTheAudioHeapFull) {
    static uint32_t now = 9000;
    FrameClock& clock = FrameClock::Get();
    clock.SetClock([] { return now; });
    clock.RecordStartTime();
    AudioSound* const sound = MakeConstantSound(100, kTestRate);
    const AudioChannelId id = AudioMixer::OpenChannel(sound, eAudioGroup_Sfx, false);
    ASSERT_NE(id, 0u);
    std::vector<void*> blocks;
    for (const uint32_t size : {65536u, 1024u, 64u, 16u, 1u})
        while (void* p = SoundSystem::AudioAlloc(size))
            blocks.push_back(p);
    SoundSystem::ClearOutOfMemory();
    now += 100;
    clock.UpdateFrameTime();
    SoundSystem::Update();
    EXPECT_EQ(AudioMixer::GetChannelPositionMs(id), 100u);
    EXPECT_FALSE(SoundSystem::IsOutOfMemory());
    for (void* p : blocks)
        SoundSystem::AudioFree(p);
    clock.UpdateFrameTime();
    clock.SetClock(nullptr);
    clock.RecordStartTime();
    AudioMixer::CloseChannel(id);
    AudioMixer::ReleaseSound(sound);
}

// The update takes the scene's levels and reverb preset from the one store the scene keys write.
TEST_F(SoundSystemRunTest, UpdateReadsTheSceneStore) {
    SetSceneSfxLevel(0.25f);
    SetSceneReverbPreset(7);
    SoundSystem::Update();
    EXPECT_FLOAT_EQ(AudioMixer::GetGroupVolume(eAudioGroup_Sfx), 0.25f);
    EXPECT_EQ(AudioMixer::GetReverbPreset(), 7);
}

class FailingDevice final : public platform::AudioDevice {
public:
    const char* GetName() const override { return "failing"; }
    bool Open(const platform::AudioFormat&, platform::AudioPullFunction, void*) override { return false; }
    void Close() override {}
    bool IsOpen() const override { return false; }
    platform::AudioFormat GetFormat() const override { return {}; }
    bool PullsByItself() const override { return true; }
    bool Render(float*, uint32_t) override { return false; }
};

// A device that will not open makes the start-up fail (the engine's fatal path), names the device,
// and leaves nothing taken: no audio heap, no mixer, no device.
TEST_F(SoundSystemRunTest, DeviceThatFailsToOpenFailsInitialize) {
    SoundSystem::Shutdown();
    platform::SetAudioDeviceFactory(
        [](platform::AudioDeviceChoice) -> std::unique_ptr<platform::AudioDevice> {
            return std::make_unique<FailingDevice>();
        });
    EXPECT_FALSE(SoundSystem::Initialize());
    EXPECT_NE(ConsoleBase::Get().GetLastLine().mText.find("failing"), std::string::npos);
    EXPECT_FALSE(SoundSystem::IsInitialized());
    EXPECT_EQ(SoundSystem::GetDevice(), nullptr);
    EXPECT_FALSE(AudioMixer::IsStarted());
    SoundSystem::ClearOutOfMemory();
    EXPECT_EQ(SoundSystem::AudioAlloc(16), nullptr);
    platform::SetAudioDeviceFactory(
        [](platform::AudioDeviceChoice) -> std::unique_ptr<platform::AudioDevice> { return nullptr; });
    EXPECT_FALSE(SoundSystem::Initialize());
    platform::SetAudioDeviceFactory(nullptr);
    EXPECT_TRUE(SoundSystem::Initialize());
}

// Without a sound device: "null" opens the headless device quietly; "auto" (also unset, empty, and an
// unknown choice, which is reported) falls back to it with one line; "sdl" makes the start fail.
TEST_F(SoundSystemRunTest, DeviceChoiceWithoutASoundDevice) {
    struct Case {
        const char* value;
        bool opens;
        uint64_t lines;
    };
    const Case cases[] = {{nullptr, true, 1}, {"null", true, 0}, {"auto", true, 1}, {"", true, 1},
                          {"alsa", true, 2},  {"sdl", false, 0}, {"SDL", false, 0}};
    // A driver SDL does not have: no device, whatever the machine holds.
    const ScopedEnvironment driver("SDL_AUDIODRIVER", "cv-no-such-driver");
    for (const Case& c : cases) {
        SoundSystem::Shutdown();
        ScopedEnvironment env("CV_AUDIO", c.value);
        const char* const name = c.value ? c.value : "(unset)";
        const uint64_t linesBefore = ConsoleBase::Get().GetTotalLines();
        ASSERT_EQ(SoundSystem::Initialize(), c.opens) << name;
        if (!c.opens) {
            EXPECT_EQ(SoundSystem::GetDevice(), nullptr) << name;
            continue;
        }
        ASSERT_NE(SoundSystem::GetDevice(), nullptr);
        EXPECT_STREQ(SoundSystem::GetDevice()->GetName(), "headless");
        EXPECT_EQ(SoundSystem::GetDevice()->GetFormat().mSampleRate, 48000u);
        EXPECT_EQ(SoundSystem::GetDevice()->GetFormat().mChannels, 2u);
        EXPECT_EQ(ConsoleBase::Get().GetTotalLines() - linesBefore, c.lines) << name;
    }
    SoundSystem::Shutdown();
    const ScopedEnvironment null("CV_AUDIO", "null");
    ASSERT_TRUE(SoundSystem::Initialize());
}

// SDL's dummy driver: the device pulls the mix on its own thread, so a looping channel moves without
// the test pulling, while the main thread keeps changing it (the mixer's lock keeps the two apart).
TEST_F(SoundSystemRunTest, SdlDeviceOnTheDummyDriver) {
    SoundSystem::Shutdown();
    const ScopedEnvironment driver("SDL_AUDIODRIVER", "dummy");
    const ScopedEnvironment env("CV_AUDIO", "sdl");
    ASSERT_TRUE(SoundSystem::Initialize());
    platform::AudioDevice* const device = SoundSystem::GetDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_STREQ(device->GetName(), "sdl dummy");
    EXPECT_TRUE(device->PullsByItself());
    float buffer[8];
    EXPECT_FALSE(device->Render(buffer, 4));
    AudioSound* const sound = MakeConstantSound(100, kTestRate);
    const AudioChannelId id = AudioMixer::OpenChannel(sound, eAudioGroup_Sfx, false);
    ASSERT_NE(id, 0u);
    AudioMixer::SetChannelLoop(id, true);
    const uint32_t start = AudioMixer::GetChannelPositionMs(id);
    bool moved = false;
    // Bounded: the driver pulls every buffer's time; a stuck device fails after about 20 s.
    for (int i = 0; i < 20000 && !moved; ++i) {
        AudioMixer::SetChannelVolume(id, float(i % 10) / 10.0f);
        AudioMixer::SetChannelPan(id, float(i % 3) - 1.0f);
        moved = AudioMixer::GetChannelPositionMs(id) != start;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(moved);
    AudioMixer::CloseChannel(id);
    AudioMixer::ReleaseSound(sound);
    SoundSystem::Shutdown();
    EXPECT_EQ(SoundSystem::GetDevice(), nullptr);
    const ScopedEnvironment null("CV_AUDIO", "null");
    ASSERT_TRUE(SoundSystem::Initialize());
}

// The dump: one line per open channel with its group, gain, position and state.
TEST_F(SoundSystemRunTest, DumpNamesGroupGainAndPosition) {
    AudioSound* const sound = MakeConstantSound(100, 2 * kTestRate);
    const AudioChannelId id = AudioMixer::OpenChannel(sound, eAudioGroup_Music, false);
    AudioMixer::SetChannelVolume(id, 0.1f);
    AudioMixer::SetChannelLoop(id, true);
    AudioMixer::SetChannelPositionMs(id, 200);
    SoundSystem::DumpChannels();
    const std::string last = ConsoleBase::Get().GetLastLine().mText;
    EXPECT_NE(last.find("group music gain 0.100 position 200/2000 ms playing loop"), std::string::npos)
        << last;
    AudioMixer::CloseChannel(id);
    AudioMixer::ReleaseSound(sound);
}

// The engine reaches the sound system only through its seams: each one must reach its own call.
TEST_F(SoundSystemRunTest, InstalledSeamsReachTheSoundSystem) {
    SoundSystem::Shutdown();
    InstallAudioSeams();
    EXPECT_TRUE(gAudioSeams.SoundSystemInitialize());
    EXPECT_TRUE(SoundSystem::IsInitialized());
    gAudioSeams.SoundSystemSetMasterMute(true);
    EXPECT_TRUE(AudioMixer::IsGroupMuted(eAudioGroup_Master));
    EXPECT_FALSE(AudioMixer::AreChannelsPaused());
    gAudioSeams.SoundSystemPauseChannels(true);
    EXPECT_TRUE(AudioMixer::AreChannelsPaused());
    SetSceneAmbientLevel(0.5f);
    gAudioSeams.SoundSystemUpdate();
    EXPECT_FLOAT_EQ(AudioMixer::GetGroupVolume(eAudioGroup_Ambient), 0.5f);
    gAudioSeams.SoundSystemShutdown();
    EXPECT_FALSE(SoundSystem::IsInitialized());
}

} // namespace
} // namespace cvtest
