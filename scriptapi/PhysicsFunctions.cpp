// The physics movement script functions: throwing agents to or through points by time or speed, free
// motions, stopping them, the done-moving callbacks and the position of a motion.
#include "foundation/CallbackList.h"
#include "foundation/String.h"
#include "foundation/Vector.h"
#include "scene/Agent.h"
#include "scene/nav/Physics.h"
#include "script/ScriptFunctionList.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptAgentArg.h"
#include "scriptapi/ScriptApiSupport.h"

namespace {

constexpr const char* kEndModeTimeWord = "time";
// The fraction of the vertical speed a bounce keeps when the script gives none.
constexpr float kDefaultRestitution = 0.5f;

// The end mode a script names: "time" in any letter case; every other value ends on standing still.
int32_t EndModeArg(lua_State* L, int index) {
    String word;
    if (lua_type(L, index) == LUA_TSTRING)
        ScriptArgText(L, index, word);
    return word.EqualsIgnoreCase(kEndModeTimeWord) ? Physics::eEndAtTime : Physics::eEndStopped;
}

// A vector that does not read stays the origin (reported by the reader).
Vector3 VectorArg(lua_State* L, int index) {
    Vector3 v;
    ScriptArgToVector3(L, index, v);
    return v;
}

// What the To calls read: agent, position, time or speed, move flag, gravity flag.
struct ToArgs {
    explicit ToArgs(lua_State* L)
        : mpAgent(ScriptArgToAgent(L, 1)), mTarget(VectorArg(L, 2)), mAmount(ScriptArgToFloat(L, 3)),
          mbMove(ScriptArgToBool(L, 4)), mbGravity(ScriptArgToBool(L, 5)) {}
    Agent* mpAgent;
    Vector3 mTarget;
    float mAmount;
    bool mbMove;
    bool mbGravity;
};

// The Through calls also read the end mode, then (argument 7 has no effect) the bounce flag beyond seven
// arguments and the restitution from nine on.
struct ThroughArgs : ToArgs {
    explicit ThroughArgs(lua_State* L)
        : ToArgs(L), mEndMode(EndModeArg(L, 6)), mbBounce(lua_gettop(L) > 7 && ScriptArgToBool(L, 8)),
          mRestitution(lua_gettop(L) >= 9 ? ScriptArgToFloat(L, 9) : kDefaultRestitution) {}
    int32_t mEndMode;
    bool mbBounce;
    float mRestitution;
};

using ToStart = void (*)(Agent&, const Vector3&, float, bool, bool);
using ThroughStart = void (*)(Agent&, const Vector3&, float, bool, bool, int32_t, bool, float);

// The arguments are read and the stack cleared before the motion starts.
template <ToStart kStart> int CallTo(lua_State* L) {
    const ToArgs args(L);
    lua_settop(L, 0);
    if (args.mpAgent)
        kStart(*args.mpAgent, args.mTarget, args.mAmount, args.mbMove, args.mbGravity);
    return ScriptReturnNothing(L);
}

template <ThroughStart kStart> int CallThrough(lua_State* L) {
    const ThroughArgs args(L);
    lua_settop(L, 0);
    if (args.mpAgent)
        kStart(*args.mpAgent, args.mTarget, args.mAmount, args.mbMove, args.mbGravity, args.mEndMode,
               args.mbBounce, args.mRestitution);
    return ScriptReturnNothing(L);
}

// Agent, velocity, acceleration, move flag, end mode, end time; the bounce flag beyond six arguments and
// the restitution from eight on.
int luaPhysicsMoveAgent(lua_State* L) {
    const int count = lua_gettop(L);
    Agent* const agent = ScriptArgToAgent(L, 1);
    const Vector3 velocity = VectorArg(L, 2);
    const Vector3 acceleration = VectorArg(L, 3);
    const bool move = ScriptArgToBool(L, 4);
    const int32_t endMode = EndModeArg(L, 5);
    const float endTime = ScriptArgToFloat(L, 6);
    const bool bounce = count > 6 && ScriptArgToBool(L, 7);
    const float restitution = count >= 8 ? ScriptArgToFloat(L, 8) : kDefaultRestitution;
    lua_settop(L, 0);
    if (agent)
        Physics::MoveAgent(*agent, velocity, acceleration, move, endMode, endTime, bounce, restitution);
    return ScriptReturnNothing(L);
}

int luaPhysicsStopMovingAgent(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    const bool callDone = ScriptArgToBool(L, 2);
    lua_settop(L, 0);
    if (agent)
        Physics::StopMovingAgent(*agent, callDone);
    return ScriptReturnNothing(L);
}

int luaPhysicsStopAllMovingAgents(lua_State* L) {
    const bool callDone = lua_gettop(L) >= 1 && ScriptArgToBool(L, 1);
    lua_settop(L, 0);
    Physics::StopAllMovingAgents(callDone);
    return ScriptReturnNothing(L);
}

// Names are added, never replaced: two names set make both run.
int luaPhysicsSetDoneMovingCallback(lua_State* L) {
    String name;
    if (lua_type(L, 1) == LUA_TSTRING)
        ScriptArgText(L, 1, name);
    lua_settop(L, 0);
    Physics::GetDoneCallbacks().AddLuaFunction(name);
    return ScriptReturnNothing(L);
}

int luaPhysicsGetMovingAgentPos(lua_State* L) {
    const Agent* const agent = ScriptArgToAgent(L, 1);
    const Vector3 position = agent ? Physics::GetMovingAgentPos(*agent) : Vector3();
    lua_settop(L, 0);
    ScriptPushVector3(L, position);
    return 1;
}

} // namespace

CV_SCRIPT_FUNCTION(PhysicsMovement, PhysicsMoveAgentToByTime, &CallTo<&Physics::MoveAgentToByTime>);
CV_SCRIPT_FUNCTION(PhysicsMovement, PhysicsMoveAgentToBySpeed, &CallTo<&Physics::MoveAgentToBySpeed>);
CV_SCRIPT_FUNCTION(PhysicsMovement, PhysicsMoveAgentThroughByTime,
                   &CallThrough<&Physics::MoveAgentThroughByTime>);
CV_SCRIPT_FUNCTION(PhysicsMovement, PhysicsMoveAgentThroughBySpeed,
                   &CallThrough<&Physics::MoveAgentThroughBySpeed>);
CV_SCRIPT_FUNCTION(PhysicsMovement, PhysicsMoveAgent, &luaPhysicsMoveAgent);
CV_SCRIPT_FUNCTION(PhysicsMovement, PhysicsStopMovingAgent, &luaPhysicsStopMovingAgent);
CV_SCRIPT_FUNCTION(PhysicsMovement, PhysicsStopAllMovingAgents, &luaPhysicsStopAllMovingAgents);
CV_SCRIPT_FUNCTION(PhysicsMovement, PhysicsSetDoneMovingCallback, &luaPhysicsSetDoneMovingCallback);
CV_SCRIPT_FUNCTION(PhysicsMovement, PhysicsGetMovingAgentPos, &luaPhysicsGetMovingAgentPos);
