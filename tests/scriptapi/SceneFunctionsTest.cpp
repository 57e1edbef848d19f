// The scene script functions: the script texts of open and add requests, removals, scene state and
// references, the agent records of a scene and its lists, writing new scene files; damaged arguments.
#include "foundation/Quaternion.h"
#include "foundation/Vector.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaHandle.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "scene/Agent.h"
#include "scene/AgentKeys.h"
#include "scene/Node.h"
#include "scene/nav/WalkBoxes.h"
#include "script/ScriptManager.h"
#include "tests/scriptapi/SceneScriptFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace cvtest {
namespace {

class SceneFunctionsTest : public SceneScriptTest {
protected:
    Agent* AddStreetAgent(const std::string& name, const Vector3& position = Vector3()) {
        return mpStreet->CreateAgent(String(name), MakeSet("hero.prop"), position, Quaternion(), false);
    }
};

struct RequestCase {
    const char* mpCall;
    const char* mpScene;  // the pending scene name
    const char* mpScript; // its script text
};

TEST_F(SceneFunctionsTest, OpenRequestScripts) {
    const RequestCase cases[] = {
        {"SceneOpen('street')", "street.scene", "street()"},
        {"SceneOpen('Shop.scene')", "Shop.scene", "Shop()"},
        {"SceneOpen('street', 'Setup', 'night')", "street.scene", "Setup(\"night\")"},
        {"SceneOpen('street', 'Setup(2)')", "street.scene", "Setup(2)"},
        {"SceneOpen('street', 'Setup')", "street.scene", "Setup()"},
        {"SceneOpen('street', nil)", "street.scene", ""},
        {"SceneOpen('street', {}, 'night')", "street.scene", ""},
        {"SceneOpen('street', 'Setup', {})", "street.scene", "Setup()"},
        {"SceneOpen('street', 'Setup', 3)", "street.scene", "Setup(\"3\")"},
        {"SceneOpen()", ".scene", "()"},
        {"SceneOpen(1e38)", "9.scene", "9()"}, // the text 9.999999e+37 takes the extension
    };
    for (const RequestCase& c : cases) {
        Run(c.mpCall);
        EXPECT_EQ(Scene::GetPendingSwitchName().StdString(), c.mpScene) << c.mpCall;
    }
    // The script text shows when the switch is carried out.
    Run("function street() Log('street ran') end function Setup(a) Log('Setup ' .. tostring(a)) end");
    for (const RequestCase& c : {cases[0], cases[2], cases[3]}) {
        TakeLog(); // the switch closes street.scene and opens it again from its cache entry
        Run(c.mpCall);
        Scene::UpdateAll();
        const std::vector<std::string> log = TakeLog();
        ASSERT_EQ(log.size(), 1u) << c.mpCall;
        EXPECT_EQ(log[0], std::string(c.mpScript) == "street()"   ? "street ran"
                          : std::string(c.mpScript) == "Setup(2)" ? "Setup 2"
                                                                  : "Setup night")
            << c.mpCall;
    }
    EXPECT_EQ(OpenSceneNames(), std::vector<std::string>{"street.scene"});
}

TEST_F(SceneFunctionsTest, PreOpenHookHearsThePendingNameBeforeTheRequest) {
    Run("function EngineOnScenePreOpen(name) Log('pre ' .. name) end");
    Run("SceneOpen('a') SceneOpen('b')");
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"pre ", "pre a.scene"}));
    EXPECT_EQ(Scene::GetPendingSwitchName().StdString(), "b.scene");
}

TEST_F(SceneFunctionsTest, AddAndRemoveRequests) {
    Run("SceneAdd('shop') SceneAdd('shop') SceneAdd('cellar', 'Setup', 'night')");
    ASSERT_EQ(Scene::GetPendingAdds().GetSize(), 2);
    EXPECT_EQ(Scene::GetPendingAdds()[0].mSceneName, String("shop.scene"));
    EXPECT_EQ(Scene::GetPendingAdds()[0].mScript, String(""));
    EXPECT_EQ(Scene::GetPendingAdds()[1].mScript, String("Setup(\"night\")"));
    MakeScene("shop.scene");
    MakeScene("cellar.scene");
    Scene::UpdateAll();
    EXPECT_EQ(OpenSceneNames().size(), 3u);
    Run("SceneRemove('nowhere') SceneRemove('shop') SceneRemove({}) SceneRemove()");
    Scene::UpdateAll();
    EXPECT_EQ(OpenSceneNames(), (std::vector<std::string>{"street.scene", "cellar.scene"}));
    Run("SceneRemoveAll()");
    EXPECT_TRUE(OpenSceneNames().empty());
}

TEST_F(SceneFunctionsTest, SceneStateAndLookups) {
    AddStreetAgent("street.scene");
    AddStreetAgent("hero");
    EXPECT_EQ(Run("return SceneIsActive('STREET')"), "true");
    EXPECT_EQ(Run("return SceneIsActive(AgentFind('hero'))"), "true"); // an agent gives its scene
    EXPECT_EQ(Run("return SceneIsActive('hero')"), "false");           // a text names a scene
    EXPECT_EQ(Run("return SceneIsActive('nowhere')"), "false");
    EXPECT_EQ(Run("return SceneIsActive({})"), "false");
    EXPECT_EQ(Run("return rawequal(SceneFind('street'), SceneFind(AgentFind('hero')))"), "true");
    EXPECT_EQ(Run("return rawequal(SceneFind('street'), SceneGetBottomScene())"), "true");
    EXPECT_EQ(Run("return rawequal(SceneFind('street'), AgentGetScene('hero'))"), "true");
    EXPECT_EQ(Run("return AgentGetName(SceneGetSceneAgent(SceneFind('street')))"), "street.scene");
    EXPECT_EQ(Run("return SceneIsHidden('street')"), "false");
    Run("SceneHide('street', true)");
    EXPECT_TRUE(mpStreet->IsHidden());
    EXPECT_EQ(Run("return SceneGetBottomScene()"), "nil");
    EXPECT_EQ(Run("return SceneIsHidden('nowhere')"), "nil");
    EXPECT_EQ(Run("return SceneGetCamera('street')"), "nil");
    EXPECT_EQ(Run("return #SceneGetSelectableAgents('street') + #SceneGetSelectableAgentsInCamera('street', "
                  "'hero')"),
              "0");
    TakeLines();
    for (const char* call :
         {"SceneHide()", "SceneHide(1e38, true)", "SceneFind(0/0)", "SceneGetSceneAgent(nil)"})
        Run(call);
    EXPECT_TRUE(mpStreet->IsHidden());
}

// A scene without its scene agent gives nil and marks the console with a line of no channel and no text.
TEST_F(SceneFunctionsTest, SceneAgentMissing) {
    Run("SceneDeleteAgent('street', 'street.scene')");
    TakeLines();
    EXPECT_EQ(Run("return tostring(SceneGetSceneAgent('street'))"), "nil");
    EXPECT_THAT(TakeReports(""), testing::ElementsAre(""));
}

// Reverting an open scene retires the scene object, which stays open until it is removed. Its removal
// gives the record back its lock and handle once, and the scene goes with its own removal.
TEST_F(SceneFunctionsTest, RemovingARevertedOpenScene) {
    HandleObjectInfo* const entry = mpStreet->GetCacheEntry();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->mLockCount, 1);
    Run("pcall(Revert, SceneFind('street'))");
    // The scene's script object holds a handle of its own.
    const int32_t handles = entry->mHandleCount;
    EXPECT_EQ(entry->GetRetiredCount(), 1);
    EXPECT_EQ(entry->GetRetiredObject(0), static_cast<void*>(mpStreet));
    EXPECT_EQ(OpenSceneNames(), (std::vector<std::string>{"street.scene"}));
    Run("SceneRemove('street')");
    Scene::UpdateAll();
    mpStreet = nullptr;
    EXPECT_TRUE(OpenSceneNames().empty());
    EXPECT_EQ(entry->mLockCount, 0);
    EXPECT_EQ(entry->mHandleCount, handles - 1);
    EXPECT_EQ(entry->GetRetiredCount(), 0);
    EXPECT_EQ(ScriptErrors(), 0u);
}

TEST_F(SceneFunctionsTest, ActiveSceneNames) {
    MakeScene("shop.scene")->Open();
    EXPECT_EQ(Run("local t = SceneGetActiveSceneNames(true) return #t .. t[1] .. t[2]"),
              "2street.sceneshop.scene");
    EXPECT_EQ(Run("local t = SceneGetActiveSceneNames() return #t .. t[1] .. t[2]"),
              "2street.scenestreet.scene");
}

TEST_F(SceneFunctionsTest, RenderPriorityMovesTheScene) {
    Scene* const shop = MakeScene("shop.scene");
    shop->AddAgent(String("shop.scene"), MakeSet("hero.prop"));
    shop->Open();
    AddStreetAgent("street.scene");
    Run("SceneSetRenderPriority('street', 5.9)");
    EXPECT_EQ(mpStreet->GetRenderPriority(), 5);
    EXPECT_EQ(OpenSceneNames(), (std::vector<std::string>{"shop.scene", "street.scene"}));
    Run("SceneSetRenderPriority('street', 0/0) SceneSetRenderPriority()");
    EXPECT_EQ(mpStreet->GetRenderPriority(), 5);
    Run("SceneSetRenderPriority('street', 'x')"); // not a number: 0
    EXPECT_EQ(mpStreet->GetRenderPriority(), 0);
}

TEST_F(SceneFunctionsTest, ReferencedScenesByIndex) {
    MakeScene("far.scene");
    Run("SceneAddReference('street', 'far') SceneAddReference('street', 'FAR') SceneAddReference('street', "
        "{})");
    ASSERT_EQ(mpStreet->GetReferencedScenes().GetSize(), 1);
    EXPECT_EQ(Run("return type(SceneGetReferencedScene('street'))"), "table");
    EXPECT_EQ(Run("return type(SceneGetReferencedScene('street', 0.9))"), "table"); // truncated to 0
    for (const char* index : {"1", "-1", "0/0", "1e30", "-0.5"})
        EXPECT_EQ(Run(std::string("return SceneGetReferencedScene('street', ") + index + ")"),
                  std::string(index) == "-0.5" ? "table" : "nil")
            << index;
}

// A referenced scene unloaded from the cache takes its script object with it: a scene made later (at the
// same address, as allocators readily give) is not handed the old one with what a script stored on it.
TEST_F(SceneFunctionsTest, UnloadedReferencedSceneLeavesNoScriptObjectBehind) {
    Scene* const far = MakeScene("far.scene");
    Run("SceneAddReference('street', 'far') kept = SceneGetReferencedScene('street') kept.note = 'far only'");
    ASSERT_TRUE(ScriptManager::FindScriptObject(far));
    HandleObjectInfo* const record = mCache.FindObject(String("far.scene"));
    mpStreet->RemoveReference(Handle<Scene>(record));
    record->SetNonPurgeable(false); // as a scene loaded from its file is
    ASSERT_TRUE(mCache.UnloadObject(record));
    EXPECT_FALSE(ScriptManager::FindScriptObject(far)); // the freed address maps to nothing
    Scene* const near = MakeScene("near.scene");
    Run("SceneAddReference('street', 'near')");
    EXPECT_EQ(Run("return tostring(SceneGetReferencedScene('street').note)"), "nil")
        << (near == far ? "same address" : "other address");
    EXPECT_EQ(Run("return kept.note"), "far only"); // the script's own table stays readable
}

// The same with the address reused for certain: a scene ended and another made in its storage.
TEST_F(SceneFunctionsTest, SceneMadeWhereAnotherEndedGetsItsOwnScriptObject) {
    void* const storage = ::operator new(sizeof(Scene));
    Scene* const first = new (storage) Scene();
    ASSERT_TRUE(ScriptManager::GetScriptObject(first, GetMetaClassDescription<Scene>()));
    first->~Scene();
    Scene* const second = new (storage) Scene();
    EXPECT_FALSE(ScriptManager::FindScriptObject(second));
    second->~Scene();
    ::operator delete(storage);
}

// The scene agent's "Walk Boxes" key takes walk boxes that load, and the scene holds them; walk boxes that
// do not load (no such file, a table, nothing) and scenes that do not exist change nothing.
TEST_F(SceneFunctionsTest, SetWalkBoxesThroughTheSceneAgent) {
    // The scene agent carries the scene module, whose keys drive its scene.
    Agent* const sceneAgent =
        mpStreet->CreateAgent(String("street.scene"), MakeSet("street_scene.prop", {"module_scene.prop"}),
                              Vector3(), Quaternion(), false);
    HandleObjectInfo* const quay =
        mCache.AddObject(String("quay.wbox"), new WalkBoxes(), GetMetaClassDescription<WalkBoxes>());
    Run("SceneSetWalkBoxes('street', 'lost')");
    EXPECT_TRUE(mpStreet->GetWalkBoxes().IsEmpty());
    EXPECT_FALSE(sceneAgent->GetAgentProps().GetObject()->ExistKey(Symbol("Walk Boxes"), true));
    Run("SceneSetWalkBoxes('street', 'quay')");
    Handle<WalkBoxes> key;
    EXPECT_TRUE(sceneAgent->GetAgentProps().GetObject()->GetKeyValue(Symbol("Walk Boxes"), key));
    EXPECT_EQ(key.GetHandleObjectInfo(), quay);
    EXPECT_EQ(mpStreet->GetWalkBoxes().GetHandleObjectInfo(), quay);
    for (const char* call :
         {"SceneSetWalkBoxes('street', 'lost.wbox')", "SceneSetWalkBoxes('street', {})",
          "SceneSetWalkBoxes('street')", "SceneSetWalkBoxes('nowhere', 'quay')", "SceneSetWalkBoxes()"})
        Run(call);
    EXPECT_EQ(mpStreet->GetWalkBoxes().GetHandleObjectInfo(), quay);
}

TEST_F(SceneFunctionsTest, AgentRecordsAndTheirStartKeys) {
    Run("SceneAddAgent('street', 'chest', 'door') SceneAddAgent('street', 'chest', 'hero')");
    Scene::AgentInfo* const chest = mpStreet->FindAgentInfo(Symbol("chest"));
    ASSERT_NE(chest, nullptr);
    EXPECT_EQ(chest->mpAgent, nullptr);
    EXPECT_EQ(Run("local t = SceneGetAgentScenePropNames('street', 'CHEST') return #t .. t[1]"),
              "1door.prop");
    Run("SceneAddAgent('street', 'crate', 'no such set')");
    EXPECT_EQ(mpStreet->FindAgentInfo(Symbol("crate")), nullptr);
    Run("SceneSetAgentStartPosition('street', 'chest', 1, 2, 3)");
    Run("SceneSetAgentStartQuaternion('street', 'chest', 0, 0, 2, 0)");
    Vector3 position;
    Quaternion rotation;
    chest->mAgentSceneProps.GetKeyValue(kSceneKeyStartPosition, position, false);
    chest->mAgentSceneProps.GetKeyValue(kSceneKeyStartQuaterion, rotation, false);
    EXPECT_EQ(position.y, 2.0f);
    EXPECT_EQ(rotation.z, 2.0f); // not normalised
    Run("SceneSetAgentStartPosition('street', 'nobody', 1, 2, 3) SceneSetAgentStartPosition('street', {}, "
        "1)");
    Run("SceneSetAgentStartPosition('street', 'chest', 'x', nil, 0/0)");
    chest->mAgentSceneProps.GetKeyValue(kSceneKeyStartPosition, position, false);
    EXPECT_EQ(position.x, 0.0f);
    EXPECT_EQ(Run("return type(SceneGetAgentSceneProps('street', 'chest'))"), "table");
    EXPECT_EQ(Run("return SceneGetAgentSceneProps('street', 'nobody')"), "nil");
    EXPECT_EQ(Run("return SceneGetAgentScenePropNames('nowhere', 'chest')"), "nil");
}

TEST_F(SceneFunctionsTest, AgentListsInTheirOrders) {
    AddStreetAgent("street_b");
    AddStreetAgent("Door");
    mpStreet->AddAgent(String("apple"), MakeSet("hero.prop"));
    EXPECT_EQ(Run("local t = SceneGetAgentNames('street') return table.concat(t, ',')"),
              "Door,apple,street_b");
    EXPECT_EQ(Run("local t = SceneGetAgents('street') return #t .. AgentGetName(t[1]) .. AgentGetName(t[2])"),
              "2street_bDoor");
    EXPECT_EQ(Run("return #SceneGetAgents('nowhere')"), "0");
    EXPECT_EQ(Run("return SceneGetAgentNames('nowhere')"), "nil");
}

TEST_F(SceneFunctionsTest, DeleteAgentGoesWhetherTransientOrNot) {
    AddStreetAgent("hero");
    mpStreet->DestroyAgent(Agent::FindAgent(Symbol("hero"))); // queued, then deleted at once
    Run("SceneDeleteAgent('street', 'HERO') SceneDeleteAgent('street', 'nobody') SceneDeleteAgent('street', "
        "{})");
    EXPECT_EQ(Agent::FindAgent(Symbol("hero")), nullptr);
    EXPECT_EQ(mpStreet->FindAgentInfo(Symbol("hero")), nullptr);
    Scene::UpdateAll(); // the queued destruction finds nothing left
}

// A destroy callback that deletes its own agent's record again (or destroys the agent) while the record
// goes: the record goes once, and the other agents stay.
TEST_F(SceneFunctionsTest, DeleteAgentFromItsOwnDestroyCallback) {
    AddStreetAgent("hero");
    AddStreetAgent("lamp");
    Run("calls = 0 AgentAddOnDestroyCallback('hero', function() calls = calls + 1 "
        "SceneDeleteAgent('street', 'hero') AgentDestroy('hero') end)");
    Run("SceneDeleteAgent('street', 'hero')");
    EXPECT_EQ(Run("return calls"), "1");
    EXPECT_EQ(Agent::FindAgent(Symbol("hero")), nullptr);
    EXPECT_EQ(mpStreet->FindAgentInfo(Symbol("hero")), nullptr);
    EXPECT_EQ(Run("return table.concat(SceneGetAgentNames('street'), ',')"), "lamp");
    Scene::UpdateAll();
}

// While the scene closes, a destroy callback that deletes the records of agents after its own: each agent
// goes once, and the closing goes on with the records that are left.
TEST_F(SceneFunctionsTest, DeleteAgentWhileTheSceneCloses) {
    AddStreetAgent("hero");
    AddStreetAgent("lamp");
    AddStreetAgent("door");
    Run("gone = '' for _, name in ipairs({'hero', 'lamp', 'door'}) do AgentAddOnDestroyCallback(name, "
        "function() gone = gone .. name .. ',' SceneDeleteAgent('street', 'lamp') "
        "SceneDeleteAgent('street', 'door') end) end");
    Run("SceneRemoveAll()");
    EXPECT_EQ(Run("return gone"), "hero,lamp,door,");
    EXPECT_EQ(Agent::FindAgent(Symbol("lamp")), nullptr);
    EXPECT_EQ(Agent::FindAgent(Symbol("door")), nullptr);
}

// A destroy callback that closes every scene while its own scene closes: the closing under way ends the
// scene once, every agent going.
TEST_F(SceneFunctionsTest, RemoveAllFromADestroyCallbackWhileClosing) {
    AddStreetAgent("hero");
    AddStreetAgent("lamp");
    Run("n = 0 AgentAddOnDestroyCallback('hero', function() n = n + 1 SceneRemoveAll() end)");
    Run("SceneRemoveAll()");
    EXPECT_EQ(Run("return n"), "1");
    EXPECT_EQ(Agent::FindAgent(Symbol("lamp")), nullptr);
}

TEST_F(SceneFunctionsTest, CaptureAndRestoreAgents) {
    Agent* const hero = AddStreetAgent("hero");
    struct CaptureCase {
        const char* mpWhat;
        bool mTransform;
        bool mVisibility;
    };
    const CaptureCase cases[] = {{"", true, true},       {", 3", true, true},   {", 1", true, false},
                                 {", 2.7", false, true}, {", 0/0", true, true}, {", 'x'", true, true}};
    for (const CaptureCase& c : cases) {
        hero->GetNode()->SetLocalPosition(Vector3());
        hero->SetHidden(false);
        Run("SceneCaptureAgentInfo('street', 'hero')");
        hero->GetNode()->SetLocalPosition(Vector3(7.0f, 0.0f, 0.0f));
        hero->SetHidden(true);
        Run(std::string("SceneCaptureAgentInfo('street', 'hero'") + c.mpWhat + ")");
        hero->GetNode()->SetLocalPosition(Vector3(9.0f, 0.0f, 0.0f));
        hero->SetHidden(false);
        Run("SceneRestoreAllAgents('street')");
        EXPECT_EQ(hero->GetWorldPosition().x, c.mTransform ? 7.0f : 0.0f) << c.mpWhat;
        EXPECT_EQ(hero->IsHidden(), c.mVisibility) << c.mpWhat;
    }
}

TEST_F(SceneFunctionsTest, CameraChangeNamesUntilTheSceneCloses) {
    Run("SceneAddOnCameraChangeCallback('street', 'OnCam') SceneAddOnCameraChangeCallback('street', "
        "'OnCam')");
    Run("SceneAddOnCameraChangeCallback('street') SceneAddOnCameraChangeCallback('nowhere', 'x')");
    ASSERT_EQ(mpStreet->GetCameraChangeCallbacks().GetSize(), 3);
    EXPECT_EQ(mpStreet->GetCameraChangeCallbacks()[2], String(""));
    mpStreet->Remove();
    EXPECT_EQ(mpStreet->GetCameraChangeCallbacks().GetSize(), 0);
}

TEST_F(SceneFunctionsTest, CreateWritesASceneOfOneAgent) {
    TakeLines();
    EXPECT_EQ(Run("return SceneCreate('new.scene', 'door', true)"), "true");
    EXPECT_EQ(TakeReports("FileSystem").size(), 1u) << "a written scene marks the file system's channel";
    MetaStream stream;
    ASSERT_TRUE(stream.Open(String("new.scene"), MetaStream::eMetaStream_Read));
    Scene scene;
    ASSERT_TRUE(PerformMetaSerialize(stream, &scene, GetMetaClassDescription<Scene>()));
    EXPECT_EQ(scene.GetName(), String("new.scene"));
    EXPECT_TRUE(scene.IsHidden());
    ASSERT_EQ(scene.GetAgentList().GetCount(), 1);
    Scene::AgentInfo* const info = scene.GetAgentList().GetHead();
    EXPECT_EQ(info->mAgentName, String("new.scene"));
    bool visible = true;
    info->mAgentSceneProps.GetKeyValue(kSceneKeyStartVisibility, visible, false);
    EXPECT_FALSE(visible);

    TakeLines();
    EXPECT_EQ(Run("return SceneCreate('other.scene', 'no such set')"), "false");
    EXPECT_EQ(ScriptErrors(), 1u);
    EXPECT_EQ(Run("return SceneCreate('other.scene')"), "false"); // module_scene.prop is missing here
    for (const char* path : {"'../escape.scene'", "'/tmp/abs.scene'", "''", "nil", "{}"})
        EXPECT_EQ(Run(std::string("return SceneCreate(") + path + ", 'door')"), "false") << path;
    EXPECT_EQ(TakeReports("FileSystem").size(), 0u) << "nothing was written";
}

} // namespace
} // namespace cvtest
