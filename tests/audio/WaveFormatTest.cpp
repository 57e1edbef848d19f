// The RIFF WAVE reader: the length of a well-formed file, damaged files refused, padding between chunks,
// and the decoding of 8- and 16-bit samples.
#include "audio/WaveFormat.h"
#include "foundation/ByteOrder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A wave file from its chunks (id, body), with the RIFF size it declares (0: the true one).
std::vector<uint8_t> Riff(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& chunks,
                          uint32_t declaredSize = 0) {
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    for (const auto& [id, body] : chunks) {
        out.insert(out.end(), id.begin(), id.end());
        uint8_t size[4];
        StoreLE32(size, uint32_t(body.size()));
        out.insert(out.end(), size, size + 4);
        out.insert(out.end(), body.begin(), body.end());
        if (body.size() & 1)
            out.push_back(0);
    }
    StoreLE32(out.data() + 4, declaredSize ? declaredSize : uint32_t(out.size() - 8));
    return out;
}

std::vector<uint8_t> FormatChunk(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                                 uint16_t blockAlign = 0) {
    WaveFormat f = WaveFormat::MakePcm(channels, rate, bits);
    f.mFormatTag = tag;
    if (blockAlign)
        f.mBlockAlign = blockAlign;
    uint8_t bytes[WaveFormat::kBytes];
    f.Write(bytes);
    return std::vector<uint8_t>(bytes, bytes + 16);
}

} // namespace

// 16-bit stereo at 22050 Hz: 176400 bytes are 44100 frames, two seconds.
TEST(WaveFormat, LengthOfStereo16Bit) {
    const auto file = Riff({{"fmt ", FormatChunk(1, 2, 22050, 16)}, {"data", std::vector<uint8_t>(176400)}});
    WaveFileInfo info;
    const char* error = nullptr;
    ASSERT_TRUE(ParseWaveFile(file.data(), file.size(), info, &error)) << error;
    EXPECT_EQ(info.mFormat.mChannels, 2);
    EXPECT_EQ(info.mFormat.mSamplesPerSec, 22050u);
    EXPECT_EQ(info.mDataSize, 176400u);
    EXPECT_EQ(info.mDataOffset, 44u);
    EXPECT_FLOAT_EQ(info.mFormat.GetLength(info.mDataSize), 2.0f);
}

// Chunks the reader does not know are skipped, an odd-sized one with its pad byte, so the data that
// follows is found at its true offset.
TEST(WaveFormat, SkipsUnknownChunksAndPadding) {
    const auto file =
        Riff({{"LIST", {1, 2, 3}}, {"fmt ", FormatChunk(1, 1, 8000, 8)}, {"data", {10, 20, 30, 40}}});
    WaveFileInfo info;
    ASSERT_TRUE(ParseWaveFile(file.data(), file.size(), info, nullptr));
    EXPECT_EQ(info.mDataOffset, uint32_t(file.size() - 4));
    EXPECT_EQ(file[info.mDataOffset], 10);
    EXPECT_EQ(info.mDataSize, 4u);
}

// Damaged or unplayable files are refused, and the reader never reads past the bytes it was given.
TEST(WaveFormat, DamagedFilesAreRefused) {
    const auto good = Riff({{"fmt ", FormatChunk(1, 1, 22050, 16)}, {"data", std::vector<uint8_t>(100)}});
    std::vector<uint8_t> dataPastEnd = good;
    StoreLE32(dataPastEnd.data() + 40, 1000); // the data chunk says 1000 bytes, 100 are there
    std::vector<uint8_t> notRiff = good;
    notRiff[0] = 'X';
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    };
    const Case cases[] = {
        {"empty", {}},
        {"short header", std::vector<uint8_t>(good.begin(), good.begin() + 10)},
        {"not RIFF", notRiff},
        {"cut short (RIFF size past the end)", std::vector<uint8_t>(good.begin(), good.end() - 50)},
        {"data size past the end", dataPastEnd},
        {"compressed format", Riff({{"fmt ", FormatChunk(2, 1, 22050, 4, 256)}, {"data", {1, 2}}})},
        {"24-bit samples", Riff({{"fmt ", FormatChunk(1, 1, 22050, 24)}, {"data", {1, 2, 3}}})},
        {"three channels", Riff({{"fmt ", FormatChunk(1, 3, 22050, 16)}, {"data", {1, 2, 3, 4, 5, 6}}})},
        {"block size mismatch", Riff({{"fmt ", FormatChunk(1, 2, 22050, 16, 2)}, {"data", {1, 2}}})},
        {"rate 0", Riff({{"fmt ", FormatChunk(1, 1, 0, 16)}, {"data", {1, 2}}})},
        {"format chunk too short", Riff({{"fmt ", {1, 0, 1, 0}}, {"data", {1, 2}}})},
        {"no format chunk", Riff({{"data", {1, 2}}})},
        {"no data chunk", Riff({{"fmt ", FormatChunk(1, 1, 22050, 16)}})},
    };
    for (const Case& c : cases) {
        WaveFileInfo info;
        const char* error = nullptr;
        // Exactly the file's bytes on the heap: a read past them shows under the sanitizer.
        std::vector<uint8_t> exact(c.file);
        EXPECT_FALSE(ParseWaveFile(exact.data(), exact.size(), info, &error)) << c.what;
        EXPECT_NE(error, nullptr) << c.what;
    }
}

// 8-bit samples are unsigned around 128; 16-bit ones signed little-endian; a partial frame is dropped.
TEST(WaveFormat, DecodesPcm) {
    const WaveFormat eight = WaveFormat::MakePcm(1, 8000, 8);
    const uint8_t bytes8[] = {0, 128, 255};
    std::vector<int16_t> out;
    ASSERT_TRUE(DecodePcmSamples(eight, bytes8, 3, out));
    EXPECT_EQ(out, (std::vector<int16_t>{-32768, 0, 32512}));

    WaveFormat stereo = WaveFormat::MakePcm(2, 8000, 16);
    const uint8_t bytes16[] = {0x01, 0x00, 0xFF, 0xFF, 0x00, 0x80, 0xFF, 0x7F, 0xAA};
    ASSERT_TRUE(DecodePcmSamples(stereo, bytes16, sizeof bytes16, out));
    EXPECT_EQ(out, (std::vector<int16_t>{1, -1, -32768, 32767}));

    stereo.mFormatTag = 3; // floating point: not decoded here
    EXPECT_FALSE(DecodePcmSamples(stereo, bytes16, sizeof bytes16, out));
}
