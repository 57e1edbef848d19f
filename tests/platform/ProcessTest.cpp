// The process and its children: executable path, start folder, exit codes of children, environment
// passed on, their processor time, a killed child reaped, and the end of the process with its streams
// written out.
#include "platform/Process.h"

#include "tests/support/TempDir.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace {

TEST(Process, ExecutableAndFolder) {
    const std::string exe = platform::GetExecutablePath();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(exe[0], '/');
    EXPECT_NE(exe.find("cv_test_"), std::string::npos);
    const std::string folder = platform::GetCurrentFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder[0], '/');
}

TEST(Process, ChildExitCodesAndEnvironment) {
    struct Case {
        std::string mScript;
        int mCode;
    };
    const Case cases[] = {
        {"exit 0", 0},
        {"exit 7", 7},
        {"test \"$CV_PROCESS_TEST\" = passed", 0},
        {"kill -9 $$", 128 + 9},
    };
    for (const Case& c : cases) {
        platform::ChildProcess child;
        ASSERT_TRUE(child.Start("/bin/sh", {"-c", c.mScript}, {{"CV_PROCESS_TEST", "passed"}}));
        int code = -1;
        ASSERT_TRUE(child.Wait(10000, code)) << c.mScript;
        EXPECT_EQ(code, c.mCode) << c.mScript;
        EXPECT_FALSE(child.IsRunning());
    }
}

// A child's processor time is known once it ended: a child that spins for a while used some, one that
// only slept used next to none (a wall-clock time taken for it would show the sleep).
TEST(Process, ChildProcessorTime) {
    platform::ChildProcess spinner;
    ASSERT_TRUE(spinner.Start("/bin/sh", {"-c", "i=0; while [ $i -lt 200000 ]; do i=$((i+1)); done"}));
    EXPECT_EQ(spinner.GetProcessorSeconds(), 0.0);
    int code = -1;
    ASSERT_TRUE(spinner.Wait(60000, code));
    EXPECT_GT(spinner.GetProcessorSeconds(), 0.0);

    platform::ChildProcess sleeper;
    ASSERT_TRUE(sleeper.Start("/bin/sh", {"-c", "exec sleep 0.5"}));
    ASSERT_TRUE(sleeper.Wait(60000, code));
    EXPECT_LT(sleeper.GetProcessorSeconds(), 0.25);
}

// The shell replaces itself with the sleep: a shell that forked it would leave the sleep running after
// the kill, an orphan holding the test's output open for its 30 s (the test run waits for it).
TEST(Process, KillEndsARunningChild) {
    platform::ChildProcess child;
    ASSERT_TRUE(child.Start("/bin/sh", {"-c", "exec sleep 30"}));
    int code = -1;
    EXPECT_FALSE(child.Wait(20, code));
    EXPECT_TRUE(child.IsRunning());
    child.Kill();
    EXPECT_FALSE(child.IsRunning());
    EXPECT_FALSE(child.Start("/nonexistent/program", {}) && child.Wait(10000, code) && code == 0);
}

// The process's end skips exit-time destructors but not the C streams' buffers: whatever the engine
// wrote to a buffered stream before it ended is written out.
TEST(ProcessDeathTest, EndProcessFlushesBufferedStreams) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static char buffer[4096];
            std::setvbuf(stderr, buffer, _IOFBF, sizeof(buffer));
            std::fputs("the last line before the end\n", stderr);
            platform::EndProcess(3);
        },
        ::testing::ExitedWithCode(3), "the last line before the end");
}

} // namespace
