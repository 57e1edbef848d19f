// The audio device with no sound card behind it: no thread, its owner pulls the mix into a buffer of
// its own, so that channels advance and end where nothing can be heard.
#pragma once
#include "platform/audio/AudioDevice.h"

namespace platform {

class HeadlessAudioDevice final : public AudioDevice {
public:
    // The widest frame it takes, in channels.
    static constexpr uint32_t kMaxChannels = 8;

    HeadlessAudioDevice() = default;
    ~HeadlessAudioDevice() override = default;

    const char* GetName() const override { return "headless"; }
    // Any rate above 0 and 1 to kMaxChannels channels.
    bool Open(const AudioFormat& format, AudioPullFunction pull, void* context) override;
    void Close() override;
    bool IsOpen() const override { return mPull != nullptr; }
    AudioFormat GetFormat() const override { return mFormat; }
    bool PullsByItself() const override { return false; }
    bool Render(float* out, uint32_t frames) override;

private:
    AudioFormat mFormat;
    AudioPullFunction mPull = nullptr;
    void* mpContext = nullptr;
};

} // namespace platform
