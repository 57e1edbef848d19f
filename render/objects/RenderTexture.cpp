// RenderTexture: its scene and camera, its place in the scene's registry, its target for the frame and
// its draw lists.
#include "render/objects/RenderTexture.h"

#include <algorithm>

#include "render/C3RenderTarget.h"
#include "render/RenderTargetPool.h"
#include "render/frame/FrameSeams.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/RenderObjectInterface.h"
#include "scene/Scene.h"

namespace {

// Render textures draw the main pass only.
constexpr uint32_t kPassMain = 0x08;
// The target's kind: colour format 2.
constexpr int32_t kTargetKind = eTargetKind_RGB565;

Camera* FindCamera(Scene& scene, const Symbol& agentName) {
    Scene::AgentInfo* const info = scene.FindAgentInfo(agentName);
    Agent* const agent = info ? info->mpAgent : nullptr;
    Node* const node = agent ? agent->GetNode() : nullptr;
    return node ? node->GetObjData<Camera>(Symbol(), false) : nullptr;
}

} // namespace

RenderTexture::~RenderTexture() {
    RenderTargetPool::Release(mpRenderTarget);
}

void RenderTexture::SetSceneName(const Symbol& name) {
    if (name == mSceneName)
        return;
    LeaveScene();
    mSceneName = name;
}

void RenderTexture::SetCameraName(const Symbol& name) {
    if (name == mCameraName)
        return;
    mpCamera.Clear();
    mCameraName = name;
}

Camera* RenderTexture::GetCamera() const {
    return mpCamera.get();
}

void RenderTexture::JoinScene(Scene* scene) {
    if (scene == GetRegistryScene())
        return;
    LeaveScene();
    if (scene)
        scene->AddRenderTexture(this);
}

void RenderTexture::LeaveScene() {
    if (Scene* const scene = GetRegistryScene())
        scene->RemoveRenderTexture(this);
    mpCamera.Clear();
}

void RenderTexture::Update(Scene* fallback) {
    Scene* scene = GetRegistryScene();
    if (!scene) {
        scene = mSceneName == Symbol() ? nullptr : Scene::FindScene(mSceneName);
        if (!scene)
            scene = fallback;
        if (!scene)
            return;
        scene->AddRenderTexture(this);
    }
    if (!mpCamera)
        mpCamera = FindCamera(*scene, mCameraName);
    Camera* const camera = mpCamera.get();
    if (!camera || mpRenderTarget)
        return;
    const int32_t width = std::max(mSize, kMinSide);
    const float height = std::max(float(width) / camera->GetAspectRatio(), float(kMinSide));
    mpRenderTarget = RenderTargetPool::Acquire(uint32_t(width), uint32_t(height), kTargetKind);
}

void RenderTexture::BuildDrawLists(Scene* scene) {
    Camera* const camera = mpCamera.get();
    if (!scene || !camera || !mpRenderTarget)
        return;
    DrawContext context;
    context.mpLists = &mLists;
    context.mPassMask = kPassMain;
    context.mpCamera = camera;
    context.mbNested = true;
    for (RenderObjectInterface* object = scene->GetRenderObjects().GetHead(); object;
         object = LinkedList<RenderObjectInterface>::GetNext(object))
        if (object->IsAgentVisible())
            object->Draw(context);
    mLists.SortPasses(kPassMain);
}

void RenderTexture::ResetDrawLists() {
    mLists.Reset();
    RenderTargetPool::Release(mpRenderTarget);
    mpRenderTarget = nullptr;
}

void RenderTexture::GetTextureView(SceneTextureView& out) {
    out.mpTarget = mpRenderTarget;
    out.mpCamera = mpCamera.get();
    out.mClearColor[0] = mClearColor.r;
    out.mClearColor[1] = mClearColor.g;
    out.mClearColor[2] = mClearColor.b;
    out.mpDrawLists = &mLists;
}
