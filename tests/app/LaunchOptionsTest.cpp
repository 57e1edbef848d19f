// The executable's own options: folders made absolute, the frame cap, headless chosen when no display
// exists, the backend's default, and clean refusals of what cannot be used.
#include "app/LaunchOptions.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

bool Parse(const std::vector<std::string>& args, bool hasDisplay, LaunchOptions& out, String& error) {
    std::vector<const char*> argv{"cvengine"};
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    return ParseLaunchOptions(static_cast<int>(argv.size()), argv.data(), hasDisplay, out, error);
}

TEST(LaunchOptions, Accepted) {
    cvtest::TempDir tmp;
    LaunchOptions o;
    String error;
    ASSERT_TRUE(
        Parse({"--game", tmp.Path(), "--frames", "12", "--save-folder", "/s", "--settings-folder", "/c"},
              true, o, error))
        << error;
    EXPECT_EQ(std::string(o.mGameFolder.c_str()), tmp.Path());
    EXPECT_EQ(o.mFrameCap, 12);
    EXPECT_EQ(std::string(o.mSaveFolder.c_str()), "/s");
    EXPECT_EQ(std::string(o.mSettingsFolder.c_str()), "/c");
    EXPECT_FALSE(o.mbHeadless);
    EXPECT_FALSE(o.mbVerbose);
    EXPECT_FALSE(o.mbRealTime) << "headless frames are of a fixed time unless asked otherwise";
    EXPECT_EQ(o.mGraphics, GraphicsChoice::eDefault) << "no backend until one is asked for";

    ASSERT_TRUE(Parse({"--graphics", "opengl"}, false, o, error)) << error;
    EXPECT_EQ(o.mGraphics, GraphicsChoice::eOpenGl);
    EXPECT_TRUE(o.mbHeadless) << "OpenGL without a display draws headless";
    ASSERT_TRUE(Parse({"--graphics", "opengl", "--graphics", "recording"}, true, o, error)) << error;
    EXPECT_EQ(o.mGraphics, GraphicsChoice::eRecording);

    ASSERT_TRUE(Parse({}, true, o, error));
    EXPECT_TRUE(o.mGameFolder.empty());
    EXPECT_EQ(o.mFrameCap, 0);
    EXPECT_FALSE(o.mbHeadless);

    // No display: headless whatever the options say.
    ASSERT_TRUE(Parse({}, false, o, error));
    EXPECT_TRUE(o.mbHeadless);
    ASSERT_TRUE(Parse({"--headless", "--help", "--verbose"}, true, o, error));
    EXPECT_TRUE(o.mbHeadless);
    EXPECT_TRUE(o.mbHelp);
    EXPECT_TRUE(o.mbVerbose);
    EXPECT_FALSE(o.mbRealTime);
    ASSERT_TRUE(Parse({"--headless", "--real-time", "--frames", "90"}, true, o, error)) << error;
    EXPECT_TRUE(o.mbRealTime);
    EXPECT_EQ(o.mFrameCap, 90);

    // A relative folder is taken from the start folder.
    ASSERT_TRUE(Parse({"--save-folder", "saves"}, true, o, error));
    EXPECT_EQ(o.mSaveFolder[0], '/');
    EXPECT_EQ(o.mSaveFolder.substr(o.mSaveFolder.size() - 6), "/saves");
}

// Without a choice the backend follows the window system: OpenGL in a window, the recording backend
// headless (no GPU needed); an explicit choice holds either way.
TEST(LaunchOptions, DefaultBackendFollowsTheWindowSystem) {
    struct Case {
        GraphicsChoice choice;
        bool windowSystem;
        GraphicsChoice expected;
    };
    const Case cases[] = {
        {GraphicsChoice::eDefault, true, GraphicsChoice::eOpenGl},
        {GraphicsChoice::eDefault, false, GraphicsChoice::eRecording},
        {GraphicsChoice::eRecording, true, GraphicsChoice::eRecording},
        {GraphicsChoice::eOpenGl, false, GraphicsChoice::eOpenGl},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveGraphicsChoice(c.choice, c.windowSystem), c.expected)
            << int(c.choice) << (c.windowSystem ? " with" : " without") << " a window system";
}

// A run is unattended (the game may end it itself) headless or under a frame cap; only a window without a
// cap waits for its player. Taking a window for unattended would close the demo under the player's eyes;
// the reverse would leave CI runs open for ever.
TEST(LaunchOptions, UnattendedRunsAreHeadlessOrCapped) {
    struct Case {
        std::vector<std::string> args;
        bool windowSystem;
        bool unattended;
    };
    const Case cases[] = {
        {{}, true, false},
        {{}, false, true},
        {{"--headless"}, true, true},
        {{"--frames", "1"}, true, true},
        {{"--frames", "2147483647"}, true, true},
        {{"--graphics", "opengl"}, true, false},
    };
    for (const Case& c : cases) {
        LaunchOptions o;
        String error;
        ASSERT_TRUE(Parse(c.args, true, o, error)) << error.c_str();
        EXPECT_EQ(IsRunUnattended(o, c.windowSystem), c.unattended)
            << c.args.size() << (c.windowSystem ? " with" : " without") << " a window system";
    }
}

// Each refusal names what was wrong; nothing half-parsed is used.
TEST(LaunchOptions, Refused) {
    cvtest::TempDir tmp;
    const std::string file = tmp.WriteFile("not-a-folder", "x");
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"--frames"},
        {"--frames", "0"},
        {"--frames", "-3"},
        {"--frames", "12x"},
        {"--frames", "2147483648"},
        {"--game"},
        {"--game", ""},
        {"--game", tmp.Path() + "/missing"},
        {"--game", file},
        {"game-folder-without-option"},
        {"--graphics"},
        {"--graphics", "direct3d"},
        {"--graphics", "OpenGL"},
    };
    for (const auto& args : cases) {
        LaunchOptions o;
        String error;
        EXPECT_FALSE(Parse(args, true, o, error)) << args[0];
        EXPECT_FALSE(error.empty()) << args[0];
    }
}

} // namespace
