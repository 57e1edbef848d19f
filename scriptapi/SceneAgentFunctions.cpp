// The script functions of a scene's agent records: adding and deleting them, their start transform,
// capturing and restoring agents' state, their scene property sets, and the scene's agent lists.
#include <algorithm>

#include "foundation/ContainersFwd.h"
#include "foundation/DCArray.h"
#include "foundation/Quaternion.h"
#include "foundation/Set.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "foundation/Transform.h"
#include "foundation/Vector.h"
#include "object/PropertySet.h"
#include "scene/Agent.h"
#include "scene/AgentKeys.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/nav/Selectable.h"
#include "script/ScriptFunctionList.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptAgentArg.h"
#include "scriptapi/ScriptApiSupport.h"

namespace {

// The record argument 2 names in the scene: a name (the agent need not exist) or an agent.
Scene::AgentInfo* AgentInfoArg(lua_State* L, Scene* scene) {
    if (!scene)
        return nullptr;
    String name;
    if (ScriptArgText(L, 2, name))
        return scene->FindAgentInfo(Symbol(name));
    Agent* const agent = ScriptArgToAgent(L, 2);
    return agent ? scene->FindAgentInfo(agent->GetNameSymbol()) : nullptr;
}

// The record named by argument 2 (a name only); null when argument 2 is no text.
Scene::AgentInfo* NamedAgentInfoArg(lua_State* L, Scene* scene) {
    String name;
    return scene && ScriptArgText(L, 2, name) ? scene->FindAgentInfo(Symbol(name)) : nullptr;
}

// Records both parts for any number but 1 and 2 (truncated), and without one.
int luaSceneCaptureAgentInfo(lua_State* L) {
    const int argc = lua_gettop(L);
    lua_checkstack(L, kScriptResultSlots);
    Scene* const scene = ScriptArgToScene(L, 1);
    Agent* const agent = ScriptArgToAgent(L, 2);
    int32_t what = int32_t(Scene::eAgentState_All);
    if (argc >= 3)
        ScriptNumberToInt(float(lua_tonumber(L, 3)), what);
    lua_settop(L, 0);
    // Only the two single parts pass through: a script never reaches the other sets' bits.
    const bool single =
        what == int32_t(Scene::eAgentState_Transform) || what == int32_t(Scene::eAgentState_Visibility);
    if (scene && agent)
        scene->UpdateAgentInfo(agent, single ? uint32_t(what) : Scene::eAgentState_All);
    return 0;
}

int luaSceneAddAgent(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    Scene* const scene = ScriptArgToScene(L, 1);
    String name;
    ScriptArgText(L, 2, name);
    const ScriptPropertySetArg props(L, 3);
    lua_settop(L, 0);
    if (scene && props.Get())
        scene->AddAgent(name, props.GetHandle());
    return 0;
}

int luaSceneSetAgentStartPosition(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    Scene::AgentInfo* const info = NamedAgentInfoArg(L, ScriptArgToScene(L, 1));
    const Vector3 position(float(lua_tonumber(L, 3)), float(lua_tonumber(L, 4)), float(lua_tonumber(L, 5)));
    lua_settop(L, 0);
    if (info)
        info->mAgentSceneProps.SetKeyValue(kSceneKeyStartPosition, position);
    return 0;
}

// Stored as given, not normalised.
int luaSceneSetAgentStartQuaternion(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    Scene::AgentInfo* const info = NamedAgentInfoArg(L, ScriptArgToScene(L, 1));
    const Quaternion rotation(float(lua_tonumber(L, 3)), float(lua_tonumber(L, 4)), float(lua_tonumber(L, 5)),
                              float(lua_tonumber(L, 6)));
    lua_settop(L, 0);
    if (info)
        info->mAgentSceneProps.SetKeyValue(kSceneKeyStartQuaterion, rotation);
    return 0;
}

int luaSceneDeleteAgent(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    Scene* const scene = ScriptArgToScene(L, 1);
    String name;
    const bool named = ScriptArgText(L, 2, name);
    lua_settop(L, 0);
    if (scene && named)
        scene->DeleteAgent(Symbol(name));
    return 0;
}

int luaSceneRestoreAllAgents(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    Scene* const scene = ScriptArgToScene(L, 1);
    lua_settop(L, 0);
    if (scene)
        scene->RestoreAllAgents(Scene::eAgentState_All);
    return 0;
}

// The record's scene property set as a resource object: the set's own cache entry, the same object for
// every call. A new nameless entry per call would outlive the set once the scene lets go of the record
// (the set clears only its own entry when it goes), and the object would then point at freed memory.
int luaSceneGetAgentSceneProps(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    Scene::AgentInfo* const info = AgentInfoArg(L, ScriptArgToScene(L, 1));
    lua_settop(L, 0);
    if (!info)
        return ScriptReturnNil(L);
    ScriptPushHandleObject(L, info->mAgentSceneProps.GetHandle());
    return 1;
}

// Pushes a new table of the texts at 1, 2, 3 ...
void PushTextTable(lua_State* L, const DCArray<String>& texts) {
    lua_createtable(L, texts.GetSize(), 0);
    const int table = lua_gettop(L);
    for (int i = 0; i < texts.GetSize(); ++i) {
        lua_pushstring(L, texts[i].c_str());
        lua_rawseti(L, table, i + 1);
    }
}

// The names of the record's base sets (its scene set's own parents), in byte order.
int luaSceneGetAgentScenePropNames(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    Scene::AgentInfo* const info = AgentInfoArg(L, ScriptArgToScene(L, 1));
    lua_settop(L, 0);
    if (!info)
        return ScriptReturnNil(L);
    DCArray<Handle<PropertySet>> parents;
    info->mAgentSceneProps.GetParents(parents, false);
    DCArray<String> names;
    for (const Handle<PropertySet>& parent : parents)
        names.PushBack(parent.GetObjectName());
    std::sort(names.begin(), names.end());
    PushTextTable(L, names);
    return 1;
}

// Every record's name once, in byte order; nothing without a scene.
int luaSceneGetAgentNames(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    Scene* const scene = ScriptArgToScene(L, 1);
    lua_settop(L, 0);
    if (!scene)
        return 0;
    Set<String> names;
    scene->GetAgentNames(names);
    DCArray<String> sorted;
    for (const String& name : names)
        sorted.PushBack(name);
    PushTextTable(L, sorted);
    return 1;
}

// The records' agents, in the records' order.
int luaSceneGetAgents(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    Scene* const scene = ScriptArgToScene(L, 1);
    lua_settop(L, 0);
    lua_newtable(L);
    if (!scene)
        return 1;
    int key = 0;
    for (Scene::AgentInfo* info = scene->GetAgentList().GetHead(); info;
         info = Scene::AgentList::GetNext(info))
        if (info->mpAgent) {
            ScriptPushAgent(L, info->mpAgent);
            lua_rawseti(L, 1, ++key);
        }
    return 1;
}

// The game-selectable agents of the scene in list order; with a camera agent (InCamera), only those not
// hidden whose box that agent's camera sees.
int SelectableAgents(lua_State* L, bool inCamera) {
    Scene* const scene = ScriptArgToScene(L, 1);
    Camera* camera = nullptr;
    if (inCamera) {
        Agent* const cameraAgent = ScriptArgToAgent(L, 2);
        Node* const node = cameraAgent ? cameraAgent->GetNode() : nullptr;
        camera = node ? node->GetObjData<Camera>(Symbol(), false) : nullptr;
    }
    lua_settop(L, 0);
    lua_newtable(L);
    if (!scene || (inCamera && !camera))
        return 1;
    int key = 0;
    for (Selectable* entry = Selectable::GetList().GetHead(); entry;
         entry = Selectable::SelectableList::GetNext(entry)) {
        Agent* const agent = entry->GetAgent();
        if (!entry->IsGameSelectable() || !agent || agent->GetScene() != scene)
            continue;
        if (inCamera && (agent->IsHidden() ||
                         !camera->IsBoundingBoxVisible(entry->GetBoundingBox(), entry->GetWorldTransform(),
                                                       Vector3(1.0f, 1.0f, 1.0f))))
            continue;
        ScriptPushAgent(L, agent);
        lua_rawseti(L, 1, ++key);
    }
    return 1;
}

int luaSceneGetSelectableAgents(lua_State* L) {
    return SelectableAgents(L, false);
}

int luaSceneGetSelectableAgentsInCamera(lua_State* L) {
    return SelectableAgents(L, true);
}

} // namespace

CV_SCRIPT_FUNCTION(Scenes, SceneCaptureAgentInfo, &luaSceneCaptureAgentInfo);
CV_SCRIPT_FUNCTION(Scenes, SceneAddAgent, &luaSceneAddAgent);
CV_SCRIPT_FUNCTION(Scenes, SceneSetAgentStartPosition, &luaSceneSetAgentStartPosition);
CV_SCRIPT_FUNCTION(Scenes, SceneSetAgentStartQuaternion, &luaSceneSetAgentStartQuaternion);
CV_SCRIPT_FUNCTION(Scenes, SceneDeleteAgent, &luaSceneDeleteAgent);
CV_SCRIPT_FUNCTION(Scenes, SceneRestoreAllAgents, &luaSceneRestoreAllAgents);
CV_SCRIPT_FUNCTION(Scenes, SceneGetAgentSceneProps, &luaSceneGetAgentSceneProps);
CV_SCRIPT_FUNCTION(Scenes, SceneGetAgentScenePropNames, &luaSceneGetAgentScenePropNames);
CV_SCRIPT_FUNCTION(Scenes, SceneGetAgentNames, &luaSceneGetAgentNames);
CV_SCRIPT_FUNCTION(Scenes, SceneGetAgents, &luaSceneGetAgents);
CV_SCRIPT_FUNCTION(Scenes, SceneGetSelectableAgents, &luaSceneGetSelectableAgents);
CV_SCRIPT_FUNCTION(Scenes, SceneGetSelectableAgentsInCamera, &luaSceneGetSelectableAgentsInCamera);
