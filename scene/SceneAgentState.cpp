// A scene's record of an agent's start state: the agent's present state recorded into it, taken back
// from it, and an agent rebuilt from it.
#include "foundation/Console.h"
#include "foundation/DCArray.h"
#include "foundation/Quaternion.h"
#include "foundation/Transform.h"
#include "foundation/Vector.h"
#include "foundation/WeakPointer.h"
#include "scene/Agent.h"
#include "scene/AgentKeys.h"
#include "scene/Scene.h"
#include "scene/SceneConsole.h"

namespace {

bool Asks(uint32_t flags, uint32_t part) {
    return (flags & part) != 0;
}

// The keys a transform capture writes, made local to the target first so that an inherited value is
// never written through to the set it came from.
const Symbol* const kTransformKeys[] = {&kSceneKeyStartPosition, &kSceneKeyStartQuaterion, &kSceneKeyAttached,
                                        &kSceneKeyAttachAgent, &kSceneKeyAttachNode};

// Where a capture writes: the record's scene set, or for the other-set bits its first base set.
PropertySet* CaptureTarget(Scene::AgentInfo& info, uint32_t flags) {
    if (!Asks(flags, Scene::eAgentState_OtherSets))
        return &info.mAgentSceneProps;
    DCArray<Handle<PropertySet>> parents;
    info.mAgentSceneProps.GetParents(parents, false);
    return parents.IsEmpty() ? nullptr : parents[0].GetObject();
}

// Where a restore reads: for the other-set bits the origin scene's record of the agent (when the record
// has a loaded origin), else the runtime set, which shows run-time changes above the scene set.
PropertySet* RestoreSource(Scene::AgentInfo& info, uint32_t flags) {
    if (Asks(flags, Scene::eAgentState_OtherSets))
        if (Scene* const origin = info.GetLoadedOriginScene()) {
            Scene::AgentInfo* const originRecord = origin->FindAgentInfo(info.mAgentNameSymbol);
            return originRecord ? &originRecord->mAgentSceneProps : nullptr;
        }
    return info.mhRuntimeProps.GetObject();
}

} // namespace

void Scene::UpdateAgentInfo(Agent* agent, uint32_t flags) {
    AgentInfo* const info = FindAgentInfoOfAgent(agent);
    PropertySet* const target = info ? CaptureTarget(*info, flags) : nullptr;
    if (!target)
        return;
    if (Asks(flags, eAgentState_Transform)) {
        for (const Symbol* key : kTransformKeys)
            target->MakeKeyLocal(*key);
        Node* const node = agent->GetNode();
        const Transform& local = node->GetLocalTransform();
        target->SetKeyValue(kSceneKeyStartPosition, local.mTrans);
        target->SetKeyValue(kSceneKeyStartQuaterion, local.mRot);
        Node* const parent = node->GetParent();
        target->SetKeyValue(kSceneKeyAttached, parent != nullptr);
        // Unattached, the attach keys keep what they held: a later attach restore still knows its place.
        if (parent) {
            Agent* const parentAgent = parent->GetAgent();
            target->SetKeyValue(kSceneKeyAttachAgent, parentAgent ? parentAgent->GetName() : String());
            target->SetKeyValue(kSceneKeyAttachNode, parent->GetName());
        }
    }
    if (Asks(flags, eAgentState_Visibility)) {
        target->MakeKeyLocal(kSceneKeyStartVisibility);
        target->SetKeyValue(kSceneKeyStartVisibility, !agent->IsHidden());
    }
}

void Scene::CaptureAllAgentInfo(uint32_t flags) {
    for (AgentInfo* info = mAgentList.GetHead(); info;) {
        AgentInfo* const next = AgentList::GetNext(info);
        if (info->mpAgent) {
            UpdateAgentInfo(info->mpAgent, flags);
        } else {
            ConsoleLine(eConsoleError, kSceneConsoleChannel)
                << "the scene " << mName.c_str() << " drops the record " << info->mAgentName.c_str()
                << ", which has no agent to record";
            DropAgentInfo(info);
        }
        info = next;
    }
}

void Scene::RestoreAgent(Agent* agent, uint32_t flags) {
    AgentInfo* const info = FindAgentInfoOfAgent(agent);
    PropertySet* const source = info ? RestoreSource(*info, flags) : nullptr;
    if (!source)
        return;
    if (Asks(flags, eAgentState_Transform)) {
        Node* const node = agent->GetNode();
        Vector3 position;
        Quaternion rotation;
        source->GetKeyValue(kSceneKeyStartPosition, position, true);
        source->GetKeyValue(kSceneKeyStartQuaterion, rotation, true);
        node->SetLocalPosition(position);
        node->SetLocalRotation(rotation);
        bool attached = false;
        source->GetKeyValue(kSceneKeyAttached, attached, true);
        if (attached) {
            String attachAgent;
            Symbol attachNode;
            source->GetKeyValue(kSceneKeyAttachAgent, attachAgent, true);
            source->GetKeyValue(kSceneKeyAttachNode, attachNode, true);
            // A parent that cannot be found leaves the node where it hangs, the start transform applied.
            if (Agent* const parentAgent = Agent::FindAgent(Symbol(attachAgent)))
                if (const Ptr<Node> parent = parentAgent->FindNode(attachNode))
                    node->AttachTo(parent.get(), false);
        } else {
            node->Detach(false);
        }
    }
    if (Asks(flags, eAgentState_Visibility)) {
        bool visible = true;
        source->GetKeyValue(kSceneKeyStartVisibility, visible, true);
        // Showing may delete the agent (a chore its walk animator starts again sets off a script callback).
        const WeakPtr<Agent> alive(agent);
        agent->SetVisible(visible);
        if (!alive)
            return;
        // The visibility key follows, or its callback would undo the restore at the next drain.
        if (PropertySet* const runtime = agent->GetRuntimeProps().GetObject())
            runtime->SetKeyValue(kAgentKeyRuntimeVisible, visible);
    }
}

void Scene::RestoreAllAgents(uint32_t flags) {
    // A restore may delete agents and their records (see RestoreAgent): the agents are taken first and
    // held weakly.
    DCArray<WeakPtr<Agent>> agents;
    for (AgentInfo* info = mAgentList.GetHead(); info; info = AgentList::GetNext(info))
        if (info->mpAgent)
            agents.PushBack(WeakPtr<Agent>(info->mpAgent));
    for (int i = 0; i < agents.GetSize(); ++i)
        if (Agent* const agent = agents[i].get())
            RestoreAgent(agent, flags);
}

void Scene::ResetAgent(Agent* agent) {
    if (!agent)
        return;
    // The set-up that ResetModules runs again may delete the agent.
    const WeakPtr<Agent> alive(agent);
    Agent::ResetModules(agent);
    if (alive)
        RestoreAgent(agent, eAgentState_All);
}
