// The script functions of where an agent stands: the local position of its root node (or of a bone of its
// skeleton, by name), read and set.
#include "anim/SkeletonInstance.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "foundation/Vector.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "script/ScriptFunctionList.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptAgentArg.h"
#include "scriptapi/ScriptApiSupport.h"

namespace {

// The node an optional name addresses: the root node without a name (or with the empty one), else the
// bone of that name of the agent's skeleton instance. Null, reported, for a name that names no bone.
Node* AddressedNode(lua_State* L, Agent& agent, int nameIndex) {
    const String name = lua_isnoneornil(L, nameIndex) ? String() : ScriptArgToText(L, nameIndex);
    if (name.empty())
        return agent.GetNode();
    const SkeletonInstance* const skeleton = SkeletonInstance::FindForAgent(&agent);
    Node* const bone = skeleton ? skeleton->FindNode(Symbol(name)) : nullptr;
    if (!bone)
        ScriptFunctionFailed("the agent has no bone of that name");
    return bone;
}

int luaAgentGetPos(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    Node* const node = agent ? AddressedNode(L, *agent, 2) : nullptr;
    lua_settop(L, 0);
    if (!node)
        return ScriptReturnNil(L);
    ScriptPushVector3(L, node->GetLocalTransform().mTrans);
    return 1;
}

// A position that cannot be read leaves the default, the origin.
int luaAgentSetPos(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    Vector3 position;
    if (!lua_isnoneornil(L, 2) && !ScriptArgToVector3(L, 2, position))
        ScriptFunctionFailed("AgentSetPos takes a position");
    if (Node* const node = agent ? agent->GetNode() : nullptr)
        node->SetLocalPosition(position);
    return ScriptReturnNothing(L);
}

} // namespace

CV_SCRIPT_FUNCTION(Agents, AgentGetPos, &luaAgentGetPos);
CV_SCRIPT_FUNCTION(Agents, AgentSetPos, &luaAgentSetPos);
