// The process entry: one running copy per executable name, a renamed copy unaffected, a killed copy
// not blocking the next start, the frame cap ending the run with 0, and the library probe's box.
#include "app/LaunchOptions.h"
#include "app/ProcessEntry.h"
#include "app/seams/Seams.h"
#include "foundation/Console.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/InstanceLock.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "tests/app/PrefsTestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPaths.h"

#include <csignal>
#include <utility>
#include <gtest/gtest.h>

namespace {

// Generous: the sanitizer build starts slowly on a busy machine.
constexpr uint32_t kStartMilliseconds = 20000;

std::string FileName(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

// Starts a copy that runs until it is killed and waits until it holds its lock. The probe holds the
// lock for a moment each time it looks; a copy that starts in that moment finds the lock held and
// leaves with 0, which is the rule and not a fault, so such a copy is started again. A copy that
// keeps leaving still fails.
bool StartHoldingLock(platform::ChildProcess& child, const std::string& path,
                      const std::vector<std::string>& args, const platform::ChildProcess::Environment& env,
                      const std::string& folder) {
    constexpr int kStarts = 3;
    for (int start = 0; start < kStarts; ++start) {
        if (!child.Start(path, args, env))
            return false;
        for (uint32_t waited = 0; waited < kStartMilliseconds; waited += 10) {
            platform::InstanceLock probe;
            if (probe.Acquire(folder, FileName(path)) == platform::InstanceLockResult::eHeldElsewhere)
                return true;
            probe.Release();
            int code = -1;
            if (child.Wait(0, code)) {
                if (code != 0)
                    return false;
                break;
            }
            platform::SleepMilliseconds(10);
        }
        if (child.IsRunning())
            return false;
    }
    return false;
}

struct EngineCopies {
    cvtest::TempDir mTmp;
    std::string mFirst = mTmp.Path() + "/cvengine-first";
    std::string mRenamed = mTmp.Path() + "/cvengine-renamed";
    // The runtime folder is the temporary one: the user's own is never touched.
    platform::ChildProcess::Environment mEnv{{"XDG_RUNTIME_DIR", mTmp.Path()}};
    std::vector<std::string> mArgs{"--headless",
                                   "--game",
                                   mTmp.Path(),
                                   "--save-folder",
                                   mTmp.Path() + "/save",
                                   "--settings-folder",
                                   mTmp.Path() + "/settings"};

    EngineCopies() {
        // The smallest game: a default pack with no data.
        mTmp.WriteFile("Pack/default/.keep", "");
        EXPECT_TRUE(platform::CopyFile(cvtest::TestPath(CV_ENGINE_EXECUTABLE), mFirst));
        EXPECT_TRUE(platform::CopyFile(cvtest::TestPath(CV_ENGINE_EXECUTABLE), mRenamed));
    }
    std::vector<std::string> WithFrames(const char* frames) const {
        std::vector<std::string> args = mArgs;
        args.insert(args.end(), {"--frames", frames});
        return args;
    }
};

TEST(ProcessEntry, OneRunningCopyPerExecutableName) {
    EngineCopies copies;
    platform::ChildProcess first;
    ASSERT_TRUE(StartHoldingLock(first, copies.mFirst, copies.mArgs, copies.mEnv, copies.mTmp.Path()));

    // A second start of the same file name ends at once with 0 (without a frame cap it would run on),
    // and says why on stderr, whatever the console echo would show otherwise. The shell sends its stderr
    // to a file and then becomes the engine.
    platform::ChildProcess second;
    std::vector<std::string> shellArgs = {"-c", "exec \"$0\" \"$@\" 2>\"$CV_TEST_CONSOLE\"", copies.mFirst};
    shellArgs.insert(shellArgs.end(), copies.mArgs.begin(), copies.mArgs.end());
    platform::ChildProcess::Environment env = copies.mEnv;
    env.push_back({"CV_TEST_CONSOLE", copies.mTmp.Path() + "/second.txt"});
    env.push_back({"CV_CONSOLE_ECHO", ""});
    ASSERT_TRUE(second.Start("/bin/sh", shellArgs, env));
    int code = -1;
    ASSERT_TRUE(second.Wait(kStartMilliseconds, code));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(copies.mTmp.ReadFile("second.txt"),
              "[1 Startup] Another copy of cvengine-first is running: this one ends\n");

    // A copy under another name runs beside it, and a frame cap ends it with 0.
    platform::ChildProcess renamed;
    EXPECT_TRUE(StartHoldingLock(renamed, copies.mRenamed, copies.mArgs, copies.mEnv, copies.mTmp.Path()));
    renamed.Kill();
    platform::ChildProcess capped;
    ASSERT_TRUE(capped.Start(copies.mRenamed, copies.WithFrames("5"), copies.mEnv));
    ASSERT_TRUE(capped.Wait(kStartMilliseconds, code));
    EXPECT_EQ(code, 0);

    // A killed copy leaves no lock behind: the next start of that name runs.
    int firstCode = -1;
    EXPECT_FALSE(first.Wait(0, firstCode)) << "the first copy ended by itself";
    first.Kill();
    platform::ChildProcess next;
    EXPECT_TRUE(StartHoldingLock(next, copies.mFirst, copies.mArgs, copies.mEnv, copies.mTmp.Path()));
    EXPECT_FALSE(next.Wait(0, code)) << "the next start ended at once with " << code;
}

// Waits until a started copy has written the user's preferences, which its first start does once the
// run has begun; false when it ended or never did.
bool WaitForPreferences(platform::ChildProcess& child, const std::string& prefs) {
    for (uint32_t waited = 0; waited < kStartMilliseconds; waited += 10) {
        if (platform::PathExists(prefs))
            return true;
        int code = -1;
        if (child.Wait(0, code))
            return false;
        platform::SleepMilliseconds(10);
    }
    return false;
}

// Ctrl+C, a closing terminal and a logout end the run the way the window's close does: through the
// shutdown, which counts it and writes the preferences (a killed process would lose both). The process
// then ends by that signal, so a shell or a service manager around it tells it from a normal end.
TEST(ProcessEntry, QuitSignalsEndTheRunThroughItsShutdown) {
    // Each signal with the status a shell reports for a process it ended: 128 and its number.
    constexpr std::pair<int, int> kEnds[] = {{SIGINT, 130}, {SIGHUP, 129}, {SIGTERM, 143}};
    for (const auto& [signal, status] : kEnds) {
        SCOPED_TRACE(signal);
        EngineCopies copies;
        const std::string prefs = copies.mTmp.Path() + "/save/prefs.prop";
        platform::ChildProcess child;
        ASSERT_TRUE(child.Start(copies.mFirst, copies.mArgs, copies.mEnv));
        ASSERT_TRUE(WaitForPreferences(child, prefs));
        ASSERT_TRUE(child.SendSignal(signal));
        int code = -1;
        ASSERT_TRUE(child.Wait(kStartMilliseconds, code));
        EXPECT_EQ(code, status);
        const cvtest::PropertySetPtr written = cvtest::ReadPropFile(prefs);
        ASSERT_NE(written, nullptr);
        int32_t shutdowns = 0;
        EXPECT_TRUE(written->GetKeyValue(Symbol("Usage Shutdown Count"), shutdowns));
        EXPECT_EQ(shutdowns, 1);
    }
}

// Started under nohup (the hang-up ignored), the run stays ignoring it; a termination still ends it.
TEST(ProcessEntry, IgnoredHangUpStaysIgnored) {
    EngineCopies copies;
    const std::string prefs = copies.mTmp.Path() + "/save/prefs.prop";
    platform::ChildProcess child;
    std::vector<std::string> shellArgs = {"-c", "trap '' HUP; exec \"$0\" \"$@\"", copies.mFirst};
    shellArgs.insert(shellArgs.end(), copies.mArgs.begin(), copies.mArgs.end());
    ASSERT_TRUE(child.Start("/bin/sh", shellArgs, copies.mEnv));
    ASSERT_TRUE(WaitForPreferences(child, prefs));
    ASSERT_TRUE(child.SendSignal(SIGHUP));
    // Long enough for a handled hang-up's shutdown to end a run of an empty game.
    constexpr uint32_t kIgnoredMilliseconds = 1000;
    int code = -1;
    EXPECT_FALSE(child.Wait(kIgnoredMilliseconds, code)) << "ended with " << code;
    ASSERT_TRUE(child.SendSignal(SIGTERM));
    ASSERT_TRUE(child.Wait(kStartMilliseconds, code));
    // Ended by the termination, as a shell reports it.
    EXPECT_EQ(code, 143);
}

// Unusable options end the executable with 2 and a reason on stderr, before anything starts.
TEST(ProcessEntry, BadOptionsExitWithUsageError) {
    EngineCopies copies;
    platform::ChildProcess child;
    ASSERT_TRUE(child.Start(copies.mFirst, {"--frames", "none"}, copies.mEnv));
    int code = -1;
    ASSERT_TRUE(child.Wait(kStartMilliseconds, code));
    EXPECT_EQ(code, 2);
}

// In this process: a held lock stops the entry before the probe; a failed probe shows the box and
// stops with 0; a lock that cannot be taken at all does not stop the start. None reaches the engine
// (which would end the test process).
TEST(ProcessEntry, StopsEarlyWithZero) {
    cvtest::TempDir tmp;
    static int probes = 0;
    probes = 0;
    gRenderSeams.CanLoadRenderLibrary = [] {
        ++probes;
        return false;
    };
    platform::GetHeadlessMessageBox().ClearShown();
    // Headless: the probe's box must not reach a display the test machine may have.
    LaunchOptions headless;
    headless.mbHeadless = true;

    platform::InstanceLock held;
    ASSERT_EQ(held.Acquire(tmp.Path(), FileName(platform::GetExecutablePath())),
              platform::InstanceLockResult::eAcquired);
    EXPECT_EQ(RunProcess(headless, tmp.Path()), 0);
    EXPECT_EQ(probes, 0);
    EXPECT_TRUE(platform::GetHeadlessMessageBox().GetShown().empty());

    held.Release();
    EXPECT_EQ(RunProcess(headless, tmp.Path()), 0);
    EXPECT_EQ(probes, 1);
    const auto shown = platform::GetHeadlessMessageBox().GetShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].mCaption, "Corvalen Games");
    EXPECT_EQ(shown[0].mText, "Please install Direct3D.\n");

    // Without a folder to lock in (no private runtime folder) nothing is known about other copies:
    // the entry goes on to the probe rather than refuse to start.
    EXPECT_EQ(RunProcess(headless, ""), 0);
    EXPECT_EQ(probes, 2);
    ResetAllSeams();
    // The entry made the terminal echo the game maker's lines; this process's other tests echo nothing.
    ConsoleBase::SetEchoFilter(nullptr);
}

} // namespace
