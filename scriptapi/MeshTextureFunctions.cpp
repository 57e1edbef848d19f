// The mesh and texture resource script functions: a mesh's vertex count, the blend modes of its triangle
// sets and its first diffuse texture, a texture's mip-mapping and filtering. They act on the resources
// themselves, so a change reaches every agent drawing the resource while it stays loaded. Besides them the
// functions scripts may call that have no effect here: the photo functions (no photos are taken or kept),
// the pixel read, the texture collision tests and the diffuse-texture setter, with constant results.
#include "foundation/Color.h"
#include "foundation/Vector.h"
#include "object/MetaHandle.h"
#include "render/C3SamplerStateBlock.h"
#include "render/C3Texture.h"
#include "render/D3DMesh.h"
#include "render/RenderMetaTypes.h"
#include "render/objects/RenderObject_Mesh.h"
#include "script/ScriptFunctionList.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptApiSupport.h"
#include "scriptapi/ScriptMeshObject.h"

namespace {

// MeshSetAlphaMode reads its mode only when given exactly this many arguments.
constexpr int kAlphaModeArgs = 2;
// The texture slot of a mesh that holds its diffuse textures.
const Color kPixelColor{0.0f, 0.0f, 0.0f, 1.0f};

D3DMesh* LoadedMesh(const Handle<D3DMesh>& mesh) {
    return mesh.IsEmpty() ? nullptr : mesh.GetObject();
}

C3Texture* LoadedTexture(const Handle<C3Texture>& texture) {
    return ScriptTextureLoads(texture) ? texture.GetObject() : nullptr;
}

// (mesh, ...): the arguments stay, the vertex count (0 when the mesh does not load) comes after them.
int luaMeshGetVertCount(lua_State* L) {
    const D3DMesh* const mesh = LoadedMesh(ScriptArgToHandle<D3DMesh>(L, 1));
    lua_checkstack(L, 1);
    lua_pushnumber(L, mesh ? mesh->GetVertexCount() : 0);
    return lua_gettop(L);
}

// (mesh, index): the blend mode of that triangle set; nil when the mesh does not load or has no set of
// that index.
int luaMeshGetAlphaMode(lua_State* L) {
    const D3DMesh* const mesh = LoadedMesh(ScriptArgToHandle<D3DMesh>(L, 1));
    const int32_t index = ScriptArgToWholeNumber(L, 2);
    if (!mesh || index < 0 || index >= mesh->mTriangleSets.GetSize())
        return ScriptReturnNil(L);
    return ScriptReturnNumber(L, static_cast<float>(mesh->mTriangleSets[index].mAlphaMode));
}

// (mesh, mode): every triangle set takes the mode (0 unless exactly two arguments are given).
int luaMeshSetAlphaMode(lua_State* L) {
    D3DMesh* const mesh = LoadedMesh(ScriptArgToHandle<D3DMesh>(L, 1));
    const int32_t mode = lua_gettop(L) == kAlphaModeArgs ? ScriptArgToWholeNumber(L, 2) : 0;
    lua_settop(L, 0);
    if (mesh)
        for (D3DMesh::TriangleSet& set : mesh->mTriangleSets)
            set.mAlphaMode = mode;
    return 0;
}

// (mesh): the diffuse texture of the first triangle set, when it has one and it loads; else nil.
int luaMeshGetDiffuseTexture(lua_State* L) {
    const D3DMesh* const mesh = LoadedMesh(ScriptArgToHandle<D3DMesh>(L, 1));
    lua_settop(L, 0);
    if (!mesh || mesh->mTriangleSets.IsEmpty())
        return ScriptReturnNil(L);
    const int32_t index = mesh->mTriangleSets[0].mTxIndex[RenderObject_Mesh::kDiffuseSlot];
    const DCArray<D3DMesh::Texture>& textures = mesh->mTextures[RenderObject_Mesh::kDiffuseSlot];
    if (index < 0 || index >= textures.GetSize() || !LoadedTexture(textures[index].mName))
        return ScriptReturnNil(L);
    ScriptPushHandleObject(L, textures[index].mName);
    return 1;
}

// (mesh, texture): both are read; nothing changes.
int luaMeshSetDiffuseTexture(lua_State* L) {
    static_cast<void>(ScriptArgToHandle<D3DMesh>(L, 1));
    static_cast<void>(ScriptArgToHandle<C3Texture>(L, 2));
    return ScriptReturnNothing(L);
}

// (texture): whether it has more than one mip level; nil when it does not load.
int luaTextureGetMipMapping(lua_State* L) {
    const C3Texture* const texture = LoadedTexture(ScriptArgToHandle<C3Texture>(L, 1));
    if (!texture)
        return ScriptReturnNil(L);
    return ScriptReturnBool(L, texture->mNumMipLevels > 1);
}

// (texture, on): linear (on) or point filtering whenever the texture is bound.
int luaTextureSetFiltering(lua_State* L) {
    C3Texture* const texture = LoadedTexture(ScriptArgToHandle<C3Texture>(L, 1));
    const bool on = lua_toboolean(L, 2) != 0;
    lua_settop(L, 0);
    if (texture)
        C3SamplerStateBlock::SetField(texture->mSamplerState, eSS_Filtered, on ? 1u : 0u);
    return 0;
}

// (texture, x, y): always (0, 0, 0, 1).
int luaTextureGetPixel(lua_State* L) {
    static_cast<void>(ScriptArgToHandle<C3Texture>(L, 1));
    lua_settop(L, 0);
    ScriptPushColor(L, kPixelColor);
    return 1;
}

// (texture, vector, vector, texture, vector, vector): always 0.
int luaTextureTestCollision(lua_State* L) {
    static_cast<void>(ScriptArgToHandle<C3Texture>(L, 1));
    for (const int index : {2, 5, 3, 6})
        static_cast<void>(ScriptArgToVector2OrZero(L, index));
    static_cast<void>(ScriptArgToHandle<C3Texture>(L, 4));
    return ScriptReturnNumber(L, 0.0f);
}

// (texture, texture, vector, number): always 0.
int luaTextureTestCollision2(lua_State* L) {
    static_cast<void>(ScriptArgToHandle<C3Texture>(L, 1));
    static_cast<void>(ScriptArgToHandle<C3Texture>(L, 2));
    static_cast<void>(ScriptArgToVector2OrZero(L, 3));
    return ScriptReturnNumber(L, 0.0f);
}

int luaPhotoFalse(lua_State* L) {
    return ScriptReturnBool(L, false);
}

int luaPhotoNil(lua_State* L) {
    return ScriptReturnNil(L);
}

int luaPhotoNothing(lua_State* L) {
    return ScriptReturnNothing(L);
}

} // namespace

CV_SCRIPT_FUNCTION(Meshes, MeshGetVertCount, &luaMeshGetVertCount);
CV_SCRIPT_FUNCTION(Meshes, MeshGetAlphaMode, &luaMeshGetAlphaMode);
CV_SCRIPT_FUNCTION(Meshes, MeshSetAlphaMode, &luaMeshSetAlphaMode);
CV_SCRIPT_FUNCTION(Meshes, MeshGetDiffuseTexture, &luaMeshGetDiffuseTexture);
CV_SCRIPT_FUNCTION(Meshes, MeshSetDiffuseTexture, &luaMeshSetDiffuseTexture);
CV_SCRIPT_FUNCTION(PhotosTextures, TextureGetMipMapping, &luaTextureGetMipMapping);
CV_SCRIPT_FUNCTION(PhotosTextures, TextureSetFiltering, &luaTextureSetFiltering);
CV_SCRIPT_FUNCTION(PhotosTextures, TextureGetPixel, &luaTextureGetPixel);
CV_SCRIPT_FUNCTION(PhotosTextures, TextureTestCollision, &luaTextureTestCollision);
CV_SCRIPT_FUNCTION(PhotosTextures, TextureTestCollision2, &luaTextureTestCollision2);
CV_SCRIPT_FUNCTION(PhotosTextures, Photo_IsSlotUsed, &luaPhotoFalse);
CV_SCRIPT_FUNCTION(PhotosTextures, Photo_IsPhotoReady, &luaPhotoFalse);
CV_SCRIPT_FUNCTION(PhotosTextures, Photo_GetPhotoTexture, &luaPhotoNil);
CV_SCRIPT_FUNCTION(PhotosTextures, Photo_CapturePhoto, &luaPhotoNothing);
CV_SCRIPT_FUNCTION(PhotosTextures, Photo_SavePhotos, &luaPhotoNothing);
CV_SCRIPT_FUNCTION(PhotosTextures, Photo_LoadPhotos, &luaPhotoNothing);
