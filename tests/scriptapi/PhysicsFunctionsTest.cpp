// The physics movement script functions over the street, with a frame clock the test moves in 125 ms
// steps: the To calls by time and speed at the agent's own position, the end-mode words, the argument
// counts that decide the bounce and the restitution, stopping with and without the done callbacks, two
// callback names, the position of a motion, and damaged arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/CallbackList.h"
#include "foundation/FrameTiming.h"
#include "foundation/Periodic.h"
#include "foundation/Quaternion.h"
#include "scene/nav/InstallNavSeams.h"
#include "scene/nav/Physics.h"
#include "tests/scriptapi/SceneScriptFixture.h"

namespace cvtest {
namespace {

uint32_t gPhysicsScriptClockMs = 0;

class PhysicsFunctionsTest : public SceneScriptTest {
protected:
    PhysicsFunctionsTest() {
        InstallNavSeams();
        gPhysicsScriptClockMs = 1000;
        FrameClock::Get().SetClock([] { return gPhysicsScriptClockMs; });
        RecordStartTime();
        mpBall = mpStreet->CreateAgent(String("ball"), MakeSet("door.prop"), Vector3(0.0f, 0.0f, 0.0f),
                                       Quaternion(), false);
        Run("function OnDone(name) Log('done ' .. name) end "
            "function OnDoneToo(name) Log('too ' .. name) end");
        TakeLog();
        ScriptErrors();
    }
    ~PhysicsFunctionsTest() override {
        Physics::StopAllMovingAgents(false);
        Physics::GetDoneCallbacks().Clear();
        FrameClock::Get().SetClock(nullptr);
    }
    static void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            gPhysicsScriptClockMs += 125;
            UpdateFrameTime();
            Periodic::UpdateAll();
        }
    }
    static std::string Vec(const std::string& expression) {
        return Run("local v = " + expression +
                   " if type(v) ~= 'table' then return tostring(v) end "
                   "return string.format('%g %g %g', v.x, v.y, v.z)");
    }
    // Whether the vector lies within 0.002 of (x, y, z): the game clock is a float of the whole run's
    // seconds, so the steps of later tests are not exact.
    static std::string Near(const std::string& expression, float x, float y, float z) {
        return Run("local v = " + expression + " return math.abs(v.x - " + std::to_string(x) +
                   ") < 0.002 and math.abs(v.y - " + std::to_string(y) + ") < 0.002 and math.abs(v.z - " +
                   std::to_string(z) + ") < 0.002");
    }
    const Physics::State* Motion() const { return Physics::FindState(*mpBall); }

    Agent* mpBall = nullptr;
};

// By speed to its own position nothing changes; by time to it the motion ends without callbacks.
TEST_F(PhysicsFunctionsTest, OwnPositionBySpeedAndByTime) {
    Run("PhysicsSetDoneMovingCallback('OnDone')");
    Run("PhysicsMoveAgentToByTime('ball', {x = 4, y = 0, z = 0}, 1, true, false)");
    Frames(2);
    EXPECT_EQ(Near("AgentGetPos('ball')", 1, 0, 0), "true");
    Run("PhysicsMoveAgentToBySpeed('ball', AgentGetPos('ball'), 2, true, false)");
    Frames(2);
    EXPECT_EQ(Near("PhysicsGetMovingAgentPos('ball')", 2, 0, 0), "true");
    Run("PhysicsMoveAgentToByTime('ball', AgentGetPos('ball'), 1, true, false)");
    EXPECT_EQ(Motion(), nullptr);
    EXPECT_EQ(Vec("PhysicsGetMovingAgentPos('ball')"), "0 0 0");
    Frames(4);
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_EQ(ScriptErrors(), 0u);
}

// Both callback names run at the end of each motion, with the agent's name.
TEST_F(PhysicsFunctionsTest, TwoCallbackNamesBothRun) {
    Run("PhysicsSetDoneMovingCallback('OnDone') PhysicsSetDoneMovingCallback('OnDoneToo')");
    Run("PhysicsMoveAgentToBySpeed('ball', {x = 0, y = 0, z = 2}, 4, true, true)");
    // Half a second: four frames, and one more, since the float game clock of the whole run need not add
    // four steps up to exactly 0.5.
    Frames(5);
    EXPECT_EQ(Near("AgentGetPos('ball')", 0, 0, 2), "true");
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"done ball", "too ball"}));
    Run("PhysicsMoveAgent('ball', {x = 1, y = 0, z = 0}, {x = 0, y = 0, z = 0}, true, 'time', 10)");
    Run("PhysicsStopMovingAgent('ball')");
    EXPECT_TRUE(TakeLog().empty()) << "call done defaults to false";
    Run("PhysicsMoveAgent('ball', {x = 1, y = 0, z = 0}, {x = 0, y = 0, z = 0}, true, 'time', 10)");
    Run("PhysicsStopMovingAgent('ball', true)");
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"done ball", "too ball"}));
    Run("PhysicsMoveAgent('ball', {x = 1, y = 0, z = 0}, {x = 0, y = 0, z = 0}, true, 'time', 10)");
    Run("PhysicsStopAllMovingAgents()");
    EXPECT_TRUE(TakeLog().empty());
    Run("PhysicsMoveAgent('ball', {x = 1, y = 0, z = 0}, {x = 0, y = 0, z = 0}, true, 'time', 10)");
    Run("PhysicsStopAllMovingAgents(true)");
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"done ball", "too ball"}));
}

// "time" in any letter case ends at the time; any other word or none ends on standing still.
TEST_F(PhysicsFunctionsTest, EndModeWords) {
    struct Case {
        const char* word;
        int32_t endMode;
    };
    const Case cases[] = {{"'time'", 0},  {"'TIME'", 0}, {"'Time'", 0}, {"'stopped'", 1},
                          {"'times'", 1}, {"nil", 1},    {"7", 1}};
    for (const Case& c : cases) {
        Run(std::string("PhysicsMoveAgentThroughByTime('ball', {x = 3, y = 0, z = 0}, 1, true, false, ") +
            c.word + ")");
        ASSERT_NE(Motion(), nullptr) << c.word;
        EXPECT_EQ(Motion()->GetEndMode(), c.endMode) << c.word;
        EXPECT_EQ(Motion()->GetEndTime(), 1.0f) << c.word;
    }
    Run("PhysicsMoveAgent('ball', {x = 1, y = 0, z = 0}, {x = 0, y = 0, z = 0}, true, 'stopped', 10)");
    EXPECT_EQ(Motion()->GetEndTime(), 0.0f) << "the end time counts in end mode 'time' only";
}

// The bounce flag is read beyond seven arguments (six for PhysicsMoveAgent) and the restitution from nine
// (eight) on; without it a bounce keeps half the vertical speed.
TEST_F(PhysicsFunctionsTest, BounceAndRestitutionArguments) {
    mpBall->GetNode()->SetLocalPosition(Vector3(0.0f, 4.9f, 0.0f));
    struct Case {
        const char* call;
        bool bouncing;
        float factor;
    };
    const Case cases[] = {
        {"PhysicsMoveAgentThroughByTime('ball', {x = 1, y = 0, z = 0}, 1, true, true, 'time', 0)", false,
         0.5f},
        {"PhysicsMoveAgentThroughByTime('ball', {x = 1, y = 0, z = 0}, 1, true, true, 'time', 0, true)", true,
         0.5f},
        {"PhysicsMoveAgentThroughByTime('ball', {x = 1, y = 0, z = 0}, 1, true, true, 'time', 0, true, 0.3)",
         true, 0.3f},
        {"PhysicsMoveAgentThroughBySpeed('ball', {x = 0, y = 0, z = 0}, 4.9, true, true, 'x', 0, true)", true,
         0.5f},
        {"PhysicsMoveAgent('ball', {x = 0, y = 0, z = 0}, {x = 0, y = -9.8, z = 0}, true, 'time', 5, true)",
         true, 0.5f},
        {"PhysicsMoveAgent('ball', {x = 0, y = 0, z = 0}, {x = 0, y = -9.8, z = 0}, true, 'time', 5, true, "
         "0.8)",
         true, 0.8f},
        {"PhysicsMoveAgent('ball', {x = 0, y = 0, z = 0}, {x = 0, y = -9.8, z = 0}, true, 'time', 5)", false,
         0.5f},
    };
    for (const Case& c : cases) {
        Run(c.call);
        ASSERT_NE(Motion(), nullptr) << c.call;
        EXPECT_EQ(Motion()->IsBouncing(), c.bouncing) << c.call;
        EXPECT_FLOAT_EQ(Motion()->GetBounceFactor(), c.factor) << c.call;
    }
    EXPECT_EQ(ScriptErrors(), 0u);
}

// Without gravity the move flag clear leaves the node where it stands while the motion can be read.
TEST_F(PhysicsFunctionsTest, MotionPositionWithoutMovingTheNode) {
    EXPECT_EQ(Vec("PhysicsGetMovingAgentPos('ball')"), "0 0 0");
    EXPECT_EQ(Vec("PhysicsGetMovingAgentPos('nobody')"), "0 0 0");
    Run("PhysicsMoveAgentToByTime('ball', {x = 0, y = 8, z = 0}, 2, false, false)");
    Frames(4);
    EXPECT_EQ(Near("PhysicsGetMovingAgentPos('ball')", 0, 2, 0), "true");
    EXPECT_EQ(Vec("AgentGetPos('ball')"), "0 0 0");
}

// Damaged arguments start nothing odd and raise no script errors of their own.
TEST_F(PhysicsFunctionsTest, DamagedArguments) {
    const char* const calls[] = {
        "PhysicsMoveAgentToByTime()",
        "PhysicsMoveAgentToByTime('nobody', {x = 1}, 1, true, true)",
        "PhysicsMoveAgentToByTime('ball', {x = 1}, 0/0, true, true)",
        "PhysicsMoveAgentToByTime('ball', {x = 1}, 0, true, true)",
        "PhysicsMoveAgentToBySpeed('ball', {x = 1}, -1, true, true)",
        "PhysicsMoveAgentToBySpeed('ball', {x = 1}, 1/0, true, true)",
        "PhysicsMoveAgentThroughBySpeed('ball', {}, 'fast', {}, {}, {}, {}, {}, {})",
        "PhysicsMoveAgent('ball', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i')",
        "PhysicsStopMovingAgent({}, true)",
        "PhysicsStopAllMovingAgents(nil)",
        "PhysicsSetDoneMovingCallback({})",
        "PhysicsSetDoneMovingCallback(12)",
        "PhysicsGetMovingAgentPos()",
    };
    for (const char* call : calls)
        EXPECT_EQ(Run(std::string("return select('#', ") + call + ")").rfind("error", 0), std::string::npos)
            << call;
    Frames(4); // the free motion of unreadable vectors stands still and ends

    EXPECT_TRUE(Physics::GetMovingAgents().empty());
    TakeLog();
}

} // namespace
} // namespace cvtest
