// RenderTexture: its scene and camera names and its membership in the drawn scene's list.
#include "render/objects/RenderTexture.h"

RenderTextureSceneHooks gRenderTextureSceneHooks;

void RenderTexture::SetSceneName(const Symbol& name) {
    if (name == mSceneName)
        return;
    LeaveScene();
    mSceneName = name;
}

void RenderTexture::JoinScene(Scene* scene) {
    if (scene == mpScene)
        return;
    LeaveScene();
    mpScene = scene;
    if (mpScene && gRenderTextureSceneHooks.Add)
        gRenderTextureSceneHooks.Add(*mpScene, *this);
}

void RenderTexture::LeaveScene() {
    Scene* const scene = mpScene;
    mpScene = nullptr;
    if (scene && gRenderTextureSceneHooks.Remove)
        gRenderTextureSceneHooks.Remove(*scene, *this);
}
