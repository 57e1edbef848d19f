// The script functions of where an agent stands and how it is turned: the local and world position and
// rotation of its root node (or of a bone of its skeleton, by name), points and directions between the
// agent's space and the world, turning by an angle or towards a point, and the angles and distances to
// points and other agents. Angles travel in degrees.
#include <cmath>

#include "anim/Skeleton.h"
#include "anim/SkeletonInstance.h"
#include "foundation/EngineFunctions.h"
#include "foundation/Polar.h"
#include "foundation/Quaternion.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "foundation/Transform.h"
#include "foundation/Vector.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "script/ScriptFunctionList.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptAgentArg.h"
#include "scriptapi/ScriptApiSupport.h"

namespace {

// The factors scripts' degrees and the engine's radians are converted with.
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.295776f;
// A turn quaternion this close to zero (a zero axis) is no turn at all.
constexpr float kNullQuaternionLengthSquared = 1e-20f;
const Vector3 kForwardAxis(0.0f, 0.0f, 1.0f);
const Vector3 kRightAxis(-1.0f, 0.0f, 0.0f);

// The bone a name addresses: the skeleton has an entry of that name and the instance its node.
Node* FindBone(const Agent& agent, const Symbol& name) {
    const SkeletonInstance* const instance = SkeletonInstance::FindForAgent(&agent);
    const Skeleton* const skeleton = instance ? instance->GetSkeleton() : nullptr;
    if (!skeleton || skeleton->FindEntryIndex(name) < 0)
        return nullptr;
    return instance->FindNode(name);
}

// The node an optional name addresses: the root node without a name (or with the empty one), else the
// bone of that name (with extras, also an extra node of the skeleton instance). Null, reported, for a
// name that names none.
Node* AddressedNode(lua_State* L, Agent& agent, int nameIndex, bool extras = false) {
    const String name = lua_isnoneornil(L, nameIndex) ? String() : ScriptArgToText(L, nameIndex);
    if (name.empty())
        return agent.GetNode();
    Node* node = FindBone(agent, Symbol(name));
    if (!node && extras)
        if (SkeletonInstance* const instance = SkeletonInstance::FindForAgent(&agent))
            node = instance->FindBoneOrExtraNode(Symbol(name));
    if (!node)
        ScriptFunctionFailed("the agent has no bone of that name");
    return node;
}

Node* RootNode(lua_State* L, int index) {
    Agent* const agent = ScriptArgToAgent(L, index);
    return agent ? agent->GetNode() : nullptr;
}

Quaternion QuaternionArg(lua_State* L, int index) {
    Quaternion q;
    if (!lua_isnoneornil(L, index) && !ScriptArgToQuaternion(L, index, q))
        q = Quaternion();
    return q;
}

Quaternion FromDegrees(const Vector3& degrees) {
    Quaternion q;
    q.SetEuler(degrees.x * kDegreesToRadians, degrees.y * kDegreesToRadians, degrees.z * kDegreesToRadians);
    return q;
}

int PushDegrees(lua_State* L, const Quaternion& q) {
    Vector3 angles;
    q.GetEuler(angles.x, angles.y, angles.z);
    lua_settop(L, 0);
    ScriptPushVector3(L, angles * kRadiansToDegrees);
    return 1;
}

// ---- local position and rotation ----

int luaAgentGetPos(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    Node* const node = agent ? AddressedNode(L, *agent, 2) : nullptr;
    return node ? ScriptReturnVector3(L, node->GetLocalTransform().mTrans) : ScriptReturnNil(L);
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

int luaAgentGetRot(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    Node* const node = agent ? AddressedNode(L, *agent, 2) : nullptr;
    return node ? PushDegrees(L, node->GetLocalTransform().mRot) : ScriptReturnNil(L);
}

int luaAgentGetQuat(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    Node* const node = agent ? AddressedNode(L, *agent, 2) : nullptr;
    return node ? ScriptReturnQuaternion(L, node->GetLocalTransform().mRot) : ScriptReturnNil(L);
}

int luaAgentSetRot(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    const Quaternion rotation = FromDegrees(ScriptArgToOptionalVector3(L, 2, Vector3()));
    if (Node* const node = agent ? AddressedNode(L, *agent, 3) : nullptr)
        node->SetLocalRotation(rotation);
    return ScriptReturnNothing(L);
}

int luaAgentSetRotFromQuat(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    const Quaternion rotation = QuaternionArg(L, 2);
    if (Node* const node = agent ? AddressedNode(L, *agent, 3) : nullptr)
        node->SetLocalRotation(rotation);
    return ScriptReturnNothing(L);
}

// local rotation := local rotation x (the turn by the angle about the axis), normalised.
void TurnAbout(Node& node, const Vector3& axis, float degrees) {
    const float half = degrees * kDegreesToRadians * 0.5f;
    const float s = std::sin(half);
    Quaternion q(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
    if (q.LengthSquared() < kNullQuaternionLengthSquared)
        q = Quaternion();
    else
        q.Normalize();
    node.SetLocalRotation(node.GetLocalTransform().mRot * q);
}

int luaAgentIncYRot(lua_State* L) {
    Node* const node = RootNode(L, 1);
    const float degrees = static_cast<float>(lua_tonumber(L, 2));
    if (node)
        TurnAbout(*node, Vector3(0.0f, 1.0f, 0.0f), degrees);
    return ScriptReturnNothing(L);
}

int luaAgentIncRot(lua_State* L) {
    Node* const node = RootNode(L, 1);
    const Vector3 axis = ScriptArgToOptionalVector3(L, 2, Vector3());
    const float degrees = static_cast<float>(lua_tonumber(L, 3));
    if (node)
        TurnAbout(*node, axis, degrees);
    return ScriptReturnNothing(L);
}

// The axis turned by the local rotation, or by the world rotation when exactly two arguments are given
// and the second is true.
int TurnedAxis(lua_State* L, const Vector3& axis) {
    Node* const node = RootNode(L, 1);
    const bool world = lua_gettop(L) == 2 && lua_toboolean(L, 2);
    if (!node)
        return ScriptReturnNil(L);
    const Quaternion& rotation = world ? node->GetGlobalTransform().mRot : node->GetLocalTransform().mRot;
    return ScriptReturnVector3(L, rotation.Rotate(axis));
}

int luaAgentGetForwardVec(lua_State* L) {
    return TurnedAxis(L, kForwardAxis);
}

int luaAgentGetRightVec(lua_State* L) {
    return TurnedAxis(L, kRightAxis);
}

// Never reported: asking is the point.
int luaAgentHasNode(lua_State* L) {
    const Agent* const agent = ScriptArgToAgent(L, 1);
    const String name = ScriptArgToText(L, 2);
    return ScriptReturnBool(L, agent && !name.empty() && FindBone(*agent, Symbol(name)));
}

// ---- world position and rotation ----

int luaAgentGetWorldPos(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    Node* const node = agent ? AddressedNode(L, *agent, 2, true) : nullptr;
    return node ? ScriptReturnVector3(L, node->GetGlobalTransform().mTrans) : ScriptReturnNil(L);
}

int luaAgentSetWorldPos(lua_State* L) {
    Node* const node = RootNode(L, 1);
    const Vector3 position = ScriptArgToOptionalVector3(L, 2, Vector3());
    if (node)
        node->SetWorldPosition(position);
    return ScriptReturnNothing(L);
}

int luaAgentGetWorldRot(lua_State* L) {
    Node* const node = RootNode(L, 1);
    return node ? PushDegrees(L, node->GetGlobalTransform().mRot) : ScriptReturnNil(L);
}

int luaAgentGetWorldRotQuat(lua_State* L) {
    Node* const node = RootNode(L, 1);
    return node ? ScriptReturnQuaternion(L, node->GetGlobalTransform().mRot) : ScriptReturnNil(L);
}

int luaAgentSetWorldRot(lua_State* L) {
    Node* const node = RootNode(L, 1);
    const Quaternion rotation = FromDegrees(ScriptArgToOptionalVector3(L, 2, Vector3()));
    if (node)
        node->SetWorldRotation(rotation);
    return ScriptReturnNothing(L);
}

int luaAgentSetWorldRotFromQuat(lua_State* L) {
    Node* const node = RootNode(L, 1);
    const Quaternion rotation = QuaternionArg(L, 2);
    if (node)
        node->SetWorldRotation(rotation);
    return ScriptReturnNothing(L);
}

// ---- between the agent's space and the world ----

enum class Conversion { ePointToWorld, ePointToLocal, eDirectionToWorld, eDirectionToLocal };

template <Conversion kConversion> int luaConvert(lua_State* L) {
    Node* const node = RootNode(L, 1);
    const Vector3 v = ScriptArgToOptionalVector3(L, 2, Vector3());
    if (!node)
        return ScriptReturnNil(L);
    const Transform& world = node->GetGlobalTransform();
    switch (kConversion) {
    case Conversion::ePointToWorld:
        return ScriptReturnVector3(L, world.mRot.Rotate(v) + world.mTrans);
    case Conversion::ePointToLocal:
        return ScriptReturnVector3(L, world.mRot.Conjugate().Rotate(v - world.mTrans));
    case Conversion::eDirectionToWorld:
        return ScriptReturnVector3(L, world.mRot.Rotate(v));
    case Conversion::eDirectionToLocal:
        return ScriptReturnVector3(L, world.mRot.Conjugate().Rotate(v));
    }
    return ScriptReturnNil(L);
}

// ---- facing and turning towards points ----

int luaAgentFacePos(lua_State* L) {
    Node* const node = RootNode(L, 1);
    const Vector3 point = ScriptArgToOptionalVector3(L, 2, Vector3());
    if (node)
        node->FacePosition(point);
    return ScriptReturnNothing(L);
}

// Turns about the up axis by at most rate x the frame's time step; true when the point is ahead after it.
int luaAgentTurnTowards(lua_State* L) {
    Node* const node = RootNode(L, 1);
    const float rate = static_cast<float>(lua_tonumber(L, 2));
    const Vector3 point = ScriptArgToOptionalVector3(L, 3, Vector3());
    if (!node)
        return ScriptReturnBool(L, false);
    const float step = rate * kDegreesToRadians * GetFrameTime();
    const Transform& world = node->GetGlobalTransform();
    const Vector3 d = world.mRot.Conjugate().Rotate(point - world.mTrans);
    const float angle = std::atan2(d.x, d.z);
    const bool facing = step > std::fabs(angle);
    const float turn = facing ? angle : (angle > 0.0f ? step : (angle < 0.0f ? -step : 0.0f));
    Quaternion q;
    q.SetEuler(0.0f, turn, 0.0f);
    node->SetLocalRotation(node->GetLocalTransform().mRot * q);
    return ScriptReturnBool(L, facing);
}

// The horizontal and vertical angles, in degrees, at which the agent (shifted by the offset) sees the point.
int luaAgentGetAnglesTo(lua_State* L) {
    Node* const node = RootNode(L, 1);
    const Vector3 point = ScriptArgToOptionalVector3(L, 2, Vector3());
    const Vector3 offset = ScriptArgToOptionalVector3(L, 3, Vector3());
    Polar polar(0.0f, 0.0f, 0.0f);
    if (node) {
        const Transform& world = node->GetGlobalTransform();
        polar.FromVector3(world.mRot.Conjugate().Rotate(point - (world.mTrans + offset)));
    }
    lua_settop(L, 0);
    lua_pushnumber(L, polar.mTheta * kRadiansToDegrees);
    lua_pushnumber(L, polar.mPhi * kRadiansToDegrees);
    return 2;
}

int luaAgentDistanceToAgent(lua_State* L) {
    Node* const a = RootNode(L, 1);
    Node* const b = RootNode(L, 2);
    const float distance =
        a && b ? (a->GetGlobalTransform().mTrans - b->GetGlobalTransform().mTrans).Length() : 0.0f;
    lua_settop(L, 0);
    lua_pushnumber(L, distance);
    return 1;
}

} // namespace

CV_SCRIPT_FUNCTION(Agents, AgentGetPos, &luaAgentGetPos);
CV_SCRIPT_FUNCTION(Agents, AgentSetPos, &luaAgentSetPos);
CV_SCRIPT_FUNCTION(Agents, AgentGetRot, &luaAgentGetRot);
CV_SCRIPT_FUNCTION(Agents, AgentGetQuat, &luaAgentGetQuat);
CV_SCRIPT_FUNCTION(Agents, AgentSetRot, &luaAgentSetRot);
CV_SCRIPT_FUNCTION(Agents, AgentSetRotFromQuat, &luaAgentSetRotFromQuat);
CV_SCRIPT_FUNCTION(Agents, AgentIncYRot, &luaAgentIncYRot);
CV_SCRIPT_FUNCTION(Agents, AgentIncRot, &luaAgentIncRot);
CV_SCRIPT_FUNCTION(Agents, AgentGetForwardVec, &luaAgentGetForwardVec);
CV_SCRIPT_FUNCTION(Agents, AgentGetRightVec, &luaAgentGetRightVec);
CV_SCRIPT_FUNCTION(Agents, AgentHasNode, &luaAgentHasNode);
CV_SCRIPT_FUNCTION(Agents, AgentGetWorldPos, &luaAgentGetWorldPos);
CV_SCRIPT_FUNCTION(Agents, AgentSetWorldPos, &luaAgentSetWorldPos);
CV_SCRIPT_FUNCTION(Agents, AgentGetWorldRot, &luaAgentGetWorldRot);
CV_SCRIPT_FUNCTION(Agents, AgentGetWorldRotQuat, &luaAgentGetWorldRotQuat);
CV_SCRIPT_FUNCTION(Agents, AgentSetWorldRot, &luaAgentSetWorldRot);
CV_SCRIPT_FUNCTION(Agents, AgentSetWorldRotFromQuat, &luaAgentSetWorldRotFromQuat);
CV_SCRIPT_FUNCTION(Agents, AgentLocalToWorld, &luaConvert<Conversion::ePointToWorld>);
CV_SCRIPT_FUNCTION(Agents, AgentWorldToLocal, &luaConvert<Conversion::ePointToLocal>);
CV_SCRIPT_FUNCTION(Agents, AgentRotateToWorld, &luaConvert<Conversion::eDirectionToWorld>);
CV_SCRIPT_FUNCTION(Agents, AgentRotateToLocal, &luaConvert<Conversion::eDirectionToLocal>);
CV_SCRIPT_FUNCTION(Agents, AgentFacePos, &luaAgentFacePos);
CV_SCRIPT_FUNCTION(Agents, AgentTurnTowards, &luaAgentTurnTowards);
CV_SCRIPT_FUNCTION(Agents, AgentGetAnglesTo, &luaAgentGetAnglesTo);
CV_SCRIPT_FUNCTION(Agents, AgentDistanceToAgent, &luaAgentDistanceToAgent);
