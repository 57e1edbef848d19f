// The controller script functions: finding the newest of a name, waits that stop and kill end or not,
// fades over their time, the flag setters' exact bits, time, priority, parent and pause queries, and
// arguments that are no controller.
#include "anim/PlaybackController.h"
#include "foundation/Symbol.h"
#include "tests/scriptapi/PlaybackScriptFixture.h"

#include <gmock/gmock.h>

namespace cvtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using ControllerFunctions = PlaybackScriptTest;

// The newest controller of a name is found; once it is gone, the one before it. Names match in any case.
TEST_F(ControllerFunctions, FindReturnsTheNewestOfTheName) {
    const Ptr<PlaybackController> older = MakeController("older", "walk");
    Ptr<PlaybackController> newer(new PlaybackController());
    newer->SetName(Symbol("walk"));
    EXPECT_EQ(Run("return ControllerFind('WALK') == older"), "false");
    EXPECT_EQ(Run("found = ControllerFind('walk') return ControllerGetLength(found)"), "0");
    Run("found = nil");
    newer = nullptr;
    PlaybackController::FlushPending();
    EXPECT_EQ(Run("return ControllerFind('walk') == older"), "true");
    EXPECT_EQ(Run("return ControllerFind('run')"), "nil");
    // A missing name finds only controllers of the empty name.
    EXPECT_EQ(Run("return ControllerFind()"), "nil");
    EXPECT_EQ(ScriptErrors(), 0u);
}

// A wait ends when the controller is killed or plays to its end; a stop leaves the thread waiting. A
// controller that never started is not waited for.
TEST_F(ControllerFunctions, StopKeepsWaitingAndKillWakes) {
    struct Case {
        const char* end; // what another script does to the controller on frame 2
        bool wakes;
    };
    const Case cases[] = {{"ControllerStop(c)", false}, {"ControllerKill(c)", true}, {"", true}};
    for (const Case& test : cases) {
        Log().clear();
        MakeController("c", "line", 1.0f);
        ASSERT_TRUE(RunInThread("ControllerPlay(c) ControllerWait(c) Log('woke')"));
        RunFrames(2);
        EXPECT_THAT(Log(), IsEmpty()) << test.end;
        Run(test.end);
        RunFrames(12);
        if (test.wakes)
            EXPECT_THAT(Log(), ElementsAre("woke")) << test.end;
        else
            EXPECT_THAT(Log(), IsEmpty()) << test.end;
        Run("ControllerKill(c)");
        RunFrames(1);
    }
    Log().clear();
    MakeController("idle", "idle");
    ASSERT_TRUE(RunInThread("ControllerWait(idle) Log('at once')"));
    EXPECT_THAT(Log(), ElementsAre("at once"));
    EXPECT_EQ(ScriptErrors(), 0u);
}

// A controller held at its end has told its end and still plays: a thread that waits on it then is
// released by a kill, whose end reaches only the listeners still on the list, so every waiter wakes
// once, and a kill of the dead controller again wakes nobody.
TEST_F(ControllerFunctions, AKillOfAControllerHeldAtItsEndReleasesLaterWaiters) {
    Log().clear();
    // Held as a chore holds its controller: the script's name for it alone does not keep it.
    const Ptr<PlaybackController> held = MakeController("c", "line", 1.0f);
    Run("ControllerSetEndPause(c, true)");
    ASSERT_TRUE(RunInThread("ControllerPlay(c) ControllerWait(c) Log('first')"));
    RunFrames(12);
    EXPECT_THAT(Log(), ElementsAre("first"));
    EXPECT_EQ(Run("return ControllerIsPlaying(c)"), "true");
    ASSERT_TRUE(RunInThread("ControllerWait(c) Log('second')"));
    RunFrames(3);
    EXPECT_THAT(Log(), ElementsAre("first"));
    Run("ControllerKill(c)");
    RunFrames(1);
    EXPECT_THAT(Log(), ElementsAre("first", "second"));
    EXPECT_EQ(Run("return ControllerIsPlaying(c)"), "false");
    ASSERT_TRUE(RunInThread("ControllerWait(c) Log('third')"));
    Run("ControllerKill(c)");
    RunFrames(2);
    EXPECT_THAT(Log(), ElementsAre("first", "second", "third")) << "a dead controller is not waited for";
    EXPECT_EQ(ScriptErrors(), 0u);
}

// A linear fade to 0.25 over one second is half way after half a second and at its target after it;
// a fade-in plays the controller; a fade-out with no time ends it at once.
TEST_F(ControllerFunctions, FadesReachTheirTargetOverTheirTime) {
    const Ptr<PlaybackController> c = MakeController("c", "music", 10.0f);
    Run("ControllerPlay(c) ControllerFadeTo(c, 1.0, 0.25)");
    RunFrames(5);
    const float halfway = std::stof(Run("return ControllerGetContribution(c)"));
    EXPECT_GT(halfway, 0.5f);
    EXPECT_LT(halfway, 0.75f);
    RunFrames(8);
    EXPECT_EQ(Run("return ControllerGetContribution(c)"), "0.25");

    const Ptr<PlaybackController> quiet = MakeController("quiet", "quiet", 10.0f);
    Run("ControllerFadeIn(quiet, 2)");
    EXPECT_EQ(Run("return ControllerIsPlaying(quiet)"), "true");
    RunFrames(10);
    const float rising = std::stof(Run("return ControllerGetContribution(quiet)"));
    EXPECT_GT(rising, 0.3f);
    EXPECT_LT(rising, 0.7f);

    Run("ControllerFadeOut(c, 0)");
    EXPECT_TRUE(c->HasFlags(PlaybackController::eCtrl_Finished));
}

struct FlagCase {
    const char* function;
    uint32_t bit;
};

// Each flag setter sets and clears its own bit and no other.
TEST_F(ControllerFunctions, FlagSettersDriveExactlyTheirBits) {
    const FlagCase cases[] = {
        {"ControllerSetLooping", 0x40},        {"ControllerSetEndPause", 0x20000},
        {"ControllerDisableTimeSync", 0x8000}, {"ControllerSetVoice", 0x2000},
        {"ControllerSetMusic", 0x10000},       {"ControllerSetAmbient", 0x80000},
        {"ControllerSetLanguage", 0x2000},     {"ControllerDrift", 0x40000},
    };
    const Ptr<PlaybackController> c = MakeController("c", "c");
    for (const FlagCase& test : cases) {
        const uint32_t before = c->GetFlags();
        Run(std::string(test.function) + "(c, true)");
        EXPECT_EQ(c->GetFlags() ^ before, test.bit) << test.function;
        Run(std::string(test.function) + "(c, false)");
        EXPECT_EQ(c->GetFlags(), before) << test.function;
    }
    // Language and voice lines share the bit.
    Run("ControllerSetLanguage(c, true) ControllerSetVoice(c, false)");
    EXPECT_FALSE(c->HasFlags(0x2000));
    Run("ControllerSetVoice(c, 1) ControllerSetMusic(c, 'yes')");
    EXPECT_TRUE(c->HasFlags(0x2000));
    EXPECT_TRUE(c->HasFlags(0x10000));
}

// Setting the time asks a sound to follow it; setting it by fraction does not.
TEST_F(ControllerFunctions, TimeAndTimePercent) {
    const Ptr<PlaybackController> c = MakeController("c", "c", 4.0f);
    Run("ControllerSetTimePercent(c, 0.25)");
    EXPECT_EQ(Run("return ControllerGetTime(c)"), "1");
    EXPECT_FALSE(c->HasFlags(0x100000));
    Run("ControllerSetTime(c, 3)");
    EXPECT_EQ(Run("return ControllerGetTime(c)"), "3");
    EXPECT_TRUE(c->HasFlags(0x100000));
    Run("ControllerSetLength(c, 6) ControllerSetTimeScale(c, 0)");
    EXPECT_EQ(Run("return ControllerGetLength(c)"), "6");
    EXPECT_EQ(c->GetTimeScale(), 0.0f);
    EXPECT_EQ(Run("return ControllerGetTime(c)"), "3");
}

// Priorities truncate toward zero.
TEST_F(ControllerFunctions, PriorityTruncates) {
    const Ptr<PlaybackController> c = MakeController("c", "c");
    const std::pair<const char*, const char*> cases[] = {
        {"7.9", "7"}, {"-2.5", "-2"}, {"'12'", "12"}, {"0/0", "0"}};
    for (const auto& [given, read] : cases) {
        Run(std::string("ControllerSetPriority(c, ") + given + ")");
        EXPECT_EQ(Run("return ControllerGetPriority(c)"), read) << given;
    }
}

// A controller without a parent is its own top; with top false it has no parent. A child of a paused
// controller answers paused.
TEST_F(ControllerFunctions, ParentAndPause) {
    const Ptr<PlaybackController> parent = MakeController("parent", "parent");
    const Ptr<PlaybackController> child = MakeController("child", "child");
    EXPECT_EQ(Run("return ControllerGetParent(parent) == parent"), "true");
    EXPECT_EQ(Run("return ControllerGetParent(parent, false)"), "nil");
    ASSERT_TRUE(child->SetParent(parent.get()));
    EXPECT_EQ(Run("return ControllerGetParent(child) == parent"), "true");
    EXPECT_EQ(Run("return ControllerGetParent(child, false) == parent"), "true");
    Run("ControllerPlay(parent) ControllerPause(parent)");
    EXPECT_EQ(Run("return ControllerIsPaused(child)"), "true");
    EXPECT_FALSE(child->HasFlags(PlaybackController::eCtrl_Held));
    EXPECT_EQ(Run("return ControllerIsPaused(parent, child)"), "true");
    Run("ControllerPlay(parent)");
    EXPECT_EQ(Run("return ControllerIsPaused(child)"), "false");
}

// The scene binding goes to the top-level controller; a missing scene changes nothing. (An agent stands
// for its scene.)
TEST_F(ControllerFunctions, SceneBindsTheTop) {
    const Ptr<PlaybackController> parent = MakeController("parent", "parent");
    const Ptr<PlaybackController> child = MakeController("child", "child");
    ASSERT_TRUE(child->SetParent(parent.get()));
    Run("ControllerSetScene(child, 'nowhere.scene')");
    EXPECT_EQ(parent->GetScene(), nullptr);
    Run("ControllerSetScene(child, AgentFind('hero'))");
    EXPECT_EQ(parent->GetScene(), mpStreet);
    EXPECT_EQ(child->GetScene(), nullptr);
    TakeLines();
}

struct DamagedCase {
    const char* code;
    const char* result;
    size_t reports; // "ScriptError" marks
};

// Arguments that are no controller give each function's failure result; only a value that carries no
// script object, or a resource of another type, is reported.
TEST_F(ControllerFunctions, ArgumentsThatAreNoController) {
    const DamagedCase cases[] = {
        {"return ControllerGetTime(nil)", "0", 0},
        {"return ControllerGetLength(nil)", "nil", 0},
        {"return ControllerGetLength({})", "nil", 1},
        {"return ControllerGetLength('walk')", "nil", 1},
        {"return ControllerGetPriority(7)", "nil", 1},
        {"return ControllerGetContribution(true)", "0", 1},
        {"return ControllerIsPlaying(nil)", "false", 0},
        {"return ControllerIsPaused({})", "false", 1},
        {"return ControllerGetParent(nil)", "nil", 0},
        {"ControllerKill(nil) return 1", "1", 0},
        {"ControllerWait(nil) return 1", "1", 0},
        {"ControllerSetLooping(AgentFind('hero'), true) return 1", "1", 0},
    };
    for (const DamagedCase& test : cases) {
        TakeLines();
        EXPECT_EQ(Run(test.code), test.result) << test.code;
        EXPECT_EQ(ScriptErrors(), test.reports) << test.code;
    }
}

// A wait outside a script thread cannot pause: it is reported and the code goes on.
TEST_F(ControllerFunctions, WaitOutsideAThreadGoesOn) {
    MakeController("c", "c");
    EXPECT_EQ(Run("ControllerPlay(c) ControllerWait(c) return 'on'"), "on");
    EXPECT_EQ(ScriptErrors(), 1u);
}

} // namespace
} // namespace cvtest
