// What the demo games' boot tests share: the built engine started on a game folder with its own user
// folders, its console read back, and checks of console lines in order.
#pragma once
#include "platform/Process.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPaths.h"
#include "tools/PackTool.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace demotest {

// Generous: the sanitizer build starts slowly on a busy machine.
inline constexpr uint32_t kRunMilliseconds = 120000;
// The demo ends the run itself once its story is told; a run that asks for no frame cap gets one it never
// reaches. Every headless frame plays 1/60 s of the game, so a cap counts frames of the game (60 a second
// of it) whatever the machine's speed. How long a run that ends itself may take at most: the demo's own
// end comes within seconds even in the sanitizer build.
inline constexpr int kNoFrameCap = 2147483647;
inline constexpr uint32_t kOwnEndMilliseconds = 60000;

// The user's own preferences, made by cvpack's property writer from "<type> <key> = <value>" lines into
// the save folder below `user`, where a run started by StartEngine finds them.
inline ::testing::AssertionResult MakeUserPreferences(const cvtest::TempDir& user, const std::string& lines) {
    const std::string text = user.WriteFile("user_prefs.txt", lines);
    std::filesystem::create_directories(user.Path() + "/save");
    PackToolOutput output;
    if (MakePropertyFile(text, user.Path() + "/save/prefs.prop", output) != ePackTool_Done)
        return ::testing::AssertionFailure() << output.mErr;
    return ::testing::AssertionSuccess();
}

struct EngineRun {
    int mExitCode = -1;
    std::string mConsole; // the engine's console lines, as echoed to stderr
    // Empty for a run that ended. For one given up while it still ran (exit code -2): how long it had
    // run, how long its console had stood still and the processor time it had used, which tell a slow
    // run (its console still growing) from a stalled one, and a stall that blocks from one that spins.
    std::string mGivenUp;
};

// What a failed case shows of a run: why it was given up, if it was, then its console.
inline std::string Described(const EngineRun& run) {
    return run.mGivenUp.empty() ? run.mConsole : run.mGivenUp + "\n" + run.mConsole;
}

// How far below the other runs' priority a run goes whose result does not hang on the processor time it
// gets, beside a window run whose does (a window starved of the processor plays fewer, longer frames of
// the wall clock's time): a headless run of frames of a fixed time, or one in real time, which draws as
// many frames as it can and plays on what the others leave, its frames still far shorter than the
// longest frame the clock plays in full (0.2 s). Measured under the sanitizers, a real-time run beside two
// headless boots on two cores: 8 processor-seconds instead of 12, its story 28 s of the wall clock
// instead of 23.
inline constexpr int kWallClockRunNiceness = 10;

// Starts the engine on the game folder with the options (a frame cap among them when the run is to end
// at one), save and settings folders below `user`, and the single-instance lock there too (the user's
// own folders are never touched); its console goes to user's "console.txt". `niceness`: how far below
// this process's priority the engine runs (0: at the same).
inline bool StartEngine(platform::ChildProcess& child, const std::string& game, const cvtest::TempDir& user,
                        const std::vector<std::string>& options,
                        const platform::ChildProcess::Environment& extraEnv, int niceness = 0) {
    // The shell sends the engine's stderr to the file and then becomes the engine (through nice when the
    // run goes lower).
    const std::string lower = niceness > 0 ? "nice -n " + std::to_string(niceness) + " " : std::string();
    std::vector<std::string> args = {"-c", "exec " + lower + "\"$0\" \"$@\" 2>\"$CV_TEST_CONSOLE\"",
                                     cvtest::TestPath(CV_ENGINE_EXECUTABLE)};
    args.insert(args.end(), options.begin(), options.end());
    const std::vector<std::string> common = {"--game",
                                             game,
                                             "--save-folder",
                                             user.Path() + "/save",
                                             "--settings-folder",
                                             user.Path() + "/settings"};
    args.insert(args.end(), common.begin(), common.end());
    platform::ChildProcess::Environment env = {{"CV_TEST_CONSOLE", user.Path() + "/console.txt"},
                                               {"CV_CONSOLE_ECHO", "1"},
                                               {"XDG_RUNTIME_DIR", user.Path()}};
    // A variable given again replaces the default.
    for (const auto& variable : extraEnv) {
        const auto same = std::find_if(env.begin(), env.end(),
                                       [&variable](const auto& e) { return e.first == variable.first; });
        if (same != env.end())
            same->second = variable.second;
        else
            env.push_back(variable);
    }
    return child.Start("/bin/sh", args, env);
}

// A run whose length follows the wall clock and the processor time it gets (a story played at the
// clock's pace, drawn by the software driver in a window) has no fair fixed wait: on a machine busy with
// a build its frames grow long, and a slow run is not a broken one. Such a run is waited for as long as
// its console keeps growing, and given up once it has stood still this long: the longest silence of the
// demo's healthy story is the stroll of 120 frames (5-18 s measured on two cores busy with the sanitizer
// suite), so this allows frames of half a second there, and a run that stalls is given up within it. The
// most such a run may take all told bounds one that keeps printing without ever ending.
inline constexpr uint32_t kStillConsoleMilliseconds = 60000;
inline constexpr uint32_t kGrowingRunMilliseconds = 600000;

// One run for RunEnginesAtOnce: the game folder, the frame cap, the run's own user folder, how long it may
// take from the start at most, its options (headless unless they say otherwise), environment and
// niceness (StartEngine), and how long its console may stand still before the run is given up (0: the
// run is waited for its whole time, however its console grows).
struct EngineRunRequest {
    EngineRunRequest(std::string game, int frames, const cvtest::TempDir& user,
                     uint32_t waitMilliseconds = kRunMilliseconds,
                     std::vector<std::string> options = {"--headless"},
                     platform::ChildProcess::Environment env = {}, int niceness = 0,
                     uint32_t stillMilliseconds = 0)
        : mGame(std::move(game)), mFrames(frames), mpUser(&user), mWaitMilliseconds(waitMilliseconds),
          mOptions(std::move(options)), mEnv(std::move(env)), mNiceness(niceness),
          mStillMilliseconds(stillMilliseconds) {}

    std::string mGame;
    int mFrames;
    const cvtest::TempDir* mpUser;
    uint32_t mWaitMilliseconds;
    std::vector<std::string> mOptions;
    platform::ChildProcess::Environment mEnv;
    int mNiceness;
    uint32_t mStillMilliseconds;
};

// How often a wait looks at its runs and their consoles.
inline constexpr uint32_t kRunPollMilliseconds = 100;

// The length of a run's console so far (0 before it has one).
inline uintmax_t ConsoleLength(const cvtest::TempDir& user) {
    std::error_code error;
    const uintmax_t length = std::filesystem::file_size(user.Path() + "/console.txt", error);
    return error ? 0 : length;
}

// Whether a running engine has shown progress lately: a run that adds console lines is getting on,
// however slowly.
class ConsoleProgress {
public:
    using Clock = std::chrono::steady_clock;
    ConsoleProgress(const cvtest::TempDir& user, Clock::time_point start)
        : mpUser(&user), mStart(start), mLastGrowth(start) {}

    // Looks at the console now; the milliseconds it has stood still since it last grew.
    uint64_t StillMilliseconds(Clock::time_point now) {
        const uintmax_t length = ConsoleLength(*mpUser);
        if (length != mLength) {
            mLength = length;
            mLastGrowth = now;
        }
        return Milliseconds(now - mLastGrowth);
    }
    uint64_t RanMilliseconds(Clock::time_point now) const { return Milliseconds(now - mStart); }

private:
    static uint64_t Milliseconds(Clock::duration d) {
        return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
    }
    const cvtest::TempDir* mpUser;
    Clock::time_point mStart;
    Clock::time_point mLastGrowth;
    uintmax_t mLength = 0;
};

// Why a run still going was given up, for EngineRun::mGivenUp.
inline std::string GivenUpNote(uint64_t ranMilliseconds, uint64_t stillMilliseconds,
                               double processorSeconds) {
    constexpr double kMillisecondsPerSecond = 1000.0;
    char note[160];
    std::snprintf(note, sizeof note,
                  "given up still running after %.1f s, its console unchanged for the last %.1f s, having "
                  "used %.1f processor-seconds",
                  double(ranMilliseconds) / kMillisecondsPerSecond,
                  double(stillMilliseconds) / kMillisecondsPerSecond, processorSeconds);
    return note;
}

// Starts every run at once and waits for all of them: the boots of one case that do not depend on each
// other share the machine's cores instead of waiting their turn (a boot costs seconds of processor time
// under the sanitizers, and a window run also holds its splash screen for seconds of the wall clock).
// Each user folder must be a run's own: the single-instance lock lies there too.
inline std::vector<EngineRun> RunEnginesAtOnce(const std::vector<EngineRunRequest>& requests) {
    std::vector<EngineRun> runs(requests.size());
    // A child process cannot move: each stays where it was made until its run is read.
    std::vector<std::unique_ptr<platform::ChildProcess>> children;
    for (const EngineRunRequest& request : requests) {
        std::vector<std::string> capped = request.mOptions;
        capped.insert(capped.end(), {"--frames", std::to_string(request.mFrames)});
        children.push_back(std::make_unique<platform::ChildProcess>());
        if (!StartEngine(*children.back(), request.mGame, *request.mpUser, capped, request.mEnv,
                         request.mNiceness))
            children.back().reset();
    }
    const auto start = ConsoleProgress::Clock::now();
    std::vector<ConsoleProgress> progress;
    size_t running = 0;
    for (size_t i = 0; i < requests.size(); ++i) {
        progress.emplace_back(*requests[i].mpUser, start);
        running += children[i] ? 1 : 0;
    }
    while (running > 0) {
        for (size_t i = 0; i < requests.size(); ++i) {
            platform::ChildProcess* const child = children[i].get();
            if (!child || !child->IsRunning())
                continue;
            // A child that cannot be waited for any more is not waited for again either.
            if (child->Wait(0, runs[i].mExitCode) || !child->IsRunning()) {
                --running;
                continue;
            }
            const auto now = ConsoleProgress::Clock::now();
            const uint64_t still = progress[i].StillMilliseconds(now);
            const uint64_t ran = progress[i].RanMilliseconds(now);
            const uint32_t stillAllowed = requests[i].mStillMilliseconds;
            if (ran < requests[i].mWaitMilliseconds && (stillAllowed == 0 || still < stillAllowed))
                continue;
            child->Kill();
            runs[i].mExitCode = -2; // still running
            runs[i].mGivenUp = GivenUpNote(ran, still, child->GetProcessorSeconds());
            --running;
        }
        if (running > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(kRunPollMilliseconds));
    }
    for (size_t i = 0; i < requests.size(); ++i)
        if (children[i])
            runs[i].mConsole = requests[i].mpUser->ReadFile("console.txt");
    return runs;
}

// Runs the engine (headless unless the options say otherwise) on the game folder with the frame cap and
// waits for its end.
inline EngineRun RunEngine(const std::string& game, int frames, const cvtest::TempDir& user,
                           uint32_t waitMilliseconds = kRunMilliseconds,
                           const std::vector<std::string>& options = {"--headless"},
                           const platform::ChildProcess::Environment& extraEnv = {}) {
    return RunEnginesAtOnce({{game, frames, user, waitMilliseconds, options, extraEnv}}).front();
}

// True when every line appears in the text, each after the one before it.
inline ::testing::AssertionResult InOrder(const std::string& text, const std::vector<std::string>& lines) {
    size_t at = 0;
    for (const std::string& line : lines) {
        const size_t found = text.find(line, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "\"" << line << "\" missing or out of order in:\n"
                                                 << text;
        at = found + line.size();
    }
    return ::testing::AssertionSuccess();
}

inline bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The whole console line that holds the part (empty when none does).
inline std::string LineWith(const std::string& text, const std::string& part) {
    const size_t found = text.find(part);
    if (found == std::string::npos)
        return std::string();
    const size_t begin = text.rfind('\n', found);
    const size_t start = begin == std::string::npos ? 0 : begin + 1;
    return text.substr(start, text.find('\n', found) - start);
}

// Every file below a folder with its size and time, to see that a run wrote nothing there.
using FolderSnapshot = std::map<std::string, std::pair<uintmax_t, std::filesystem::file_time_type>>;
inline FolderSnapshot Snapshot(const std::string& folder) {
    FolderSnapshot files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        files[e.path().string()] = {e.is_regular_file() ? e.file_size() : 0, e.last_write_time()};
    return files;
}

// The environment with CV_CAPTURE_FOLDER set to the user folder's "captures", made here: the run's
// "ScreenShot" calls write their pictures and draw lists there.
inline platform::ChildProcess::Environment WithCaptures(const cvtest::TempDir& user,
                                                        platform::ChildProcess::Environment env = {}) {
    std::filesystem::create_directories(user.Path() + "/captures");
    env.push_back({"CV_CAPTURE_FOLDER", user.Path() + "/captures"});
    return env;
}

// One run of a game to its own end that the cases of a suite share, each checking its own lines of the
// one console (and, for a run that takes pictures, its own pictures): a boot costs seconds (many more
// under the sanitizers, a story drawn by OpenGL on the software driver most), and these cases all start
// the same run and change nothing of it. A case keeps a run of its own when it changes the run (its
// user's preferences or files, options, environment, a frame cap) or needs a second one. Kept in a
// function-local static, so the first case of the process that asks makes it; its user folder lives as
// long as the process, and the game folder is noted before the run for a case to see that the run left
// it as it was. The wait is the longest any of the sharing cases had.
struct SharedEngineRun {
    // Headless unless the options say otherwise; `captures`: the run takes its pictures into the user
    // folder (WithCaptures); `preferences`: the user's own, as MakeUserPreferences takes them (none when
    // empty).
    explicit SharedEngineRun(const std::string& game,
                             const platform::ChildProcess::Environment& extraEnv = {},
                             const std::vector<std::string>& options = {"--headless"}, bool captures = false,
                             const std::string& preferences = std::string())
        : mPreferencesMade(preferences.empty() ? ::testing::AssertionSuccess()
                                               : MakeUserPreferences(mUser, preferences)),
          mGameBefore(Snapshot(game)), mRun(RunEngine(game, kNoFrameCap, mUser, kRunMilliseconds, options,
                                                      captures ? WithCaptures(mUser, extraEnv) : extraEnv)) {}
    SharedEngineRun(const SharedEngineRun&) = delete;
    SharedEngineRun& operator=(const SharedEngineRun&) = delete;

    cvtest::TempDir mUser;
    // Made before the run; a case asserts it before reading the run.
    ::testing::AssertionResult mPreferencesMade;
    FolderSnapshot mGameBefore;
    EngineRun mRun;
};

} // namespace demotest
