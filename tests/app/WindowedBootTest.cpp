// The engine boots a game folder in a window through SDL2's offscreen driver (no display needed) and
// headless, and says the same on its console either way, but for the start-up line that says which.
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace {

// Generous: the sanitizer build starts slowly on a busy machine.
constexpr uint32_t kRunMilliseconds = 60000;

// Runs the engine for a few frames on the folder with the extra arguments and environment; its
// console (echoed to stderr) lands in the file `console`.
int Boot(const cvtest::TempDir& game, const std::vector<std::string>& extraArgs,
         platform::ChildProcess::Environment env, const std::string& console) {
    // The shell sends the engine's stderr to the file and then becomes the engine.
    std::vector<std::string> args = {"-c",
                                     "exec \"$0\" \"$@\" 2>\"$CV_TEST_CONSOLE\"",
                                     cvtest::TestPath(CV_ENGINE_EXECUTABLE),
                                     "--game",
                                     game.Path(),
                                     "--frames",
                                     "5",
                                     "--save-folder",
                                     game.Path() + "/save",
                                     "--settings-folder",
                                     game.Path() + "/settings"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    env.push_back({"CV_TEST_CONSOLE", console});
    env.push_back({"CV_CONSOLE_ECHO", "1"});
    // The runtime folder is the temporary one: the user's own is never touched.
    env.push_back({"XDG_RUNTIME_DIR", game.Path()});
    platform::ChildProcess child;
    if (!child.Start("/bin/sh", args, env))
        return -1;
    int code = -1;
    if (!child.Wait(kRunMilliseconds, code))
        return -2;
    return code;
}

// The console's one start-up line of a run, taken out of its text (empty when there is none).
std::string TakeStartupLine(std::string& text) {
    const size_t begin = text.find("[1 Startup] ");
    if (begin == std::string::npos)
        return std::string();
    const size_t end = text.find('\n', begin);
    const std::string line = text.substr(begin, end - begin);
    text.erase(begin, end == std::string::npos ? std::string::npos : end - begin + 1);
    return line;
}

// The text without the cache's lines on records it lets go of. The first frame's time runs from the start
// of initialisation, and a start-up slower than a stall (a window on a loaded machine, under the
// sanitizers) makes it a frame of no time, whose scripts wait for the next frame while the cache still
// lets go of records: where those lines fall follows the start-up's speed, not the window.
std::string WithoutCacheRemovals(const std::string& text) {
    constexpr std::string_view kRemoval = "[2 Cache] removing ";
    std::string kept;
    size_t begin = 0;
    while (begin < text.size()) {
        const size_t end = std::min(text.find('\n', begin), text.size() - 1) + 1;
        if (text.compare(begin, kRemoval.size(), kRemoval) != 0)
            kept.append(text, begin, end - begin);
        begin = end;
    }
    return kept;
}

// On the same backend, a window and headless say the same but for the start-up line, which says which
// ran: the game has no window preferences, so the window is full screen at the default size.
TEST(WindowedBoot, SdlOffscreenAndHeadlessSayTheSame) {
    cvtest::TempDir game;
    game.WriteFile("Pack/default/_boot.lua", "print(\"boot line\")\n");
    const std::string windowed = game.Path() + "/windowed.txt";
    const std::string headless = game.Path() + "/headless.txt";
    ASSERT_EQ(Boot(game, {"--graphics", "recording"}, {{"SDL_VIDEODRIVER", "offscreen"}}, windowed), 0);
    ASSERT_EQ(Boot(game, {"--headless"}, {}, headless), 0);
    std::string windowedText = game.ReadFile("windowed.txt");
    std::string headlessText = game.ReadFile("headless.txt");
    EXPECT_EQ(
        TakeStartupLine(windowedText),
        "[1 Startup] Full screen 1024 x 768 on sdl2 offscreen, drawn by the recording backend (no picture)");
    EXPECT_EQ(
        TakeStartupLine(headlessText),
        "[1 Startup] Headless (no window), drawn by the recording backend (no picture), frames of 1/60 s "
        "of the game");
    EXPECT_FALSE(windowedText.empty());
    EXPECT_EQ(WithoutCacheRemovals(windowedText), WithoutCacheRemovals(headlessText));
    EXPECT_EQ(windowedText.find("No window system"), std::string::npos) << windowedText;

    // The driver named is the one SDL starts: a driver that does not exist leaves the engine
    // headless, and its start-up lines say so.
    const std::string missing = game.Path() + "/missing.txt";
    ASSERT_EQ(Boot(game, {}, {{"SDL_VIDEODRIVER", "no-such-driver"}}, missing), 0);
    const std::string missingText = game.ReadFile("missing.txt");
    EXPECT_NE(missingText.find("[1 Startup] No window system ("), std::string::npos) << missingText;
    EXPECT_NE(missingText.find("[1 Startup] Headless (no window)"), std::string::npos) << missingText;
}

} // namespace
