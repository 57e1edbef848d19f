// The sound system's life and its once-a-frame work: heap, mixer and device in order, the group
// volumes, the master mute, the pause of every channel, and the channels' dump.
#include "audio/SoundSystem.h"

#include "app/EnginePreferences.h"
#include "app/SceneAudioLevels.h"
#include "audio/AudioDebugSwitches.h"
#include "audio/AudioMixer.h"
#include "audio/Sound.h"
#include "foundation/Console.h"
#include "foundation/FrameTiming.h"
#include "platform/audio/AudioDevice.h"

#include <algorithm>
#include <cstdio>

namespace {

// A device without a thread of its own is pulled in pieces of this many frames (4 KB of mix, on the
// stack: the mix is thrown away, and a pull that needed room in the audio heap would stop every channel
// and raise the out-of-memory flag once the game's sounds fill it).
constexpr uint32_t kPumpFrames = 512;

struct SoundSystemRun {
    // Owned; a plain pointer so that nothing is destroyed at exit behind the global heap's back.
    platform::AudioDevice* mpDevice = nullptr;
    // The part of a frame the last pull could not take, carried to the next.
    double mPumpCarry = 0.0;
};
constinit SoundSystemRun gRun;

platform::AudioDeviceChoice ChooseDevice() {
    const char* const text = platform::GetAudioDeviceChoiceText();
    platform::AudioDeviceChoice choice = platform::AudioDeviceChoice::eAuto;
    if (!platform::ParseAudioDeviceChoice(text, choice))
        ConsoleLine(eConsoleError, kAudioConsoleChannel)
            << "CV_AUDIO=" << text << " is none of null, sdl and auto: the device is chosen automatically";
    return choice;
}

// Pulls a device that has no thread of its own for `seconds` of output; the mix itself is thrown away.
void PumpDevice(platform::AudioDevice& device, float seconds) {
    if (device.PullsByItself() || !(seconds > 0.0f))
        return;
    const double frames = gRun.mPumpCarry + static_cast<double>(seconds) * SoundSystem::kMixRate;
    uint64_t left = static_cast<uint64_t>(frames);
    gRun.mPumpCarry = frames - static_cast<double>(left);
    if (left == 0)
        return;
    float buffer[kPumpFrames * SoundSystem::kMixChannels];
    while (left > 0) {
        const uint32_t piece = left < kPumpFrames ? static_cast<uint32_t>(left) : kPumpFrames;
        device.Render(buffer, piece);
        left -= piece;
    }
}

} // namespace

bool SoundSystem::Initialize() {
    if (IsInitialized())
        return true;
    if (!OpenAudioHeap()) {
        ConsoleLine(eConsoleError, kAudioConsoleChannel)
            << "The audio heap's " << kAudioHeapBytes << " bytes cannot be had";
        return false;
    }
    AudioMixer::Start(kMixRate);
    const platform::AudioDeviceChoice choice = ChooseDevice();
    const platform::AudioFormat format{kMixRate, kMixChannels};
    std::unique_ptr<platform::AudioDevice> device = platform::CreateAudioDevice(choice);
    if (choice == platform::AudioDeviceChoice::eAuto &&
        (!device || !device->Open(format, &AudioMixer::Pull, nullptr))) {
        // Machines without sound hardware still run the game, silently.
        ConsoleLine(eConsoleNotice, kAudioConsoleChannel)
            << "No sound device (" << (device ? device->GetName() : "none")
            << "): sounds play on the headless device";
        device = platform::CreateAudioDevice(platform::AudioDeviceChoice::eNull);
    }
    if (!device || (!device->IsOpen() && !device->Open(format, &AudioMixer::Pull, nullptr))) {
        ConsoleLine(eConsoleError, kAudioConsoleChannel)
            << "The audio device " << (device ? device->GetName() : "(none)") << " cannot be opened";
        AudioMixer::Stop();
        CloseAudioHeap();
        return false;
    }
    gRun.mpDevice = device.release();
    gRun.mPumpCarry = 0.0;
    ApplyAudioLogSwitch();
    return true;
}

void SoundSystem::Shutdown() {
    if (gRun.mpDevice) {
        // Closed first: its thread must not mix while the channels go.
        gRun.mpDevice->Close();
        delete gRun.mpDevice;
        gRun.mpDevice = nullptr;
    }
    if (AudioMixer::IsStarted())
        AudioMixer::Stop();
    CloseAudioHeap();
}

void SoundSystem::Update() {
    if (!gRun.mpDevice)
        return;
    ApplyVolumes(GetEnginePreferenceValues());
    AudioMixer::SetReverbPreset(GetSceneReverbPreset());
    PlayAudioBootSoundOnce();
    Sound::UpdateAll();
    // A sound card plays on through a stall; the pull catches up as far as the game itself would.
    const float seconds = std::min(FrameClock::Get().GetUnscaledFrameTime(), FrameClock::kStallSeconds);
    PumpDevice(*gRun.mpDevice, seconds);
}

void SoundSystem::ApplyVolumes(const EnginePreferenceValues& prefs) {
    AudioMixer::SetGroupVolume(eAudioGroup_Master,
                               prefs.mVolumeMaster * prefs.mAudioMixMaster * GetSceneMasterLevel());
    AudioMixer::SetGroupVolume(eAudioGroup_Voice,
                               prefs.mVolumeVoice * prefs.mAudioMixVoice * GetSceneVoiceLevel());
    AudioMixer::SetGroupVolume(eAudioGroup_Sfx,
                               prefs.mVolumeSound * prefs.mAudioMixSound * GetSceneSfxLevel());
    AudioMixer::SetGroupVolume(eAudioGroup_Music,
                               prefs.mVolumeMusic * prefs.mAudioMixMusic * GetSceneMusicLevel());
    AudioMixer::SetGroupVolume(eAudioGroup_Ambient,
                               prefs.mVolumeAmbient * prefs.mAudioMixAmbient * GetSceneAmbientLevel());
}

void SoundSystem::SetMasterMute(bool mute) {
    AudioMixer::SetGroupMute(eAudioGroup_Master, mute);
}

void SoundSystem::PauseChannels(bool pause) {
    AudioMixer::SetChannelsPaused(pause);
}

platform::AudioDevice* SoundSystem::GetDevice() {
    return gRun.mpDevice;
}

void SoundSystem::DumpChannels() {
    AudioChannelId ids[AudioMixer::kMaxChannels];
    const int32_t count = AudioMixer::GetOpenChannels(ids, AudioMixer::kMaxChannels);
    ConsoleLine(eConsoleNotice, kAudioConsoleChannel)
        << "Audio channels: " << count << (AudioMixer::IsGroupMuted(eAudioGroup_Master) ? ", muted" : "")
        << (AudioMixer::AreChannelsPaused() ? ", paused" : "");
    for (int32_t i = 0; i < count; ++i) {
        AudioChannelInfo info;
        // A channel closed by another thread since the list was taken is simply skipped.
        if (!AudioMixer::GetChannelInfo(ids[i], info))
            continue;
        char line[160];
        std::snprintf(line, sizeof line, "Audio channel %u: group %s gain %.3f position %u/%u ms %s%s%s",
                      info.mId, GetAudioGroupName(info.mGroup), static_cast<double>(info.mGain),
                      info.mPositionMs, info.mLengthMs, info.mbPlaying ? "playing" : "ended",
                      info.mbPaused ? " paused" : "", info.mbLoop ? " loop" : "");
        ConsoleLine(eConsoleNotice, kAudioConsoleChannel) << line;
    }
}
