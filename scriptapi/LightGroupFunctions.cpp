// The light-group and light-map script functions: the groups a light agent belongs to ("Light Groups"),
// a whole mesh given to a light group ("Render Lighting Groups"), and baked light maps swapped for
// others, on the mesh at once or recorded for the mesh render object to apply ("Render LightMap
// Overrides", in the agent's scene set or in the scene resource itself). The render objects and lights
// react to the keys through their own key callbacks; these functions only compute and store the data.
// Missing pieces (no agent, no mesh object, a resource that does not load) end a call quietly. A name or
// prefix argument that is not a string is the empty text (a number too).
#include <cstdio>

#include "foundation/Set.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "object/MetaContainers.h"
#include "object/MetaHandle.h"
#include "object/PropertySet.h"
#include "render/C3Texture.h"
#include "render/D3DMesh.h"
#include "render/RenderMetaTypes.h"
#include "render/objects/RenderObject_Mesh.h"
#include "scene/Agent.h"
#include "scene/Scene.h"
#include "script/ScriptFunctionList.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptManager.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptAgentArg.h"
#include "scriptapi/LightMapName.h"
#include "scriptapi/ScriptApiSupport.h"
#include "scriptapi/ScriptMeshObject.h"

namespace {

const Symbol& LightGroupsKey() {
    static const Symbol key("Light Groups");
    return key;
}
const Symbol& LightingGroupsKey() {
    static const Symbol key("Render Lighting Groups");
    return key;
}
const Symbol& LightMapOverridesKey() {
    static const Symbol key("Render LightMap Overrides");
    return key;
}

// The number ShaderSetLightGroup is given when it reads its third argument.
constexpr int kLightGroupArgsWithSceneChoice = 3;
// Room for "_" and the digits of any int, ".d3dtx" and the terminator.
constexpr size_t kLightMapSuffixSize = 32;

// The agent's mesh render object with its mesh loaded, or null (none is made).
RenderObject_Mesh* LoadedMeshObject(Agent* agent, D3DMesh*& mesh) {
    RenderObject_Mesh* const object = ScriptMeshObjectOf(agent);
    mesh = ScriptLoadedMeshOf(object);
    return mesh ? object : nullptr;
}

// The index of the last light-map entry of the mesh whose texture has exactly that resource name
// (letter case counts); -1 when none has.
int LastLightMapEntry(const D3DMesh& mesh, const String& name) {
    const DCArray<D3DMesh::Texture>& maps = mesh.mTextures[RenderObject_Mesh::kLightMapSlot];
    int found = -1;
    for (int i = 0; i < maps.GetSize(); ++i)
        if (maps[i].mName.GetObjectName() == name)
            found = i;
    return found;
}

// The light-map instance that draws entry `entry` of the object's own mesh: entries of one texture share
// an instance, so the entry's number is looked up, not used as the instance's. Null when there is none.
RenderObject_Mesh::TextureInstance* LightMapInstanceOfEntry(RenderObject_Mesh& object, int entry) {
    object.PrepareToDraw();
    const DCArray<int32_t>& indices =
        object.mBaseMeshInstance.mTextureIndices[RenderObject_Mesh::kLightMapSlot];
    return entry >= 0 && entry < indices.GetSize() ? object.GetLightMapInstance(indices[entry]) : nullptr;
}

// Adds (add) or removes the group in the agent's "Light Groups", storing the set in the agent's own
// scene set only when that changes it. No agent: nothing.
int ChangeLightGroup(lua_State* L, bool add) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    const Symbol group(ScriptArgToStringOnly(L, 2));
    lua_settop(L, 0);
    if (!agent)
        return 0;
    PropertySet* const sceneProps = agent->GetSceneProps().GetObject();
    if (!sceneProps)
        return 0;
    Set<Symbol> groups;
    sceneProps->GetSymbolSetValue(LightGroupsKey(), groups, true);
    const bool present = groups.find(group) != groups.end();
    if (present == add)
        return 0;
    if (add)
        groups.insert(group);
    else
        groups.erase(group);
    sceneProps->SetKeyValue(LightGroupsKey(), groups);
    return 0;
}

int luaLightAddGroup(lua_State* L) {
    return ChangeLightGroup(L, true);
}

int luaLightRemoveGroup(lua_State* L) {
    return ChangeLightGroup(L, false);
}

// (agent, group [, sceneProps]): every diffuse texture of the mesh mapped to the group, in the scene set
// unless exactly three arguments say false (then the runtime set).
int luaShaderSetLightGroup(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    const Symbol group(ScriptArgToStringOnly(L, 2));
    const bool sceneProps = lua_gettop(L) == kLightGroupArgsWithSceneChoice ? lua_toboolean(L, 3) != 0 : true;
    lua_settop(L, 0);
    D3DMesh* mesh = nullptr;
    if (!LoadedMeshObject(agent, mesh))
        return 0;
    PropertySet* const props = (sceneProps ? agent->GetSceneProps() : agent->GetRuntimeProps()).GetObject();
    if (!props)
        return 0;
    Map<Symbol, Symbol> groups;
    props->GetSymbolMapValue(LightingGroupsKey(), groups, true);
    for (const D3DMesh::Texture& texture : mesh->mTextures[RenderObject_Mesh::kDiffuseSlot])
        groups[Symbol(texture.mName.GetObjectName())] = group;
    props->SetKeyValue(LightingGroupsKey(), groups);
    return 0;
}

// Calls visit(old map, new map) for the light maps numbered 0, 1, ... of the two sets, as long as both
// maps of a number load and visit answers true.
template <class Visit>
void ForEachLightMapPair(const String& oldPrefix, const String& newPrefix, Visit&& visit) {
    for (int i = 0;; ++i) {
        const Handle<C3Texture> oldMap(LightMapName(oldPrefix, i));
        const Handle<C3Texture> newMap(LightMapName(newPrefix, i));
        if (!ScriptTextureLoads(oldMap) || !ScriptTextureLoads(newMap) || !visit(oldMap, newMap))
            return;
    }
}

// (scene, agent name, old prefix, new prefix): the pairs stored in the agent's record of the scene
// resource (also when there are none), and the scene saved to its file.
int luaShaderOverrideLightMapTexturesInScene(lua_State* L) {
    const Handle<Scene> scene = ScriptArgToHandle<Scene>(L, 1);
    const Symbol agentName(ScriptArgToStringOnly(L, 2));
    const String oldPrefix = ScriptArgToStringOnly(L, 3);
    const String newPrefix = ScriptArgToStringOnly(L, 4);
    lua_settop(L, 0);
    Scene* const loaded = scene.IsEmpty() ? nullptr : scene.GetObject();
    if (!loaded)
        return 0;
    Scene::AgentInfo* const info = loaded->FindAgentInfo(agentName);
    if (!info)
        return 0;
    Map<String, String> pairs;
    ForEachLightMapPair(oldPrefix, newPrefix,
                        [&](const Handle<C3Texture>& oldMap, const Handle<C3Texture>& newMap) {
                            pairs[oldMap.GetObjectName()] = newMap.GetObjectName();
                            return true;
                        });
    info->mAgentSceneProps.SetKeyValue(LightMapOverridesKey(), pairs);
    scene.SaveObject();
    return 0;
}

// (agent, old prefix, new prefix, store): each light map of the old set the mesh uses (its last entry of
// that name) shows the new set's map at once; with store the pairs go to the agent's scene set too.
int luaShaderOverrideLightMapTextures(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    const String oldPrefix = ScriptArgToStringOnly(L, 2);
    const String newPrefix = ScriptArgToStringOnly(L, 3);
    const bool store = lua_toboolean(L, 4) != 0;
    lua_settop(L, 0);
    D3DMesh* mesh = nullptr;
    RenderObject_Mesh* const object = LoadedMeshObject(agent, mesh);
    if (!object)
        return 0;
    Map<String, String> pairs;
    ForEachLightMapPair(
        oldPrefix, newPrefix, [&](const Handle<C3Texture>& oldMap, const Handle<C3Texture>& newMap) {
            const int entry = LastLightMapEntry(*mesh, oldMap.GetObjectName());
            if (entry < 0)
                return false;
            // The script's hold on the instance stays as it was.
            if (RenderObject_Mesh::TextureInstance* const instance = LightMapInstanceOfEntry(*object, entry))
                instance->SetTexture(newMap);
            if (store)
                pairs[oldMap.GetObjectName()] = newMap.GetObjectName();
            return true;
        });
    if (store)
        if (PropertySet* const sceneProps = agent->GetSceneProps().GetObject())
            sceneProps->SetKeyValue(LightMapOverridesKey(), pairs);
    return 0;
}

// (agent, old texture, new texture): the last light map of the old texture's name shows the new one,
// held by the script against later "Render LightMap Overrides" changes.
int luaShaderOverrideLightMapTexture(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    const Handle<C3Texture> oldMap = ScriptArgToHandle<C3Texture>(L, 2);
    const Handle<C3Texture> newMap = ScriptArgToHandle<C3Texture>(L, 3);
    lua_settop(L, 0);
    if (!agent || !ScriptTextureLoads(oldMap) || !ScriptTextureLoads(newMap))
        return 0;
    D3DMesh* mesh = nullptr;
    RenderObject_Mesh* const object = LoadedMeshObject(agent, mesh);
    if (!object)
        return 0;
    const int entry = LastLightMapEntry(*mesh, oldMap.GetObjectName());
    if (entry < 0)
        return 0;
    if (RenderObject_Mesh::TextureInstance* const instance = LightMapInstanceOfEntry(*object, entry))
        instance->SetTextureKey(newMap);
    return 0;
}

} // namespace

String LightMapName(const String& prefix, int index) {
    char suffix[kLightMapSuffixSize];
    std::snprintf(suffix, sizeof(suffix), "_%03d.d3dtx", index);
    return prefix + suffix;
}

CV_SCRIPT_FUNCTION(LightsShaders, LightAddGroup, &luaLightAddGroup);
CV_SCRIPT_FUNCTION(LightsShaders, LightRemoveGroup, &luaLightRemoveGroup);
CV_SCRIPT_FUNCTION(LightsShaders, ShaderSetLightGroup, &luaShaderSetLightGroup);
CV_SCRIPT_FUNCTION(LightsShaders, ShaderOverrideLightMapTexturesInScene,
                   &luaShaderOverrideLightMapTexturesInScene);
CV_SCRIPT_FUNCTION(LightsShaders, ShaderOverrideLightMapTextures, &luaShaderOverrideLightMapTextures);
CV_SCRIPT_FUNCTION(LightsShaders, ShaderOverrideLightMapTexture, &luaShaderOverrideLightMapTexture);
