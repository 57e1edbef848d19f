// RenderTexture: its scene and camera names and its membership in the drawn scene's list.
#include "render/objects/RenderTexture.h"

#include "scene/Scene.h"

RenderTextureSceneHooks gRenderTextureSceneHooks;

void RenderTexture::SetSceneName(const Symbol& name) {
    if (name == mSceneName)
        return;
    LeaveScene();
    mSceneName = name;
}

Scene* RenderTexture::GetScene() const {
    return mpScene.get();
}

void RenderTexture::JoinScene(Scene* scene) {
    if (scene == mpScene.get())
        return;
    LeaveScene();
    mpScene = scene;
    if (scene && gRenderTextureSceneHooks.Add)
        gRenderTextureSceneHooks.Add(*scene, *this);
}

void RenderTexture::LeaveScene() {
    Scene* const scene = mpScene.get();
    mpScene.Clear();
    if (scene && gRenderTextureSceneHooks.Remove)
        gRenderTextureSceneHooks.Remove(*scene, *this);
}
