// Fuzz target: the rendering, light-group, light-map, mesh shading and mesh and texture resource script
// functions called with arguments of every kind (names, tables, colours and vectors with NaN and huge
// parts, agents, scenes, nil, numbers as indices and counts), over an open scene with a lamp and a hero
// whose mesh has diffuse textures and light maps.
#include <string>

#include "app/GameEngine.h"
#include "app/seams/Seams.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/Quaternion.h"
#include "foundation/String.h"
#include "foundation/Vector.h"
#include "fuzz/support/FuzzTarget.h"
#include "fuzz/support/ScriptAgentCheck.h"
#include "fuzz/support/ScriptCallText.h"
#include "object/MetaClassDescription.h"
#include "object/MetaHandle.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "render/C3Texture.h"
#include "render/D3DMesh.h"
#include "render/RenderMetaTypes.h"
#include "render/objects/InstallRenderObjectSeams.h"
#include "render/objects/RenderObject_Mesh.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/InstallSceneSeams.h"
#include "scene/Scene.h"
#include "scene/SceneHooks.h"
#include "script/ScriptHostSeams.h"
#include "script/ScriptManager.h"
#include "script/lua/Lua.h"

namespace {

// ScriptCallsOf picks from this table and from the argument table to build Lua calls. The seeds at
// the end pick entries by position, so a name added or removed in the middle changes what they
// call; new names belong at the end.
const char* const kRenderShaderFunctions[] = {
    "RenderDelay",
    "RenderEnable",
    "RenderIsRendering",
    "RenderSetScreenSize",
    "TestResolution",
    "RenderGetDisplayResolutions",
    "RenderSetCurQualityLevel",
    "RenderGetQualityLevels",
    "RenderSetAgentSelectableAE",
    "RenderForce_16_by_9_AspectRatio",
    "RenderSetAspectRatio",
    "RenderSetGamma",
    "RenderFullscreenTexture",
    "RenderPreloadShader",
    "ScreenShot",
    "LightAddGroup",
    "LightRemoveGroup",
    "ShaderSetLightGroup",
    "ShaderOverrideLightMapTexturesInScene",
    "ShaderOverrideLightMapTextures",
    "ShaderOverrideLightMapTexture",
    "ShaderSetMoveU",
    "ShaderSetRotate",
    "ShaderHideTexture",
    "ShaderSwapTexture",
    "ShaderOverrideTexture",
    "ShaderSetRenderScale",
    "ShaderOverrideAllTextures",
    "ShaderRestoreAllTexturesFromTable",
    "ShaderSetAlphaBuffer",
    "ShaderGetAverageAlphaBuffer",
    "ShaderAdjustAlphaBuffer",
    "ShaderSetToonOutlineColor",
    "ShaderOverrideAllToonOutlineColors",
    "ShaderRestoreAllToonOutlineColorsFromTable",
    "MeshGetVertCount",
    "MeshGetAlphaMode",
    "MeshSetAlphaMode",
    "MeshGetDiffuseTexture",
    "MeshSetDiffuseTexture",
    "TextureGetMipMapping",
    "TextureSetFiltering",
    "TextureGetPixel",
    "TextureTestCollision",
    "TextureTestCollision2",
    "Photo_GetPhotoTexture",
};
// Each entry is Lua source pasted into a call, so it is evaluated when the script runs and may
// itself call an engine function, as AgentFind('hero') does. It must compile and raise no error of
// its own, because an error here fails the run just as one inside the called function would.
const char* const kRenderShaderArguments[] = {
    "nil",
    "'hero'",
    "'lamp'",
    "'nobody'",
    "''",
    "'street.scene'",
    "'hero.d3dmesh'",
    "'skin.d3dtx'",
    "'cloth.d3dtx'",
    "'room'",
    "'room_000.d3dtx'",
    "'night'",
    "'missing.d3dtx'",
    "'fx.c3fxb'",
    "{}",
    "{'skin.d3dtx', 'cloth.d3dtx', 'x', 4}",
    "{{r = 0/0, g = 1e38}, 5, 'red'}",
    "{x = 0/0, y = 0/0, z = 1e38}",
    "{r = -1, g = 2, b = 0.5, a = 0/0}",
    "{[1e9] = 'skin.d3dtx', [-1] = {}}",
    "0/0",
    "1e38",
    "-1e38",
    "0",
    "1",
    "2",
    "-1",
    "1000",
    "true",
    "false",
    "AgentFind('hero')",
    "SceneFind('street.scene')",
    "MeshGetDiffuseTexture('hero.d3dmesh')",
    "ShaderOverrideAllTextures('hero', 'cloth.d3dtx')",
    "function() end",
    "string.rep('a', 300)",
};
// With the limit below, one script holds at most 48 calls of 5 arguments, or 240 argument
// expressions, however long the input is.
constexpr size_t kRenderShaderMaxArguments = 5;
constexpr size_t kRenderShaderMaxCalls = 48;

// The handle and the symbol come from the same string, so both ways of naming the texture agree.
D3DMesh::Texture MeshTexture(const char* file) {
    D3DMesh::Texture texture;
    texture.mName = Handle<C3Texture>(String(file));
    texture.mNameSymbol = Symbol(file);
    return texture;
}

// Only the name is set: the texture gets no size and no pixels here, so the functions under test
// meet textures without a body.
void AddTexture(ObjCacheManager& cache, const char* name) {
    C3Texture* const texture = new C3Texture();
    texture->mName = String(name);
    cache.AddObject(String(name), texture, GetMetaClassDescription<C3Texture>());
}

// Registers a new set under the name and returns a handle made from that name. Callers use
// GetObject() on the result without a null check, so the set has to be in the cache by then. A
// parent is also given by name; the module sets are therefore added before the class sets that
// inherit from them.
Handle<PropertySet> AddSet(ObjCacheManager& cache, const char* name, const char* parent) {
    PropertySet* const set = new PropertySet();
    if (parent)
        set->AddParent(Handle<PropertySet>(String(parent)));
    cache.AddObject(String(name), set, GetMetaClassDescription<PropertySet>());
    return Handle<PropertySet>(String(name));
}

} // namespace

// Whatever the arguments, no function raises a script error, and the scene tears down cleanly after the
// calls (the render objects and lights they touched included).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    // Comes before anything else is built, since every object added to the cache below is passed
    // with its class description.
    RegisterMetaClassDescriptions();
    ObjCacheManager cache;
    InstallSceneSeams();
    InstallRenderObjectSeams();
    {
        // The two light-map families differ in length on purpose of coverage: room has maps 000
        // and 001, night has only 000. The argument 'missing.d3dtx' matches none of these names.
        for (const char* name :
             {"skin.d3dtx", "cloth.d3dtx", "room_000.d3dtx", "room_001.d3dtx", "night_000.d3dtx"})
            AddTexture(cache, name);
        D3DMesh* const mesh = new D3DMesh();
        mesh->mName = String("hero.d3dmesh");
        for (const char* diffuse : {"skin.d3dtx", "cloth.d3dtx", "skin.d3dtx"})
            mesh->mTextures[0].PushBack(MeshTexture(diffuse));
        for (const char* map : {"room_000.d3dtx", "room_001.d3dtx", "room_000.d3dtx"})
            mesh->mTextures[1].PushBack(MeshTexture(map));
        // Each texture list has three entries, so 0 and 1 select real ones (skin with room_000,
        // cloth with room_001), -1 is below the range and 7 is past its end. The functions have to
        // cope with all four triangle sets.
        for (const int32_t index : {0, 1, -1, 7}) {
            D3DMesh::TriangleSet& set = mesh->mTriangleSets.PushBackDefault();
            set.mTxIndex[0] = index;
            set.mTxIndex[1] = index;
        }
        cache.AddObject(String("hero.d3dmesh"), mesh, GetMetaClassDescription<D3DMesh>());
        PropertySet* const module = AddSet(cache, "module_renderable.prop", nullptr).GetObject();
        // The module's default mesh is an empty handle; hero_class.prop sets the same key to
        // hero.d3dmesh further down.
        module->SetKeyValue(Symbol("D3D Mesh"), Handle<D3DMesh>());
        module->SetKeyValue(Symbol("Render Constant Alpha"), -1.0f);
        AddSet(cache, "module_light.prop", nullptr);
        // Runs once both module sets are in the cache and before any agent is created from a class
        // that inherits them.
        AgentModules::LoadPropertySets();
        ScriptManager::Initialize();
        Scene* const street = static_cast<Scene*>(GetMetaClassDescription<Scene>()->New());
        street->SetName(String("street.scene"));
        cache.AddObject(String("street.scene"), street, GetMetaClassDescription<Scene>());
        street->Open();
        // This handle is local to the inner block, so it is gone before cache.Shutdown() runs.
        const Handle<PropertySet> heroClass = AddSet(cache, "hero_class.prop", "module_renderable.prop");
        heroClass.GetObject()->SetKeyValue(Symbol("D3D Mesh"), Handle<D3DMesh>(String("hero.d3dmesh")));
        street->CreateAgent(String("hero"), heroClass, Vector3(), Quaternion(), true);
        street->CreateAgent(String("lamp"), AddSet(cache, "lamp_class.prop", "module_light.prop"), Vector3(),
                            Quaternion(), false);
        lua_State* const L = ScriptManager::GetState();
        RequireScriptAgent(L, "hero");
        const std::string script = ScriptCallsOf(data, size, kRenderShaderFunctions, kRenderShaderArguments,
                                                 kRenderShaderMaxArguments, kRenderShaderMaxCalls);
        // All calls form one chunk: the first error ends it, skips the calls after it and leaves
        // its message on top of the stack for FuzzFail.
        if (luaL_loadstring(L, script.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0)
            FuzzFail(lua_tostring(L, -1));
        lua_settop(L, 0);
        // Property changes made by the script are processed while the scene and its agents still
        // exist. Scenes are then updated both before and after removal, with the Lua state still
        // alive throughout.
        PropertySet::ProcessModifiedSets();
        Scene::UpdateAll();
        Scene::RemoveAll();
        Scene::UpdateAll();
        ScriptManager::Shutdown();
    }
    // The module sets are released before the cache that holds them shuts down.
    AgentModules::ReleasePropertySets();
    AgentModules::ResetRegistrations();
    // Hooks and seams are globals that outlive this call, so they are put back to defaults;
    // otherwise one input could affect the next in the same process.
    gSceneHooks = SceneHooks{};
    cache.Shutdown();
    ResetAllSeams();
    gScriptHostSeams = ScriptHostSeams{};
    // The render switches the calls may have left.
    GameEngine::SetRenderEnabled(true);
    GameEngine::SetRenderDelay(0);
    ResetRenderSurfaceMetrics();
    return 0;
}

// Light-map swaps, texture overrides and restores, outline colours and render switches.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    // Reads as function index, argument count, then argument indexes: 19, 4, 1, 9, 11, 28 is
    // ShaderOverrideLightMapTextures('hero', 'room', 'night', true).
    out.push_back({19, 4, 1, 9, 11, 28, 27, 2, 1, 8, 28, 2, 1, 15, 34, 2, 1, 16});
    out.push_back({15, 2, 2, 11, 16, 2, 2, 1, 17, 3, 1, 11, 29, 2, 1, 20, 35, 2, 6, 26});
    out.push_back({0, 1, 27, 1, 1, 29, 12, 2, 7, 28, 13, 3, 13, 25, 14, 38, 2, 6, 25});
}
