// Referenced scenes: the scenes whose agents a scene also shows, held locked while it is open, their
// agents brought in as records whose origin is the referenced scene, and the edits of the list.
#include "foundation/Console.h"
#include "foundation/Set.h"
#include "object/HandleObjectInfo.h"
#include "object/PropertySet.h"
#include "scene/Agent.h"
#include "scene/Scene.h"
#include "scene/SceneConsole.h"

namespace {

Scene* LoadedScene(const Handle<Scene>& handle) {
    return !handle.IsEmpty() && handle.IsLoaded() ? handle.GetObject() : nullptr;
}

void ReportReferenceLoop(const Scene& scene) {
    ConsoleLine(eConsoleError, kSceneConsoleChannel)
        << "the referenced scenes of " << scene.GetName().c_str() << " loop back on themselves";
}

// Depth first over every reference reachable from the scene, in index order: visit(referencing,
// referenced) for each one whose scene is loaded, before that scene's own references. A scene already on
// the path is not entered again, and no walk goes deeper than kMaxReferenceDepth; either ends that
// branch with one report for the whole walk.
template <class Visit> class ReferenceWalk {
public:
    explicit ReferenceWalk(Visit visit) : mVisit(visit) {}

    // Whether the walk met a loop (or the depth limit).
    bool From(Scene& root) {
        mPath.PushBack(&root);
        Walk(root);
        mPath.Clear();
        return mbLooped;
    }

private:
    void Walk(Scene& scene) {
        DCArray<HandleLock<Scene>>& references = scene.GetReferencedScenes();
        // Indexed: a visit may not change the list, but a copy would move the locks for nothing.
        for (int32_t i = 0; i < references.GetSize(); ++i) {
            Scene* const referenced = LoadedScene(references[i]);
            if (!referenced)
                continue;
            if (mPath.Find(referenced) >= 0 || mPath.GetSize() > Scene::kMaxReferenceDepth) {
                mbLooped = true;
                continue;
            }
            mVisit(scene, *referenced);
            mPath.PushBack(referenced);
            Walk(*referenced);
            mPath.RemoveElement(mPath.GetSize() - 1);
        }
    }

    Visit mVisit;
    DCArray<Scene*> mPath;
    bool mbLooped = false;
};

template <class Visit> void WalkReferences(Scene& root, Visit visit) {
    if (ReferenceWalk<Visit>(visit).From(root))
        ReportReferenceLoop(root);
}

// Whether the scene is `target` or reaches it through its references. A loop elsewhere on the way is
// the files' business, reported when a scene that holds it opens.
bool Reaches(Scene& from, const Scene& target) {
    bool reached = &from == &target;
    ReferenceWalk walk([&](Scene&, Scene& scene) { reached = reached || &scene == &target; });
    walk.From(from);
    return reached;
}

int32_t FindReference(const DCArray<HandleLock<Scene>>& references, const Handle<Scene>& scene) {
    for (int32_t i = 0; i < references.GetSize(); ++i)
        if (references[i] == scene)
            return i;
    return -1;
}

} // namespace

Handle<Scene> Scene::GetHandle() const {
    return Handle<Scene>(mpCacheEntry);
}

bool Scene::AddReference(const Handle<Scene>& scene) {
    Scene* const referenced = LoadedScene(scene);
    if (!referenced || FindReference(mReferencedScenes, scene) >= 0)
        return false;
    // A scene that shows this one's agents already would show its own through itself, for ever.
    if (Reaches(*referenced, *this)) {
        ConsoleLine(eConsoleError, kSceneConsoleChannel)
            << "the scene " << mName.c_str() << " cannot reference " << referenced->GetName().c_str()
            << ", which reaches it already";
        return false;
    }
    mReferencedScenes.PushBack(HandleLock<Scene>(scene.GetHandleObjectInfo()));
    // The open scene's locks cover everything the new reference reaches, as those taken at opening do.
    // A scene whose removal runs has given its locks back already: one taken now would outlive it.
    if (mbActive && !mbRemoving)
        LockReachedScenes(*referenced);
    AddReferencedAgents();
    return true;
}

void Scene::LockReachedScenes(Scene& referenced) {
    mReferenceLocks.PushBack(HandleLock<Scene>(referenced.GetCacheEntry()));
    WalkReferences(referenced, [this](Scene&, Scene& reached) {
        mReferenceLocks.PushBack(HandleLock<Scene>(reached.GetCacheEntry()));
    });
}

void Scene::LockReferencedScenes() {
    WalkReferences(*this, [this](Scene&, Scene& reached) {
        mReferenceLocks.PushBack(HandleLock<Scene>(reached.GetCacheEntry()));
    });
}

void Scene::UnlockReferencedScenes() {
    mReferenceLocks.Clear();
}

void Scene::UnlockReachedScenes(Scene& referenced) {
    // Only locks this scene took go: a reference its references gained meanwhile was never locked here.
    const auto unlockOne = [this](const Scene& reached) {
        for (int32_t i = 0; i < mReferenceLocks.GetSize(); ++i)
            if (mReferenceLocks[i].GetHandleObjectInfo() == reached.GetCacheEntry()) {
                mReferenceLocks.RemoveElement(i);
                return;
            }
    };
    unlockOne(referenced);
    WalkReferences(referenced, [&unlockOne](Scene&, Scene& reached) { unlockOne(reached); });
}

void Scene::FindAgentOrigin(const AgentInfo& agent) {
    // In every scene reached, the record of the name takes as its origin the last of that scene's own
    // references that holds a record of the name. A record with an agent keeps the origin its keys are
    // linked through: unlinking follows the origin, and a link it no longer finds would reach a file.
    const Symbol& name = agent.mAgentNameSymbol;
    WalkReferences(*this, [&name](Scene& referencing, Scene& referenced) {
        AgentInfo* const record = referencing.FindAgentInfo(name);
        if (record && !record->mpAgent && referenced.FindAgentInfo(name))
            record->mhOriginScene = referenced.GetHandle();
    });
}

void Scene::AddReferencedAgents() {
    for (int32_t i = 0; i < mReferencedScenes.GetSize(); ++i) {
        Scene* const referenced = LoadedScene(mReferencedScenes[i]);
        if (!referenced || referenced == this)
            continue;
        for (AgentInfo* source = referenced->mAgentList.GetHead(); source;
             source = AgentList::GetNext(source)) {
            AgentInfo* info = FindAgentInfo(source->mAgentNameSymbol);
            if (!info) {
                // Its keys come from the referenced record through the cross-scene parent.
                info = new AgentInfo();
                info->mAgentName = source->mAgentName;
                info->mAgentNameSymbol = source->mAgentNameSymbol;
                info->mhOriginScene = mReferencedScenes[i];
                mAgentList.PushTail(info);
                mAgentMap.Insert(*info);
            }
            // After the record exists, so that its first agent links through the same origin as every
            // later opening does: the last reference that holds the name.
            FindAgentOrigin(*source);
            if (info->mpAgent) {
                ConsoleLine(eConsoleError, kSceneConsoleChannel)
                    << "the scene " << mName.c_str() << " has the referenced agent "
                    << info->mAgentName.c_str() << " already";
                continue;
            }
            if (!info->GetLoadedOriginScene())
                info->mhOriginScene = mReferencedScenes[i];
            // While the scene closes its agents are being torn down, not made: the next opening makes
            // this one with the others.
            if (!mbRemoving)
                InstantiateAgent(*info);
        }
    }
}

void Scene::RemoveReference(const Handle<Scene>& scene) {
    Scene* const referenced = LoadedScene(scene);
    const int32_t index = referenced ? FindReference(mReferencedScenes, scene) : -1;
    if (index < 0)
        return;
    mReferencedScenes.RemoveElement(index);
    if (mbActive)
        UnlockReachedScenes(*referenced);
    for (AgentInfo* info = mAgentList.GetHead(); info; info = AgentList::GetNext(info))
        if (info->mpAgent && info->mhOriginScene == scene)
            DestroyAgent(info->mpAgent);
}

void Scene::MoveReferenceToFront(const Handle<Scene>& scene) {
    if (FindReference(mReferencedScenes, scene) < 0)
        return;
    DCArray<HandleLock<Scene>> copy = mReferencedScenes;
    mReferencedScenes.Clear();
    mReferencedScenes.PushBack(HandleLock<Scene>(scene.GetHandleObjectInfo()));
    for (const HandleLock<Scene>& held : copy)
        if (FindReference(mReferencedScenes, held) < 0)
            mReferencedScenes.PushBack(held);
}

Set<String> Scene::CopyAgentsFrom(const Handle<Scene>& source, const String& filter) {
    Set<String> copied;
    Scene* const from = LoadedScene(source);
    if (!from || from == this)
        return copied;
    for (AgentInfo* agent = from->mAgentList.GetHead(); agent; agent = AgentList::GetNext(agent)) {
        if (!filter.empty() && !agent->mAgentName.Contains(filter.View()))
            continue;
        if (FindAgentInfo(agent->mAgentNameSymbol)) {
            ConsoleLine(eConsoleError, kSceneConsoleChannel)
                << "the scene " << mName.c_str() << " has an agent " << agent->mAgentName.c_str()
                << " already; it is not copied";
            continue;
        }
        AgentInfo* const info = new AgentInfo();
        info->mAgentName = agent->mAgentName;
        info->mAgentNameSymbol = agent->mAgentNameSymbol;
        // The keys with the sets they inherit, so the copy keeps its class and its modules.
        info->mAgentSceneProps.ImportKeys(agent->mAgentSceneProps, false, true, HandleBase());
        info->mhOriginScene = agent->mhOriginScene;
        mAgentList.PushTail(info);
        mAgentMap.Insert(*info);
        InstantiateAgent(*info);
        // The run-time values come along as a copy: one runtime set shared by two agents would take the
        // copy's scene set as its parent and hand the source agent the copy's keys.
        PropertySet* const runtime = info->mhRuntimeProps.GetObject();
        PropertySet* const sourceRuntime = agent->mhRuntimeProps.GetObject();
        if (runtime && sourceRuntime && runtime != sourceRuntime)
            runtime->ImportKeys(*sourceRuntime, false, false, HandleBase());
        copied.insert(agent->mAgentName);
    }
    return copied;
}
