// The path-agent script functions: sending an agent walking over the walk boxes and waiting for the walk,
// querying and stopping it, and turning or placing an agent toward positions, other agents and the camera.
#include "anim/PlaybackController.h"
#include "foundation/Quaternion.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "foundation/Transform.h"
#include "foundation/Vector.h"
#include "foundation/WeakPointer.h"
#include "object/MetaHandle.h"
#include "object/PropertySet.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/nav/PathList.h"
#include "scene/nav/PathMover.h"
#include "scene/nav/PathTo.h"
#include "scene/nav/WalkBoxes.h"
#include "script/ScriptFunctionList.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptAgentArg.h"
#include "scriptapi/ScriptApiSupport.h"
#include "scriptapi/ScriptControllerArg.h"

namespace {

// Below this squared length a direction about the up axis is none.
constexpr float kNoFacingSquared = 1e-20f;
// How many walks a new walk ends before it gives way (see StartWalk).
constexpr int kMaxWalkEndings = 8;

// The forward axis an agent without path-to settings is used from.
const Vector3 kDefaultUseDirection{0.0f, 0.0f, 1.0f};

// The agent's mover, made on first use.
PathMover* MoverOf(Agent* agent) {
    return agent ? PathMover::GetOrCreate(*agent) : nullptr;
}

// The agent's mover bound to it.
PathMover* BoundMoverOf(Agent* agent) {
    PathMover* const mover = MoverOf(agent);
    if (mover)
        mover->SetAgent(agent);
    return mover;
}

// A new walk of the agent to the destination: its controller, or null. Ending the walk under way wakes the
// scripts that wait on it at once, inside this call, and a woken script may start a walk of its own or
// delete the agent, and its mover with it. So the walk under way is ended here first and the agent and its
// mover are found again after every ending: a walk a woken script started is ended in turn (its waiters go
// on as well) instead of being left playing with no mover to end it, and a deleted agent walks nowhere. A
// script that answers every ending with another walk keeps its walk after a few rounds; none starts here.
Ptr<PlaybackController> StartWalk(Agent* agent, const Vector3& destination) {
    const WeakPtr<Agent> alive(agent);
    PathMover* mover = BoundMoverOf(agent);
    const bool replacing = mover && mover->GetPath();
    for (int endings = 0; mover && (mover->GetPath() || mover->GetController()); ++endings) {
        if (endings == kMaxWalkEndings)
            return nullptr;
        mover->StopPathing(nullptr);
        mover = BoundMoverOf(alive.get());
    }
    return mover ? mover->StartPath(destination, replacing) : nullptr;
}

int ReturnNumber(lua_State* L, float value) {
    lua_settop(L, 0);
    lua_pushnumber(L, value);
    return 1;
}

// Turns the agent about its own up axis toward the point: the height of the point does not pitch it.
void FacePoint(Agent& agent, const Vector3& point) {
    Node* const node = agent.GetNode();
    if (!node)
        return;
    const Transform world = node->GetGlobalTransform();
    Vector3 local = world.mRot.Conjugate().Rotate(point - world.mTrans);
    local.y = 0.0f;
    // A point straight above or below the agent gives no direction to turn to: facing it would turn the
    // agent to its frame's forward axis.
    if (local.LengthSquared() < kNoFacingSquared)
        return;
    node->FacePosition(world.mTrans + world.mRot.Rotate(local));
}

int luaPathAgentTo(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    const Vector3 destination = ScriptArgToOptionalVector3(L, 2, Vector3());
    lua_settop(L, 0);
    const Ptr<PlaybackController> walk = StartWalk(agent, destination);
    ScriptPushController(L, walk.get());
    return 1;
}

int luaPathAgentToAndWait(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    const Vector3 destination = ScriptArgToOptionalVector3(L, 2, Vector3());
    lua_settop(L, 0);
    const Ptr<PlaybackController> walk = StartWalk(agent, destination);
    if (!walk)
        return ScriptReturnNothing(L);
    return ScriptWaitForController(L, walk.get(), "PathAgentToAndWait");
}

int luaPathAgentWait(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    lua_settop(L, 0);
    PathMover* const mover = BoundMoverOf(agent);
    const Ptr<PlaybackController> walk = mover ? mover->GetController() : nullptr;
    if (!walk)
        return ScriptReturnNothing(L);
    return ScriptWaitForController(L, walk.get(), "PathAgentWait");
}

int luaPathAgentStop(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    lua_settop(L, 0);
    if (PathMover* const mover = MoverOf(agent))
        mover->StopPathing(nullptr);
    return ScriptReturnNothing(L);
}

int luaPathAgentIsPathing(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    PathMover* const mover = MoverOf(agent);
    return ScriptReturnBool(L, mover && mover->IsPathing());
}

int luaPathAgentGetSpeedScale(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    PathMover* const mover = MoverOf(agent);
    return ReturnNumber(L, mover ? mover->GetScale() : 0.0f);
}

int luaPathAgentSetSpeedScale(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    const float scale = ScriptArgToFloat(L, 2);
    lua_settop(L, 0);
    if (PathMover* const mover = MoverOf(agent))
        mover->SetScale(scale);
    return ScriptReturnNothing(L);
}

int luaPathAgentSetMaxPathLength(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    const float length = ScriptArgToFloat(L, 2);
    lua_settop(L, 0);
    if (PropertySet* const props = agent ? agent->GetAgentProps().GetObject() : nullptr)
        props->SetKeyValue(Symbol(PathTo::kKeyMaxPathLength), length);
    return ScriptReturnNothing(L);
}

int luaPathAgentGetWalkBoxes(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    lua_settop(L, 0);
    if (!agent)
        return ScriptReturnNil(L);
    const Handle<WalkBoxes> walkBoxes = PathMover::FindWalkBoxes(*agent);
    if (walkBoxes.IsEmpty())
        return ScriptReturnNil(L);
    ScriptPushHandleObject(L, walkBoxes);
    return 1;
}

int luaPathAgentDoesPathReachDestination(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    PathMover* const mover = MoverOf(agent);
    const PathList* const path = mover ? mover->GetPath() : nullptr;
    return ScriptReturnBool(L, path && path->ReachesDestination());
}

// A triangle the path crossed is now disabled or degenerate; an index its walk boxes no longer have
// blocks nothing.
int luaPathAgentIsBlocked(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    PathMover* const mover = MoverOf(agent);
    const PathList* const path = mover ? mover->GetPath() : nullptr;
    const WalkBoxes* const walkBoxes = path ? path->mhWalkBoxes.GetObject() : nullptr;
    bool blocked = false;
    if (walkBoxes)
        for (const int tri : path->mCrossedTris)
            if (tri >= 0 && tri < walkBoxes->GetTriCount() &&
                walkBoxes->HasFlag(tri, WalkBoxes::kTriDisabled | WalkBoxes::kTriDegenerate))
                blocked = true;
    return ScriptReturnBool(L, blocked);
}

int luaPathAgentGetPathDistanceRemaining(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    PathMover* const mover = MoverOf(agent);
    return ReturnNumber(L, mover ? mover->GetDistanceRemaining() : 0.0f);
}

int luaPathAgentSamplePath(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    const float distance = ScriptArgToFloat(L, 2);
    PathMover* const mover = MoverOf(agent);
    const PathList* const path = mover ? mover->GetPath() : nullptr;
    return ScriptReturnVector3(L, path ? path->SamplePoint(distance) : Vector3());
}

// Where the agent stands to use the target: beside the target along its use direction, as far as both
// radii together.
int luaPathAgentGetUsePosition(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    Agent* const target = ScriptArgToAgent(L, 2);
    Node* const targetNode = target ? target->GetNode() : nullptr;
    if (!agent || !targetNode)
        return ScriptReturnVector3(L, Vector3());
    const PathTo* const own = PathTo::FindForAgent(*agent);
    const PathTo* const other = PathTo::FindForAgent(*target);
    const float distance = (own ? own->mRadius : 0.0f) + (other ? other->mRadius : 0.0f);
    const Transform world = targetNode->GetGlobalTransform();
    const Vector3 direction = world.mRot.Rotate(other ? other->mUseDir : kDefaultUseDirection);
    const float length = direction.Length();
    Vector3 position = world.mTrans;
    if (length > 0.0f)
        position = position + direction * (distance / length);
    return ScriptReturnVector3(L, position);
}

int luaPathAgentFacePos(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    const Vector3 position = ScriptArgToOptionalVector3(L, 2, Vector3());
    lua_settop(L, 0);
    if (agent)
        FacePoint(*agent, position);
    return ScriptReturnNothing(L);
}

int luaPathAgentFaceAgent(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    Agent* const target = ScriptArgToAgent(L, 2);
    lua_settop(L, 0);
    if (agent && target && target->GetNode())
        FacePoint(*agent, target->GetNode()->GetGlobalTransform().mTrans);
    return ScriptReturnNothing(L);
}

int luaPathAgentFaceCamera(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    lua_settop(L, 0);
    Camera* const camera = agent ? agent->GetActiveCamera() : nullptr;
    Agent* const cameraAgent = camera ? camera->GetAgent() : nullptr;
    if (cameraAgent && cameraAgent->GetNode())
        FacePoint(*agent, cameraAgent->GetNode()->GetGlobalTransform().mTrans);
    return ScriptReturnNothing(L);
}

// The agent takes the target's world rotation and position, expressed in its parent's frame.
int luaPathAgentMatchAgent(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    Agent* const target = ScriptArgToAgent(L, 2);
    lua_settop(L, 0);
    Node* const node = agent ? agent->GetNode() : nullptr;
    Node* const targetNode = target ? target->GetNode() : nullptr;
    if (!node || !targetNode)
        return ScriptReturnNothing(L);
    const Transform goal = targetNode->GetGlobalTransform();
    Quaternion rotation = goal.mRot;
    Vector3 position = goal.mTrans;
    if (Node* const parent = node->GetParent()) {
        const Transform frame = parent->GetGlobalTransform();
        const Quaternion inverse = frame.mRot.Conjugate();
        rotation = inverse * goal.mRot;
        position = inverse.Rotate(goal.mTrans - frame.mTrans);
    }
    node->SetLocalRotation(rotation);
    node->SetLocalPosition(position);
    node->InvalidateGlobalTransform();
    return ScriptReturnNothing(L);
}

} // namespace

CV_SCRIPT_FUNCTION(PathMovement, PathAgentTo, &luaPathAgentTo);
CV_SCRIPT_FUNCTION(PathMovement, PathAgentToAndWait, &luaPathAgentToAndWait);
CV_SCRIPT_FUNCTION(PathMovement, PathAgentWait, &luaPathAgentWait);
CV_SCRIPT_FUNCTION(PathMovement, PathAgentStop, &luaPathAgentStop);
CV_SCRIPT_FUNCTION(PathMovement, PathAgentIsPathing, &luaPathAgentIsPathing);
CV_SCRIPT_FUNCTION(PathMovement, PathAgentGetSpeedScale, &luaPathAgentGetSpeedScale);
CV_SCRIPT_FUNCTION(PathMovement, PathAgentSetSpeedScale, &luaPathAgentSetSpeedScale);
CV_SCRIPT_FUNCTION(PathMovement, PathAgentSetMaxPathLength, &luaPathAgentSetMaxPathLength);
CV_SCRIPT_FUNCTION(PathMovement, PathAgentGetWalkBoxes, &luaPathAgentGetWalkBoxes);
CV_SCRIPT_FUNCTION(PathMovement, PathAgentDoesPathReachDestination, &luaPathAgentDoesPathReachDestination);
CV_SCRIPT_FUNCTION(PathMovement, PathAgentIsBlocked, &luaPathAgentIsBlocked);
CV_SCRIPT_FUNCTION(PathMovement, PathAgentGetPathDistanceRemaining, &luaPathAgentGetPathDistanceRemaining);
CV_SCRIPT_FUNCTION(PathMovement, PathAgentSamplePath, &luaPathAgentSamplePath);
CV_SCRIPT_FUNCTION(PathMovement, PathAgentGetUsePosition, &luaPathAgentGetUsePosition);
CV_SCRIPT_FUNCTION(PathMovement, PathAgentFacePos, &luaPathAgentFacePos);
CV_SCRIPT_FUNCTION(PathMovement, PathAgentFaceAgent, &luaPathAgentFaceAgent);
CV_SCRIPT_FUNCTION(PathMovement, PathAgentFaceCamera, &luaPathAgentFaceCamera);
CV_SCRIPT_FUNCTION(PathMovement, PathAgentMatchAgent, &luaPathAgentMatchAgent);
