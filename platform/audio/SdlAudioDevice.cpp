// The SDL2 audio device: the audio subsystem started and stopped with the device, and SDL's callback
// handing the pull to the source.
#include "platform/audio/SdlAudioDevice.h"

#include <SDL.h>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace platform {

namespace {

// Frames SDL asks for at once: about 21 ms at 48 kHz, short enough for speech to follow the picture.
constexpr Uint16 kBufferFrames = 1024;
constexpr uint32_t kMaxChannels = 8;

// Whether sound can come out here at all: a sound card's device nodes, a sound server's socket, or a
// driver the user named.
bool SoundOutputInSight() {
    const char* const driver = std::getenv("SDL_AUDIODRIVER");
    if ((driver && *driver) || std::getenv("PULSE_SERVER") || access("/dev/snd", F_OK) == 0)
        return true;
    const char* const runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime && (access((std::string(runtime) + "/pulse/native").c_str(), F_OK) == 0 ||
                       access((std::string(runtime) + "/pipewire-0").c_str(), F_OK) == 0);
}

} // namespace

SdlAudioDevice::~SdlAudioDevice() {
    Close();
}

bool SdlAudioDevice::Open(const AudioFormat& format, AudioPullFunction pull, void* context) {
    if (mDevice || !pull || format.mSampleRate == 0 || format.mChannels == 0 ||
        format.mChannels > kMaxChannels)
        return false;
    if ((mbProbing && !SoundOutputInSight()) || SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    SDL_AudioSpec want{};
    want.freq = int(format.mSampleRate);
    want.format = AUDIO_F32SYS;
    want.channels = Uint8(format.mChannels);
    want.samples = kBufferFrames;
    want.callback = &SdlAudioDevice::Callback;
    want.userdata = this;
    mPull = pull;
    mpContext = context;
    mFormat = format;
    // No changes allowed: SDL converts the floats to whatever the card plays.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (device == 0) {
        mPull = nullptr;
        mpContext = nullptr;
        mFormat = AudioFormat{};
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    mDevice = device;
    const char* const driver = SDL_GetCurrentAudioDriver();
    mName = std::string("sdl ") + (driver ? driver : "?");
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void SdlAudioDevice::Close() {
    if (!mDevice)
        return;
    SDL_CloseAudioDevice(mDevice);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    mDevice = 0;
    mPull = nullptr;
    mpContext = nullptr;
    mFormat = AudioFormat{};
    mName = "sdl";
}

void SdlAudioDevice::Callback(void* self, unsigned char* stream, int bytes) {
    const SdlAudioDevice& device = *static_cast<const SdlAudioDevice*>(self);
    const uint32_t frameBytes = device.mFormat.mChannels * uint32_t(sizeof(float));
    device.mPull(device.mpContext, reinterpret_cast<float*>(stream), uint32_t(bytes) / frameBytes);
}

} // namespace platform
