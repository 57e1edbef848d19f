// Voice data: ".vox" files written and read back, decoded by the speech codec to their length, the
// enciphered packets, damaged files refused, the codec's memory from the global heap, the voice length
// by name and the voice as a sound.
#include "audio/SoundData.h"
#include "audio/SoundDataImpl.h"
#include "audio/VoiceCodec.h"
#include "audio/VoiceData.h"
#include "foundation/GlobalHeap.h"
#include "foundation/LibraryHeap.h"
#include "object/Handle.h"
#include "tests/audio/SoundTestSupport.h"
#include "tests/support/ConsoleErrorCount.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

using cvtest::ConsoleErrorCount;
using cvtest::SoundWorld;

namespace {

// A 300 Hz tone at a third of full scale, then a fall to silence: something the codec must keep.
std::vector<int16_t> MakeVoiceSamples(uint32_t count, uint32_t rate) {
    std::vector<int16_t> samples(count);
    for (uint32_t i = 0; i < count; ++i) {
        const double fade = 1.0 - double(i) / count;
        samples[i] = int16_t(10000.0 * fade * std::sin(2.0 * M_PI * 300.0 * i / rate));
    }
    return samples;
}

std::vector<uint8_t> MakeVoxFile(int32_t mode, int32_t framesPerPacket, bool encipher, uint32_t count) {
    const uint32_t rate = uint32_t(VoiceData::GetModeRate(mode));
    const std::vector<int16_t> samples = MakeVoiceSamples(count, rate);
    VoiceData voice;
    EXPECT_TRUE(EncodeVoice(samples.data(), count, mode, framesPerPacket, 8, encipher, voice));
    std::vector<uint8_t> file;
    EXPECT_TRUE(voice.WriteFile(file));
    return file;
}

double Energy(const std::vector<int16_t>& samples) {
    double sum = 0.0;
    for (const int16_t s : samples)
        sum += double(s) * s;
    return samples.empty() ? 0.0 : std::sqrt(sum / samples.size());
}

} // namespace

// Written by the encoder and read back, a voice decodes to its length within one 20 ms frame, and the
// tone is still there: both modes, one and several frames a packet, lengths that end mid-packet.
TEST(VoiceDataFile, DecodesToItsLength) {
    struct Case {
        int32_t mMode;
        int32_t mFramesPerPacket;
        uint32_t mSamples;
    };
    const Case cases[] = {{0, 1, 8000}, {0, 4, 8123}, {1, 1, 16000}, {1, 3, 17777}};
    for (const Case& c : cases) {
        std::vector<uint8_t> file = MakeVoxFile(c.mMode, c.mFramesPerPacket, false, c.mSamples);
        VoiceData voice;
        const char* error = nullptr;
        ASSERT_TRUE(voice.ReadFile(file, &error)) << error;
        const double rate = c.mMode == 0 ? 8000.0 : 16000.0;
        EXPECT_NEAR(voice.mLength, c.mSamples / rate, 1e-4);
        EXPECT_EQ(voice.mSampleRate, int32_t(rate));
        std::vector<int16_t> decoded;
        ASSERT_TRUE(voice.Decode(decoded, &error)) << error;
        EXPECT_LE(std::abs(decoded.size() / rate - voice.mLength), 0.020) << c.mSamples;
        // The input's level is about 4000 (a fading tone of 10000); the codec keeps it roughly.
        EXPECT_GT(Energy(decoded), 1500.0) << c.mSamples;
    }
}

// The enciphered file holds other bytes in the chosen packets, and decodes to the same samples.
TEST(VoiceDataFile, EncipheredDecodesToTheSameSamples) {
    std::vector<uint8_t> plainFile = MakeVoxFile(1, 1, false, 16000 * 2);
    std::vector<uint8_t> cipherFile = MakeVoxFile(1, 1, true, 16000 * 2);
    VoiceData plain;
    VoiceData ciphered;
    ASSERT_TRUE(plain.ReadFile(plainFile, nullptr));
    ASSERT_TRUE(ciphered.ReadFile(cipherFile, nullptr));
    EXPECT_FALSE(plain.mbEncrypted);
    EXPECT_TRUE(ciphered.mbEncrypted);
    ASSERT_EQ(plain.mPackets.size(), ciphered.mPackets.size());
    // Packet 0 is enciphered (a wideband packet at quality 8 is far longer than 8 bytes), packet 1 not.
    const size_t first = size_t(plain.mPacketSizes[0]);
    ASSERT_GT(first, 8u);
    EXPECT_NE(std::vector<uint8_t>(plain.mPackets.begin(), plain.mPackets.begin() + 8),
              std::vector<uint8_t>(ciphered.mPackets.begin(), ciphered.mPackets.begin() + 8));
    const size_t second = size_t(plain.mPacketSizes[1]);
    EXPECT_EQ(
        std::vector<uint8_t>(plain.mPackets.begin() + first, plain.mPackets.begin() + first + second),
        std::vector<uint8_t>(ciphered.mPackets.begin() + first, ciphered.mPackets.begin() + first + second));
    std::vector<int16_t> a;
    std::vector<int16_t> b;
    ASSERT_TRUE(plain.Decode(a, nullptr));
    ASSERT_TRUE(ciphered.Decode(b, nullptr));
    EXPECT_EQ(a, b);
}

// Damaged records are refused before anything is decoded, the record left as it was.
TEST(VoiceDataFile, DamagedFilesAreRefused) {
    VoiceData good;
    {
        std::vector<uint8_t> file = MakeVoxFile(0, 2, false, 4000);
        ASSERT_TRUE(good.ReadFile(file, nullptr));
    }
    // Each change runs twice: on the record before it is written (the file still empty) and on the file.
    struct Case {
        const char* mpWhat;
        void (*mChange)(VoiceData&, std::vector<uint8_t>& file);
    };
    const Case cases[] = {
        {"a packet table past the end",
         [](VoiceData&, std::vector<uint8_t>& f) {
             if (!f.empty())
                 f.pop_back();
         }},
        {"a packet of 0 bytes", [](VoiceData& v, std::vector<uint8_t>&) { v.mPacketSizes[1] = 0; }},
        {"a negative packet", [](VoiceData& v, std::vector<uint8_t>&) { v.mPacketSizes[0] = -5; }},
        {"a packet too long", [](VoiceData& v, std::vector<uint8_t>&) { v.mPacketSizes[0] = 2001; }},
        {"mode 2", [](VoiceData& v, std::vector<uint8_t>&) { v.mMode = 2; }},
        {"a wideband rate in narrowband", [](VoiceData& v, std::vector<uint8_t>&) { v.mSampleRate = 16000; }},
        {"0 frames a packet", [](VoiceData& v, std::vector<uint8_t>&) { v.mFramesPerPacket = 0; }},
        {"17 frames a packet", [](VoiceData& v, std::vector<uint8_t>&) { v.mFramesPerPacket = 17; }},
        {"a negative length", [](VoiceData& v, std::vector<uint8_t>&) { v.mLength = -1.0f; }},
        {"a length that is no number", [](VoiceData& v, std::vector<uint8_t>&) { v.mLength = NAN; }},
        {"no record", [](VoiceData&, std::vector<uint8_t>& f) { f.resize(6); }},
    };
    for (const Case& c : cases) {
        VoiceData changed = good;
        std::vector<uint8_t> file;
        // Write with the packets the sizes promise, so that only the change is wrong.
        uint64_t total = 0;
        c.mChange(changed, file);
        for (const int32_t size : changed.mPacketSizes)
            total += uint64_t(std::max(size, 0));
        changed.mPackets.resize(total);
        ASSERT_TRUE(changed.WriteFile(file)) << c.mpWhat;
        c.mChange(changed, file);
        VoiceData read;
        read.mLength = 7.0f;
        const char* error = nullptr;
        EXPECT_FALSE(read.ReadFile(file, &error)) << c.mpWhat;
        EXPECT_NE(error, nullptr) << c.mpWhat;
        EXPECT_FLOAT_EQ(read.mLength, 7.0f) << c.mpWhat;
    }
}

// A small file whose packet table promises far more frames than its packets can hold (one byte each)
// takes no memory for the promise: under an address-space limit of 1 GB above what the process holds,
// decoding its 2 GB of promised samples fails on the damaged packets instead (in a child process: the
// limit would stay).
TEST(VoiceDataFileDeathTest, PromisedFramesTakeNoMemory) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr int32_t kPackets = 200000;
    VoiceData voice;
    voice.mMode = 1;
    voice.mSampleRate = 16000;
    voice.mFramesPerPacket = 16;
    voice.mLength = 1.0e6f;
    for (int32_t i = 0; i < kPackets; ++i)
        voice.mPacketSizes.PushBack(1);
    voice.mPackets.assign(kPackets, uint8_t(0x5a));
    std::vector<uint8_t> file;
    ASSERT_TRUE(voice.WriteFile(file));
    VoiceData read;
    ASSERT_TRUE(read.ReadFile(file, nullptr));
    EXPECT_EXIT(
        {
            long pages = 0;
            if (FILE* const statm = std::fopen("/proc/self/statm", "r")) {
                if (std::fscanf(statm, "%ld", &pages) != 1)
                    pages = 0;
                std::fclose(statm);
            }
            rlimit limit{};
            getrlimit(RLIMIT_AS, &limit);
            limit.rlim_cur = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(1) << 30);
            const bool set = pages > 0 && setrlimit(RLIMIT_AS, &limit) == 0;
            std::vector<int16_t> samples;
            const bool refused = !read.Decode(samples, nullptr);
            std::_Exit(set && refused ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A decoded sample becomes a 16-bit one rounded half up and held to the sample range; NaN, which a
// damaged packet can drive the codec's filters to, gives silence instead of an undefined conversion.
TEST(VoiceCodecSamples, FloatSamplesToSixteenBits) {
    struct Case {
        float mIn;
        int16_t mOut;
    };
    const Case cases[] = {
        {0.0f, 0},       {0.49f, 0},         {0.5f, 1},           {-0.5f, 0},        {-0.51f, -1},
        {1234.6f, 1235}, {32766.6f, 32767},  {32767.0f, 32767},   {40000.0f, 32767}, {-32768.0f, -32768},
        {-1e9f, -32768}, {std::nanf(""), 0}, {-std::nanf(""), 0}, {INFINITY, 32767}, {-INFINITY, -32768},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VoiceSampleFromFloat(c.mIn), c.mOut) << c.mIn;
}

// A damaged wideband packet of two enciphered bytes, four frames a packet (a fuzzer's find: the codec's
// filters reach NaN on it): it decodes to samples within range or is refused, never undefined.
TEST(VoiceCodecSamples, DamagedPacketDecodesDefined) {
    VoiceData voice;
    voice.mMode = VoiceData::eMode_Wideband;
    voice.mSampleRate = VoiceData::GetModeRate(voice.mMode);
    voice.mFramesPerPacket = 4;
    voice.mbEncrypted = true;
    voice.mPacketSizes.PushBack(2);
    voice.mPackets = {0x04, 0xff};
    voice.mLength = 4.0f * 320.0f / 16000.0f;
    std::vector<int16_t> samples;
    if (voice.Decode(samples, nullptr)) {
        EXPECT_EQ(samples.size(), 1280u);
    } else {
        EXPECT_TRUE(samples.empty());
    }
}

// The codec's state comes from the global heap through the engine's hooks, installed by the decoder.
TEST(VoiceCodecMemory, DecoderTakesGlobalHeap) {
    SetSpeexAllocHooks(nullptr);
    SetSpeexReallocHooks(nullptr);
    SetSpeexFreeHooks(nullptr);
    const int32_t before = GlobalHeap::GetUsedBytes();
    {
        VoiceDecoder decoder;
        ASSERT_TRUE(decoder.Open(VoiceData::eMode_Wideband));
        EXPECT_GT(GlobalHeap::GetUsedBytes(), before);
        // The reallocation hook refuses, as the engine's hooks do.
        EXPECT_EQ(SpeexHookedRealloc(nullptr, 16), nullptr);
    }
    EXPECT_EQ(GlobalHeap::GetUsedBytes(), before);
}

// The length by name: a voice resource answers its mLength; any other name answers through its sound data,
// so that a line whose length was asked first still plays; a missing name answers 0.
TEST(VoiceDataLoad, VoiceLengthByName) {
    SoundWorld world;
    world.WriteBytes("line.vox", MakeVoxFile(0, 1, false, 12000));
    world.WriteBytes("other.vox", MakeVoxFile(0, 1, true, 4000));
    EXPECT_NEAR(GetVoiceLength(String("line.vox")), 1.5f, 1e-4);
    const Handle<SoundData> line(String("line.vox"));
    ASSERT_NE(line.GetObject(), nullptr);
    EXPECT_NEAR(line.GetObject()->GetLength(), 1.5f, 1e-4);
    // Made a sound first: the voice lookup finds the sound's record and answers its length.
    const Handle<SoundData> sound(String("other.vox"));
    ASSERT_NE(sound.GetObject(), nullptr);
    EXPECT_NEAR(GetVoiceLength(String("other.vox")), 0.5f, 1e-4);
    // A name loaded as voice data answers its record's mLength.
    world.WriteBytes("typed.vox", MakeVoxFile(1, 1, false, 8000));
    const Handle<VoiceData> typed(String("typed.vox"));
    ASSERT_NE(typed.GetObject(), nullptr);
    EXPECT_EQ(GetVoiceLength(String("typed.vox")), typed.GetObject()->mLength);
    EXPECT_NEAR(typed.GetObject()->mLength, 0.5f, 1e-4);
    ConsoleErrorCount errors;
    EXPECT_EQ(GetVoiceLength(String("nothing.vox")), 0.0f);
    EXPECT_EQ(errors.Errors(), 0);
}

// A damaged ".vox" gives no length and loads as no sound, with one console error each.
TEST(VoiceDataLoad, DamagedFileGivesNoObject) {
    SoundWorld world;
    std::vector<uint8_t> cut = MakeVoxFile(0, 1, false, 8000);
    cut.resize(cut.size() - 3);
    world.WriteBytes("cut.vox", cut);
    world.WriteBytes("cut2.vox", cut);
    {
        ConsoleErrorCount errors;
        EXPECT_EQ(GetVoiceLength(String("cut.vox")), 0.0f);
        EXPECT_EQ(errors.Errors(), 1);
    }
    ConsoleErrorCount errors;
    const Handle<SoundData> sound(String("cut2.vox"));
    EXPECT_EQ(sound.GetObject(), nullptr);
    EXPECT_EQ(errors.Errors(), 1);
}

// The codec makes a few bytes into many samples: one packet of sixteen silent narrowband frames (about
// ninety bytes) decodes to 2560 samples. A file of 13200 such packets, about a megabyte, would decode to
// 66 MB, more than a sound file may hold: it is refused as a sample and as a stream, with one console
// error each, before anything is decoded.
TEST(VoiceDataLoad, VoiceDecodingPastTheFileLimitIsRefused) {
    constexpr int32_t kFramesPerPacket = 16;
    constexpr int32_t kPackets = 13200;
    constexpr uint32_t kPacketSamples = 2560;
    const std::vector<int16_t> silence(kPacketSamples, 0);
    VoiceData one;
    ASSERT_TRUE(EncodeVoice(silence.data(), kPacketSamples, VoiceData::eMode_Narrowband, kFramesPerPacket, 0,
                            false, one));
    ASSERT_EQ(one.mPacketSizes.GetSize(), 1);
    VoiceData voice = one;
    voice.mPacketSizes.Clear();
    voice.mPackets.clear();
    for (int32_t i = 0; i < kPackets; ++i) {
        voice.mPacketSizes.PushBack(one.mPacketSizes[0]);
        voice.mPackets.insert(voice.mPackets.end(), one.mPackets.begin(), one.mPackets.end());
    }
    voice.mLength = float(double(kPackets) * kPacketSamples / 8000.0);
    std::vector<uint8_t> file;
    ASSERT_TRUE(voice.WriteFile(file));
    ASSERT_LT(file.size(), size_t(2) << 20);
    SoundWorld world;
    world.WriteBytes("long.vox", file);
    for (const bool sample : {true, false}) {
        ConsoleErrorCount errors;
        EXPECT_FALSE(SoundDataImpl::Create(String("long.vox"), sample)) << sample;
        EXPECT_EQ(errors.Errors(), 1) << sample;
    }
}

// As a sound, a voice is a mono 16-bit sound at its rate whose length is the voice's.
TEST(VoiceDataLoad, VoiceAsSound) {
    SoundWorld world;
    world.WriteBytes("say.vox", MakeVoxFile(1, 2, true, 24000));
    for (const bool sample : {false, true}) {
        const Ptr<SoundDataImpl> impl = SoundDataImpl::Create(String("say.vox"), sample);
        ASSERT_TRUE(impl) << sample;
        EXPECT_EQ(impl->GetFormat().mSamplesPerSec, 16000u);
        EXPECT_EQ(impl->GetFormat().mChannels, 1u);
        EXPECT_NEAR(impl->GetLength(), 1.5f, 0.02f) << sample;
    }
}
