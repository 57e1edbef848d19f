// The walk-animator script functions of the engine family: a character's walk animator (its node's
// object data, never made here) and its previous position, idle and forward controllers and forward
// speed; the world position of the skeleton's look-at target node; and the priority switches of the
// walk controllers made from then on.
#include "anim/PlaybackController.h"
#include "anim/SkeletonInstance.h"
#include "anim/behave/WalkAnimator.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "foundation/Transform.h"
#include "foundation/Vector.h"
#include "object/PropertySet.h"
#include "scene/Agent.h"
#include "script/ScriptFunctionList.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptAgentArg.h"
#include "scriptapi/ScriptApiSupport.h"
#include "scriptapi/ScriptControllerArg.h"

namespace {

WalkAnimator* FindWalkAnimator(Agent* agent) {
    return agent ? WalkAnimator::Find(*agent) : nullptr;
}

// (agent, position): where the next update measures the motion from; a missing position is the origin.
int luaAgentSetWalkAnimatorPrevPos(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    const Vector3 position = lua_isnoneornil(L, 2) ? Vector3() : ScriptArgToVector3OrZero(L, 2);
    lua_settop(L, 0);
    if (WalkAnimator* const walk = FindWalkAnimator(agent))
        walk->SetPrevPos(position);
    return 0;
}

// The controller's script object; nil without a walk animator or controller, nothing without an agent.
template <PlaybackController* (WalkAnimator::*Get)() const> int luaAgentGetWalkController(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    lua_settop(L, 0);
    if (!agent)
        return 0;
    const WalkAnimator* const walk = FindWalkAnimator(agent);
    PlaybackController* const controller = walk ? (walk->*Get)() : nullptr;
    if (!controller)
        return ScriptReturnNil(L);
    ScriptPushController(L, controller);
    return 1;
}

// The length of the forward cycle's own velocity; 0 without an agent or walk animator.
int luaAgentGetForwardAnimVelocity(lua_State* L) {
    WalkAnimator* const walk = FindWalkAnimator(ScriptArgToAgent(L, 1));
    lua_settop(L, 0);
    return ScriptReturnNumber(L, walk ? walk->GetForwardAnimVelocity().Length() : 0.0f);
}

// The world position of the skeleton's extra node that the agent's look-at key names ("LookHere" when
// it holds no text), made on first use; nil without a skeleton or without the key (no node is made).
int luaAgentGetLookAtPosition(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    lua_settop(L, 0);
    SkeletonInstance* const skeleton = agent ? SkeletonInstance::FindForAgent(agent) : nullptr;
    PropertySet* const props = skeleton ? agent->GetAgentProps().GetObject() : nullptr;
    const Symbol key(WalkAnimator::kKeyLookAtTargetNodeName);
    if (!props || !props->ExistKey(key, true))
        return ScriptReturnNil(L);
    String name(WalkAnimator::kDefaultLookAtTargetNodeName);
    props->GetKeyValue(key, name, true);
    SkeletonExtraNode* const node = skeleton->GetExtraNode(Symbol(name), true);
    if (!node)
        return ScriptReturnNil(L);
    return ScriptReturnVector3(L, node->GetGlobalTransform().mTrans);
}

// Both keep their arguments.
int luaWalkAnimatorUseCurrentPriorities(lua_State* L) {
    WalkAnimator::UseCurrentPriorities();
    return lua_gettop(L);
}

int luaWalkAnimatorUsePrioritiesVer2(lua_State* L) {
    WalkAnimator::UsePrioritiesVer2();
    return lua_gettop(L);
}

} // namespace

CV_SCRIPT_FUNCTION(Engine, AgentSetWalkAnimatorPrevPos, &luaAgentSetWalkAnimatorPrevPos);
CV_SCRIPT_FUNCTION(Engine, AgentGetWalkAnimatorIdleController,
                   &luaAgentGetWalkController<&WalkAnimator::GetIdleController>);
CV_SCRIPT_FUNCTION(Engine, AgentGetWalkAnimatorForwardController,
                   &luaAgentGetWalkController<&WalkAnimator::GetForwardController>);
CV_SCRIPT_FUNCTION(Engine, AgentGetForwardAnimVelocity, &luaAgentGetForwardAnimVelocity);
CV_SCRIPT_FUNCTION(Engine, AgentGetLookAtPosition, &luaAgentGetLookAtPosition);
CV_SCRIPT_FUNCTION(Engine, WalkAnimatorUseCurrentPriorities, &luaWalkAnimatorUseCurrentPriorities);
CV_SCRIPT_FUNCTION(Engine, WalkAnimatorUsePrioritiesVer2, &luaWalkAnimatorUsePrioritiesVer2);
