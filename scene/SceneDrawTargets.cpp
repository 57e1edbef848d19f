// The scene's registries of viewports and render textures, the end-of-frame reset of every list the
// scene fills, and the light groups' class-wide invalidation.
#include "scene/SceneDrawTargets.h"

#include "scene/Agent.h"
#include "scene/Scene.h"
#include "scene/SceneLightGroup.h"

// Unlinks itself, so the scene's list is not left pointing at a destroyed viewport. After
// DetachDrawTargets there is no registry scene and nothing to do.
ViewportInterface::~ViewportInterface() {
    if (Scene* const scene = GetRegistryScene())
        scene->RemoveViewport(this);
}

// A viewport without an agent counts as not visible.
bool ViewportInterface::IsAgentVisible() const {
    const Agent* const agent = GetAgent();
    return agent && !agent->IsHidden();
}

RenderTextureInterface::~RenderTextureInterface() {
    if (Scene* const scene = GetRegistryScene())
        scene->RemoveRenderTexture(this);
}

// Keeps an object in at most one scene's registry, with mpRegistryScene naming that scene. Adding
// it again to the same scene changes nothing, not even its place in the list.
template <class T> void Scene::JoinRegistry(LinkedList<T> Scene::*registry, T* object) {
    if (!object || object->mpRegistryScene == this)
        return;
    // The list links live in the object itself, so it must leave the old scene's list before
    // PushTail rewrites them.
    if (Scene* const other = object->mpRegistryScene)
        other->LeaveRegistry(registry, object);
    (this->*registry).PushTail(object);
    object->mpRegistryScene = this;
}

// Ignores an object registered elsewhere or nowhere, so Remove runs only on the list that holds
// it.
template <class T> void Scene::LeaveRegistry(LinkedList<T> Scene::*registry, T* object) {
    if (!object || object->mpRegistryScene != this)
        return;
    (this->*registry).Remove(object);
    object->mpRegistryScene = nullptr;
}

void Scene::AddViewport(ViewportInterface* viewport) {
    JoinRegistry(&Scene::mViewports, viewport);
}

void Scene::RemoveViewport(ViewportInterface* viewport) {
    LeaveRegistry(&Scene::mViewports, viewport);
}

void Scene::AddRenderTexture(RenderTextureInterface* texture) {
    JoinRegistry(&Scene::mRenderTextures, texture);
}

void Scene::RemoveRenderTexture(RenderTextureInterface* texture) {
    LeaveRegistry(&Scene::mRenderTextures, texture);
}

int32_t Scene::CountVisibleViewports() const {
    int32_t count = 0;
    for (const ViewportInterface* viewport = mViewports.GetHead(); viewport;
         viewport = LinkedList<ViewportInterface>::GetNext(viewport))
        if (viewport->IsAgentVisible())
            ++count;
    return count;
}
// Empties both registries without deleting the objects. The head is read anew each time because
// removal unlinks it; clearing its back pointer also keeps its destructor from calling into this
// scene later.
void Scene::DetachDrawTargets() {
    while (ViewportInterface* const viewport = mViewports.GetHead())
        RemoveViewport(viewport);
    while (RenderTextureInterface* const texture = mRenderTextures.GetHead())
        RemoveRenderTexture(texture);
}

// Hidden viewports are reset too, since their lists may still point into the frame heap.
void Scene::ResetDrawLists() {
    mDrawLists.Reset();
    for (ViewportInterface* viewport = mViewports.GetHead(); viewport;
         viewport = LinkedList<ViewportInterface>::GetNext(viewport))
        viewport->ResetDrawLists();
    for (RenderTextureInterface* texture = mRenderTextures.GetHead(); texture;
         texture = LinkedList<RenderTextureInterface>::GetNext(texture))
        texture->ResetDrawLists();
}

// Reaches the groups of every open scene, not just one; a scene outside the open list keeps its
// groups as they are.
void Scene::InvalidateAllLightGroups() {
    for (Scene* scene = GetOpenScenes().GetHead(); scene; scene = OpenSceneList::GetNext(scene))
        for (SceneLightGroup* group = scene->mLightGroups.GetHead(); group;
             group = LinkedList<SceneLightGroup>::GetNext(group))
            group->InvalidateInstances();
}
