// Scene camera layers and the active camera: the stack of layers, the cameras scripts push and pop on
// the scene's own layer, the "Active Camera" key and the camera-change callbacks.
#include "app/GameEngine.h"
#include "foundation/DCArray.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/CameraLayer.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/SceneHooks.h"
#include "script/ScriptManager.h"

namespace {
// Removing a layer switches cameras; the frame in between is not shown.
constexpr int kRenderDelayAfterLayerSwitch = 1;
constexpr char kLayerAgentSeparator = ':';
} // namespace

CameraLayer* Scene::CreateCameraLayer(const String& name, uintptr_t owner) {
    CameraLayer* const layer = new CameraLayer;
    if (!layer)
        return nullptr;
    layer->mLayerName = name;
    layer->mpScene = this;
    layer->mOwner = owner;
    mCameraLayers.PushHead(layer);
    if (layer->GetTopCamera())
        UpdateActiveCamera();
    return layer;
}

void Scene::RemoveCameraLayer(const String& name, uintptr_t owner) {
    Camera* const active = GetActiveCamera();
    CameraLayer* layer = mCameraLayers.GetHead();
    while (layer && !(layer->mLayerName == name && layer->mOwner == owner))
        layer = LinkedList<CameraLayer, 0>::GetNext(layer);
    if (!layer)
        return;
    const bool suppliedActive = active && layer->GetTopCamera() == active;
    mCameraLayers.Remove(layer);
    delete layer;
    if (suppliedActive)
        UpdateActiveCamera();
    if (GameEngine::GetRenderDelay() < kRenderDelayAfterLayerSwitch)
        GameEngine::SetRenderDelay(kRenderDelayAfterLayerSwitch);
}

void Scene::DeleteAllCameraLayers() {
    while (CameraLayer* const layer = mCameraLayers.GetHead()) {
        mCameraLayers.Remove(layer);
        delete layer;
    }
    mActiveCamera.Clear();
}

CameraLayer* Scene::GetOwnCameraLayer() const {
    return mCameraLayers.GetTail();
}

void Scene::PushCamera(Camera* camera) {
    if (CameraLayer* const own = GetOwnCameraLayer())
        own->PushCamera(camera);
}

void Scene::PopCamera(Camera* camera) {
    if (CameraLayer* const own = GetOwnCameraLayer())
        own->RemoveCamera(camera);
}

void Scene::PopCameraAll(Camera* camera) {
    if (CameraLayer* const own = GetOwnCameraLayer())
        own->RemoveAllOf(camera);
}

void Scene::ReleaseDyingActiveCamera(Camera* camera) {
    // Off every layer first, so that the choice passes it by.
    for (CameraLayer* layer = mCameraLayers.GetHead(); layer;
         layer = LinkedList<CameraLayer, 0>::GetNext(layer))
        layer->mCameras.RemovePointer(camera);
    UpdateActiveCamera();
}

void Scene::ActivateCamera(Camera* camera) {
    if (CameraLayer* const own = GetOwnCameraLayer())
        own->SetCamera(camera);
}

Camera* Scene::GetActiveCamera() {
    if (Camera* const cached = mActiveCamera.get())
        return cached;
    for (CameraLayer* layer = mCameraLayers.GetHead(); layer;
         layer = LinkedList<CameraLayer, 0>::GetNext(layer))
        if (Camera* const top = layer->GetTopCamera()) {
            mActiveCamera = top;
            return top;
        }
    return nullptr;
}

void Scene::UpdateActiveCamera() {
    // The camera the scene chose last. With none chosen yet, GetActiveCamera chooses afresh and finds the
    // new camera already: the first camera would seem to have been active before it came.
    Camera* const previous = mActiveCamera.get();
    Camera* const old = GetActiveCamera();
    if (old)
        old->SetActiveInScene(false);
    mActiveCamera.Clear();
    Camera* const camera = GetActiveCamera();
    if (!camera)
        return;
    camera->SetActiveInScene(true);
    if (camera != previous)
        gSceneHooks.mCameraChanged.Call(*this);
    if (!ScriptManager::GetState() || mCameraChangeCallbacks.IsEmpty())
        return;
    Agent* const agent = camera->GetAgent();
    if (!agent)
        return;
    // A callback may add or remove callbacks: the names are taken before the first call.
    const DCArray<String> names = mCameraChangeCallbacks;
    const String agentName = agent->GetName();
    for (int32_t i = 0; i < names.GetSize(); ++i)
        if (!names[i].empty())
            ScriptManager::CallGlobalWithString(names[i], agentName);
}

void Scene::SetActiveCameraByName(const String& value) {
    const size_t colon = value.find(kLayerAgentSeparator);
    const String layerName = colon == String::npos ? value : String(value.substr(0, colon));
    const String agentName = colon == String::npos ? value : String(value.substr(colon + 1));
    if (layerName.empty())
        return;
    // The layers are picked before any is set: setting one runs the camera-change callbacks, which may
    // end layers (a script stopping a chore ends its layer at once), so each picked layer is set only
    // while the scene still holds it under that name. Those scripts may close every scene and unload
    // this one as well: its own entry stays locked until the walk ends.
    const HandleLock<Scene> keep(mpCacheEntry);
    CameraLayer* const own = GetOwnCameraLayer();
    DCArray<CameraLayer*> named;
    for (CameraLayer* layer = mCameraLayers.GetHead(); layer;
         layer = LinkedList<CameraLayer, 0>::GetNext(layer)) {
        if (layer == own && agentName.empty())
            continue;
        if (layer->mLayerName == layerName)
            named.PushBack(layer);
    }
    for (CameraLayer* const picked : named)
        for (CameraLayer* layer = mCameraLayers.GetHead(); layer;
             layer = LinkedList<CameraLayer, 0>::GetNext(layer))
            if (layer == picked) {
                if (layer->mLayerName == layerName)
                    layer->SetCameraAgent(agentName);
                break;
            }
}

Camera* Agent::GetActiveCamera() const {
    return mpScene ? mpScene->GetActiveCamera() : nullptr;
}
