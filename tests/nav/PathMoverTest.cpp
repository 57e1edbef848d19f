// The path mover: binding, starting and stopping, the per-frame advance at the walk cycle's pace or one
// unit a second, the speed scale, the path-to limits and the distance walked, failures, a new path while
// walking, the facing, a walk animator going first, and the evaluation of a transform value.
#include <gtest/gtest.h>

#include <cmath>

#include "anim/values/SingleValue.h"
#include "foundation/Callbacks.h"
#include "foundation/Console.h"
#include "tests/nav/PathMoverTestSupport.h"

namespace cvtest {
namespace {

void ExpectPathPoint(const Vector3& got, const Vector3& want, float tolerance = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

struct PathEndCounter {
    int mEnds = 0;
    void End(PlaybackController*) { ++mEnds; }
};

// The yaw of a rotation about +y, in degrees (the angle of the agent's forward axis from +z toward +x).
float PathYawDegrees(const Quaternion& q) {
    const Vector3 forward = q.Rotate(Vector3(0.0f, 0.0f, 1.0f));
    return std::atan2(forward.x, forward.z) * 57.2957795f;
}

TEST_F(PathMoverTest, WithoutAWalkAnimatorItWalksAUnitASecondAndTurnsAtTwelveAndAHalf) {
    Agent* const hero = MakeWalker("hero", Vector3(0.5f, 0.0f, 0.5f), {});
    PathMover& mover = MoverOf(*hero);
    EXPECT_EQ(mover.GetWalkAnimator(), nullptr);
    EXPECT_EQ(mover.GetDistanceRemaining(), 0.0f);
    const Ptr<PlaybackController> walk = mover.StartPath(Vector3(5.5f, 0.0f, 0.5f));
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->GetName(), Symbol("hero - Path mover controller"));
    EXPECT_EQ(walk->GetPriority(), -599);
    EXPECT_TRUE(walk->HasFlags(0x40000));
    EXPECT_TRUE(walk->HasFlags(0x40));
    EXPECT_FLOAT_EQ(walk->GetLength(), 1.0f);
    EXPECT_NEAR(mover.GetDistanceRemaining(), 5.0f, 1e-4f);
    // 0.02 s at rate 12.5: a quarter of the way from facing +z to facing +x.
    Frame(mover, 0.02f);
    EXPECT_TRUE(mover.IsPathing());
    EXPECT_NEAR(mover.mDistanceAlongPath, 0.02f, 1e-5f);
    EXPECT_NEAR(PathYawDegrees(mover.GetAbsoluteNodeValue().mRot), 22.5f, 0.01f);
    ExpectPathPoint(mover.GetAbsoluteNodeValue().mTrans, Vector3(0.52f, 0.0f, 0.5f));
    for (int i = 0; i < 4; ++i)
        Frame(mover, 0.12f);
    EXPECT_NEAR(mover.mDistanceAlongPath, 0.5f, 1e-4f);
    EXPECT_NEAR(mover.GetDistanceRemaining(), 4.5f, 1e-4f);
    ExpectPathPoint(mover.GetAbsoluteNodeValue().mTrans, Vector3(1.0f, 0.0f, 0.5f));
    EXPECT_NEAR(PathYawDegrees(mover.GetAbsoluteNodeValue().mRot), 90.0f, 0.01f);
    // The agent's mover carried the value before to the node.
    Frame(mover, 0.1f);
    ExpectPathPoint(hero->GetNode()->GetGlobalTransform().mTrans, Vector3(1.0f, 0.0f, 0.5f));
}

// Walking the cycle's "relativeNode" pace (2 units a second), turning at the walk animator's rate; the
// walk animator going first leaves the mover at one unit a second.
TEST_F(PathMoverTest, WalkCycleGivesThePaceAndTheWalkAnimatorItsTurnRate) {
    Agent* const hero =
        MakeWalker("hero", Vector3(0.5f, 0.0f, 0.5f), {"module_walk_animator.prop"}, [](PropertySet& set) {
            SetForward(set);
            set.SetKeyValue(Symbol("Turn Dampen"), 5.0f);
        });
    WalkAnimator* const walker = WalkAnimator::Find(*hero);
    ASSERT_NE(walker, nullptr);
    PathMover& mover = MoverOf(*hero);
    EXPECT_EQ(mover.GetWalkAnimator(), walker);
    ASSERT_NE(mover.GetForwardController(), nullptr);
    EXPECT_EQ(mover.GetForwardController()->GetName(),
              Symbol("hero - Path mover forward velocity controller"));
    ASSERT_NE(mover.StartPath(Vector3(5.5f, 0.0f, 0.5f)), nullptr);
    Frame(mover, 0.1f);
    EXPECT_FLOAT_EQ(mover.mSpeed, 2.0f);
    EXPECT_NEAR(mover.mDistanceAlongPath, 0.2f, 1e-5f);
    // 0.1 s at rate 5: half-way round.
    EXPECT_NEAR(PathYawDegrees(mover.GetAbsoluteNodeValue().mRot), 45.0f, 0.01f);
    // A new walk cycle reaches the mover through the walk animator's callback.
    AnimOrChore none;
    walker->SetForward(none);
    EXPECT_EQ(mover.GetForwardController(), nullptr);
    Frame(mover, 0.1f);
    EXPECT_FLOAT_EQ(mover.mSpeed, 1.0f);
    hero->GetNode()->DeleteObjData<WalkAnimator>(Symbol());
    EXPECT_EQ(mover.GetWalkAnimator(), nullptr);
    Frame(mover, 0.1f);
    EXPECT_NEAR(mover.mDistanceAlongPath, 0.4f, 1e-4f);
}

// The scene's time scale speeds a walk up or slows it down once: a walker at the cycle's pace of 2 units a
// second covers 2 x scale units in a second of the frame clock, as one without a walk cycle covers 1 x scale.
TEST_F(PathMoverTest, SceneTimeScaleScalesThePaceOnce) {
    struct Case {
        float mSceneScale;
        float mWithCycle;
        float mWithout;
    };
    const Case cases[] = {{0.5f, 0.1f, 0.05f}, {1.0f, 0.2f, 0.1f}, {2.0f, 0.4f, 0.2f}};
    int n = 0;
    for (const Case& c : cases) {
        mpStreet->SetTimeScale(c.mSceneScale);
        const std::string name = "walker" + std::to_string(n++);
        Agent* const cycled =
            MakeWalker(name, Vector3(0.5f, 0.0f, 0.5f), {"module_walk_animator.prop"}, &SetForward);
        Agent* const plain = MakeWalker(name + "plain", Vector3(0.5f, 0.0f, 0.5f), {});
        PathMover& withCycle = MoverOf(*cycled);
        PathMover& without = MoverOf(*plain);
        ASSERT_NE(withCycle.StartPath(Vector3(5.5f, 0.0f, 0.5f)), nullptr);
        ASSERT_NE(without.StartPath(Vector3(5.5f, 0.0f, 0.5f)), nullptr);
        Frame(withCycle, 0.1f);
        without.Update();
        EXPECT_NEAR(withCycle.mDistanceAlongPath, c.mWithCycle, 1e-5f) << c.mSceneScale;
        EXPECT_NEAR(without.mDistanceAlongPath, c.mWithout, 1e-5f) << c.mSceneScale;
    }
    mpStreet->SetTimeScale(1.0f);
}

// The turn toward the path keeps the scene's time as the walk does: a frozen scene neither walks nor turns
// its walkers, and one at half speed turns them half as far (0.02 s at rate 12.5 turns 22.5 degrees).
TEST_F(PathMoverTest, SceneTimeScaleScalesTheTurn) {
    const float scales[] = {0.0f, 0.5f, 1.0f};
    const float yaws[] = {0.0f, 11.25f, 22.5f};
    for (int i = 0; i < 3; ++i) {
        mpStreet->SetTimeScale(scales[i]);
        Agent* const hero = MakeWalker("turner" + std::to_string(i), Vector3(0.5f, 0.0f, 0.5f), {});
        PathMover& mover = MoverOf(*hero);
        SteppedFrameClock::Step(0.0f); // the walk starts after a frame of no length
        ASSERT_NE(mover.StartPath(Vector3(5.5f, 0.0f, 0.5f)), nullptr);
        Frame(mover, 0.02f);
        EXPECT_NEAR(PathYawDegrees(mover.GetAbsoluteNodeValue().mRot), yaws[i], 0.01f) << scales[i];
    }
    mpStreet->SetTimeScale(1.0f);
}

TEST_F(PathMoverTest, SpeedScaleZeroIsIgnoredNegativeWalksBackToTheStart) {
    Agent* const hero = MakeWalker("hero", Vector3(0.5f, 0.0f, 0.5f), {});
    PathMover& mover = MoverOf(*hero);
    ASSERT_NE(mover.StartPath(Vector3(5.5f, 0.0f, 0.5f)), nullptr);
    mover.SetScale(2.0f);
    mover.SetScale(0.0f);
    EXPECT_FLOAT_EQ(mover.GetScale(), 2.0f);
    Frame(mover, 0.1f);
    Frame(mover, 0.15f);
    EXPECT_NEAR(mover.mDistanceAlongPath, 0.5f, 1e-5f);
    mover.SetScale(-1.0f);
    Frame(mover, 0.15f);
    Frame(mover, 0.15f);
    EXPECT_NEAR(mover.mDistanceAlongPath, 0.2f, 1e-5f);
    Frame(mover, 0.2f);
    Frame(mover, 0.1f);
    EXPECT_FLOAT_EQ(mover.mDistanceAlongPath, 0.0f);
    EXPECT_NE(mover.GetPath(), nullptr);
    EXPECT_TRUE(mover.IsPathing());
}

// A scale that is not a number (a script's 0/0) or infinite (times a paused frame's 0 it is one) would
// leave the distance stuck off the path's measure so that the walk never ended: it is ignored like 0.
TEST_F(PathMoverTest, SpeedScaleThatIsNotAFiniteNumberIsIgnoredAndTheWalkEnds) {
    const float unusable[] = {std::nanf(""), INFINITY, -INFINITY};
    for (int i = 0; i < 3; ++i) {
        const float scale = unusable[i];
        SCOPED_TRACE(scale);
        Agent* const hero = MakeWalker("walker" + std::to_string(i), Vector3(0.5f, 0.0f, 0.5f), {});
        PathMover& mover = MoverOf(*hero);
        const Ptr<PlaybackController> walk = mover.StartPath(Vector3(1.5f, 0.0f, 0.5f));
        ASSERT_NE(walk, nullptr);
        mover.SetScale(4.0f);
        mover.SetScale(scale);
        EXPECT_FLOAT_EQ(mover.GetScale(), 4.0f);
        Frame(mover, 0.0f);
        Frame(mover, 0.1f);
        EXPECT_NEAR(mover.mDistanceAlongPath, 0.4f, 1e-5f);
        for (int frame = 0; frame < 3; ++frame)
            Frame(mover, 0.1f);
        EXPECT_FALSE(mover.IsPathing());
        EXPECT_EQ(mover.GetPath(), nullptr);
        EXPECT_FALSE(walk->IsActive());
    }
}

// "Max Path Length" below the path: the agent stops after that distance, and the next update ends the
// walk; the distance walked goes to "Distance Traveled" and adds up over paths.
TEST_F(PathMoverTest, MaxPathLengthStopsTheWalkAndDistanceTraveledAddsUp) {
    Agent* const hero =
        MakeWalker("hero", Vector3(0.5f, 0.0f, 0.5f), {"module_path_to.prop"},
                   [](PropertySet& set) { set.SetKeyValue(Symbol("Max Path Length"), 0.3f); });
    ASSERT_NE(PathTo::FindForAgent(*hero), nullptr);
    PathMover& mover = MoverOf(*hero);
    const Ptr<PlaybackController> walk = mover.StartPath(Vector3(5.5f, 0.0f, 0.5f));
    ASSERT_NE(walk, nullptr);
    EXPECT_FLOAT_EQ(mover.mMaxDistanceToTravel, 0.3f);
    Frame(mover, 0.2f);
    Frame(mover, 0.2f);
    EXPECT_NEAR(mover.mDistanceAlongPath, 0.3f, 1e-6f);
    EXPECT_NE(mover.GetPath(), nullptr);
    Frame(mover, 0.1f);
    EXPECT_EQ(mover.GetPath(), nullptr);
    EXPECT_EQ(mover.GetController(), nullptr);
    EXPECT_FALSE(walk->IsActive());
    PropertySet::ProcessModifiedSets();
    EXPECT_NEAR(PathTo::FindForAgent(*hero)->mDistanceTraveled, 0.3f, 1e-6f);
    // A second walk, stopped by hand after 0.15.
    NavModuleTest::SetKey(hero, "Max Path Length", 1000.0f);
    ASSERT_NE(mover.StartPath(Vector3(5.5f, 0.0f, 0.5f)), nullptr);
    Frame(mover, 0.1f);
    Frame(mover, 0.05f);
    mover.StopPathing(nullptr);
    PropertySet::ProcessModifiedSets();
    EXPECT_NEAR(PathTo::FindForAgent(*hero)->mDistanceTraveled, 0.45f, 1e-5f);
    float key = 0.0f;
    ASSERT_TRUE(hero->GetAgentProps().GetObject()->GetKeyValue(Symbol("Distance Traveled"), key));
    EXPECT_NEAR(key, 0.45f, 1e-5f);
}

// The last frame of a walk may carry the distance past the path's end, where the agent stops: what
// "Distance Traveled" gains is the path's length, not the overshoot.
TEST_F(PathMoverTest, ArrivalAddsThePathsLengthToDistanceTraveled) {
    Agent* const hero = MakeWalker("hero", Vector3(0.5f, 0.0f, 0.5f), {"module_path_to.prop"});
    PathMover& mover = MoverOf(*hero);
    ASSERT_NE(mover.StartPath(Vector3(2.5f, 0.0f, 0.5f)), nullptr);
    // Fourteen frames of 0.15 s at one unit a second: 2.1 along the 2 units of the path.
    for (int i = 0; i < 14; ++i)
        Frame(mover, 0.15f);
    EXPECT_NEAR(mover.mDistanceAlongPath, 2.1f, 1e-4f);
    ExpectPathPoint(mover.GetAbsoluteNodeValue().mTrans, Vector3(2.5f, 0.0f, 0.5f));
    Frame(mover, 0.15f);
    EXPECT_EQ(mover.GetPath(), nullptr);
    PropertySet::ProcessModifiedSets();
    EXPECT_NEAR(PathTo::FindForAgent(*hero)->mDistanceTraveled, 2.0f, 1e-5f);
}

// Two walks that end before the key changes reach the path-to object (its callbacks run later) both count:
// the second end adds to the distance the first one recorded.
TEST_F(PathMoverTest, WalksEndedBeforeTheKeyCallbacksRunBothCount) {
    Agent* const hero = MakeWalker("hero", Vector3(0.5f, 0.0f, 0.5f), {"module_path_to.prop"});
    PathMover& mover = MoverOf(*hero);
    ASSERT_NE(mover.StartPath(Vector3(5.5f, 0.0f, 0.5f)), nullptr);
    Frame(mover, 0.1f);
    mover.StopPathing(nullptr);
    ASSERT_NE(mover.StartPath(Vector3(5.5f, 0.0f, 0.5f)), nullptr);
    Frame(mover, 0.2f);
    mover.StopPathing(nullptr);
    PropertySet::ProcessModifiedSets();
    EXPECT_NEAR(PathTo::FindForAgent(*hero)->mDistanceTraveled, 0.3f, 1e-5f);
}

TEST_F(PathMoverTest, EnablePathingFalseStartsNothingTrueAgainDoes) {
    Agent* const hero = MakeWalker("hero", Vector3(0.5f, 0.0f, 0.5f), {"module_path_to.prop"});
    PathMover& mover = MoverOf(*hero);
    const Ptr<PlaybackController> first = mover.StartPath(Vector3(5.5f, 0.0f, 0.5f));
    ASSERT_NE(first, nullptr);
    NavModuleTest::SetKey(hero, "Enable Pathing", false);
    EXPECT_EQ(mover.StartPath(Vector3(3.5f, 0.0f, 0.5f)), nullptr);
    // The walk before was stopped.
    EXPECT_EQ(mover.GetPath(), nullptr);
    EXPECT_FALSE(first->IsActive());
    NavModuleTest::SetKey(hero, "Enable Pathing", true);
    EXPECT_NE(mover.StartPath(Vector3(3.5f, 0.0f, 0.5f)), nullptr);
}

// The agent's own position: no path of any length, a console line at level 2, the walk before stopped.
// Off the walk boxes: to the nearest floor point. Cut off by disabled triangles: to the nearest point that
// can be reached.
TEST_F(PathMoverTest, OwnPositionFailsOffTheBoxesAndUnreachableGoAsFarAsTheFloor) {
    Agent* const hero = MakeWalker("hero", Vector3(0.5f, 0.0f, 0.5f), {});
    PathMover& mover = MoverOf(*hero);
    const Ptr<PlaybackController> first = mover.StartPath(Vector3(5.5f, 0.0f, 0.5f));
    ASSERT_NE(first, nullptr);
    const uint64_t lines = ConsoleBase::Get().GetTotalLines();
    EXPECT_EQ(mover.StartPath(Vector3(0.5f, 0.0f, 0.5f)), nullptr);
    EXPECT_EQ(ConsoleBase::Get().GetTotalLines(), lines + 1);
    EXPECT_EQ(ConsoleBase::Get().GetLastLine().mLevel, 2);
    EXPECT_EQ(mover.GetController(), nullptr);
    EXPECT_FALSE(first->IsActive());

    ASSERT_NE(mover.StartPath(Vector3(5.5f, 0.0f, 3.0f)), nullptr);
    ExpectPathPoint(mover.GetPath()->mEnd, Vector3(5.5f, 0.0f, 1.0f));
    EXPECT_FALSE(mover.GetPath()->ReachesDestination());

    // Triangles 10 and 11 (x from 5 to 6) off: the far end cannot be reached.
    Strip().mTris[10].mFlags.mFlags |= WalkBoxes::kTriDisabled;
    Strip().mTris[11].mFlags.mFlags |= WalkBoxes::kTriDisabled;
    ASSERT_NE(mover.StartPath(Vector3(8.5f, 0.0f, 0.5f)), nullptr);
    EXPECT_LE(mover.GetPath()->mEnd.x, 5.0f + 1e-4f);
    EXPECT_GT(mover.GetPath()->mEnd.x, 4.0f);
    // The fall-back point is the end the path asked for: it counts as reached.
    EXPECT_TRUE(mover.GetPath()->ReachesDestination());
}

// A new path while walking: the old controller ends (its end callbacks run), the new path starts where
// the agent stands, and it advances at once by one frame.
TEST_F(PathMoverTest, NewPathWhileWalkingEndsTheOldAndStartsWhereTheAgentIs) {
    Agent* const hero = MakeWalker("hero", Vector3(0.5f, 0.0f, 0.5f), {});
    PathMover& mover = MoverOf(*hero);
    const Ptr<PlaybackController> first = mover.StartPath(Vector3(5.5f, 0.0f, 0.5f));
    ASSERT_NE(first, nullptr);
    PathEndCounter ended;
    first->GetEndCallbacks().Add(NewCallback(&ended, &PathEndCounter::End));
    for (int i = 0; i < 5; ++i)
        Frame(mover, 0.2f);
    // The node stands where the value was a frame ago.
    ExpectPathPoint(hero->GetNode()->GetGlobalTransform().mTrans, Vector3(1.3f, 0.0f, 0.5f));
    const Ptr<PlaybackController> second = mover.StartPath(Vector3(1.3f, 0.0f, 0.9f));
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_FALSE(first->IsActive());
    EXPECT_EQ(ended.mEnds, 1);
    ExpectPathPoint(mover.GetPath()->mStart, Vector3(1.3f, 0.0f, 0.5f));
    EXPECT_NEAR(mover.mDistanceAlongPath, 0.2f, 1e-4f);
}

// Whatever ends a walk, its end callbacks run once: a kill from outside followed by the walk's own end at
// the next update, by a new walk or by the agent's deletion; a fade-out that reaches its end; an end
// reached once a script has cleared the looping; a fade-out at once, which ends no wait by itself, ends it
// through the walk's own end.
TEST_F(PathMoverTest, AWalkEndsOnceWhateverEndsIt) {
    enum class Then { eFrames, eNewWalk, eDeleteAgent };
    struct Case {
        const char* mName;
        void (*mEnd)(PlaybackController&);
        Then mThen;
    };
    const Case cases[] = {
        {"kill", [](PlaybackController& c) { c.Kill(); }, Then::eFrames},
        {"kill then walk", [](PlaybackController& c) { c.Kill(); }, Then::eNewWalk},
        {"kill then delete", [](PlaybackController& c) { c.Kill(); }, Then::eDeleteAgent},
        {"fade", [](PlaybackController& c) { c.FadeOut(0.2f, 0); }, Then::eFrames},
        {"unloop", [](PlaybackController& c) { c.ClearFlags(PlaybackController::eCtrl_Looping); },
         Then::eFrames},
        {"fade at once", [](PlaybackController& c) { c.FadeOut(0.0f, 0); }, Then::eFrames},
    };
    for (const Case& c : cases) {
        Agent* const walker = MakeWalker(c.mName, Vector3(0.5f, 0.0f, 0.5f), {});
        PathMover& mover = MoverOf(*walker);
        const Ptr<PlaybackController> walk = mover.StartPath(Vector3(9.5f, 0.0f, 0.5f));
        ASSERT_NE(walk, nullptr) << c.mName;
        PathEndCounter ended;
        walk->GetEndCallbacks().Add(NewCallback(&ended, &PathEndCounter::End));
        Frame(mover, 0.1f);
        c.mEnd(*walk);
        switch (c.mThen) {
        case Then::eFrames:
            for (int i = 0; i < 15; ++i)
                Frame(mover, 0.1f);
            EXPECT_EQ(mover.GetPath(), nullptr) << c.mName;
            EXPECT_EQ(mover.GetController(), nullptr) << c.mName;
            break;
        case Then::eNewWalk:
            EXPECT_NE(mover.StartPath(Vector3(0.5f, 0.0f, 0.9f)), nullptr) << c.mName;
            break;
        case Then::eDeleteAgent:
            mpStreet->DeleteAgent(Symbol(c.mName));
            break;
        }
        EXPECT_EQ(ended.mEnds, 1) << c.mName;
        EXPECT_FALSE(walk->IsActive()) << c.mName;
    }
}

TEST_F(PathMoverTest, GetOrCreateMakesOneMoverPerNodeAndTheDescriptionListsItsValues) {
    Agent* const hero = MakeWalker("hero", Vector3(0.5f, 0.0f, 0.5f), {});
    EXPECT_EQ(PathMover::GetOrCreate(*hero->GetNode(), Symbol(), false), nullptr);
    PathMover* const mover = PathMover::GetOrCreate(*hero);
    ASSERT_NE(mover, nullptr);
    EXPECT_EQ(PathMover::GetOrCreate(*hero), mover);
    EXPECT_EQ(PathMover::GetOrCreate(*hero->GetNode(), Symbol(), false), mover);
    EXPECT_FLOAT_EQ(mover->mScale, 1.0f);
    EXPECT_FLOAT_EQ(mover->mSpeed, 5.0f);
    EXPECT_FLOAT_EQ(mover->mMaxDistanceToTravel, 100000.0f);
    ASSERT_EQ(mover->GetValueCount(), 1);
    EXPECT_EQ(mover->GetValue(0)->mName, Symbol("absoluteNode"));
    EXPECT_EQ(mover->GetValue(0)->GetKind(), 4);
    EXPECT_TRUE(mover->GetValue(0)->HasFlags(0x80000));

    MetaClassDescription* const type = GetMetaClassDescription<PathMover>();
    std::vector<std::string> names;
    for (MetaMemberDescription* m = type->mpFirstMember; m; m = m->mpNextMember)
        names.push_back(m->mpName);
    EXPECT_EQ(names, (std::vector<std::string>{"Baseclass_Animation", "mbRun", "mScale", "mSpeed",
                                               "mDistanceAlongPath", "mMaxDistanceToTravel"}));
    void* const made = type->mpVTable->New();
    ASSERT_NE(made, nullptr);
    type->mpVTable->Delete(made);
}

TEST_F(PathMoverTest, TransformValueBlendsByTheControllersContribution) {
    SingleValue<Transform> value;
    value.mValue = Transform(Quaternion(0.0f, 0.0f, 0.0f, 1.0f), Vector3(2.0f, 0.0f, 4.0f));
    const Transform base(Quaternion(0.0f, 0.0f, 0.0f, 1.0f), Vector3(1.0f, 0.0f, 0.0f));
    const Ptr<PlaybackController> controller = new PlaybackController;
    ExpectPathPoint(EvaluateTransformValue(&value, base, controller.get()).mTrans, Vector3(1.0f, 0.0f, 0.0f));
    controller->SetLength(1.0f);
    controller->Play();
    PlaybackController::UpdateAll(0.01f, 0.01f);
    ASSERT_TRUE(controller->IsActive());
    controller->SetContribution(0.5f);
    ExpectPathPoint(EvaluateTransformValue(&value, base, controller.get()).mTrans, Vector3(1.5f, 0.0f, 2.0f));
    controller->SetContribution(1.0f);
    ExpectPathPoint(EvaluateTransformValue(&value, base, controller.get()).mTrans, Vector3(2.0f, 0.0f, 4.0f));
}

TEST_F(PathMoverTest, PathToModuleFollowsItsKeys) {
    Agent* const plain = MakeWalker("plain", Vector3(0.5f, 0.0f, 0.5f), {});
    EXPECT_EQ(PathTo::FindForAgent(*plain), nullptr);
    Agent* const hero = MakeWalker("hero", Vector3(0.5f, 0.0f, 0.5f), {"module_path_to.prop"},
                                   [](PropertySet& set) { set.SetKeyValue(Symbol("Walk Radius"), 0.3f); });
    PathTo* const pathTo = PathTo::FindForAgent(*hero);
    ASSERT_NE(pathTo, nullptr);
    EXPECT_TRUE(pathTo->mEnablePathing);
    EXPECT_FLOAT_EQ(pathTo->mMaxPathLength, 1000.0f);
    EXPECT_FLOAT_EQ(pathTo->mRadius, 0.3f);
    ExpectPathPoint(pathTo->mUseDir, Vector3(0.0f, 0.0f, 1.0f));
    NavModuleTest::SetKey(hero, "Use Direction", Vector3(1.0f, 0.0f, 0.0f));
    ExpectPathPoint(pathTo->mUseDir, Vector3(1.0f, 0.0f, 0.0f));
    // "Enable Path To (script-enforced)" has no callback: five keys are followed.
    int followed = 0;
    for (const char* key : {"Enable Path To (script-enforced)", "Enable Pathing", "Distance Traveled",
                            "Max Path Length", "Walk Radius", "Use Direction"})
        followed += hero->GetAgentProps().GetObject()->GetKeyCallbackCount(Symbol(key));
    EXPECT_EQ(followed, 5);
    MetaClassDescription* const type = GetMetaClassDescription<PathTo>();
    alignas(PathTo) unsigned char storage[sizeof(PathTo)];
    type->mpVTable->CopyConstruct(storage, pathTo);
    EXPECT_FLOAT_EQ(reinterpret_cast<PathTo*>(storage)->mRadius, 0.3f);
    EXPECT_EQ(reinterpret_cast<PathTo*>(storage)->GetAgent(), hero);
    type->mpVTable->Destroy(storage);
    EXPECT_EQ(hero->GetAgentProps().GetObject()->GetKeyCallbackCount(Symbol("Walk Radius")), 1);
}

} // namespace
} // namespace cvtest
