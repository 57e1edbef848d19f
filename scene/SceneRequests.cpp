// The scene requests of scripts ("SceneOpen", "SceneAdd", "SceneRemove") and the frame's scene step
// that carries them out.
#include "foundation/FrameTiming.h"
#include "object/CacheServices.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"
#include "scene/Scene.h"
#include "scene/SceneHooks.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"

namespace {

constexpr const char* kPreOpenHook = "EngineOnScenePreOpen";
constexpr const char* kOpenFinishedHook = "EngineOnSceneOpenFinished";
constexpr const char* kAddFinishedHook = "EngineOnSceneAddFinished";

struct SceneRequests {
    String mPendingSwitchName; // a switch is pending while it is not empty
    String mPendingSwitchScript;
    DCArray<Scene::AddSceneInfo> mPendingAdds;
    DCArray<String> mPendingRemoves;
};

SceneRequests& Requests() {
    static SceneRequests requests;
    return requests;
}

// The scene of the name, loaded when it can be (the cache entry is made for the scene type when
// missing); null when it cannot be had.
Scene* LoadScene(Handle<Scene>& handle, const String& name) {
    handle.SetObjectByName(name, GetMetaClassDescription<Scene>());
    return handle.GetObject();
}

// The text runs on a copy: it may queue requests that change the stored one.
void RunSceneScript(const String& script) {
    if (script.empty())
        return;
    const String copy(script);
    ScriptManager::RunString(copy);
}

void CallFinishedHook(const char* hook, const Handle<Scene>& handle) {
    const String name(hook);
    if (ScriptManager::HasGlobalFunction(name))
        ScriptManager::CallGlobalWithObjects(name, ScriptObjectFromHandle(handle).get());
}

void SwitchScene(SceneRequests& requests) {
    ResetFrameStatistics();
    Scene::RemoveAll();
    Handle<Scene> handle;
    if (Scene* const scene = LoadScene(handle, requests.mPendingSwitchName)) {
        // Everything the old scenes touched now counts as unused by the frame to come.
        AdvanceFrameCounter();
        AdvanceRenderPassCounter();
        // The scripts (its agents' set-up among them) may close the scene, and once closed even unload
        // it: only a scene still open is preloaded.
        const WeakPtr<Scene> opened(scene);
        scene->Open();
        RunSceneScript(requests.mPendingSwitchScript);
        CallFinishedHook(kOpenFinishedHook, handle);
        gSceneHooks.mSceneSwitched.Call();
        if (opened && opened->IsOpen())
            opened->Preload();
    }
    requests.mPendingSwitchName.clear();
    requests.mPendingSwitchScript.clear();
}

void OpenPendingAdds(SceneRequests& requests) {
    // By index and on a copy of each request: a script run here may add requests, which then run in
    // this same step instead of being dropped with the others.
    for (int i = 0; i < requests.mPendingAdds.GetSize(); ++i) {
        const Scene::AddSceneInfo request = requests.mPendingAdds[i];
        Handle<Scene> handle;
        Scene* const scene = LoadScene(handle, request.mSceneName);
        if (!scene)
            continue;
        if (!scene->IsOpen()) {
            // Its agents' set-up scripts may close the scene again and unload it (as in a switch).
            const WeakPtr<Scene> opened(scene);
            scene->Open();
            if (opened && opened->IsOpen())
                opened->Preload();
        }
        RunSceneScript(request.mScript);
        CallFinishedHook(kAddFinishedHook, handle);
    }
    requests.mPendingAdds.Clear();
}

void RemovePendingScenes(SceneRequests& requests) {
    for (int i = 0; i < requests.mPendingRemoves.GetSize(); ++i) {
        const String name = requests.mPendingRemoves[i];
        if (Scene* const scene = Scene::FindScene(Symbol(name)))
            scene->Remove();
    }
    requests.mPendingRemoves.Clear();
}

} // namespace

const String& Scene::GetPendingSwitchName() {
    return Requests().mPendingSwitchName;
}

const DCArray<Scene::AddSceneInfo>& Scene::GetPendingAdds() {
    return Requests().mPendingAdds;
}

const DCArray<String>& Scene::GetPendingRemoves() {
    return Requests().mPendingRemoves;
}

void Scene::RequestSwitch(const String& name, const String& script) {
    SceneRequests& requests = Requests();
    requests.mPendingSwitchName = name;
    requests.mPendingSwitchScript = script;
}

void Scene::CallPreOpenHook() {
    const String hook(kPreOpenHook);
    if (!ScriptManager::HasGlobalFunction(hook))
        return;
    const int ref = ScriptManager::RefGlobalFunction(hook);
    ScriptManager::CallRefProtected(ref, Requests().mPendingSwitchName);
    ScriptManager::ReleaseRef(ref);
    PropertySet::ProcessModifiedSets();
}

void Scene::Add(const String& name, const String& script) {
    DCArray<AddSceneInfo>& adds = Requests().mPendingAdds;
    for (const AddSceneInfo& pending : adds) {
        if (pending.mSceneName == name)
            return;
    }
    adds.PushBack(AddSceneInfo{name, script});
}

void Scene::RequestRemove(const String& name) {
    Requests().mPendingRemoves.PushBack(name);
}

void Scene::UpdateAll() {
    // Each scene stays locked until the walk has its next one: the destroy callbacks' scripts may close
    // and unload it meanwhile.
    for (Scene* scene = GetOpenScenes().GetHead(); scene;) {
        const HandleLock<Scene> keep(scene->GetCacheEntry());
        scene->ProcessPendingAgentDestroys();
        scene = OpenSceneList::GetNext(scene);
    }

    SceneRequests& requests = Requests();
    const bool switching = !requests.mPendingSwitchName.empty();
    if (switching) {
        if (ObjCacheManager* const cache = ObjCacheManager::Get())
            cache->LoadHeartbeat(true);
        ScriptManager::CollectGarbage();
    } else if (!requests.mPendingRemoves.IsEmpty()) {
        ScriptManager::CollectGarbage();
    }

    // Opening runs scripts: without a script state the switch and the adds wait.
    if (ScriptManager::GetState()) {
        if (switching)
            SwitchScene(requests);
        OpenPendingAdds(requests);
    }
    RemovePendingScenes(requests);
}
