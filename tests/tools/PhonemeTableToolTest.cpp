// cvpack's ptable command: a phoneme table from text, written as the engine's ".ptable" file that reads
// back with its entries beside the twelve default phonemes; faulty lines fail with their line number.
#include "tools/PackTool.h"

#include "anim/behave/PhonemeTable.h"
#include "object/ObjCacheManager.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "tests/object/StreamTestSupport.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Turns the file's text into bytes and reads them into the table through its class description;
// false means that the file could not be read back.
bool ReadPhonemeTableFile(const std::string& file, PhonemeTable& table) {
    return cvtest::ReadDescribed(std::vector<uint8_t>(file.begin(), file.end()), table);
}

} // namespace

TEST(PhonemeTableTool, TextBecomesTheTableFile) {
    // Both tests register the descriptions themselves, so either can run alone or after the other.
    RegisterMetaClassDescriptions();
    ObjCacheManager cache;
    cvtest::TempDir temp;
    // Covers a line without a priority, a lower-case phoneme on a line that ends in a carriage
    // return and line feed, and a phoneme outside the default set.
    const std::string source = temp.WriteFile("mouth.txt", "# the hero's mouth\n"
                                                           "phoneme AA mouth_open.anm\n"
                                                           "phoneme mm mouth_shut.chore -2\r\n"
                                                           "phoneme WQ mouth_round.anm 5\n");
    PackToolOutput output;
    ASSERT_EQ(RunPackTool({"ptable", source, temp.Path() + "/hero.ptable"}, output), ePackTool_Done)
        << output.mErr;
    // Three lines give 13 phonemes and not 15: AA and MM take the place of defaults, so WQ alone
    // adds to the twelve.
    EXPECT_NE(output.mOut.find("hero.ptable (13 phonemes)"), std::string::npos) << output.mOut;
    PhonemeTable table;
    ASSERT_TRUE(ReadPhonemeTableFile(temp.ReadFile("hero.ptable"), table));
    // The text has no name line, so the table is named after the target file.
    EXPECT_STREQ(table.mName.c_str(), "hero.ptable");
    EXPECT_EQ(table.mAnimations.size(), 13u);
    EXPECT_STREQ(table.mAnimations[Symbol("AA")].mAnimation.mhAnim.GetObjectName().c_str(), "mouth_open.anm");
    EXPECT_STREQ(table.mAnimations[Symbol("MM")].mAnimation.mhChore.GetObjectName().c_str(),
                 "mouth_shut.chore");
    // The carriage return after -2 must not spoil the number.
    EXPECT_EQ(table.mAnimations[Symbol("MM")].mRelativePriority, -2);
    // Given as WQ and looked up as wq: letter case does not matter in phoneme names.
    EXPECT_EQ(table.mAnimations[Symbol("wq")].mRelativePriority, 5);
    EXPECT_TRUE(table.GetEntryName(Symbol("Default")).empty());
}

TEST(PhonemeTableTool, FaultyLinesFailWithTheirNumber) {
    RegisterMetaClassDescriptions();
    ObjCacheManager cache;
    cvtest::TempDir temp;
    const std::pair<const char*, const char*> cases[] = {
        {"name t.ptable\nphoneme AA a.anm\nphoneme aa b.anm\n", ":3: the phoneme aa is given twice"},
        {"phoneme AA a.anm high\n", ":1: the relative priority is not a whole number"},
        {"phoneme AA\n", ":1: not \"phoneme"},
    };
    for (const auto& [text, reason] : cases) {
        const std::string source = temp.WriteFile("bad.txt", text);
        PackToolOutput output;
        EXPECT_EQ(RunPackTool({"ptable", source, temp.Path() + "/bad.ptable"}, output), ePackTool_Failed)
            << text;
        EXPECT_NE(output.mErr.find(reason), std::string::npos) << output.mErr;
        EXPECT_FALSE(std::filesystem::exists(temp.Path() + "/bad.ptable")) << text;
    }
}
