// The engine boots a game folder: the built demo runs headless to its end with exit code 0 and its
// boot script's lines in order, without writing into the game folder; a boot script that fails is
// reported and the engine still shuts down cleanly with 0; the terminal shows the game's lines; in a
// window the demo opens at its own size and shows its clear colour.
#include "platform/Process.h"
#include "platform/graphics/gl/GlContext.h"
#include "tests/demo/DemoPictures.h"
#include "tests/demo/EngineRun.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPaths.h"
#include "tools/PackTool.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <vector>

namespace {

using namespace demotest;

// The demo ends its runs itself.
constexpr int kDemoFrameCap = kNoFrameCap;

// The demo as the build packs it.
std::string DemoFolder() {
    return cvtest::TestPath(CV_DEMO_FOLDER);
}

// The demo's run as a player without preferences starts it headless: the cases of DemoRun read its
// console, one boot for all of them. Its terminal shows every line through --verbose (not through
// CV_CONSOLE_ECHO, which the other runs set), so a case reads what a game maker's --verbose shows. Its
// sound device is the one chosen when nobody chooses ("auto"), named here so that a CV_AUDIO of the shell
// that runs the tests cannot change the run.
const SharedEngineRun& DefaultDemoRun() {
    static const SharedEngineRun shared(DemoFolder(), {{"CV_AUDIO", "auto"}, {"CV_CONSOLE_ECHO", ""}},
                                        {"--headless", "--verbose"});
    return shared;
}

// The same run with the audio log on, on the headless sound device chosen by name ("null", where "auto"
// finds it only on a machine without a sound card): the cases of DemoAudioLogRun read its console. No
// boot sound: the story's voiced lines load their voice on first play (a boot sound of the voice would
// have the cache hold it already, and a line that plays only a voice loaded before would pass).
const SharedEngineRun& AudioLogDemoRun() {
    static const SharedEngineRun shared(DemoFolder(), {{"CV_AUDIO", "null"}, {"CV_AUDIO_LOG", "1"}});
    return shared;
}

// A player whose own preferences hold his window choice and the switch that makes the scripted player
// save and load while the lamplighter's choices are offered, but no "Enable Subtitles" (a first start
// writes it there): the cases of DemoOwnPreferencesRun read its console.
const SharedEngineRun& OwnPreferencesDemoRun() {
    static const SharedEngineRun shared(DemoFolder(), {}, {"--headless"}, false,
                                        "bool Windowed = true\nbool Demo Save During Choices = true\n");
    return shared;
}

// The script's own lines of a run, in order.
std::vector<std::string> ScriptLines(const std::string& console) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < console.size();) {
        const size_t end = std::min(console.find('\n', at), console.size());
        if (console.compare(at, 17, "[0 ScriptOutput] ") == 0)
            lines.push_back(console.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// Today's boot: the built demo runs to its frame cap and ends with 0, finds every file it reads, and
// the run leaves the game folder as it was (user data goes to the save and settings folders only). 120
// headless frames are 2 s of the game: the story, which ends the run itself after about 4 s, is still
// going.
TEST(DemoBoot, RunsHeadlessToTheFrameCapWithoutWritingIntoTheGame) {
    cvtest::TempDir user;
    const auto before = Snapshot(DemoFolder());
    ASSERT_FALSE(before.empty()) << "the demo is not built in " << DemoFolder();
    const EngineRun run = RunEngine(DemoFolder(), 120, user);
    EXPECT_EQ(run.mExitCode, 0) << Described(run);
    EXPECT_TRUE(InOrder(run.mConsole, {"[1 Startup] Headless (no window), drawn by the recording backend (no "
                                       "picture), frames of 1/60 s of the game\n",
                                       "[0 ScriptOutput] Demo: boot script done"}))
        << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "Demo: quitting")) << run.mConsole;
    EXPECT_EQ(Snapshot(DemoFolder()), before);
    // The engine-wide settings files the game ships ("prefs_platform.prop", "rendering_system.prop")
    // are found: no file the start-up reads is missing.
    EXPECT_FALSE(Contains(run.mConsole, "Cannot open file")) << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "Cannot load")) << run.mConsole;
}

// The start-up mounts the resource folders (the pack folder with its archives and the global
// archives) so that "_boot.lua" is found: the boot script's own lines, a module from the global
// archive and the story from the game's archive, which turns the harbour into JSON text and back.
TEST(DemoRun, BootScriptLinesInOrder) {
    const EngineRun& run = DefaultDemoRun().mRun;
    EXPECT_EQ(run.mExitCode, 0);
    EXPECT_TRUE(InOrder(run.mConsole, {"[0 ScriptOutput] Demo: boot script started",
                                       "[0 ScriptOutput] Demo: hello from the global archive",
                                       "[0 ScriptOutput] Demo: JSON [\"harbour\",3,true,{\"lamps\":2}] reads "
                                       "back harbour with 2 lamps",
                                       "[0 ScriptOutput] Demo: boot script done"}))
        << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "Demo: loading")) << run.mConsole;
}

// The start-up's type descriptions step logs every registration as it runs: the operations of the basic
// values, each description step in its fixed order (a type whose owner is not built yet says so), the
// resource types whose handles the animation mixers blend and the animated values; the engine then goes
// on to boot.
TEST(DemoRun, TypeRegistrationStepsInTheBootLog) {
    const EngineRun& run = DefaultDemoRun().mRun;
    EXPECT_EQ(run.mExitCode, 0);
    EXPECT_TRUE(InOrder(
        run.mConsole,
        {"[3 Engine] Initialize: type descriptions\n",
         "[3 TypeReg] Register: operation 14 of int, float and bool\n",
         "[3 TypeReg] Register: animation mixers of the basic values\n",
         "[3 TypeReg] Register: computed values of the basic values\n",
         "[3 TypeReg] Register: ActingOverridablePropOwner\n",
         "[3 TypeReg] Register: Chore::EnumExtentsMode\n",
         "[3 TypeReg] Register: CompressedPhonemeKeys\n",
         "[3 TypeReg] Register: CompressedVertexNormalKeys\n",
         "[3 TypeReg] Register: CompressedVertexPositionKeys\n",
         "[3 TypeReg] Register: DCArray<Handle<Chore>>\n",
         "[3 TypeReg] Register: DlgConditionalCase\n",
         "[3 TypeReg] Register: DlgFolderChild\n",
         "[3 TypeReg] Register: DlgNodeChoices\n",
         "[3 TypeReg] Register: DlgNodeCancelChoices\n",
         "[3 TypeReg] Register: DlgObjID\n",
         "[3 TypeReg] Register: LanguageLookupMap\n",
         "[3 TypeReg] Register: Map<DlgObjID,int,DlgObjIDLess>\n",
         "[3 TypeReg] Register: DlgNodeInstanceSequence::ElemInstanceData\n",
         "[3 TypeReg] Register: DCArray<DlgNodeInstanceSequence::ElemInstanceData>\n",
         "[3 TypeReg] Register: DlgNodeInstanceParallel::ElemInstanceData\n",
         "[3 TypeReg] Register: DCArray<DlgNodeInstanceParallel::ElemInstanceData>\n",
         "[3 TypeReg] Register: FilterArea\n",
         "[3 TypeReg] Register: IdleSlotDefaults\n",
         "[3 TypeReg] Register: InverseKinematics\n",
         "[3 TypeReg] Register: InverseKinematicsAttach\n",
         "[3 TypeReg] Register: Map<Symbol,Symbol>\n",
         "[3 TypeReg] Register: MovieCaptureInfo\n",
         "[3 TypeReg] Register: ProceduralEyes\n",
         "[3 TypeReg] Register: Rect\n",
         "[3 TypeReg] Register: Map<Symbol,Symbol>\n",
         "[3 TypeReg] Register: SkeletonPoseValue\n",
         "[3 TypeReg] Register: StringFilter\n",
         "[3 TypeReg] Register: C3EffectBinaryDataHlsl_D3D\n",
         "[3 TypeReg] Register: resource types of the animation mixers, their handles and the handles' "
         "mixers\n",
         "[3 TypeReg] Register: ActorAgentMapper\n",
         "[3 TypeReg] Register: AgentMap\n",
         "[3 TypeReg] Register: Animation\n",
         "[3 TypeReg] Register: Dlg\n",
         "[3 TypeReg] Register: VoiceData\n",
         "[3 TypeReg] Register: WalkBoxes\n",
         "[3 TypeReg] Register: animated values\n",
         "[3 Engine] Initialize: platform\n",
         "[0 ScriptOutput] Demo: boot script started"}))
        << run.mConsole;
    size_t steps = 0;
    for (size_t at = run.mConsole.find("[3 TypeReg] Register: "); at != std::string::npos;
         at = run.mConsole.find("[3 TypeReg] Register: ", at + 1))
        ++steps;
    // The hero's style module loops his base idle from the start.
    EXPECT_NE(run.mConsole.find("[3 Acting] base idle idle.anm plays on hero\n"), std::string::npos)
        << run.mConsole;
    // 145 descriptions, 28 resource types and the five lists around them.
    EXPECT_EQ(steps, 178u) << run.mConsole;
}

// The demo's splash texture is shown on the first frame through the simple textured effect (at the low
// quality of the headless device), before the boot script's first line; once demo.scene is open, the
// frame driver has it build its draw lists.
TEST(DemoRun, SplashScreenThenTheSceneDrawLists) {
    const EngineRun& run = DefaultDemoRun().mRun;
    EXPECT_EQ(run.mExitCode, 0);
    EXPECT_TRUE(
        InOrder(run.mConsole,
                {"[2 Cache] loaded cvg_splash.d3dtx", "[2 Render] splash screen cvg_splash.d3dtx",
                 "[2 Cache] loaded scenesimple_texture_qlo.c3fxb",
                 "[0 ScriptOutput] Demo: boot script started", "[0 ScriptOutput] Demo: opening demo.scene",
                 "[2 Render] demo.scene builds its draw lists for pass kinds "}))
        << run.mConsole;
}

// The boot script asks for demo.scene; the next scene step opens it and runs the story's function,
// which lists the scene's agents by name and lets a visitor come in and leave again.
TEST(DemoRun, SceneOpensWithItsAgents) {
    const EngineRun& run = DefaultDemoRun().mRun;
    EXPECT_EQ(run.mExitCode, 0);
    EXPECT_TRUE(InOrder(
        run.mConsole,
        {"[0 ScriptOutput] Demo: opening demo.scene", "[0 ScriptOutput] Demo: boot script done",
         "[0 ScriptOutput] Demo: demo.scene holds boat, cam, choice1, choice2, crates, demo.scene, gate, "
         "hero, lamp, lamplighter, lamppost, lantern, pip, quay, sign, water",
         "[0 ScriptOutput] Demo: the visitor came in", "[0 ScriptOutput] Demo: the visitor left"}))
        << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "failed")) << run.mConsole;
}

// demo.scene's scene agent gives the scene its fog and ambient colour through its keys, and the "cam"
// agent, a camera through its module set, pushes itself and becomes the active camera: the scene's
// first-frame lines show those settings and the camera's view (at (0, 1.6, -4) looking down +z) and
// projection (a field of view of 50: the vertical scale 1 / tan(50 x 0.75 / 2 degrees)).
TEST(DemoRun, SceneDrawsWithItsFogAndCamera) {
    const EngineRun& run = DefaultDemoRun().mRun;
    EXPECT_EQ(run.mExitCode, 0);
    EXPECT_TRUE(Contains(run.mConsole,
                         "[2 Scene] scene demo.scene draws with fog on colour (0.5, 0.55, 0.6, 1) "
                         "near 4 far 40, ambient (0.25, 0.25, 0.3, 1)"))
        << run.mConsole;
    const std::string camera =
        LineWith(run.mConsole, "[2 Scene] scene demo.scene draws from camera cam view ");
    EXPECT_TRUE(Contains(camera, "view [-1 0 0 0][0 1 0 0][0 0 -1 0][-0 -1.6 -4 1] projection [")) << camera;
    EXPECT_TRUE(Contains(camera, "][0 2.9459 0 0][0 0 -1.00005 -1][0 0 -0.0100005 0]")) << camera;
}

// demo.scene's scene agent names the quay's walk boxes through its "Walk Boxes" key: demo.wbox loads with
// the scene, its four triangles and two quads becoming eight triangles over the file's nine vertices, and
// stays loaded while the scene is open.
TEST(DemoRun, SceneHoldsItsWalkBoxes) {
    const EngineRun& run = DefaultDemoRun().mRun;
    EXPECT_EQ(run.mExitCode, 0);
    EXPECT_TRUE(
        InOrder(run.mConsole, {"[2 Cache] loaded demo.scene",
                               "[2 Navigation] walk boxes demo.wbox: 8 triangles over 9 vertices",
                               "[2 Cache] loaded demo.wbox", "[0 ScriptOutput] Demo: opening demo.scene",
                               "[0 ScriptOutput] Demo: the visitor left", "[2 Cache] removing demo.wbox"}))
        << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "[0 Navigation]")) << run.mConsole;
}

// demo.scene's sign carries the text module: its text object draws "HARBOUR" in the sign's font (seven
// glyphs, each with its shadow) over its background, three items in the overlay pass of the scene's lists.
// The scene names it "QUAY" but gives it a Dlg source, the text node "sign" of intro.dlog, whose words win
// from the first time the sign is drawn, without their bracketed direction; the story reads the node's
// words back with DlgGetTextNodeText.
TEST(DemoRun, SignShowsItsText) {
    const EngineRun& run = DefaultDemoRun().mRun;
    EXPECT_EQ(run.mExitCode, 0);
    EXPECT_TRUE(InOrder(run.mConsole, {"[2 Render] text render object of sign, layer 0",
                                       "[0 ScriptOutput] Demo: the sign reads \"HARBOUR [painted in white "
                                       "letters]\" from intro.dlog",
                                       "[2 Render] text of sign draws \"HARBOUR\": 14 glyph quads, 3 items"}))
        << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "draws \"QUAY\"")) << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "draws \"HARBOUR [")) << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, ".c3fxb not found")) << run.mConsole;
}

// The boot script loads the Dlg dialog intro.dlog from the game's archive: the cache reads it without a
// complaint.
TEST(DemoRun, DlgDialogLoads) {
    const EngineRun& run = DefaultDemoRun().mRun;
    EXPECT_EQ(run.mExitCode, 0);
    EXPECT_TRUE(InOrder(run.mConsole, {"[2 Cache] loaded intro.dlog",
                                       "[0 ScriptOutput] Demo: the Dlg dialog intro.dlog is loaded"}))
        << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "intro.dlog cannot be read")) << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "Demo: loading the Dlg dialog failed")) << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "[0 Dlg System]")) << run.mConsole;
}

// demo.scene's hero carries the text module too: the story plays his line's chore (subtitles turned on),
// and his text object shows the line's subtitle without its director's comment. The story's subtitle
// create callback reads the new subtitle back by its id: its text, its speaker and the speaker's agent
// (through demo.amap), and its length.
TEST(DemoRun, HeroLineSubtitleShowsOnHisTextObject) {
    const EngineRun& run = DefaultDemoRun().mRun;
    EXPECT_EQ(run.mExitCode, 0);
    EXPECT_TRUE(
        InOrder(run.mConsole,
                {"[2 Render] text render object of hero, layer 0", "[2 Cache] loaded hero_hello.langres",
                 "[0 ScriptOutput] Demo: a subtitle reads \"Evening, lamplighter.\" from Hero "
                 "(agent hero) for 3 s",
                 "[0 ScriptOutput] Demo: the hero speaks his line",
                 "[2 Render] text of hero draws \"Evening, lamplighter.\""}))
        << run.mConsole;
}

// A player whose own "prefs.prop" holds his choices but no "Enable Subtitles" (which a first start writes
// there): the story still turns the subtitles on, a key the game's defaults hold, and the hero's line
// shows subtitled, without a script error.
TEST(DemoOwnPreferencesRun, HeroLineIsSubtitledForAUserWhosePreferencesLackTheKey) {
    const SharedEngineRun& shared = OwnPreferencesDemoRun();
    ASSERT_TRUE(shared.mPreferencesMade);
    const EngineRun& run = shared.mRun;
    EXPECT_EQ(run.mExitCode, 0) << Described(run);
    EXPECT_TRUE(
        InOrder(run.mConsole, {"[0 ScriptOutput] Demo: the harbour lamp lights the hero's 48 vertices",
                               "[0 ScriptOutput] Demo: a subtitle reads \"Evening, lamplighter.\" from "
                               "Hero (agent hero) for 3 s",
                               "[0 ScriptOutput] Demo: the hero speaks his line",
                               "[2 Render] text of hero draws \"Evening, lamplighter.\""}))
        << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "[0 ScriptError]")) << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "speaking a line failed")) << run.mConsole;
}

// The story turns "Enable LipSync 2.0" on before the hero's line: the line's phoneme track becomes a
// chore of hero.ptable's mouth animations under the line, and his "Mouth Open" key opens during it.
TEST(DemoRun, HeroLineMovesHisMouth) {
    const EngineRun& run = DefaultDemoRun().mRun;
    EXPECT_EQ(run.mExitCode, 0);
    EXPECT_TRUE(
        InOrder(run.mConsole, {"[0 ScriptOutput] Demo: the hero speaks his line",
                               "[0 ScriptOutput] Demo: lip sync opens the hero's mouth during his line"}))
        << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "Failed to load all dependant resources")) << run.mConsole;
}

// The story's Dlg callbacks print "Demo: Dlg dialog <run id> ..."; the run id of such a line, empty for
// any other line.
constexpr const char* kDlgCallbackLine = "[0 ScriptOutput] Demo: Dlg dialog ";
std::string DlgRunId(const std::string& line) {
    const std::string prefix = kDlgCallbackLine;
    if (line.rfind(prefix, 0) != 0)
        return std::string();
    return line.substr(prefix.size(), line.find(' ', prefix.size()) - prefix.size());
}

// The harbour's story dialog is a Dlg, intro.dlog: the boot script gives the Dlg system printing callbacks
// (a dialog's begin and end, an exchange's begin and end), and a thread runs the dialog from its start
// node once the hero stands in the scene and waits for its end. The dialog begins, its greeting exchange
// plays the hero's line chore (its subtitle shown on his text object) and ends, the exit ends the run:
// the waiting thread goes on, and the dialog-end callback follows when the manager retires the run.
TEST(DemoRun, DlgStoryDialogRunsWithItsCallbacks) {
    const EngineRun& run = DefaultDemoRun().mRun;
    EXPECT_EQ(run.mExitCode, 0) << Described(run);
    const std::string exchange =
        LineWith(run.mConsole, " of intro.dlog begins an exchange (played 0 times before)");
    const std::string prefix = kDlgCallbackLine;
    const std::string id = DlgRunId(exchange);
    ASSERT_FALSE(id.empty()) << run.mConsole;
    EXPECT_TRUE(InOrder(run.mConsole, {"[0 ScriptOutput] Demo: boot script done", prefix + id + " begins",
                                       exchange, "[2 Render] text of hero draws \"Evening, lamplighter.\"",
                                       prefix + id + " of intro.dlog ends an exchange",
                                       "[0 ScriptOutput] Demo: the dialog is over", prefix + id + " ends",
                                       "Demo: all threads done"}))
        << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "[0 Dlg")) << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "dialog callbacks failed")) << run.mConsole;
}

// The scene agent keeps a list of lamps that the story fills and walks by index (a set of strings, so in
// name order); the lamp joins the hero's light group; two script threads change the hero's properties a
// frame at a time, and the key callback on the walking speed reports each change after the script step of
// its frame.
TEST(DemoRun, ContainersAndHeroPropertiesFromScripts) {
    const EngineRun& run = DefaultDemoRun().mRun;
    EXPECT_EQ(run.mExitCode, 0);
    EXPECT_TRUE(InOrder(run.mConsole,
                        {"Demo: demo.scene holds boat, cam, choice1, choice2, crates, demo.scene, gate, "
                         "hero, lamp, lamplighter, lamppost, lantern, pip, quay, sign, water",
                         "[0 ScriptOutput] Demo: the scene's lamp list 0: harbour",
                         "[0 ScriptOutput] Demo: the scene's lamp list 1: lighthouse",
                         "[0 ScriptOutput] Demo: the scene's lamp list 2: quay",
                         "[0 ScriptOutput] Demo: the harbour lamp lights the hero's 48 vertices"}))
        << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "lighting the hero failed")) << run.mConsole;
    EXPECT_TRUE(InOrder(run.mConsole,
                        {"Demo: the walker sped the hero up", "[0 ScriptOutput] Demo: the hero walks at 1.5",
                         "Demo: the walker sped the hero up", "[0 ScriptOutput] Demo: the hero walks at 1.75",
                         "Demo: all threads done"}))
        << run.mConsole;
    EXPECT_TRUE(InOrder(run.mConsole, {"Demo: the lantern holds 1", "Demo: the lantern holds 0.5",
                                       "Demo: the lantern is empty", "Demo: all threads done"}))
        << run.mConsole;
    // The cursor moved onto the hero's box picks him; stepping into the gate fires its trigger once.
    EXPECT_TRUE(
        InOrder(run.mConsole, {"[0 ScriptOutput] Demo: the cursor is over hero",
                               "[0 ScriptOutput] Demo: the hero entered the gate", "Demo: all threads done"}))
        << run.mConsole;
    const std::string entered = "Demo: the hero entered the gate";
    EXPECT_EQ(run.mConsole.find(entered, run.mConsole.find(entered) + 1), std::string::npos) << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "ScriptError")) << run.mConsole;
}

// What the demo's run on the OpenGL backend shows, headless through EGL or windowed under SDL's offscreen
// driver, as on the recording one: the same boot lines, exit code 0, and no report of a refused shader or
// a context that could not be made, and the device's notice naming its context; the demo's sign draws.
void ExpectOpenGlBoot(const EngineRun& run, const std::string& name, const char* context) {
    EXPECT_EQ(run.mExitCode, 0) << name << "\n" << Described(run);
    EXPECT_TRUE(InOrder(run.mConsole, {"[0 ScriptOutput] Demo: boot script started",
                                       "[0 ScriptOutput] Demo: boot script done"}))
        << name;
    EXPECT_TRUE(Contains(run.mConsole, context)) << name << "\n" << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "OpenGL: ")) << name << "\n" << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "No window system")) << name << "\n" << run.mConsole;
    // The hero's first frame: every item it added found its effect.
    const std::string hero = LineWith(run.mConsole, "[2 Render] hero draws ");
    int items = -1, drawable = -2;
    EXPECT_EQ(
        std::sscanf(hero.c_str(), "[2 Render] hero draws %d items, %d with an effect", &items, &drawable), 2)
        << name << "\n"
        << run.mConsole;
    EXPECT_GT(items, 0) << hero;
    EXPECT_EQ(drawable, items) << hero;
    // The sign's text draws there too, with its effects' shaders taken by the device.
    EXPECT_TRUE(Contains(run.mConsole, "[2 Render] text of sign draws \"HARBOUR\": 14 glyph quads, 3 items"))
        << name << "\n"
        << run.mConsole;
    // Cursor 0, shown by the boot script with the arrow of the archive, is one quad over the frame.
    EXPECT_TRUE(Contains(run.mConsole, "[2 Render] cursors draw 1 billboard item(s)")) << name << "\n"
                                                                                       << run.mConsole;
}

// The runs that play the demo's story at the wall clock's pace, started together so that the story's
// seconds pass once for all of them, and the cases of DemoWallClockRun that read them:
// - the demo in a window drawn by OpenGL (SDL's offscreen driver), taking its pictures (through
//   "ScreenShot" while CV_CAPTURE_FOLDER is set): one story drawn on the software driver for the cases
//   that read its console and pictures;
// - the same session headless on the recording backend, taking its draw lists, which the pictures' case
//   compares; its frames are of a fixed time, so it plays the same whatever processor time it gets, and
//   it runs below the window's priority (kWallClockRunNiceness): a window starved of the processor plays
//   fewer, longer frames, and its pictures would be taken of frames the story did not mean;
// - the one headless run in real time (--real-time): it draws as many frames as it is given the time
//   for, so it runs below the window's priority too and plays on what the others leave.
// The demo ends every run itself. In a window a frame that draws nothing (while a load holds drawing
// back) is not paced by the display, so frames of no time pass in a spin and a cap counted in frames
// would end the run before the reloaded harbour is drawn. How long the runs take follows the processor
// time they get (the window's frames on the software driver most), so each is waited for while its
// console grows (kStillConsoleMilliseconds).
struct WallClockRuns {
    WallClockRuns()
        : mRuns(RunEnginesAtOnce({{DemoFolder(),
                                   kNoFrameCap,
                                   mUser,
                                   kGrowingRunMilliseconds,
                                   {"--graphics", "opengl"},
                                   WithCaptures(mUser, {{"SDL_VIDEODRIVER", "offscreen"}}),
                                   0,
                                   kStillConsoleMilliseconds},
                                  {DemoFolder(),
                                   kNoFrameCap,
                                   mRecordingUser,
                                   kGrowingRunMilliseconds,
                                   {"--headless"},
                                   WithCaptures(mRecordingUser),
                                   kWallClockRunNiceness,
                                   kStillConsoleMilliseconds},
                                  {DemoFolder(),
                                   kNoFrameCap,
                                   mRealTimeUser,
                                   kGrowingRunMilliseconds,
                                   {"--headless", "--real-time"},
                                   {},
                                   kWallClockRunNiceness,
                                   kStillConsoleMilliseconds}})) {}
    WallClockRuns(const WallClockRuns&) = delete;
    WallClockRuns& operator=(const WallClockRuns&) = delete;

    cvtest::TempDir mUser;
    cvtest::TempDir mRecordingUser;
    cvtest::TempDir mRealTimeUser;
    std::vector<EngineRun> mRuns; // windowed, recorded, real time
    const EngineRun& Windowed() const { return mRuns[0]; }
    const EngineRun& Recorded() const { return mRuns[1]; }
    const EngineRun& RealTime() const { return mRuns[2]; }
};

const WallClockRuns& DemoWallClockRuns() {
    static const WallClockRuns shared;
    return shared;
}

// On the OpenGL backend the demo boots headless through EGL as on the recording one. For a player whose
// own preferences hold a window of 320 x 180: the device's frames are that size (the picture in picture
// too), so the software driver draws a sixteenth of the pixels of the demo's own 1280 x 720, and nothing
// here reads a pixel; the windowed run of DemoWallClockRun draws the story at the demo's own size.
// Everything read here comes with the boot and the scene's first frames (all of it by the eighth): a
// second of the game holds it. Headless frames are of a fixed time, so the cap is the same work on any
// machine, where the whole story drawn by the software driver took the sanitizer build past its wait on a
// busy one.
TEST(DemoBoot, BootsOnOpenGlHeadless) {
    std::string error;
    if (!platform::gl::CreateHeadlessGlContext(&error))
        GTEST_SKIP() << "no OpenGL context without a display: " << error;
    constexpr int kBootFrames = 60;
    cvtest::TempDir user;
    ASSERT_TRUE(MakeUserPreferences(user, "vector2 Window Size = 320 180\n"));
    const EngineRun run =
        RunEngine(DemoFolder(), kBootFrames, user, kRunMilliseconds, {"--headless", "--graphics", "opengl"});
    ExpectOpenGlBoot(run, "headless", "OpenGL device on EGL surfaceless");
    EXPECT_TRUE(Contains(run.mConsole, "[2 Render] viewport pip draws through cam at 240, 9, 64 x 36 "))
        << run.mConsole;
}

// The same boot in a window under SDL's offscreen driver, at the demo's own 1280 x 720.
TEST(DemoWallClockRun, BootsOnOpenGlInAWindow) {
    std::string error;
    if (!platform::gl::CreateHeadlessGlContext(&error))
        GTEST_SKIP() << "no OpenGL context without a display: " << error;
    ExpectOpenGlBoot(DemoWallClockRuns().Windowed(), "windowed", "OpenGL device on SDL2");
}

// The hero's mesh is drawn: on the recording device (low quality: the main pass and the mask pass) its
// two triangle sets add one main item each, both find the demo's skinned mesh effect and bind the
// palette of hero.skl's posed bones; the sign adds its background, shadow and glyph items to the same
// lists, the hero's subtitle, which his line shows from the scene's first frame on, its dark band (its
// letters come a few at a time), and the harbour its fifteen: the lamplighter two, the quay two (deck and
// kerb), the water one, the lamp post four, the crates three and the boat three. The picture in picture
// "pip" draws the same 21 items again through "cam", into the share of the 1280 x 720 headless device
// its keys give: from (0.75, 0.05), 0.2 of each side.
TEST(DemoRun, HeroIsDrawnWithItsEffects) {
    const EngineRun& run = DefaultDemoRun().mRun;
    EXPECT_EQ(run.mExitCode, 0);
    EXPECT_TRUE(InOrder(
        run.mConsole,
        {"[2 Render] hero draws 2 items, 2 with an effect, 2 set(s) skinned by hero.skl",
         "[2 Render] viewport pip draws through cam at 960, 36, 256 x 144 for pass kinds 0xA: 21 items",
         "[2 Render] demo.scene builds its draw lists for pass kinds 0xA: 21 items"}))
        << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, ".c3fxb not found")) << run.mConsole;
}

// The sound system starts on every device choice: "null" on the headless device, "auto" on the sound
// card or, without one, on the headless device, "sdl" here on SDL's dummy driver; the run boots, plays
// its boot script and ends with 0 rather than in the audio fatal box.
void ExpectBootOnTheAudioDevice(const EngineRun& run, const char* choice) {
    EXPECT_EQ(run.mExitCode, 0) << choice << "\n" << Described(run);
    EXPECT_TRUE(Contains(run.mConsole, "Demo: boot script done")) << choice << "\n" << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "[0 Audio]")) << choice << "\n" << run.mConsole;
}

// "sdl" here; "auto" and "null" are the choices of shared runs (the next cases).
TEST(DemoBoot, BootsOnEveryAudioDeviceChoice) {
    cvtest::TempDir user;
    const EngineRun run = RunEngine(DemoFolder(), kDemoFrameCap, user, kRunMilliseconds, {"--headless"},
                                    {{"CV_AUDIO", "sdl"}, {"SDL_AUDIODRIVER", "dummy"}});
    ExpectBootOnTheAudioDevice(run, "sdl");
}

TEST(DemoRun, BootsOnTheAutomaticAudioDeviceChoice) {
    ExpectBootOnTheAudioDevice(DefaultDemoRun().mRun, "auto");
}

TEST(DemoAudioLogRun, BootsOnTheNullAudioDeviceChoice) {
    ExpectBootOnTheAudioDevice(AudioLogDemoRun().mRun, "null");
}

// The audio debug switches: the demo's footstep (made by cvpack from generated samples) plays once at
// start on the headless device, and the audio log shows its channel open in the sfx group at full
// gain from its start, then close when its controller ends.
TEST(DemoBoot, BootSoundPlaysWithTheAudioLog) {
    cvtest::TempDir user;
    const EngineRun run = RunEngine(DemoFolder(), kDemoFrameCap, user, kRunMilliseconds, {"--headless"},
                                    {{"CV_AUDIO_LOG", "1"}, {"CV_AUDIO_BOOT_SOUND", "footstep.wav"}});
    EXPECT_EQ(run.mExitCode, 0) << Described(run);
    EXPECT_TRUE(InOrder(run.mConsole,
                        {"[1 Audio] Audio log: footstep.wav opened: group sfx gain 1.000 position 0.000 s",
                         "[1 Audio] Audio log: footstep.wav stopped: group sfx gain 1.000 position "}));
    EXPECT_FALSE(Contains(run.mConsole, "[0 Audio]")) << run.mConsole;
}

// The lamplighter's voice line (made by cvpack from a wave file, compressed by the speech codec and
// enciphered) plays through the voice back end as the footstep does, as the boot sound of a run of its
// own (not of AudioLogDemoRun's, whose story plays the line).
TEST(DemoBoot, VoiceLinePlaysWithTheAudioLog) {
    cvtest::TempDir user;
    const EngineRun run = RunEngine(DemoFolder(), kDemoFrameCap, user, kRunMilliseconds, {"--headless"},
                                    {{"CV_AUDIO_LOG", "1"}, {"CV_AUDIO_BOOT_SOUND", "lamplighter_1.vox"}});
    EXPECT_EQ(run.mExitCode, 0) << Described(run);
    EXPECT_TRUE(Contains(
        run.mConsole, "[1 Audio] Audio log: lamplighter_1.vox opened: group sfx gain 1.000 position 0.000 s"))
        << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "[0 Audio]")) << run.mConsole;
}

// The script thread functions ("ThreadStart", "Sleep", "Yield", "ThreadIsRunning") over the script
// host's threads: the first lamp is lit while the boot script runs,
// the others on later frames, the timed sleep ends, and the watchman sees them all done.
TEST(DemoRun, ScriptThreadsSleepAcrossFrames) {
    // The watchman also waits for the hero's greeting (seconds of game time), so the run ends itself.
    const EngineRun& run = DefaultDemoRun().mRun;
    EXPECT_EQ(run.mExitCode, 0);
    EXPECT_TRUE(InOrder(run.mConsole, {"Demo: lamp 1 lit", "Demo: boot script done", "Demo: lamp 2 lit",
                                       "Demo: lamp 3 lit", "Demo: all threads done"}));
    EXPECT_TRUE(InOrder(run.mConsole,
                        {"Demo: boot script done", "Demo: the tide came in", "Demo: all threads done"}));
    EXPECT_FALSE(Contains(run.mConsole, "starting the script threads failed")) << run.mConsole;
}

// The preferences (the user's "prefs.prop" in the save folder, loaded at start-up and written back)
// through the script functions "GetPreferences", "PropertyGet",
// "PropertyExists", "PropertySet", "PropertyCreate" and "SavePrefs": a second run in the same folders
// reads what the first wrote. The first is the shared run, on a user folder of its own; the second runs
// on a copy of that folder's save and settings folders, so the shared folder stays as the run left it.
TEST(DemoRun, PreferenceWrittenByOneRunIsReadByTheNext) {
    const SharedEngineRun& shared = DefaultDemoRun();
    const EngineRun& first = shared.mRun;
    EXPECT_EQ(first.mExitCode, 0);
    EXPECT_TRUE(Contains(first.mConsole, "Demo: run 1 with these preferences")) << first.mConsole;
    cvtest::TempDir user;
    for (const char* folder : {"/save", "/settings"})
        std::filesystem::copy(shared.mUser.Path() + folder, user.Path() + folder,
                              std::filesystem::copy_options::recursive);
    const EngineRun second = RunEngine(DemoFolder(), kDemoFrameCap, user);
    EXPECT_EQ(second.mExitCode, 0);
    EXPECT_TRUE(Contains(second.mConsole, "Demo: run 2 with these preferences")) << second.mConsole;
}

// A legacy language database by name: with the Dlg system the start-up makes no database current (the
// dialogs' lines live in the Dlg resources), and the script function "LanguageGetTextFromID" loads
// "english.langdb" when the story asks for a line by id, which it gives without its director's comment.
TEST(DemoRun, LanguageDatabaseLineById) {
    const EngineRun& run = DefaultDemoRun().mRun;
    EXPECT_EQ(run.mExitCode, 0);
    const size_t loaded = run.mConsole.find("Demo: loaded slot1 at chapter 2");
    ASSERT_NE(loaded, std::string::npos) << run.mConsole;
    EXPECT_EQ(run.mConsole.rfind("[2 Cache] loaded english.langdb", loaded), std::string::npos)
        << run.mConsole;
    EXPECT_TRUE(
        InOrder(run.mConsole.substr(loaded),
                {"[2 Cache] loaded english.langdb",
                 "[0 ScriptOutput] Demo: line 1 reads \"The lamps are lit before the tide comes in.\"",
                 "Demo: boot script done"}));
    EXPECT_FALSE(Contains(run.mConsole, "reading a line failed")) << run.mConsole;
}

// The game-logic state "runtime_game_logic.prop", made by the start-up, takes a key the boot script
// creates through "PropertyCreate" and gives it back through "PropertyGet".
TEST(DemoRun, GameLogicKeySetAndRead) {
    const EngineRun& run = DefaultDemoRun().mRun;
    EXPECT_EQ(run.mExitCode, 0);
    EXPECT_TRUE(InOrder(run.mConsole, {"Demo: boot script started",
                                       "[0 ScriptOutput] Demo: the game logic says 3 lamps are lit",
                                       "Demo: boot script done"}));
    EXPECT_FALSE(Contains(run.mConsole, "keeping the game logic failed")) << run.mConsole;
}

// The playback script functions: the hero waves ("PlayAnimation"; the wave's property track raises the
// hero's hand through the frame's animation update), the greeting chore plays and is waited
// for ("ChorePlayAndWait"; its footstep is a resource of the chore, heard from the start of its controller
// at the gain its control values give), then a footstep of the script's own ("SoundPlay") is waited for
// through its controller ("ControllerWait") and heard at full gain.
TEST(DemoAudioLogRun, GreetingPlaysItsAnimationChoreAndSound) {
    const EngineRun& run = AudioLogDemoRun().mRun;
    EXPECT_EQ(run.mExitCode, 0) << Described(run);
    EXPECT_TRUE(InOrder(run.mConsole,
                        {"[0 ScriptOutput] Demo: the hero waves for 2 s",
                         "[0 ScriptOutput] Demo: the wave raised the hero's hand to 1",
                         "[1 Audio] Audio log: footstep.wav opened: group sfx gain 1.000 position 0.000 s",
                         "[0 ScriptOutput] Demo: the greeting chore ended",
                         "[0 ScriptOutput] Demo: a footstep of 0.18",
                         "[1 Audio] Audio log: footstep.wav opened: group sfx gain 1.000 position 0.000 s",
                         "[0 ScriptOutput] Demo: the footstep ended", "Demo: all threads done"}))
        << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "greeting failed")) << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "[0 ScriptError]")) << run.mConsole;
}

// The stroller walks the hero up the quay: his walk animator plays his walk cycle (walk.anm), whose feet
// sound his two footsteps in turn at the footstep module's volume of 0.9, while he moves.
TEST(DemoAudioLogRun, HeroWalksAndHisFeetSoundTheFootstepsInTurn) {
    const EngineRun& run = AudioLogDemoRun().mRun;
    EXPECT_EQ(run.mExitCode, 0) << Described(run);
    EXPECT_TRUE(InOrder(run.mConsole,
                        {"[0 ScriptOutput] Demo: the hero strolls up the quay",
                         "[1 Audio] Audio log: footstep.wav opened: group sfx gain 0.900 position 0.000 s",
                         "[1 Audio] Audio log: footstep2.wav opened: group sfx gain 0.900 position 0.000 s",
                         "[1 Audio] Audio log: footstep.wav opened: group sfx gain 0.900 position 0.000 s",
                         "[1 Audio] Audio log: footstep2.wav opened: group sfx gain 0.900 position 0.000 s",
                         "[0 ScriptOutput] Demo: the hero strolled to 0.5, 0, 5", "Demo: all threads done"}))
        << run.mConsole;
}

// Once the story is told, a run nobody watches is played by a scripted player through the engine's own
// cursor and click (CursorSetPos, MouseClick, handed to demo.imap's left-button mapping): a click on the
// quay walks the hero there along the walk boxes (his walk cycle sounds his footsteps as he goes), a click
// on the water beyond the kerb walks him to the nearest point of the quay's edge, the cursor over the
// lamplighter takes his rollover look (the speech bubble) and a click on him sends the hero over; away
// from him the cursor is the arrow again.
TEST(DemoAudioLogRun, ScriptedPlayerWalksByClicksAndTheCursorRollsOverTheLamplighter) {
    const EngineRun& run = AudioLogDemoRun().mRun;
    EXPECT_EQ(run.mExitCode, 0) << Described(run);
    EXPECT_TRUE(InOrder(run.mConsole,
                        {"[0 ScriptOutput] Demo: all threads done",
                         "[0 ScriptOutput] Demo: a scripted player takes over",
                         "[0 ScriptOutput] Demo: a click sends the hero to 1.5, 0.0, 3.5",
                         "[1 Audio] Audio log: footstep.wav opened: group sfx gain 0.900 position 0.000 s",
                         "[1 Audio] Audio log: footstep2.wav opened: group sfx gain 0.900 position 0.000 s",
                         "[0 ScriptOutput] Demo: the hero reached 1.5, 0.0, 3.5 on the walk boxes",
                         "[0 ScriptOutput] Demo: a click sends the hero to 0.0, 0.0, 5.0",
                         "[0 ScriptOutput] Demo: the hero reached 0.0, 0.0, 5.0 on the walk boxes",
                         "[0 ScriptOutput] Demo: the cursor is over the lamplighter",
                         "[0 ScriptOutput] Demo: over the lamplighter the cursor shows cursor_talk.d3dtx",
                         "[0 ScriptOutput] Demo: the hero goes over to the lamplighter",
                         "[0 ScriptOutput] Demo: the hero reached -1.0, 0.0, 3.1 on the walk boxes",
                         "[0 ScriptOutput] Demo: away from him the cursor shows cursor.d3dtx"}))
        << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "[0 ScriptError]")) << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "off the walk boxes")) << run.mConsole;
}

// The scripted player talks to the lamplighter, a Dlg dialog (lamplighter.dlog): his greeting exchange
// plays its chore (voiced, its subtitle on his text object in the demo's lettering, accents and all), the
// choices node offers its two choices, which the script reads with DlgGetChoices and shows as lines on
// the screen, a click on the first line picks it (DlgSelectChoice), its chain's exchange plays its chore
// (the hero's offer and the lamplighter's thanks, each subtitled on its speaker) and the chain's script
// node lights the lantern, which the game logic keeps; the dialog then ends. F5 saves the game with the
// lantern lit and F9 loads it back: the loaded game goes on without the story, the lantern still lit; then
// the player presses Escape.
TEST(DemoAudioLogRun, ScriptedPlayerTalksLightsTheLanternSavesAndLoads) {
    const SharedEngineRun& shared = AudioLogDemoRun();
    const EngineRun& run = shared.mRun;
    EXPECT_EQ(run.mExitCode, 0) << Described(run);
    EXPECT_TRUE(InOrder(
        run.mConsole,
        {"[0 ScriptOutput] Demo: the hero goes over to the lamplighter",
         "[0 ScriptOutput] Demo: the lamplighter's conversation begins",
         "[2 Cache] loaded lamplighter.dlog",
         " of lamplighter.dlog begins an exchange (played 0 times before)",
         "[2 Render] text of lamplighter draws \"Bonsoir! The lantern on the quay has gone out, "
         "h\xC3\xA9las.\"",
         "[1 Audio] Audio log: lamplighter_1.vox opened: group voice gain 1.000 position 0.000 s",
         "[0 ScriptOutput] Demo: the lamplighter's conversation offers \"Shall I light it for you?\" or "
         "\"Goodnight, then.\"",
         "[2 Render] text of choice1 draws \"Shall I light it for you?\"",
         "[2 Render] text of choice2 draws \"Goodnight, then.\"",
         "[0 ScriptOutput] Demo: the player picks \"Shall I light it for you?\"",
         " of lamplighter.dlog begins an exchange (played 0 times before)",
         "[0 ScriptOutput] Demo: a subtitle reads \"Shall I light it for you?\" from Hero (agent hero) for 3 "
         "s",
         "[0 ScriptOutput] Demo: a subtitle reads \"Merci! There, it burns again.\" from Lamplighter",
         " of lamplighter.dlog ends an exchange",
         "[0 ScriptOutput] Demo: the lantern on the quay is lit",
         "[0 ScriptOutput] Demo: the lamplighter's conversation is over",
         "[0 ScriptOutput] Demo: the scripted player saves and loads the game",
         "[0 ScriptOutput] Demo: F5 saved harbour.save with the lantern lit",
         "[0 ScriptOutput] Demo: F9 loads harbour",
         "[0 ScriptOutput] Demo: boot script started",
         "[0 ScriptOutput] Demo: the loaded game goes on where the player saved it",
         "[0 ScriptOutput] Demo: after loading, the lantern is lit",
         "[0 ScriptOutput] Demo: the scripted player is done",
         "[0 ScriptOutput] Demo: Escape pressed",
         "[0 ScriptOutput] Demo: quitting"}))
        << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "[0 ScriptError]")) << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "was not loaded")) << run.mConsole;
    // Only the choice taken plays its chain: the goodnight is never said.
    EXPECT_FALSE(Contains(run.mConsole, "Goodnight, then.\" from")) << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "[0 Dlg")) << run.mConsole;
    EXPECT_TRUE(std::filesystem::exists(shared.mUser.Path() + "/save/harbour.save"));
}

// A user preference makes the scripted player press F5 and F9 while the lamplighter's choices are offered.
// The save keeps the lantern out; the load stops the running Dlg dialog (its end callback still runs in
// the old script state) and the loaded game goes on with the lantern out. Talking again there, the
// greeting exchange counts the play of the saved game, the choices are offered once through the loaded
// script state's callback (the old state's callback calls nothing), and the first choice lights the
// lantern.
TEST(DemoOwnPreferencesRun, ScriptedPlayerSavesAndLoadsWhileTheChoicesAreOffered) {
    const SharedEngineRun& shared = OwnPreferencesDemoRun();
    ASSERT_TRUE(shared.mPreferencesMade);
    const EngineRun& run = shared.mRun;
    EXPECT_EQ(run.mExitCode, 0) << Described(run);
    const std::string greeting =
        LineWith(run.mConsole, " of lamplighter.dlog begins an exchange (played 0 times before)");
    const std::string prefix = kDlgCallbackLine;
    const std::string id = DlgRunId(greeting);
    ASSERT_FALSE(id.empty()) << run.mConsole;
    const std::string offer =
        "[0 ScriptOutput] Demo: the lamplighter's conversation offers \"Shall I light it "
        "for you?\" or \"Goodnight, then.\"";
    EXPECT_TRUE(
        InOrder(run.mConsole,
                {"[0 ScriptOutput] Demo: the lamplighter's conversation begins",
                 greeting,
                 offer,
                 "[0 ScriptOutput] Demo: the scripted player saves and loads while the choices are offered",
                 "[0 ScriptOutput] Demo: F5 saved harbour.save with the lantern out",
                 "[0 ScriptOutput] Demo: F9 loads harbour",
                 prefix + id + " ends",
                 "[0 ScriptOutput] Demo: boot script started",
                 "[0 ScriptOutput] Demo: the loaded game goes on where the player saved it",
                 "[0 ScriptOutput] Demo: after loading, the lantern is out",
                 "[0 ScriptOutput] Demo: the lamplighter's conversation begins",
                 " of lamplighter.dlog begins an exchange (played 1 times before)",
                 offer,
                 "[2 Render] text of choice1 draws \"Shall I light it for you?\"",
                 "[0 ScriptOutput] Demo: the player picks \"Shall I light it for you?\"",
                 "[0 ScriptOutput] Demo: the lantern on the quay is lit",
                 "[0 ScriptOutput] Demo: the lamplighter's conversation is over",
                 "[0 ScriptOutput] Demo: after talking again, the lantern is lit",
                 "[0 ScriptOutput] Demo: the scripted player is done",
                 "[0 ScriptOutput] Demo: quitting"}))
        << run.mConsole;
    // One offer a script state: a callback of the old state would have offered the choices twice.
    size_t offers = 0;
    for (size_t at = run.mConsole.find(offer); at != std::string::npos; at = run.mConsole.find(offer, at + 1))
        ++offers;
    EXPECT_EQ(offers, 2u) << run.mConsole;
    // The picks before the save never happened: the saved game had no lantern lit, no goodnight said.
    EXPECT_EQ(run.mConsole.find("[0 ScriptOutput] Demo: the player picks"),
              run.mConsole.rfind("[0 ScriptOutput] Demo: the player picks"))
        << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "Goodnight, then.\" from")) << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "[0 ScriptError]")) << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "was not loaded")) << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "no choice was offered")) << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "[0 Dlg")) << run.mConsole;
}

// F5 cannot save where a folder stands in the save's place, so F9 finds no save: the failed save says so
// (not "saved nil"), the failed load leaves the game as it was (no second boot, the lantern still lit),
// and the scripted player still presses Escape: a headless run without a frame cap ends with 0 instead
// of idling for ever.
TEST(DemoBoot, ScriptedPlayerEndsTheRunWhenItsSaveCannotBeLoaded) {
    cvtest::TempDir user;
    std::filesystem::create_directories(user.Path() + "/save/harbour.save");
    const EngineRun run = RunEngine(DemoFolder(), kNoFrameCap, user, kOwnEndMilliseconds);
    EXPECT_EQ(run.mExitCode, 0) << Described(run);
    EXPECT_TRUE(
        InOrder(run.mConsole, {"[0 ScriptOutput] Demo: the lantern on the quay is lit",
                               "[0 ScriptOutput] Demo: F5 could not save harbour",
                               "[0 ScriptOutput] Demo: F9 loads harbour",
                               "[0 ScriptOutput] Demo: the game was not loaded; the lantern is still lit",
                               "[0 ScriptOutput] Demo: Escape pressed", "[0 ScriptOutput] Demo: quitting"}))
        << run.mConsole;
    const size_t load = run.mConsole.find("Demo: F9 loads harbour");
    EXPECT_EQ(run.mConsole.find("Demo: boot script started", load), std::string::npos) << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "[0 ScriptError]")) << run.mConsole;
}

// A fresh start saves the harbour in "slot1" (the hero stepped aside, the story's journal in a run-time
// set), sends the hero off and loads the save: the engine tears the harbour down and runs the boot script
// again with "loaded" true; the journal and the hero's place come back, and the story then runs to its
// end. The save lies in the save folder.
TEST(DemoRun, SaveMoveLoadAndTheHeroIsBack) {
    const SharedEngineRun& shared = DefaultDemoRun();
    const EngineRun& run = shared.mRun;
    EXPECT_EQ(run.mExitCode, 0) << Described(run);
    EXPECT_TRUE(
        InOrder(run.mConsole,
                {"[0 ScriptOutput] Demo: saved slot1.save with the hero at 0.5, 0, 2",
                 "[0 ScriptOutput] Demo: the hero wandered off to 3, 0, 2",
                 "[0 ScriptOutput] Demo: the game loads slot1", "[0 ScriptOutput] Demo: boot script started",
                 "[0 ScriptOutput] Demo: loaded slot1 at chapter 2",
                 "[0 ScriptOutput] Demo: the hero is back at 0.5, 0, 2", "Demo: all threads done"}))
        << run.mConsole;
    EXPECT_TRUE(std::filesystem::is_regular_file(shared.mUser.Path() + "/save/slot1.save"));
    EXPECT_FALSE(Contains(run.mConsole, "failed")) << run.mConsole;
}

// The navigation camera: the story sends "cam" orbiting the hero, moves the hero and waits until
// CameraGetSettled says the camera is done; the camera has left its place in the scene.
TEST(DemoRun, TheNavigationCameraFollowsTheHero) {
    const EngineRun& run = DefaultDemoRun().mRun;
    EXPECT_EQ(run.mExitCode, 0) << Described(run);
    // Four units behind the hero at (3.5, 0, 2), raised by a pitch of 0.3.
    EXPECT_TRUE(InOrder(run.mConsole,
                        {"[0 ScriptOutput] Demo: the camera starts at ",
                         "[0 ScriptOutput] Demo: the camera settled at 3.4999997615814, "
                         "1.1820808649063, -1.8213458061218",
                         "[0 ScriptOutput] Demo: the camera followed the hero", "Demo: all threads done"}))
        << run.mConsole;
}

// Physics movement: the story throws a ball under gravity onto a point a second away; its done callback,
// named to the physics movement, prints the ball's name when it lands, before the run ends.
TEST(DemoRun, TheThrownBallLandsAndItsDoneCallbackNamesIt) {
    const EngineRun& run = DefaultDemoRun().mRun;
    EXPECT_EQ(run.mExitCode, 0) << Described(run);
    EXPECT_TRUE(InOrder(run.mConsole, {"[0 ScriptOutput] Demo: the ball is thrown",
                                       "[0 ScriptOutput] Demo: ball landed", "Demo: all threads done"}))
        << run.mConsole;
    const size_t first = run.mConsole.find("Demo: ball landed");
    EXPECT_EQ(run.mConsole.find("Demo: ball landed", first + 1), std::string::npos) << "told once";
}

// Path movement: once the camera is back the story walks the hero over the quay's walk boxes (demo.wbox)
// to a corner, where his path reaches, waits for the walk, and walks him home again with the waiting form.
TEST(DemoRun, TheHeroWalksAPathOverTheQuayAndBack) {
    const EngineRun& run = DefaultDemoRun().mRun;
    EXPECT_EQ(run.mExitCode, 0) << Described(run);
    EXPECT_TRUE(InOrder(run.mConsole, {"[0 ScriptOutput] Demo: the camera followed the hero",
                                       "[0 ScriptOutput] Demo: the hero's path reaches its end: true",
                                       "[0 ScriptOutput] Demo: the hero walked to -1, 0, 3.5",
                                       "[0 ScriptOutput] Demo: the hero walked back to 0.5, 0, 2",
                                       "Demo: all threads done"}))
        << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "failed")) << run.mConsole;
}

// The demo's input mapper (demo.imap, made by cvpack from its list): the boot script activates it, the
// story queues the key K as a script does, and the next frame's input step calls the mapped function.
TEST(DemoRun, TheKeyMapperCallsItsFunctionForAQueuedKey) {
    const EngineRun& run = DefaultDemoRun().mRun;
    EXPECT_EQ(run.mExitCode, 0) << Described(run);
    EXPECT_TRUE(InOrder(run.mConsole,
                        {"[0 ScriptOutput] Demo: boot script done",
                         "[0 ScriptOutput] Demo: key 75 pressed for controller 4", "Demo: all threads done"}))
        << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "the key was never handed out")) << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "mapping the keys failed")) << run.mConsole;
}

// The script function "EngineQuit": the demo ends the run itself, long before any frame cap, with 0. Nobody
// watches a capped headless run, so the story presses Escape itself, the key a player ends the run with.
TEST(DemoRun, DemoEndsTheRunItself) {
    const EngineRun& run = DefaultDemoRun().mRun;
    EXPECT_EQ(run.mExitCode, 0) << Described(run);
    EXPECT_TRUE(InOrder(run.mConsole, {"Demo: all threads done", "Demo: Escape pressed", "Demo: quitting"}));
    EXPECT_FALSE(Contains(run.mConsole, "quitting failed")) << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "the harbour is yours")) << run.mConsole;
}

// Headless frames are of a fixed time, so a headless run plays the same frames on every run and machine:
// two runs capped at 200 frames print the same script lines, line for line, the positions of the moving
// hero included. The two run at once: neither waits for the other, so only the frames they play can make
// them agree.
TEST(DemoBoot, HeadlessRunsPlayTheSameFrames) {
    cvtest::TempDir firstUser;
    cvtest::TempDir secondUser;
    const std::vector<EngineRun> runs =
        RunEnginesAtOnce({{DemoFolder(), 200, firstUser, kRunMilliseconds, {"--headless"}},
                          {DemoFolder(), 200, secondUser, kRunMilliseconds, {"--headless"}}});
    const EngineRun& first = runs[0];
    const EngineRun& second = runs[1];
    EXPECT_EQ(first.mExitCode, 0) << Described(first);
    EXPECT_EQ(second.mExitCode, 0) << Described(second);
    const std::vector<std::string> lines = ScriptLines(first.mConsole);
    EXPECT_TRUE(std::find(lines.begin(), lines.end(), "[0 ScriptOutput] Demo: boot script done") !=
                lines.end())
        << first.mConsole;
    EXPECT_EQ(lines, ScriptLines(second.mConsole));
}

// One boot at the wall clock's pace (--real-time): headless frames play the time they took, and the story
// runs to the demo's own end as it does with frames of a fixed time.
TEST(DemoWallClockRun, RunsItsStoryInRealTimeToo) {
    const EngineRun& run = DemoWallClockRuns().RealTime();
    EXPECT_EQ(run.mExitCode, 0) << Described(run);
    EXPECT_TRUE(InOrder(run.mConsole, {"[1 Startup] Headless (no window), drawn by the recording backend (no "
                                       "picture), frames of the time they take\n",
                                       "[0 ScriptOutput] Demo: boot script done",
                                       "[0 ScriptOutput] Demo: the hero is back at 0.5, 0, 2",
                                       "[0 ScriptOutput] Demo: the greeting chore ended",
                                       "[0 ScriptOutput] Demo: the hero walked back to 0.5, 0, 2",
                                       "Demo: all threads done", "[0 ScriptOutput] Demo: quitting"}))
        << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "failed")) << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "[0 ScriptError]")) << run.mConsole;
}

// The second demo game plays its intro.dlog through the Dlg system: the dialog-begin callback, the
// node-begin callbacks of the two exchange nodes that speak the first lines, the first choice taken from
// the choices-available callback (its first line shown), the exchange of the chain it leads to, then the
// dialog-end callback; the boot script's thread waits for the end and quits the run itself, with 0 and no
// script error.
TEST(DlgDemoBoot, PlaysItsDialogWithTheDlgCallbacks) {
    cvtest::TempDir user;
    const EngineRun run =
        RunEngine(cvtest::TestPath(CV_DLG_DEMO_FOLDER), kNoFrameCap, user, kOwnEndMilliseconds);
    EXPECT_EQ(run.mExitCode, 0) << Described(run);
    EXPECT_TRUE(InOrder(
        run.mConsole,
        {"[0 ScriptOutput] Dlg demo: boot script started", "[0 ScriptOutput] Dlg demo: the Dlg system is on",
         "[0 ScriptOutput] Dlg demo: dialog 1 begins",
         "[0 ScriptOutput] Dlg demo: line node 1 of intro.dlog begins (played 0 times before)",
         "[0 ScriptOutput] Dlg demo: line node 2 of intro.dlog begins (played 0 times before)",
         "[0 ScriptOutput] Dlg demo: 2 choices offered, taking \"Which way to the inn?\"",
         "[0 ScriptOutput] Dlg demo: line node 3 of intro.dlog begins (played 0 times before)",
         "[0 ScriptOutput] Dlg demo: dialog 1 ends", "[0 ScriptOutput] Dlg demo: the dialog is over"}));
    EXPECT_FALSE(Contains(run.mConsole, "no choice to take")) << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "ScriptError")) << run.mConsole;
    EXPECT_FALSE(Contains(run.mConsole, "Cannot open file")) << run.mConsole;
}

// Without CV_CONSOLE_ECHO the terminal shows what a game maker needs: start-up lines and the demo's own
// lines, none of the engine's progress; --verbose shows every line (the next case).
TEST(DemoBoot, TerminalShowsTheGamesLinesUnlessVerbose) {
    const platform::ChildProcess::Environment noEcho = {{"CV_CONSOLE_ECHO", ""}};
    cvtest::TempDir user;
    const EngineRun run =
        RunEngine(DemoFolder(), kDemoFrameCap, user, kRunMilliseconds, {"--headless"}, noEcho);
    EXPECT_EQ(run.mExitCode, 0);
    EXPECT_TRUE(
        InOrder(run.mConsole,
                {"[1 Startup] Headless (no window), drawn by the recording backend (no picture), frames of "
                 "1/60 s of the game\n",
                 "[0 ScriptOutput] Demo: boot script started\n", "[0 ScriptOutput] Demo: boot script done\n",
                 "[0 ScriptOutput] Demo: quitting\n"}))
        << run.mConsole;
    // Nothing else: no engine line but the one start-up line.
    size_t startupLines = 0;
    for (size_t at = 0; at < run.mConsole.size();) {
        const size_t end = std::min(run.mConsole.find('\n', at), run.mConsole.size());
        const std::string line = run.mConsole.substr(at, end - at);
        const bool startup = line.rfind("[1 Startup] ", 0) == 0;
        startupLines += startup ? 1 : 0;
        EXPECT_TRUE(startup || line.rfind("[0 ScriptOutput] Demo: ", 0) == 0) << line;
        at = end + 1;
    }
    EXPECT_EQ(startupLines, 1u) << run.mConsole;
}

// With --verbose (and no CV_CONSOLE_ECHO) the terminal shows every line: the shared run's.
TEST(DemoRun, TerminalShowsEveryLineWhenVerbose) {
    const EngineRun& verbose = DefaultDemoRun().mRun;
    EXPECT_EQ(verbose.mExitCode, 0);
    EXPECT_TRUE(
        InOrder(verbose.mConsole, {"[3 Engine] Initialize: main thread and clock", "[1 Startup] Headless",
                                   "[0 ScriptOutput] Demo: quitting", "[3 Engine] Shutdown: platform"}))
        << verbose.mConsole;
    // File names show '/' between folders, the engine's own folder names included.
    EXPECT_TRUE(Contains(verbose.mConsole, "/Pack/default/global/globaldemo.cvarch: 1 entries"))
        << verbose.mConsole;
    EXPECT_FALSE(Contains(verbose.mConsole, "\\")) << verbose.mConsole;
    // demo.scene's hero inherits the renderable module and is drawn as its mesh.
    EXPECT_TRUE(Contains(verbose.mConsole, "[2 Render] mesh render object of hero: hero.d3dmesh, layer 0"))
        << verbose.mConsole;
    // Its keys in demo.scene soften the cartoon shading, blend its texture and shift it a quarter along U;
    // its one triangle set's material block holds the mesh's default bump, fresnel and shadow intensity.
    EXPECT_TRUE(Contains(verbose.mConsole,
                         "[2 Render] mesh of hero draws hero.d3dmesh: cartoon smooth 0.6; texture hero.d3dtx "
                         "alpha mode 1 move (0.25, 0); material bump 2.6 outline size 1.5 fresnel 0.0277778 "
                         "shadow intensity 1"))
        << verbose.mConsole;
    // Its lamp inherits the light module: a point light in the scene's "default" group.
    EXPECT_TRUE(Contains(verbose.mConsole, "[2 Scene] light of lamp: kind 1, 1 group(s)"))
        << verbose.mConsole;
}

// A boot script (shipped enciphered, as games ship it) that fails half-way is reported with its
// place, the lines before the fault are there and those after it are not, and the engine runs on to
// its frame cap and shuts down with 0.
TEST(FailingBoot, ErrorIsReportedAndTheEngineShutsDownCleanly) {
    cvtest::TempDir game;
    const std::string script = game.WriteFile("src/_boot.lua", "print(\"Boot: before the fault\")\n"
                                                               "local lamp = nil\n"
                                                               "lamp.lit = true\n"
                                                               "print(\"Boot: after the fault\")\n");
    std::filesystem::create_directories(game.Path() + "/Pack/default");
    PackToolOutput output;
    ASSERT_EQ(EncipherScriptFile(script, game.Path() + "/Pack/default/_boot.lenc", output), ePackTool_Done)
        << output.mErr;

    cvtest::TempDir user;
    const EngineRun run = RunEngine(game.Path(), 2000, user);
    EXPECT_EQ(run.mExitCode, 0) << Described(run);
    // The script's file name as its chunk name, and the line of the fault.
    const std::string fault = LineWith(run.mConsole, "_boot.lua\"]:3: attempt to index local 'lamp'");
    EXPECT_EQ(fault.rfind("[0 ", 0), 0u) << run.mConsole;
    EXPECT_TRUE(InOrder(run.mConsole, {"[0 ScriptOutput] Boot: before the fault", fault}));
    EXPECT_FALSE(Contains(run.mConsole, "Boot: after the fault")) << run.mConsole;
}

// The demo in a window (SDL's offscreen driver) draws with OpenGL by default, at its own window size from
// its "prefs_gamewindow.prop" (1280 x 720, windowed), and presents frames. A game without that file opens
// full screen at the default full-screen size (1024 x 768, a mode of the offscreen display), or, when its
// user chose a window, a window of the default 800 x 450 (never one pixel). Whatever the size, the first
// frame is the splash picture over the whole screen: its centre pixel is one of the two texels of
// "cvg_splash" that meet there, unfiltered: the dark sky (16 24 48) or the lamp post (128 96 64), never
// the clear colour or a blend of the two.
TEST(DemoWindow, SizesAndTheFirstFrame) {
    std::string error;
    if (!platform::gl::CreateHeadlessGlContext(&error))
        GTEST_SKIP() << "no OpenGL context without a display: " << error;
    // The first frame presents the splash picture and the boot script runs on the next: a few frames
    // hold all this case reads (each costs the software driver a whole window of pixels).
    constexpr int kWindowFrames = 10;
    const platform::ChildProcess::Environment offscreen = {{"SDL_VIDEODRIVER", "offscreen"}};

    cvtest::TempDir game;
    std::filesystem::copy(DemoFolder(), game.Path(), std::filesystem::copy_options::recursive);
    ASSERT_TRUE(std::filesystem::remove(game.Path() + "/Pack/default/prefs_gamewindow.prop"));
    // A user who chose a window: the user's own preferences in the save folder.
    cvtest::TempDir windowedUser;
    const std::string choice = windowedUser.WriteFile("windowed.txt", "bool Windowed = true\n");
    std::filesystem::create_directories(windowedUser.Path() + "/save");
    PackToolOutput output;
    ASSERT_EQ(MakePropertyFile(choice, windowedUser.Path() + "/save/prefs.prop", output), ePackTool_Done)
        << output.mErr;

    struct Case {
        const char* name;
        std::string game;
        const cvtest::TempDir* user; // null: a user folder of its own, empty
        const char* startup;
        const char* firstFrame;
    };
    const Case cases[] = {
        {"the demo", DemoFolder(), nullptr,
         "[1 Startup] Window 1280 x 720 on sdl2 offscreen, drawn by OpenGL on ",
         "[1] First frame in the window: 1280 x 720, centre pixel "},
        {"no window preferences", game.Path(), nullptr,
         "[1 Startup] Full screen 1024 x 768 on sdl2 offscreen, drawn by OpenGL on ",
         "[1] First frame in the window: 1024 x 768, centre pixel "},
        {"no window preferences, a window chosen", game.Path(), &windowedUser,
         "[1 Startup] Window 800 x 450 on sdl2 offscreen, drawn by OpenGL on ",
         "[1] First frame in the window: 800 x 450, centre pixel "},
    };
    // The three run at once: each window holds its splash screen for seconds of the wall clock.
    cvtest::TempDir ownUsers[std::size(cases)];
    std::vector<EngineRunRequest> requests;
    for (size_t i = 0; i < std::size(cases); ++i)
        requests.push_back({cases[i].game,
                            kWindowFrames,
                            cases[i].user ? *cases[i].user : ownUsers[i],
                            kRunMilliseconds,
                            {},
                            offscreen});
    const std::vector<EngineRun> runs = RunEnginesAtOnce(requests);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const EngineRun& run = runs[i];
        EXPECT_EQ(run.mExitCode, 0) << c.name << "\n" << Described(run);
        // The first frame presented is the splash screen's, before the boot script runs.
        EXPECT_TRUE(
            InOrder(run.mConsole, {c.startup, c.firstFrame, "[0 ScriptOutput] Demo: boot script started"}))
            << c.name;
        const std::string first = LineWith(run.mConsole, c.firstFrame);
        EXPECT_TRUE(first == c.firstFrame + std::string("16 24 48") ||
                    first == c.firstFrame + std::string("128 96 64"))
            << c.name << ": " << first;
        EXPECT_FALSE(Contains(run.mConsole, "OpenGL: ")) << c.name << "\n" << run.mConsole;
    }
}

// In a window without a frame cap a player is there: once the story is told the harbour stays on the
// screen (the story says how to leave) until the player closes the window or presses Escape; the run
// does not end by itself. Taking a window for unattended would close the demo under the player's eyes.
// Nothing here reads a pixel: the player's window is 320 x 180, a sixteenth of the demo's own pixels, so
// the software driver's frames are cheap enough for the display's pace to hold them.
TEST(DemoWindow, StaysUntilThePlayerEndsIt) {
    std::string error;
    if (!platform::gl::CreateHeadlessGlContext(&error))
        GTEST_SKIP() << "no OpenGL context without a display: " << error;
    cvtest::TempDir user;
    ASSERT_TRUE(MakeUserPreferences(user, "vector2 Window Size = 320 180\n"));
    platform::ChildProcess child;
    ASSERT_TRUE(StartEngine(child, DemoFolder(), user, {}, {{"SDL_VIDEODRIVER", "offscreen"}}));
    const std::string told = "[0 ScriptOutput] Demo: the harbour is yours: click the quay to walk, click the "
                             "lamplighter to talk, F5 "
                             "saves and F9 loads; Escape or the window's close button ends the run";
    // Polled: the story takes some seconds of frames at the display's pace, more on a busy machine, so
    // it is waited for while the console grows.
    int exitCode = -1;
    bool ended = false;
    ConsoleProgress progress(user, ConsoleProgress::Clock::now());
    uint64_t still = 0;
    while (!Contains(user.ReadFile("console.txt"), told)) {
        if ((ended = child.Wait(kRunPollMilliseconds, exitCode)))
            break;
        const auto now = ConsoleProgress::Clock::now();
        still = progress.StillMilliseconds(now);
        if (still >= kStillConsoleMilliseconds || progress.RanMilliseconds(now) >= kGrowingRunMilliseconds)
            break;
    }
    const std::string console = user.ReadFile("console.txt");
    ASSERT_FALSE(ended) << "the run ended with " << exitCode << "\n" << console;
    ASSERT_TRUE(Contains(console, told)) << "unchanged for " << still << " ms:\n" << console;
    // Frames go on after the story: a window that stays open presents them.
    constexpr uint32_t kAfterTheStoryMilliseconds = 2000;
    EXPECT_FALSE(child.Wait(kAfterTheStoryMilliseconds, exitCode)) << user.ReadFile("console.txt");
    const std::string after = user.ReadFile("console.txt");
    EXPECT_FALSE(Contains(after, "Demo: quitting")) << after;
    EXPECT_FALSE(Contains(after, "Demo: Escape pressed")) << after;
    child.Kill();
}

// The scripted session in a window drawn by OpenGL (SDL's offscreen driver) takes pictures through
// "ScreenShot" while CV_CAPTURE_FOLDER is set: after the first walk, while the choices are offered and
// after the pick, while the hero says his line. Where the first choice's line and the hero's subtitle
// stand (the places the story reports) the pictures show a text line on its band, never the clear colour
// (the top left pixel, sky); after the walk no line stands where the choice will. Each picture's draw
// list is the recording backend's for the same step of the session.
TEST(DemoWallClockRun, ScriptedSessionPicturesShowTheChoicesAndTheSubtitle) {
    std::string error;
    if (!platform::gl::CreateHeadlessGlContext(&error))
        GTEST_SKIP() << "no OpenGL context without a display: " << error;
    const WallClockRuns& shared = DemoWallClockRuns();
    const cvtest::TempDir& user = shared.mUser;
    const EngineRun& run = shared.Windowed();
    ASSERT_EQ(run.mExitCode, 0) << Described(run);
    const Picture afterWalk = ReadPicture(user.ReadFile("captures/after_walk.ppm"));
    const Picture choices = ReadPicture(user.ReadFile("captures/choices.ppm"));
    const Picture subtitle = ReadPicture(user.ReadFile("captures/subtitle.ppm"));
    for (const Picture* p : {&afterWalk, &choices, &subtitle}) {
        ASSERT_EQ(p->mWidth, 1280) << run.mConsole;
        ASSERT_EQ(p->mHeight, 720);
    }
    const uint32_t clear = afterWalk.At(0, 0);
    int x = 0, y = 0;
    ASSERT_TRUE(PicturePlace(run.mConsole, "after_walk", x, y)) << run.mConsole;
    EXPECT_NE(afterWalk.At(x, y - 20), clear) << "the hero stands at " << x << ", " << y;
    // The first choice's line: its anchor is the middle of the line.
    ASSERT_TRUE(PicturePlace(run.mConsole, "choices", x, y)) << run.mConsole;
    const LineLook choice = LookAt(choices, clear, x - 60, y - 8, x + 60, y + 8);
    EXPECT_GT(choice.mDark, 0.4) << x << ", " << y;
    EXPECT_GT(choice.mLight, 0.05) << x << ", " << y;
    EXPECT_EQ(choice.mClear, 0) << x << ", " << y;
    EXPECT_LT(LookAt(afterWalk, clear, x - 60, y - 8, x + 60, y + 8).mDark, 0.1) << "no line after the walk";
    // The subtitle: its anchor over the hero's head is the top of its band.
    ASSERT_TRUE(PicturePlace(run.mConsole, "subtitle", x, y)) << run.mConsole;
    const LineLook line = LookAt(subtitle, clear, x - 60, y + 4, x + 60, y + 28);
    EXPECT_GT(line.mDark, 0.4) << x << ", " << y;
    EXPECT_GT(line.mLight, 0.05) << x << ", " << y;
    EXPECT_EQ(line.mClear, 0) << x << ", " << y;

    // The same session on the recording backend (headless) lists the same draws with the same textures
    // for each picture: one line a draw, its effect and its textures. The choices add the sign font's
    // draws of their two lines (shadow and letters of each, in the view and in the picture in picture),
    // the subtitle those of its one line.
    const cvtest::TempDir& recordingUser = shared.mRecordingUser;
    const EngineRun& recorded = shared.Recorded();
    ASSERT_EQ(recorded.mExitCode, 0) << Described(recorded);
    const auto fontDraws = [](const std::string& list) {
        size_t count = 0;
        for (size_t at = list.find(": sign.font\n"); at != std::string::npos;
             at = list.find(": sign.font\n", at + 1))
            ++count;
        return count;
    };
    std::map<std::string, size_t> fonts;
    for (const char* name : {"after_walk", "choices", "subtitle"}) {
        const std::string drawn = user.ReadFile(std::string("captures/") + name + ".draws.txt");
        EXPECT_FALSE(drawn.empty()) << name;
        EXPECT_EQ(drawn, recordingUser.ReadFile(std::string("captures/") + name + ".draws.txt")) << name;
        for (const char* texture : {"hero.d3dtx", "lamplighter.d3dtx", "planks.d3dtx", "water.d3dtx"})
            EXPECT_TRUE(Contains(drawn, texture)) << name << " " << texture;
        fonts[name] = fontDraws(drawn);
    }
    EXPECT_EQ(fonts["choices"], fonts["after_walk"] + 8);
    EXPECT_EQ(fonts["subtitle"], fonts["after_walk"] + 4);
    EXPECT_FALSE(std::filesystem::exists(recordingUser.Path() + "/captures/choices.ppm"))
        << "the recording backend draws no pixels";
}

} // namespace
