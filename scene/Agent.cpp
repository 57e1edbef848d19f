// Agent: the pooled life of an agent, its global indexes (the agent set and the two lists), its name and
// its node, visibility and world transform.
#include "scene/Agent.h"

#include <new>
#include <vector>

#include "foundation/Console.h"
#include "foundation/PoolElementSizes.h"
#include "foundation/SizeClassPool.h"
#include "foundation/WeakPointer.h"
#include "scene/AgentKeys.h"
#include "scene/AgentSceneLink.h"
#include "scene/NodeLookup.h"
#include "scene/SceneConsole.h"
#include "scene/SceneHooks.h"

template <> struct IntrusiveSetKeyOf<Agent, TagAgentSet> {
    using type = Symbol;
    const Symbol& operator()(const Agent& agent) const { return agent.GetNameSymbol(); }
};

static_assert(sizeof(Agent) <= kAgentPoolElementBytes, "an agent must fit the elements of its pool");

namespace {
constexpr const char* kAgentPoolName = "Agent";

using AgentSet = IntrusiveMultiSet<Symbol, Agent, TagAgentSet, SymbolLess>;

AgentSet& GetAgentSet() {
    static AgentSet set;
    return set;
}
} // namespace

Agent::AllAgentsList& Agent::GetAllAgents() {
    static AllAgentsList list;
    return list;
}

Agent::PendingAgentsList& Agent::GetPendingAgents() {
    static PendingAgentsList list;
    return list;
}

void* Agent::operator new(size_t bytes) noexcept {
    static SizeClassPool* const pool = SizeClassPool::FindByName(kAgentPoolName);
    return pool ? pool->Alloc(static_cast<int>(bytes), kAgentPoolName) : nullptr;
}

void Agent::operator delete(void* p) {
    static SizeClassPool* const pool = SizeClassPool::FindByName(kAgentPoolName);
    if (p)
        pool->Free(p);
}

Agent::Agent() {
    GetAllAgents().PushTail(this);
    GetPendingAgents().PushTail(this);
    mAgentTransientProps.SetPropertyFlags(kTransientPropsFlag);
}

Agent::~Agent() {
    if (mpNode)
        mpNode->DeleteAllObjData();
    GetAllAgents().Remove(this);
    GetPendingAgents().Remove(this);
    // The property sets go with the members, runtime set first. A node that outlives the agent (a skeleton
    // still holds it) must not name it any more.
    if (mpNode && mpNode->GetAgent() == this)
        mpNode->SetAgent(nullptr);
    // The hook leaves the agent set and the weak-pointer base clears its slot as the bases go.
}

Agent* Agent::Create(const String& name, Scene* scene) {
    Agent* const agent = new Agent();
    if (!agent) {
        ConsoleLine(eConsoleError, kSceneConsoleChannel) << "no room for the agent " << name.c_str();
        return nullptr;
    }
    agent->mpNode = Node::Create();
    if (!agent->mpNode) {
        delete agent;
        return nullptr;
    }
    agent->mName = name;
    agent->mNameSymbol = Symbol(name);
    agent->mpScene = scene;
    agent->mpNode->SetAgent(agent);
    agent->mpNode->SetName(agent->mNameSymbol);
    GetAgentSet().Insert(*agent);
    return agent;
}

Agent* Agent::FindAgent(const Symbol& name) {
    Agent* const agent = GetAgentSet().LowerBound(name);
    return agent && agent->mNameSymbol == name ? agent : nullptr;
}

void Agent::SetName(const String& name) {
    const Symbol oldKey = mNameSymbol;
    const Symbol newKey(name);
    if (mpScene)
        gAgentSceneLink.RenameAgentRecord(*mpScene, *this, oldKey, name);
    // Only this agent's entry leaves the set: a namesake in another scene keeps its own.
    AgentSet::EraseNode(*this);
    mName = name;
    mNameSymbol = newKey;
    if (mpNode)
        mpNode->SetName(newKey);
    GetAgentSet().Insert(*this);
}

Ptr<Node> Agent::FindNode(const Symbol& name) {
    if (!mpNode)
        return nullptr;
    if (Node* const node = FindNodeInObjData(*mpNode, name))
        return node;
    return mpNode->FindNode(name);
}

void Agent::SetVisible(bool visible) {
    const bool hidden = !visible;
    // Unchanged state calls nothing: the key callback that calls this must not recurse.
    if (mbHidden == hidden)
        return;
    mbHidden = hidden;
    // A walk animator shown again restarts its slots, and a chore among them may end this agent.
    const WeakPtr<Agent> alive(this);
    gSceneHooks.mAgentHidden.Call(*this, hidden);
    if (!alive)
        return;
    if (mpScene && gAgentSceneLink.GetSceneAgent(*mpScene) == this)
        gAgentSceneLink.SetSceneHidden(*mpScene, hidden);
}

void Agent::SetChildrenHidden(bool hidden, Node* start) {
    Node* const from = start ? start : mpNode.get();
    if (!from)
        return;
    // Showing an agent may delete agents, itself among them (a chore its walk animator starts again sets
    // off a script callback), and their nodes with them: the children are listed first, the other
    // agents held weakly, and each is reached only while it and this agent live.
    struct Child {
        Node* mpOwnNode; // a node of this agent (a bone), passed through
        WeakPtr<Agent> mAgent;
    };
    std::vector<Child> children;
    for (Node* child = from->GetFirstChild(); child; child = child->GetNextSibling()) {
        Agent* const agent = child->GetAgent();
        if (agent == this)
            children.push_back(Child{child, nullptr});
        else if (agent)
            children.push_back(Child{nullptr, agent});
    }
    const WeakPtr<Agent> self(this);
    for (const Child& child : children) {
        if (!self)
            return;
        if (child.mpOwnNode) {
            SetChildrenHidden(hidden, child.mpOwnNode);
            continue;
        }
        Agent* const agent = child.mAgent.get();
        if (!agent)
            continue;
        agent->SetVisible(!hidden);
        if (!child.mAgent)
            continue;
        if (PropertySet* const runtime = agent->mhRuntimeProps.GetObject())
            runtime->SetKeyValue<bool>(kAgentKeyRuntimeVisible, !hidden, true);
        agent->SetChildrenHidden(hidden, nullptr);
    }
}

Transform Agent::GetWorldTransform() {
    return mpNode ? mpNode->GetGlobalTransform() : Transform();
}

void Agent::Get2DShadowDistances(float& nearDistance, float& farDistance) {
    if (mpScene) {
        gAgentSceneLink.Get2DShadowDistances(*mpScene, nearDistance, farDistance);
        return;
    }
    nearDistance = 0.0f;
    farDistance = 0.0f;
}
