// The script functions of scenes themselves: switching, adding and removing scenes (queued for the next
// scene step), writing a new scene file, hiding, ordering, references and the open scenes' names.
// The functions of a scene's agent records are in SceneAgentFunctions.cpp.
#include "foundation/Console.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaHandle.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/PropertySet.h"
#include "scene/Agent.h"
#include "scene/AgentKeys.h"
#include "scene/Camera.h"
#include "scene/Scene.h"
#include "scene/nav/WalkBoxes.h"
#include "script/ScriptFunctionList.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptAgentArg.h"
#include "scriptapi/ScriptApiSupport.h"

namespace {

// The property set a new scene's own agent inherits when the script names none.
const char* const kDefaultSceneProps = "module_scene.prop";
const char* const kFileSystemChannel = "FileSystem";
const Symbol kSceneRenderPriorityKey("Scene Render Priority");
const Symbol kWalkBoxesKey("Walk Boxes");

// The scene name of argument 1 (nil gives the empty name) with the scene extension.
String SceneNameArg(lua_State* L) {
    String name;
    ScriptArgText(L, 1, name);
    name.SetExtension(Scene::kExtension);
    return name;
}

// The script a scene request runs once the scene is open: argument 2, called with argument 3 in quotes
// when there is one, or with "()" appended when it calls nothing itself. Without argument 2 a switch
// calls the function named after the scene, an add runs nothing; an argument 2 that is no text runs
// nothing. The text is the game's own code, taken as it is.
String SceneRequestScript(lua_State* L, const String& sceneName, bool callSceneFunction) {
    if (lua_gettop(L) < 2) {
        if (!callSceneFunction)
            return String();
        const size_t dot = sceneName.rfind('.');
        return String(sceneName.substr(0, dot)) + "()";
    }
    String script;
    if (!ScriptArgText(L, 2, script))
        return String();
    String argument;
    if (lua_gettop(L) >= 3 && ScriptArgText(L, 3, argument))
        return script + "(\"" + argument + "\")";
    if (script.find('(') == String::npos)
        script += "()";
    return script;
}

int luaSceneOpen(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    const String name = SceneNameArg(L);
    const String script = SceneRequestScript(L, name, true);
    lua_settop(L, 0);
    Scene::CallPreOpenHook();
    Scene::RequestSwitch(name, script);
    return 0;
}

int luaSceneAdd(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    const String name = SceneNameArg(L);
    const String script = SceneRequestScript(L, name, false);
    lua_settop(L, 0);
    Scene::Add(name, script);
    return 0;
}

int luaSceneRemove(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    const String name = SceneNameArg(L);
    lua_settop(L, 0);
    Scene::RequestRemove(name);
    return 0;
}

int luaSceneRemoveAll(lua_State* L) {
    Scene::RemoveAll();
    return ScriptReturnNothing(L);
}

int luaScenePrepareToRender(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    const String name = SceneNameArg(L);
    lua_settop(L, 0);
    if (Scene* const scene = Scene::FindScene(Symbol(name)))
        scene->PrepareRenderObjects();
    return 0;
}

// The file name part of a path: after the last '\', else after the last '/', else all of it.
String PathFileName(const String& path) {
    const size_t slash = path.find_last_of("\\/");
    return slash == String::npos ? path : String(path.substr(slash + 1));
}

// Writes a scene of one agent, named after the file, to the path (inside the mounted folders).
int luaSceneCreate(lua_State* L) {
    const int argc = lua_gettop(L);
    lua_checkstack(L, kScriptResultSlots);
    String path;
    ScriptArgText(L, 1, path);
    Handle<PropertySet> props;
    if (argc >= 2)
        props = ScriptArgToHandle<PropertySet>(L, 2);
    else
        props.SetObjectByName(String(kDefaultSceneProps), GetMetaClassDescription<PropertySet>());
    const bool hidden = argc >= 3 && lua_toboolean(L, 3);
    lua_settop(L, 0);
    if (!props.GetObject()) {
        ScriptFunctionFailed("SceneCreate: the property set cannot be had");
        return ScriptReturnBool(L, false);
    }
    if (path.empty() || !HandleObjectInfo::IsBareResourceName(path))
        return ScriptReturnBool(L, false);
    MetaStream stream;
    if (!stream.Open(path, MetaStream::eMetaStream_Write))
        return ScriptReturnBool(L, false);
    const String name = PathFileName(path);
    Scene scene;
    scene.SetName(name);
    Scene::AgentInfo* const info = scene.AddAgent(name, props);
    if (hidden) {
        scene.SetHidden(true);
        info->mAgentSceneProps.SetKeyValue(kSceneKeyStartVisibility, false);
    }
    bool written = PerformMetaSerialize(stream, &scene, GetMetaClassDescription<Scene>());
    written = stream.Close() && written;
    // A scene written marks the file system's channel; a failed write answers false instead of true.
    if (written)
        ConsoleLine(eConsoleError, kFileSystemChannel) << "wrote the scene " << ConsoleFileName(path.View());
    return ScriptReturnBool(L, written);
}

int luaSceneAddReference(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    Scene* const scene = ScriptArgToScene(L, 1);
    const Handle<Scene> referenced = scene ? ScriptArgToHandle<Scene>(L, 2) : Handle<Scene>();
    lua_settop(L, 0);
    if (scene && referenced.GetObject())
        scene->AddReference(referenced);
    return 0;
}

// The scene agent's "Walk Boxes" key takes walk boxes that load, and the scene holds them (the key's
// callback, when the key lives in the agent's own set, hands it the same walk boxes again); walk boxes that
// do not load change nothing.
int luaSceneSetWalkBoxes(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    Scene* const scene = ScriptArgToScene(L, 1);
    const Handle<WalkBoxes> walkBoxes = scene ? ScriptArgToHandle<WalkBoxes>(L, 2) : Handle<WalkBoxes>();
    lua_settop(L, 0);
    Agent* const sceneAgent = walkBoxes.GetObject() ? scene->GetSceneAgent() : nullptr;
    PropertySet* const props = sceneAgent ? sceneAgent->GetAgentProps().GetObject() : nullptr;
    if (!props)
        return 0;
    props->SetKeyValue(kWalkBoxesKey, walkBoxes);
    scene->SetWalkBoxes(walkBoxes);
    return 0;
}

int luaSceneHide(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    Scene* const scene = ScriptArgToScene(L, 1);
    const bool hidden = lua_toboolean(L, 2) != 0;
    lua_settop(L, 0);
    if (scene)
        scene->SetHidden(hidden);
    return 0;
}

int luaSceneIsHidden(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    Scene* const scene = ScriptArgToScene(L, 1);
    return scene ? ScriptReturnBool(L, scene->IsHidden()) : ScriptReturnNil(L);
}

// The agent of the scene's active camera.
int luaSceneGetCamera(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    Scene* const scene = ScriptArgToScene(L, 1);
    lua_settop(L, 0);
    const Camera* const camera = scene ? scene->GetActiveCamera() : nullptr;
    Agent* const cameraAgent = camera ? camera->GetAgent() : nullptr;
    if (!cameraAgent)
        return ScriptReturnNil(L);
    ScriptPushAgent(L, cameraAgent);
    return 1;
}

int luaSceneGetReferencedScene(lua_State* L) {
    const int argc = lua_gettop(L);
    lua_checkstack(L, kScriptResultSlots);
    Scene* const scene = ScriptArgToScene(L, 1);
    int32_t index = 0;
    if (argc >= 2 && !ScriptNumberToInt(float(lua_tonumber(L, 2)), index))
        index = -1;
    lua_settop(L, 0);
    if (!scene || index < 0 || index >= scene->GetReferencedScenes().GetSize())
        return ScriptReturnNil(L);
    Scene* const referenced = scene->GetReferencedScenes()[index].GetObject();
    if (!referenced)
        return 0;
    const Ptr<ScriptObject> object =
        ScriptManager::GetScriptObject(referenced, GetMetaClassDescription<Scene>());
    if (!object)
        return ScriptReturnNil(L);
    ScriptPushObjectTable(L, object.get(), false);
    return 1;
}

int luaSceneGetSceneAgent(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    Scene* const scene = ScriptArgToScene(L, 1);
    lua_settop(L, 0);
    if (!scene)
        return ScriptReturnNil(L);
    Agent* const agent = scene->GetSceneAgent();
    if (!agent) {
        // Marked only: a line of no channel and no text.
        ConsoleLine(eConsoleError, "");
        return ScriptReturnNil(L);
    }
    ScriptPushAgent(L, agent);
    return 1;
}

int PushSceneObject(lua_State* L, Scene* scene) {
    lua_settop(L, 0);
    if (!scene)
        return ScriptReturnNil(L);
    ScriptPushHandleObject(L, HandleBase(scene->GetCacheEntry()));
    return 1;
}

int luaSceneFind(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    return PushSceneObject(L, ScriptArgToScene(L, 1));
}

int luaSceneGetBottomScene(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    return PushSceneObject(L, Scene::GetBottomScene());
}

int luaSceneIsActive(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    Scene* const scene = ScriptArgToScene(L, 1);
    return ScriptReturnBool(L, scene && Scene::IsActive(scene->GetName()));
}

// One entry per open scene: its own name with the flag; without it, the first scene's name in every
// entry while some scene is shown (else the empty text).
int luaSceneGetActiveSceneNames(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    const bool ownNames = lua_toboolean(L, 1) != 0;
    lua_settop(L, 0);
    const String firstName = Scene::GetFirstSceneName();
    lua_newtable(L);
    int key = 0;
    for (Scene* scene = Scene::GetOpenScenes().GetHead(); scene;
         scene = Scene::OpenSceneList::GetNext(scene)) {
        lua_pushstring(L, (ownNames ? scene->GetName() : firstName).c_str());
        lua_rawseti(L, 1, ++key);
    }
    return 1;
}

// The priority is also stored at once: the scene moves among the open scenes now.
int luaSceneSetRenderPriority(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    Scene* const scene = ScriptArgToScene(L, 1);
    int32_t priority = 0;
    const bool number = ScriptNumberToInt(float(lua_tonumber(L, 2)), priority);
    lua_settop(L, 0);
    Agent* const sceneAgent = scene ? scene->GetSceneAgent() : nullptr;
    PropertySet* const props = sceneAgent ? sceneAgent->GetAgentProps().GetObject() : nullptr;
    if (!props || !number)
        return 0;
    props->SetKeyValue(kSceneRenderPriorityKey, priority);
    scene->SetRenderPriority(priority);
    return 0;
}

// Cameras come later: a scene's camera-change names are kept for them.
int luaSceneAddOnCameraChangeCallback(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    Scene* const scene = ScriptArgToScene(L, 1);
    String name;
    ScriptArgText(L, 2, name);
    lua_settop(L, 0);
    if (scene)
        scene->GetCameraChangeCallbacks().PushBack(name);
    return 0;
}

} // namespace

CV_SCRIPT_FUNCTION(Scenes, SceneCreate, &luaSceneCreate);
CV_SCRIPT_FUNCTION(Scenes, SceneOpen, &luaSceneOpen);
CV_SCRIPT_FUNCTION(Scenes, SceneAdd, &luaSceneAdd);
CV_SCRIPT_FUNCTION(Scenes, SceneRemove, &luaSceneRemove);
CV_SCRIPT_FUNCTION(Scenes, SceneRemoveAll, &luaSceneRemoveAll);
CV_SCRIPT_FUNCTION(Scenes, ScenePrepareToRender, &luaScenePrepareToRender);
CV_SCRIPT_FUNCTION(Scenes, SceneAddReference, &luaSceneAddReference);
CV_SCRIPT_FUNCTION(Scenes, SceneSetWalkBoxes, &luaSceneSetWalkBoxes);
CV_SCRIPT_FUNCTION(Scenes, SceneHide, &luaSceneHide);
CV_SCRIPT_FUNCTION(Scenes, SceneIsHidden, &luaSceneIsHidden);
CV_SCRIPT_FUNCTION(Scenes, SceneGetCamera, &luaSceneGetCamera);
CV_SCRIPT_FUNCTION(Scenes, SceneGetReferencedScene, &luaSceneGetReferencedScene);
CV_SCRIPT_FUNCTION(Scenes, SceneGetSceneAgent, &luaSceneGetSceneAgent);
CV_SCRIPT_FUNCTION(Scenes, SceneFind, &luaSceneFind);
CV_SCRIPT_FUNCTION(Scenes, SceneIsActive, &luaSceneIsActive);
CV_SCRIPT_FUNCTION(Scenes, SceneGetBottomScene, &luaSceneGetBottomScene);
CV_SCRIPT_FUNCTION(Scenes, SceneGetActiveSceneNames, &luaSceneGetActiveSceneNames);
CV_SCRIPT_FUNCTION(Scenes, SceneSetRenderPriority, &luaSceneSetRenderPriority);
CV_SCRIPT_FUNCTION(Scenes, SceneAddOnCameraChangeCallback, &luaSceneAddOnCameraChangeCallback);
