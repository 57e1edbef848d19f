// The legacy demo game boots headless and runs the harbour's conversations through the legacy dialog
// system: the dialog user interface's callbacks, the sign's text from the legacy dialogs, the hero's
// subtitled line with his moving mouth, the lamplighter's voiced lines, the language database's line by
// id, the conversation's choices shown and picked, the lantern lit, and a save loaded back with it still
// lit.
#include "platform/graphics/gl/GlContext.h"
#include "tests/demo/DemoPictures.h"
#include "tests/demo/EngineRun.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPaths.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace demotest;

// The legacy demo as the build makes it.
std::string LegacyDemoFolder() {
    return cvtest::TestPath(CV_LEGACY_DEMO_FOLDER);
}

// A run of the legacy demo to its own end.
EngineRun RunLegacyDemo(const cvtest::TempDir& user, const platform::ChildProcess::Environment& env = {},
                        const std::vector<std::string>& options = {"--headless"}) {
    return RunEngine(LegacyDemoFolder(), kNoFrameCap, user, kOwnEndMilliseconds, options, env);
}

// The legacy demo's run as a player without preferences starts it headless: the cases of LegacyDemoRun
// read its console, one boot for all of them.
const SharedEngineRun& DefaultLegacyDemoRun() {
    static const SharedEngineRun shared(LegacyDemoFolder());
    return shared;
}

// The game has no "dialog_system_info.prop", so the legacy dialog system runs: the dialog "intro" of
// intro.dlg begins, enters its start branch and plays its greeting item on entering, whose one exchange
// plays the hero's line (its subtitle shown on his text object); with no choices to offer the item, the
// branch and the dialog end, and the thread waiting for it goes on. Each callback hears the run's id.
TEST(LegacyDemoRun, IntroRunsWithTheDialogCallbacks) {
    ASSERT_FALSE(std::filesystem::exists(LegacyDemoFolder() + "/Pack/default/dialog_system_info.prop"));
    const EngineRun& run = DefaultLegacyDemoRun().mRun;
    EXPECT_EQ(run.mExitCode, 0) << Described(run);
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
TEST(LegacyDemoRun, SignShowsTheTextOfTheLegacyDialogs) {
    const EngineRun& run = DefaultLegacyDemoRun().mRun;
    EXPECT_EQ(run.mExitCode, 0) << Described(run);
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
TEST(LegacyDemoRun, HeroLineSubtitleShowsOnHisTextObject) {
    const EngineRun& run = DefaultLegacyDemoRun().mRun;
    EXPECT_EQ(run.mExitCode, 0) << Described(run);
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
TEST(LegacyDemoRun, HeroLineMovesHisMouth) {
    const EngineRun& run = DefaultLegacyDemoRun().mRun;
    EXPECT_EQ(run.mExitCode, 0) << Described(run);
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
    EXPECT_EQ(run.mExitCode, 0) << Described(run);
    EXPECT_TRUE(Contains(
        run.mConsole, "[1 Audio] Audio log: lamplighter_1.vox opened: group sfx gain 1.000 position 0.000 s"))
        << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "[0 Audio]")) << run.mConsole;
}

// The legacy language database: the start-up makes "english.langdb" (the platform's language) current
// and loads it, and "LanguageGetTextFromID" gives a line's text by id without its director's comment.
TEST(LegacyDemoRun, LanguageDatabaseLineById) {
    const EngineRun& run = DefaultLegacyDemoRun().mRun;
    EXPECT_EQ(run.mExitCode, 0) << Described(run);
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
    EXPECT_EQ(run.mExitCode, 0) << Described(run);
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
TEST(LegacyDemoRun, SavedGameLoadsWithTheLanternLit) {
    const SharedEngineRun& shared = DefaultLegacyDemoRun();
    const EngineRun& run = shared.mRun;
    EXPECT_EQ(run.mExitCode, 0) << Described(run);
    EXPECT_TRUE(InOrder(run.mConsole, {"[0 ScriptOutput] Legacy demo: the lantern is lit",
                                       "[0 ScriptOutput] Legacy demo: saved legacy.save with the lantern lit",
                                       "[0 ScriptOutput] Legacy demo: the game loads legacy",
                                       "[0 ScriptOutput] Legacy demo: boot script started",
                                       "[0 ScriptOutput] Legacy demo: loaded legacy, the lantern is lit",
                                       "[0 ScriptOutput] Legacy demo: quitting"}))
        << run.mConsole;
    EXPECT_TRUE(std::filesystem::is_regular_file(shared.mUser.Path() + "/save/legacy.save"));
    EXPECT_EQ(Snapshot(LegacyDemoFolder()), shared.mGameBefore);
    EXPECT_FALSE(Contains(run.mConsole, "Cannot open file")) << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "Cannot load")) << run.mConsole;
}

// A user whose preferences say "Legacy Demo Choice" 2 takes the second choice: DialogSelectChoice with 2
// plays the choice named "bye" (the hero's goodnight and the lamplighter's voiced answer), never the
// offer to light the lantern; the branch offers the choice left, which ends the conversation, and the
// lantern stays out, in the loaded game too.
TEST(LegacyDemoBoot, SecondChoiceSaysGoodnightAndTheLanternStaysOut) {
    cvtest::TempDir user;
    ASSERT_TRUE(MakeUserPreferences(user, "int Legacy Demo Choice = 2\n"));
    const EngineRun run = RunLegacyDemo(user, {{"CV_AUDIO_LOG", "1"}});
    EXPECT_EQ(run.mExitCode, 0) << Described(run);
    EXPECT_TRUE(InOrder(
        run.mConsole,
        {"[0 ScriptOutput] Legacy demo: 2 choices: \"Shall I light it for you?\" or \"Goodnight, then.\"",
         "[0 ScriptOutput] Legacy demo: the player picks \"Goodnight, then.\" (bye)",
         "[0 ScriptOutput] Legacy demo: dialog 2 exchange begins", "[2 Cache] loaded lamp_bye.chore",
         "[0 ScriptOutput] Legacy demo: a subtitle reads \"Goodnight, then.\" from Hero (agent hero)",
         "[0 ScriptOutput] Legacy demo: a subtitle reads \"\xC3\x80 demain, monsieur.\" from Lamplighter",
         "[1 Audio] Audio log: lamplighter_1.vox opened: group voice gain 1.000 position 0.000 s",
         "[0 ScriptOutput] Legacy demo: dialog 2 exchange ends",
         "[0 ScriptOutput] Legacy demo: dialog 2 offers choices",
         "[0 ScriptOutput] Legacy demo: dialog 2 dialog ends",
         "[0 ScriptOutput] Legacy demo: the lamplighter's conversation is over",
         "[0 ScriptOutput] Legacy demo: the lantern stays out",
         "[0 ScriptOutput] Legacy demo: saved legacy.save with the lantern out",
         "[0 ScriptOutput] Legacy demo: loaded legacy, the lantern is out"}))
        << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "[2 Cache] loaded lamp_light.chore")) << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "the lantern is lit")) << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "[0 ScriptError]")) << run.mConsole;
}

// Drawn by OpenGL (headless, through EGL) the session's pictures, taken through "ScreenShot" while
// CV_CAPTURE_FOLDER is set, show a text line on its band where the story says the hero's subtitle and
// the first choice stand, never the clear colour (the top left pixel); the subtitle's picture has no line
// where the choice will stand, nor the choices' picture where the subtitle stood. Each picture's draw list
// is the recording backend's for the same step: the sign's shadow and letters in the lettering, and
// those of the subtitle's one line or of the two choice lines.
TEST(LegacyDemoBoot, PicturesShowTheSubtitleAndTheChoices) {
    std::string error;
    if (!platform::gl::CreateHeadlessGlContext(&error))
        GTEST_SKIP() << "no OpenGL context without a display: " << error;
    // The session drawn by OpenGL and, at once, on the recording backend, whose draw lists the end compares.
    cvtest::TempDir user;
    cvtest::TempDir recordingUser;
    const std::vector<EngineRun> runs = RunEnginesAtOnce({{LegacyDemoFolder(),
                                                           kNoFrameCap,
                                                           user,
                                                           kOwnEndMilliseconds,
                                                           {"--headless", "--graphics", "opengl"},
                                                           WithCaptures(user)},
                                                          {LegacyDemoFolder(),
                                                           kNoFrameCap,
                                                           recordingUser,
                                                           kOwnEndMilliseconds,
                                                           {"--headless"},
                                                           WithCaptures(recordingUser)}});
    const EngineRun& run = runs[0];
    ASSERT_EQ(run.mExitCode, 0) << Described(run);
    const Picture subtitle = ReadPicture(user.ReadFile("captures/subtitle.ppm"));
    const Picture choices = ReadPicture(user.ReadFile("captures/choices.ppm"));
    for (const Picture* p : {&subtitle, &choices}) {
        ASSERT_EQ(p->mWidth, 1280) << run.mConsole;
        ASSERT_EQ(p->mHeight, 720);
    }
    const uint32_t clear = subtitle.At(0, 0);
    EXPECT_EQ(choices.At(0, 0), clear);
    int subtitleX = 0, subtitleY = 0, choiceX = 0, choiceY = 0;
    ASSERT_TRUE(PicturePlace(run.mConsole, "subtitle", subtitleX, subtitleY, "Legacy demo")) << run.mConsole;
    ASSERT_TRUE(PicturePlace(run.mConsole, "choices", choiceX, choiceY, "Legacy demo")) << run.mConsole;
    // The subtitle's anchor over the hero's head is the top of its band; a choice line's anchor its middle.
    const auto subtitleBox = [&](const Picture& p) {
        return LookAt(p, clear, subtitleX - 60, subtitleY + 4, subtitleX + 60, subtitleY + 28);
    };
    const auto choiceBox = [&](const Picture& p) {
        return LookAt(p, clear, choiceX - 60, choiceY - 8, choiceX + 60, choiceY + 8);
    };
    for (const LineLook& line : {subtitleBox(subtitle), choiceBox(choices)}) {
        EXPECT_GT(line.mDark, 0.4) << subtitleX << ", " << subtitleY << " / " << choiceX << ", " << choiceY;
        EXPECT_GT(line.mLight, 0.05);
        EXPECT_EQ(line.mClear, 0);
    }
    EXPECT_LT(choiceBox(subtitle).mDark, 0.1) << "no choice line during the hero's greeting";
    EXPECT_LT(subtitleBox(choices).mDark, 0.1) << "no subtitle while the choices are offered";

    const EngineRun& recorded = runs[1];
    ASSERT_EQ(recorded.mExitCode, 0) << Described(recorded);
    const auto fontDraws = [](const std::string& list) {
        size_t count = 0;
        for (size_t at = list.find(": sign.font\n"); at != std::string::npos;
             at = list.find(": sign.font\n", at + 1))
            ++count;
        return count;
    };
    const struct {
        const char* name;
        size_t fontDraws;
    } lists[] = {{"subtitle", 4}, {"choices", 6}};
    for (const auto& list : lists) {
        const std::string drawn = user.ReadFile(std::string("captures/") + list.name + ".draws.txt");
        EXPECT_EQ(drawn, recordingUser.ReadFile(std::string("captures/") + list.name + ".draws.txt"))
            << list.name;
        EXPECT_EQ(fontDraws(drawn), list.fontDraws) << list.name << "\n" << drawn;
    }
    EXPECT_FALSE(std::filesystem::exists(recordingUser.Path() + "/captures/choices.ppm"))
        << "the recording backend draws no pixels";
}

} // namespace
