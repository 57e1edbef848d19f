// Whole-file reads with a limit and replacements through a temporary file.
#include "platform/WholeFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

// A replacement creates or replaces the file and leaves no temporary file behind; one that cannot be
// made leaves the old file as it was.
TEST(PlatformWholeFile, Replace) {
    cvtest::TempDir temp;
    const std::string path = temp.Path() + "/settings.conf";
    ASSERT_TRUE(platform::ReplaceWholeFile(path, "first\n"));
    EXPECT_EQ(temp.ReadFile("settings.conf"), "first\n");
    ASSERT_TRUE(platform::ReplaceWholeFile(path, std::string("second\0x", 8)));
    EXPECT_EQ(temp.ReadFile("settings.conf"), std::string("second\0x", 8));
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

namespace {

mode_t ModeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// A replaced file keeps its mode, read-only included; a new one gets 0666 under the umask, as any file
// the user makes (a file made owner-only whatever the umask would be unreadable to the user's group).
TEST(PlatformWholeFile, ReplacementModes) {
    cvtest::TempDir temp;
    struct Case {
        const char* name;
        mode_t umask;
        mode_t existing; // 0: no file yet
        mode_t mode;
    };
    const Case cases[] = {
        {"new.conf", 022, 0, 0644},     {"group.conf", 027, 0, 0640},   {"private.conf", 077, 0, 0600},
        {"kept.conf", 022, 0600, 0600}, {"wide.conf", 077, 0664, 0664}, {"readonly.conf", 022, 0444, 0444},
        {"exec.conf", 022, 0750, 0750},
    };
    for (const Case& c : cases) {
        const std::string path = temp.Path() + "/" + c.name;
        if (c.existing) {
            temp.WriteFile(c.name, "old");
            ASSERT_EQ(::chmod(path.c_str(), c.existing), 0);
        }
        const mode_t previous = ::umask(c.umask);
        const bool replaced = platform::ReplaceWholeFile(path, "new");
        ::umask(previous);
        ASSERT_TRUE(replaced) << c.name;
        EXPECT_EQ(temp.ReadFile(c.name), "new") << c.name;
        EXPECT_EQ(ModeOf(path), c.mode) << c.name;
    }
}

// A writer killed half-way (here by the file-size limit, in the middle of its write) leaves its
// temporary file; the next replacement of the same file removes it, so kills never pile leftovers up
// (each killed writer removed its dead predecessor's). A replacement of another file leaves it alone:
// it is not its.
TEST(PlatformWholeFile, KilledWritersLeaveNothingForGood) {
    cvtest::TempDir temp;
    const std::string path = temp.Path() + "/prefs.prop";
    ASSERT_TRUE(platform::ReplaceWholeFile(path, "kept"));
    const std::string big(1 << 20, 'x');
    constexpr int kKills = 3;
    for (int i = 0; i < kKills; ++i) {
        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            const struct rlimit noCore { 0, 0 }, small{4096, 4096};
            ::setrlimit(RLIMIT_CORE, &noCore);
            ::setrlimit(RLIMIT_FSIZE, &small);
            platform::ReplaceWholeFile(path, big);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    }
    EXPECT_EQ(temp.ReadFile("prefs.prop"), "kept");
    EXPECT_EQ(Names(temp.Path()).size(), 2u);

    ASSERT_TRUE(platform::ReplaceWholeFile(temp.Path() + "/other.prop", "other"));
    EXPECT_EQ(Names(temp.Path()).size(), 3u);
    ASSERT_TRUE(platform::ReplaceWholeFile(path, "again"));
    EXPECT_EQ(Names(temp.Path()), (std::vector<std::string>{"other.prop", "prefs.prop"}));
    EXPECT_EQ(temp.ReadFile("prefs.prop"), "again");
}
