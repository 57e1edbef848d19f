// What the demo games' boot tests share: the built engine started on a game folder with its own user
// folders, its console read back, and checks of console lines in order.
#pragma once
#include "platform/Process.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPaths.h"
#include "tools/PackTool.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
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
};

// Starts the engine on the game folder with the options (a frame cap among them when the run is to end
// at one), save and settings folders below `user`, and the single-instance lock there too (the user's
// own folders are never touched); its console goes to user's "console.txt".
inline bool StartEngine(platform::ChildProcess& child, const std::string& game, const cvtest::TempDir& user,
                        const std::vector<std::string>& options,
                        const platform::ChildProcess::Environment& extraEnv) {
    // The shell sends the engine's stderr to the file and then becomes the engine.
    std::vector<std::string> args = {"-c", "exec \"$0\" \"$@\" 2>\"$CV_TEST_CONSOLE\"",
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

// Runs the engine (headless unless the options say otherwise) on the game folder with the frame cap and
// waits for its end.
inline EngineRun RunEngine(const std::string& game, int frames, const cvtest::TempDir& user,
                           uint32_t waitMilliseconds = kRunMilliseconds,
                           const std::vector<std::string>& options = {"--headless"},
                           const platform::ChildProcess::Environment& extraEnv = {}) {
    std::vector<std::string> capped = options;
    capped.insert(capped.end(), {"--frames", std::to_string(frames)});
    EngineRun run;
    platform::ChildProcess child;
    if (!StartEngine(child, game, user, capped, extraEnv))
        return run;
    if (!child.Wait(waitMilliseconds, run.mExitCode))
        run.mExitCode = -2; // still running: the destructor ends it
    run.mConsole = user.ReadFile("console.txt");
    return run;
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
    // folder (WithCaptures).
    explicit SharedEngineRun(const std::string& game,
                             const platform::ChildProcess::Environment& extraEnv = {},
                             const std::vector<std::string>& options = {"--headless"}, bool captures = false)
        : mGameBefore(Snapshot(game)), mRun(RunEngine(game, kNoFrameCap, mUser, kRunMilliseconds, options,
                                                      captures ? WithCaptures(mUser, extraEnv) : extraEnv)) {}
    SharedEngineRun(const SharedEngineRun&) = delete;
    SharedEngineRun& operator=(const SharedEngineRun&) = delete;

    cvtest::TempDir mUser;
    FolderSnapshot mGameBefore;
    EngineRun mRun;
};

} // namespace demotest
