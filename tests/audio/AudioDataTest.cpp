// Audio data: a record saved by its operation 29 reads back with the same members and samples and plays
// through its ".aud" back end; copies share the samples; damaged files are refused.
#include "audio/AudioData.h"
#include "audio/FilterArea.h"
#include "audio/SoundData.h"
#include "audio/SoundDataImpl.h"
#include "object/Handle.h"
#include "object/MetaClassDescription.h"
#include "tests/audio/SoundTestSupport.h"

#include <gtest/gtest.h>

using cvtest::SoundWorld;

namespace {

constexpr int32_t kSaveOperation = 29;

// One second of 16-bit mono at 8 kHz: sample i is i.
AudioData MakeRecord() {
    AudioData record;
    record.mFilename = "music.aud";
    record.mSourceName = "music source";
    const WaveFormat format = WaveFormat::MakePcm(1, 8000, 16);
    std::vector<uint8_t> bytes(16000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7);
    record.SetSamples(format, bytes);
    return record;
}

} // namespace

TEST(AudioDataFile, SaveReadsBackWithTheSameMembersAndSamples) {
    SoundWorld world;
    AudioData record = MakeRecord();
    ASSERT_FLOAT_EQ(record.mLength, 1.0f);
    MetaClassDescription* const description = GetMetaClassDescription<AudioData>();
    ASSERT_EQ(RunMetaOperation(&record, description, nullptr, kSaveOperation, nullptr), eMetaOp_Succeed);

    std::vector<uint8_t> file = world.ReadBytes("music.aud");
    ASSERT_GT(file.size(), 16000u);
    AudioData read;
    const char* error = nullptr;
    ASSERT_TRUE(read.ReadFile(file, &error)) << error;
    EXPECT_EQ(read.mFilename, String("music.aud"));
    EXPECT_FLOAT_EQ(read.mLength, 1.0f);
    EXPECT_EQ(read.mWaveFormat, record.mWaveFormat);
    EXPECT_EQ(read.mSourceName, String("music source"));
    EXPECT_EQ(read.mDataSize, 16000u);
    EXPECT_EQ(read.mDataOffset, uint32_t(file.size() - 16000));
    ASSERT_NE(read.GetSampleBytes(), nullptr);
    EXPECT_EQ(std::vector<uint8_t>(read.GetSampleBytes(), read.GetSampleBytes() + 16000),
              record.mpSamples->mBytes);

    // The same file is a sound: its back end is chosen by the extension.
    const Handle<SoundData> sound(String("music.aud"));
    ASSERT_NE(sound.GetObject(), nullptr);
    EXPECT_FLOAT_EQ(sound.GetObject()->GetLength(), 1.0f);
}

// A copy (through the description) copies both names and the values and shares the samples: the
// original may go first.
TEST(AudioDataFile, CopySharesTheSamples) {
    MetaClassDescription* const description = GetMetaClassDescription<AudioData>();
    AudioData* const original = static_cast<AudioData*>(description->New());
    ASSERT_NE(original, nullptr);
    *original = MakeRecord();
    AudioData* const copy = static_cast<AudioData*>(description->New());
    ASSERT_NE(copy, nullptr);
    description->Destroy(copy);
    description->CopyConstruct(copy, original);
    EXPECT_EQ(copy->GetSampleBytes(), original->GetSampleBytes());
    EXPECT_EQ(copy->mSourceName, String("music source"));
    description->Delete(original);
    EXPECT_EQ(copy->GetSampleBytes()[1], 7);
    description->Delete(copy);
    EXPECT_TRUE(FilterArea().mText.empty());
}

// Files that are not a record, cut short, or whose header is not playable PCM are refused.
TEST(AudioDataFile, DamagedFilesAreRefused) {
    AudioData record = MakeRecord();
    std::vector<uint8_t> good;
    ASSERT_TRUE(record.WriteFile(good));
    AudioData compressed = MakeRecord();
    compressed.mWaveFormat.mFormatTag = 2;
    std::vector<uint8_t> notPcm;
    ASSERT_TRUE(compressed.WriteFile(notPcm));
    AudioData claimsMore = MakeRecord();
    claimsMore.mDataSize = 1u << 30;
    std::vector<uint8_t> refusedWrite;
    EXPECT_FALSE(claimsMore.WriteFile(refusedWrite)); // the writer never promises samples it lacks
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    };
    const Case cases[] = {
        {"empty", {}},
        {"not a record", {1, 2, 3, 4, 5, 6, 7, 8}},
        {"record cut short", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
        {"not PCM", notPcm},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = c.file;
        AudioData read;
        const char* error = nullptr;
        EXPECT_FALSE(read.ReadFile(bytes, &error)) << c.what;
        EXPECT_EQ(read.mDataSize, 0u) << c.what;
    }
    // The record without the samples after it: its data size is past the end of the file.
    std::vector<uint8_t> recordOnly(good.begin(), good.end() - 16000);
    AudioData read;
    EXPECT_FALSE(read.ReadFile(recordOnly, nullptr));
    // Samples cut short by a few bytes: the data size still fits the file, but not the bytes after the
    // record; the record's own bytes must not be played as samples.
    std::vector<uint8_t> samplesCut(good.begin(), good.end() - 10);
    EXPECT_FALSE(read.ReadFile(samplesCut, nullptr));
    EXPECT_EQ(read.mDataSize, 0u);
}
