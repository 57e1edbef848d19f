// The scene's registries of viewports and render textures, the end-of-frame reset of every list the
// scene fills, and the light groups' class-wide invalidation.
#include "scene/SceneDrawTargets.h"

#include "scene/Agent.h"
#include "scene/Scene.h"
#include "scene/SceneLightGroup.h"

ViewportInterface::~ViewportInterface() {
    if (mpRegistryScene)
        mpRegistryScene->RemoveViewport(this);
}

bool ViewportInterface::IsAgentVisible() const {
    const Agent* const agent = GetAgent();
    return agent && !agent->IsHidden();
}

RenderTextureInterface::~RenderTextureInterface() {
    if (mpRegistryScene)
        mpRegistryScene->RemoveRenderTexture(this);
}

void Scene::AddViewport(ViewportInterface* viewport) {
    if (!viewport || viewport->mpRegistryScene == this)
        return;
    if (viewport->mpRegistryScene)
        viewport->mpRegistryScene->RemoveViewport(viewport);
    mViewports.PushTail(viewport);
    viewport->mpRegistryScene = this;
}

void Scene::RemoveViewport(ViewportInterface* viewport) {
    if (!viewport || viewport->mpRegistryScene != this)
        return;
    mViewports.Remove(viewport);
    viewport->mpRegistryScene = nullptr;
}

int32_t Scene::CountVisibleViewports() const {
    int32_t count = 0;
    for (const ViewportInterface* viewport = mViewports.GetHead(); viewport;
         viewport = LinkedList<ViewportInterface>::GetNext(viewport))
        if (viewport->IsAgentVisible())
            ++count;
    return count;
}

void Scene::AddRenderTexture(RenderTextureInterface* texture) {
    if (!texture || texture->mpRegistryScene == this)
        return;
    if (texture->mpRegistryScene)
        texture->mpRegistryScene->RemoveRenderTexture(texture);
    mRenderTextures.PushTail(texture);
    texture->mpRegistryScene = this;
}

void Scene::RemoveRenderTexture(RenderTextureInterface* texture) {
    if (!texture || texture->mpRegistryScene != this)
        return;
    mRenderTextures.Remove(texture);
    texture->mpRegistryScene = nullptr;
}

void Scene::DetachDrawTargets() {
    while (ViewportInterface* const viewport = mViewports.GetHead())
        RemoveViewport(viewport);
    while (RenderTextureInterface* const texture = mRenderTextures.GetHead())
        RemoveRenderTexture(texture);
}

void Scene::ResetDrawLists() {
    mDrawLists.Reset();
    for (ViewportInterface* viewport = mViewports.GetHead(); viewport;
         viewport = LinkedList<ViewportInterface>::GetNext(viewport))
        viewport->ResetDrawLists();
    for (RenderTextureInterface* texture = mRenderTextures.GetHead(); texture;
         texture = LinkedList<RenderTextureInterface>::GetNext(texture))
        texture->ResetDrawLists();
}

void Scene::InvalidateAllLightGroups() {
    for (Scene* scene = GetOpenScenes().GetHead(); scene; scene = OpenSceneList::GetNext(scene))
        for (SceneLightGroup* group = scene->mLightGroups.GetHead(); group;
             group = LinkedList<SceneLightGroup>::GetNext(group))
            group->InvalidateInstances();
}
