// The agent's life cycle: the agent set, pending agents completing their set-up once their scene is
// open (modules, visibility, script set-up callbacks, attach keys), module reset and teardown.
#include "foundation/Callbacks.h"
#include "foundation/DArray.h"
#include "foundation/DCArray.h"
#include "foundation/FrameTiming.h"
#include "foundation/WeakPointer.h"
#include "object/HandleObjectInfo.h"
#include "object/ObjCacheManager.h"
#include "scene/Agent.h"
#include "scene/AgentKeys.h"
#include "scene/AgentModules.h"
#include "object/RuntimePropertySets.h"
#include "scene/Scene.h"
#include "scene/SceneHooks.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"

#include <vector>

namespace {

// The nodes of other agents at or below `node`, in tree order; below another agent's node nothing more
// is collected (its subtree goes with it).
void CollectOtherAgentNodes(Node& node, const Agent* self, std::vector<Node*>& out) {
    const Agent* const owner = node.GetAgent();
    if (owner && owner != self && owner->GetNode() == &node) {
        out.push_back(&node);
        return;
    }
    for (Node* child = node.GetFirstChild(); child; child = child->GetNextSibling())
        CollectOtherAgentNodes(*child, self, out);
}

// Set while ProcessPendingAgents runs: an agent made by a set-up (a module or a script callback) waits
// for the next call.
bool gProcessingPendingAgents = false;

// The scene's attach keys of a newly set-up agent: it hangs from the named node of the named agent,
// with its start transform relative to that node. Transient agents and missing agents or nodes are left
// where they are; a node of the agent itself clears the keys.
void ApplyAttachKeys(Agent& agent) {
    PropertySet* const sceneProps = agent.GetSceneProps().GetObject();
    if (!sceneProps)
        return;
    bool transient = false;
    sceneProps->GetKeyValue(kSceneKeyTransient, transient, true);
    bool attached = false;
    if (transient || !sceneProps->GetKeyValue(kSceneKeyAttached, attached, true) || !attached)
        return;
    String attachAgent;
    sceneProps->GetKeyValue(kSceneKeyAttachAgent, attachAgent, true);
    Symbol attachNode;
    sceneProps->GetKeyValue(kSceneKeyAttachNode, attachNode, true);
    Agent* const parentAgent = Agent::FindAgent(Symbol(attachAgent));
    if (!parentAgent)
        return;
    const Ptr<Node> node = parentAgent->FindNode(attachNode);
    if (!node)
        return;
    if (node.get() == agent.GetNode()) {
        sceneProps->SetKeyValue(kSceneKeyAttachAgent, String());
        sceneProps->SetKeyValue(kSceneKeyAttachNode, Symbol());
        return;
    }
    agent.GetNode()->AttachTo(node.get(), false);
}

} // namespace

Handle<PropertySet> Agent::CreateAgentProps(const String& setName) {
    const Handle<PropertySet> handle =
        GetOrCreatePropertySet(setName, PropertySet::ePropFlag_ScriptWritesNotSaved);
    if (PropertySet* const set = handle.GetObject()) {
        set->SetPropertyFlags(kAgentPropsFlags);
        set->Clear();
    }
    return handle;
}

void Agent::EnsureRuntimeVisibleKey() {
    PropertySet* const runtime = mhRuntimeProps.GetObject();
    if (!runtime || runtime->ExistKey(kAgentKeyRuntimeVisible, true))
        return;
    bool visible = true;
    if (const bool* const start = runtime->GetKeyValuePtr<bool>(kSceneKeyStartVisibility, true))
        visible = *start;
    runtime->SetKeyValue(kAgentKeyRuntimeVisible, visible);
}

Ptr<ScriptObject> Agent::GetScriptObject() {
    return ScriptManager::GetScriptObject(this, ::GetMetaClassDescription<Agent>());
}

void Agent::ProcessPendingAgents() {
    PendingAgentsList& pending = GetPendingAgents();
    if (gProcessingPendingAgents || pending.IsEmpty())
        return;
    gProcessingPendingAgents = true;

    for (Agent* agent = pending.GetHead(); agent; agent = PendingAgentsList::GetNext(agent))
        agent->EnsureRuntimeVisibleKey();

    // Agents of scenes that are not open stay pending for a later call. A set-up may delete agents (a
    // script's "SceneDeleteAgent"), this one or one set up before it, so the agents set up so far are
    // held weakly, off every list, and a walk that loses its agent starts again from the head, where
    // only agents that still wait are left.
    DCArray<WeakPtr<Agent>> ready;
    for (Agent* agent = pending.GetHead(); agent;) {
        if (!agent->mpScene || !agent->mpScene->IsOpen()) {
            agent = PendingAgentsList::GetNext(agent);
            continue;
        }
        const WeakPtr<Agent> current(agent);
        CompleteSetup(*agent);
        if (!current) {
            agent = pending.GetHead();
            continue;
        }
        // Read after the set-up: its scripts may have appended agents behind this one.
        Agent* const next = PendingAgentsList::GetNext(agent);
        pending.Remove(agent);
        ready.PushBack(current);
        agent = next;
    }
    for (int i = 0; i < ready.GetSize(); ++i)
        if (Agent* const agent = ready[i].get())
            ApplyAttachKeys(*agent);

    gSceneHooks.mAgentsCreated.Call();
    PropertySet::ProcessModifiedSets();
    gProcessingPendingAgents = false;
}

void Agent::CompleteSetup(Agent& agent) {
    // Any step from here may delete the agent: its own visibility (a walk animator shown or hidden ends
    // a chore that deletes it), a module's set-up or a script callback ("SceneDeleteAgent"). What comes
    // after is then skipped.
    const WeakPtr<Agent> alive(&agent);
    agent.EnsureRuntimeVisibleKey();
    if (PropertySet* const agentSet = agent.mhAgentProps.GetObject()) {
        // One binding per agent, also when the set-up runs again (ResetModules).
        FunctionBase* const callback = NewCallback(&agent, &Agent::SetVisible);
        if (agentSet->HasKeyCallback(kAgentKeyRuntimeVisible, callback))
            delete callback;
        else
            agentSet->AddKeyCallback(kAgentKeyRuntimeVisible, callback);
        agentSet->CallAllCallbacks(&agent);
        if (!alive)
            return;
    }
    AgentModules::SetupAgent(agent);

    if (!alive || !agent.mpScene || !ScriptManager::GetState())
        return;
    // Not held by a counted pointer: an agent deleted by a callback takes its script object with it,
    // whatever counts it, and the walk stops there.
    ScriptObject* const object = agent.GetScriptObject().get();
    // By index and by value: a callback that runs a script file appends to the list as it runs.
    const DArray<int32_t>& callbacks = ScriptManager::GetAgentSetupCallbacks();
    for (int i = 0; i < callbacks.GetSize() && alive; ++i) {
        const int32_t ref = callbacks[i];
        if (ref != ScriptManager::kNoRef)
            ScriptManager::CallRefProtectedWithObject(ref, object);
    }
}

void Agent::ResetModules(Agent* agent) {
    if (!agent)
        return;
    if (agent->mpNode)
        agent->mpNode->DeleteAllObjData();
    CompleteSetup(*agent);
}

void Agent::DetachNodeHierarchy() {
    Node* const node = mpNode.get();
    if (!node)
        return;
    // Agents hanging from a deeper node of this one (a bone of its skeleton) go first: that node ends with
    // this agent, and a node's end leaves its children only their local transforms (they would jump).
    // Only this agent's own nodes are searched: an agent attached to another one moves with it.
    std::vector<Node*> deeper;
    for (Node* child = node->GetFirstChild(); child; child = child->GetNextSibling())
        if (child->GetAgent() == this)
            CollectOtherAgentNodes(*child, this, deeper);
    for (Node* const other : deeper) {
        if (node->GetParent())
            other->AttachTo(node->GetParent(), true);
        else
            other->Detach(true);
    }
    // Agents hanging from this one stay where they are in the world, one level up.
    while (Node* const child = node->GetFirstChild()) {
        if (node->GetParent() && child->GetAgent() != this)
            child->AttachTo(node->GetParent(), true);
        else
            child->Detach(true);
    }
    if (node->GetParent())
        node->Detach(true);
}

void Agent::Teardown(Agent*& agent) {
    if (!agent)
        return;
    Agent* const dying = agent;
    dying->mbTearingDown = true;
    dying->DetachNodeHierarchy();
    dying->mDestroyCallbacks.Call(dying, ::GetMetaClassDescription<Agent>());
    gSceneHooks.mAgentDestroyed.Call(*dying);
    if (dying->mpNode)
        dying->mpNode->DeleteAllObjData();
    if (dying->mScriptLockCount > 0) {
        Ptr<ScriptObject> found = ScriptManager::FindScriptObject(dying);
        ScriptObject* const object = found.get();
        // Our own count goes before the object does.
        found = nullptr;
        ScriptManager::DeleteScriptObject(object);
    }
    Handle<PropertySet> agentProps = dying->mhAgentProps;
    dying->mhAgentProps.Clear();
    ReleaseAgentProps(agentProps);
    delete dying;
    agent = nullptr;
}

void Agent::ReleaseAgentProps(Handle<PropertySet>& agentProps) {
    HandleObjectInfo* const record = agentProps.GetHandleObjectInfo();
    if (!record)
        return;
    // The object itself, not through the handle: a handle access would count as a use in this frame.
    if (PropertySet* const set = static_cast<PropertySet*>(record->mpObject)) {
        set->SetRedirect(Handle<PropertySet>());
        set->Clear();
    }
    record->SetNonPurgeable(false);
    constexpr uint32_t kKeepFlags =
        HandleObjectInfo::eObjInfo_NonPurgeable | HandleObjectInfo::eObjInfo_Loading;
    const bool unused = !record->HasFlags(kKeepFlags) &&
                        record->HasFlags(HandleObjectInfo::eObjInfo_InCache) && record->mLockCount <= 0 &&
                        record->mpObject && record->mLastUsedFrame != GetFrameCounter();
    if (!unused)
        return;
    record->Unload();
    agentProps.Clear();
    ObjCacheManager* const cache = ObjCacheManager::Get();
    if (cache && cache->IsRemovable(record))
        cache->RemoveObject(record);
}
