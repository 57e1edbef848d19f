// The first-generation lip sync: the envelope's weights, priorities stepping from 11100 and reset after
// an idle frame, the pool growing for overlapping copies of one phoneme, "Phoneme Enable", switching
// tables, and the mouth value reaching the agent's key through the table's mixers.
#include <limits>
#include <string>

#include "anim/AnimationManager.h"
#include "anim/behave/LipSync.h"
#include "anim/behave/PhonemeTable.h"
#include "chore/Chore.h"
#include "chore/ChoreAgent.h"
#include "chore/ChoreInst.h"
#include "chore/InstallChoreSeams.h"
#include "tests/behave/BehaveTestSupport.h"

namespace cvtest {
namespace {

const Symbol kMouthKey("Mouth Open");

// A mouth shape: "Mouth Open" held at `open` over `length` seconds.
std::string MouthBytes(const char* name, float open, float length = 0.5f) {
    Animation mouth;
    mouth.mName = Symbol(name);
    mouth.mLength = length;
    auto* const value = new KeyframedValue<float>;
    value->mName = kMouthKey;
    value->AddSample(0.0f, open, eTangentKnot);
    value->AddSample(length, open, eTangentKnot);
    mouth.AddValue(value);
    return BehaveResourceBytes(&mouth, GetMetaClassDescription<Animation>());
}

PhonemeKey Key(const char* phoneme, float fadeIn, float hold, float fadeOut, float target = 1.0f) {
    PhonemeKey key;
    key.mPhoneme = Symbol(phoneme);
    key.mFadeInTime = fadeIn;
    key.mHoldTime = hold;
    key.mFadeOutTime = fadeOut;
    key.mTargetContribution = target;
    return key;
}

class LipSyncTest : public BehaveTest {
protected:
    LipSyncTest() {
        MakeModuleSet(LipSync::kModulePropsName);
        WriteFile(GameFolder::ePack, "mouth_aa.anm", MouthBytes("mouth_aa", 1.0f));
        WriteFile(GameFolder::ePack, "mouth_ee.anm", MouthBytes("mouth_ee", 0.25f));
        WriteTable("hero.ptable", {{"AA", "mouth_aa.anm"}, {"EE", "mouth_ee.anm"}});
        WriteTable("calm.ptable", {{"AA", "mouth_ee.anm"}});
        WriteTable("blank.ptable", {});
    }
    ~LipSyncTest() override { PlaybackController::KillAll(); }

    void WriteTable(const char* name, const std::vector<std::pair<const char*, const char*>>& entries) const {
        WriteFile(GameFolder::ePack, name, PhonemeTableBytes(name, entries));
    }

    // "chorus.ptable": "MM" shown by the chore "mouth_mm.chore", and "AA" by "mouth_aa.anm" when asked.
    void WriteChorusTable(bool withAnimation) const {
        PhonemeTable table;
        table.mName = "chorus.ptable";
        table.SetEntryChore(Symbol("MM"), Handle<Chore>(String("mouth_mm.chore")));
        if (withAnimation)
            table.SetEntryAnimation(Symbol("AA"), Handle<Animation>(String("mouth_aa.anm")));
        WriteFile(GameFolder::ePack, "chorus.ptable",
                  BehaveResourceBytes(&table, GetMetaClassDescription<PhonemeTable>()));
    }
    LipSync& Hero(const char* table = "hero.ptable", bool enabled = true) {
        Agent* const hero =
            MakeAgent("hero", {LipSync::kModulePropsName}, [table, enabled](PropertySet& set) {
                set.SetKeyValue(Symbol("Phoneme Table"), Handle<PhonemeTable>(String(table)));
                set.SetKeyValue(Symbol("Phoneme Enable"), enabled);
                set.SetKeyValue(kMouthKey, 0.0f);
            });
        mpHero = hero;
        LipSync* const lipSync = LipSync::Find(*hero);
        EXPECT_NE(lipSync, nullptr);
        return *lipSync;
    }
    static void Frame(LipSync& lipSync, float seconds) {
        StepClock(seconds);
        lipSync.Update();
    }
    static PlaybackController* ActiveController(LipSync& lipSync, int index = 0) {
        LipSync::PhonemeInstance* instance = lipSync.GetCurrentTable()->GetActive().GetHead();
        for (int i = 0; instance && i < index; ++i)
            instance = LinkedList<LipSync::PhonemeInstance>::GetNext(instance);
        return instance ? instance->mpController.get() : nullptr;
    }

    Agent* mpHero = nullptr;
};

// The envelope of fade-in 0.2, hold 0.1, fade-out 0.2 and target 1.0, and a target of 0.5.
TEST(LipSyncEnvelope, Weights) {
    const float elapsed[] = {0.0f, 0.1f, 0.2f, 0.25f, 0.3f, 0.4f};
    const float full[] = {0.0f, 0.5f, 1.0f, 1.125f, 1.0f, 0.5f};
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(LipSync::EnvelopeWeight(elapsed[i], 0.2f, 0.1f, 0.2f, 1.0f), full[i], 1e-5f)
            << elapsed[i];
        EXPECT_NEAR(LipSync::EnvelopeWeight(elapsed[i], 0.2f, 0.1f, 0.2f, 0.5f), full[i] * 0.5f, 1e-5f)
            << elapsed[i];
    }
    // Past the fade-out the curve stays at its end.
    EXPECT_NEAR(LipSync::EnvelopeWeight(0.7f, 0.2f, 0.1f, 0.2f, 1.0f), 0.0f, 1e-6f);
}

// The module's set-up binds the agent's table; every valid phoneme has an idle instance, and the table's
// mixers play under a base controller at 11000.
TEST_F(LipSyncTest, SetUpBuildsThePoolOfTheTable) {
    LipSync& lipSync = Hero();
    LipSync::TableEntry* const table = lipSync.GetCurrentTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetPoolCount(Symbol("AA")), 1);
    EXPECT_EQ(table->GetPoolCount(Symbol("EE")), 1);
    EXPECT_EQ(table->GetPoolSize(), 2);
    PlaybackController* const base = table->GetBaseController();
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->GetPriority(), 11000);
    EXPECT_EQ(base->GetLength(), 1.0f);
    EXPECT_TRUE(base->HasFlags(PlaybackController::eCtrl_Looping));
    EXPECT_EQ(base->GetContribution(), 1.0f);
    EXPECT_EQ(base->GetName(), Symbol("hero.ptable"));
    EXPECT_EQ(table->GetMixerAnimation().GetValueCount(), 1);
    EXPECT_EQ(lipSync.GetNextPriority(), 11100);
}

// Frames of 0.125 s over fade-in 0.25, hold 0.25, fade-out 0.25: the weight follows the envelope (1.125 in
// the middle of the hold), and the instance is retired in the sixth update (elapsed reaching 0.75), back to
// contribution 0 and priority 11000.
TEST_F(LipSyncTest, EnvelopeDrivesThePhonemeController) {
    LipSync& lipSync = Hero();
    lipSync.SetPhonemeKey(Key("AA", 0.25f, 0.25f, 0.25f));
    PlaybackController* const aa = ActiveController(lipSync);
    ASSERT_NE(aa, nullptr);
    EXPECT_EQ(aa->GetPriority(), 11100);
    // Elapsed 0, 0.125, 0.25, 0.375 and 0.5 before each update.
    const float weights[] = {0.0f, 0.5f, 1.0f, 1.125f, 1.0f};
    for (const float weight : weights) {
        Frame(lipSync, 0.125f);
        EXPECT_NEAR(aa->GetContribution(), weight, 1e-5f);
        ASSERT_EQ(lipSync.GetCurrentTable()->GetActive().GetCount(), 1);
    }
    // The sixth sets 0.5 at elapsed 0.625, reaches 0.75 and retires the instance.
    Frame(lipSync, 0.125f);
    EXPECT_EQ(lipSync.GetCurrentTable()->GetActive().GetCount(), 0);
    EXPECT_EQ(aa->GetContribution(), 0.0f);
    EXPECT_EQ(aa->GetPriority(), 11000);
    EXPECT_EQ(lipSync.GetCurrentTable()->GetPoolCount(Symbol("AA")), 1);
}

// A key with no times (the default key's shape) is retired in its first update, its weight never set.
TEST_F(LipSyncTest, KeyWithoutTimesRetiresAtOnce) {
    LipSync& lipSync = Hero();
    lipSync.SetPhonemeKey(Key("EE", 0.0f, 0.0f, 0.0f));
    PlaybackController* const ee = ActiveController(lipSync);
    ASSERT_NE(ee, nullptr);
    Frame(lipSync, 0.1f);
    EXPECT_EQ(lipSync.GetCurrentTable()->GetActive().GetCount(), 0);
    EXPECT_EQ(ee->GetContribution(), 0.0f);
    EXPECT_EQ(lipSync.GetCurrentTable()->GetPoolCount(Symbol("EE")), 1);
}

// A damaged track's key, a time or the weight no finite number, starts nothing: its envelope would never
// end (keeping the priorities climbing and the table entry alive) or would weigh the mouth by NaN.
TEST_F(LipSyncTest, DamagedKeyStartsNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        PhonemeKey key;
    };
    const Case cases[] = {{"fade-in NaN", Key("AA", nan, 0.1f, 0.1f)},
                          {"hold infinite", Key("AA", 0.1f, inf, 0.1f)},
                          {"fade-out NaN", Key("AA", 0.1f, 0.1f, nan)},
                          {"weight NaN", Key("AA", 0.1f, 0.1f, 0.1f, nan)},
                          {"weight infinite", Key("AA", 0.1f, 0.1f, 0.1f, -inf)}};
    LipSync& lipSync = Hero();
    for (const Case& c : cases) {
        lipSync.SetPhonemeKey(c.key);
        Frame(lipSync, 0.05f);
        EXPECT_EQ(lipSync.GetCurrentTable()->GetActive().GetCount(), 0) << c.what;
        EXPECT_EQ(lipSync.GetNextPriority(), 11100) << c.what;
        EXPECT_EQ(lipSync.GetCurrentKey().mPhoneme, Symbol("AA")) << c.what;
    }
    // A sound key after them plays as ever.
    lipSync.SetPhonemeKey(Key("AA", 0.1f, 0.1f, 0.1f));
    EXPECT_EQ(lipSync.GetCurrentTable()->GetActive().GetCount(), 1);
}

// 11100, 11200, 11300 while phonemes play; after an update with none active the next key gets 11100.
// Two overlapping copies of one phoneme: the second is built, and both end up in the pool.
TEST_F(LipSyncTest, PrioritiesStepAndResetAndThePoolGrows) {
    LipSync& lipSync = Hero();
    lipSync.SetPhonemeKey(Key("AA", 0.1f, 0.1f, 0.1f));
    lipSync.SetPhonemeKey(Key("AA", 0.1f, 0.1f, 0.1f));
    lipSync.SetPhonemeKey(Key("EE", 0.1f, 0.0f, 0.1f, 0.3f));
    ASSERT_EQ(lipSync.GetCurrentTable()->GetActive().GetCount(), 3);
    EXPECT_EQ(ActiveController(lipSync, 0)->GetPriority(), 11100);
    EXPECT_EQ(ActiveController(lipSync, 1)->GetPriority(), 11200);
    EXPECT_EQ(ActiveController(lipSync, 2)->GetPriority(), 11300);
    EXPECT_NE(ActiveController(lipSync, 0), ActiveController(lipSync, 1));
    EXPECT_EQ(lipSync.GetCurrentTable()->GetPoolCount(Symbol("AA")), 0);
    EXPECT_EQ(lipSync.GetNextPriority(), 11400);
    Frame(lipSync, 0.2f);
    EXPECT_EQ(lipSync.GetNextPriority(), 11400);
    Frame(lipSync, 0.2f);
    EXPECT_EQ(lipSync.GetCurrentTable()->GetActive().GetCount(), 0);
    EXPECT_EQ(lipSync.GetCurrentTable()->GetPoolCount(Symbol("AA")), 2);
    EXPECT_EQ(lipSync.GetNextPriority(), 11100);
    lipSync.SetPhonemeKey(Key("AA", 0.1f, 0.1f, 0.1f));
    EXPECT_EQ(ActiveController(lipSync)->GetPriority(), 11100);
    // A phoneme the table lacks plays nothing and takes no priority; the key is still the current one.
    lipSync.SetPhonemeKey(Key("OO", 0.1f, 0.1f, 0.1f));
    EXPECT_EQ(lipSync.GetCurrentTable()->GetActive().GetCount(), 1);
    EXPECT_EQ(lipSync.GetNextPriority(), 11200);
    EXPECT_EQ(lipSync.GetCurrentKey().mPhoneme, Symbol("OO"));
}

// "Phoneme Enable" false: every base controller at 0, also one made while it is false; true: back to 1.
TEST_F(LipSyncTest, EnableSwitchesTheBaseContribution) {
    LipSync& lipSync = Hero("hero.ptable", false);
    EXPECT_FALSE(lipSync.IsEnabled());
    EXPECT_EQ(lipSync.GetCurrentTable()->GetBaseController()->GetContribution(), 0.0f);
    lipSync.SetEnabled(true);
    EXPECT_EQ(lipSync.GetCurrentTable()->GetBaseController()->GetContribution(), 1.0f);
    lipSync.SetEnabled(false);
    EXPECT_EQ(lipSync.GetCurrentTable()->GetBaseController()->GetContribution(), 0.0f);
    // Phonemes still run underneath.
    lipSync.SetPhonemeKey(Key("AA", 0.1f, 0.1f, 0.1f));
    EXPECT_EQ(lipSync.GetCurrentTable()->GetActive().GetCount(), 1);
}

// The same table again changes nothing; switching away keeps the old entry only until its last phoneme
// finishes; a table that does not load clears the current one; an empty table plays nothing.
TEST_F(LipSyncTest, SwitchingTables) {
    LipSync& lipSync = Hero();
    LipSync::TableEntry* const hero = lipSync.GetCurrentTable();
    lipSync.SetPhonemeTable(Handle<PhonemeTable>(String("hero.ptable")));
    EXPECT_EQ(lipSync.GetCurrentTable(), hero);
    lipSync.SetPhonemeKey(Key("AA", 0.1f, 0.1f, 0.1f));
    lipSync.SetPhonemeTable(Handle<PhonemeTable>(String("calm.ptable")));
    ASSERT_NE(lipSync.GetCurrentTable(), hero);
    EXPECT_EQ(lipSync.GetTableCount(), 2);
    Frame(lipSync, 0.1f);
    EXPECT_EQ(lipSync.GetTableCount(), 2);
    Frame(lipSync, 0.3f);
    EXPECT_EQ(lipSync.GetTableCount(), 1);
    EXPECT_EQ(lipSync.FindTable(String("hero.ptable")), nullptr);
    lipSync.SetPhonemeTable(Handle<PhonemeTable>(String("missing.ptable")));
    EXPECT_EQ(lipSync.GetCurrentTable(), nullptr);
    lipSync.SetPhonemeKey(Key("AA", 0.1f, 0.1f, 0.1f));
    EXPECT_EQ(lipSync.GetCurrentKey().mPhoneme, Symbol("AA"));
    lipSync.SetPhonemeTable(Handle<PhonemeTable>(String("blank.ptable")));
    ASSERT_NE(lipSync.GetCurrentTable(), nullptr);
    EXPECT_EQ(lipSync.GetCurrentTable()->GetPoolSize(), 0);
    lipSync.SetPhonemeKey(Key("AA", 0.1f, 0.1f, 0.1f));
    EXPECT_EQ(lipSync.GetCurrentTable()->GetActive().GetCount(), 0);
}

// A phoneme shown by a chore plays the chore's "default" row on the agent under the phoneme's controller;
// a chore without a row for the agent plays nothing.
TEST_F(LipSyncTest, ChorePhonemePlaysItsRowOnTheAgent) {
    InstallChoreSeams();
    for (const char* row : {"default", "someone_else"}) {
        Chore chore;
        chore.mName = row == std::string("default") ? "mouth_mm.chore" : "other_mm.chore";
        const int32_t resource = chore.AddResource(String("mouth_ee.anm"));
        chore.GetAgent(chore.AddAgent(String(row)))->AddResource(resource);
        chore.SetLength(0.5f);
        WriteFile(GameFolder::ePack, chore.mName.c_str(),
                  BehaveResourceBytes(&chore, GetMetaClassDescription<Chore>()));
    }
    PhonemeTable table;
    table.mName = "chorus.ptable";
    table.SetEntryChore(Symbol("MM"), Handle<Chore>(String("mouth_mm.chore")));
    table.SetEntryChore(Symbol("FV"), Handle<Chore>(String("other_mm.chore")));
    WriteFile(GameFolder::ePack, "chorus.ptable",
              BehaveResourceBytes(&table, GetMetaClassDescription<PhonemeTable>()));
    LipSync& lipSync = Hero("chorus.ptable");
    LipSync::TableEntry* const entry = lipSync.GetCurrentTable();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetPoolCount(Symbol("MM")), 1);
    EXPECT_EQ(entry->GetPoolCount(Symbol("FV")), 0);
    lipSync.SetPhonemeKey(Key("MM", 0.1f, 0.1f, 0.1f));
    PlaybackController* const mm = ActiveController(lipSync);
    ASSERT_NE(mm, nullptr);
    EXPECT_EQ(mm->GetParent(), entry->GetBaseController());
    ChoreInst* const instance = ChoreInst::Find(mm);
    ASSERT_NE(instance, nullptr);
    EXPECT_NE(instance->FindAgentInstance(mpHero), nullptr);
    lipSync.SetPhonemeKey(Key("FV", 0.1f, 0.1f, 0.1f));
    EXPECT_EQ(entry->GetActive().GetCount(), 1);
}

// A phoneme chore starts its row on the agent as the table's pool is built, and again for a second copy
// of a phoneme still playing; an agent that is also a camera has the chore's layer pushed, and a
// camera-change callback that deletes it there takes its lip sync with it: nothing more is built or
// played on the freed module.
TEST_F(LipSyncTest, ACameraChangeCallbackDeletesTheSpeakerAsAPhonemeChoreStarts) {
    InstallChoreSeams();
    DeleteDoomedCameraOnChange("mouth_mm.chore");
    WriteChorusTable(true);
    for (const char* name : {"doomed", "kept"})
        MakeAgent(name, {"module_camera.prop", LipSync::kModulePropsName}, [](PropertySet& set) {
            set.SetKeyValue(Symbol("Phoneme Table"), Handle<PhonemeTable>(String("chorus.ptable")));
        });
    Agent* const kept = KeptOnceDoomedIsDeleted();
    ASSERT_NE(kept, nullptr);
    LipSync* const lipSync = LipSync::Find(*kept);
    ASSERT_NE(lipSync, nullptr);
    ASSERT_NE(lipSync->GetCurrentTable(), nullptr);
    EXPECT_EQ(lipSync->GetCurrentTable()->GetPoolCount(Symbol("MM")), 1);
    EXPECT_EQ(lipSync->GetCurrentTable()->GetPoolCount(Symbol("AA")), 1);

    // Deleted as a second copy of a playing phoneme starts: the key is not played on the freed module.
    DeletingScene() = nullptr;
    Agent* const late =
        MakeAgent("late", {"module_camera.prop", LipSync::kModulePropsName}, [](PropertySet& set) {
            set.SetKeyValue(Symbol("Phoneme Table"), Handle<PhonemeTable>(String("chorus.ptable")));
        });
    ASSERT_NE(late, nullptr);
    LipSync* const lateSync = LipSync::Find(*late);
    ASSERT_NE(lateSync, nullptr);
    lateSync->SetPhonemeKey(Key("MM", 0.1f, 0.1f, 0.1f));
    EXPECT_EQ(lateSync->GetCurrentTable()->GetActive().GetCount(), 1);
    StartScripts("function OnCamera(name) Log('camera ' .. name) "
                 "if name == 'late' then DeleteAgentNow(name) end end");
    lua_register(ScriptManager::GetState(), "DeleteAgentNow", &LuaDeleteAgentNow);
    DeletingScene() = mpScene;
    TakeLog();
    lateSync->SetPhonemeKey(Key("MM", 0.1f, 0.1f, 0.1f));
    EXPECT_EQ(Agent::FindAgent(Symbol("late")), nullptr);
    DeletingScene() = nullptr;
}

// A table switched away from goes in the first update with none of its phonemes playing; killing its
// pooled phoneme chore ends the chore's row, which takes the camera layer it pushed on a speaker that is
// a camera, and the camera change that follows may delete that speaker with its lip sync: the update
// then stops instead of going on with the freed module.
TEST_F(LipSyncTest, ACameraChangeCallbackDeletesTheSpeakerAsAnOldTableGoes) {
    InstallChoreSeams();
    DeleteDoomedCameraOnChange("mouth_mm.chore");
    WriteChorusTable(false);
    StartScripts("armed = false function OnCamera(name) Log('camera ' .. name) "
                 "if armed and name == 'kept' then DeleteAgentNow('doomed') end end");
    lua_register(ScriptManager::GetState(), "DeleteAgentNow", &LuaDeleteAgentNow);
    for (const char* name : {"kept", "doomed"})
        MakeAgent(name, {"module_camera.prop", LipSync::kModulePropsName}, [](PropertySet& set) {
            set.SetKeyValue(Symbol("Phoneme Table"), Handle<PhonemeTable>(String("chorus.ptable")));
        });
    Agent* const doomed = Agent::FindAgent(Symbol("doomed"));
    ASSERT_NE(doomed, nullptr);
    LipSync* const lipSync = LipSync::Find(*doomed);
    ASSERT_NE(lipSync, nullptr);
    ASSERT_NE(lipSync->GetCurrentTable(), nullptr);
    ASSERT_EQ(lipSync->GetCurrentTable()->GetPoolCount(Symbol("MM")), 1);
    lipSync->SetPhonemeTable(Handle<PhonemeTable>(String("hero.ptable")));
    EXPECT_EQ(lipSync->GetTableCount(), 2);
    TakeLog();
    ScriptManager::RunString(String("armed = true"));
    Frame(*lipSync, 0.1f);
    EXPECT_EQ(Agent::FindAgent(Symbol("doomed")), nullptr);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"camera kept"});
    DeletingScene() = nullptr;
}

// A phoneme chore that a script kills while it starts (on the camera change its row makes on a speaker
// that is a camera) as the table's pool is built is not kept: the phoneme, when a key asks for it, plays
// the chore afresh instead of the ended one.
TEST_F(LipSyncTest, APhonemeChoreKilledWhileItStartsStaysEnded) {
    InstallChoreSeams();
    KillChoreOnCameraChange("mouth_mm.chore");
    WriteChorusTable(false);
    mpHero = MakeAgent("hero", {"module_camera.prop", LipSync::kModulePropsName}, [](PropertySet& set) {
        set.SetKeyValue(Symbol("Phoneme Table"), Handle<PhonemeTable>(String("chorus.ptable")));
    });
    ASSERT_NE(mpHero, nullptr);
    LipSync* const lipSync = LipSync::Find(*mpHero);
    ASSERT_NE(lipSync, nullptr);
    ASSERT_NE(lipSync->GetCurrentTable(), nullptr);
    EXPECT_EQ(lipSync->GetCurrentTable()->GetPoolCount(Symbol("MM")), 0);
    gSceneHooks.mCameraChanged.Remove(&KillTheChoreOnCameraChange);
    lipSync->SetPhonemeKey(Key("MM", 0.1f, 0.1f, 0.1f));
    PlaybackController* const mm = ActiveController(*lipSync);
    ASSERT_NE(mm, nullptr);
    EXPECT_FALSE(mm->HasFlags(PlaybackController::eCtrl_Finished));
    ChoreInst* const instance = ChoreInst::Find(mm);
    ASSERT_NE(instance, nullptr);
    EXPECT_NE(instance->FindAgentInstance(mpHero), nullptr);
}

// The "Phoneme" key delivers keys; the phoneme's value reaches the agent's "Mouth Open" key, weighted by
// its envelope through the table's mixer.
TEST_F(LipSyncTest, PhonemeKeyMovesTheMouth) {
    LipSync& lipSync = Hero();
    PropertySet* const props = mpHero->GetAgentProps().GetObject();
    props->SetKeyValue(Symbol("Phoneme"), Key("AA", 0.2f, 0.2f, 0.2f));
    PropertySet::ProcessModifiedSets();
    ASSERT_EQ(lipSync.GetCurrentTable()->GetActive().GetCount(), 1);
    EXPECT_EQ(lipSync.GetCurrentKey().mPhoneme, Symbol("AA"));
    Frame(lipSync, 0.1f);
    Frame(lipSync, 0.1f);
    Frame(lipSync, 0.1f);
    PlaybackController::UpdateAll(0.1f, 0.1f);
    AnimationManager::Get(*mpHero, false)->UpdateProperties();
    float open = -1.0f;
    ASSERT_TRUE(props->GetKeyValue(kMouthKey, open));
    EXPECT_GT(open, 0.5f);
}

// With the second generation off, a line's phoneme track drives the "Phoneme" key like any animated key:
// each new key value starts its phoneme once (an unchanged value is not written again).
TEST_F(LipSyncTest, PhonemeTrackDrivesTheKey) {
    LipSync& lipSync = Hero();
    Animation track;
    track.mLength = 1.0f;
    auto* const phonemes = new KeyframedValue<PhonemeKey>;
    phonemes->mName = Symbol("Phoneme");
    phonemes->AddSample(0.0f, Key("AA", 0.1f, 0.1f, 0.1f), eTangentStepped);
    phonemes->AddSample(0.5f, Key("EE", 0.1f, 0.1f, 0.1f), eTangentStepped);
    track.AddValue(phonemes);
    mpHero->GetAgentProps().GetObject()->SetKeyValue(Symbol("Phoneme"), PhonemeKey());
    PropertySet::ProcessModifiedSets();
    const Ptr<PlaybackController> line(new PlaybackController);
    line->SetLength(1.0f);
    AnimationManager* const manager = AnimationManager::Get(*mpHero, true);
    ASSERT_TRUE(manager->ApplyAnimation(line.get(), &track));
    line->Play();
    std::vector<std::string> started;
    for (int frame = 0; frame < 8; ++frame) {
        StepClock(0.1f);
        PlaybackController::UpdateAll(0.1f, 0.1f);
        manager->UpdateProperties();
        const int32_t before = lipSync.GetNextPriority();
        PropertySet::ProcessModifiedSets();
        if (lipSync.GetNextPriority() != before)
            started.push_back(lipSync.GetCurrentKey().mPhoneme == Symbol("AA") ? "AA" : "EE");
        lipSync.Update();
    }
    EXPECT_EQ(started, (std::vector<std::string>{"AA", "EE"}));
    line->Kill();
}

} // namespace
} // namespace cvtest
