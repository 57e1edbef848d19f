// The process and its children: executable path, start folder, exit codes of children, environment
// passed on, their processor time, a killed child reaped, detached programs and the PATH lookup, and the
// end of the process with its streams written out.
#include "platform/Process.h"

#include "tests/support/TempDir.h"

#include "platform/FileSystem.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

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

// A detached program runs in the folder given, in a session of its own, with its arguments as they are
// (no shell reads them); nobody waits for it, so the test reads what it wrote once it appears.
TEST(Process, DetachedProgramRunsInItsFolder) {
    cvtest::TempDir temp;
    const std::string script = temp.WriteFile(
        "bin/report.sh",
        "#!/bin/sh\n"
        "{ pwd; echo \"$1|$2\"; read -r a b c d e sid rest < /proc/$$/stat; echo $sid; } > out.tmp\n"
        "mv out.tmp out.txt\n");
    chmod(script.c_str(), 0755);
    std::string error;
    ASSERT_TRUE(platform::StartDetached("./report.sh", {"a b", "$HOME"}, temp.Path() + "/bin", error))
        << error;
    std::string text;
    for (int attempt = 0; attempt < 1000 && text.empty(); ++attempt) {
        std::ifstream in(temp.Path() + "/bin/out.txt");
        std::getline(in, text, '\0');
        if (text.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::istringstream lines(text);
    std::string folder, arguments, session;
    std::getline(lines, folder);
    std::getline(lines, arguments);
    std::getline(lines, session);
    EXPECT_EQ(folder, platform::RealPath(temp.Path() + "/bin"));
    EXPECT_EQ(arguments, "a b|$HOME");
    EXPECT_NE(std::stol(session.empty() ? "0" : session), long(getsid(0)));

    EXPECT_FALSE(platform::StartDetached("./missing.sh", {}, temp.Path() + "/bin", error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(platform::StartDetached("./report.sh", {}, temp.Path() + "/no_folder", error));
    EXPECT_FALSE(platform::StartDetached("cvengine_no_such_program_on_the_path", {}, std::string(), error));
}

// The first executable file of the name along the PATH; names with a folder part are not looked up.
TEST(Process, ProgramsOnThePath) {
    cvtest::TempDir temp;
    chmod(temp.WriteFile("second/tool", "#!/bin/sh\n").c_str(), 0755);
    temp.WriteFile("first/tool", "not executable");
    chmod(temp.WriteFile("first/other", "#!/bin/sh\n").c_str(), 0755);
    const char* const saved = std::getenv("PATH");
    const std::string savedPath = saved ? saved : "";
    setenv("PATH", (temp.Path() + "/first:" + temp.Path() + "/second").c_str(), 1);
    EXPECT_EQ(platform::FindProgramOnPath("tool"), temp.Path() + "/second/tool");
    EXPECT_EQ(platform::FindProgramOnPath("other"), temp.Path() + "/first/other");
    EXPECT_EQ(platform::FindProgramOnPath("missing"), "");
    EXPECT_EQ(platform::FindProgramOnPath("second/tool"), "");
    EXPECT_EQ(platform::FindProgramOnPath(""), "");
    setenv("PATH", savedPath.c_str(), 1);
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
