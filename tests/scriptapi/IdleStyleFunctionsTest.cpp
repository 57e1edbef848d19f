// Idle-slot defaults, style idle switches, mood-group idles and the actor map from scripts: the slot
// object refers to the stored preference value, transitions and styles are named without regard to case,
// the persistent switches follow their slot numbers, and the map walks answer tables.
#include <gtest/gtest.h>

#include "anim/Animation.h"
#include "anim/IdleSlotDefaults.h"
#include "anim/behave/StyleSwitches.h"
#include "app/GameEngine.h"
#include "chore/StyleGuide.h"
#include "object/HandleObjectInfo.h"
#include "object/PropertySet.h"
#include "scene/AgentMap.h"
#include "tests/object/StreamTestSupport.h"
#include "tests/scriptapi/SceneScriptFixture.h"
#include "tests/scriptapi/ScriptApiFixture.h"

namespace cvtest {
namespace {

class IdleStyleFunctions : public ScriptApiTest {
protected:
    IdleStyleFunctions() {
        StyleSwitches::Reset();
        if (!GameEngine::GetPreferences())
            mpEngine = GameEngine::CreateBare();
    }
    ~IdleStyleFunctions() override {
        StyleSwitches::Reset();
        if (mpEngine)
            GameEngine::DestroyBare();
    }
    static IdleSlotDefaults* Stored(const char* key) {
        return GameEngine::GetPreferences()->GetKeyValuePtr<IdleSlotDefaults>(Symbol(key), true);
    }

    GameEngine* mpEngine = nullptr;
};

// Resources read from files of the game, over a bare engine's preferences.
class StyleActorScripts : public SceneScriptTest {
protected:
    StyleActorScripts() {
        if (!GameEngine::GetPreferences())
            mpEngine = GameEngine::CreateBare();
    }
    ~StyleActorScripts() override {
        Scene::RemoveAll(); // while the engine's preferences still exist
        if (mpEngine)
            GameEngine::DestroyBare();
    }
    template <class T> void WriteResource(const char* name, T& object) {
        const std::vector<uint8_t> bytes = WriteDescribedChecked(object);
        WriteFile(GameFolder::ePack, name, std::string(bytes.begin(), bytes.end()));
    }

    GameEngine* mpEngine = nullptr;
};

} // namespace

// The object refers to the stored value: changes through it are seen by a second lookup and by the
// preferences; names of transitions and styles ignore case, unknown ones change nothing.
TEST_F(IdleStyleFunctions, SlotDefaultsChangeInPlace) {
    GameEngine::GetPreferences()->SetKeyValue(Symbol("Idle Defaults: Idle Slot 3"), IdleSlotDefaults());
    EXPECT_EQ(Eval("return tostring(IdleGetSlotDefaults('Idle Defaults: Idle Slot 9'))"), "nil");
    Eval("local d = IdleGetSlotDefaults('Idle Defaults: Idle Slot 3')\n"
         "IdleSetSlotDefaultsBasePriority(d, 42)\n"
         "IdleSetSlotDefaultsFriendlyName(d, 'Chatter')\n"
         "IdleSetSlotDefaultsTransitionStyle(d, 'OUT', 'Linear')\n"
         "IdleSetSlotDefaultsTransitionStyle(d, 'sideways', 'immediate')\n"
         "IdleSetSlotDefaultsTransitionStyle(d, 'in', 'bounce')\n"
         "IdleSetSlotDefaultsTransitionTime(d, 'Transition', 0.75)\n"
         "IdleSetSlotDefaultsTransitionTime(d, 'later', 9)\n"
         "IdleSetSlotDefaultsBasePriority(IdleGetSlotDefaults('Idle Defaults: Idle Slot 3'), 43)");
    const IdleSlotDefaults* const d = Stored("Idle Defaults: Idle Slot 3");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->mBasePriority, 43);
    EXPECT_EQ(d->mSlotFriendlyName, Symbol("Chatter"));
    EXPECT_EQ(d->mTransitionOutDefault.mTransitionStyle, 3);
    EXPECT_EQ(d->mTransitionInDefault.mTransitionStyle, 4);
    EXPECT_EQ(d->mTransitionDefault.mTransitionStyle, 4);
    EXPECT_FLOAT_EQ(d->mTransitionDefault.mTransitionTime, 0.75f);
    EXPECT_FLOAT_EQ(d->mTransitionInDefault.mTransitionTime, 0.25f);
    // Arguments of no slot defaults change nothing and fail nothing.
    EXPECT_EQ(Eval("IdleSetSlotDefaultsBasePriority(nil, 5) IdleSetSlotDefaultsTransitionTime(3, 'in', 1)"
                   " return 'done'"),
              "done");
}

// The base priority is an integer argument: rounded to the nearest (ties to even), 0 when missing.
TEST_F(IdleStyleFunctions, BasePriorityRoundsToTheNearest) {
    GameEngine::GetPreferences()->SetKeyValue(Symbol("Idle Defaults: Idle Slot 3"), IdleSlotDefaults());
    const std::pair<const char*, int32_t> cases[] = {
        {", 7.6", 8},   {", 7.4", 7}, {", 2.5", 2}, {", -1.6", -2},
        {", '12'", 12}, {"", 0},      {", 5", 5},   {", 'high'", 0},
    };
    for (const auto& [argument, expected] : cases) {
        Eval(
            std::string("IdleSetSlotDefaultsBasePriority(IdleGetSlotDefaults('Idle Defaults: Idle Slot 3')") +
            argument + ")");
        EXPECT_EQ(Stored("Idle Defaults: Idle Slot 3")->mBasePriority, expected) << argument;
    }
}

// The time is a number argument: one that is missing or no number is 0.
TEST_F(IdleStyleFunctions, TransitionTimeOfNoNumberIsZero) {
    GameEngine::GetPreferences()->SetKeyValue(Symbol("Idle Defaults: Idle Slot 3"), IdleSlotDefaults());
    const std::pair<const char*, float> cases[] = {
        {", 0.75", 0.75f}, {"", 0.0f}, {", '1.5'", 1.5f}, {", 'soon'", 0.0f}, {", nil", 0.0f},
    };
    for (const auto& [argument, expected] : cases) {
        Eval(
            "IdleSetSlotDefaultsTransitionTime(IdleGetSlotDefaults('Idle Defaults: Idle Slot 3'), 'out', 2)");
        Eval(std::string("IdleSetSlotDefaultsTransitionTime(IdleGetSlotDefaults('Idle Defaults: Idle Slot "
                         "3'), 'out'") +
             argument + ")");
        EXPECT_FLOAT_EQ(Stored("Idle Defaults: Idle Slot 3")->mTransitionOutDefault.mTransitionTime, expected)
            << argument;
    }
}

// The user idle number is an integer argument too: 0.6 is user idle 1 alone, 2.6 user idle 3.
TEST_F(IdleStyleFunctions, PersistentIdleNumberRoundsToTheNearest) {
    Eval("StyleIdleSetPersistentBehavior(0.6, true)");
    const bool first[] = {true, false, false, false, false};
    for (int slot = 1; slot <= 5; ++slot)
        EXPECT_EQ(StyleSwitches::IsPersistent(slot), first[slot - 1]) << slot;
    Eval("StyleIdleSetPersistentBehavior(2.6, true)");
    const bool third[] = {true, false, true, false, false};
    for (int slot = 1; slot <= 5; ++slot)
        EXPECT_EQ(StyleSwitches::IsPersistent(slot), third[slot - 1]) << slot;
    Eval("StyleIdleSetPersistentBehavior(0.4, false)");
    for (int slot = 1; slot <= 5; ++slot)
        EXPECT_FALSE(StyleSwitches::IsPersistent(slot)) << slot;
}

// A slot object outlives its value when the preference key goes: it then changes nothing, neither freed
// memory nor a slot stored since.
TEST_F(IdleStyleFunctions, SlotDefaultsOfARemovedKeyChangeNothing) {
    PropertySet* const prefs = GameEngine::GetPreferences();
    prefs->SetKeyValue(Symbol("Idle Defaults: Idle Slot 3"), IdleSlotDefaults());
    Eval("slot = IdleGetSlotDefaults('Idle Defaults: Idle Slot 3')");
    Eval("PropertyRemove(GetPreferences(), 'Idle Defaults: Idle Slot 3')");
    ASSERT_EQ(Stored("Idle Defaults: Idle Slot 3"), nullptr);
    prefs->SetKeyValue(Symbol("Idle Defaults: Idle Slot 4"), IdleSlotDefaults());
    EXPECT_EQ(Eval("IdleSetSlotDefaultsBasePriority(slot, 7)\n"
                   "IdleSetSlotDefaultsTransitionTime(slot, 'in', 2)\n"
                   "slot = nil return 'done'"),
              "done");
    const IdleSlotDefaults* const other = Stored("Idle Defaults: Idle Slot 4");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->mBasePriority, 100);
    EXPECT_FLOAT_EQ(other->mTransitionInDefault.mTransitionTime, 0.25f);
    prefs->RemoveKey(Symbol("Idle Defaults: Idle Slot 4"));
}

// Persistent switches: slot 6 changes nothing, 0 sets all five; manual control makes all persistent,
// after which slot 2 can be switched off alone.
TEST_F(IdleStyleFunctions, PersistentAndManualSwitches) {
    Eval("StyleIdleSetPersistentBehavior(6, true)");
    for (int slot = 1; slot <= 5; ++slot)
        EXPECT_FALSE(StyleSwitches::IsPersistent(slot)) << slot;
    Eval("StyleIdleSetPersistentBehavior(0, true)");
    for (int slot = 1; slot <= 5; ++slot)
        EXPECT_TRUE(StyleSwitches::IsPersistent(slot)) << slot;
    Eval("StyleIdleSetPersistentBehavior(-3, false) StyleIdleSetPersistentBehavior(4, true)");
    EXPECT_TRUE(StyleSwitches::IsPersistent(4));
    EXPECT_FALSE(StyleSwitches::IsPersistent(3));
    Eval("StyleIdleSetManualControl(true) StyleIdleSetPersistentBehavior(2, false)");
    EXPECT_TRUE(StyleSwitches::IsManualIdleControl());
    const bool expected[] = {true, false, true, true, true};
    for (int slot = 1; slot <= 5; ++slot)
        EXPECT_EQ(StyleSwitches::IsPersistent(slot), expected[slot - 1]) << slot;
    Eval("StyleIdleSetManualControl(false)");
    EXPECT_FALSE(StyleSwitches::IsManualIdleControl());
    EXPECT_TRUE(StyleSwitches::IsPersistent(1));
    Eval("StyleIdleSetPersistentBehavior(1, false) StyleIdleUsePersistentBehavior()");
    EXPECT_TRUE(StyleSwitches::IsPersistent(1));
}

// A mood group's idle: the named group, or with an empty name the class's default group; an unknown
// class or group, or an idle that does not resolve, answers false.
TEST_F(StyleActorScripts, MoodGroupIdle) {
    Animation wave;
    wave.mName = Symbol("wave.anm");
    WriteResource("wave.anm", wave);
    {
        StyleGuide written;
        ActingPaletteClass* const calm = written.AddPaletteClass(String("Calm"));
        calm->AddPaletteGroup(String("soft"));
        calm->mDefaultGroupID = calm->AddPaletteGroup(String("loud"))->miUniqueID;
        WriteResource("Hero.style", written);
    }
    const Handle<StyleGuide> guide(String("Hero.style"));
    ASSERT_NE(guide.GetObject(), nullptr);
    ActingPaletteClass* const calm = guide.GetObject()->FindPaletteClass(String("Calm"));
    ASSERT_NE(calm, nullptr);
    ActingPaletteGroup* const soft = calm->FindPaletteGroup(String("soft"));
    ActingPaletteGroup* const loud = calm->FindPaletteGroup(String("loud"));
    ASSERT_TRUE(soft && loud);
    EXPECT_EQ(Eval("return tostring(StyleGuideSetMoodGroupIdle('Hero.style', 'Calm', 'soft', 'wave.anm'))"),
              "true");
    EXPECT_EQ(soft->mIdle.mhAnim.GetObjectName(), String("wave.anm"));
    EXPECT_EQ(Eval("return tostring(StyleGuideSetMoodGroupIdle('Hero.style', 'Calm', '', 'wave.anm'))"),
              "true");
    EXPECT_EQ(loud->mIdle.mhAnim.GetObjectName(), String("wave.anm"));
    for (const char* call :
         {"'Hero.style', 'Sad', 'soft', 'wave.anm'", "'Hero.style', 'Calm', 'shy', 'wave.anm'",
          "'Hero.style', 'Calm', 'soft', 'gone.anm'", "'Nobody.style', 'Calm', 'soft', 'wave.anm'"})
        EXPECT_EQ(Eval(std::string("return tostring(StyleGuideSetMoodGroupIdle(") + call + "))"), "false")
            << call;
}

// The actor map: without a map the walks answer nothing and the actor is empty; with one, an agent's
// models and a model's agents come as tables in the map's order, an agent without models as an empty one.
TEST_F(StyleActorScripts, ActorMapWalks) {
    EXPECT_EQ(Eval("return select('#', AgentToModels('hero'))"), "0");
    EXPECT_EQ(Eval("return AgentToActor('hero')"), "");
    AgentMap map;
    map.SetActor(String("Hero"), String("hero"));
    map.AddModel(String("hero_body.d3dmesh"), String("hero"));
    map.AddModel(String("hero_head.d3dmesh"), String("hero"));
    map.AddModel(String("hero_head.d3dmesh"), String("double"));
    map.SetActor(String("Ghost"), String("ghost"));
    WriteResource("cast.amap", map);
    GameEngine::GetPreferences()->SetKeyValue(Symbol("Agent Map"), String("cast.amap"));
    EXPECT_EQ(Eval("return AgentToActor('hero')"), "Hero");
    EXPECT_EQ(Eval("return ActorToAgent('HERO')"), "hero");
    EXPECT_EQ(Eval("local t = AgentToModels('hero') return #t .. t[1] .. ',' .. t[2]"),
              "2hero_body.d3dmesh,hero_head.d3dmesh");
    EXPECT_EQ(Eval("local t = ModelToAgents('hero_head.d3dmesh') return #t .. t[1] .. ',' .. t[2]"),
              "2double,hero");
    EXPECT_EQ(Eval("return #AgentToModels('ghost')"), "0");
}

// Names that differ only in case send the map back to the first of them: each walk still ends, every
// name listed once.
TEST_F(StyleActorScripts, ActorMapWalksEndOnNamesAlikeInCase) {
    AgentMap map;
    for (const char* model : {"Hat", "Zed", "hat"})
        map.AddModel(String(model), String("twin"));
    map.AddModel(String("coat"), String("Bob"));
    map.AddModel(String("coat"), String("bob"));
    WriteResource("twins.amap", map);
    GameEngine::GetPreferences()->SetKeyValue(Symbol("Agent Map"), String("twins.amap"));
    EXPECT_EQ(Eval("local t = AgentToModels('twin') return #t .. table.concat(t, ',')"), "3Hat,Zed,hat");
    EXPECT_EQ(Eval("local t = ModelToAgents('coat') return #t .. table.concat(t, ',')"), "2Bob,bob");
}

} // namespace cvtest
