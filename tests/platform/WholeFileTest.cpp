// Whole-file reads with a limit and replacements through a temporary file.
#include "platform/WholeFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using platform::ReadWholeFileResult;

// Each outcome of a read; a failed or refused read leaves nothing in the output.
TEST(PlatformWholeFile, ReadOutcomes) {
    cvtest::TempDir temp;
    temp.WriteFile("four.txt", "abcd");
    temp.WriteFile("folder/inside.txt", "x");
    struct Case {
        std::string mPath;
        size_t mLimit;
        ReadWholeFileResult mResult;
        std::string mText;
    };
    const Case cases[] = {
        {"/four.txt", 4, ReadWholeFileResult::eRead, "abcd"},
        {"/four.txt", 3, ReadWholeFileResult::eTooLarge, ""},
        {"/missing.txt", 100, ReadWholeFileResult::eMissing, ""},
        {"/four.txt/below", 100, ReadWholeFileResult::eMissing, ""},
        {"/folder", 100, ReadWholeFileResult::eFailed, ""},
    };
    for (const Case& c : cases) {
        std::string out = "stale";
        EXPECT_EQ(platform::ReadWholeFile(temp.Path() + c.mPath, c.mLimit, out), c.mResult) << c.mPath;
        EXPECT_EQ(out, c.mText) << c.mPath;
    }
}

// Files under /proc report a size of 0 and still read to their end.
TEST(PlatformWholeFile, ReadsFilesThatReportNoSize) {
    std::string status;
    ASSERT_EQ(platform::ReadWholeFile("/proc/self/status", 1 << 20, status), ReadWholeFileResult::eRead);
    EXPECT_NE(status.find("Pid:"), std::string::npos);
}

// A replacement creates or replaces the file, owner-only, and leaves no temporary file behind; one
// that cannot be made leaves the old file as it was.
TEST(PlatformWholeFile, Replace) {
    cvtest::TempDir temp;
    const std::string path = temp.Path() + "/settings.conf";
    ASSERT_TRUE(platform::ReplaceWholeFile(path, "first\n"));
    EXPECT_EQ(temp.ReadFile("settings.conf"), "first\n");
    ASSERT_TRUE(platform::ReplaceWholeFile(path, std::string("second\0x", 8)));
    EXPECT_EQ(temp.ReadFile("settings.conf"), std::string("second\0x", 8));
    const auto perms = std::filesystem::status(path).permissions();
    EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(temp.Path())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1);

    EXPECT_FALSE(platform::ReplaceWholeFile(temp.Path() + "/no/such/folder/file", "x"));
    std::filesystem::create_directory(temp.Path() + "/taken");
    EXPECT_FALSE(platform::ReplaceWholeFile(temp.Path() + "/taken", "x"));
    EXPECT_TRUE(std::filesystem::is_directory(temp.Path() + "/taken"));
    entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(temp.Path())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 2);
}
