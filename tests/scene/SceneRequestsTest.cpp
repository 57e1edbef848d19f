// The scene requests of scripts and the frame's scene step: queued opens, adds and removes carried out
// in their order with the script hooks, the open-scene list in render-priority order and its queries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/FrameTiming.h"
#include "object/HandleObjectInfo.h"
#include "script/ScriptManager.h"
#include "script/lua/Lua.h"
#include "tests/scene/SceneTestSupport.h"

namespace cvtest {
namespace {

const char* const kHookScripts = R"(
function EngineOnScenePreOpen(name) Log("pre " .. name) end
function EngineOnSceneOpenFinished(scene) Log("opened " .. type(scene)) end
function EngineOnSceneAddFinished(scene) Log("added " .. type(scene)) end
)";

struct Request {
    char mKind; // 'o' SceneOpen, 'a' SceneAdd, 'r' SceneRemove
    const char* mScene;
    const char* mScript;
};

void Queue(const Request& request) {
    switch (request.mKind) {
    case 'o':
        Scene::RequestSwitch(String(request.mScene), String(request.mScript));
        Scene::CallPreOpenHook();
        break;
    case 'a':
        Scene::Add(String(request.mScene), String(request.mScript));
        break;
    default:
        Scene::RequestRemove(String(request.mScene));
        break;
    }
}

class SceneRequestsTest : public SceneTest {
protected:
    SceneRequestsTest() {
        for (const char* name : {"a.scene", "b.scene", "c.scene"})
            mScenes.push_back(MakeScene(name));
    }
    Scene* Named(const std::string& name) {
        for (Scene* scene : mScenes)
            if (scene->GetName().StdString() == name)
                return scene;
        return nullptr;
    }
    std::vector<Scene*> mScenes;
};

// Every request kind waits for the scene step, which carries out the switch first, then the adds, then
// the removals, calling the script hooks on the way.
TEST_F(SceneRequestsTest, QueueCases) {
    StartScripts(kHookScripts);
    struct Case {
        const char* what;
        std::vector<std::string> openBefore;
        std::vector<Request> requests;
        std::vector<std::string> openAfter;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"SceneAdd twice in one frame queues one request, the first",
         {},
         {{'a', "a.scene", "Log('first')"}, {'a', "a.scene", "Log('second')"}},
         {"a.scene"},
         {"first", "added table"}},
        {"an add and a remove in one frame: the scene opens and closes again",
         {},
         {{'r', "a.scene", ""}, {'a', "a.scene", "Log('a')"}},
         {},
         {"a", "added table"}},
        {"adding an open scene runs its script and the hook again",
         {"a.scene"},
         {{'a', "a.scene", "Log('again')"}},
         {"a.scene"},
         {"again", "added table"}},
        {"a switch closes every open scene; its pre-open hook runs at the request",
         {"a.scene", "b.scene"},
         {{'o', "c.scene", "Log('c')"}},
         {"c.scene"},
         {"pre c.scene", "c", "opened table"}},
        {"a later switch in the same frame replaces the earlier one",
         {},
         {{'o', "a.scene", "Log('a')"}, {'o', "b.scene", "Log('b')"}},
         {"b.scene"},
         {"pre a.scene", "pre b.scene", "b", "opened table"}},
        {"a switch and an add in one frame: the switch first",
         {"c.scene"},
         {{'a', "b.scene", "Log('b')"}, {'o', "a.scene", "Log('a')"}},
         {"a.scene", "b.scene"},
         {"pre a.scene", "a", "opened table", "b", "added table"}},
        {"a removal of a scene that is not open is ignored",
         {"a.scene"},
         {{'r', "b.scene", ""}},
         {"a.scene"},
         {}},
        {"a switch to a scene that cannot be had opens nothing, and nothing stays open",
         {"a.scene"},
         {{'o', "missing.scene", "Log('x')"}},
         {},
         {"pre missing.scene"}},
        {"an add of a scene that cannot be had is skipped silently",
         {"a.scene"},
         {{'a', "missing.scene", "Log('x')"}, {'a', "b.scene", ""}},
         {"a.scene", "b.scene"},
         {"added table"}},
    };
    for (const Case& c : cases) {
        for (const std::string& name : c.openBefore)
            Named(name)->Open();
        TakeLog();
        for (const Request& request : c.requests)
            Queue(request);
        Scene::UpdateAll();
        EXPECT_EQ(OpenSceneNames(), c.openAfter) << c.what;
        EXPECT_EQ(TakeLog(), c.log) << c.what;
        EXPECT_TRUE(Scene::GetPendingSwitchName().empty()) << c.what;
        EXPECT_TRUE(Scene::GetPendingAdds().IsEmpty()) << c.what;
        EXPECT_TRUE(Scene::GetPendingRemoves().IsEmpty()) << c.what;
        Scene::RemoveAll();
    }
}

// Opening runs scripts: without a script state the switch and the adds wait, while removals go on.
TEST_F(SceneRequestsTest, SwitchAndAddsWaitForTheScriptHost) {
    Named("c.scene")->Open();
    Queue({'a', "a.scene", "Log('a')"});
    Queue({'o', "b.scene", "Log('b')"});
    Queue({'r', "c.scene", ""});
    Scene::UpdateAll();
    EXPECT_TRUE(OpenSceneNames().empty());
    EXPECT_EQ(Scene::GetPendingSwitchName(), String("b.scene"));
    EXPECT_EQ(Scene::GetPendingAdds().GetSize(), 1);

    StartScripts(kHookScripts);
    Scene::UpdateAll();
    EXPECT_EQ(OpenSceneNames(), (std::vector<std::string>{"b.scene", "a.scene"}));
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"b", "opened table", "a", "added table"}));
}

int LuaQueueAdd(lua_State* L) {
    Scene::Add(String(lua_tostring(L, 1)), String(lua_tostring(L, 2)));
    return 0;
}

// A scene added by the script of an add opens in the same step instead of being dropped with the
// requests that were carried out.
TEST_F(SceneRequestsTest, AnAddQueuedDuringTheAddsOpensInTheSameStep) {
    StartScripts(R"(
function EngineOnSceneAddFinished(scene) Log("added") end
)");
    lua_register(ScriptManager::GetState(), "QueueAdd", &LuaQueueAdd);
    Queue({'a', "a.scene", "QueueAdd('b.scene', 'Log(\"b\")')"});
    Scene::UpdateAll();
    EXPECT_EQ(OpenSceneNames(), (std::vector<std::string>{"a.scene", "b.scene"}));
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"added", "b", "added"}));
    EXPECT_TRUE(Scene::GetPendingAdds().IsEmpty());
}

// "CloseAndUnload(name)": every scene closed, then the named scene's cache entry unloaded (what a script
// does with SceneRemoveAll and Unload); logs whether the unload happened.
int LuaCloseAndUnload(lua_State* L) {
    Scene::RemoveAll();
    HandleObjectInfo* const entry = ObjCacheManager::Get()->FindObject(String(lua_tostring(L, 1)));
    SceneTest::Log().push_back(entry->Unload() ? "unloaded" : "kept");
    return 0;
}

// The open-finished hook may close the new scene and unload it: the switch then ends without touching
// the scene that is gone (it would preload freed memory).
TEST_F(SceneRequestsTest, AnOpenFinishedHookMayUnloadTheNewScene) {
    StartScripts(R"(
function EngineOnSceneOpenFinished(scene) CloseAndUnload("b.scene") end
)");
    lua_register(ScriptManager::GetState(), "CloseAndUnload", &LuaCloseAndUnload);
    std::vector<std::string> seen;
    static std::vector<std::string>* sSeen = nullptr;
    sSeen = &seen;
    gSceneHooks.mSceneSwitched.Add([] { sSeen->push_back("switched"); });
    Queue({'o', "b.scene", ""});
    Scene::UpdateAll();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"unloaded"}));
    EXPECT_TRUE(OpenSceneNames().empty());
    EXPECT_EQ(mCache.FindObject(String("b.scene"))->mpObject, nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{"switched"}));
}

// An agent's set-up script may close the scene that is opening and unload it (a switch's new scene, or
// an added one): the opening then ends without touching the scene that is gone (it gave the freed scene
// its default light group, and an add preloaded it). The finished hooks still run.
TEST_F(SceneRequestsTest, ASetUpScriptMayUnloadTheOpeningScene) {
    StartScripts(R"(
function OnSetupAgent(agent) CloseAndUnload(target) end
function EngineOnSceneOpenFinished(scene) Log("opened") end
function EngineOnSceneAddFinished(scene) Log("added") end
)");
    lua_register(ScriptManager::GetState(), "CloseAndUnload", &LuaCloseAndUnload);
    ScriptManager::AddAgentSetupCallback(ScriptManager::RefGlobalFunction(String("OnSetupAgent")));
    // Both looked up now: the scenes list keeps the pointer of a scene once it is unloaded.
    const struct {
        Request request;
        const char* hook;
        Scene* scene;
    } cases[] = {{{'o', "b.scene", ""}, "opened", Named("b.scene")},
                 {{'a', "c.scene", ""}, "added", Named("c.scene")}};
    for (const auto& c : cases) {
        c.scene->AddAgent(String("guard"), Handle<PropertySet>());
        ScriptManager::RunString(String((std::string("target = '") + c.request.mScene + "'").c_str()));
        Queue(c.request);
        Scene::UpdateAll();
        EXPECT_EQ(TakeLog(), (std::vector<std::string>{"unloaded", c.hook}));
        EXPECT_TRUE(OpenSceneNames().empty()) << c.hook;
        EXPECT_EQ(mCache.FindObject(String(c.request.mScene))->mpObject, nullptr) << c.hook;
    }
}

// A destroy callback's script may close every scene and ask to unload the scene of the agent going (as
// "SceneRemoveAll" and "Unload" do), whether the agent was queued for the scene step or deleted at once:
// the scene stays loaded until its walk is over (it was freed under it, with the queue and the open
// scenes still to walk), and the queued lamp after the guard goes too.
TEST_F(SceneRequestsTest, ADestroyCallbackCannotUnloadTheSceneItRunsIn) {
    StartScripts();
    lua_register(ScriptManager::GetState(), "CloseAndUnload", &LuaCloseAndUnload);
    constexpr SceneHookList<Agent&>::Hook kUnload = [](Agent& agent) {
        if (agent.GetName() == String("guard"))
            ScriptManager::RunString(String("CloseAndUnload('a.scene')"));
    };
    gSceneHooks.mAgentDestroyed.Add(kUnload);
    Scene* const scene = Named("a.scene");
    for (const bool queued : {true, false}) {
        scene->AddAgent(String("guard"), Handle<PropertySet>());
        scene->AddAgent(String("lamp"), Handle<PropertySet>());
        scene->Open();
        Named("b.scene")->Open();
        if (queued) {
            scene->DestroyAgent(scene->FindAgentInfo(Symbol("guard"))->mpAgent);
            scene->DestroyAgent(scene->FindAgentInfo(Symbol("lamp"))->mpAgent);
            Scene::UpdateAll();
        } else {
            scene->DeleteAgent(Symbol("guard"));
        }
        EXPECT_EQ(TakeLog(), std::vector<std::string>{"kept"}) << queued;
        EXPECT_TRUE(OpenSceneNames().empty()) << queued;
        EXPECT_EQ(mCache.FindObject(String("a.scene"))->mpObject, scene) << queued;
        EXPECT_EQ(Agent::FindAgent(Symbol("lamp")), nullptr) << queued;
        EXPECT_EQ(scene->FindAgentInfo(Symbol("guard")), nullptr) << queued;
    }
    gSceneHooks.mAgentDestroyed.Remove(kUnload);
}

// A switch resets before the old scenes close, starts a new frame for the cache's use stamps, and tells
// the switched hooks once the new scene is open.
TEST_F(SceneRequestsTest, SwitchResetsAndTellsTheHooks) {
    StartScripts();
    static std::vector<std::string> sSeen;
    sSeen.clear();
    gSceneHooks.mReset.Add([] { sSeen.push_back("reset with " + OpenSceneNames().front() + " open"); });
    gSceneHooks.mSceneSwitched.Add([] { sSeen.push_back("switched to " + OpenSceneNames().front()); });
    Named("a.scene")->Open();
    const int32_t frame = GetFrameCounter();
    Queue({'o', "b.scene", ""});
    Scene::UpdateAll();
    EXPECT_EQ(sSeen, (std::vector<std::string>{"reset with a.scene open", "switched to b.scene"}));
    EXPECT_EQ(GetFrameCounter(), frame + 1);
    Queue({'a', "c.scene", ""});
    Scene::UpdateAll();
    EXPECT_EQ(sSeen.size(), 2u) << "an add is no switch";
    EXPECT_EQ(GetFrameCounter(), frame + 1);
}

// Open scenes lie in ascending render priority; equal priorities keep the order of opening, and a
// change of priority moves an open scene behind the scenes of its new priority.
TEST_F(SceneRequestsTest, OpenScenesFollowRenderPriority) {
    Scene* const a = Named("a.scene");
    Scene* const b = Named("b.scene");
    Scene* const c = Named("c.scene");
    a->Open();
    b->Open();
    c->SetRenderPriority(-1);
    EXPECT_EQ(OpenSceneNames(), (std::vector<std::string>{"a.scene", "b.scene"}))
        << "a scene that is not open only stores its priority";
    c->Open();
    EXPECT_EQ(OpenSceneNames(), (std::vector<std::string>{"c.scene", "a.scene", "b.scene"}));
    a->SetRenderPriority(5);
    EXPECT_EQ(OpenSceneNames(), (std::vector<std::string>{"c.scene", "b.scene", "a.scene"}));
    b->SetRenderPriority(5);
    EXPECT_EQ(OpenSceneNames(), (std::vector<std::string>{"c.scene", "a.scene", "b.scene"}));
    Scene* const d = MakeScene("d.scene");
    d->SetRenderPriority(5);
    d->Open();
    EXPECT_EQ(OpenSceneNames(), (std::vector<std::string>{"c.scene", "a.scene", "b.scene", "d.scene"}));
}

// The bottom scene is the first that is not hidden; the first scene's name is given while any open
// scene is visible, even when that first scene is hidden. Names match ignoring case.
TEST_F(SceneRequestsTest, BottomSceneAndNameQueries) {
    EXPECT_EQ(Scene::GetBottomScene(), nullptr);
    EXPECT_EQ(Scene::GetFirstSceneName(), String());
    Scene* const a = Named("a.scene");
    Scene* const b = Named("b.scene");
    a->Open();
    b->Open();
    a->SetHidden(true);
    EXPECT_EQ(Scene::GetBottomScene(), b);
    EXPECT_EQ(Scene::GetFirstSceneName(), String("a.scene"));
    b->SetHidden(true);
    EXPECT_EQ(Scene::GetBottomScene(), nullptr);
    EXPECT_EQ(Scene::GetFirstSceneName(), String());
    EXPECT_TRUE(Scene::IsActive(String("B.Scene")));
    EXPECT_FALSE(Scene::IsActive(String("c.scene")));
    EXPECT_EQ(Scene::FindScene(Symbol("A.SCENE")), a);
    EXPECT_EQ(Scene::FindScene(Symbol("c.scene")), nullptr);
}

// The pre-open hook hears the requested name at once; without the function nothing is called.
TEST_F(SceneRequestsTest, PreOpenHookRunsAtTheRequest) {
    StartScripts();
    Queue({'o', "a.scene", ""});
    EXPECT_TRUE(TakeLog().empty());
    Eval("function EngineOnScenePreOpen(name) Log('pre ' .. name) end");
    Queue({'o', "b.scene", ""});
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"pre b.scene"}));
    Scene::UpdateAll();
}

} // namespace
} // namespace cvtest
