// The script functions of an agent's settings: its five kinds of property sets, single keys read, tested
// and written, groups of keys copied in or removed, the playback controllers that play on it, and a few
// render settings of its mesh (lighting groups, alpha, the skeleton's bindings).
#include <climits>
#include <vector>

#include "anim/AnimationManager.h"
#include "anim/PlaybackController.h"
#include "anim/Skeleton.h"
#include "anim/SkeletonInstance.h"
#include "foundation/Map.h"
#include "foundation/Set.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "object/MetaContainers.h"
#include "object/PropertySet.h"
#include "render/D3DMesh.h"
#include "render/objects/RenderObject_Mesh.h"
#include "scene/Agent.h"
#include "script/ScriptFunctionList.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptProperties.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptAgentArg.h"
#include "scriptapi/ScriptApiSupport.h"
#include "scriptapi/ScriptControllerArg.h"

namespace {

constexpr const char* kKeyRenderLightingGroups = "Render Lighting Groups";
// The answer for "no controller plays on the agent".
constexpr int32_t kNoControllerPriority = INT32_MIN;

// ---- the agent's sets ----

template <Handle<PropertySet> (*kSetOf)(Agent&)> int luaAgentGetSet(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    if (!agent)
        return ScriptReturnNil(L);
    const Handle<PropertySet> set = kSetOf(*agent);
    lua_settop(L, 0);
    ScriptPushPropertySetHandle(L, set);
    return 1;
}

Handle<PropertySet> AgentSet(Agent& agent) {
    return agent.GetAgentProps();
}
Handle<PropertySet> TransientSet(Agent& agent) {
    return agent.GetTransientProps();
}
Handle<PropertySet> RuntimeSet(Agent& agent) {
    return agent.GetRuntimeProps();
}
Handle<PropertySet> SceneSet(Agent& agent) {
    return agent.GetSceneProps();
}

// One result per class set, from the last in the set's order to the first.
int luaAgentGetClassProperties(lua_State* L) {
    const Agent* const agent = ScriptArgToAgent(L, 1);
    if (!agent)
        return ScriptReturnNil(L);
    Set<Handle<PropertySet>> classes;
    agent->GetClassProperties(classes);
    std::vector<Handle<PropertySet>> ordered(classes.begin(), classes.end());
    lua_settop(L, 0);
    lua_checkstack(L, static_cast<int>(ordered.size()) + 1);
    for (auto it = ordered.rbegin(); it != ordered.rend(); ++it)
        ScriptPushPropertySetHandle(L, *it);
    return static_cast<int>(ordered.size());
}

// ---- single keys ----

// Whether the agent set holds the key itself: its writes land in the set it redirects to, so its own keys
// are that set's (RemoveKey without removing asks exactly that).
bool HoldsOwnKey(PropertySet& agentProps, const Symbol& key) {
    return agentProps.RemoveKey(key, false);
}

// The key's value, parents searched unless the third argument is false.
int luaAgentGetProperty(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    const Symbol key(ScriptArgToText(L, 2));
    const bool withParents = ScriptArgToOptionalBool(L, 3, true);
    const Handle<PropertySet> set = agent ? agent->GetAgentProps() : Handle<PropertySet>();
    PropertySet* const props = set.GetObject();
    if (!props || !(withParents ? props->ExistKey(key, true) : HoldsOwnKey(*props, key)))
        return ScriptReturnNil(L);
    lua_settop(L, 0);
    ScriptPushPropertyOnHandle(L, set, key, false);
    return 1;
}

int luaAgentHasProperty(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    const Symbol key(ScriptArgToText(L, 2));
    PropertySet* const props = agent ? agent->GetAgentProps().GetObject() : nullptr;
    return ScriptReturnBool(L, props && props->ExistKey(key, true));
}

// Argument 3 is stored converted by the key's type.
template <Handle<PropertySet> (*kSetOf)(Agent&)> int luaAgentSetKey(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    if (agent)
        ScriptSetPropertyOnHandle(L, kSetOf(*agent), Symbol(ScriptArgToText(L, 2)), 3);
    return ScriptReturnNothing(L);
}

// ---- groups of keys ----

// The key names of the set and all its parents.
Set<Symbol> KeysOf(PropertySet& set) {
    Set<Symbol> keys;
    set.GetKeys(keys, true);
    return keys;
}

// Argument 3 is read only when exactly three arguments are given; else the group is argument 2 again.
int GroupIndex(lua_State* L) {
    return lua_gettop(L) == 3 ? 3 : 2;
}

enum class GroupAction { eRemove, eImport };

// A (argument 2) gives the values, B the key names. A set that is no parent of A (A itself included) is
// reported and the call goes on; the agent's own set as A is reported and changes nothing.
template <GroupAction kAction> int luaAgentKeyGroup(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    const ScriptPropertySetArg values(L, 2);
    const ScriptPropertySetArg group(L, GroupIndex(L));
    lua_settop(L, 0);
    const Handle<PropertySet> own = agent ? agent->GetAgentProps() : Handle<PropertySet>();
    PropertySet* const target = own.GetObject();
    PropertySet* const a = values.Get();
    PropertySet* const b = group.Get();
    if (!target || !a || !b)
        return ScriptReturnNothing(L);
    if (a == b || !a->IsMyParent(group.GetHandle(), true))
        ScriptFunctionFailed("the key set is not a parent of the value set");
    const Set<Symbol> keys = KeysOf(*b);
    if (a == target) {
        ScriptFunctionFailed("the value set is the agent's own set");
        return ScriptReturnNothing(L);
    }
    for (const Symbol& key : keys) {
        void* const value = a->GetKeyValuePtr(key, true);
        if (!value)
            continue;
        if (kAction == GroupAction::eRemove) {
            target->RemoveKey(key);
            continue;
        }
        PropertySet* owner = nullptr;
        if (PropertySet::KeyInfo* const info = target->GetKeyInfo(key, &owner, PropertySet::eLookup_Create))
            info->SetValue(owner, value, a->GetKeyType(key));
    }
    return ScriptReturnNothing(L);
}

// Every key of the key set (the source agent's own set by default) takes the source agent's value.
int luaAgentImportAgentPropertyKeyValues(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    Agent* const source = ScriptArgToAgent(L, 2);
    const bool keySetGiven = lua_gettop(L) == 3;
    const ScriptPropertySetArg keySet(L, 3);
    lua_settop(L, 0);
    const Handle<PropertySet> own = agent ? agent->GetAgentProps() : Handle<PropertySet>();
    const Handle<PropertySet> from = source ? source->GetAgentProps() : Handle<PropertySet>();
    PropertySet* const target = own.GetObject();
    PropertySet* const values = from.GetObject();
    PropertySet* const keys = keySetGiven ? keySet.Get() : values;
    if (!target || !values || !keys)
        return ScriptReturnNothing(L);
    for (const Symbol& key : KeysOf(*keys)) {
        // A key the source has no value for leaves the agent's key as it is.
        void* const value = values->GetKeyValuePtr(key, true);
        PropertySet* owner = nullptr;
        PropertySet::KeyInfo* const info =
            value ? target->GetKeyInfo(key, &owner, PropertySet::eLookup_Create) : nullptr;
        if (info)
            info->SetValue(owner, value, values->GetKeyType(key));
    }
    return ScriptReturnNothing(L);
}

int luaAgentIsParentProperty(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    const ScriptPropertySetArg set(L, 2);
    PropertySet* const props = agent ? agent->GetAgentProps().GetObject() : nullptr;
    return ScriptReturnBool(L, props && set.Get() && props->IsMyParent(set.GetHandle(), true));
}

// ---- controllers ----

int luaAgentGetControllers(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    if (!agent)
        return ScriptReturnNil(L);
    const AnimationManager* const manager = AnimationManager::Get(*agent, false);
    std::vector<PlaybackController*> controllers;
    if (manager)
        for (const Ptr<PlaybackController>& controller : manager->mpControllers)
            controllers.push_back(controller.get());
    lua_settop(L, 0);
    lua_createtable(L, static_cast<int>(controllers.size()), 0);
    int key = 1;
    for (PlaybackController* const controller : controllers) {
        ScriptPushController(L, controller);
        lua_rawseti(L, -2, key++);
    }
    return 1;
}

int luaAgentGetPriorityOfHighestPriorityContoller(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    if (!agent)
        return ScriptReturnNil(L);
    int32_t highest = kNoControllerPriority;
    if (const AnimationManager* const manager = AnimationManager::Get(*agent, false))
        for (const Ptr<PlaybackController>& controller : manager->mpControllers)
            if (controller && controller->GetPriority() > highest)
                highest = controller->GetPriority();
    lua_settop(L, 0);
    lua_pushnumber(L, highest);
    return 1;
}

// ---- render settings ----

// Every texture of the inherited lighting-group map goes to the named group, in the agent's own key.
int luaAgentSetLightingForAllTextures(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    const Symbol group(ScriptArgToText(L, 2));
    lua_settop(L, 0);
    PropertySet* const props = agent ? agent->GetAgentProps().GetObject() : nullptr;
    const Symbol key(kKeyRenderLightingGroups);
    Map<Symbol, Symbol> groups;
    if (!props || !props->ExistKey(key, true) || !props->GetSymbolMapValue(key, groups, true))
        return ScriptReturnNothing(L);
    for (auto& entry : groups)
        entry.second = group;
    props->SetKeyValue(key, groups);
    return ScriptReturnNothing(L);
}

int luaAgentHasAlphaBlendedTexture(lua_State* L) {
    const Agent* const agent = ScriptArgToAgent(L, 1);
    const RenderObject_Mesh* const mesh = agent ? RenderObject_Mesh::FindForAgent(*agent) : nullptr;
    if (!mesh)
        return ScriptReturnBool(L, false);
    if (mesh->IsForceAsAlpha())
        return ScriptReturnBool(L, true);
    const Handle<D3DMesh> base = mesh->GetD3DMesh();
    const D3DMesh* const d3dMesh = base.GetObject();
    bool alpha = false;
    if (d3dMesh)
        for (const D3DMesh::TriangleSet& set : d3dMesh->mTriangleSets)
            alpha = alpha || set.mAlphaMode == eBlendModeAlpha;
    return ScriptReturnBool(L, alpha);
}

// The skeleton instance's bones take the skeleton's rest data; the mesh rebuilds its bindings by being
// set to no mesh and back.
int luaAgentResetSkeletonHomogenousInfo(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    const Handle<Skeleton> skeleton = ScriptArgToHandle<Skeleton>(L, 2);
    lua_settop(L, 0);
    if (!agent || !skeleton.GetObject())
        return ScriptReturnNothing(L);
    if (SkeletonInstance* const instance = SkeletonInstance::FindForAgent(agent))
        instance->ResetHomogenousInfo(skeleton);
    if (RenderObject_Mesh* const mesh = RenderObject_Mesh::FindForAgent(*agent)) {
        const Handle<D3DMesh> base = mesh->GetD3DMesh();
        mesh->SetD3DMesh(Handle<D3DMesh>());
        mesh->SetD3DMesh(base);
    }
    return ScriptReturnNothing(L);
}

} // namespace

CV_SCRIPT_FUNCTION(Agents, AgentGetProperties, &luaAgentGetSet<&AgentSet>);
CV_SCRIPT_FUNCTION(Agents, AgentGetTransientProperties, &luaAgentGetSet<&TransientSet>);
CV_SCRIPT_FUNCTION(Agents, AgentGetRuntimeProperties, &luaAgentGetSet<&RuntimeSet>);
CV_SCRIPT_FUNCTION(Agents, AgentGetSceneProperties, &luaAgentGetSet<&SceneSet>);
CV_SCRIPT_FUNCTION(Agents, AgentGetClassProperties, &luaAgentGetClassProperties);
CV_SCRIPT_FUNCTION(Agents, AgentGetProperty, &luaAgentGetProperty);
CV_SCRIPT_FUNCTION(Agents, AgentHasProperty, &luaAgentHasProperty);
CV_SCRIPT_FUNCTION(Agents, AgentSetProperty, &luaAgentSetKey<&AgentSet>);
CV_SCRIPT_FUNCTION(Agents, AgentSetSceneProperty, &luaAgentSetKey<&SceneSet>);
CV_SCRIPT_FUNCTION(Agents, AgentRemovePropertyKeyValues, &luaAgentKeyGroup<GroupAction::eRemove>);
CV_SCRIPT_FUNCTION(Agents, AgentImportPropertyKeyValues, &luaAgentKeyGroup<GroupAction::eImport>);
CV_SCRIPT_FUNCTION(Agents, AgentImportAgentPropertyKeyValues, &luaAgentImportAgentPropertyKeyValues);
CV_SCRIPT_FUNCTION(Agents, AgentIsParentProperty, &luaAgentIsParentProperty);
CV_SCRIPT_FUNCTION(Agents, AgentGetControllers, &luaAgentGetControllers);
CV_SCRIPT_FUNCTION(Agents, AgentGetPriorityOfHighestPriorityContoller,
                   &luaAgentGetPriorityOfHighestPriorityContoller);
CV_SCRIPT_FUNCTION(Agents, AgentSetLightingForAllTextures, &luaAgentSetLightingForAllTextures);
CV_SCRIPT_FUNCTION(Agents, AgentHasAlphaBlendedTexture, &luaAgentHasAlphaBlendedTexture);
CV_SCRIPT_FUNCTION(Agents, AgentResetSkeletonHomogenousInfo, &luaAgentResetSkeletonHomogenousInfo);
