// What the terminal shows of the console: a game maker's lines (script output, errors, warnings and the
// start-up lines) without --verbose, everything with it.
#include "app/TerminalEcho.h"

#include <gtest/gtest.h>

namespace {

// Progress lines of the engine (notices and information on its channels) would bury the game's own
// lines; a start-up notice must still show, and script output at level 0 always.
TEST(TerminalEcho, GameMakersLinesUnlessVerbose) {
    struct Case {
        int level;
        const char* channel;
        bool shown;
        bool shownVerbose;
    };
    const Case cases[] = {
        {0, "ScriptOutput", true, true},
        {0, "ScriptError", true, true},
        {0, "", true, true},
        {0, "Render", true, true},
        {1, "Startup", true, true},
        {3, "Startup", true, true},
        {1, "", false, true},
        {1, "FileSystem", false, true},
        {2, "Cache", false, true},
        {3, "Engine", false, true},
        {1, "startup", false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsTerminalLine(c.level, c.channel, false), c.shown) << c.level << " " << c.channel;
        EXPECT_EQ(IsTerminalLine(c.level, c.channel, true), c.shownVerbose) << c.level << " " << c.channel;
    }
}

} // namespace
