// CameraLayer: a layer's camera stack and its pooled storage.
#include "scene/CameraLayer.h"

#include "foundation/SizeClassPool.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace {
constexpr const char* kCameraLayerTag = "CameraLayer";

// LayerPool looks its pool up by this size, so a CameraLayer that outgrows the general pools stops
// the build here.
static_assert(sizeof(CameraLayer) <= SizeClassPool::kLargestGeneralSize,
              "a camera layer fits a general pool");

SizeClassPool* LayerPool() {
    // Looked up once, on the first call, so Alloc and Free work on the same pool.
    static SizeClassPool* const pool = SizeClassPool::FindForSize(static_cast<int>(sizeof(CameraLayer)));
    return pool;
}
} // namespace

// Being noexcept, a null result makes the new expression yield null without running the
// constructor.
void* CameraLayer::operator new(size_t bytes) noexcept {
    return LayerPool()->Alloc(static_cast<int>(bytes), kCameraLayerTag);
}

void CameraLayer::operator delete(void* p) {
    if (p)
        LayerPool()->Free(p);
}

Camera* CameraLayer::GetTopCamera() {
    while (!mCameras.empty()) {
        if (Camera* const camera = mCameras.front().get())
            return camera;
        // Only dead entries at the front go; one behind a live camera stays until it surfaces.
        mCameras.pop_front();
    }
    return nullptr;
}

void CameraLayer::PushCamera(Camera* camera) {
    if (!camera || GetTopCamera() == camera)
        return;
    // An entry further down is kept: pushing B onto A, B gives B, A, B, and one RemoveCamera(B)
    // then restores A, B.
    mCameras.push_front(WeakPtr<Camera>(camera));
    if (mpScene)
        mpScene->UpdateActiveCamera();
}

void CameraLayer::RemoveCamera(Camera* camera) {
    Camera* const active = mpScene ? mpScene->GetActiveCamera() : nullptr;
    auto it = mCameras.begin();
    while (it != mCameras.end() && it->get() != camera)
        ++it;
    // A camera the layer does not hold changes nothing, even when another layer makes it the active one.
    if (it == mCameras.end())
        return;
    mCameras.erase(it);
    if (active && active == camera && mpScene)
        mpScene->UpdateActiveCamera();
}

void CameraLayer::RemoveAllOf(Camera* camera) {
    mCameras.RemovePointer(camera);
    if (mpScene)
        mpScene->UpdateActiveCamera();
}

void CameraLayer::SetCamera(Camera* camera) {
    // The size counts dead entries too, so a dead one ahead of the camera leads to a rebuild.
    if (mCameras.size() == 1 && GetTopCamera() == camera)
        return;
    // With the list empty, PushCamera cannot return early for a camera and updates the scene
    // itself; the null case needs its own update.
    mCameras.clear();
    if (camera)
        PushCamera(camera);
    else if (mpScene)
        mpScene->UpdateActiveCamera();
}

void CameraLayer::SetCameraAgent(const String& agentName) {
    if (!mpScene)
        return;
    Scene::AgentInfo* const info = mpScene->FindAgentInfo(Symbol(agentName));
    if (!info) {
        SetCamera(nullptr);
        return;
    }
    if (!info->mpAgent)
        return;
    Node* const node = info->mpAgent->GetNode();
    // A missing node and a missing camera both arrive as null, which empties the layer.
    SetCamera(node ? node->GetObjData<Camera>(Symbol(), false) : nullptr);
}
