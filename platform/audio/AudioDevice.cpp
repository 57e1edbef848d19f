// The audio device's choice, its factory and the headless device.
#include "platform/audio/AudioDevice.h"

#include "platform/PathText.h"
#include "platform/audio/HeadlessAudioDevice.h"
#include "platform/audio/SdlAudioDevice.h"

#include <cstdlib>
#include <cstring>

namespace platform {

// Turns a text into a device choice, makes a closed device for it through the installed factory or
// the default one, and implements the device without a sound card. That device keeps the source
// given to Open and calls it only inside Render, on the caller's thread, until Close forgets it.
AudioDevice::~AudioDevice() = default;

namespace {

AudioDeviceFactory gFactory = nullptr;

// "auto" makes the SDL device too: its owner falls back to the headless one when it cannot open.
std::unique_ptr<AudioDevice> CreateDefaultDevice(AudioDeviceChoice choice) {
    if (choice == AudioDeviceChoice::eNull)
        return std::make_unique<HeadlessAudioDevice>();
    // Only eAuto makes a probing device, which refuses to open when no sound output is in sight;
    // eSdl tries SDL regardless.
    return std::make_unique<SdlAudioDevice>(choice == AudioDeviceChoice::eAuto);
}

} // namespace

bool ParseAudioDeviceChoice(const char* text, AudioDeviceChoice& choice) {
    struct Name {
        const char* mpText;
        AudioDeviceChoice mChoice;
    };
    static constexpr Name kNames[] = {
        {"null", AudioDeviceChoice::eNull},
        {"sdl", AudioDeviceChoice::eSdl},
        {"auto", AudioDeviceChoice::eAuto},
    };
    // Comes before the table so that the null of an unset variable never reaches the comparison.
    if (!text || !*text) {
        choice = AudioDeviceChoice::eAuto;
        return true;
    }
    for (const Name& name : kNames) {
        if (EqualsIgnoreCaseAscii(text, name.mpText)) {
            choice = name.mChoice;
            return true;
        }
    }
    return false;
}

const char* GetAudioDeviceChoiceText() {
    return std::getenv("CV_AUDIO");
}

bool IsAudioLogRequested() {
    const char* const value = std::getenv("CV_AUDIO_LOG");
    // The whole text is compared, so "00" or "off" still turns the log on.
    return value && *value && std::strcmp(value, "0") != 0;
}

const char* GetAudioBootSoundText() {
    const char* const value = std::getenv("CV_AUDIO_BOOT_SOUND");
    return value && *value ? value : nullptr;
}

void SetAudioDeviceFactory(AudioDeviceFactory factory) {
    gFactory = factory;
}

std::unique_ptr<AudioDevice> CreateAudioDevice(AudioDeviceChoice choice) {
    return gFactory ? gFactory(choice) : CreateDefaultDevice(choice);
}

bool HeadlessAudioDevice::Open(const AudioFormat& format, AudioPullFunction pull, void* context) {
    // A set mPull marks the device as open, so a second Open fails and the first source stays in
    // place.
    if (mPull || !pull || format.mSampleRate == 0 || format.mChannels == 0 || format.mChannels > kMaxChannels)
        return false;
    mFormat = format;
    mPull = pull;
    mpContext = context;
    return true;
}

void HeadlessAudioDevice::Close() {
    mFormat = AudioFormat{};
    mPull = nullptr;
    mpContext = nullptr;
}

bool HeadlessAudioDevice::Render(float* out, uint32_t frames) {
    if (!mPull || !out)
        return false;
    // Zero frames on an open device succeed without calling the source.
    if (frames)
        mPull(mpContext, out, frames);
    return true;
}

} // namespace platform
