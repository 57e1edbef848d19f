// The scene tests' game: cache, scenes by name, named sets, scripts that log.
#include "tests/scene/SceneTestSupport.h"

#include "app/seams/Seams.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaClassDescription.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "scene/AgentKeys.h"
#include "scene/AgentModules.h"
#include "scene/InstallSceneSeams.h"
#include "script/ScriptManager.h"
#include "script/lua/Lua.h"

namespace cvtest {
namespace {

// Lua's Log(text). lua_tostring gives null for a value that is neither string nor number, so
// Log(nil) records "<nil>" instead of building a std::string from null.
int LuaLog(lua_State* L) {
    const char* text = lua_tostring(L, 1);
    SceneTest::Log().emplace_back(text ? text : "<nil>");
    return 0;
}

} // namespace

SceneTest::SceneTest() {
    RegisterMetaClassDescriptions();
    InstallSceneSeams();
    // Copied so that the destructor can drop the hooks a test adds, such as captureless lambdas on
    // mSceneSwitched.
    mSavedHooks = gSceneHooks;
    // The log is a static that outlives the fixture; lines an earlier test left untaken would show
    // up in this test's first TakeLog.
    Log().clear();
}

SceneTest::~SceneTest() {
    // Scenes close first, while the hooks and the cache that holds them are still in place.
    Scene::RemoveAll();
    AgentModules::ReleasePropertySets();
    AgentModules::ResetRegistrations();
    gSceneHooks = mSavedHooks;
    mCache.Shutdown();
    ResetAllSeams();
}

Scene* SceneTest::MakeScene(const std::string& name) {
    Scene* const scene = static_cast<Scene*>(GetMetaClassDescription<Scene>()->New());
    scene->SetName(String(name));
    mCache.AddObject(String(name), scene, GetMetaClassDescription<Scene>());
    return scene;
}

// Reuses the set already held under the name, but still adds the given parents to it. Parents are
// made by recursion, so a missing one starts as an empty set.
Handle<PropertySet> SceneTest::MakeSet(const std::string& name, const std::vector<std::string>& parents) {
    HandleObjectInfo* record = mCache.FindObject(String(name));
    if (!record->mpObject)
        record = mCache.AddObject(String(name), new PropertySet(), GetMetaClassDescription<PropertySet>());
    const Handle<PropertySet> handle(record);
    for (const std::string& parent : parents)
        handle.GetObject()->AddParent(MakeSet(parent));
    return handle;
}

PropertySet* SceneTest::MakeModuleSet(const std::string& name) {
    if (!mCache.ExistObject(String(name)))
        return MakeSet(name).GetObject();
    HandleObjectInfo* const record = mCache.FindObject(String(name));
    if (!record->mpObject)
        record->SetObject(new PropertySet);
    return static_cast<PropertySet*>(record->mpObject);
}

void SceneTest::StartScripts(const std::string& code) {
    ScriptManager::Initialize();
    lua_State* const L = ScriptManager::GetState();
    // Registered before the code runs, so its top level may already call Log.
    lua_register(L, "Log", &LuaLog);
    if (!code.empty()) {
        const std::string result = Eval(code);
        // rfind from position 0 matches only a result that begins with "error".
        EXPECT_EQ(result.rfind("error", 0), std::string::npos) << result;
    }
}

std::vector<std::string> SceneTest::OpenSceneNames() {
    std::vector<std::string> names;
    for (Scene* scene = Scene::GetOpenScenes().GetHead(); scene; scene = Scene::OpenSceneList::GetNext(scene))
        names.push_back(scene->GetName().StdString());
    return names;
}

std::vector<std::string>& SceneTest::Log() {
    static std::vector<std::string> log;
    return log;
}

std::vector<std::string> SceneTest::TakeLog() {
    std::vector<std::string> taken;
    // The swap empties the shared log, so each call returns only the lines since the last one.
    taken.swap(Log());
    return taken;
}

std::string SceneTest::KeyText(Agent& agent, const char* key) {
    PropertySet* const set = agent.GetAgentProps().GetObject();
    String value;
    if (!set || !set->GetKeyValue(Symbol(key), value, true))
        return "<none>";
    return value.StdString();
}

void DeleteDoomedWhenShown(Agent& agent, bool hidden) {
    if (!hidden && agent.GetName() == String("doomed"))
        agent.GetScene()->DeleteAgent(agent.GetNameSymbol());
}

} // namespace cvtest
