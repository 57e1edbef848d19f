// The audio tests' fixture and sample patterns.
#include "tests/audio/AudioTestSupport.h"

#include "tests/support/ScopedEnvironment.h"

#include "app/SceneAudioLevels.h"
#include "app/seams/Seams.h"
#include "audio/SoundSystem.h"
#include "platform/audio/AudioDevice.h"

namespace cvtest {
namespace {

// Samples run from 0 to 16383, so they fit int16_t and mix to just under 0.5; frame 16384 reads 0
// again, the same as frame 0.
constexpr uint32_t kRampPeriod = 16384;

// Run both before and after each test, because the levels are set through free functions and
// outlast the fixture object.
void ResetSceneLevels() {
    SetSceneVoiceLevel(1.0f);
    SetSceneSfxLevel(1.0f);
    SetSceneAmbientLevel(1.0f);
    SetSceneMusicLevel(1.0f);
    SetSceneMasterLevel(1.0f);
    SetSceneReverbPreset(0);
}

} // namespace

AudioSound* MakeConstantSound(int16_t value, uint32_t frames, uint32_t rate) {
    const std::vector<int16_t> samples(frames, value);
    return AudioMixer::CreateSound(samples.data(), frames, 1, rate);
}

AudioSound* MakeRampSound(uint32_t frames, uint32_t rate) {
    std::vector<int16_t> samples(frames);
    for (uint32_t i = 0; i < frames; ++i)
        samples[i] = static_cast<int16_t>(i % kRampPeriod);
    return AudioMixer::CreateSound(samples.data(), frames, 1, rate);
}

float RampValue(uint32_t frame) {
    return static_cast<float>(frame % kRampPeriod) / 32768.0f;
}

std::vector<float> Render(uint32_t frames) {
    // The fill value lies far outside the mix's range, so a sample the device left unwritten shows
    // up in a comparison.
    std::vector<float> out(2 * size_t(frames), -99.0f);
    platform::AudioDevice* const device = SoundSystem::GetDevice();
    EXPECT_NE(device, nullptr);
    // EXPECT_NE does not stop the function, so without a device the caller gets the buffer still
    // filled with -99.
    if (device) {
        EXPECT_TRUE(device->Render(out.data(), frames));
    }
    return out;
}

void AudioTest::SetUp() {
    ResetSceneLevels();
    SoundSystem::ClearOutOfMemory();
    // The headless device whatever the machine has: the tests pull the mix themselves.
    const ScopedEnvironment device("CV_AUDIO", "null");
    // The CV_AUDIO override ends when SetUp returns, so it covers this start only.
    ASSERT_TRUE(SoundSystem::Initialize());
}

void AudioTest::TearDown() {
    // Also reached with the system already stopped, as after the installed seams test.
    SoundSystem::Shutdown();
    platform::SetAudioDeviceFactory(nullptr);
    ResetAllSeams();
    ResetSceneLevels();
    SoundSystem::ClearOutOfMemory();
}

} // namespace cvtest
