// cvpack's wav command: a sound described as text becomes a wave file the engine's reader takes, at the
// rate and length the text gives; a wrong line fails with its number and writes nothing.
#include "audio/WaveFormat.h"
#include "tests/support/TempDir.h"
#include "tools/PackTool.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(SoundFileTool, TextBecomesAWaveFile) {
    cvtest::TempDir temp;
    // The two sounds start together instead of following each other: the file checked below lasts
    // 0.2 seconds, the length of the noise, and not the 0.3 that both lengths add up to.
    const std::string source = temp.WriteFile("step.txt", "# a footstep\n"
                                                          "rate 11025\n"
                                                          "noise 0.2 0.5 30\n"
                                                          "tone 0.1 90 0.6 25\n");
    PackToolOutput output;
    ASSERT_EQ(RunPackTool({"wav", source, temp.Path() + "/step.wav"}, output), ePackTool_Done) << output.mErr;
    const std::string file = temp.ReadFile("step.wav");
    WaveFileInfo info;
    const char* error = nullptr;
    ASSERT_TRUE(ParseWaveFile(reinterpret_cast<const uint8_t*>(file.data()), file.size(), info, &error))
        << error;
    EXPECT_EQ(info.mFormat, WaveFormat::MakePcm(1, 11025, 16));
    // At 11025 frames a second, 0.2 seconds is 2205 frames, and the tolerance of a millisecond
    // allows about 11 frames either way.
    EXPECT_NEAR(info.mFormat.GetLength(info.mDataSize), 0.2f, 1e-3f);
    // Something is heard: the noise starts at half scale.
    std::vector<int16_t> samples;
    ASSERT_TRUE(DecodePcmSamples(info.mFormat,
                                 reinterpret_cast<const uint8_t*>(file.data()) + info.mDataOffset,
                                 info.mDataSize, samples));
    int peak = 0;
    for (const int16_t s : samples)
        peak = std::max(peak, std::abs(int(s)));
    // Half scale is about 16384, so a limit of 8000 leaves room for noise values that fall short
    // of it, yet still fails on silence.
    EXPECT_GT(peak, 8000);
}

TEST(SoundFileTool, MistakesFailWithTheirLine) {
    struct Case {
        const char* text;
        const char* line;
    };
    // In order: a rate too low, a tone lacking its fourth number, a noise of no length, a tone
    // with 2 where the good text has 0.6, an unknown word, and a text without sounds, whose error
    // has no line to name. The third case has a good first line, so its error must say 2.
    const Case cases[] = {
        {"rate 10\ntone 1 440 0.5 0\n", ":1:"}, {"tone 1 440 0.5\n", ":1:"},
        {"rate 8000\nnoise 0 0.5 0\n", ":2:"},  {"tone 1 440 2 0\n", ":1:"},
        {"hum 1 440 0.5 0\n", ":1:"},           {"# only a comment\n", "no tone or noise"},
    };
    for (const Case& c : cases) {
        cvtest::TempDir temp;
        const std::string source = temp.WriteFile("bad.txt", c.text);
        PackToolOutput output;
        EXPECT_EQ(RunPackTool({"wav", source, temp.Path() + "/bad.wav"}, output), ePackTool_Failed) << c.text;
        // The colons on both sides keep ":1:" from matching a line such as 11.
        EXPECT_NE(output.mErr.find(c.line), std::string::npos) << c.text << output.mErr;
        EXPECT_FALSE(std::filesystem::exists(temp.Path() + "/bad.wav")) << c.text;
    }
}
