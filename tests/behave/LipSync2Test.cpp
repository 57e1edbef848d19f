// The second-generation lip sync: the phoneme chore generated from a line's track (envelope samples
// fitted into the line, priorities, the "Default" base, missing phonemes), the cached chore shared by
// another speaker, the table switch's cross-fade, the line's end, the switch and its preference, and
// the voice-line hook.
#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "anim/behave/LipSync.h"
#include "anim/behave/LipSync2.h"
#include "app/GameEngine.h"
#include "chore/Chore.h"
#include "chore/ChoreAgent.h"
#include "chore/ChoreAgentInst.h"
#include "chore/ChoreInst.h"
#include "chore/ChoreResource.h"
#include "chore/InstallChoreSeams.h"
#include "lang/LinePlayback.h"
#include "tests/support/ConsoleErrorCount.h"
#include "tests/behave/BehaveTestSupport.h"

namespace cvtest {
namespace {

struct TrackKey {
    float time;
    const char* phoneme;
    float fadeIn, hold, fadeOut;
};

// A lip-sync animation whose "Phoneme" track holds the keys.
std::string TrackBytes(const char* name, const std::vector<TrackKey>& keys) {
    Animation line;
    line.mName = Symbol(name);
    line.mLength = 2.0f;
    auto* const track = new KeyframedValue<PhonemeKey>;
    track->mName = Symbol("Phoneme");
    for (const TrackKey& k : keys) {
        PhonemeKey key;
        key.mPhoneme = Symbol(k.phoneme);
        key.mFadeInTime = k.fadeIn;
        key.mHoldTime = k.hold;
        key.mFadeOutTime = k.fadeOut;
        // In the given order, as a file may hold them.
        KeyframedValue<PhonemeKey>::Sample& sample = track->mSamples.PushBackDefault();
        sample.mTime = k.time;
        sample.mValue = key;
        sample.mTangentMode = eTangentKnot;
    }
    line.AddValue(track);
    return BehaveResourceBytes(&line, GetMetaClassDescription<Animation>());
}

std::vector<float> ContributionTimes(const ChoreResource& resource) {
    DCArray<float> times;
    if (const auto* const value = resource.FindControlValue<KeyframedValue<float>>(Symbol("contribution")))
        value->GetKeys(&times, nullptr, nullptr);
    return std::vector<float>(times.begin(), times.end());
}

class LipSync2Test : public BehaveTest {
protected:
    LipSync2Test() {
        InstallChoreSeams();
        MakeModuleSet(LipSync::kModulePropsName);
        WriteFile(GameFolder::ePack, "mouth_aa.anm", CycleBytes("mouth_aa", 0.0f, 0.5f));
        WriteFile(GameFolder::ePack, "mouth_ee.anm", CycleBytes("mouth_ee", 0.0f, 0.5f));
        WriteFile(GameFolder::ePack, "rest.anm", CycleBytes("rest", 0.0f, 0.5f));
        WriteTable("hero.ptable", {{"AA", "mouth_aa.anm"}, {"EE", "mouth_ee.anm"}, {"Default", "rest.anm"}});
        WriteTable("calm.ptable", {{"AA", "mouth_ee.anm"}});
        WriteFile(GameFolder::ePack, "line.anm", TrackBytes("line", {{1.0f, "AA", 0.1f, 0.2f, 0.1f}}));
        if (!GameEngine::GetPreferences())
            mpEngine = GameEngine::CreateBare();
        LipSync2::SetEnabled(true);
    }
    ~LipSync2Test() override {
        PlaybackController::KillAll();
        Scene::RemoveAll();
        LipSync2::SetEnabled(false);
        if (mpEngine)
            GameEngine::DestroyBare();
    }

    GameEngine* mpEngine = nullptr;

    void WriteTable(const char* name, const std::vector<std::pair<const char*, const char*>>& entries) const {
        WriteFile(GameFolder::ePack, name, PhonemeTableBytes(name, entries));
    }
    Agent* Speaker(const char* name, const char* table = "hero.ptable") {
        return MakeAgent(name, {LipSync::kModulePropsName}, [table](PropertySet& set) {
            set.SetKeyValue(Symbol("Phoneme Table"), Handle<PhonemeTable>(String(table)));
        });
    }
    static Ptr<PlaybackController> Voice(float length) {
        Ptr<PlaybackController> voice(new PlaybackController);
        voice->SetLength(length);
        voice->SetFlags(PlaybackController::eCtrl_Voice);
        voice->Play();
        return voice;
    }
    Chore* Generated(const char* line, const char* table) {
        return Handle<Chore>(LipSync2::PhonemeChoreName(String(line), String(table))).GetObject();
    }
};

// The module exists beside the first generation's and takes the agent's table.
TEST_F(LipSync2Test, SetUpTakesTheTable) {
    Agent* const hero = Speaker("hero");
    LipSync2* const lipSync = LipSync2::Find(*hero);
    ASSERT_NE(lipSync, nullptr);
    EXPECT_NE(LipSync::Find(*hero), nullptr);
    EXPECT_STREQ(lipSync->GetPhonemeTable().GetObjectName().c_str(), "hero.ptable");
    EXPECT_STREQ(LipSync2::PhonemeChoreName(String("A.anm"), String("T.ptable")).c_str(),
                 "A.anmT.ptable.chore");
}

// A key at 1.0 with 0.1, 0.2 and 0.1 in a line of 1.2 s: the curve is halved to fit, samples at 1.0,
// 1.05, 1.15 and 1.2; the base resource ramps over 0.25 s to the hold's end. The chore plays on a child
// of the line's controller with "default" on the speaker.
TEST_F(LipSync2Test, KeyIsFittedIntoTheLine) {
    Agent* const hero = Speaker("hero");
    LipSync2& lipSync = *LipSync2::Find(*hero);
    const Ptr<PlaybackController> voice = Voice(1.2f);
    lipSync.PlayLine(Handle<Animation>(String("line.anm")), voice.get());
    Chore* const chore = Generated("line.anm", "hero.ptable");
    ASSERT_NE(chore, nullptr);
    EXPECT_FLOAT_EQ(chore->mLength, 1.2f);
    ASSERT_EQ(chore->GetNumResources(), 2);
    EXPECT_STREQ(chore->GetResource(0)->mResName.c_str(), "mouth_aa.anm");
    EXPECT_EQ(chore->GetResource(0)->mPriority, 2);
    const std::vector<float> times = ContributionTimes(*chore->GetResource(0));
    ASSERT_EQ(times.size(), 4u);
    const float expected[] = {1.0f, 1.05f, 1.15f, 1.2f};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(times[i], expected[i], 1e-5f) << i;
    EXPECT_STREQ(chore->GetResource(1)->mResName.c_str(), "rest.anm");
    EXPECT_EQ(chore->GetResource(1)->mPriority, 0);
    const std::vector<float> base = ContributionTimes(*chore->GetResource(1));
    ASSERT_EQ(base.size(), 4u);
    EXPECT_NEAR(base[1], 0.25f, 1e-5f);
    EXPECT_NEAR(base[2], 0.9f, 1e-5f);
    EXPECT_NEAR(base[3], 1.15f, 1e-5f);
    ASSERT_EQ(chore->GetNumAgents(), 1);
    EXPECT_STREQ(chore->GetAgent(0)->mAgentName.c_str(), "default");
    EXPECT_EQ(chore->GetAgent(0)->mResources.GetSize(), 2);
    // The line's table controller: a child of the voice, playing the chore on the hero.
    LipSync2::PhonemeAnimationData* const line = lipSync.FindLine(voice.get());
    ASSERT_NE(line, nullptr);
    PlaybackController* const table = line->FindTableController(String("hero.ptable"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetParent(), voice.get());
    EXPECT_EQ(table->GetPriority(), 11000);
    ChoreInst* const instance = ChoreInst::Find(table);
    ASSERT_NE(instance, nullptr);
    EXPECT_NE(instance->FindAgentInstance(hero), nullptr);
}

// A key without fade or hold times still gets its four samples, all at its time: its phoneme shows for
// no time at all, instead of a resource without keys, which a chore plays at full weight for the whole
// line. The end of its hold, its time, is where the base resource ends.
TEST_F(LipSync2Test, KeyWithoutTimesShowsItsPhonemeForNoTime) {
    LipSync2* const lipSync = LipSync2::Find(*Speaker("hero"));
    const Ptr<PlaybackController> voice = Voice(2.0f);
    WriteFile(GameFolder::ePack, "blink.anm",
              TrackBytes("blink", {{0.2f, "EE", 0.1f, 0.2f, 0.1f}, {1.5f, "AA", 0.0f, 0.0f, 0.0f}}));
    lipSync->PlayLine(Handle<Animation>(String("blink.anm")), voice.get());
    Chore* const chore = Generated("blink.anm", "hero.ptable");
    ASSERT_TRUE(chore && chore->GetNumResources() == 3);
    EXPECT_STREQ(chore->GetResource(1)->mResName.c_str(), "mouth_aa.anm");
    EXPECT_EQ(ContributionTimes(*chore->GetResource(1)), std::vector<float>(4, 1.5f));
    const std::vector<float> base = ContributionTimes(*chore->GetResource(2));
    ASSERT_EQ(base.size(), 4u);
    EXPECT_NEAR(base[2], 1.25f, 1e-5f);
    EXPECT_NEAR(base[3], 1.5f, 1e-5f);
}

// A table naming a phoneme resource that does not load: the table's dependent load loads the others
// and answers success, so the chore is made and nothing is reported.
TEST_F(LipSync2Test, TableWithAMissingResourceStillServes) {
    WriteTable("gaps.ptable", {{"AA", "mouth_aa.anm"}, {"EE", "missing.anm"}, {"Default", "rest.anm"}});
    const Ptr<PlaybackController> voice = Voice(1.2f);
    LipSync2* const lipSync = LipSync2::Find(*Speaker("hero", "gaps.ptable"));
    const ConsoleErrorCount console;
    lipSync->PlayLine(Handle<Animation>(String("line.anm")), voice.get());
    EXPECT_NE(Generated("line.anm", "gaps.ptable"), nullptr);
    EXPECT_EQ(console.Errors(), 0);
}

// Keys of a damaged track whose time or durations are no finite numbers add nothing to the chore: their
// contribution keys would lie at NaN or infinite times, weighing the phoneme (and the base, whose end
// follows the last hold) by nothing sensible for the whole line.
TEST_F(LipSync2Test, DamagedKeysAddNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    WriteFile(GameFolder::ePack, "torn.anm",
              TrackBytes("torn", {{0.2f, "EE", nan, 0.1f, 0.1f},
                                  {0.4f, "EE", 0.1f, inf, 0.1f},
                                  {0.6f, "EE", 0.1f, 0.1f, -inf},
                                  {nan, "EE", 0.1f, 0.1f, 0.1f},
                                  {-inf, "EE", 0.1f, 0.1f, 0.1f},
                                  {1.0f, "AA", 0.1f, 0.2f, 0.1f}}));
    const Ptr<PlaybackController> voice = Voice(1.2f);
    LipSync2::Find(*Speaker("hero"))->PlayLine(Handle<Animation>(String("torn.anm")), voice.get());
    Chore* const chore = Generated("torn.anm", "hero.ptable");
    ASSERT_NE(chore, nullptr);
    ASSERT_EQ(chore->GetNumResources(), 2);
    EXPECT_STREQ(chore->GetResource(0)->mResName.c_str(), "mouth_aa.anm");
    EXPECT_EQ(chore->GetResource(0)->mPriority, 2);
    const std::vector<float> base = ContributionTimes(*chore->GetResource(1));
    ASSERT_EQ(base.size(), 4u);
    EXPECT_NEAR(base[3], 1.15f, 1e-5f);
}

// Keys at 0.0, 0.5, 0.5, 0.3 and 0.8 get the priorities 1, 2, 2, 2, 3; "Default" keys add nothing.
TEST_F(LipSync2Test, PrioritiesFollowTheLatestTime) {
    WriteFile(GameFolder::ePack, "steps.anm",
              TrackBytes("steps", {{0.0f, "AA", 0.1f, 0.1f, 0.1f},
                                   {0.5f, "EE", 0.1f, 0.1f, 0.1f},
                                   {0.5f, "AA", 0.1f, 0.1f, 0.1f},
                                   {0.6f, "Default", 0.1f, 0.1f, 0.1f},
                                   {0.3f, "EE", 0.1f, 0.1f, 0.1f},
                                   {0.8f, "AA", 0.1f, 0.1f, 0.1f}}));
    Agent* const hero = Speaker("hero");
    const Ptr<PlaybackController> voice = Voice(2.0f);
    LipSync2::Find(*hero)->PlayLine(Handle<Animation>(String("steps.anm")), voice.get());
    Chore* const chore = Generated("steps.anm", "hero.ptable");
    ASSERT_NE(chore, nullptr);
    ASSERT_EQ(chore->GetNumResources(), 6);
    const int32_t priorities[] = {1, 2, 2, 2, 3, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(chore->GetResource(i)->mPriority, priorities[i]) << i;
}

// A track of "Default" keys only: the chore holds the base resource alone, on no row. A phoneme the
// table lacks gains an empty entry and a resource without a name on the speaker's row.
TEST_F(LipSync2Test, DefaultOnlyTrackAndMissingPhoneme) {
    WriteFile(GameFolder::ePack, "rest_line.anm",
              TrackBytes("rest_line", {{0.2f, "Default", 0.1f, 0.1f, 0.1f}}));
    WriteFile(GameFolder::ePack, "odd.anm", TrackBytes("odd", {{0.2f, "ZH", 0.1f, 0.1f, 0.1f}}));
    Agent* const hero = Speaker("hero");
    const Ptr<PlaybackController> first = Voice(1.0f);
    LipSync2::Find(*hero)->PlayLine(Handle<Animation>(String("rest_line.anm")), first.get());
    Chore* const rest = Generated("rest_line.anm", "hero.ptable");
    ASSERT_NE(rest, nullptr);
    ASSERT_EQ(rest->GetNumResources(), 1);
    EXPECT_STREQ(rest->GetResource(0)->mResName.c_str(), "rest.anm");
    EXPECT_EQ(rest->GetNumAgents(), 0);
    const Ptr<PlaybackController> second = Voice(1.0f);
    LipSync2::Find(*hero)->PlayLine(Handle<Animation>(String("odd.anm")), second.get());
    Chore* const odd = Generated("odd.anm", "hero.ptable");
    ASSERT_NE(odd, nullptr);
    ASSERT_EQ(odd->GetNumResources(), 2);
    EXPECT_TRUE(odd->GetResource(0)->mResName.empty());
    ASSERT_EQ(odd->GetNumAgents(), 1);
    EXPECT_STREQ(odd->GetAgent(0)->mAgentName.c_str(), "default");
    PhonemeTable* const table = Handle<PhonemeTable>(String("hero.ptable")).GetObject();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->mAnimations.count(Symbol("ZH")), 1u);
}

// The same line spoken by another agent with the same table reuses the cached chore, now on that agent.
TEST_F(LipSync2Test, CachedChoreIsSharedByAnotherSpeaker) {
    Agent* const hero = Speaker("hero");
    Agent* const guard = Speaker("guard");
    const Ptr<PlaybackController> first = Voice(1.2f);
    LipSync2::Find(*hero)->PlayLine(Handle<Animation>(String("line.anm")), first.get());
    Chore* const chore = Generated("line.anm", "hero.ptable");
    ASSERT_NE(chore, nullptr);
    const Ptr<PlaybackController> second = Voice(1.2f);
    LipSync2::Find(*guard)->PlayLine(Handle<Animation>(String("line.anm")), second.get());
    EXPECT_EQ(Generated("line.anm", "hero.ptable"), chore);
    PlaybackController* const table =
        LipSync2::Find(*guard)->FindLine(second.get())->FindTableController(String("hero.ptable"));
    ASSERT_NE(table, nullptr);
    ChoreInst* const instance = ChoreInst::Find(table);
    ASSERT_NE(instance, nullptr);
    EXPECT_NE(instance->FindAgentInstance(guard), nullptr);
    EXPECT_EQ(instance->FindAgentInstance(hero), nullptr);
}

// Changing "Phoneme Table" during a line: the old table's controller fades out and the new one's is made
// and fades in; the same table again changes nothing. The line's end takes the chore instances at once
// and the line itself after the next update.
TEST_F(LipSync2Test, TableSwitchCrossFadesAndTheLineEnds) {
    Agent* const hero = Speaker("hero");
    LipSync2& lipSync = *LipSync2::Find(*hero);
    const Ptr<PlaybackController> voice = Voice(1.2f);
    lipSync.PlayLine(Handle<Animation>(String("line.anm")), voice.get());
    LipSync2::PhonemeAnimationData* const line = lipSync.FindLine(voice.get());
    ASSERT_NE(line, nullptr);
    PlaybackController* const old = line->FindTableController(String("hero.ptable"));
    ASSERT_NE(old, nullptr);
    lipSync.SetPhonemeTable(Handle<PhonemeTable>(String("calm.ptable")));
    EXPECT_TRUE(old->HasFlags(PlaybackController::eCtrl_Fading));
    PlaybackController* const calm = line->FindTableController(String("calm.ptable"));
    ASSERT_NE(calm, nullptr);
    EXPECT_NE(Generated("line.anm", "calm.ptable"), nullptr);
    EXPECT_EQ(line->GetTableControllerCount(), 2);
    lipSync.SetPhonemeTable(Handle<PhonemeTable>(String("calm.ptable")));
    EXPECT_EQ(line->GetTableControllerCount(), 2);
    // The voice's time moves on; the table controllers follow it and their fades step with the module.
    for (int frame = 0; frame < 4; ++frame) {
        StepClock(0.1f);
        PlaybackController::UpdateAll(0.1f, 0.1f);
        lipSync.Update();
    }
    EXPECT_NEAR(old->GetContribution(), 0.0f, 1e-5f);
    EXPECT_NEAR(calm->GetContribution(), 1.0f, 1e-5f);
    voice->Kill();
    EXPECT_EQ(line->GetTableControllerCount(), 0);
    EXPECT_EQ(line->GetVoice(), nullptr);
    EXPECT_EQ(lipSync.GetLineCount(), 1);
    lipSync.Update();
    EXPECT_EQ(lipSync.GetLineCount(), 0);
}

// A line's phoneme chore plays its "default" row on the speaker; a speaker that is also a camera has the
// chore's layer pushed, which runs the scene's camera-change callbacks. One that deletes the speaker
// there takes its lip-sync module with the line; another speaker's line plays on.
TEST_F(LipSync2Test, ASpeakerACameraChangeCallbackDeletesWhileItsLineStarts) {
    DeleteDoomedCameraOnChange("unused.chore");
    for (const char* name : {"doomed", "kept"})
        MakeAgent(name, {"module_camera.prop", LipSync::kModulePropsName}, [](PropertySet& set) {
            set.SetKeyValue(Symbol("Phoneme Table"), Handle<PhonemeTable>(String("hero.ptable")));
        });
    TakeLog();
    const Ptr<PlaybackController> first = Voice(1.2f);
    LipSync2::Find(*Agent::FindAgent(Symbol("doomed")))
        ->PlayLine(Handle<Animation>(String("line.anm")), first.get());
    const Ptr<PlaybackController> second = Voice(1.2f);
    Agent* const kept = Agent::FindAgent(Symbol("kept"));
    ASSERT_NE(kept, nullptr);
    LipSync2::Find(*kept)->PlayLine(Handle<Animation>(String("line.anm")), second.get());
    const std::vector<std::string> log = TakeLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "camera doomed");
    EXPECT_EQ(Agent::FindAgent(Symbol("doomed")), nullptr);
    LipSync2::PhonemeAnimationData* const line = LipSync2::Find(*kept)->FindLine(second.get());
    ASSERT_NE(line, nullptr);
    PlaybackController* const table = line->FindTableController(String("hero.ptable"));
    ASSERT_NE(table, nullptr);
    ChoreInst* const instance = ChoreInst::Find(table);
    ASSERT_NE(instance, nullptr);
    EXPECT_NE(instance->FindAgentInstance(kept), nullptr);
    DeletingScene() = nullptr;
}

// A table switch during a line starts the new table's chore on the speaker; one that is a camera has the
// chore's layer pushed, and a camera-change callback there may delete it with its module and the line.
// The switch then ends there.
TEST_F(LipSync2Test, ASpeakerACameraChangeCallbackDeletesWhileItsTableSwitches) {
    DeleteDoomedCameraOnChange("unused.chore");
    mpScene->GetCameraChangeCallbacks().Clear();
    Agent* const doomed =
        MakeAgent("doomed", {"module_camera.prop", LipSync::kModulePropsName}, [](PropertySet& set) {
            set.SetKeyValue(Symbol("Phoneme Table"), Handle<PhonemeTable>(String("hero.ptable")));
        });
    ASSERT_NE(doomed, nullptr);
    const Ptr<PlaybackController> first = Voice(1.2f);
    const Ptr<PlaybackController> second = Voice(1.2f);
    LipSync2::Find(*doomed)->PlayLine(Handle<Animation>(String("line.anm")), first.get());
    LipSync2::Find(*doomed)->PlayLine(Handle<Animation>(String("line.anm")), second.get());
    ASSERT_EQ(LipSync2::Find(*doomed)->GetLineCount(), 2);
    TakeLog();
    mpScene->GetCameraChangeCallbacks().PushBack(String("OnCamera"));
    doomed->GetAgentProps().GetObject()->SetKeyValue(Symbol("Phoneme Table"),
                                                     Handle<PhonemeTable>(String("calm.ptable")));
    PropertySet::ProcessModifiedSets();
    const std::vector<std::string> log = TakeLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "camera doomed");
    EXPECT_EQ(Agent::FindAgent(Symbol("doomed")), nullptr);
    DeletingScene() = nullptr;
}

// The end of a line ends its phoneme chores, which takes the camera layer their row pushed on a speaker
// that is a camera; the camera change that follows may delete the speaker with its module and the line,
// and the line's end then stops instead of going on with the freed line.
TEST_F(LipSync2Test, ACameraChangeCallbackDeletesTheSpeakerAsItsLineEnds) {
    DeleteDoomedCameraOnChange("unused.chore");
    StartScripts("armed = false function OnCamera(name) Log('camera ' .. name) "
                 "if armed and name == 'kept' then DeleteAgentNow('doomed') end end");
    lua_register(ScriptManager::GetState(), "DeleteAgentNow", &LuaDeleteAgentNow);
    const Ptr<PlaybackController> first = Voice(1.2f);
    const Ptr<PlaybackController> second = Voice(1.2f);
    int line = 0;
    for (const char* name : {"kept", "doomed"}) {
        Agent* const speaker =
            MakeAgent(name, {"module_camera.prop", LipSync::kModulePropsName}, [](PropertySet& set) {
                set.SetKeyValue(Symbol("Phoneme Table"), Handle<PhonemeTable>(String("hero.ptable")));
            });
        ASSERT_NE(speaker, nullptr);
        LipSync2::Find(*speaker)->PlayLine(Handle<Animation>(String("line.anm")),
                                           (line++ == 0 ? first : second).get());
    }
    ASSERT_EQ(LipSync2::Find(*Agent::FindAgent(Symbol("doomed")))->GetLineCount(), 1);
    TakeLog();
    ScriptManager::RunString(String("armed = true"));
    second->Kill();
    EXPECT_EQ(Agent::FindAgent(Symbol("doomed")), nullptr);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"camera kept"});
    DeletingScene() = nullptr;
}

// A line's phoneme chore that a script kills while it starts (on the camera change its "default" row
// makes on a speaker that is a camera) stays ended: the line keeps no controller for that table, so a
// switch away and back later plays the table's chore afresh instead of fading the ended one in.
TEST_F(LipSync2Test, APhonemeChoreKilledWhileItStartsStaysEnded) {
    MakeModuleSet("module_camera.prop");
    Agent* const hero =
        MakeAgent("hero", {"module_camera.prop", LipSync::kModulePropsName}, [](PropertySet& set) {
            set.SetKeyValue(Symbol("Phoneme Table"), Handle<PhonemeTable>(String("hero.ptable")));
        });
    ASSERT_NE(hero, nullptr);
    LipSync2& lipSync = *LipSync2::Find(*hero);
    ChoreKilledOnCameraChange() =
        LipSync2::PhonemeChoreName(String("line.anm"), String("hero.ptable")).c_str();
    gSceneHooks.mCameraChanged.Add(&KillTheChoreOnCameraChange);
    const Ptr<PlaybackController> voice = Voice(1.2f);
    lipSync.PlayLine(Handle<Animation>(String("line.anm")), voice.get());
    gSceneHooks.mCameraChanged.Remove(&KillTheChoreOnCameraChange);
    LipSync2::PhonemeAnimationData* const line = lipSync.FindLine(voice.get());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->FindTableController(String("hero.ptable")), nullptr);
    EXPECT_EQ(line->GetTableControllerCount(), 0);
    lipSync.SetPhonemeTable(Handle<PhonemeTable>(String("calm.ptable")));
    lipSync.SetPhonemeTable(Handle<PhonemeTable>(String("hero.ptable")));
    PlaybackController* const again = line->FindTableController(String("hero.ptable"));
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->HasFlags(PlaybackController::eCtrl_Finished));
    ChoreInst* const instance = ChoreInst::Find(again);
    ASSERT_NE(instance, nullptr);
    EXPECT_NE(instance->FindAgentInstance(hero), nullptr);
}

// The voice-line hook: with the switch off it answers false and no line starts (the track then drives the
// "Phoneme" key); on, the speaker's module gets the line.
TEST_F(LipSync2Test, SwitchDecidesTheGeneration) {
    Agent* const hero = Speaker("hero");
    LipSync2& lipSync = *LipSync2::Find(*hero);
    const Ptr<PlaybackController> voice = Voice(1.2f);
    ASSERT_NE(gLinePlaybackHooks.PlayLipSync, nullptr);
    LipSync2::SetEnabled(false);
    EXPECT_FALSE(gLinePlaybackHooks.PlayLipSync(*hero, Handle<Animation>(String("line.anm")), *voice));
    EXPECT_EQ(lipSync.GetLineCount(), 0);
    LipSync2::SetEnabled(true);
    EXPECT_TRUE(gLinePlaybackHooks.PlayLipSync(*hero, Handle<Animation>(String("line.anm")), *voice));
    EXPECT_EQ(lipSync.GetLineCount(), 1);
}

// The preference key sets the switch once its callback is bound; binding runs nothing.
TEST_F(LipSync2Test, PreferenceKeySetsTheSwitch) {
    LipSync2::SetEnabled(false);
    PropertySet* const prefs = GameEngine::GetPreferences();
    ASSERT_NE(prefs, nullptr);
    prefs->SetKeyValue(Symbol("Enable LipSync 2.0"), true);
    PropertySet::ProcessModifiedSets();
    LipSync2::BindPreferenceCallback();
    EXPECT_FALSE(LipSync2::IsEnabled());
    prefs->SetKeyValue(Symbol("Enable LipSync 2.0"), false);
    PropertySet::ProcessModifiedSets();
    prefs->SetKeyValue(Symbol("Enable LipSync 2.0"), true);
    PropertySet::ProcessModifiedSets();
    EXPECT_TRUE(LipSync2::IsEnabled());
}

} // namespace
} // namespace cvtest
