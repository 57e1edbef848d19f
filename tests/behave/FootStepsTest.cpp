// The footstep module: the hysteresis of each foot, one sound a frame, the sounds in order skipping those
// that do not load, the walk cycle's weight, frozen time, the volume, and thresholds versus a rebuild.
#include "audio/SoundData.h"
#include "tests/audio/SoundTestSupport.h"
#include "tests/behave/BehaveTestSupport.h"

namespace cvtest {
namespace {

// Drives the footstep module by hand: a test makes a hero with MakeStepper, sets foot heights with
// Lift, and calls Frame, which moves the clock, updates the module and reports which step sounds
// began. A sound needs two frames, one that sees the foot high and a later one that sees it low.
// The fixture keeps the latest agent and a growing list of feet, so a test that makes several
// heroes must clear the feet between them.
class FootStepsTest : public BehaveTest {
protected:
    FootStepsTest() {
        for (const char* name : {"step0.wav", "step1.wav", "step2.wav"}) {
            const std::vector<uint8_t> wave = MakeWave(2205, 1, 22050, 1000);
            WriteFile(GameFolder::ePack, name, std::string(wave.begin(), wave.end()));
        }
    }
    // A hero with the footstep module (and the walk animator when asked), its feet "footL" and "footR".
    FootSteps* MakeStepper(const std::vector<std::string>& sounds, bool withWalk = false,
                           const std::function<void(PropertySet&)>& keys = {}) {
        std::vector<std::string> modules = {"module_footsteps.prop"};
        if (withWalk)
            modules.push_back("module_walk_animator.prop");
        // The counter gives each hero of a test its own name (hero0, hero1 and so on), since the
        // looping tests make several while the earlier ones still exist.
        const std::string agentName = "hero" + std::to_string(mSteppers++);
        mpAgent = MakeAgent(agentName.c_str(), modules, [&](PropertySet& set) {
            DCArray<Handle<SoundData>> files;
            for (const std::string& sound : sounds)
                files.PushBack(Handle<SoundData>(String(sound.c_str())));
            set.SetKeyValue(Symbol("Footsteps - Sound files"), files);
            if (withWalk)
                SetForward(set, "walk.anm");
            // The test's own keys go in last, so they can replace anything written above.
            if (keys)
                keys(set);
        });
        Agent::ProcessPendingAgents();
        // The foot nodes must exist under the agent's node before SetFootNodes is given their
        // names.
        for (const char* name : {"footL", "footR"}) {
            Ptr<Node> foot = Node::Create();
            foot->SetName(Symbol(name));
            foot->AttachTo(mpAgent->GetNode(), false);
            mFeet.push_back(foot);
        }
        FootSteps* const steps = mpAgent->GetNode()->GetObjData<FootSteps>(Symbol(), false);
        DCArray<String> names;
        names.PushBack(String("footL"));
        names.PushBack(String("footR"));
        // A name with no node behind it: the tests expect two monitors, not three, so it must be
        // passed over.
        names.PushBack(String("no such foot"));
        // A null module is returned rather than used, which leaves the failure to the test's own
        // assertion.
        if (steps)
            steps->SetFootNodes(names);
        return steps;
    }
    // The foot is an index into mFeet in the order made, 0 for footL and 1 for footR, and is not
    // range checked. The height is relative to the agent's node.
    void Lift(int foot, float height) { mFeet[foot]->SetLocalPosition(Vector3(0.1f, height, 0.0f)); }
    // One frame of 0.1 s; the names of the footstep controllers that started in it.
    std::vector<std::string> Frame(FootSteps& steps) {
        // New controllers are told apart by position: whatever lies past the old count is taken as
        // started in this frame. This relies on new ones joining the end of the list and on none
        // leaving it during the frame.
        const int before = PlaybackController::GetCount();
        StepClock(0.1f);
        steps.Update();
        std::vector<std::string> started;
        int index = 0;
        for (PlaybackController* c = PlaybackController::GetFirst(); c; c = PlaybackController::GetNext(c))
            if (index++ >= before)
                for (const char* name : {"step0.wav", "step1.wav", "step2.wav"})
                    if (c->GetName() == Symbol(name))
                        started.push_back(name);
        return started;
    }
    // The newest controller, by the same list order that Frame relies on; null when there are
    // none.
    PlaybackController* LastController() {
        PlaybackController* last = nullptr;
        for (PlaybackController* c = PlaybackController::GetFirst(); c; c = PlaybackController::GetNext(c))
            last = c;
        return last;
    }

    Agent* mpAgent = nullptr;
    int mSteppers = 0;
    // MakeStepper only appends here. Without a clear, Lift(0) would go on moving the first hero's
    // foot.
    std::vector<Ptr<Node>> mFeet;
};

TEST_F(FootStepsTest, FootMustRiseAboveTheUpperAndFallBelowTheLowerHeight) {
    FootSteps* const steps = MakeStepper({"step0.wav"});
    ASSERT_NE(steps, nullptr);
    ASSERT_EQ(steps->GetMonitors().GetSize(), 2);
    // Between 0.06 and 0.07 nothing sounds.
    for (const float h : {0.06f, 0.07f, 0.06f, 0.07f, 0.06f}) {
        // The foot starts as down, and 0.07 is not high enough to count as lifted, so coming back
        // to 0.06 is no landing.
        Lift(0, h);
        EXPECT_TRUE(Frame(*steps).empty()) << h;
    }
    // 0.08 lifts the foot silently; 0.04 then lands it with a sound. At 0.03 it is already down,
    // so nothing more plays until it rises again.
    Lift(0, 0.08f);
    EXPECT_TRUE(Frame(*steps).empty());
    Lift(0, 0.04f);
    EXPECT_EQ(Frame(*steps), std::vector<std::string>{"step0.wav"});
    Lift(0, 0.03f);
    EXPECT_TRUE(Frame(*steps).empty());
}

TEST_F(FootStepsTest, TwoFeetDownInOneFramePlayOneSound) {
    FootSteps* const steps = MakeStepper({"step0.wav", "step1.wav"});
    Lift(0, 0.1f);
    Lift(1, 0.1f);
    Frame(*steps);
    Lift(0, 0.0f);
    Lift(1, 0.0f);
    EXPECT_EQ(Frame(*steps), std::vector<std::string>{"step0.wav"});
}

TEST_F(FootStepsTest, SoundsCycleInOrderSkippingTheMissing) {
    // The number of names in mHeard also sets how many steps are taken.
    struct Case {
        std::vector<std::string> mSounds;
        std::vector<std::string> mHeard;
    };
    const Case cases[] = {
        {{"step0.wav", "step1.wav", "step2.wav"},
         {"step0.wav", "step1.wav", "step2.wav", "step0.wav", "step1.wav"}},
        {{"step0.wav", "missing.wav", "step2.wav"},
         {"step0.wav", "step2.wav", "step0.wav", "step2.wav", "step0.wav"}},
    };
    for (const Case& c : cases) {
        FootSteps* const steps = MakeStepper(c.mSounds);
        std::vector<std::string> heard;
        for (size_t i = 0; i < c.mHeard.size(); ++i) {
            Lift(0, 0.1f);
            Frame(*steps);
            Lift(0, 0.0f);
            for (const std::string& name : Frame(*steps))
                heard.push_back(name);
        }
        // In the second case five landings still give five sounds: a missing file is passed over
        // within the same step and does not cost a silent one.
        EXPECT_EQ(heard, c.mHeard);
        mFeet.clear();
    }
}

TEST_F(FootStepsTest, VolumeTimeScaleAndPreload) {
    FootSteps* const steps = MakeStepper({"step0.wav"}, false, [](PropertySet& set) {
        set.SetKeyValue(Symbol("Footsteps - Volume Adjust"), 0.9f);
    });
    EXPECT_FLOAT_EQ(steps->GetVolumeAdjust(), 0.9f);
    EXPECT_FALSE(steps->IsPreloading());
    Lift(0, 0.1f);
    Frame(*steps);
    // A frozen scene changes no foot.
    mpScene->SetTimeScale(0.0f);
    Lift(0, 0.0f);
    EXPECT_TRUE(Frame(*steps).empty());
    // The foot lies at 0 but is still recorded as up, so the same height counts as a landing once
    // time runs again, with no further Lift.
    EXPECT_FALSE(steps->GetMonitors()[0].mbDown);
    mpScene->SetTimeScale(1.0f);
    ASSERT_EQ(Frame(*steps), std::vector<std::string>{"step0.wav"});
    EXPECT_FLOAT_EQ(LastController()->GetContribution(), 0.9f);
    // The first step marks the sounds for whole loading: flag 0x1 set, 0x2 clear.
    EXPECT_TRUE(steps->IsPreloading());
    SoundData* const data = Handle<SoundData>(String("step0.wav")).GetObject();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetFlags() & 0x3u, 0x1u);
    FootSteps fresh;
    EXPECT_FLOAT_EQ(fresh.GetVolumeAdjust(), 0.5f);
}

// With "Footsteps - Preload" a streamed sound is made a whole sample when the list is set.
TEST_F(FootStepsTest, PreloadMarksStreamedSoundsWholeAtBinding) {
    SoundData* const data = Handle<SoundData>(String("step1.wav")).GetObject();
    ASSERT_NE(data, nullptr);
    // The flag must be set before the module is made, because binding the sound list is what
    // changes it.
    data->SetFlags(0x2u);
    FootSteps* const steps = MakeStepper(
        {"step1.wav"}, false, [](PropertySet& set) { set.SetKeyValue(Symbol("Footsteps - Preload"), true); });
    EXPECT_TRUE(steps->IsPreloading());
    EXPECT_EQ(data->GetFlags() & 0x3u, 0x1u);
}

TEST_F(FootStepsTest, StepsNeedTheWalkCycleAtNinetyPercent) {
    struct Case {
        float mContribution;
        bool mbSounds;
    };
    // The limit itself counts: 0.9 sounds, 0.89 does not.
    for (const Case c : {Case{0.89f, false}, Case{0.9f, true}, Case{1.0f, true}}) {
        SCOPED_TRACE(c.mContribution);
        FootSteps* const steps = MakeStepper({"step0.wav"}, true);
        WalkAnimator* const walk = WalkAnimator::Find(*mpAgent);
        ASSERT_NE(walk, nullptr);
        walk->GetForwardController()->SetContribution(c.mContribution);
        Lift(0, 0.1f);
        // At 0.89 the foot is raised to 0.1 yet stays recorded as down, so lowering it later is no
        // landing.
        Frame(*steps);
        // Below the weight the foot's state does not change either.
        EXPECT_EQ(steps->GetMonitors()[0].mbDown, !c.mbSounds);
        Lift(0, 0.0f);
        EXPECT_EQ(Frame(*steps).size(), c.mbSounds ? 1u : 0u);
        mFeet.clear();
    }
}

TEST_F(FootStepsTest, ThresholdChangeKeepsMonitorsFootNodesRebuildThemDown) {
    FootSteps* const steps = MakeStepper({"step0.wav"});
    Lift(0, 0.1f);
    Frame(*steps);
    ASSERT_FALSE(steps->GetMonitors()[0].mbDown);
    steps->SetMinHeight(0.02f);
    EXPECT_FLOAT_EQ(steps->GetMonitors()[0].mMinHeight, 0.02f);
    EXPECT_FALSE(steps->GetMonitors()[0].mbDown);
    // 0.03 is now above the lower height of 0.02, so the foot stays up and silent.
    Lift(0, 0.03f);
    EXPECT_TRUE(Frame(*steps).empty());
    DCArray<String> names;
    names.PushBack(String("footL"));
    steps->SetFootNodes(names);
    ASSERT_EQ(steps->GetMonitors().GetSize(), 1);
    // The rebuilt monitor starts down although the foot was up, but takes the changed height from
    // the module.
    EXPECT_TRUE(steps->GetMonitors()[0].mbDown);
    EXPECT_FLOAT_EQ(steps->GetMonitors()[0].mMinHeight, 0.02f);
}

// Reflection's copy of a module: every field with its own references, a per-frame updater of its own, and
// no key callbacks: a key changed afterwards reaches the original only.
TEST_F(FootStepsTest, CopyConstructKeepsTheStateButBindsNoKeys) {
    FootSteps* const steps =
        MakeStepper({"step0.wav", "step1.wav", "step2.wav"}, false,
                    [](PropertySet& set) { set.SetKeyValue(Symbol("Footsteps - Volume Adjust"), 0.9f); });
    Lift(0, 0.1f);
    Frame(*steps);
    Lift(0, 0.0f);
    ASSERT_EQ(Frame(*steps), std::vector<std::string>{"step0.wav"});
    // The foot is raised again so that the copy is taken mid-step: foot 0 up and the next sound at
    // index 1.
    Lift(0, 0.1f);
    Frame(*steps);
    // Both counts are taken just before the copy, so a difference of one is the copy's own doing.
    const int32_t footRefs = mFeet[0]->GetRefCount();
    const int32_t updaters = Periodic::GetList().GetCount();

    MetaClassDescription* const type = GetMetaClassDescription<FootSteps>();
    ASSERT_NE(type->mpVTable->CopyConstruct, nullptr);
    // Raw aligned storage: no destructor runs by itself, so each construction in it needs a
    // matching Destroy before the storage is used again.
    alignas(FootSteps) unsigned char storage[sizeof(FootSteps)];
    type->mpVTable->CopyConstruct(storage, steps);
    FootSteps& copy = *reinterpret_cast<FootSteps*>(storage);
    EXPECT_EQ(copy.GetAgent(), mpAgent);
    EXPECT_EQ(copy.GetNextSound(), 1);
    EXPECT_FLOAT_EQ(copy.GetVolumeAdjust(), 0.9f);
    ASSERT_EQ(copy.GetMonitors().GetSize(), 2);
    EXPECT_FALSE(copy.GetMonitors()[0].mbDown);
    EXPECT_EQ(mFeet[0]->GetRefCount(), footRefs + 1);
    EXPECT_EQ(Periodic::GetList().GetCount(), updaters + 1);

    mpAgent->GetAgentProps().GetObject()->SetKeyValue(Symbol("Footsteps - Volume Adjust"), 0.4f);
    // The changed key reaches the original's callback when the modified sets are processed.
    PropertySet::ProcessModifiedSets();
    EXPECT_FLOAT_EQ(steps->GetVolumeAdjust(), 0.4f);
    EXPECT_FLOAT_EQ(copy.GetVolumeAdjust(), 0.9f);
    // The copy goes on from where the original was: its foot is up, its next sound the second.
    Lift(0, 0.0f);
    // Only the copy is updated here, so the original still has its foot up and its order unmoved.
    EXPECT_EQ(Frame(copy), std::vector<std::string>{"step1.wav"});
    EXPECT_FLOAT_EQ(LastController()->GetContribution(), 0.9f);
    EXPECT_EQ(steps->GetNextSound(), 1);

    type->mpVTable->Destroy(storage);
    EXPECT_EQ(mFeet[0]->GetRefCount(), footRefs);
    EXPECT_EQ(Periodic::GetList().GetCount(), updaters);
    // The original still steps, and keeps its order.
    EXPECT_EQ(Frame(*steps), std::vector<std::string>{"step1.wav"});
    EXPECT_FLOAT_EQ(LastController()->GetContribution(), 0.4f);

    // Made and constructed by reflection: a module with its defaults and no agent.
    void* const made = type->mpVTable->New();
    ASSERT_NE(made, nullptr);
    EXPECT_FLOAT_EQ(static_cast<FootSteps*>(made)->GetVolumeAdjust(), 0.5f);
    EXPECT_EQ(static_cast<FootSteps*>(made)->GetAgent(), nullptr);
    // New pairs with Delete, while Construct in the caller's storage pairs with Destroy.
    type->mpVTable->Delete(made);
    type->mpVTable->Construct(storage);
    EXPECT_EQ(reinterpret_cast<FootSteps*>(storage)->GetMonitors().GetSize(), 0);
    type->mpVTable->Destroy(storage);
    // Back at the first count: neither module made by reflection left its updater registered.
    EXPECT_EQ(Periodic::GetList().GetCount(), updaters);
}

} // namespace
} // namespace cvtest
