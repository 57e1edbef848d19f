// Opening and closing scenes: Scene::Open, Scene::Remove and Scene::RemoveAll in their step order.
#include "app/seams/SubsystemSeams.h"
#include "foundation/Console.h"
#include "foundation/WeakPointer.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaClassDescription.h"
#include "object/PropertySet.h"
#include "scene/Agent.h"
#include "scene/CameraLayer.h"
#include "scene/Scene.h"
#include "scene/SceneConsole.h"
#include "scene/SceneHooks.h"
#include "scene/SceneLightGroup.h"

namespace {
// Every open scene has a light group of this name.
constexpr const char* kDefaultLightGroup = "default";
} // namespace

void Scene::Open() {
    if (mbActive) {
        ConsoleLine(eConsoleError, kSceneConsoleChannel)
            << "the scene " << mName.c_str() << " is open already";
        return;
    }
    mbClosing = false;
    // The scene's own camera layer is made first, so it stays the bottom of the stack.
    if (!GetOwnCameraLayer())
        CreateCameraLayer(mName, CameraLayer::kSceneOwner);
    if (mpCacheEntry) {
        mpCacheEntry->ModifyHandleCount(1);
        mpCacheEntry->ModifyLockCount(1);
    }

    // The scene agent comes first: the other agents' modules may look for their scene's settings.
    AgentInfo* const sceneRecord = FindAgentInfo(Symbol(mName));
    if (sceneRecord && !sceneRecord->mpAgent)
        InstantiateAgent(*sceneRecord);
    LockReferencedScenes();
    AddReferencedAgents();
    for (AgentInfo* info = mAgentList.GetHead(); info; info = AgentList::GetNext(info)) {
        if (info->IsTransient() || info->mhOriginScene.HasObject())
            continue;
        if (!info->mpAgent)
            InstantiateAgent(*info);
    }

    mbActive = true;
    GetOpenScenes().PushTail(this);
    PlaceInOpenScenes();
    // The set-up scripts may close this scene again, and once closed even unload it: the default light
    // group is for a scene that is still open.
    const WeakPtr<Scene> self(this);
    Agent::ProcessPendingAgents();
    if (self && mbActive)
        GetLightGroup(Symbol(kDefaultLightGroup), true);
}

void Scene::Remove() {
    if (mbRemoving)
        return;
    mbRemoving = true;
    mbClosing = true;
    mCameraChangeCallbacks.Clear();
    // Pending controller changes and their callbacks run while the scene's agents still exist.
    gAnimSeams.PlaybackControllerFlushPending();
    ResetShadowLayers();
    mbDrawListsReported = false;
    DeleteAllLightGroups();
    UnlockReferencedScenes();
    UnlinkAllOriginProps();
    ProcessPendingAgentDestroys();

    // A destroy callback may move records ("AgentInsert"): one moved in front of the walk would keep its
    // agent alive in the closed scene, so the walk goes again until a pass meets no agent.
    for (bool toreDown = true; toreDown;) {
        toreDown = false;
        for (AgentInfo* info = mAgentList.GetHead(); info;) {
            bool drop = false;
            if (info->mpAgent) {
                toreDown = true;
                info->mpAgent->DetachNodeHierarchy();
                Agent::Teardown(info->mpAgent);
                ReleaseRuntimeProps(*info);
                // Records made at run time do not outlive the opening; the others come back with the next.
                drop = info->IsTransient();
            }
            // Taken once the agent is gone: its destroy callbacks may have deleted the records after it.
            AgentInfo* const next = AgentList::GetNext(info);
            if (drop)
                DropAgentInfo(info);
            info = next;
        }
    }

    PropertySet::ProcessModifiedSets();
    // After the agents: a pushed camera pops itself from the scene's own layer as it goes.
    DeleteAllCameraLayers();
    GetOpenScenes().Remove(this);
    HandleObjectInfo* const entry = mbActive ? mpCacheEntry : nullptr;
    // A reverted scene is no longer its record's object but one the record retired, and the record's last
    // unlock below would free it while this removal still runs: the scene takes itself back first and
    // goes once its flags are cleared.
    MetaClassDescription* const type = entry ? entry->mpObjDescription : nullptr;
    const bool ownsItself =
        entry && entry->mLockCount == 1 && entry->mpObject != this && type && entry->TakeRetiredObject(this);
    if (entry) {
        entry->ModifyLockCount(-1);
        entry->ModifyHandleCount(-1);
    }
    mbRenderObjectsPrepared = false;
    mbActive = false;
    mbRemoving = false;
    if (ownsItself)
        type->Delete(this); // closed by now, its destructor's own removal does nothing more
}

void Scene::RemoveAll() {
    gSceneHooks.mReset.Call();
    // A scene whose removal runs already (a destroy callback of its agents asked for this one) ends it
    // itself; removing it again from here would tear down what that removal still walks.
    for (;;) {
        Scene* scene = GetOpenScenes().GetHead();
        while (scene && scene->mbRemoving)
            scene = OpenSceneList::GetNext(scene);
        if (!scene)
            return;
        scene->Remove();
    }
}
