// A scene's agent records as scripts see them: renaming an agent with its sets, the list order, the
// names, the sets of a record by name, and the console listing.
#include "foundation/Console.h"
#include "foundation/DCArray.h"
#include "foundation/Set.h"
#include "object/HandleObjectInfo.h"
#include "object/ObjCacheManager.h"
#include "scene/Agent.h"
#include "scene/AgentKeys.h"
#include "scene/LightInstance.h"
#include "scene/Scene.h"
#include "scene/SceneConsole.h"

namespace {

// A set of the name that an agent of that name left behind (no live agent holds it) gives the name up to
// the renamed agent's set: kept, it would stop the rename, and the next agent of the old name would
// empty the renamed agent's set and share it. A set that anything besides the cache still holds (a
// script that kept its handle, say) stays as it is: unloaded, it would lose its keys under its holder,
// and its record would keep the name all the same.
void FreeLeftSetName(ObjCacheManager& cache, const String& name, const HandleObjectInfo* own) {
    constexpr int32_t kCacheOwnHold = 1;
    HandleObjectInfo* const holder = cache.FindObject(name);
    if (holder == cache.GetNullObject() || holder == own || holder->mLockCount > 0 ||
        holder->mHandleCount > kCacheOwnHold)
        return;
    holder->SetNonPurgeable(false);
    if (holder->mpObject)
        holder->Unload();
    if (cache.IsRemovable(holder))
        cache.RemoveObject(holder);
}

} // namespace

Scene::AgentInfo* Scene::FindAgentInfoOfAgent(Agent* agent) {
    return agent ? FindAgentInfoOf(*agent, agent->GetNameSymbol()) : nullptr;
}

void Scene::RenameAgent(Agent* agent, const String& newName) {
    if (!agent)
        return;
    // Two records of one scene never share a name: they would name the same sets, which a reopened scene
    // would then give to two agents of that name. A record whose agent is not made yet counts as much as
    // a live agent. The rename is refused whole.
    const Symbol newKey(newName);
    const AgentInfo* const own = FindAgentInfoOfAgent(agent);
    for (AgentInfo* other = FindAgentInfo(newKey); other && other->mAgentNameSymbol == newKey;
         other = mAgentMap.Next(*other))
        if (other != own && other->mpAgent != agent) {
            ConsoleLine line(eConsoleError, kSceneConsoleChannel);
            line << "the agent " << agent->GetName().c_str() << " cannot take the name " << newName.c_str();
            if (other->mpAgent)
                line << ": the agent " << other->mpAgent->GetName().c_str() << " has it in " << mName.c_str();
            else
                line << ": " << mName.c_str() << " has a record of that name";
            return;
        }
    const String oldRuntimeName = GetAgentRuntimePropsName(agent->GetName());
    agent->SetName(newName);
    if (LightInstance* const light = LightInstance::FindForAgent(*agent))
        light->TakeAgentName();
    // The agent's own record: a namesake's record of the new name is not this agent's.
    AgentInfo* const info = FindAgentInfoOf(*agent, Symbol(newName));
    if (!info)
        return;
    if (HandleObjectInfo* const sceneRecord = info->mAgentSceneProps.GetHandle().GetHandleObjectInfo())
        sceneRecord->SetName(GetAgentScenePropsName(newName));
    // No other record has the new name (refused above): sets of that name are what a gone agent left.
    if (ObjCacheManager* const cache = ObjCacheManager::Get()) {
        const String currentName =
            info->mhRuntimeProps.IsEmpty() ? oldRuntimeName : info->mhRuntimeProps.GetObjectName();
        const String runtimeName = GetAgentRuntimePropsName(newName);
        FreeLeftSetName(*cache, runtimeName, cache->FindObject(currentName));
        cache->RenameObject(currentName, runtimeName);
        // The agent set too: a later agent of the old name must make a set of its own instead of
        // emptying this one and sharing it.
        const Handle<PropertySet> agentProps = agent->GetAgentProps();
        if (!agentProps.IsEmpty()) {
            const String agentSetName = GetAgentPropsName(newName);
            FreeLeftSetName(*cache, agentSetName, agentProps.GetHandleObjectInfo());
            cache->RenameObject(agentProps.GetObjectName(), agentSetName);
        }
    }
    if (HandleObjectInfo* const transientRecord = agent->GetTransientProps().GetHandleObjectInfo())
        transientRecord->SetName(GetAgentTransientPropsName(newName));
    // The agents hanging from this one name it, and its node, as where they are attached.
    Node* const node = agent->GetNode();
    if (!node)
        return;
    for (Node* child = node->GetFirstChild(); child; child = child->GetNextSibling()) {
        Agent* const childAgent = child->GetAgent();
        if (!childAgent || childAgent == agent)
            continue;
        if (PropertySet* const childProps = GetAgentSceneProps(childAgent->GetName()).GetObject()) {
            childProps->SetKeyValue(kSceneKeyAttachAgent, newName);
            childProps->SetKeyValue(kSceneKeyAttachNode, node->GetName());
        }
    }
}

bool Scene::IsRecordGoing(const AgentInfo* info) {
    // A record being deleted has left the list already and is freed once its agent is gone; moved, it
    // would come back into the list and stay there freed.
    return info && info->mpAgent && info->mpAgent->IsBeingTornDown();
}

void Scene::InsertAgent(const String& name, const String& before) {
    AgentInfo* const moving = FindAgentInfo(Symbol(name));
    if (!moving || IsRecordGoing(moving))
        return;
    AgentInfo* target = mAgentList.GetHead();
    while (target && target->mAgentName != before)
        target = AgentList::GetNext(target);
    if (!target || target == moving)
        return;
    mAgentList.Remove(moving);
    mAgentList.InsertBefore(target, moving);
}

void Scene::MoveAgentToFront(Agent* agent) {
    if (AgentInfo* const info = FindAgentInfoOfAgent(agent); info && !IsRecordGoing(info)) {
        mAgentList.Remove(info);
        mAgentList.InsertBefore(mAgentList.GetHead(), info);
    }
}

void Scene::MoveAgentToBack(Agent* agent) {
    if (AgentInfo* const info = FindAgentInfoOfAgent(agent); info && !IsRecordGoing(info)) {
        mAgentList.Remove(info);
        mAgentList.PushTail(info);
    }
}

void Scene::MoveAgentForward(Agent* agent) {
    AgentInfo* const info = FindAgentInfoOfAgent(agent);
    AgentInfo* const previous = info && !IsRecordGoing(info) ? AgentList::GetPrev(info) : nullptr;
    if (!previous)
        return;
    mAgentList.Remove(info);
    mAgentList.InsertBefore(previous, info);
}

void Scene::MoveAgentBackward(Agent* agent) {
    AgentInfo* const info = FindAgentInfoOfAgent(agent);
    AgentInfo* const next = info && !IsRecordGoing(info) ? AgentList::GetNext(info) : nullptr;
    if (!next)
        return;
    mAgentList.Remove(next);
    mAgentList.InsertBefore(info, next);
}

void Scene::GetAgentNames(Set<String>& names) {
    for (AgentInfo* info = mAgentList.GetHead(); info; info = AgentList::GetNext(info))
        names.insert(info->mAgentName);
}

Handle<PropertySet> Scene::GetAgentSceneProps(const String& name) {
    AgentInfo* const info = FindAgentInfo(Symbol(name));
    return info ? info->mAgentSceneProps.GetHandle() : Handle<PropertySet>();
}

Handle<PropertySet> Scene::GetAgentRuntimeProps(const String& name) {
    AgentInfo* const info = FindAgentInfo(Symbol(name));
    return info ? info->mhRuntimeProps : Handle<PropertySet>();
}

void Scene::DumpAgents() {
    for (AgentInfo* info = mAgentList.GetHead(); info; info = AgentList::GetNext(info)) {
        ConsoleLine(eConsoleError, kSceneConsoleChannel) << "agent " << info->mAgentName.c_str();
        if (!info->mpAgent)
            ConsoleLine(eConsoleError, kSceneConsoleChannel) << "    (no agent)";
        DCArray<Handle<PropertySet>> parents;
        info->mAgentSceneProps.GetParents(parents, true);
        for (const Handle<PropertySet>& parent : parents)
            ConsoleLine(eConsoleError, kSceneConsoleChannel)
                << "    parent " << parent.GetObjectName().c_str();
    }
}
