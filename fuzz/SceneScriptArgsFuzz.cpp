// Fuzz target: the agent and scene script functions called with arguments of every kind (names in any
// case, unknown names, tables, agents, resource objects, NaN and huge numbers), over an open scene.
#include "foundation/Quaternion.h"
#include "foundation/String.h"
#include "foundation/Vector.h"
#include "fuzz/support/FuzzTarget.h"
#include "fuzz/support/ScriptAgentCheck.h"
#include "fuzz/support/ScriptCallText.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaClassDescription.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "app/seams/Seams.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/SceneHooks.h"
#include "scene/InstallSceneSeams.h"
#include "scene/Scene.h"
#include "script/ScriptHostSeams.h"
#include "script/ScriptManager.h"
#include "script/lua/Lua.h"

#include <string>

namespace {

const char* const kSceneFunctions[] = {
    "AgentCreate",
    "AgentDuplicate",
    "AgentDestroy",
    "AgentFind",
    "AgentExists",
    "AgentIsValid",
    "AgentIsReferenced",
    "AgentGetName",
    "AgentSetName",
    "AgentInsert",
    "AgentRestore",
    "AgentHide",
    "AgentIsHidden",
    "AgentPreLoad",
    "AgentAddOnDestroyCallback",
    "AgentGetScene",
    "AgentGetCamera",
    "AgentEnableMover",
    "SceneOpen",
    "SceneAdd",
    "SceneRemove",
    "ScenePrepareToRender",
    "SceneCaptureAgentInfo",
    "SceneAddReference",
    "SceneAddAgent",
    "SceneSetAgentStartPosition",
    "SceneSetAgentStartQuaternion",
    "SceneDeleteAgent",
    "SceneSetWalkBoxes",
    "SceneHide",
    "SceneIsHidden",
    "SceneGetCamera",
    "SceneGetReferencedScene",
    "SceneGetSceneAgent",
    "SceneFind",
    "SceneIsActive",
    "SceneGetAgentSceneProps",
    "SceneGetAgentScenePropNames",
    "SceneGetBottomScene",
    "SceneGetActiveSceneNames",
    "SceneSetRenderPriority",
    "SceneRestoreAllAgents",
    "SceneGetAgentNames",
    "SceneGetAgents",
    "SceneGetSelectableAgents",
    "SceneGetSelectableAgentsInCamera",
    "SceneAddOnCameraChangeCallback",
    "SceneCreate",
};
const char* const kSceneArguments[] = {
    "nil",
    "'hero'",
    "'HERO'",
    "'street'",
    "'street.scene'",
    "'nobody'",
    "''",
    "'hero.prop'",
    "'../up'",
    "{}",
    "{x = 1, y = 2, z = 3}",
    "0/0",
    "1e38",
    "-1e38",
    "2.5",
    "-2.5",
    "0",
    "1",
    "2",
    "3",
    "true",
    "false",
    "AgentFind('hero')",
    "SceneFind('street')",
    "SceneGetAgentSceneProps('street', 'hero')",
    "function() AgentDestroy('hero') end",
    "string.rep('a', 300)",
};
constexpr size_t kSceneMaxArguments = 8;
constexpr size_t kSceneMaxCalls = 64;

} // namespace

// Whatever the arguments, no script function raises a script error, and the scene steps after the
// calls end cleanly. Each input runs in a game of its own: a new script state, a cache, and the scene
// street.scene open with the agent hero.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    RegisterMetaClassDescriptions();
    ObjCacheManager cache;
    InstallSceneSeams();
    // The engine's order: the script state exists before any scene opens and makes its agents.
    ScriptManager::Initialize();
    Scene* const street = static_cast<Scene*>(GetMetaClassDescription<Scene>()->New());
    street->SetName(String("street.scene"));
    cache.AddObject(String("street.scene"), street, GetMetaClassDescription<Scene>());
    cache.AddObject(String("hero.prop"), new PropertySet(), GetMetaClassDescription<PropertySet>());
    street->Open();
    street->CreateAgent(String("hero"), Handle<PropertySet>(String("hero.prop")), Vector3(), Quaternion(),
                        false);
    lua_State* const L = ScriptManager::GetState();
    RequireScriptAgent(L, "hero");
    const std::string script =
        ScriptCallsOf(data, size, kSceneFunctions, kSceneArguments, kSceneMaxArguments, kSceneMaxCalls);
    if (luaL_loadstring(L, script.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0)
        FuzzFail(lua_tostring(L, -1));
    lua_settop(L, 0);
    Scene::UpdateAll();
    Scene::RemoveAll();
    Scene::UpdateAll();
    ScriptManager::Shutdown();
    AgentModules::ReleasePropertySets();
    AgentModules::ResetRegistrations();
    gSceneHooks = SceneHooks{};
    cache.Shutdown();
    ResetAllSeams();
    gScriptHostSeams = ScriptHostSeams{};
    return 0;
}

// Calls that create, copy, hide, restore and delete agents and ask for scenes.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    out.push_back({0, 2, 5, 7, 1, 3, 5, 1, 1, 11, 3, 1, 20, 20, 26, 2, 3, 1});
    out.push_back({17, 1, 3, 21, 3, 3, 1, 11, 40, 1, 3, 46, 2, 4, 7});
    out.push_back({14, 2, 1, 25, 2, 1, 0, 23, 3, 3, 5, 7, 24, 5, 3, 5, 11, 12, 13});
}
