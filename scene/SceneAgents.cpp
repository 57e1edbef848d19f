// A scene's agent records: finding and adding them, instantiating their agents with the property-set
// chain, queued destruction, and the decision whether a runtime set outlives its agent.
#include "foundation/Console.h"
#include "foundation/Quaternion.h"
#include "foundation/Vector.h"
#include "object/HandleObjectInfo.h"
#include "object/ObjCacheManager.h"
#include "foundation/WeakPointer.h"
#include "scene/Agent.h"
#include "scene/AgentKeys.h"
#include "object/RuntimePropertySets.h"
#include "scene/Scene.h"
#include "scene/SceneConsole.h"

namespace {

// A base set with this flag lends its parents to the records based on it, instead of itself.
constexpr uint32_t kLendParentsPropsFlag = 0x2;

String QuotedSetName(const String& agentName, const String& sceneName, const char* suffix) {
    return "\"" + agentName + ":" + sceneName + "\" " + suffix;
}

} // namespace

// ---- the record ----

void SceneAgentInfo::Clear() {
    mhOriginScene.Clear();
    mhRuntimeProps.Clear();
    mAgentSceneProps.Clear();
    mAgentName.clear();
    mpAgent = nullptr;
    if (IsLinked())
        Unlink();
}

void SceneAgentInfo::SetDefaultSceneKeys() {
    mAgentSceneProps.SetKeyValue(kSceneKeyStartPosition, Vector3());
    mAgentSceneProps.SetKeyValue(kSceneKeyStartQuaterion, Quaternion());
    mAgentSceneProps.SetKeyValue(kSceneKeyStartVisibility, true);
    mAgentSceneProps.SetKeyValue(kSceneKeyTransient, false);
    mAgentSceneProps.SetKeyValue(kSceneKeyAttached, false);
    mAgentSceneProps.SetKeyValue(kSceneKeyAttachAgent, String());
    mAgentSceneProps.SetKeyValue(kSceneKeyAttachNode, Symbol());
}

bool SceneAgentInfo::IsTransient() {
    bool transient = false;
    mAgentSceneProps.GetKeyValue(kSceneKeyTransient, transient, true);
    return transient;
}

// ---- set names ----

String Scene::GetAgentTransientPropsName(const String& agentName) const {
    return QuotedSetName(agentName, mName, "transient Properties");
}
String Scene::GetAgentRuntimePropsName(const String& agentName) const {
    return QuotedSetName(agentName, mName, "Runtime Properties");
}
String Scene::GetAgentScenePropsName(const String& agentName) const {
    return QuotedSetName(agentName, mName, "Scene Properties");
}
String Scene::GetAgentPropsName(const String& agentName) const {
    // With the scene's name: namesakes in two scenes each keep an agent set of their own.
    return QuotedSetName(agentName, mName, "Agent Properties");
}

// ---- finding and adding ----

Scene::AgentInfo* Scene::FindAgentInfo(const Symbol& name) {
    AgentInfo* const info = mAgentMap.LowerBound(name);
    return info && info->mAgentNameSymbol == name ? info : nullptr;
}

Scene::AgentInfo* Scene::FindOrAddAgentInfo(const String& name, const Handle<PropertySet>& baseProps,
                                            const Vector3& position, const Quaternion& rotation,
                                            bool transient) {
    if (AgentInfo* const found = FindAgentInfo(Symbol(name))) {
        // A record whose agent exists is left as it is: a creation under its name makes nothing, and must
        // not make that agent transient (gone when the scene closes) nor change the set it is made from.
        if (transient && !found->mpAgent) {
            found->mAgentSceneProps.SetKeyValue(kSceneKeyStartPosition, position);
            found->mAgentSceneProps.SetKeyValue(kSceneKeyStartQuaterion, rotation);
            found->mAgentSceneProps.SetKeyValue(kSceneKeyTransient, true);
            SetAgentInfoBaseProps(*found, baseProps);
        }
        return found;
    }
    AgentInfo* const info = new AgentInfo();
    info->SetDefaultSceneKeys();
    info->mAgentName = name;
    info->mAgentNameSymbol = Symbol(name);
    info->mAgentSceneProps.SetKeyValue(kSceneKeyStartPosition, position);
    info->mAgentSceneProps.SetKeyValue(kSceneKeyStartQuaterion, rotation);
    info->mAgentSceneProps.SetKeyValue(kSceneKeyTransient, transient);
    SetAgentInfoBaseProps(*info, baseProps);
    mAgentList.PushTail(info);
    mAgentMap.Insert(*info);
    return info;
}

Scene::AgentInfo* Scene::AddAgent(const String& name, const Handle<PropertySet>& baseProps) {
    return FindOrAddAgentInfo(name, baseProps, Vector3(), Quaternion(), false);
}

void Scene::SetAgentInfoBaseProps(AgentInfo& info, const Handle<PropertySet>& baseProps) {
    info.mAgentSceneProps.ClearParents();
    PropertySet* const base = baseProps.GetObject();
    if (!base)
        return;
    if (!(base->GetPropertyFlags() & kLendParentsPropsFlag)) {
        info.mAgentSceneProps.AddParent(baseProps);
        return;
    }
    DCArray<Handle<PropertySet>> parents;
    base->GetParents(parents, false);
    for (const Handle<PropertySet>& parent : parents)
        info.mAgentSceneProps.AddParent(parent);
}

// ---- agents ----

Agent* Scene::CreateAgent(const String& name, const Handle<PropertySet>& baseProps, const Vector3& position,
                          const Quaternion& rotation, bool transient) {
    // A removal under way (a destroy callback asking) has passed records it will not come back to: an
    // agent made for one of them would stay alive in the closed scene. Nothing is made or changed.
    if (mbRemoving) {
        ConsoleLine(eConsoleError, kSceneConsoleChannel)
            << "the agent " << name.c_str() << " is not made: " << mName.c_str() << " is closing";
        return nullptr;
    }
    if (ObjCacheManager* const cache = ObjCacheManager::Get())
        cache->LoadHeartbeat(false);
    AgentInfo* const info = FindOrAddAgentInfo(name, baseProps, position, rotation, transient);
    if (info->mpAgent) {
        ConsoleLine(eConsoleError, kSceneConsoleChannel)
            << "the agent " << name.c_str() << " exists already in " << mName.c_str();
    } else {
        InstantiateAgent(*info);
        if (!mbActive)
            ConsoleLine(eConsoleError, kSceneConsoleChannel)
                << "the agent " << name.c_str() << " was made in " << mName.c_str()
                << ", which is not open: it waits for the scene";
    }
    // The set-up may delete the agent and its record with it (a script's "SceneDeleteAgent"): the answer
    // is read through a weak pointer, not the record.
    const WeakPtr<Agent> agent(info->mpAgent);
    Agent::ProcessPendingAgents();
    return agent.get();
}

void Scene::InstantiateAgent(AgentInfo& info) {
    Agent* const agent = Agent::Create(info.mAgentName, this);
    if (!agent)
        return;
    info.mpAgent = agent;
    info.mAgentSceneProps.SetPropertyFlags(Agent::kInstantiatedScenePropsFlag);

    // The chain: agent set -> transient set -> runtime set -> scene set -> base sets.
    const Handle<PropertySet> agentProps = Agent::CreateAgentProps(GetAgentPropsName(info.mAgentName));
    const Handle<PropertySet> transientProps = agent->GetTransientProps();
    if (PropertySet* const agentSet = agentProps.GetObject())
        agentSet->AddParent(transientProps);
    if (HandleObjectInfo* const transientRecord = transientProps.GetHandleObjectInfo())
        transientRecord->SetName(GetAgentTransientPropsName(info.mAgentName));
    // A runtime set kept from the last opening (or left in the cache) brings its run-time changes back.
    if (!info.mhRuntimeProps.GetObject())
        info.mhRuntimeProps = GetOrCreatePropertySet(GetAgentRuntimePropsName(info.mAgentName));
    // An agent taken from a referenced scene reads the keys its record there holds, its start transform
    // and "Scene: Transient" among them, so the link comes before they are read.
    if (info.GetLoadedOriginScene()) {
        info.LinkOriginProps();
        agent->SetReferenced(true);
    }
    PropertySet* const runtime = info.mhRuntimeProps.GetObject();
    if (runtime) {
        runtime->ClearParents();
        if (PropertySet* const transientSet = transientProps.GetObject())
            transientSet->AddParent(info.mhRuntimeProps);
        runtime->AddParent(info.mAgentSceneProps.GetHandle());
        if (info.IsTransient() || (mSceneFlags & eSceneFlag_ExcludeFromSaveGames))
            runtime->SetPropertyFlags(kNotSavedPropsFlag);
    }
    agent->SetPropertyHandles(agentProps, info.mhRuntimeProps);

    Vector3 position;
    Quaternion rotation;
    if (runtime) {
        runtime->GetKeyValue(kSceneKeyStartPosition, position, true);
        runtime->GetKeyValue(kSceneKeyStartQuaterion, rotation, true);
    }
    agent->GetNode()->SetLocalPosition(position);
    agent->GetNode()->SetLocalRotation(rotation);
}

Agent* Scene::GetSceneAgent() {
    AgentInfo* const info = FindAgentInfo(Symbol(mName));
    return info ? info->mpAgent : nullptr;
}

void Scene::DestroyAgent(Agent* agent) {
    if (!agent)
        return;
    if (mbClosing) {
        ConsoleLine(eConsoleError, kSceneConsoleChannel)
            << "the agent " << agent->GetName().c_str() << " is not destroyed: " << mName.c_str()
            << " is closing";
        return;
    }
    if (!agent->IsBeingTornDown() && mPendingAgentDestroys.Find(agent) < 0)
        mPendingAgentDestroys.PushBack(agent);
}

void Scene::ProcessPendingAgentDestroys() {
    // A destroy callback's script may close this scene and unload it ("SceneRemoveAll", then "Unload"):
    // the scene's own entry stays locked while the pass runs, so the scene outlives it.
    const HandleLock<Scene> keep(mpCacheEntry);
    // By index: a destroy callback may queue another agent, which goes in this same pass.
    for (int i = 0; i < mPendingAgentDestroys.GetSize(); ++i) {
        const Ptr<Agent> agent = mPendingAgentDestroys[i];
        mPendingAgentDestroys[i] = nullptr;
        AgentInfo* const info = agent ? FindAgentInfoOf(*agent, agent->GetNameSymbol()) : nullptr;
        if (info)
            DeleteAgentInfo(info);
    }
    mPendingAgentDestroys.Clear();
}

void Scene::DeleteAgentInfo(AgentInfo* info) {
    // As in ProcessPendingAgentDestroys: the teardown's scripts must not unload the scene under it.
    const HandleLock<Scene> keep(mpCacheEntry);
    mAgentList.Remove(info);
    if (info->mpAgent) {
        // However the agent goes, a queued destruction of it must not reach it once it is gone.
        ForgetPendingDestroy(*info->mpAgent);
        info->mpAgent->DetachNodeHierarchy();
        Agent::Teardown(info->mpAgent);
        ReleaseRuntimeProps(*info);
    }
    FreeAgentInfo(info);
}

void Scene::ForgetPendingDestroy(const Agent& agent) {
    for (Ptr<Agent>& queued : mPendingAgentDestroys)
        if (queued.get() == &agent)
            queued = nullptr;
}

void Scene::DeleteAgent(const Symbol& name) {
    AgentInfo* const info = FindAgentInfo(name);
    // A record whose agent is going already (a destroy callback of it asking again) goes once, when its
    // first deletion ends.
    if (info && !(info->mpAgent && info->mpAgent->IsBeingTornDown()))
        DeleteAgentInfo(info);
}

Scene::AgentInfo* Scene::FindAgentInfoOf(Agent& agent, const Symbol& key) {
    // Records of one name are neighbours in the map; only the agent's own record is its.
    for (AgentInfo* info = FindAgentInfo(key); info && info->mAgentNameSymbol == key;
         info = mAgentMap.Next(*info)) {
        if (info->mpAgent == &agent)
            return info;
    }
    return nullptr;
}

void Scene::RenameAgentRecord(Agent& agent, const Symbol& oldKey, const String& newName) {
    AgentInfo* const info = FindAgentInfoOf(agent, oldKey);
    if (!info)
        return;
    AgentMap::EraseNode(*info);
    info->mAgentName = newName;
    info->mAgentNameSymbol = Symbol(newName);
    mAgentMap.Insert(*info);
}

void Scene::ReleaseRuntimeProps(AgentInfo& info) {
    PropertySet* const runtime = info.mhRuntimeProps.GetObject();
    if (!runtime)
        return;
    // Decided while the set still has its parents; they go on every path.
    const bool transient = info.IsTransient();
    if (transient)
        runtime->ClearKeys(true);
    HandleObjectInfo* const record = info.mhRuntimeProps.GetHandleObjectInfo();
    bool release = transient || (mSceneFlags & eSceneFlag_ExcludeFromSaveGames);
    if (record->mLockCount != 0) {
        release = false;
    } else if (!release) {
        // Only "Runtime: Visible" left, and equal to the start visibility: nothing worth keeping.
        runtime->RemoveKeysEqualToParents();
        if (runtime->GetNumKeys(false) == 1) {
            const bool* const visible = runtime->GetKeyValuePtr<bool>(kAgentKeyRuntimeVisible, true);
            const bool* const start = runtime->GetKeyValuePtr<bool>(kSceneKeyStartVisibility, true);
            release = visible && start && *visible == *start;
        }
    }
    if (!release) {
        runtime->ClearParents();
        return;
    }
    runtime->Clear();
    const Handle<PropertySet> released = info.mhRuntimeProps;
    info.mhRuntimeProps.Clear();
    ReleasePropertySet(released);
}

void Scene::FreeAgentInfo(AgentInfo* info) {
    info->Clear();
    delete info;
}

void Scene::DropAgentInfo(AgentInfo* info) {
    mAgentList.Remove(info);
    FreeAgentInfo(info);
}

void Scene::DeleteAllAgentInfo() {
    while (AgentInfo* const info = mAgentList.PopHead())
        FreeAgentInfo(info);
}
