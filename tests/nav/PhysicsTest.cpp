// Physics movement over an open scene and a frame clock that moves in steps the tests choose: throws by
// time and speed, the parabola through the target, the end modes, bounces, the scene's time scale,
// stopping one or all motions and the done callbacks, a motion that leaves its node alone, and closing
// every scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "foundation/CallbackList.h"
#include "foundation/Callbacks.h"
#include "foundation/FrameTiming.h"
#include "foundation/Periodic.h"
#include "foundation/Quaternion.h"
#include "foundation/String.h"
#include "scene/nav/InstallNavSeams.h"
#include "scene/nav/Physics.h"
#include "tests/scene/SceneTestSupport.h"

namespace cvtest {
namespace {

uint32_t gPhysicsClockMs = 0;
std::vector<std::string> gPhysicsDone;

void RecordPhysicsDone(const String& name) {
    gPhysicsDone.push_back(name.c_str());
}

class PhysicsTest : public SceneTest {
protected:
    PhysicsTest() {
        InstallNavSeams();
        gPhysicsClockMs = 1000;
        gPhysicsDone.clear();
        FrameClock::Get().SetClock([] { return gPhysicsClockMs; });
        RecordStartTime();
        mpScene = MakeScene("yard.scene");
        MakeSet("ball.prop");
        mpScene->Open();
        Physics::GetDoneCallbacks().Add(NewCallback(&RecordPhysicsDone));
    }
    ~PhysicsTest() override {
        Physics::StopAllMovingAgents(false);
        Physics::GetDoneCallbacks().Clear();
        FrameClock::Get().SetClock(nullptr);
    }

    Agent* MakeBall(const char* name, const Vector3& at) {
        return mpScene->CreateAgent(String(name), MakeSet("ball.prop"), at, Quaternion(), false);
    }
    // Frames of `ms` milliseconds each: the clock moves, then every updater runs.
    static void Frames(int count, uint32_t ms = 125) {
        for (int i = 0; i < count; ++i) {
            gPhysicsClockMs += ms;
            UpdateFrameTime();
            Periodic::UpdateAll();
        }
    }
    static Vector3 NodePos(Agent* agent) { return agent->GetNode()->GetLocalTransform().mTrans; }
    static bool Moving(Agent* agent) { return Physics::FindState(*agent) != nullptr; }

    Scene* mpScene = nullptr;
};

// The game clock is a float of the whole run's seconds, so the steps of later tests are not exact.
void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 2e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A throw to the agent's own position by time ends the running motion quietly and starts none; by speed
// it changes nothing, so the running motion goes on.
TEST_F(PhysicsTest, ToOwnPositionByTimeStopsButBySpeedKeepsRunning) {
    Agent* const ball = MakeBall("ball", Vector3(1.0f, 2.0f, 3.0f));
    Physics::MoveAgentToByTime(*ball, Vector3(5.0f, 2.0f, 3.0f), 2.0f, true, false);
    Frames(2); // 0.25 s of 2 s: x = 1 + 4 * 0.125 = 1.5
    ExpectNear(NodePos(ball), Vector3(1.5f, 2.0f, 3.0f));

    Physics::MoveAgentToBySpeed(*ball, NodePos(ball), 3.0f, true, false);
    ASSERT_TRUE(Moving(ball));
    Frames(2);
    ExpectNear(NodePos(ball), Vector3(2.0f, 2.0f, 3.0f));

    const Vector3 reached = NodePos(ball);
    Physics::MoveAgentToByTime(*ball, reached, 1.0f, true, false);
    EXPECT_FALSE(Moving(ball));
    EXPECT_TRUE(Physics::GetMovingAgents().empty());
    Frames(3);
    EXPECT_EQ(NodePos(ball), reached);
    EXPECT_TRUE(gPhysicsDone.empty());
}

// With gravity the throw rises and falls under -9.8 and meets the target at the time given, where the
// motion ends and the callbacks hear the agent's name once.
TEST_F(PhysicsTest, GravityThrowIsAParabolaThroughTheTarget) {
    Agent* const ball = MakeBall("ball", Vector3(0.0f, 0.0f, 0.0f));
    Physics::MoveAgentToByTime(*ball, Vector3(4.0f, 0.0f, 2.0f), 1.0f, true, true);
    const Physics::State* const state = Physics::FindState(*ball);
    ASSERT_NE(state, nullptr);
    ExpectNear(state->GetVelocity(), Vector3(4.0f, 4.9f, 2.0f));
    ExpectNear(state->GetAcceleration(), Vector3(0.0f, -9.8f, 0.0f));
    struct Sample {
        int frames;
        Vector3 at;
    };
    // y = 4.9 t - 4.9 t^2 at t = 0.25, 0.5, 0.75.
    const Sample samples[] = {
        {2, {1.0f, 0.91875f, 0.5f}}, {2, {2.0f, 1.225f, 1.0f}}, {2, {3.0f, 0.91875f, 1.5f}}};
    for (const Sample& s : samples) {
        Frames(s.frames);
        ExpectNear(NodePos(ball), s.at);
    }
    EXPECT_TRUE(gPhysicsDone.empty());
    Frames(2);
    ExpectNear(NodePos(ball), Vector3(4.0f, 0.0f, 2.0f));
    EXPECT_FALSE(Moving(ball));
    EXPECT_EQ(gPhysicsDone, std::vector<std::string>{"ball"});
    Frames(4);
    EXPECT_EQ(gPhysicsDone.size(), 1u);
}

// An end time that falls inside a frame still places the agent on the target, not past it.
TEST_F(PhysicsTest, EndTimeInsideAFrameEndsOnTheTarget) {
    Agent* const ball = MakeBall("ball", Vector3(0.0f, 1.0f, 0.0f));
    Physics::MoveAgentToByTime(*ball, Vector3(3.0f, 1.0f, 0.0f), 0.3f, true, false);
    Frames(2);
    EXPECT_TRUE(Moving(ball));
    ExpectNear(NodePos(ball), Vector3(2.5f, 1.0f, 0.0f));
    Frames(1);
    EXPECT_FALSE(Moving(ball));
    ExpectNear(NodePos(ball), Vector3(3.0f, 1.0f, 0.0f));
}

// End mode 1 ends on the first frame that moves the agent by at most 0.01; the frame a motion starts in
// does not count (it has not advanced), nor does a frozen scene.
TEST_F(PhysicsTest, StoppedEndModeEndsOnTheFirstStillFrame) {
    struct Case {
        const char* name;
        Vector3 velocity;
        int framesMoving; // frames after which it still moves
    };
    const Case cases[] = {
        {"still", {0.0f, 0.0f, 0.0f}, 0},  // ends on its first update
        {"creep", {0.06f, 0.0f, 0.0f}, 0}, // 0.0075 per frame
        {"slow", {0.09f, 0.0f, 0.0f}, 10}, // 0.01125 per frame keeps going
        {"brake", {1.0f, 0.0f, 0.0f}, 7},  // braked by 1 per s: frame 7 moves 0.0234, frame 8 0.0078
    };
    for (const Case& c : cases) {
        gPhysicsDone.clear();
        Agent* const ball = MakeBall(c.name, Vector3(0.0f, 5.0f, 0.0f));
        const Vector3 acceleration = c.velocity.x == 1.0f ? Vector3(-1.0f, 0.0f, 0.0f) : Vector3();
        Physics::MoveAgent(*ball, c.velocity, acceleration, true, Physics::eEndStopped, 0.0f, false, 0.0f);
        Periodic::UpdateAll(); // same game time: nothing advanced
        EXPECT_TRUE(Moving(ball)) << c.name;
        Frames(c.framesMoving);
        EXPECT_TRUE(Moving(ball)) << c.name;
        if (c.framesMoving < 10) {
            Frames(1);
            EXPECT_FALSE(Moving(ball)) << c.name;
            EXPECT_EQ(gPhysicsDone, std::vector<std::string>{c.name});
        }
    }
}

// Without vertical acceleration there is never a ground contact, so a bounce is switched off and the agent
// sinks through the ground.
TEST_F(PhysicsTest, NoVerticalAccelerationNeverBounces) {
    Agent* const ball = MakeBall("ball", Vector3(0.0f, 1.0f, 0.0f));
    Physics::MoveAgent(*ball, Vector3(0.0f, -1.0f, 0.0f), Vector3(0.5f, 0.0f, 0.0f), true,
                       Physics::eEndAtTime, 4.0f, true, 0.5f);
    EXPECT_FALSE(Physics::FindState(*ball)->IsBouncing());
    EXPECT_EQ(Physics::FindState(*ball)->GetTimeToContact(), -1.0f);
    Frames(16); // 2 s
    ExpectNear(NodePos(ball), Vector3(1.0f, -1.0f, 0.0f));
}

// A drop from 4.9 with restitution 0.8: each bounce keeps 0.8 of the impact speed (7.84, 6.272, ...)
// until contacts come less than 0.1 s apart (a speed below 0.49); from then on the bounces stay that size.
TEST_F(PhysicsTest, BouncesShrinkUntilContactsComeFastThenStay) {
    Agent* const ball = MakeBall("ball", Vector3(0.0f, 4.9f, 0.0f));
    Physics::MoveAgent(*ball, Vector3(), Vector3(0.0f, -9.8f, 0.0f), true, Physics::eEndAtTime, 30.0f, true,
                       0.8f);
    const Physics::State* const state = Physics::FindState(*ball);
    ASSERT_NE(state, nullptr);
    EXPECT_NEAR(state->GetTimeToContact(), 1.0f, 1e-5f);
    std::vector<float> speeds; // the upward speed after each bounce
    float lowest = 10.0f;
    float timeToContact = state->GetTimeToContact();
    for (int frame = 0; frame < 600; ++frame) { // 12 s in 20 ms frames
        Frames(1, 20);
        lowest = std::min(lowest, NodePos(ball).y);
        // Only a bounce moves the next contact further away.
        if (state->GetTimeToContact() > timeToContact)
            speeds.push_back(state->GetVelocity().y);
        timeToContact = state->GetTimeToContact();
    }
    ASSERT_GT(speeds.size(), 16u);
    const float expectedFirst[] = {7.84f, 6.272f, 5.0176f, 4.01408f};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(speeds[i], expectedFirst[i], 1e-3f) << i;
    // 7.84 * 0.8^13 = 0.4309 is the first speed whose flight is shorter than 0.1 s.
    EXPECT_NEAR(speeds[13], 0.4309f, 2e-3f);
    EXPECT_NEAR(speeds[12], 0.5386f, 2e-3f);
    for (size_t i = 14; i < speeds.size(); ++i)
        EXPECT_NEAR(speeds[i], speeds[13], 1e-3f) << i;
    EXPECT_EQ(state->GetBounceFactor(), 1.0f);
    EXPECT_GT(lowest, -0.01f); // the contact is handled on the frame that passes it
}

// Frames longer than the time between two contacts hold more than one bounce: each is taken, so the ball
// never passes below the ground. A drop from 1 with the default restitution 0.5 settles into contacts
// 0.056 s apart, under a frame at 15 frames a second or the longest frame the clock gives (0.2 s).
TEST_F(PhysicsTest, FramesLongerThanABounceTakeEveryContact) {
    struct Case {
        uint32_t mFrameMs;
        int mFrames;
    };
    const Case cases[] = {{67, 90}, {200, 30}, {20, 300}};
    for (const Case& c : cases) {
        const std::string name = "ball" + std::to_string(c.mFrameMs);
        Agent* const ball = MakeBall(name.c_str(), Vector3(0.0f, 1.0f, 0.0f));
        Physics::MoveAgent(*ball, Vector3(), Vector3(0.0f, -9.8f, 0.0f), true, Physics::eEndAtTime, 30.0f,
                           true, 0.5f);
        float lowest = 10.0f;
        for (int frame = 0; frame < c.mFrames; ++frame) {
            Frames(1, c.mFrameMs);
            lowest = std::min(lowest, NodePos(ball).y);
        }
        EXPECT_GT(lowest, -0.01f) << c.mFrameMs;
        EXPECT_LT(NodePos(ball).y, 0.1f) << c.mFrameMs; // settled into small bounces
        Physics::StopAllMovingAgents(false);
    }
}

// A bounce that keeps no upward speed (restitution 0) leaves the agent on the ground, where it rests
// (a "stopped" motion then ends) or slides on at its horizontal speed: it does not fall on through the
// floor for ever. Whether the contact point came out a hair above or below the ground decided it before,
// so several drops are made.
TEST_F(PhysicsTest, ADeadBounceRestsOnTheGround) {
    const float heights[] = {4.9f, 1.0f, 2.5f, 0.7f, 3.3f, 0.05f};
    std::vector<Agent*> slid;
    for (const float h : heights) {
        const std::string name = "slid" + std::to_string(slid.size());
        slid.push_back(MakeBall(name.c_str(), Vector3(0.0f, h, 0.0f)));
        Physics::MoveAgent(*slid.back(), Vector3(2.0f, 0.0f, 0.0f), Vector3(0.0f, -9.8f, 0.0f), true,
                           Physics::eEndAtTime, 10.0f, true, 0.0f);
    }
    Agent* const dropped = MakeBall("dropped", Vector3(0.0f, 4.9f, 0.0f));
    Physics::MoveAgent(*dropped, Vector3(), Vector3(0.0f, -9.8f, 0.0f), true, Physics::eEndStopped, 0.0f,
                       true, 0.0f);
    Frames(12, 100); // the drop from 4.9 lands at 1 s
    ExpectNear(NodePos(dropped), Vector3(0.0f, 0.0f, 0.0f));
    Frames(2, 100);
    EXPECT_FALSE(Moving(dropped));
    EXPECT_EQ(gPhysicsDone, std::vector<std::string>{"dropped"});
    ExpectNear(NodePos(dropped), Vector3(0.0f, 0.0f, 0.0f));
    Frames(10, 100); // 2.4 s, every drop landed
    for (size_t i = 0; i < slid.size(); ++i) {
        EXPECT_TRUE(Moving(slid[i])) << i;
        ExpectNear(NodePos(slid[i]), Vector3(4.8f, 0.0f, 0.0f));
    }
}

// A bouncing motion that starts on the ground without upward speed has no contact ahead (its only root
// is the start): the ground holds it, as after a bounce that kept no upward speed, instead of letting
// it fall on through the floor. Rolling along the ground it slides on; at rest a "stopped" motion ends;
// starting upwards it still flies and bounces; started a little above the ground it still falls.
TEST_F(PhysicsTest, ABounceStartedOnTheGroundStaysOnIt) {
    const Vector3 down(0.0f, -9.8f, 0.0f);
    Agent* const rolled = MakeBall("rolled", Vector3(0.0f, 0.0f, 0.0f));
    Physics::MoveAgent(*rolled, Vector3(1.5f, 0.0f, 0.0f), down, true, Physics::eEndAtTime, 10.0f, true,
                       0.5f);
    Agent* const pushed = MakeBall("pushed", Vector3(0.0f, 0.0f, 3.0f));
    Physics::MoveAgent(*pushed, Vector3(0.0f, -2.0f, 1.0f), down, true, Physics::eEndAtTime, 10.0f, true,
                       0.5f);
    Agent* const resting = MakeBall("resting", Vector3(5.0f, 0.0f, 0.0f));
    Physics::MoveAgent(*resting, Vector3(), down, true, Physics::eEndStopped, 0.0f, true, 0.5f);
    Agent* const tossed = MakeBall("tossed", Vector3(0.0f, 0.0f, 6.0f));
    Physics::MoveAgent(*tossed, Vector3(0.0f, 4.9f, 0.0f), down, true, Physics::eEndAtTime, 10.0f, true,
                       0.5f);
    Agent* const held = MakeBall("held", Vector3(0.0f, 0.3f, 9.0f));
    Physics::MoveAgent(*held, Vector3(), down, true, Physics::eEndAtTime, 10.0f, false, 0.5f);
    Frames(2, 100);
    EXPECT_EQ(gPhysicsDone, std::vector<std::string>{"resting"});
    ExpectNear(NodePos(resting), Vector3(5.0f, 0.0f, 0.0f));
    Frames(8, 100); // 1 s
    ExpectNear(NodePos(rolled), Vector3(1.5f, 0.0f, 0.0f));
    ExpectNear(NodePos(pushed), Vector3(0.0f, 0.0f, 4.0f));
    ExpectNear(NodePos(tossed), Vector3(0.0f, 0.0f, 6.0f));      // up 1.225 and back down at 1 s
    ExpectNear(NodePos(held), Vector3(0.0f, 0.3f - 4.9f, 9.0f)); // no bounce asked: it falls
    Frames(3, 100); // 1.3 s: the toss bounced at half its speed, 2.45 up: 2.45 * 0.3 - 4.9 * 0.09 = 0.294
    ExpectNear(NodePos(tossed), Vector3(0.0f, 0.294f, 6.0f));
    ExpectNear(NodePos(rolled), Vector3(1.95f, 0.0f, 0.0f));
}

// A "stopped" motion compares a frame's end with where the agent stood before the frame, not with the
// contact point of a bounce inside it: a frame that passes the ground by 1 ms has moved the ball 0.92.
TEST_F(PhysicsTest, ABounceJustInsideAFrameIsNoStandstill) {
    Agent* const ball = MakeBall("ball", Vector3(0.0f, 4.9f, 0.0f));
    Physics::MoveAgent(*ball, Vector3(), Vector3(0.0f, -9.8f, 0.0f), true, Physics::eEndStopped, 0.0f, true,
                       0.8f);
    Frames(9, 100); // y = 4.9 - 4.9 * 0.81 = 0.931
    ExpectNear(NodePos(ball), Vector3(0.0f, 0.931f, 0.0f));
    Frames(1, 101); // contact at 1 s, then 1 ms upwards at 7.84: y = 0.0078
    EXPECT_TRUE(Moving(ball));
    EXPECT_TRUE(gPhysicsDone.empty());
    ExpectNear(NodePos(ball), Vector3(0.0f, 0.0078f, 0.0f));
    Frames(1, 100); // 0.101 s into the rise: 7.84 * 0.101 - 4.9 * 0.0102 = 0.742
    ExpectNear(NodePos(ball), Vector3(0.0f, 0.742f, 0.0f));
}

// The scene's time scale scales the motion's clock: 0 freezes it, 2 runs it twice as fast.
TEST_F(PhysicsTest, SceneTimeScaleFreezesAndDoubles) {
    Agent* const ball = MakeBall("ball", Vector3(0.0f, 0.0f, 0.0f));
    Physics::MoveAgentToByTime(*ball, Vector3(8.0f, 0.0f, 0.0f), 2.0f, true, false);
    Frames(2);
    ExpectNear(NodePos(ball), Vector3(1.0f, 0.0f, 0.0f));
    mpScene->SetTimeScale(0.0f);
    Frames(8);
    ExpectNear(NodePos(ball), Vector3(1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(Moving(ball));
    mpScene->SetTimeScale(2.0f);
    Frames(2);
    ExpectNear(NodePos(ball), Vector3(3.0f, 0.0f, 0.0f));
    Frames(5); // 1.25 s more of motion would pass the end: it ends on the target
    ExpectNear(NodePos(ball), Vector3(8.0f, 0.0f, 0.0f));
    EXPECT_FALSE(Moving(ball));
}

// Stopping one of three leaves the other two moving, in their order; stopping all with callbacks tells
// each once, and the list ends empty.
TEST_F(PhysicsTest, StopOneAndStopAll) {
    Agent* const a = MakeBall("a", Vector3());
    Agent* const b = MakeBall("b", Vector3());
    Agent* const c = MakeBall("c", Vector3());
    for (Agent* agent : {a, b, c})
        Physics::MoveAgent(*agent, Vector3(1.0f, 0.0f, 0.0f), Vector3(), true, Physics::eEndAtTime, 10.0f,
                           false, 0.0f);
    Physics::StopMovingAgent(*b, false);
    EXPECT_EQ(Physics::GetMovingAgents(), (std::vector<Agent*>{a, c}));
    EXPECT_TRUE(gPhysicsDone.empty());
    Frames(2);
    ExpectNear(NodePos(a), Vector3(0.25f, 0.0f, 0.0f));
    ExpectNear(NodePos(b), Vector3(0.0f, 0.0f, 0.0f));
    Physics::StopMovingAgent(*b, true); // not moving: nothing, nobody told
    EXPECT_TRUE(gPhysicsDone.empty());
    Physics::MoveAgent(*b, Vector3(1.0f, 0.0f, 0.0f), Vector3(), true, Physics::eEndAtTime, 10.0f, false,
                       0.0f);
    Physics::StopMovingAgent(*c, true);
    EXPECT_EQ(gPhysicsDone, std::vector<std::string>{"c"});
    gPhysicsDone.clear();
    Physics::StopAllMovingAgents(true);
    EXPECT_EQ(gPhysicsDone, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(Physics::GetMovingAgents().empty());
    EXPECT_FALSE(Moving(a));
    EXPECT_FALSE(Moving(b));
    ExpectNear(Physics::GetMovingAgentPos(*a), Vector3());
}

// With the move flag clear the motion runs and can be read, but the node stays.
TEST_F(PhysicsTest, MoveFlagClearLeavesTheNode) {
    Agent* const ball = MakeBall("ball", Vector3(1.0f, 0.0f, 0.0f));
    Physics::MoveAgentToByTime(*ball, Vector3(1.0f, 0.0f, 4.0f), 1.0f, false, false);
    Frames(4);
    ExpectNear(Physics::GetMovingAgentPos(*ball), Vector3(1.0f, 0.0f, 2.0f));
    ExpectNear(NodePos(ball), Vector3(1.0f, 0.0f, 0.0f));
}

// Closing every scene ends every motion and tells nobody.
TEST_F(PhysicsTest, ClosingEverySceneStopsEveryMotionQuietly) {
    Agent* const a = MakeBall("a", Vector3());
    Agent* const b = MakeBall("b", Vector3());
    Physics::MoveAgentToByTime(*a, Vector3(1.0f, 0.0f, 0.0f), 1.0f, true, false);
    Physics::MoveAgentToByTime(*b, Vector3(2.0f, 0.0f, 0.0f), 1.0f, true, false);
    Scene::RemoveAll();
    EXPECT_TRUE(Physics::GetMovingAgents().empty());
    Frames(10);
    EXPECT_TRUE(gPhysicsDone.empty());
}

// A done callback that stops another moving agent and one that starts a new motion for its own agent
// are safe: the manager has finished its walk when they run.
TEST_F(PhysicsTest, DoneCallbacksMayStopAndStartMotions) {
    static Agent* sOther = nullptr;
    static Agent* sSelf = nullptr;
    Agent* const a = MakeBall("a", Vector3());
    Agent* const b = MakeBall("b", Vector3());
    sSelf = a;
    sOther = b;
    Physics::GetDoneCallbacks().Add(NewCallback(+[](const String& name) {
        if (name == "a" && Physics::FindState(*sOther)) {
            Physics::StopMovingAgent(*sOther, false);
            Physics::MoveAgentToByTime(*sSelf, Vector3(0.0f, 0.0f, 1.0f), 1.0f, true, false);
        }
    }));
    Physics::MoveAgentToByTime(*a, Vector3(1.0f, 0.0f, 0.0f), 0.25f, true, false);
    Physics::MoveAgentToByTime(*b, Vector3(1.0f, 0.0f, 0.0f), 4.0f, true, false);
    Frames(2);
    EXPECT_EQ(gPhysicsDone, std::vector<std::string>{"a"});
    EXPECT_EQ(Physics::GetMovingAgents(), std::vector<Agent*>{a});
    Frames(8);
    ExpectNear(NodePos(a), Vector3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(gPhysicsDone, (std::vector<std::string>{"a", "a"}));
}

// Stopping with callbacks deletes the motion before the callbacks run: a callback that stops its own agent
// (and all agents) with callbacks again finds nothing left to stop, and one that starts a new motion keeps
// it.
TEST_F(PhysicsTest, StopWithCallbacksFromACallbackEndsAndKeepsANewMotion) {
    static Agent* sBall = nullptr;
    static int sCalls = 0;
    sCalls = 0;
    Agent* const ball = MakeBall("ball", Vector3());
    sBall = ball;
    Physics::GetDoneCallbacks().Add(NewCallback(+[](const String&) {
        if (++sCalls > 1)
            return;
        Physics::StopMovingAgent(*sBall, true);
        Physics::StopAllMovingAgents(true);
        Physics::MoveAgentToByTime(*sBall, Vector3(0.0f, 0.0f, 2.0f), 1.0f, true, false);
    }));
    Physics::MoveAgentToByTime(*ball, Vector3(4.0f, 0.0f, 0.0f), 1.0f, true, false);
    Physics::StopMovingAgent(*ball, true);
    EXPECT_EQ(gPhysicsDone, std::vector<std::string>{"ball"});
    EXPECT_EQ(sCalls, 1);
    EXPECT_TRUE(Moving(ball)) << "the motion the callback started";
    gPhysicsDone.clear();
    Physics::StopAllMovingAgents(true);
    EXPECT_EQ(gPhysicsDone, std::vector<std::string>{"ball"});
    EXPECT_FALSE(Moving(ball));
}

// A time or speed that cannot make a motion starts none and leaves the running one alone; an agent torn
// down while it moves leaves the list.
TEST_F(PhysicsTest, UnusableDurationsAndTornDownAgents) {
    Agent* const ball = MakeBall("ball", Vector3());
    Physics::MoveAgentToByTime(*ball, Vector3(4.0f, 0.0f, 0.0f), 1.0f, true, false);
    Physics::MoveAgentToBySpeed(*ball, Vector3(9.0f, 0.0f, 0.0f), 0.0f, true, false);
    Physics::MoveAgentThroughBySpeed(*ball, Vector3(9.0f, 0.0f, 0.0f), NAN, true, false, 1, false, 0.5f);
    Physics::MoveAgentThroughByTime(*ball, Vector3(9.0f, 0.0f, 0.0f), -1.0f, true, false, 1, false, 0.5f);
    Frames(2);
    ExpectNear(NodePos(ball), Vector3(1.0f, 0.0f, 0.0f));
    mpScene->DeleteAgent(Symbol("ball"));
    EXPECT_TRUE(Physics::GetMovingAgents().empty());
    Frames(8);
    EXPECT_TRUE(gPhysicsDone.empty());
}

// The done callbacks of a motion can still read where it ended, whether it reached its end time (with its
// node left alone), was stopped, or was stopped with all others; once they return it reads as none.
TEST_F(PhysicsTest, DoneCallbacksReadTheMotionsLastPosition) {
    static Agent* sWatched[2] = {nullptr, nullptr};
    static std::vector<Vector3> sSeen;
    sSeen.clear();
    Agent* const a = MakeBall("a", Vector3(1.0f, 0.0f, 0.0f));
    Agent* const b = MakeBall("b", Vector3());
    sWatched[0] = a;
    sWatched[1] = b;
    Physics::GetDoneCallbacks().Add(NewCallback(+[](const String& name) {
        sSeen.push_back(Physics::GetMovingAgentPos(*sWatched[name == "a" ? 0 : 1]));
    }));
    Physics::MoveAgentToByTime(*a, Vector3(1.0f, 0.0f, 4.0f), 1.0f, false, false);
    Frames(10);
    ASSERT_EQ(sSeen.size(), 1u);
    ExpectNear(sSeen[0], Vector3(1.0f, 0.0f, 4.0f));
    ExpectNear(Physics::GetMovingAgentPos(*a), Vector3());

    sSeen.clear();
    Physics::MoveAgent(*a, Vector3(2.0f, 0.0f, 0.0f), Vector3(), false, Physics::eEndAtTime, 10.0f, false,
                       0.0f);
    Physics::MoveAgent(*b, Vector3(0.0f, 0.0f, 4.0f), Vector3(), false, Physics::eEndAtTime, 10.0f, false,
                       0.0f);
    Frames(2); // 0.25 s
    Physics::StopMovingAgent(*a, true);
    Frames(2); // 0.5 s
    Physics::StopAllMovingAgents(true);
    ASSERT_EQ(sSeen.size(), 2u);
    ExpectNear(sSeen[0], Vector3(1.5f, 0.0f, 0.0f));
    ExpectNear(sSeen[1], Vector3(0.0f, 0.0f, 2.0f));
    ExpectNear(Physics::GetMovingAgentPos(*b), Vector3());
}

} // namespace
} // namespace cvtest
