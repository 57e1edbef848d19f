// The game-logic state: start-up with and without its default parent, the parent switch that keeps or
// clears the state, the agent binding, the seams the library installs and the Dlg service slots.
#include "app/EngineKeys.h"
#include "app/seams/Seams.h"
#include "game/logic/DlgServices.h"
#include "game/logic/InstallLogicSeams.h"
#include "game/logic/Note.h"
#include "scene/Agent.h"
#include "tests/logic/LogicTestSupport.h"
#include "tests/support/ConsoleErrorCount.h"

namespace {

using logictest::LogicWorld;

constexpr uint32_t kRunTimeSet = 0x10;

PropertySet* LogicSet() {
    return GameLogic::GetPropsHandle().GetObject();
}

int32_t GetInt(PropertySet* set, const char* key) {
    int32_t value = -1;
    set->GetKeyValue(Symbol(key), value);
    return value;
}

// Without the preference, start-up adds it (empty) to the engine preferences, and the state is a runtime
// set "runtime_game_logic.prop" without parents or keys.
TEST(GameLogic, LoadWithoutDefaultParent) {
    LogicWorld world;
    PropertySet* const prefs = GameEngine::GetPreferences();
    ASSERT_NE(prefs, nullptr);
    ASSERT_FALSE(prefs->ExistKey(kPropKeyDefaultGameLogicProperties, true));
    GameLogic::Load();
    String stored("not read");
    EXPECT_TRUE(prefs->GetKeyValue(kPropKeyDefaultGameLogicProperties, stored));
    EXPECT_EQ(stored, String());
    PropertySet* const set = LogicSet();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(GameLogic::GetPropsHandle().GetObjectName(), String("runtime_game_logic.prop"));
    EXPECT_EQ(set->GetPropertyFlags() & kRunTimeSet, kRunTimeSet);
    EXPECT_TRUE(set->GetParentList().empty());
    EXPECT_EQ(set->GetNumKeys(true), 0);
    GameLogic::Release();
    EXPECT_TRUE(GameLogic::GetPropsHandle().IsEmpty());
}

// The preference names the set that becomes the only parent: its keys show through the state.
TEST(GameLogic, LoadTakesTheNamedDefaultParent) {
    LogicWorld world;
    const Handle<PropertySet> defaults = LogicWorld::AddSet("story_defaults.prop");
    defaults.GetObject()->SetKeyValue(Symbol("Lamps"), int32_t(4));
    GameEngine::GetPreferences()->SetKeyValue(kPropKeyDefaultGameLogicProperties,
                                              String("story_defaults.prop"));
    GameLogic::Load();
    ASSERT_NE(LogicSet(), nullptr);
    EXPECT_EQ(LogicSet()->GetParentList().size(), 1u);
    EXPECT_EQ(GetInt(LogicSet(), "Lamps"), 4);
}

// Setting the parent that is already there, or one of its parents, keeps the state; any other set
// replaces the parents and loses every key; a set that cannot be had leaves the state bare.
TEST(GameLogic, SetParentKeepsOrClears) {
    struct Case {
        const char* parent; // the name given to SetParent
        bool keysKept;
        int parents; // afterwards
    };
    const Case cases[] = {
        {"story_defaults.prop", true, 1},
        {"base_defaults.prop", true, 1},
        {"other_defaults.prop", false, 1},
        {"never_made.prop", false, 0},
    };
    for (const Case& c : cases) {
        LogicWorld world;
        const Handle<PropertySet> base = LogicWorld::AddSet("base_defaults.prop");
        const Handle<PropertySet> story = LogicWorld::AddSet("story_defaults.prop");
        const Handle<PropertySet> other = LogicWorld::AddSet("other_defaults.prop");
        story.GetObject()->AddParent(base);
        GameEngine::GetPreferences()->SetKeyValue(kPropKeyDefaultGameLogicProperties,
                                                  String("story_defaults.prop"));
        GameLogic::Load();
        ASSERT_NE(LogicSet(), nullptr) << c.parent;
        LogicSet()->SetKeyValue(Symbol("Chapter"), int32_t(2));

        Handle<PropertySet> parent;
        parent.SetObjectByName(String(c.parent), GetMetaClassDescription<PropertySet>());
        GameLogic::SetParent(parent);
        EXPECT_EQ(LogicSet()->ExistKey(Symbol("Chapter"), false), c.keysKept) << c.parent;
        EXPECT_EQ(int(LogicSet()->GetParentList().size()), c.parents) << c.parent;
        if (c.parents == 1) {
            EXPECT_TRUE(LogicSet()->IsMyParent(parent, true)) << c.parent;
        }
    }
}

// A set that inherits from the state, directly or through another set, could never be its parent: it is
// refused whole with one console error naming it, and the state keeps its keys and its parent.
TEST(GameLogic, SetParentRefusesASetThatInheritsFromTheState) {
    for (const bool throughAnother : {false, true}) {
        LogicWorld world;
        const Handle<PropertySet> story = LogicWorld::AddSet("story_defaults.prop");
        GameEngine::GetPreferences()->SetKeyValue(kPropKeyDefaultGameLogicProperties,
                                                  String("story_defaults.prop"));
        GameLogic::Load();
        ASSERT_NE(LogicSet(), nullptr);
        LogicSet()->SetKeyValue(Symbol("Chapter"), int32_t(2));
        const Handle<PropertySet> guard = LogicWorld::AddSet("guard_state.prop");
        const Handle<PropertySet> helmet = LogicWorld::AddSet("helmet_state.prop");
        guard.GetObject()->AddParent(GameLogic::GetPropsHandle());
        helmet.GetObject()->AddParent(guard);
        const Handle<PropertySet>& given = throughAnother ? helmet : guard;

        const cvtest::ConsoleErrorCount console;
        GameLogic::SetParent(given);
        EXPECT_EQ(GetInt(LogicSet(), "Chapter"), 2) << throughAnother;
        ASSERT_EQ(LogicSet()->GetParentList().size(), 1u) << throughAnother;
        EXPECT_TRUE(LogicSet()->IsMyParent(story, false)) << throughAnother;
        EXPECT_FALSE(LogicSet()->IsMyParent(given, true)) << throughAnother;
        ASSERT_EQ(console.Errors(), 1) << throughAnother;
        EXPECT_NE(console.Texts().back().find(given.GetObjectName().StdString()), std::string::npos)
            << console.Texts().back();
    }
}

// After binding to an agent, the state is the agent's property set: clearing it removes that set's
// parents and keys. A null agent changes nothing, and naming a changed callback changes nothing.
TEST(GameLogic, AgentBindingAndClear) {
    LogicWorld world;
    GameLogic::Load();
    const Handle<PropertySet> agentProps = LogicWorld::AddSet("guard.prop");
    const Handle<PropertySet> classProps = LogicWorld::AddSet("guard_class.prop");
    agentProps.GetObject()->AddParent(classProps);
    agentProps.GetObject()->SetKeyValue(Symbol("Alert"), true);
    Agent* const guard = Agent::Create(String("Guard"), nullptr);
    ASSERT_NE(guard, nullptr);
    guard->SetPropertyHandles(agentProps, Handle<PropertySet>());

    EXPECT_EQ(GameLogic::SetAgent(nullptr), nullptr);
    EXPECT_EQ(GameLogic::GetPropsHandle().GetObjectName(), String("runtime_game_logic.prop"));
    EXPECT_EQ(GameLogic::SetAgent(guard), guard);
    EXPECT_EQ(LogicSet(), agentProps.GetObject());
    GameLogic::SetChangedCallback(String("OnLogicChanged"));
    EXPECT_TRUE(agentProps.GetObject()->ExistKey(Symbol("Alert"), false));

    GameLogic::Clear();
    EXPECT_EQ(agentProps.GetObject()->GetNumKeys(true), 0);
    EXPECT_TRUE(agentProps.GetObject()->GetParentList().empty());
    delete guard;
}

// The library's installer fills the game-state seams the start-up and shutdown call.
TEST(GameLogic, InstalledSeamsLoadReleaseAndClearCategories) {
    LogicWorld world;
    InstallLogicSeams();
    gGameSeams.GameLogicLoad();
    EXPECT_NE(LogicSet(), nullptr);
    gGameSeams.GameLogicRelease();
    EXPECT_TRUE(GameLogic::GetPropsHandle().IsEmpty());
    NoteCategory::Add(String("Speech"), Color(1.0f, 0.0f, 0.0f));
    gGameSeams.ToolNoteRegistryClear();
    EXPECT_TRUE(NoteCategory::GetRegistry().empty());
    ResetAllSeams();
}

// Until the Dlg system fills them: no manager, the dialog state is one runtime set, and the system
// switch is the application's.
TEST(DlgServices, DefaultsWithoutTheDlgSystem) {
    LogicWorld world;
    EXPECT_EQ(gDlgServiceSlots.GetInstance(), nullptr);
    const Handle<PropertySet> state = gDlgServiceSlots.GetDlgStateProps();
    ASSERT_NE(state.GetObject(), nullptr);
    EXPECT_EQ(state.GetObjectName(), String("all_dlg_state.prop"));
    EXPECT_EQ(state.GetObject()->GetPropertyFlags() & kRunTimeSet, kRunTimeSet);
    EXPECT_EQ(gDlgServiceSlots.GetDlgStateProps().GetObject(), state.GetObject());
    EXPECT_FALSE(gDlgServiceSlots.DlgIs20SystemEnabled());
    gDialogSeams.IsDlg20SystemEnabled = [] { return true; };
    EXPECT_TRUE(gDlgServiceSlots.DlgIs20SystemEnabled());
    ResetAllSeams();
}

} // namespace
