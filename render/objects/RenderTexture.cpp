// RenderTexture: its scene and camera, its place in the scene's registry, its target for the frame and
// its draw lists.
#include "render/objects/RenderTexture.h"

#include <algorithm>

#include "platform/graphics/GraphicsStructs.h"
#include "render/C3RenderTarget.h"
#include "render/RenderDevice.h"
#include "render/RenderTargetPool.h"
#include "render/frame/FrameSeams.h"
#include "render/objects/RenderPassMasks.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/RenderObjectInterface.h"
#include "scene/Scene.h"

namespace {

// The target's kind: colour format 2.
constexpr int32_t kTargetKind = eTargetKind_RGB565;

// Without a device's answer (none made yet; its pool makes no target then anyway) a side stays below
// this, so that it always fits the target's integer sides.
constexpr float kSideWithoutDevice = 1 << 24;

// A side within [kMinSide, the device's largest texture side]; NaN gives the smallest.
int32_t ClampSide(float side, uint32_t largest) {
    const float limit = largest > 0 ? float(largest) : kSideWithoutDevice;
    if (!(side > float(RenderTexture::kMinSide)))
        return RenderTexture::kMinSide;
    return int32_t(std::min(side, limit));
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
        mpCamera = scene->FindAgentCamera(mCameraName);
    Camera* const camera = mpCamera.get();
    if (!camera || mpRenderTarget)
        return;
    // "Render Size" comes from data: a size past what the device can hold would fail every frame.
    const platform::GraphicsCaps& caps = RenderDevice::GetCaps();
    const int32_t width = ClampSide(float(mSize), caps.MaxTextureWidth);
    const int32_t height = ClampSide(float(width) / camera->GetAspectRatio(), caps.MaxTextureHeight);
    mpRenderTarget = RenderTargetPool::Acquire(uint32_t(width), uint32_t(height), kTargetKind);
}

void RenderTexture::BuildDrawLists(Scene* scene) {
    Camera* const camera = mpCamera.get();
    if (!scene || !camera || !mpRenderTarget)
        return;
    DrawContext context;
    context.mpLists = &mLists;
    // Render textures draw the main pass only.
    context.mPassMask = kPassMain;
    context.mpCamera = camera;
    context.mbNested = true;
    scene->DrawRenderObjects(context);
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
