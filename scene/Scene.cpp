// Scene: the open-scene list and its queries, render priority and time scale, light groups, and the
// scene's render objects.
#include "scene/Scene.h"

#include "foundation/Console.h"
#include "scene/Agent.h"
#include "scene/RenderObjectInterface.h"
#include "scene/SceneConsole.h"
#include "scene/SceneFrameLog.h"
#include "scene/SceneHooks.h"
#include "scene/SceneLightGroup.h"
#include "script/ScriptManager.h"

Scene::OpenSceneList& Scene::GetOpenScenes() {
    static OpenSceneList list;
    return list;
}

Scene::Scene() {
    // The renderer reads the settings' initial values too, before any key changed one.
    RefreshRenderValues();
}

Scene::~Scene() {
    Remove();
    DetachDrawTargets();
    DeleteAllLightGroups();
    DeleteAllAgentInfo();
    mpCacheEntry = nullptr;
    // Scripts get the scene itself as an object (a referenced scene), and no lock counts that tie: it
    // goes here, or a scene made later at this address would be handed the old script object.
    ScriptManager::DeleteScriptObjectsOf(this);
    // The weak-pointer base clears its slot as it goes.
}

Scene* Scene::FindScene(const Symbol& name) {
    for (Scene* scene = GetOpenScenes().GetHead(); scene; scene = OpenSceneList::GetNext(scene)) {
        if (Symbol(scene->mName) == name)
            return scene;
    }
    return nullptr;
}

Scene* Scene::GetBottomScene() {
    for (Scene* scene = GetOpenScenes().GetHead(); scene; scene = OpenSceneList::GetNext(scene)) {
        if (!scene->mbHidden)
            return scene;
    }
    return nullptr;
}

String Scene::GetFirstSceneName() {
    return GetBottomScene() ? GetOpenScenes().GetHead()->mName : String();
}

bool Scene::IsActive(const String& name) {
    for (Scene* scene = GetOpenScenes().GetHead(); scene; scene = OpenSceneList::GetNext(scene)) {
        if (scene->mName.EqualsIgnoreCase(name.View()))
            return true;
    }
    return false;
}

void Scene::SetTimeScale(float scale) {
    if (scale == mTimeScale)
        return;
    mTimeScale = scale;
    gSceneHooks.mTimeScaleChanged.Call(*this);
}

void Scene::SetWalkBoxes(const Handle<WalkBoxes>& walkBoxes) {
    mhWalkBoxes.SetObjectInfo(walkBoxes.GetHandleObjectInfo());
    // Loaded now: the walk boxes are in use from the moment the scene holds them.
    mhWalkBoxes.GetObject();
}

void Scene::SetRenderPriority(int32_t priority) {
    mRenderPriority = priority;
    if (mbActive)
        PlaceInOpenScenes();
}

void Scene::PlaceInOpenScenes() {
    OpenSceneList& list = GetOpenScenes();
    list.Remove(this);
    // Behind the scenes of equal priority: among equals the list keeps the order of placing.
    Scene* before = list.GetHead();
    while (before && before->mRenderPriority <= mRenderPriority)
        before = OpenSceneList::GetNext(before);
    list.InsertBefore(before, this);
}

// ---- light groups ----

SceneLightGroup* Scene::GetLightGroup(const Symbol& name, bool create) {
    for (SceneLightGroup* group = mLightGroups.GetHead(); group;
         group = LinkedList<SceneLightGroup>::GetNext(group)) {
        if (group->GetName() == name)
            return group;
    }
    return create ? CreateLightGroup(name) : nullptr;
}

SceneLightGroup* Scene::CreateLightGroup(const Symbol& name) {
    SceneLightGroup* const group = new SceneLightGroup(this, name);
    if (!group) {
        ConsoleLine(eConsoleError, kSceneConsoleChannel) << "no room for a light group in " << mName.c_str();
        return nullptr;
    }
    mLightGroups.PushTail(group);
    return group;
}

void Scene::DeleteLightGroup(const Symbol& name) {
    if (SceneLightGroup* const group = GetLightGroup(name, false)) {
        mLightGroups.Remove(group);
        delete group;
    }
}

void Scene::DeleteAllLightGroups() {
    mLightGroups.DeleteAll();
}

// ---- render objects ----

void Scene::AddRenderObject(RenderObjectInterface* object) {
    ResetShadowLayers();
    mRenderObjects.PushTail(object);
}

void Scene::RemoveRenderObject(RenderObjectInterface* object) {
    ResetShadowLayers();
    mRenderObjects.Remove(object);
}

void Scene::InvalidateRenderObjects(uint32_t mask) {
    // Objects already carry the pending bits: a burst of changes in one frame walks the list once. Only
    // the bits not pending yet are handed on, so a combined mask never loses the bits that are new.
    const uint32_t bits = mask & ~mPendingRenderDirty;
    if (bits == 0)
        return;
    for (RenderObjectInterface* object = mRenderObjects.GetHead(); object;
         object = LinkedList<RenderObjectInterface>::GetNext(object))
        object->SetRenderDirty(bits);
    mPendingRenderDirty |= bits;
}

void Scene::PrepareRenderObjects() {
    if (!mbRenderObjectsPrepared)
        PrepareVisibleRenderObjects();
}

void Scene::Preload() {
    if (!mbPreloadable)
        return;
    ConsoleLine(eConsoleInfo, kSceneConsoleChannel) << "preloading the scene " << mName.c_str();
    PrepareVisibleRenderObjects();
}

void Scene::PrepareVisibleRenderObjects() {
    for (RenderObjectInterface* object = mRenderObjects.GetHead(); object;
         object = LinkedList<RenderObjectInterface>::GetNext(object)) {
        if (object->IsAgentVisible())
            object->PrepareToDraw();
    }
    // Once per opening, before the scene is first drawn.
    if (!mbRenderObjectsPrepared)
        LogSceneFrameSettings(*this);
    mbRenderObjectsPrepared = true;
}
