// Web addresses: the desktop opener passes the address as one argument, never through a shell; the
// headless opener records.
#include "platform/UrlOpener.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace {
// Waits up to 10 s for a file the opener's program writes.
bool WaitForFile(const std::string& path) {
    for (int i = 0; i < 1000; ++i) {
        if (std::filesystem::exists(path))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}
} // namespace

// A shell would run the "touch" hidden in the address; the program sees it as one plain argument.
TEST(PlatformUrlOpener, DesktopOpenerPassesOneArgument) {
    cvtest::TempDir temp;
    const std::string program = temp.WriteFile(
        "opener",
        "#!/bin/sh\nd=$(dirname \"$0\")\nprintf '%s\\n' \"$#\" \"$1\" > \"$d/args.tmp\"\nmv \"$d/args.tmp\" "
        "\"$d/args.txt\"\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    const std::string address = "https://example.test/a b?x=1;touch " + temp.Path() + "/pwned";
    platform::DesktopUrlOpener opener(program);
    ASSERT_TRUE(opener.Open(address));
    ASSERT_TRUE(WaitForFile(temp.Path() + "/args.txt"));
    EXPECT_EQ(temp.ReadFile("args.txt"), "1\n" + address + "\n");
    EXPECT_FALSE(std::filesystem::exists(temp.Path() + "/pwned"));
}

TEST(PlatformUrlOpener, MissingProgramFails) {
    cvtest::TempDir temp;
    platform::DesktopUrlOpener opener(temp.Path() + "/no-such-opener");
    EXPECT_FALSE(opener.Open("https://example.test/"));
}

TEST(PlatformUrlOpener, HeadlessRecords) {
    platform::HeadlessUrlOpener& opener = platform::GetHeadlessUrlOpener();
    opener.ClearOpened();
    EXPECT_TRUE(opener.Open("https://example.test/one"));
    EXPECT_TRUE(opener.Open("http://example.test/two"));
    EXPECT_EQ(opener.GetOpened(),
              (std::vector<std::string>{"https://example.test/one", "http://example.test/two"}));
    opener.ClearOpened();
}
