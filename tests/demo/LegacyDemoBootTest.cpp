// The legacy demo game boots headless and runs the harbour's conversations through the legacy dialog
// system: the dialog user interface's callbacks, the sign's text from the legacy dialogs, the hero's
// subtitled line with his moving mouth, the lamplighter's voiced lines, the language database's line by
// id, the conversation's choices shown and picked, the lantern lit, and a save loaded back with it still
// lit.
#include "tests/demo/EngineRun.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPaths.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using namespace demotest;

// The legacy demo as the build makes it.
std::string LegacyDemoFolder() {
    return cvtest::TestPath(CV_LEGACY_DEMO_FOLDER);
}

// A run of the legacy demo to its own end.
EngineRun RunLegacyDemo(const cvtest::TempDir& user, const platform::ChildProcess::Environment& env = {}) {
    return RunEngine(LegacyDemoFolder(), kNoFrameCap, user, kOwnEndMilliseconds, {"--headless"}, env);
}

// The game has no "dialog_system_info.prop", so the legacy dialog system runs: the dialog "intro" of
// intro.dlg begins, enters its start branch and plays its greeting item on entering, whose one exchange
// plays the hero's line (its subtitle shown on his text object); with no choices to offer the item, the
// branch and the dialog end, and the thread waiting for it goes on. Each callback hears the run's id.
TEST(LegacyDemoBoot, IntroRunsWithTheDialogCallbacks) {
    ASSERT_FALSE(std::filesystem::exists(LegacyDemoFolder() + "/Pack/default/dialog_system_info.prop"));
    cvtest::TempDir user;
    const EngineRun run = RunLegacyDemo(user);
    EXPECT_EQ(run.mExitCode, 0) << run.mConsole;
    EXPECT_TRUE(InOrder(run.mConsole, {"[0 ScriptOutput] Legacy demo: boot script done",
                                       "[0 ScriptOutput] Legacy demo: dialog 1 dialog begins",
                                       "[0 ScriptOutput] Legacy demo: dialog 1 branch begins",
                                       "[0 ScriptOutput] Legacy demo: dialog 1 item begins",
                                       "[0 ScriptOutput] Legacy demo: dialog 1 exchange begins",
                                       "[2 Cache] loaded hello.chore",
                                       "[2 Render] text of hero draws \"Evening, lamplighter.\"",
                                       "[0 ScriptOutput] Legacy demo: dialog 1 exchange ends",
                                       "[0 ScriptOutput] Legacy demo: dialog 1 item ends",
                                       "[0 ScriptOutput] Legacy demo: dialog 1 branch ends",
                                       "[0 ScriptOutput] Legacy demo: dialog 1 dialog ends",
                                       "[0 ScriptOutput] Legacy demo: the greeting is over"}))
        << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "dialog 1 offers choices")) << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "[0 Dialog System]")) << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "[0 Dlg System]")) << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "[0 ScriptError]")) << run.mConsole;
}

// The sign's text object names the text "sign" of intro.dlg through its "Text Dialog File" and "Text
// Dialog Text Resource" keys: it draws the language database's line 4 without its director's comment,
// "HARBOUR" (seven glyphs, each with its shadow, over its background: three items), never the sign's own
// string "QUAY". DialogGetText reads the same text from the resource.
TEST(LegacyDemoBoot, SignShowsTheTextOfTheLegacyDialogs) {
    cvtest::TempDir user;
    const EngineRun run = RunLegacyDemo(user);
    EXPECT_EQ(run.mExitCode, 0) << run.mConsole;
    EXPECT_TRUE(
        InOrder(run.mConsole, {"[2 Cache] loaded intro.dlg",
                               "[0 ScriptOutput] Legacy demo: intro.dlg's text sign reads \"HARBOUR\"",
                               "[2 Render] text render object of sign, layer 0",
                               "[2 Render] text of sign draws \"HARBOUR\": 14 glyph quads, 3 items"}))
        << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "draws \"QUAY\"")) << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "intro.dlg cannot be read")) << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, ".c3fxb not found")) << run.mConsole;
}

// The intro's exchange plays hello.chore (subtitles turned on by the story): the hero's text object shows
// his line's subtitle without its director's comment, and the subtitle create callback reads it back by
// its id: its text, its speaker and the speaker's agent (through demo.amap) and its length.
TEST(LegacyDemoBoot, HeroLineSubtitleShowsOnHisTextObject) {
    cvtest::TempDir user;
    const EngineRun run = RunLegacyDemo(user);
    EXPECT_EQ(run.mExitCode, 0) << run.mConsole;
    EXPECT_TRUE(
        InOrder(run.mConsole, {"[2 Render] text render object of hero, layer 0",
                               "[0 ScriptOutput] Legacy demo: dialog 1 exchange begins",
                               "[2 Cache] loaded hero_hello.langres",
                               "[0 ScriptOutput] Legacy demo: a subtitle reads \"Evening, lamplighter.\" "
                               "from Hero (agent hero) for 3 s",
                               "[2 Render] text of hero draws \"Evening, lamplighter.\"",
                               "[0 ScriptOutput] Legacy demo: dialog 1 exchange ends"}))
        << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "tips his hat")) << run.mConsole;
}

// With "Enable LipSync 2.0" on, the phoneme track of the line the intro's exchange plays becomes a chore
// of hero.ptable's mouth animations, which opens the hero's mouth ("Mouth Open") during the exchange.
TEST(LegacyDemoBoot, HeroLineMovesHisMouth) {
    cvtest::TempDir user;
    const EngineRun run = RunLegacyDemo(user);
    EXPECT_EQ(run.mExitCode, 0) << run.mConsole;
    EXPECT_TRUE(InOrder(run.mConsole,
                        {"[0 ScriptOutput] Legacy demo: dialog 1 exchange begins",
                         "[1 Chore] chore hero_lips.anmhero.ptable.chore: row default plays on hero",
                         "[0 ScriptOutput] Legacy demo: lip sync opens the hero's mouth during his line",
                         "[0 ScriptOutput] Legacy demo: dialog 1 exchange ends"}))
        << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "the hero's mouth stayed shut")) << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "Failed to load all dependant resources")) << run.mConsole;
}

// The lamplighter's voice line (made by cvpack from a wave file, compressed by the speech codec and
// enciphered) plays through the voice back end when the audio debug switch names it at start.
TEST(LegacyDemoBoot, VoiceLinePlaysWithTheAudioLog) {
    cvtest::TempDir user;
    const EngineRun run =
        RunLegacyDemo(user, {{"CV_AUDIO_LOG", "1"}, {"CV_AUDIO_BOOT_SOUND", "lamplighter_1.vox"}});
    EXPECT_EQ(run.mExitCode, 0) << run.mConsole;
    EXPECT_TRUE(Contains(
        run.mConsole, "[1 Audio] Audio log: lamplighter_1.vox opened: group sfx gain 1.000 position 0.000 s"))
        << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "[0 Audio]")) << run.mConsole;
}

// The legacy language database: the start-up makes "english.langdb" (the platform's language) current
// and loads it, and "LanguageGetTextFromID" gives a line's text by id without its director's comment.
TEST(LegacyDemoBoot, LanguageDatabaseLineById) {
    cvtest::TempDir user;
    const EngineRun run = RunLegacyDemo(user);
    EXPECT_EQ(run.mExitCode, 0) << run.mConsole;
    EXPECT_TRUE(InOrder(
        run.mConsole, {"[2 Cache] loaded english.langdb", "[0 ScriptOutput] Legacy demo: boot script started",
                       "[0 ScriptOutput] Legacy demo: line 1 reads \"The lamps are lit before the "
                       "tide comes in.\"",
                       "[0 ScriptOutput] Legacy demo: boot script done"}))
        << run.mConsole;
}

// The lamplighter's conversation (lamplighter.dlg): his greeting plays on entering (voiced, its subtitle
// on his text object, accents and all); the branch then offers its two choices through the new-choice
// callback, which reads their number and display texts and shows them as lines on the screen; the first
// is picked by number (its name "light"), its exchange plays the hero's offer and the lamplighter's
// voiced thanks, and the branch offers the choice left, which ends the conversation: the lantern lights.
TEST(LegacyDemoBoot, ConversationOffersTwoChoicesAndTheFirstLightsTheLantern) {
    cvtest::TempDir user;
    const EngineRun run = RunLegacyDemo(user, {{"CV_AUDIO_LOG", "1"}});
    EXPECT_EQ(run.mExitCode, 0) << run.mConsole;
    EXPECT_TRUE(InOrder(
        run.mConsole,
        {"[0 ScriptOutput] Legacy demo: the lamplighter's conversation begins",
         "[0 ScriptOutput] Legacy demo: dialog 2 dialog begins",
         "[0 ScriptOutput] Legacy demo: dialog 2 exchange begins",
         "[2 Cache] loaded lamp_greet.chore",
         "[0 ScriptOutput] Legacy demo: a subtitle reads \"Bonsoir! The lantern on the quay has gone out, "
         "h\xC3\xA9las.\" from Lamplighter",
         "[2 Render] text of lamplighter draws \"Bonsoir! The lantern on the quay has gone out, "
         "h\xC3\xA9las.\"",
         "[1 Audio] Audio log: lamplighter_1.vox opened: group voice gain 1.000 position 0.000 s",
         "[0 ScriptOutput] Legacy demo: dialog 2 exchange ends",
         "[0 ScriptOutput] Legacy demo: dialog 2 offers choices",
         "[0 ScriptOutput] Legacy demo: 2 choices: \"Shall I light it for you?\" or \"Goodnight, then.\"",
         "[2 Render] text of choice1 draws \"Shall I light it for you?\"",
         "[2 Render] text of choice2 draws \"Goodnight, then.\"",
         "[0 ScriptOutput] Legacy demo: the player picks \"Shall I light it for you?\" (light)",
         "[0 ScriptOutput] Legacy demo: dialog 2 exchange begins",
         "[2 Cache] loaded lamp_light.chore",
         "[0 ScriptOutput] Legacy demo: a subtitle reads \"Shall I light it for you?\" from Hero (agent "
         "hero)",
         "[0 ScriptOutput] Legacy demo: a subtitle reads \"Merci! There, it burns again.\" from Lamplighter",
         "[1 Audio] Audio log: lamplighter_1.vox opened: group voice gain 1.000 position 0.000 s",
         "[0 ScriptOutput] Legacy demo: dialog 2 exchange ends",
         "[0 ScriptOutput] Legacy demo: dialog 2 offers choices",
         "[0 ScriptOutput] Legacy demo: dialog 2 dialog ends",
         "[0 ScriptOutput] Legacy demo: the lamplighter's conversation is over",
         "[0 ScriptOutput] Legacy demo: the lantern is lit"}))
        << run.mConsole;
    // The goodbye was never picked, so its lines never played.
    EXPECT_FALSE(Contains(run.mConsole, "[2 Cache] loaded lamp_bye.chore")) << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "a subtitle reads \"Goodnight, then.\"")) << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "no choice was offered")) << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "[0 Dialog System]")) << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "[0 ScriptError]")) << run.mConsole;
}

// After the conversation the game is saved and loaded back: the engine runs the boot script again with
// "loaded" true, and the game logic of the loaded game still has the lantern lit; the run ends itself
// with 0, its save in the save folder and nothing written into the game folder.
TEST(LegacyDemoBoot, SavedGameLoadsWithTheLanternLit) {
    const auto before = Snapshot(LegacyDemoFolder());
    cvtest::TempDir user;
    const EngineRun run = RunLegacyDemo(user);
    EXPECT_EQ(run.mExitCode, 0) << run.mConsole;
    EXPECT_TRUE(InOrder(run.mConsole, {"[0 ScriptOutput] Legacy demo: the lantern is lit",
                                       "[0 ScriptOutput] Legacy demo: saved legacy.save with the lantern lit",
                                       "[0 ScriptOutput] Legacy demo: the game loads legacy",
                                       "[0 ScriptOutput] Legacy demo: boot script started",
                                       "[0 ScriptOutput] Legacy demo: loaded legacy, the lantern is lit",
                                       "[0 ScriptOutput] Legacy demo: quitting"}))
        << run.mConsole;
    EXPECT_TRUE(std::filesystem::is_regular_file(user.Path() + "/save/legacy.save"));
    EXPECT_EQ(Snapshot(LegacyDemoFolder()), before);
    EXPECT_FALSE(Contains(run.mConsole, "Cannot open file")) << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "Cannot load")) << run.mConsole;
}

} // namespace
