// The shading script functions of an agent's mesh: one diffuse texture scrolled, scaled, rotated, hidden
// or swapped, every diffuse texture replaced and put back, a constant alpha, the mean vertex alpha, and the
// toon outline colours. The texture functions act on the agent's mesh render object (none is made), so
// they last as long as it does; the outline colours change the mesh resource, which every agent drawing
// it shares. Missing pieces end a call quietly; the table-returning functions still return their table.
#include "foundation/Color.h"
#include "foundation/Quaternion.h"
#include "foundation/String.h"
#include "foundation/Transform.h"
#include "foundation/Vector.h"
#include "object/MetaHandle.h"
#include "object/PropertySet.h"
#include "render/C3Texture.h"
#include "render/D3DMesh.h"
#include "render/RenderMetaTypes.h"
#include "render/objects/RenderObject_Mesh.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "script/ScriptFunctionList.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptAgentArg.h"
#include "scriptapi/ScriptApiSupport.h"
#include "scriptapi/ScriptMeshObject.h"

namespace {

using TextureInstance = RenderObject_Mesh::TextureInstance;
using TextureInstanceSetter = void (TextureInstance::*)(float);

// What ShaderGetAverageAlphaBuffer answers without an agent or a mesh object.
constexpr float kAverageAlphaWithoutMesh = 0.9f;
const Color kOutlineColorDefault{0.0f, 0.0f, 0.0f, 1.0f};

const Symbol& ConstantAlphaKey() {
    static const Symbol key("Render Constant Alpha");
    return key;
}

// A colour argument; `absent` when it is not a table.
Color ArgColorOr(lua_State* L, int index, const Color& absent) {
    Color color = absent;
    if (!lua_istable(L, index) || !ScriptArgToColor(L, index, color))
        return absent;
    return color;
}

// The first diffuse instance of the agent's mesh object drawing the texture, when the texture loads.
TextureInstance* InstanceShowing(Agent* agent, const Handle<C3Texture>& texture) {
    RenderObject_Mesh* const object = ScriptMeshObjectOf(agent);
    if (!object || !ScriptTextureLoads(texture))
        return nullptr;
    return object->FindTextureInstanceByTexture(texture);
}

// (agent, texture, value): one texture transform value of the instance drawing the texture.
template <TextureInstanceSetter kSetter> int luaShaderSetTextureValue(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    const Handle<C3Texture> texture = ScriptArgToHandle<C3Texture>(L, 2);
    const float value = ScriptArgToFloat(L, 3);
    lua_settop(L, 0);
    if (TextureInstance* const instance = InstanceShowing(agent, texture))
        (instance->*kSetter)(value);
    return 0;
}

// (agent, texture, hide): the script's hiding also holds the instance against the override keys.
int luaShaderHideTexture(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    const Handle<C3Texture> texture = ScriptArgToHandle<C3Texture>(L, 2);
    const bool hide = lua_toboolean(L, 3) != 0;
    lua_settop(L, 0);
    if (TextureInstance* const instance = InstanceShowing(agent, texture))
        instance->SetHidden(hide);
    return 0;
}

// (agent, old texture, new texture): the instance showing the old texture shows the new one, when that
// loads.
int luaShaderSwapTexture(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    const Handle<C3Texture> oldTexture = ScriptArgToHandle<C3Texture>(L, 2);
    const Handle<C3Texture> newTexture = ScriptArgToHandle<C3Texture>(L, 3);
    lua_settop(L, 0);
    RenderObject_Mesh* const object = ScriptMeshObjectOf(agent);
    if (!object || !ScriptTextureLoads(newTexture))
        return 0;
    if (TextureInstance* const instance = object->FindTextureInstanceByTexture(oldTexture))
        instance->SetTextureKey(newTexture);
    return 0;
}

// (agent, old texture, new texture): the instance of the mesh's own texture of the old name shows the new
// one, whatever it shows now; the old texture need not load.
int luaShaderOverrideTexture(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    const Handle<C3Texture> oldTexture = ScriptArgToHandle<C3Texture>(L, 2);
    const Handle<C3Texture> newTexture = ScriptArgToHandle<C3Texture>(L, 3);
    lua_settop(L, 0);
    RenderObject_Mesh* const object = ScriptMeshObjectOf(agent);
    if (!object || oldTexture.IsEmpty() || !ScriptTextureLoads(newTexture))
        return 0;
    if (TextureInstance* const instance = object->FindTextureInstance(Symbol(oldTexture.GetObjectName())))
        instance->SetTextureKey(newTexture);
    return 0;
}

int luaShaderSetRenderScale(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    const Handle<C3Texture> texture = ScriptArgToHandle<C3Texture>(L, 2);
    const Vector3 scale = lua_istable(L, 3) ? ScriptArgToVector3OrZero(L, 3) : Vector3();
    lua_settop(L, 0);
    if (TextureInstance* const instance = InstanceShowing(agent, texture))
        instance->SetRenderScale(scale);
    return 0;
}

// (agent, texture): every diffuse instance shows the texture; answers {1 = own texture name, ...}.
int luaShaderOverrideAllTextures(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    const Handle<C3Texture> texture = ScriptArgToHandle<C3Texture>(L, 2);
    lua_settop(L, 0);
    lua_newtable(L);
    RenderObject_Mesh* const object = ScriptMeshObjectOf(agent);
    if (!object || !ScriptTextureLoads(texture))
        return 1;
    for (int i = 0; i < object->GetTextureInstanceCount(RenderObject_Mesh::kDiffuseSlot); ++i) {
        TextureInstance* const instance = object->GetTextureInstance(i);
        lua_pushstring(L, instance->mhTexture.GetObjectName().c_str());
        lua_rawseti(L, -2, i + 1);
        instance->SetTextureKey(texture);
    }
    return 1;
}

// Calls visit(k) with value k (from 0) of the table at `index` on top of the stack, in the traversal
// order, for at most `count` values; nothing unless the argument is a table.
template <class Visit> void ForEachTableValue(lua_State* L, int index, int count, Visit&& visit) {
    if (!lua_istable(L, index))
        return;
    lua_pushnil(L);
    for (int k = 0; k < count && lua_next(L, index) != 0; ++k) {
        visit(k);
        lua_pop(L, 1);
    }
}

// (agent, table): diffuse instance k shows the k-th texture of the table; the script marks stay.
int luaShaderRestoreAllTexturesFromTable(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    RenderObject_Mesh* const object = ScriptMeshObjectOf(agent);
    if (const D3DMesh* const mesh = ScriptLoadedMeshOf(object))
        ForEachTableValue(L, 2, mesh->mTextures[RenderObject_Mesh::kDiffuseSlot].GetSize(), [&](int k) {
            const Handle<C3Texture> texture = ScriptArgToHandle<C3Texture>(L, lua_gettop(L));
            if (TextureInstance* const instance = object->GetTextureInstance(k))
                instance->SetTexture(texture);
        });
    lua_settop(L, 0);
    return 0;
}

// (agent, alpha): "Render Constant Alpha" of the agent's set; a negative alpha switches it off.
int luaShaderSetAlphaBuffer(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    const float alpha = ScriptArgToFloat(L, 2);
    lua_settop(L, 0);
    if (!ScriptMeshObjectOf(agent))
        return 0;
    if (PropertySet* const props = agent->GetAgentProps().GetObject())
        props->SetKeyValue(ConstantAlphaKey(), alpha);
    return 0;
}

int luaShaderGetAverageAlphaBuffer(lua_State* L) {
    const RenderObject_Mesh* const object = ScriptMeshObjectOf(ScriptArgToAgent(L, 1));
    return ScriptReturnNumber(L, object ? object->GetAverageVertexAlpha() : kAverageAlphaWithoutMesh);
}

// (agent, position, a, b): the position in the agent's own space goes to the mesh object, whose
// adjustment does nothing.
int luaShaderAdjustAlphaBuffer(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    const Vector3 position = ScriptArgToVector3OrZero(L, 2);
    const float a = ScriptArgToFloat(L, 3);
    const float b = ScriptArgToFloat(L, 4);
    lua_settop(L, 0);
    RenderObject_Mesh* const object = ScriptMeshObjectOf(agent);
    if (!object || !agent->GetNode())
        return 0;
    const Transform& world = agent->GetNode()->GetGlobalTransform();
    const Vector3 local = world.mRot.Conjugate().Rotate(position - world.mTrans);
    object->AdjustAlphaBuffer(&local, nullptr, a, b);
    return 0;
}

// The resource name of the diffuse texture a triangle set uses; null when it uses none.
const String* DiffuseNameOf(const D3DMesh& mesh, const D3DMesh::TriangleSet& set) {
    const int index = set.mTxIndex[RenderObject_Mesh::kDiffuseSlot];
    const DCArray<D3DMesh::Texture>& textures = mesh.mTextures[RenderObject_Mesh::kDiffuseSlot];
    return index >= 0 && index < textures.GetSize() ? &textures[index].mName.GetObjectName() : nullptr;
}

// (agent, texture, colour): the outline colour of every triangle set of the mesh drawing that texture
// (names compared without letter case).
int luaShaderSetToonOutlineColor(lua_State* L) {
    const Color color = ArgColorOr(L, 3, kOutlineColorDefault);
    const Handle<C3Texture> texture = ScriptArgToHandle<C3Texture>(L, 2);
    const C3Texture* const loaded = ScriptTextureLoads(texture) ? texture.GetObject() : nullptr;
    Agent* const agent = ScriptArgToAgent(L, 1);
    lua_settop(L, 0);
    D3DMesh* const mesh = loaded ? ScriptLoadedMeshOf(ScriptMeshObjectOf(agent)) : nullptr;
    if (!mesh)
        return 0;
    for (D3DMesh::TriangleSet& set : mesh->mTriangleSets)
        if (const String* const name = DiffuseNameOf(*mesh, set))
            if (name->EqualsIgnoreCase(loaded->mName.c_str()))
                set.mToonOutlineColor = color;
    return 0;
}

// (agent, colour): every triangle set's outline colour; answers {1 = previous colour, ...}.
int luaShaderOverrideAllToonOutlineColors(lua_State* L) {
    const Color color = ArgColorOr(L, 2, kOutlineColorDefault);
    Agent* const agent = ScriptArgToAgent(L, 1);
    lua_settop(L, 0);
    lua_newtable(L);
    D3DMesh* const mesh = ScriptLoadedMeshOf(ScriptMeshObjectOf(agent));
    if (!mesh)
        return 1;
    for (int i = 0; i < mesh->mTriangleSets.GetSize(); ++i) {
        ScriptPushColor(L, mesh->mTriangleSets[i].mToonOutlineColor);
        lua_rawseti(L, -2, i + 1);
        mesh->mTriangleSets[i].mToonOutlineColor = color;
    }
    return 1;
}

// (agent, table): triangle set k takes the k-th colour of the table ((0, 0, 0, 1) for a value that is
// no table).
int luaShaderRestoreAllToonOutlineColorsFromTable(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    if (D3DMesh* const mesh = ScriptLoadedMeshOf(ScriptMeshObjectOf(agent)))
        ForEachTableValue(L, 2, mesh->mTriangleSets.GetSize(), [&](int k) {
            mesh->mTriangleSets[k].mToonOutlineColor = ArgColorOr(L, lua_gettop(L), kOutlineColorDefault);
        });
    lua_settop(L, 0);
    return 0;
}

} // namespace

CV_SCRIPT_FUNCTION(LightsShaders, ShaderSetMoveU, &luaShaderSetTextureValue<&TextureInstance::SetMoveU>);
CV_SCRIPT_FUNCTION(LightsShaders, ShaderSetMoveV, &luaShaderSetTextureValue<&TextureInstance::SetMoveV>);
CV_SCRIPT_FUNCTION(LightsShaders, ShaderSetScaleU, &luaShaderSetTextureValue<&TextureInstance::SetScaleU>);
CV_SCRIPT_FUNCTION(LightsShaders, ShaderSetScaleV, &luaShaderSetTextureValue<&TextureInstance::SetScaleV>);
CV_SCRIPT_FUNCTION(LightsShaders, ShaderSetRotate, &luaShaderSetTextureValue<&TextureInstance::SetRotate>);
CV_SCRIPT_FUNCTION(LightsShaders, ShaderHideTexture, &luaShaderHideTexture);
CV_SCRIPT_FUNCTION(LightsShaders, ShaderSwapTexture, &luaShaderSwapTexture);
CV_SCRIPT_FUNCTION(LightsShaders, ShaderOverrideTexture, &luaShaderOverrideTexture);
CV_SCRIPT_FUNCTION(LightsShaders, ShaderSetRenderScale, &luaShaderSetRenderScale);
CV_SCRIPT_FUNCTION(LightsShaders, ShaderOverrideAllTextures, &luaShaderOverrideAllTextures);
CV_SCRIPT_FUNCTION(LightsShaders, ShaderRestoreAllTexturesFromTable, &luaShaderRestoreAllTexturesFromTable);
CV_SCRIPT_FUNCTION(LightsShaders, ShaderSetAlphaBuffer, &luaShaderSetAlphaBuffer);
CV_SCRIPT_FUNCTION(LightsShaders, ShaderGetAverageAlphaBuffer, &luaShaderGetAverageAlphaBuffer);
CV_SCRIPT_FUNCTION(LightsShaders, ShaderAdjustAlphaBuffer, &luaShaderAdjustAlphaBuffer);
CV_SCRIPT_FUNCTION(LightsShaders, ShaderSetToonOutlineColor, &luaShaderSetToonOutlineColor);
CV_SCRIPT_FUNCTION(LightsShaders, ShaderOverrideAllToonOutlineColors, &luaShaderOverrideAllToonOutlineColors);
CV_SCRIPT_FUNCTION(LightsShaders, ShaderRestoreAllToonOutlineColorsFromTable,
                   &luaShaderRestoreAllToonOutlineColorsFromTable);
