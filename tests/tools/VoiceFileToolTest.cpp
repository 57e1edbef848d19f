// cvpack's vox command: a 16-bit mono wave file at a voice rate becomes a ".vox" file the engine's
// reader takes, enciphered when asked, that decodes to the wave's length; other wave files fail.
#include "audio/VoiceData.h"
#include "audio/WaveFormat.h"
#include "tests/support/TempDir.h"
#include "tools/PackTool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

// The frames are counted per channel, so the buffer holds frames times channels samples,
// interleaved. Dividing the index by the channels gives both samples of a stereo frame the same
// value: indexes 6 and 7 are both frame 3. The 200 Hz tone repeats every 40 frames at 8000, and
// its peak of 9000 fits 16 bits.
std::string ToneWave(uint32_t rate, uint16_t channels, uint32_t frames) {
    std::vector<int16_t> samples(size_t(frames) * channels);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(9000.0 * std::sin(double(i / channels) * 2.0 * M_PI * 200.0 / rate));
    const std::vector<uint8_t> file = WritePcmWaveFile(samples.data(), frames, channels, rate);
    return std::string(file.begin(), file.end());
}

} // namespace

TEST(VoiceFileTool, WaveBecomesAVoice) {
    struct Case {
        uint32_t mRate;
        bool mbEncipher;
        int32_t mMode;
    };
    // The mode expected follows the rate: 0 for 8000, 1 for 16000.
    const Case cases[] = {{8000, false, 0}, {16000, true, 1}};
    for (const Case& c : cases) {
        cvtest::TempDir temp;
        // Multiplying before halving keeps the integer arithmetic exact: 8000 gives 12000 frames
        // and 16000 gives 24000, both 1.5 seconds.
        const std::string source = temp.WriteFile("line.wav", ToneWave(c.mRate, 1, c.mRate * 3 / 2));
        std::vector<std::string> args = {"vox", source, temp.Path() + "/line.vox"};
        // The option goes in after the command's name and before the source path.
        if (c.mbEncipher)
            args.insert(args.begin() + 1, "--encipher");
        PackToolOutput output;
        ASSERT_EQ(RunPackTool(args, output), ePackTool_Done) << output.mErr;
        const std::string text = temp.ReadFile("line.vox");
        std::vector<uint8_t> file(text.begin(), text.end());
        VoiceData voice;
        const char* error = nullptr;
        ASSERT_TRUE(voice.ReadFile(file, &error)) << error;
        EXPECT_EQ(voice.mMode, c.mMode);
        EXPECT_EQ(voice.mbEncrypted, c.mbEncipher);
        EXPECT_FLOAT_EQ(voice.mLength, 1.5f);
        std::vector<int16_t> samples;
        ASSERT_TRUE(voice.Decode(samples, &error)) << error;
        // The stored length must match 1.5, but the decoded sound may differ by 20 milliseconds,
        // which is 160 samples at 8000 and 320 at 16000.
        EXPECT_NEAR(double(samples.size()) / c.mRate, 1.5, 0.020);
    }
}

TEST(VoiceFileTool, OtherWavesFail) {
    struct Case {
        const char* mpWhat;
        std::string mFile;
    };
    // Each of the first two waves has one thing wrong: the first is mono at an unsupported rate,
    // the second has a rate the test above accepts but two channels.
    const Case cases[] = {{"a rate of 22050", ToneWave(22050, 1, 2000)},
                          {"stereo", ToneWave(16000, 2, 2000)},
                          {"not a wave", "RIFF...."}};
    for (const Case& c : cases) {
        cvtest::TempDir temp;
        const std::string source = temp.WriteFile("line.wav", c.mFile);
        PackToolOutput output;
        EXPECT_EQ(RunPackTool({"vox", source, temp.Path() + "/line.vox"}, output), ePackTool_Failed)
            << c.mpWhat;
        EXPECT_NE(output.mErr.find("line.wav: "), std::string::npos) << c.mpWhat << output.mErr;
        EXPECT_FALSE(std::filesystem::exists(temp.Path() + "/line.vox")) << c.mpWhat;
    }
    PackToolOutput output;
    // An unknown option is bad usage, a different result from a wave that cannot be converted. The
    // test makes no a.wav, so the arguments must be refused before the source is looked for.
    EXPECT_EQ(RunPackTool({"vox", "--chunked", "a.wav", "b.vox"}, output), ePackTool_BadUsage);
}
