// The path-agent and walk-box script functions over the street, whose walk boxes are a strip of 20
// triangles (x from 0 to 10, z from 0 to 1): walking and waiting, stopping, the speed scale, queries with
// and without a path, blocking, facing and matching, use positions, and the walk-box switches.
#include <cmath>
#include <cstdio>

#include <gmock/gmock.h>

#include "anim/behave/InstallBehaveSeams.h"
#include "app/input/Cursor.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "chore/InstallChoreSeams.h"
#include "chore/Mover.h"
#include "foundation/Periodic.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaHandle.h"
#include "scene/AgentModules.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/nav/InstallNavSeams.h"
#include "scene/nav/PathList.h"
#include "scene/nav/PathMover.h"
#include "scene/nav/PathTo.h"
#include "scene/nav/WalkBoxes.h"
#include "script/ScriptManager.h"
#include "tests/app/BareGameWindow.h"
#include "tests/nav/WalkBoxesTestSupport.h"
#include "tests/scriptapi/PlaybackScriptFixture.h"
#include "tests/support/SteppedFrameClock.h"

namespace cvtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

class PathAgentFunctions : public PlaybackScriptTest {
protected:
    PathAgentFunctions() {
        InstallChoreSeams();
        InstallBehaveSeams();
        InstallNavSeams();
        MakeModuleSet("module_path_to.prop");
        PropertySet* const selectable = MakeModuleSet("module_selectable.prop");
        selectable->SetKeyValue(Symbol("Extents Min"), Vector3(-0.1f, -0.1f, -0.1f));
        selectable->SetKeyValue(Symbol("Extents Max"), Vector3(0.1f, 0.1f, 0.1f));
        AgentModules::LoadPropertySets();
        mStrip = mCache.AddObject(String("strip.wbox"), new WalkBoxes(MakeStrip(20)),
                                  GetMetaClassDescription<WalkBoxes>());
        mpStreet->SetWalkBoxes(Handle<WalkBoxes>(mStrip));
        mpHero->GetNode()->SetWorldPosition(Vector3(0.5f, 0.0f, 0.5f));
        Log().clear();
    }

    // Frames of 0.1 s in the frame step's order: controllers, movers, the per-frame objects, scripts.
    static void Frames(int frames) {
        for (int i = 0; i < frames; ++i) {
            SteppedFrameClock::Step(0.1f);
            PlaybackController::UpdateAll(0.1f, 0.1f);
            Mover::UpdateAll(0.1f);
            Periodic::UpdateAll();
            ScriptManager::Update();
        }
    }
    WalkBoxes& Strip() const { return *static_cast<WalkBoxes*>(mStrip->mpObject); }
    Vector3 HeroPos() const { return mpHero->GetNode()->GetGlobalTransform().mTrans; }
    // An agent of the street with its own set inheriting the path-to module, keys given.
    Agent* MakePathAgent(const char* name, const Vector3& position, float radius, const Vector3& useDir) {
        Handle<PropertySet> set = MakeSet(std::string(name) + ".prop", {"module_path_to.prop"});
        set.GetObject()->SetKeyValue(Symbol("Walk Radius"), radius);
        set.GetObject()->SetKeyValue(Symbol("Use Direction"), useDir);
        Agent* const agent = mpStreet->CreateAgent(String(name), set, position, Quaternion(), false);
        Agent::ProcessPendingAgents();
        return agent;
    }

    // Starts the code as a script thread, which waits on a walk of the hero; two frames later a new walk of
    // the hero to x = 1.5 ends that walk. Whether the new walk started ("true" or "false"); it is "walk".
    static std::string NewWalkOverAWaitingScript(const std::string& code) {
        if (!RunInThread(code))
            return "no thread";
        Frames(2);
        return Run("walk = PathAgentTo('hero', {x=1.5, y=0, z=0.5}) return walk ~= nil");
    }

    SteppedFrameClock mClock;
    HandleObjectInfo* mStrip = nullptr;
};

TEST_F(PathAgentFunctions, ToAndWaitResumesWhenTheWalkEnds) {
    ASSERT_TRUE(RunInThread("PathAgentToAndWait('hero', {x=1.5, y=0, z=0.5}) Log('arrived')"));
    Frames(5);
    EXPECT_THAT(Log(), IsEmpty());
    EXPECT_EQ(Run("return PathAgentIsPathing('hero')"), "true");
    Frames(10);
    EXPECT_THAT(Log(), ElementsAre("arrived"));
    EXPECT_NEAR(HeroPos().x, 1.5f, 1e-4f);
    EXPECT_EQ(Run("return PathAgentIsPathing('hero')"), "false");
}

// Without a path the waiting walk returns at once; outside a script thread it reports and returns.
TEST_F(PathAgentFunctions, ToAndWaitWithoutAPathReturnsAtOnce) {
    ASSERT_TRUE(RunInThread("PathAgentToAndWait('hero', {x=0.5, y=0, z=0.5}) Log('back')"));
    EXPECT_THAT(Log(), ElementsAre("back"));
    EXPECT_EQ(Run("return PathAgentTo('hero', {x=0.5, y=0, z=0.5})"), "nil");
    EXPECT_EQ(Run("return PathAgentIsPathing('hero')"), "false");
    TakeLines();
    Run("PathAgentToAndWait('hero', {x=3.5, y=0, z=0.5})");
    EXPECT_EQ(ScriptErrors(), 1u);
    EXPECT_EQ(Run("return PathAgentToAndWait(nil, {x=3.5, y=0, z=0.5})"), "nil");
}

// A new walk while one is waited on: the waiting script goes on, the new walk starts where the hero is.
TEST_F(PathAgentFunctions, NewWalkResumesTheWaitingScript) {
    ASSERT_TRUE(RunInThread("PathAgentToAndWait('hero', {x=5.5, y=0, z=0.5}) Log('replaced')"));
    Frames(5);
    const float walked = HeroPos().x;
    EXPECT_GT(walked, 0.6f);
    EXPECT_EQ(Run("return PathAgentTo('hero', {x=0.5, y=0, z=0.5}) ~= nil"), "true");
    Frames(1);
    EXPECT_THAT(Log(), ElementsAre("replaced"));
    EXPECT_EQ(Run("return PathAgentWait('hero')"), "nil");
    EXPECT_NEAR(std::stof(Run("return PathAgentSamplePath('hero', 0).x")), walked, 1e-4f);
}

// Ending the walk a script waits on wakes that script inside the call that starts the new walk. A walk the
// woken script starts then is ended in turn, so that a script waiting on it goes on as well, and the walk
// asked for is the one made; a walk left playing with no mover to end it kept its script asleep for good.
TEST_F(PathAgentFunctions, WalkAWokenScriptStartsIsEndedByTheNewWalk) {
    ASSERT_EQ(NewWalkOverAWaitingScript("PathAgentToAndWait('hero', {x=5.5, y=0, z=0.5}) Log('first') "
                                        "PathAgentToAndWait('hero', {x=3.5, y=0, z=0.5}) Log('second')"),
              "true");
    Frames(1);
    EXPECT_THAT(Log(), ElementsAre("first", "second"));
    Frames(20);
    EXPECT_NEAR(HeroPos().x, 1.5f, 1e-4f);
    EXPECT_EQ(Run("return PathAgentIsPathing('hero')"), "false");
    EXPECT_EQ(Run("return ControllerIsPlaying(walk)"), "false");
    Run("walk = nil collectgarbage()");
    PlaybackController::FlushPending();
    EXPECT_EQ(PlaybackController::GetCount(), 0) << "no walk plays on without its mover";
}

// A script that answers the end of every walk with another keeps walking: the new walk gives way after a
// few endings instead of ending walks for ever, and the script's walk is the one the agent makes.
TEST_F(PathAgentFunctions, ScriptThatAlwaysWalksAgainKeepsItsWalk) {
    EXPECT_EQ(NewWalkOverAWaitingScript("rounds = 0 while not done do rounds = rounds + 1 "
                                        "PathAgentToAndWait('hero', {x=5.5, y=0, z=0.5}) end Log('done')"),
              "false");
    // The first walk and one for each of the eight endings; the last of them goes on.
    EXPECT_EQ(Run("return rounds .. ' ' .. tostring(PathAgentIsPathing('hero'))"), "9 true");
    Frames(5);
    EXPECT_GT(HeroPos().x, 0.6f) << "walking on toward 5.5";
    Run("done = true PathAgentStop('hero')");
    EXPECT_THAT(Log(), ElementsAre("done"));
}

// A script woken by the end of the walk it waited on may delete the agent, and its mover with it: the new
// walk is not started, and neither the agent nor the mover is read after they went.
TEST_F(PathAgentFunctions, WokenScriptDeletingTheAgentStopsTheNewWalk) {
    EXPECT_EQ(NewWalkOverAWaitingScript("PathAgentToAndWait('hero', {x=5.5, y=0, z=0.5}) "
                                        "SceneDeleteAgent('street', 'hero')"),
              "false");
    EXPECT_EQ(Run("return AgentFind('hero')"), "nil");
    TakeLines();
    Frames(2);
}

// An agent whose mover (made before the walk, as AgentEnableMover makes it) mixes the walk's transform,
// deleted while it walks: its objects go newest first, the walk's path mover before the mover whose mixer
// still holds the walk's value, and neither reads the other after it went.
TEST_F(PathAgentFunctions, AgentWithAMoverDeletedWhileItWalks) {
    Run("AgentEnableMover('hero', true)");
    ASSERT_EQ(Run("walk = PathAgentTo('hero', {x=5.5, y=0, z=0.5}) return walk ~= nil"), "true");
    Frames(2);
    EXPECT_EQ(Run("return PathAgentIsPathing('hero')"), "true");
    Run("SceneDeleteAgent('street', 'hero')");
    EXPECT_EQ(Run("return AgentFind('hero')"), "nil");
    TakeLines();
    Frames(2);
    EXPECT_EQ(Run("return ControllerIsPlaying(walk)"), "false");
}

// A walk whose controller a script killed ends there: a wait begun after the kill goes on at the next frame
// instead of sleeping until the walk the agent no longer makes would have reached its end.
TEST_F(PathAgentFunctions, WaitOnAKilledWalkReturnsAtOnce) {
    ASSERT_EQ(Run("walk = PathAgentTo('hero', {x=5.5, y=0, z=0.5}) return walk ~= nil"), "true");
    Frames(2);
    Run("ControllerKill(walk)");
    EXPECT_EQ(Run("return PathAgentIsPathing('hero')"), "false");
    ASSERT_TRUE(RunInThread("PathAgentWait('hero') Log('went on')"));
    Frames(1);
    EXPECT_THAT(Log(), ElementsAre("went on"));
    EXPECT_EQ(Run("return PathAgentGetPathDistanceRemaining('hero')"), "0");
}

// A walk stopped and then killed by scripts tells its end once: the scripts waiting on it, on the agent
// and on the controller, each go on once, and the kill of the stopped walk wakes nobody again.
TEST_F(PathAgentFunctions, AStoppedWalkKilledAgainWakesEachWaiterOnce) {
    ASSERT_TRUE(RunInThread("walk = PathAgentTo('hero', {x=5.5, y=0, z=0.5}) "
                            "PathAgentWait('hero') Log('agent')"));
    ASSERT_TRUE(RunInThread("ControllerWait(walk) Log('controller')"));
    Frames(2);
    EXPECT_THAT(Log(), IsEmpty());
    Run("PathAgentStop('hero')");
    Frames(1);
    EXPECT_THAT(Log(), UnorderedElementsAre("agent", "controller"));
    Run("ControllerKill(walk)");
    ASSERT_TRUE(RunInThread("ControllerWait(walk) Log('after')"));
    Run("ControllerKill(walk)");
    Frames(2);
    EXPECT_THAT(Log(), UnorderedElementsAre("agent", "controller", "after"));
    EXPECT_EQ(ScriptErrors(), 0u);
}

TEST_F(PathAgentFunctions, QueriesWithAndWithoutAPath) {
    EXPECT_EQ(Run("return PathAgentGetPathDistanceRemaining('hero')"), "0");
    EXPECT_EQ(Run("local p = PathAgentSamplePath('hero', 1) return p.x + p.y + p.z"), "0");
    EXPECT_EQ(Run("return PathAgentDoesPathReachDestination('hero')"), "false");
    EXPECT_EQ(Run("return PathAgentIsBlocked('hero')"), "false");
    // One mover however often it is asked for.
    Run("PathAgentGetSpeedScale('hero') PathAgentGetSpeedScale('hero')");
    PathMover* const mover = PathMover::GetOrCreate(*mpHero->GetNode(), Symbol(), false);
    ASSERT_NE(mover, nullptr);
    EXPECT_EQ(PathMover::GetOrCreate(*mpHero), mover);
    EXPECT_EQ(Run("return PathAgentGetSpeedScale('hero')"), "1");
    Run("PathAgentSetSpeedScale('hero', 0)");
    EXPECT_EQ(Run("return PathAgentGetSpeedScale('hero')"), "1");
    Run("PathAgentSetSpeedScale('hero', 0.5)");
    EXPECT_EQ(Run("return PathAgentGetSpeedScale('hero')"), "0.5");
    EXPECT_EQ(Run("return PathAgentGetSpeedScale('nobody')"), "0");

    EXPECT_EQ(Run("return PathAgentTo('hero', {x=4.5, y=0, z=0.5}) ~= nil"), "true");
    EXPECT_EQ(Run("return PathAgentGetPathDistanceRemaining('hero')"), "4");
    EXPECT_EQ(Run("local p = PathAgentSamplePath('hero', 1.5) return p.x"), "2");
    EXPECT_EQ(Run("return PathAgentDoesPathReachDestination('hero')"), "true");
    EXPECT_EQ(Run("return PathAgentIsBlocked('hero')"), "false");
    // A crossed index the walk boxes do not have blocks nothing.
    mover->GetPath()->mCrossedTris.insert(1000);
    EXPECT_EQ(Run("return PathAgentIsBlocked('hero')"), "false");
    Run("WalkBoxesDisableTri('strip', 4)");
    EXPECT_EQ(Run("return PathAgentIsBlocked('hero')"), "true");
    Run("WalkBoxesEnableAll('strip')");
    Run("PathAgentStop('hero')");
    EXPECT_EQ(Run("return PathAgentGetPathDistanceRemaining('hero')"), "0");
    EXPECT_EQ(Run("return PathAgentIsPathing('hero')"), "false");
}

TEST_F(PathAgentFunctions, WalkBoxesOfTheAgentOrItsScene) {
    EXPECT_EQ(Run("return PathAgentGetWalkBoxes('hero') ~= nil"), "true");
    EXPECT_EQ(PathMover::FindWalkBoxes(*mpHero).GetHandleObjectInfo(), mStrip);
    HandleObjectInfo* const own = mCache.AddObject(String("own.wbox"), new WalkBoxes(MakeSquare()),
                                                   GetMetaClassDescription<WalkBoxes>());
    mpHero->GetAgentProps().GetObject()->SetKeyValue(Symbol("Walk Animator - Walk Boxes"),
                                                     Handle<WalkBoxes>(own));
    EXPECT_EQ(PathMover::FindWalkBoxes(*mpHero).GetHandleObjectInfo(), own);
    // A name that loads nothing leaves the scene's.
    mpHero->GetAgentProps().GetObject()->SetKeyValue(Symbol("Walk Animator - Walk Boxes"),
                                                     Handle<WalkBoxes>(String("lost.wbox")));
    EXPECT_EQ(PathMover::FindWalkBoxes(*mpHero).GetHandleObjectInfo(), mStrip);
    // A number under the key is no handle.
    mpHero->GetAgentProps().GetObject()->SetKeyValue(Symbol("Walk Animator - Walk Boxes"), 3.0f);
    EXPECT_EQ(PathMover::FindWalkBoxes(*mpHero).GetHandleObjectInfo(), mStrip);
    EXPECT_EQ(Run("return PathAgentGetWalkBoxes('nobody')"), "nil");
    TakeLines();
}

TEST_F(PathAgentFunctions, MaxPathLengthKeyStopsTheWalk) {
    Agent* const guard = MakePathAgent("guard", Vector3(0.5f, 0.0f, 0.5f), 0.5f, Vector3(0.0f, 0.0f, 1.0f));
    Run("PathAgentSetMaxPathLength('guard', 0.5)");
    PropertySet::ProcessModifiedSets();
    EXPECT_FLOAT_EQ(PathTo::FindForAgent(*guard)->mMaxPathLength, 0.5f);
    Run("PathAgentTo('guard', {x=5.5, y=0, z=0.5})");
    Frames(10);
    EXPECT_NEAR(guard->GetNode()->GetGlobalTransform().mTrans.x, 1.0f, 1e-4f);
    EXPECT_EQ(Run("return PathAgentIsPathing('guard')"), "false");
    // An agent without the module gets the key all the same.
    Run("PathAgentSetMaxPathLength('hero', 2)");
    float length = 0.0f;
    EXPECT_TRUE(mpHero->GetAgentProps().GetObject()->GetKeyValue(Symbol("Max Path Length"), length));
    EXPECT_FLOAT_EQ(length, 2.0f);
}

// Facing a point above or below turns about the up axis only; matching takes the target's world place
// into the parent's frame.
TEST_F(PathAgentFunctions, FacingTurnsOnlyAboutUpAndMatchingCopiesThePlace) {
    Run("PathAgentFacePos('hero', {x=1.5, y=5, z=0.5})");
    Vector3 forward = mpHero->GetNode()->GetGlobalTransform().mRot.Rotate(Vector3(0.0f, 0.0f, 1.0f));
    EXPECT_NEAR(forward.x, 1.0f, 1e-5f);
    EXPECT_NEAR(forward.y, 0.0f, 1e-5f);
    EXPECT_NEAR(forward.z, 0.0f, 1e-5f);
    Agent* const guard = MakePathAgent("guard", Vector3(0.5f, -3.0f, 2.5f), 0.25f, Vector3(1.0f, 0.0f, 0.0f));
    Run("PathAgentFaceAgent('hero', 'guard')");
    forward = mpHero->GetNode()->GetGlobalTransform().mRot.Rotate(Vector3(0.0f, 0.0f, 1.0f));
    EXPECT_NEAR(forward.y, 0.0f, 1e-5f);
    EXPECT_NEAR(forward.z, 1.0f, 1e-5f);

    Agent* const parent = mpStreet->CreateAgent(String("cart"), MakeSet("cart.prop"),
                                                Vector3(2.0f, 0.0f, 0.0f), Quaternion(), false);
    Agent::ProcessPendingAgents();
    mpHero->GetNode()->AttachTo(parent->GetNode(), true);
    guard->GetNode()->SetWorldRotation(Quaternion(0.0f, 0.70710678f, 0.0f, 0.70710678f));
    Run("PathAgentMatchAgent('hero', 'guard')");
    const Transform world = mpHero->GetNode()->GetGlobalTransform();
    EXPECT_NEAR(world.mTrans.x, 0.5f, 1e-5f);
    EXPECT_NEAR(world.mTrans.y, -3.0f, 1e-5f);
    EXPECT_NEAR(world.mTrans.z, 2.5f, 1e-5f);
    EXPECT_NEAR(mpHero->GetNode()->GetLocalTransform().mTrans.x, -1.5f, 1e-5f);
    forward = world.mRot.Rotate(Vector3(0.0f, 0.0f, 1.0f));
    EXPECT_NEAR(forward.x, 1.0f, 1e-5f);
}

// A point straight above or below the agent, or the agent's own place, gives no direction about the up
// axis: the agent keeps its facing instead of turning to the frame's forward axis.
TEST_F(PathAgentFunctions, FacingAPointStraightAboveKeepsTheFacing) {
    Run("PathAgentFacePos('hero', {x=1.5, y=0, z=0.5})");
    for (const char* const call :
         {"PathAgentFacePos('hero', {x=0.5, y=6, z=0.5})", "PathAgentFacePos('hero', {x=0.5, y=-2, z=0.5})",
          "PathAgentFacePos('hero', {x=0.5, y=0, z=0.5})"}) {
        Run(call);
        const Vector3 forward =
            mpHero->GetNode()->GetGlobalTransform().mRot.Rotate(Vector3(0.0f, 0.0f, 1.0f));
        EXPECT_NEAR(forward.x, 1.0f, 1e-5f) << call;
        EXPECT_NEAR(forward.z, 0.0f, 1e-5f) << call;
    }
}

// Facing the camera: the agent of the scene's active camera, at its height or not.
TEST_F(PathAgentFunctions, FaceCameraTurnsTowardTheActiveCamerasAgent) {
    Run("PathAgentFaceCamera('hero')");
    Vector3 forward = mpHero->GetNode()->GetGlobalTransform().mRot.Rotate(Vector3(0.0f, 0.0f, 1.0f));
    EXPECT_NEAR(forward.z, 1.0f, 1e-5f); // no camera: nothing turns
    Agent* const cam = mpStreet->CreateAgent(String("cam"), MakeSet("cam.prop"), Vector3(0.5f, 2.0f, -3.0f),
                                             Quaternion(), false);
    Agent::ProcessPendingAgents();
    Camera* const camera = cam->GetNode()->GetObjData<Camera>(Symbol(), true);
    camera->SetAgent(cam);
    camera->Activate();
    Run("PathAgentFaceCamera('hero')");
    forward = mpHero->GetNode()->GetGlobalTransform().mRot.Rotate(Vector3(0.0f, 0.0f, 1.0f));
    EXPECT_NEAR(forward.x, 0.0f, 1e-5f);
    EXPECT_NEAR(forward.y, 0.0f, 1e-5f);
    EXPECT_NEAR(forward.z, -1.0f, 1e-5f);
}

// Beside the target along its use direction (turned by the target), as far as both radii; without
// path-to settings, the target's own position.
TEST_F(PathAgentFunctions, UsePositionFromBothRadiiAndTheTargetsDirection) {
    Agent* const guard = MakePathAgent("guard", Vector3(4.0f, 0.0f, 0.5f), 0.25f, Vector3(2.0f, 0.0f, 0.0f));
    Agent* const smith = MakePathAgent("smith", Vector3(1.0f, 0.0f, 0.5f), 0.5f, Vector3(0.0f, 0.0f, 1.0f));
    (void)guard;
    (void)smith;
    EXPECT_EQ(Run("local p = PathAgentGetUsePosition('smith', 'guard') return p.x .. ',' .. p.z"),
              "4.75,0.5");
    EXPECT_EQ(Run("local p = PathAgentGetUsePosition('hero', 'guard') return p.x .. ',' .. p.z"), "4.25,0.5");
    Agent* const plain = mpStreet->CreateAgent(String("plain"), MakeSet("plain.prop"),
                                               Vector3(3.0f, 0.0f, 0.5f), Quaternion(), false);
    (void)plain;
    Agent::ProcessPendingAgents();
    EXPECT_EQ(Run("local p = PathAgentGetUsePosition('hero', 'plain') return p.x .. ',' .. p.z"), "3,0.5");
    EXPECT_EQ(Run("local p = PathAgentGetUsePosition('hero', 'nobody') return p.x .. ',' .. p.z"), "0,0");
}

TEST_F(PathAgentFunctions, WalkBoxSwitchesAndQueries) {
    EXPECT_EQ(Run("return WalkBoxesValidatePosition('strip', {x=2.8, y=0, z=0.1})"), "true");
    // Triangle 4 is (2,0,0) (2,0,1) (3,0,0).
    Run("WalkBoxesDisableTri('strip', 4)");
    EXPECT_TRUE(Strip().HasFlag(4, WalkBoxes::kTriDisabled));
    EXPECT_EQ(Run("return WalkBoxesValidatePosition('strip', {x=2.2, y=0, z=0.1})"), "false");
    Run("WalkBoxesDisableTri('strip', 4, false)");
    EXPECT_FALSE(Strip().HasFlag(4, WalkBoxes::kTriDisabled));
    Run("WalkBoxesDisableTri('strip', 4, true)");
    Run("WalkBoxesEnableAll('strip')");
    EXPECT_EQ(Run("return WalkBoxesValidatePosition('strip', {x=2.2, y=0, z=0.1})"), "true");
    // Past the last triangle or vertex nothing changes.
    Run("WalkBoxesDisableTri('strip', 20) WalkBoxesDisableTri('strip', -1)");
    for (int i = 0; i < Strip().GetTriCount(); ++i)
        EXPECT_FALSE(Strip().HasFlag(i, WalkBoxes::kTriDisabled)) << i;
    const int verts = Strip().mVerts.GetSize();
    Run("WalkBoxesSetVertexPos('strip', " + std::to_string(verts) + ", {x=9, y=9, z=9})");
    Run("WalkBoxesSetVertexPos('strip', 0, {x=0, y=0.5, z=0})");
    EXPECT_FLOAT_EQ(Strip().mVerts[0].mPos.y, 0.5f);
    EXPECT_FLOAT_EQ(Strip().mVerts[verts - 1].mPos.y, 0.0f);
    Run("WalkBoxesSetVertexPos('strip', 0, {x=0, y=0, z=0})");

    EXPECT_EQ(
        Run("local p = WalkBoxesPosOnWalkBoxes({x=3, y=2, z=0.5}) return p.x .. ',' .. p.y .. ',' .. p.z"),
        "0,0,0");
    EXPECT_EQ(
        Run("local p = WalkBoxesPosOnWalkBoxes({x=3.5, y=2, z=3}, 0, 'strip') return p.x .. ',' .. p.z"),
        "3.5,1");
    EXPECT_EQ(Run("local p = WalkBoxesPosOnWalkBoxes({x=3.5, y=2, z=0.5}, 0, 'strip', 5) return p.y"), "0");
    EXPECT_EQ(Run("local p = WalkBoxesPosOnWalkBoxes({x=3.5, y=2, z=3}, 0) return p.x .. ',' .. p.z"),
              "3.5,1");
    TakeLines();
    EXPECT_EQ(Run("return WalkBoxesValidatePosition('lost', {x=2.2, y=0, z=0.1})"), "false");
}

// A point on the edge shared by a disabled and an enabled triangle is one an agent can walk to and stand
// on (a click over the disabled triangle finds the floor there): it is valid whichever of the two comes
// first, as the path search takes it for the enabled one. Triangle 4 is (2,0,0) (2,0,1) (3,0,0), and 5
// lies beyond its edge x + z = 3.
TEST_F(PathAgentFunctions, ValidatePositionOnTheBorderOfADisabledTriangle) {
    struct Case {
        int disabled;
        const char* position;
        const char* valid;
    };
    const Case cases[] = {
        {4, "{x=2.5, y=0, z=0.5}", "true"},
        {5, "{x=2.5, y=0, z=0.5}", "true"},
        {4, "{x=2.3, y=0, z=0.3}", "false"},
        {5, "{x=2.7, y=0, z=0.7}", "false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        Run("WalkBoxesEnableAll('strip') WalkBoxesDisableTri('strip', " + std::to_string(c.disabled) + ")");
        EXPECT_EQ(Run(std::string("return WalkBoxesValidatePosition('strip', ") + c.position + ")"), c.valid)
            << "triangle " << c.disabled << " disabled";
    }
    // With both disabled the border is not valid.
    Run("WalkBoxesDisableTri('strip', 4)");
    EXPECT_EQ(Run("return WalkBoxesValidatePosition('strip', {x=2.5, y=0, z=0.5})"), "false");
}

// The area under an agent: its selection box grown by the margin; an agent without one changes nothing.
TEST_F(PathAgentFunctions, AreaAroundAnAgentNeedsItsSelectionBox) {
    Run("WalkBoxesDisableAreaAroundAgent('strip', 'hero', 5)");
    for (int i = 0; i < Strip().GetTriCount(); ++i)
        EXPECT_FALSE(Strip().HasFlag(i, WalkBoxes::kTriDisabled)) << i;
    Agent* const post =
        mpStreet->CreateAgent(String("post"), MakeSet("post.prop", {"module_selectable.prop"}),
                              Vector3(5.5f, 0.0f, 0.5f), Quaternion(), false);
    Agent::ProcessPendingAgents();
    (void)post;
    Run("WalkBoxesDisableAreaAroundAgent('strip', 'post', {x=1, y=1, z=0})");
    std::vector<int> disabled;
    for (int i = 0; i < Strip().GetTriCount(); ++i)
        if (Strip().HasFlag(i, WalkBoxes::kTriDisabled))
            disabled.push_back(i);
    // x from 4.4 to 6.6 touches the triangles of columns 4, 5 and 6.
    EXPECT_THAT(disabled, ElementsAre(8, 9, 10, 11, 12, 13));
    Run("WalkBoxesEnableAreaAroundAgent('strip', 'post')");
    disabled.clear();
    for (int i = 0; i < Strip().GetTriCount(); ++i)
        if (Strip().HasFlag(i, WalkBoxes::kTriDisabled))
            disabled.push_back(i);
    // Without a margin the box (x from 5.4 to 5.6) touches column 5 only.
    EXPECT_THAT(disabled, ElementsAre(8, 9, 12, 13));
}

// Arguments that name nothing, tables that are no agents, NaN and huge numbers: each function answers its
// failure result and nothing walks.
TEST_F(PathAgentFunctions, DamagedArgumentsGiveTheFailureResults) {
    struct Case {
        const char* mpCall;
        const char* mpResult;
    };
    const Case cases[] = {
        {"return PathAgentTo('nobody', {x=1, y=0, z=0.5})", "nil"},
        {"return PathAgentTo({}, {x=1, y=0, z=0.5})", "nil"},
        {"return PathAgentTo('hero', {x=0/0, y=0/0, z=0/0})", "nil"},
        {"return PathAgentIsPathing({})", "false"},
        {"return PathAgentGetSpeedScale(0/0)", "0"},
        {"return PathAgentGetWalkBoxes(1e38)", "nil"},
        {"return PathAgentDoesPathReachDestination()", "false"},
        {"return PathAgentIsBlocked('nobody')", "false"},
        {"return PathAgentGetPathDistanceRemaining({})", "0"},
        {"local p = PathAgentSamplePath('nobody', 0/0) return p.x + p.y + p.z", "0"},
        {"local p = PathAgentGetUsePosition('hero', {}) return p.x + p.y + p.z", "0"},
        {"return WalkBoxesValidatePosition({}, {x=1, y=0, z=0.5})", "false"},
        // A position that does not convert reads as (0, 0, 0), the strip's corner.
        {"return WalkBoxesValidatePosition('strip', 'no position')", "true"},
        {"local p = WalkBoxesPosOnWalkBoxes({x=1, y=0, z=0.5}, 0, 'lost') return p.x .. ',' .. p.z", "1,0.5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.mpCall), c.mpResult) << c.mpCall;
    for (const char* call :
         {"PathAgentStop({})", "PathAgentSetSpeedScale('hero', 0/0)",
          "PathAgentSetMaxPathLength('nobody', 2)", "PathAgentFacePos('hero', {x=0/0, y=0, z=0})",
          "PathAgentMatchAgent('hero', 'nobody')", "WalkBoxesDisableTri('strip', 1e38)",
          "WalkBoxesSetVertexPos('strip', -1, {x=1, y=1, z=1})", "WalkBoxesEnableAll({})",
          "WalkBoxesDisableAreaAroundAgent('strip', 'nobody', 0/0)",
          "WalkBoxesEnableAreaAroundAgent('lost', 'hero')"})
        EXPECT_EQ(Run(call), "nil") << call;
    for (int i = 0; i < Strip().GetTriCount(); ++i)
        EXPECT_FALSE(Strip().HasFlag(i, WalkBoxes::kTriDisabled)) << i;
    EXPECT_EQ(Run("return PathAgentIsPathing('hero')"), "false");
    // An index that is no number reads as 0.
    Run("WalkBoxesDisableTri('strip', 0/0)");
    EXPECT_TRUE(Strip().HasFlag(0, WalkBoxes::kTriDisabled));
    TakeLines();
}

// The ray through cursor 0 from the active camera: a camera five units above the strip looking straight
// down, the cursor at the viewport's centre, hits the floor under the camera.
TEST_F(PathAgentFunctions, ClickPosIsWhereTheCursorsRayMeetsTheFloor) {
    BareGameWindow window;
    ResetRenderSurfaceMetrics();
    SetRenderDeviceSize(1280, 720);
    Cursor::CreateDefault();
    Cursor::Get(0)->SetViewportPos(IntPoint{640, 360});
    Agent* const cam = mpStreet->CreateAgent(String("cam"), MakeSet("cam.prop"), Vector3(5.5f, 5.0f, 0.5f),
                                             Quaternion(0.70710678f, 0.0f, 0.0f, 0.70710678f), false);
    Agent::ProcessPendingAgents();
    Camera* const camera = cam->GetNode()->GetObjData<Camera>(Symbol(), true);
    camera->SetAgent(cam);
    camera->SetFOV(60.0f);
    camera->SetAspectRatio(1280.0f / 720.0f);
    camera->SetNearClip(0.1f);
    camera->SetFarClip(100.0f);
    camera->Activate();
    const std::string hit = Run("local p = WalkBoxesGetClickPos() return p.x .. ',' .. p.y .. ',' .. p.z");
    const std::string given =
        Run("local p = WalkBoxesGetClickPos('strip') return p.x .. ',' .. p.y .. ',' .. p.z");
    const std::string ofScene =
        Run("local p = WalkBoxesGetClickPos(nil, 'street') return p.x .. ',' .. p.y .. ',' .. p.z");
    Cursor::DestroyAll();
    ResetRenderSurfaceMetrics();
    float x = 0.0f, y = 0.0f, z = 0.0f;
    ASSERT_EQ(std::sscanf(hit.c_str(), "%f,%f,%f", &x, &y, &z), 3) << hit;
    EXPECT_NEAR(x, 5.5f, 1e-3f);
    EXPECT_NEAR(y, 0.0f, 1e-3f);
    EXPECT_NEAR(z, 0.5f, 1e-3f);
    EXPECT_EQ(given, hit);
    EXPECT_EQ(ofScene, hit);
}

TEST_F(PathAgentFunctions, ClickPosWithoutACameraReportsAndAnswersNil) {
    TakeLines();
    EXPECT_EQ(Run("return WalkBoxesGetClickPos()"), "nil");
    EXPECT_EQ(Run("return WalkBoxesGetClickPos('lost')"), "nil");
    EXPECT_EQ(ScriptErrors(), 2u);
}

} // namespace
} // namespace cvtest
