// Fuzz target: the camera script functions called with arguments of every kind (cameras, agents without
// a camera, navigation cameras, unknown names, tables, NaN and huge numbers, mode names in any case),
// over an open scene whose navigation camera updates between the calls.
#include "app/GameEngine.h"
#include "app/seams/Seams.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "chore/ChorePlaybackHooks.h"
#include "foundation/Quaternion.h"
#include "foundation/String.h"
#include "foundation/Vector.h"
#include "fuzz/support/FuzzTarget.h"
#include "fuzz/support/ScriptAgentCheck.h"
#include "fuzz/support/ScriptCallText.h"
#include "object/MetaClassDescription.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/InstallSceneSeams.h"
#include "scene/Scene.h"
#include "scene/SceneHooks.h"
#include "scene/nav/InstallNavSeams.h"
#include "scene/nav/NavCam.h"
#include "script/ScriptHostSeams.h"
#include "script/ScriptManager.h"
#include "script/lua/Lua.h"

#include <string>

namespace {

const char* const kCameraFunctions[] = {
    "CameraActivate",
    "CameraGetScreenPosFromWorldPos",
    "CameraPush",
    "CameraPop",
    "CameraSettle",
    "CameraGetFOV",
    "CameraSetFOV",
    "CameraSetNavTarget",
    "CameraSetNavTargetOffset",
    "CameraSetNavHome",
    "CameraSetNavMode",
    "CameraSetNavResetOnActivate",
    "CameraSetNavChore",
    "CameraGetSettled",
    "CameraGetLogicalScreenPos",
    "CameraGetWorldPosFromLogicalScreenPos",
    "AgentDestroy",
};
const char* const kCameraArguments[] = {
    "nil",
    "'cam'",
    "'CAM'",
    "'hero'",
    "'nobody'",
    "''",
    "'eOrbit'",
    "'elookat'",
    "'eAnimation_Track'",
    "'eAnimation_Time'",
    "'eNone'",
    "'a.chore'",
    "{}",
    "{x = 0.5, y = 0.5}",
    "{x = 1, y = 2, z = 3}",
    "{x = 0/0, y = 1e38, z = -1e38}",
    "0/0",
    "1e38",
    "-1e38",
    "0",
    "1",
    "-2.5",
    "true",
    "false",
    "AgentFind('cam')",
    "function() end",
};
constexpr size_t kCameraMaxArguments = 5;
constexpr size_t kCameraMaxCalls = 48;

} // namespace

// Whatever the arguments, no camera function raises a script error and the navigation camera updates
// after each line without failing. Each input runs in a game of its own: a script state, a cache, and
// the scene nav.scene open with the navigation camera "cam" targeting "hero".
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    RegisterMetaClassDescriptions();
    ObjCacheManager cache;
    InstallSceneSeams();
    InstallNavSeams();
    SetRenderDeviceSize(640, 480);
    ScriptManager::Initialize();
    auto* const camera = new PropertySet();
    camera->SetKeyValue(Symbol("Field of View"), 60.0f);
    cache.AddObject(String("module_camera.prop"), camera, GetMetaClassDescription<PropertySet>());
    auto* const nav = new PropertySet();
    NavCam::FillModuleDefaults(*nav);
    cache.AddObject(String("module_nav_cam.prop"), nav, GetMetaClassDescription<PropertySet>());
    auto* const camProps = new PropertySet();
    camProps->AddParent(Handle<PropertySet>(String("module_camera.prop")));
    camProps->AddParent(Handle<PropertySet>(String("module_nav_cam.prop")));
    camProps->SetKeyValue(Symbol(NavCam::kKeyTargetAgent), String("hero"));
    cache.AddObject(String("cam.prop"), camProps, GetMetaClassDescription<PropertySet>());
    cache.AddObject(String("hero.prop"), new PropertySet(), GetMetaClassDescription<PropertySet>());
    AgentModules::LoadPropertySets();
    Scene* const scene = static_cast<Scene*>(GetMetaClassDescription<Scene>()->New());
    scene->SetName(String("nav.scene"));
    cache.AddObject(String("nav.scene"), scene, GetMetaClassDescription<Scene>());
    scene->Open();
    scene->CreateAgent(String("hero"), Handle<PropertySet>(String("hero.prop")), Vector3(0.0f, 0.0f, 5.0f),
                       Quaternion(), false);
    scene->CreateAgent(String("cam"), Handle<PropertySet>(String("cam.prop")), Vector3(), Quaternion(),
                       false);
    PropertySet::ProcessModifiedSets();
    lua_State* const L = ScriptManager::GetState();
    RequireScriptAgent(L, "cam");
    const std::string script =
        ScriptCallsOf(data, size, kCameraFunctions, kCameraArguments, kCameraMaxArguments, kCameraMaxCalls);
    size_t start = 0;
    while (start < script.size()) {
        const size_t end = script.find('\n', start);
        const std::string line = script.substr(start, end - start);
        start = end + 1;
        if (luaL_loadstring(L, line.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0)
            FuzzFail(lua_tostring(L, -1));
        lua_settop(L, 0);
        PropertySet::ProcessModifiedSets();
        NavCam::UpdateAll();
    }
    Scene::UpdateAll();
    Scene::RemoveAll();
    Scene::UpdateAll();
    ScriptManager::Shutdown();
    AgentModules::ReleasePropertySets();
    AgentModules::ResetRegistrations();
    gSceneHooks = SceneHooks{};
    gChorePlaybackHooks.ResetNavCameras = nullptr;
    GameEngine::SetRenderDelay(0);
    SetRenderDeviceSize(0, 0);
    cache.Shutdown();
    ResetAllSeams();
    gScriptHostSeams = ScriptHostSeams{};
    return 0;
}

// Calls that activate and push the camera, set its mode and target, and settle it.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    out.push_back({0, 1, 1, 10, 2, 1, 6, 4, 2, 1, 22, 13, 1, 1});
    out.push_back({2, 1, 1, 2, 1, 3, 3, 1, 1, 6, 2, 1, 16, 15, 3, 1, 13, 19});
    out.push_back({7, 2, 1, 3, 8, 4, 1, 20, 21, 19, 11, 2, 1, 9, 16, 1, 3, 4, 1, 1, 16});
}
