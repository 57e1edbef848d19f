// The audio output device: opened with a sample rate and a channel count, it pulls mixed frames from
// its source; which backend makes it (CV_AUDIO=null|sdl|auto).
#pragma once
#include <cstdint>
#include <memory>

namespace platform {

// Fills `out` with `frames` frames of the opened format: interleaved 32-bit floats, one value per
// output channel per frame. A device with a thread of its own calls it there.
using AudioPullFunction = void (*)(void* context, float* out, uint32_t frames);

struct AudioFormat {
    uint32_t mSampleRate = 0;
    uint32_t mChannels = 0;
};

class AudioDevice {
public:
    virtual ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // "headless", or the backend followed by its driver's name.
    virtual const char* GetName() const = 0;
    // From now on the device pulls from `pull`. False when it refuses: no hardware, a format it cannot
    // play, no source, or already open.
    virtual bool Open(const AudioFormat& format, AudioPullFunction pull, void* context) = 0;
    // Once it returns, the source is never called again. Closing a closed device does nothing.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // The format it was opened with (zeros while closed).
    virtual AudioFormat GetFormat() const = 0;
    // Whether the device pulls by itself, on a thread of its own. One that does not is driven by its
    // owner through Render.
    virtual bool PullsByItself() const = 0;
    // Pulls `frames` frames into the caller's buffer (frames x channels floats). False, the buffer
    // untouched, when the device is closed or pulls by itself.
    virtual bool Render(float* out, uint32_t frames) = 0;

protected:
    AudioDevice() = default;
};

// Which device the process asks for.
enum class AudioDeviceChoice : int32_t {
    eNull, // the headless device: no sound reaches the speakers
    eSdl,  // the sound card through SDL2
    eAuto, // the sound card where there is one, else headless
};

// "null", "sdl" or "auto" in any case; a null or empty text is eAuto. False, `choice` untouched, for
// any other text.
bool ParseAudioDeviceChoice(const char* text, AudioDeviceChoice& choice);
// The environment variable CV_AUDIO (null when unset).
const char* GetAudioDeviceChoiceText();
// The audio debug switches in the environment: CV_AUDIO_LOG (any value but empty and "0" turns the
// audio log on) and CV_AUDIO_BOOT_SOUND (a sound resource the sound system plays once when the game
// has started; null when unset).
bool IsAudioLogRequested();
const char* GetAudioBootSoundText();

using AudioDeviceFactory = std::unique_ptr<AudioDevice> (*)(AudioDeviceChoice choice);
// The factory CreateAudioDevice uses from now on (tests install failing devices); null goes back to
// the default.
void SetAudioDeviceFactory(AudioDeviceFactory factory);
// A closed device for the choice; null when none can be made. The default factory makes the headless
// device for eNull and the SDL2 device for eSdl and eAuto (whose owner falls back to eNull when it
// cannot be opened).
std::unique_ptr<AudioDevice> CreateAudioDevice(AudioDeviceChoice choice);

} // namespace platform
