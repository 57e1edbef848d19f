// The audio device layer: the CV_AUDIO choice, the factory, and the headless device, which mixes only
// when its owner pulls, into the owner's buffer.
#include "platform/audio/AudioDevice.h"
#include "platform/audio/HeadlessAudioDevice.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The choice ignores case; an empty or missing text means auto; anything else is refused and the
// caller's choice stays as it was.
TEST(AudioDevice, ParsesTheDeviceChoice) {
    using platform::AudioDeviceChoice;
    struct Case {
        const char* text;
        bool ok;
        AudioDeviceChoice choice;
    };
    const Case cases[] = {
        {"null", true, AudioDeviceChoice::eNull},  {"sdl", true, AudioDeviceChoice::eSdl},
        {"auto", true, AudioDeviceChoice::eAuto},  {"NULL", true, AudioDeviceChoice::eNull},
        {"Sdl", true, AudioDeviceChoice::eSdl},    {"", true, AudioDeviceChoice::eAuto},
        {nullptr, true, AudioDeviceChoice::eAuto}, {"sdl2", false, AudioDeviceChoice::eNull},
        {"nul", false, AudioDeviceChoice::eNull},  {" auto", false, AudioDeviceChoice::eNull},
    };
    for (const Case& c : cases) {
        AudioDeviceChoice choice = AudioDeviceChoice::eNull;
        EXPECT_EQ(platform::ParseAudioDeviceChoice(c.text, choice), c.ok) << (c.text ? c.text : "(null)");
        EXPECT_EQ(choice, c.choice) << (c.text ? c.text : "(null)");
    }
}

struct PullRecord {
    int calls = 0;
    uint32_t frames = 0;
};

void FillWithFrameIndex(void* context, float* out, uint32_t frames) {
    PullRecord& record = *static_cast<PullRecord*>(context);
    ++record.calls;
    record.frames += frames;
    for (uint32_t i = 0; i < frames; ++i) {
        out[2 * i] = static_cast<float>(i);
        out[2 * i + 1] = -static_cast<float>(i);
    }
}

// The headless device calls its source only when pulled, for exactly the frames asked, into the
// buffer given; closed, it touches nothing.
TEST(AudioDevice, HeadlessDeviceMixesIntoTheCallersBuffer) {
    platform::HeadlessAudioDevice device;
    PullRecord record;
    std::vector<float> buffer(16, 7.0f);
    EXPECT_FALSE(device.Render(buffer.data(), 8));
    EXPECT_EQ(buffer[0], 7.0f);
    ASSERT_TRUE(device.Open({48000, 2}, &FillWithFrameIndex, &record));
    EXPECT_FALSE(device.Open({48000, 2}, &FillWithFrameIndex, &record)) << "already open";
    EXPECT_FALSE(device.PullsByItself());
    EXPECT_EQ(record.calls, 0) << "no thread pulls by itself";
    EXPECT_TRUE(device.Render(buffer.data(), 8));
    EXPECT_EQ(record.calls, 1);
    EXPECT_EQ(record.frames, 8u);
    EXPECT_EQ(buffer[14], 7.0f);
    EXPECT_EQ(buffer[15], -7.0f);
    device.Close();
    EXPECT_FALSE(device.IsOpen());
    EXPECT_EQ(device.GetFormat().mSampleRate, 0u);
    EXPECT_FALSE(device.Render(buffer.data(), 8));
    EXPECT_EQ(record.calls, 1);
}

// Formats the headless device refuses: no rate, no channels, too many channels, no source.
TEST(AudioDevice, HeadlessDeviceRefusesUnplayableFormats) {
    platform::HeadlessAudioDevice device;
    PullRecord record;
    EXPECT_FALSE(device.Open({0, 2}, &FillWithFrameIndex, &record));
    EXPECT_FALSE(device.Open({48000, 0}, &FillWithFrameIndex, &record));
    EXPECT_FALSE(device.Open({48000, 9}, &FillWithFrameIndex, &record));
    EXPECT_FALSE(device.Open({48000, 2}, nullptr, &record));
    EXPECT_FALSE(device.IsOpen());
}

// "null" makes the headless device, "sdl" and "auto" the SDL2 device (closed, pulling by itself); an
// installed factory replaces the default until it is removed.
TEST(AudioDevice, FactoryMakesTheDeviceForEveryChoice) {
    using platform::AudioDeviceChoice;
    struct Case {
        AudioDeviceChoice mChoice;
        const char* mpName;
        bool mbPullsByItself;
    };
    const Case cases[] = {{AudioDeviceChoice::eNull, "headless", false},
                          {AudioDeviceChoice::eSdl, "sdl", true},
                          {AudioDeviceChoice::eAuto, "sdl", true}};
    for (const Case& c : cases) {
        const std::unique_ptr<platform::AudioDevice> device = platform::CreateAudioDevice(c.mChoice);
        ASSERT_NE(device, nullptr);
        EXPECT_STREQ(device->GetName(), c.mpName);
        EXPECT_EQ(device->PullsByItself(), c.mbPullsByItself);
        EXPECT_FALSE(device->IsOpen());
    }
    platform::SetAudioDeviceFactory(
        [](AudioDeviceChoice) -> std::unique_ptr<platform::AudioDevice> { return nullptr; });
    EXPECT_EQ(platform::CreateAudioDevice(AudioDeviceChoice::eAuto), nullptr);
    platform::SetAudioDeviceFactory(nullptr);
    EXPECT_NE(platform::CreateAudioDevice(AudioDeviceChoice::eAuto), nullptr);
}

} // namespace
