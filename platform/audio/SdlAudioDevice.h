// The audio device on the sound card through SDL2: SDL's audio thread pulls the mix in 32-bit floats
// of the opened format (SDL converts to what the card takes).
#pragma once
#include "platform/audio/AudioDevice.h"

#include <string>

namespace platform {

class SdlAudioDevice final : public AudioDevice {
public:
    // A probing device ("auto") opens only where a sound card or a sound server is in sight (or SDL's
    // driver is named in SDL_AUDIODRIVER), so that machines without either are not asked at all (the
    // sound libraries would write their complaints to the terminal).
    explicit SdlAudioDevice(bool probing = false) : mbProbing(probing) {}
    ~SdlAudioDevice() override;

    // "sdl <driver>" once open, "sdl" before.
    const char* GetName() const override { return mName.c_str(); }
    // False when SDL has no audio driver or device (no sound card), or the format is unplayable.
    bool Open(const AudioFormat& format, AudioPullFunction pull, void* context) override;
    // Waits for a pull under way to end; SDL calls the source no more afterwards.
    void Close() override;
    bool IsOpen() const override { return mDevice != 0; }
    AudioFormat GetFormat() const override { return mFormat; }
    bool PullsByItself() const override { return true; }
    bool Render(float*, uint32_t) override { return false; }

private:
    static void Callback(void* self, unsigned char* stream, int bytes);

    std::string mName = "sdl";
    AudioFormat mFormat;
    AudioPullFunction mPull = nullptr;
    void* mpContext = nullptr;
    uint32_t mDevice = 0;
    bool mbProbing = false;
};

} // namespace platform
