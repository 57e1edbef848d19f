// The script functions of how agents hang together: attaching an agent's root node to another agent (or
// to one of its named nodes) and detaching it, and walking up to parents and ancestors and down to
// children and the agents attached anywhere in an agent's own node hierarchy.
#include <vector>

#include "foundation/Ptr.h"
#include "foundation/Symbol.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "script/ScriptFunctionList.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptAgentArg.h"
#include "scriptapi/ScriptApiSupport.h"

namespace {

Node* RootNodeOf(Agent* agent) {
    return agent ? agent->GetNode() : nullptr;
}

// The agent that owns the parent node of the agent's root node; null at the top or for a parent node of
// no agent.
Agent* ParentAgent(const Agent& agent) {
    const Node* const node = agent.GetNode();
    const Node* const parent = node ? node->GetParent() : nullptr;
    return parent ? parent->GetAgent() : nullptr;
}

// The agent a child node of `agent`'s root node stands for: its owner, unless that is the agent itself (a
// skeleton's root node hangs below the agent's own node; it is the agent's, not a child agent).
Agent* ChildAgent(const Agent& agent, const Node* child) {
    Agent* const owner = child ? child->GetAgent() : nullptr;
    return owner == &agent ? nullptr : owner;
}

// The first child node of the root node that is not one of the agent's own nodes.
const Node* FirstChildNode(const Agent& agent) {
    const Node* child = agent.GetNode() ? agent.GetNode()->GetFirstChild() : nullptr;
    while (child && child->GetAgent() == &agent)
        child = child->GetNextSibling();
    return child;
}

// A new table of the agents at the keys 1, 2, 3 ...
int ReturnAgents(lua_State* L, const std::vector<Agent*>& agents) {
    lua_settop(L, 0);
    lua_createtable(L, static_cast<int>(agents.size()), 0);
    int key = 1;
    for (Agent* const agent : agents) {
        ScriptPushAgent(L, agent);
        lua_rawseti(L, -2, key++);
    }
    return 1;
}

int luaAgentAttach(lua_State* L) {
    Node* const node = RootNodeOf(ScriptArgToAgent(L, 1));
    Node* const parent = RootNodeOf(ScriptArgToAgent(L, 2));
    const bool keepWorld = ScriptArgToOptionalBool(L, 3, true);
    lua_settop(L, 0);
    if (node && parent)
        node->AttachTo(parent, keepWorld);
    return ScriptReturnNothing(L);
}

// The parent's node of that name: a bone or extra node of its skeleton, else one met in the walk from its
// root node.
int luaAgentAttachToNode(lua_State* L) {
    Node* const node = RootNodeOf(ScriptArgToAgent(L, 1));
    Agent* const parent = ScriptArgToAgent(L, 2);
    const Symbol name = ScriptArgToSymbol(L, 3);
    const bool keepWorld = ScriptArgToOptionalBool(L, 4, true);
    lua_settop(L, 0);
    if (!node || !parent)
        return ScriptReturnNothing(L);
    const Ptr<Node> target = parent->FindNode(name);
    if (target)
        node->AttachTo(target.get(), keepWorld);
    return ScriptReturnNothing(L);
}

int luaAgentDetach(lua_State* L) {
    Node* const node = RootNodeOf(ScriptArgToAgent(L, 1));
    const bool keepWorld = ScriptArgToOptionalBool(L, 2, true);
    lua_settop(L, 0);
    if (node)
        node->Detach(keepWorld);
    return ScriptReturnNothing(L);
}

// Up the chain of owning agents: true when the second agent is met. Node hierarchies have no cycles
// (attaching refuses them), so the walk ends.
int luaAgentIsAncestor(lua_State* L) {
    const Agent* const agent = ScriptArgToAgent(L, 1);
    const Agent* const ancestor = ScriptArgToAgent(L, 2);
    if (!agent || !ancestor)
        return ScriptReturnNil(L);
    for (const Agent* current = ParentAgent(*agent); current; current = ParentAgent(*current))
        if (current == ancestor)
            return ScriptReturnBool(L, true);
    return ScriptReturnBool(L, false);
}

int luaAgentGetParent(lua_State* L) {
    const Agent* const agent = ScriptArgToAgent(L, 1);
    Agent* const parent = agent ? ParentAgent(*agent) : nullptr;
    lua_settop(L, 0);
    if (!parent)
        return ScriptReturnNil(L);
    ScriptPushAgent(L, parent);
    return 1;
}

int luaAgentGetParentNode(lua_State* L) {
    const Node* const node = RootNodeOf(ScriptArgToAgent(L, 1));
    const Node* const parent = node ? node->GetParent() : nullptr;
    lua_settop(L, 0);
    if (!parent)
        return ScriptReturnNil(L);
    ScriptPushSymbol(L, parent->GetName());
    return 1;
}

int luaAgentHasChild(lua_State* L) {
    const Node* const node = RootNodeOf(ScriptArgToAgent(L, 1));
    return node ? ScriptReturnBool(L, node->GetFirstChild() != nullptr) : ScriptReturnNil(L);
}

int luaAgentGetChild(lua_State* L) {
    const Agent* const agent = ScriptArgToAgent(L, 1);
    Agent* const child = agent ? ChildAgent(*agent, FirstChildNode(*agent)) : nullptr;
    lua_settop(L, 0);
    if (!child)
        return ScriptReturnNil(L);
    ScriptPushAgent(L, child);
    return 1;
}

// Only when the first child node has an agent; then the agent of every child node that has one, in sibling
// order (a child node of no agent adds nothing). The agent's own nodes are passed over.
int luaAgentGetChildren(lua_State* L) {
    const Agent* const agent = ScriptArgToAgent(L, 1);
    const Node* const first = agent ? FirstChildNode(*agent) : nullptr;
    if (!agent || !ChildAgent(*agent, first))
        return ScriptReturnNil(L);
    std::vector<Agent*> children;
    for (const Node* child = first; child; child = child->GetNextSibling())
        if (Agent* const owner = ChildAgent(*agent, child))
            children.push_back(owner);
    return ReturnAgents(L, children);
}

// Breadth first from the root node: the agent's own nodes (its bones among them) are opened, a node of
// another agent lists that agent and is not opened, a node of no agent is passed over.
int luaAgentGetAttachments(lua_State* L) {
    const Agent* const agent = ScriptArgToAgent(L, 1);
    Node* const root = agent ? agent->GetNode() : nullptr;
    if (!root)
        return ScriptReturnNil(L);
    std::vector<Node*> work{root};
    std::vector<Agent*> found;
    for (size_t i = 0; i < work.size(); ++i) {
        Agent* const owner = work[i]->GetAgent();
        if (owner == agent) {
            for (Node* child = work[i]->GetFirstChild(); child; child = child->GetNextSibling())
                work.push_back(child);
        } else if (owner) {
            found.push_back(owner);
        }
    }
    return ReturnAgents(L, found);
}

} // namespace

CV_SCRIPT_FUNCTION(Agents, AgentAttach, &luaAgentAttach);
CV_SCRIPT_FUNCTION(Agents, AgentAttachToNode, &luaAgentAttachToNode);
CV_SCRIPT_FUNCTION(Agents, AgentDetach, &luaAgentDetach);
CV_SCRIPT_FUNCTION(Agents, AgentIsAncestor, &luaAgentIsAncestor);
CV_SCRIPT_FUNCTION(Agents, AgentGetParent, &luaAgentGetParent);
CV_SCRIPT_FUNCTION(Agents, AgentGetParentNode, &luaAgentGetParentNode);
CV_SCRIPT_FUNCTION(Agents, AgentHasChild, &luaAgentHasChild);
CV_SCRIPT_FUNCTION(Agents, AgentGetChild, &luaAgentGetChild);
CV_SCRIPT_FUNCTION(Agents, AgentGetChildren, &luaAgentGetChildren);
CV_SCRIPT_FUNCTION(Agents, AgentGetAttachments, &luaAgentGetAttachments);
