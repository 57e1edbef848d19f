// A scene's record of an agent's start state: the agent's present state recorded into it, and taken back
// from it; and the scenes a scene references.
#include "foundation/Quaternion.h"
#include "foundation/Transform.h"
#include "foundation/Vector.h"
#include "scene/Agent.h"
#include "scene/AgentKeys.h"
#include "scene/Scene.h"

namespace {

// Whether a request covers the part: 1 and 2 each cover their own, any other value both.
bool Covers(uint32_t what, uint32_t part) {
    const bool single = what == Scene::eAgentState_Transform || what == Scene::eAgentState_Visibility;
    return !single || what == part;
}

} // namespace

void Scene::UpdateAgentInfo(Agent* agent, uint32_t what) {
    AgentInfo* const info = FindAgentInfoOfAgent(agent);
    if (!info)
        return;
    PropertySet& props = info->mAgentSceneProps;
    if (Covers(what, eAgentState_Transform)) {
        Node* const node = agent->GetNode();
        const Transform& local = node->GetLocalTransform();
        props.SetKeyValue(kSceneKeyStartPosition, local.mTrans);
        props.SetKeyValue(kSceneKeyStartQuaterion, local.mRot);
        Node* const parent = node->GetParent();
        Agent* const parentAgent = parent ? parent->GetAgent() : nullptr;
        props.SetKeyValue(kSceneKeyAttached, parentAgent != nullptr);
        props.SetKeyValue(kSceneKeyAttachAgent, parentAgent ? parentAgent->GetName() : String());
        props.SetKeyValue(kSceneKeyAttachNode, parentAgent ? parent->GetName() : Symbol());
    }
    if (Covers(what, eAgentState_Visibility))
        props.SetKeyValue(kSceneKeyStartVisibility, !agent->IsHidden());
}

void Scene::RestoreAgent(Agent* agent, uint32_t what) {
    AgentInfo* const info = FindAgentInfoOfAgent(agent);
    if (!info)
        return;
    PropertySet& props = info->mAgentSceneProps;
    if (Covers(what, eAgentState_Transform)) {
        Node* const node = agent->GetNode();
        node->Detach(false);
        bool attached = false;
        props.GetKeyValue(kSceneKeyAttached, attached, true);
        if (attached) {
            String attachAgent;
            Symbol attachNode;
            props.GetKeyValue(kSceneKeyAttachAgent, attachAgent, true);
            props.GetKeyValue(kSceneKeyAttachNode, attachNode, true);
            if (Agent* const parentAgent = Agent::FindAgent(Symbol(attachAgent)))
                if (const Ptr<Node> parent = parentAgent->FindNode(attachNode))
                    node->AttachTo(parent.get(), false);
        }
        Vector3 position;
        Quaternion rotation;
        props.GetKeyValue(kSceneKeyStartPosition, position, true);
        props.GetKeyValue(kSceneKeyStartQuaterion, rotation, true);
        node->SetLocalPosition(position);
        node->SetLocalRotation(rotation);
    }
    if (Covers(what, eAgentState_Visibility)) {
        bool visible = true;
        props.GetKeyValue(kSceneKeyStartVisibility, visible, true);
        agent->SetVisible(visible);
        if (PropertySet* const runtime = agent->GetRuntimeProps().GetObject())
            runtime->SetKeyValue(kAgentKeyRuntimeVisible, visible);
    }
}

void Scene::RestoreAllAgents(uint32_t what) {
    for (AgentInfo* info = mAgentList.GetHead(); info; info = AgentList::GetNext(info))
        if (info->mpAgent)
            RestoreAgent(info->mpAgent, what);
}

void Scene::AddReference(const Handle<Scene>& scene) {
    for (const HandleLock<Scene>& held : mReferencedScenes)
        if (held == scene)
            return;
    HandleLock<Scene> lock;
    lock.SetObjectInfo(scene.GetHandleObjectInfo());
    mReferencedScenes.PushBack(lock);
}
