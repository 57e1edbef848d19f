// Camera layers of a scene: the active camera from the newest layer that has a live camera, pushes and
// pops on the scene's own layer, chore layers and their removal, the "Active Camera" value, the
// camera-change callbacks and cameras that die while pushed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/GameEngine.h"
#include "app/seams/SubsystemSeams.h"
#include "object/HandleObjectInfo.h"
#include "render/frame/FrameSeams.h"
#include "scene/Camera.h"
#include "scene/CameraLayer.h"
#include "scene/Node.h"
#include "scene/SceneHooks.h"
#include "script/ScriptManager.h"
#include "tests/scene/SceneTestSupport.h"

namespace cvtest {
namespace {

// A chore's layer that a camera-change callback ends at once (as a script stopping the chore does).
constexpr uintptr_t kCutOwner = 7;
Scene* gCutScene = nullptr;
int LuaEndCutLayer(lua_State*) {
    gCutScene->RemoveCameraLayer(String("cut"), kCutOwner);
    return 0;
}

// A camera-change callback that deletes the agent of the camera taking over, as "SceneDeleteAgent" does.
int LuaDeleteAgent(lua_State* L) {
    gCutScene->DeleteAgent(Symbol(lua_tostring(L, 1)));
    return 0;
}

class CameraLayerTest : public SceneTest {
protected:
    void SetUp() override {
        GameEngine::SetRenderDelay(0);
        mpScene = MakeScene("a.scene");
        mpScene->Open();
        StartScripts("function OnCamera(name) Log('camera ' .. name) end\n"
                     "function OnCameraToo(name) Log('too ' .. name) end");
        for (const char* name : {"camA", "camB", "camC"})
            mCameras.push_back(MakeCamera(name));
        TakeLog();
    }
    void TearDown() override { GameEngine::SetRenderDelay(0); }

    Camera* MakeCamera(const char* name) {
        Agent* const agent =
            mpScene->CreateAgent(String(name), Handle<PropertySet>(), Vector3(), Quaternion(), false);
        EXPECT_NE(agent, nullptr);
        Camera* const camera = agent->GetNode()->GetObjData<Camera>(Symbol(), true);
        camera->SetAgent(agent);
        return camera;
    }
    std::string ActiveName() const {
        Camera* const active = mpScene->GetActiveCamera();
        return active ? active->GetAgent()->GetName().StdString() : "<none>";
    }
    void Listen() { mpScene->GetCameraChangeCallbacks().PushBack(String("OnCamera")); }

    Scene* mpScene = nullptr;
    std::vector<Camera*> mCameras;
};

// The scene's own layer is made on opening, named after the scene, owner 0, and goes on removal.
TEST_F(CameraLayerTest, OwnLayerLivesWhileTheSceneIsOpen) {
    ASSERT_EQ(mpScene->GetCameraLayers().GetCount(), 1);
    CameraLayer* const own = mpScene->GetOwnCameraLayer();
    EXPECT_EQ(own->mLayerName.StdString(), "a.scene");
    EXPECT_EQ(own->mOwner, 0u);
    EXPECT_EQ(mpScene->GetActiveCamera(), nullptr);
    mpScene->Remove();
    EXPECT_EQ(mpScene->GetCameraLayers().GetCount(), 0);
    mpScene->PushCamera(mCameras[0]); // no layer: nothing happens
    mpScene->ActivateCamera(mCameras[0]);
    EXPECT_EQ(mpScene->GetActiveCamera(), nullptr);
}

// Each push that yields a camera calls the callbacks with its agent's name; pushing the top camera
// again calls nothing; popping the active camera falls back to the one below.
TEST_F(CameraLayerTest, PushAndPopOnTheOwnLayer) {
    Listen();
    mpScene->GetCameraChangeCallbacks().PushBack(String());
    mpScene->GetCameraChangeCallbacks().PushBack(String("OnCameraToo"));
    mpScene->PushCamera(mCameras[0]);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"camera camA", "too camA"}));
    mpScene->PushCamera(mCameras[0]);
    EXPECT_TRUE(TakeLog().empty());
    mpScene->PushCamera(mCameras[1]);
    EXPECT_EQ(ActiveName(), "camB");
    // Every agent of the scene answers its scene's active camera.
    EXPECT_EQ(mCameras[0]->GetAgent()->GetActiveCamera(), mCameras[1]);
    EXPECT_TRUE(mCameras[1]->IsActiveInScene());
    EXPECT_FALSE(mCameras[0]->IsActiveInScene());
    TakeLog();
    // Popping a camera that is not active changes nothing visible.
    mpScene->PushCamera(mCameras[0]);
    mpScene->PushCamera(mCameras[1]);
    TakeLog();
    mpScene->PopCamera(mCameras[0]);
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_EQ(ActiveName(), "camB");
    mpScene->PopCamera(mCameras[1]);
    EXPECT_EQ(ActiveName(), "camB"); // camB was pushed twice: one entry is left
    mpScene->PopCameraAll(mCameras[1]);
    EXPECT_EQ(ActiveName(), "camA");
    // Activating makes a camera the only one of the layer.
    mpScene->ActivateCamera(mCameras[2]);
    EXPECT_EQ(mpScene->GetOwnCameraLayer()->mCameras.size(), 1u);
    TakeLog();
    mCameras[2]->Activate();
    EXPECT_TRUE(TakeLog().empty());
}

// The engine's camera-change hook hears of every change of the active camera, the scene's first camera
// included, and of nothing when the camera stays the same.
void LogActiveCamera(Scene& scene) {
    Camera* const active = scene.GetActiveCamera();
    SceneTest::Log().push_back("hook " + (active ? active->GetAgent()->GetName().StdString() : "<none>"));
}

TEST_F(CameraLayerTest, CameraChangedHookHearsEveryChange) {
    gSceneHooks.mCameraChanged.Add(&LogActiveCamera);
    const struct {
        const char* what;
        void (*run)(Scene&, const std::vector<Camera*>&);
        std::vector<std::string> log;
    } steps[] = {
        {"first camera", [](Scene& s, const std::vector<Camera*>& c) { s.PushCamera(c[0]); }, {"hook camA"}},
        {"pushed again", [](Scene& s, const std::vector<Camera*>& c) { s.PushCamera(c[0]); }, {}},
        {"second camera", [](Scene& s, const std::vector<Camera*>& c) { s.PushCamera(c[1]); }, {"hook camB"}},
        {"popped", [](Scene& s, const std::vector<Camera*>& c) { s.PopCameraAll(c[1]); }, {"hook camA"}},
        {"an absent camera popped",
         [](Scene& s, const std::vector<Camera*>& c) { s.PopCameraAll(c[2]); },
         {}},
        {"none", [](Scene& s, const std::vector<Camera*>&) { s.ActivateCamera(nullptr); }, {}},
        {"a camera after none",
         [](Scene& s, const std::vector<Camera*>& c) { s.ActivateCamera(c[2]); },
         {"hook camC"}},
    };
    for (const auto& step : steps) {
        step.run(*mpScene, mCameras);
        EXPECT_EQ(TakeLog(), step.log) << step.what;
    }
    gSceneHooks.mCameraChanged.Remove(&LogActiveCamera);
}

// A chore layer above the scene's own one supplies the active camera; removing it (owner must match)
// falls back to the own layer and skips the next frame's rendering.
TEST_F(CameraLayerTest, RemovingAChoreLayerFallsBack) {
    mpScene->PushCamera(mCameras[0]);
    constexpr uintptr_t kChore = 0x1234;
    CameraLayer* const chore = mpScene->CreateCameraLayer(String("walk.chore"), kChore);
    ASSERT_NE(chore, nullptr);
    EXPECT_EQ(mpScene->GetCameraLayers().GetHead(), chore);
    EXPECT_EQ(ActiveName(), "camA"); // an empty layer gives nothing
    Listen();
    chore->PushCamera(mCameras[2]);
    EXPECT_EQ(ActiveName(), "camC");
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"camera camC"}));

    mpScene->RemoveCameraLayer(String("walk.chore"), kChore + 1);
    EXPECT_EQ(mpScene->GetCameraLayers().GetCount(), 2);
    EXPECT_EQ(GameEngine::GetRenderDelay(), 0);
    mpScene->RemoveCameraLayer(String("walk.chore"), kChore);
    EXPECT_EQ(mpScene->GetCameraLayers().GetCount(), 1);
    EXPECT_EQ(ActiveName(), "camA");
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"camera camA"}));
    EXPECT_EQ(GameEngine::GetRenderDelay(), 1);
    // A longer delay asked for elsewhere stays.
    GameEngine::SetRenderDelay(4);
    mpScene->CreateCameraLayer(String("x"), kChore);
    mpScene->RemoveCameraLayer(String("x"), kChore);
    EXPECT_EQ(GameEngine::GetRenderDelay(), 4);
}

// "Active Camera": layer and agent around the first colon. An empty agent part is ignored for the own
// layer and empties another layer of that name; an agent without a record empties the layer too.
TEST_F(CameraLayerTest, ActiveCameraValues) {
    mpScene->PushCamera(mCameras[0]);
    CameraLayer* const chore = mpScene->CreateCameraLayer(String("c"), 7);
    struct Case {
        const char* value;
        std::string active;
        size_t ownCount;
        size_t choreCount;
    };
    const Case cases[] = {
        {"a.scene:camB", "camB", 1, 0},
        {"a.scene:", "camB", 1, 0},
        {"c:camC", "camC", 1, 1},
        {"c:", "camB", 1, 0},
        {"c:camC", "camC", 1, 1},
        {"c:nobody", "camB", 1, 0},
        {":camA", "camB", 1, 0},
        {"camA", "camB", 1, 0}, // a layer named "camA" does not exist
        {"a.scene:nobody", "<none>", 0, 0},
    };
    for (const Case& c : cases) {
        mpScene->SetActiveCameraByName(String(c.value));
        EXPECT_EQ(ActiveName(), c.active) << c.value;
        EXPECT_EQ(mpScene->GetOwnCameraLayer()->mCameras.size(), c.ownCount) << c.value;
        EXPECT_EQ(chore->mCameras.size(), c.choreCount) << c.value;
    }
}

// A record without an agent leaves the layer as it is; a camera agent destroyed while active gives way
// to the next live camera; a pushed camera pops itself as it dies.
TEST_F(CameraLayerTest, DeadCamerasFallBack) {
    mpScene->AddAgent(String("later"), Handle<PropertySet>());
    mpScene->PushCamera(mCameras[0]);
    mpScene->SetActiveCameraByName(String("a.scene:later"));
    EXPECT_EQ(ActiveName(), "camA");

    mpScene->PushCamera(mCameras[1]);
    mpScene->DestroyAgent(mCameras[1]->GetAgent());
    mpScene->ProcessPendingAgentDestroys();
    EXPECT_EQ(ActiveName(), "camA");
    EXPECT_EQ(mpScene->GetOwnCameraLayer()->mCameras.size(), 1u);

    Listen();
    mCameras[2]->SetPushed(true);
    mpScene->PushCamera(mCameras[2]);
    TakeLog();
    mpScene->DestroyAgent(mCameras[2]->GetAgent());
    mpScene->ProcessPendingAgentDestroys();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"camera camA"}));
    EXPECT_EQ(ActiveName(), "camA");
}

// An active camera that dies unpushed (a script's push leaves "Camera Push" alone) hands the scene to
// the next live camera as a pop does: that camera's colour filter replaces the dead one's on the screen,
// its later filter changes reach the scene, and the camera-change callbacks learn of it.
TEST_F(CameraLayerTest, UnpushedActiveCameraDyingHandsOverTheScene) {
    mpScene->PushCamera(mCameras[0]);
    mCameras[1]->SetFXColorActive(true);
    mCameras[1]->SetFXColor(Color(1.0f, 0.0f, 0.0f, 1.0f));
    mCameras[1]->SetFXColorOpacity(0.5f);
    mpScene->PushCamera(mCameras[1]);
    ASSERT_TRUE(mpScene->IsFXColorActive());
    Listen();
    TakeLog();

    mpScene->DestroyAgent(mCameras[1]->GetAgent());
    mpScene->ProcessPendingAgentDestroys();
    EXPECT_EQ(ActiveName(), "camA");
    EXPECT_TRUE(mCameras[0]->IsActiveInScene());
    EXPECT_FALSE(mpScene->IsFXColorActive());
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"camera camA"}));
    mCameras[0]->SetFXColorActive(true);
    EXPECT_TRUE(mpScene->IsFXColorActive());
}

// "Active Camera" naming layers of which the first one's camera-change callback ends that very layer:
// the walk goes on to the next layer of the name instead of reading the ended one.
TEST_F(CameraLayerTest, ActiveCameraKeyOnALayerItsCallbackEnds) {
    gCutScene = mpScene;
    lua_register(ScriptManager::GetState(), "EndCutLayer", &LuaEndCutLayer);
    Eval("function OnCut(name) Log('cut ' .. name) EndCutLayer() end");
    mpScene->PushCamera(mCameras[0]);
    mpScene->CreateCameraLayer(String("cut"), kCutOwner + 1);
    mpScene->CreateCameraLayer(String("cut"), kCutOwner);
    mpScene->GetCameraChangeCallbacks().PushBack(String("OnCut"));
    TakeLog();

    mpScene->SetActiveCameraByName(String("cut:camB"));
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"cut camB", "cut camA", "cut camB"}));
    EXPECT_EQ(ActiveName(), "camB");
    ASSERT_EQ(mpScene->GetCameraLayers().GetCount(), 2);
    EXPECT_EQ(mpScene->GetCameraLayers().GetHead()->mOwner, kCutOwner + 1);
}

// "CloseAndUnload()": every scene closed, then the cut scene's cache entry unloaded (what a script does
// with SceneRemoveAll and Unload); logs whether the unload happened.
int LuaCloseAndUnloadCut(lua_State*) {
    Scene::RemoveAll();
    HandleObjectInfo* const entry = gCutScene->GetCacheEntry();
    SceneTest::Log().push_back(entry->Unload() ? "unloaded" : "kept");
    return 0;
}

// A camera-change callback run by the "Active Camera" key may close every scene and ask to unload this
// one: the scene stays loaded until the key's walk over its layers ends (it was freed under the walk,
// which went on to the second layer of the name).
TEST_F(CameraLayerTest, ActiveCameraKeyWhoseCallbackUnloadsTheScene) {
    gCutScene = mpScene;
    lua_register(ScriptManager::GetState(), "CloseAndUnload", &LuaCloseAndUnloadCut);
    Eval("function OnCut(name) Log('cut ' .. name) CloseAndUnload() end");
    mpScene->CreateCameraLayer(String("cut"), kCutOwner + 1);
    mpScene->CreateCameraLayer(String("cut"), kCutOwner);
    mpScene->GetCameraChangeCallbacks().PushBack(String("OnCut"));
    TakeLog();

    mpScene->SetActiveCameraByName(String("cut:camB"));
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"cut camB", "kept"}));
    EXPECT_FALSE(mpScene->IsOpen());
    EXPECT_EQ(mpScene->GetCacheEntry()->mpObject, mpScene);
    EXPECT_EQ(mpScene->GetCameraLayers().GetCount(), 0);
}

// A dying active camera's hand-over survives a callback that deletes the camera taking over: the scene
// hands over once more, to the camera left.
TEST_F(CameraLayerTest, HandOverCallbackDeletingTheNextCamera) {
    gCutScene = mpScene;
    lua_register(ScriptManager::GetState(), "DeleteAgent", &LuaDeleteAgent);
    Eval("function OnNext(name) Log('next ' .. name) if name == 'camB' then DeleteAgent(name) end end");
    for (Camera* camera : mCameras)
        mpScene->PushCamera(camera);
    mpScene->GetCameraChangeCallbacks().PushBack(String("OnNext"));
    TakeLog();

    mpScene->DestroyAgent(mCameras[2]->GetAgent());
    mpScene->ProcessPendingAgentDestroys();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"next camB", "next camA"}));
    EXPECT_EQ(ActiveName(), "camA");
    EXPECT_TRUE(mCameras[0]->IsActiveInScene());
    EXPECT_EQ(mpScene->GetAgentList().GetCount(), 1);
}

// The installed seams: the frame driver's camera of a scene is its active camera, and the render size
// change marks every camera's projection.
TEST_F(CameraLayerTest, SeamsReachTheActiveCamera) {
    mpScene->PushCamera(mCameras[1]);
    RenderCamera* const seen = gFrameSeams.GetActiveCamera(mpScene);
    EXPECT_EQ(seen, static_cast<RenderCamera*>(mCameras[1]));
    EXPECT_EQ(&seen->GetViewMatrix(), &mCameras[1]->GetViewMatrix());
    EXPECT_EQ(gFrameSeams.GetActiveCamera(nullptr), nullptr);
    mCameras[1]->GetProjectionMatrix();
    gSceneSeams.CameraMarkAllDirty();
    EXPECT_TRUE(mCameras[1]->IsProjectionDirty());
}

} // namespace
} // namespace cvtest
