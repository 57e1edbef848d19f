// The camera script functions: which camera a scene looks through (activate, push, pop), the field of
// view, screen and world conversions, and the navigation camera's keys, settling and settled state.
#include <algorithm>

#include "anim/AnimOrChore.h"
#include "app/GameEngine.h"
#include "chore/Chore.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "foundation/Vector.h"
#include "object/PropertySet.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/nav/NavCam.h"
#include "script/ScriptFunctionList.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptAgentArg.h"
#include "scriptapi/ScriptApiSupport.h"

namespace {

// Lets Lua scripts drive a scene's cameras through the agents that own them. A call reads its
// arguments from the Lua stack, clears the stack, then acts and returns the number of results it
// pushed. Layer changes, field of view and position conversions work on the Camera held by the
// agent's node. The navigation setters instead write keys into the agent's own property set, while
// settling goes to the NavCam found for the agent. The registrations at the end bind these
// functions to their script names.
constexpr const char* kNoCamera = "";

// The names CameraSetNavMode takes, matched whole and case-sensitively.
struct ModeName {
    const char* mpName;
    int32_t mValue;
};
// CameraSetNavMode searches these rows in order, so a mode without a row here cannot be chosen
// from a script. The pointers refer to string literals, so nothing has to be freed.
constexpr ModeName kModeNames[] = {
    {"eNone", NavCam::EnumMode::eNone},
    {"eLookAt", NavCam::EnumMode::eLookAt},
    {"eOrbit", NavCam::EnumMode::eOrbit},
    {"eAnimation_Track", NavCam::EnumMode::eAnimation_Track},
    {"eAnimation_Time", NavCam::EnumMode::eAnimation_Time},
    {"eAnimation_Pos_ProceduralLookAt", NavCam::EnumMode::eAnimation_Pos_ProceduralLookAt},
};

// The camera of the agent's node, looked up, never made.
Camera* CameraOf(Agent* agent) {
    // A null agent is accepted, so callers can pass on the result of ScriptArgToAgent unchecked. A
    // null result therefore means no agent, no node or no camera; callers that report a failure
    // test the agent separately.
    Node* const node = agent ? agent->GetNode() : nullptr;
    return node ? node->GetObjData<Camera>(Symbol(), false) : nullptr;
}

// The agent's own property set, where the navigation camera's keys are written.
template <class T> void SetNavKey(Agent* agent, const char* key, const T& value) {
    // With no agent or no loaded property set the write is silently dropped, which is why several
    // setters below call this without a check of their own.
    PropertySet* const props = agent ? agent->GetAgentProps().GetObject() : nullptr;
    if (props)
        props->SetKeyValue(Symbol(key), value);
}

// Raises the delay to at least 1 and never lowers it: 0 becomes 1, while 3 stays 3.
void RaiseRenderDelay() {
    if (GameEngine::GetRenderDelay() < 1)
        GameEngine::SetRenderDelay(1);
}

// Activate, push and pop share their shape: the agent's camera and the scene, or a report.
template <void (*Act)(Scene&, Camera&)> int CameraLayerFunction(lua_State* L, bool delayRender) {
    lua_checkstack(L, kScriptResultSlots);
    // Arguments have to be read before the stack is cleared, because lua_settop(L, 0) discards
    // them.
    Agent* const agent = ScriptArgToAgent(L, 1);
    lua_settop(L, 0);
    // A missing agent ends the call quietly; only an agent that has no camera is reported as a
    // failure.
    if (!agent)
        return 0;
    Camera* const camera = CameraOf(agent);
    if (!camera) {
        ScriptFunctionFailed(kNoCamera);
        return 0;
    }
    // An agent without a scene skips the layer change, but the render delay below is still raised
    // when it was asked for.
    if (Scene* const scene = agent->GetScene())
        Act(*scene, *camera);
    if (delayRender)
        RaiseRenderDelay();
    return 0;
}

// This and the two functions after it give the scene's member calls one common signature, so that
// each can be a template argument. They take references because CameraLayerFunction has already
// ruled out null.
void Activate(Scene& scene, Camera& camera) {
    scene.ActivateCamera(&camera);
}
void Push(Scene& scene, Camera& camera) {
    scene.PushCamera(&camera);
}
void Pop(Scene& scene, Camera& camera) {
    scene.PopCamera(&camera);
}

// Of the three layer functions, only activation asks for the render delay; push and pop pass
// false.
int luaCameraActivate(lua_State* L) {
    return CameraLayerFunction<&Activate>(L, true);
}
int luaCameraPush(lua_State* L) {
    return CameraLayerFunction<&Push>(L, false);
}
int luaCameraPop(lua_State* L) {
    return CameraLayerFunction<&Pop>(L, false);
}

int luaCameraGetScreenPosFromWorldPos(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    Agent* const agent = ScriptArgToAgent(L, 1);
    Vector3 world;
    ScriptArgToVector3(L, 2, world);
    lua_settop(L, 0);
    // Both failures give the script nil, but only the missing camera is reported.
    if (!agent)
        return ScriptReturnNil(L);
    Camera* const camera = CameraOf(agent);
    if (!camera) {
        ScriptFunctionFailed(kNoCamera);
        return ScriptReturnNil(L);
    }
    ScriptPushVector3(L, camera->WorldPosToScreenPos(world));
    return 1;
}

// Uses the same conversion as CameraGetScreenPosFromWorldPos but differs on failure: a missing
// agent or camera gives the zero vector with no report, so a script cannot tell that case from a
// real result of zero.
int luaCameraGetLogicalScreenPos(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    Agent* const agent = ScriptArgToAgent(L, 1);
    Vector3 world;
    ScriptArgToVector3(L, 2, world);
    lua_settop(L, 0);
    Camera* const camera = CameraOf(agent);
    ScriptPushVector3(L, camera ? camera->WorldPosToScreenPos(world) : Vector3(0.0f, 0.0f, 0.0f));
    return 1;
}

int luaCameraGetWorldPosFromLogicalScreenPos(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    Agent* const agent = ScriptArgToAgent(L, 1);
    Vector2 screen;
    ScriptArgToVector2(L, 2, screen);
    // The depth goes through the near-plane limit below: with a near clip of 0.1, a depth of 0 is
    // converted as 0.1 and a depth of 5 stays 5.
    const float depth = ScriptArgToFloat(L, 3);
    lua_settop(L, 0);
    Camera* const camera = CameraOf(agent);
    // A depth nearer than the near clip plane is raised to it.
    ScriptPushVector3(
        L, camera ? camera->ScreenPosToWorldPos(screen.x, screen.y, std::max(depth, camera->GetNearClip()))
                  : Vector3(0.0f, 0.0f, 0.0f));
    return 1;
}

int luaCameraSettle(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    Agent* const agent = ScriptArgToAgent(L, 1);
    // Leaving out the second argument means true, so CameraSettle(agent) settles and only an
    // explicit value can ask for the opposite.
    const bool settle = ScriptArgToOptionalBool(L, 2, true);
    lua_settop(L, 0);
    if (NavCam* const navCam = NavCam::FindForAgent(agent))
        navCam->Settle(settle);
    return 0;
}

int luaCameraGetSettled(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    Agent* const agent = ScriptArgToAgent(L, 1);
    lua_settop(L, 0);
    const NavCam* const navCam = NavCam::FindForAgent(agent);
    // An agent with no navigation camera counts as settled, so a script that polls until this is
    // true does not wait forever on such an agent.
    return ScriptReturnBool(L, !navCam || !navCam->IsMoving());
}

int luaCameraGetFOV(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    Agent* const agent = ScriptArgToAgent(L, 1);
    lua_settop(L, 0);
    const Camera* const camera = CameraOf(agent);
    // A missing agent returns 0 quietly; an agent without a camera also returns 0 but is reported.
    if (agent && !camera)
        ScriptFunctionFailed(kNoCamera);
    // The result includes the camera's scale: a field of view of 60 with a scale of 0.5 returns
    // 30. CameraSetFOV passes its number on without undoing that scale, so reading a value and
    // writing it back is neutral only while the scale is 1.
    lua_pushnumber(L, camera ? camera->GetFOV() * camera->GetFOVScale() : 0.0f);
    return 1;
}

int luaCameraSetFOV(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    Agent* const agent = ScriptArgToAgent(L, 1);
    const float fov = ScriptArgToFloat(L, 2);
    lua_settop(L, 0);
    if (!agent)
        return 0;
    if (Camera* const camera = CameraOf(agent))
        camera->SetFOV(fov);
    else
        ScriptFunctionFailed(kNoCamera);
    return 0;
}

int luaCameraSetNavTarget(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    Agent* const agent = ScriptArgToAgent(L, 1);
    Agent* const target = ScriptArgToAgent(L, 2);
    lua_settop(L, 0);
    // The target is stored by name, not by pointer. Both agents must resolve, so passing nil as
    // the target leaves the earlier key in place instead of clearing it.
    if (agent && target)
        SetNavKey(agent, NavCam::kKeyTargetAgent, target->GetName());
    return 0;
}

// The three numbers of arguments 2 to 4 into a vector key.
int SetNavVectorKey(lua_State* L, const char* key) {
    lua_checkstack(L, kScriptResultSlots);
    Agent* const agent = ScriptArgToAgent(L, 1);
    // All three components are written together; a missing number reads as 0, so one axis cannot
    // be changed alone.
    const Vector3 value(ScriptArgToFloat(L, 2), ScriptArgToFloat(L, 3), ScriptArgToFloat(L, 4));
    lua_settop(L, 0);
    SetNavKey(agent, key, value);
    return 0;
}
int luaCameraSetNavTargetOffset(lua_State* L) {
    return SetNavVectorKey(L, NavCam::kKeyTargetOffset);
}
int luaCameraSetNavHome(lua_State* L) {
    return SetNavVectorKey(L, NavCam::kKeyHomePosition);
}

int luaCameraSetNavMode(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    Agent* const agent = ScriptArgToAgent(L, 1);
    String name;
    // The argument must pass the string test and also be read successfully; otherwise the call
    // returns without touching the key.
    const bool isText = ScriptIsString(L, 2) && ScriptArgText(L, 2, name);
    lua_settop(L, 0);
    if (!agent || !isText)
        return 0;
    // For example, "eOrbit" matches the third row and writes its value, while "orbit" matches none
    // and leaves the current mode unchanged, without a report.
    for (const ModeName& mode : kModeNames)
        if (name == mode.mpName) {
            // The number is wrapped in the enum type because SetNavKey stores the key with the
            // type it is given; a bare int32_t would be stored as an integer.
            NavCam::EnumMode value;
            value.mVal = mode.mValue;
            SetNavKey(agent, NavCam::kKeyMode, value);
            break;
        }
    return 0;
}

int luaCameraSetNavResetOnActivate(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    Agent* const agent = ScriptArgToAgent(L, 1);
    // Lua truth rules apply: nil, false or a missing argument gives false, and anything else gives
    // true, including the number 0.
    const bool reset = lua_toboolean(L, 2) != 0;
    lua_settop(L, 0);
    SetNavKey(agent, NavCam::kKeyResetOnActivate, reset);
    return 0;
}

int luaCameraSetNavChore(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    Agent* const agent = ScriptArgToAgent(L, 1);
    const Handle<Chore> chore = agent ? ScriptArgToHandle<Chore>(L, 2) : Handle<Chore>();
    lua_settop(L, 0);
    if (!agent)
        return 0;
    // The animation key holds either an animation or a chore, so the handle is wrapped before it
    // is written. The handle itself is not tested, so an empty one would still replace the earlier
    // value.
    AnimOrChore value;
    value.SetChore(chore);
    SetNavKey(agent, NavCam::kKeyAnimation, value);
    return 0;
}

} // namespace

// The second macro argument is the name scripts call, so renaming it breaks scripts, while the C++
// function can be renamed freely.
CV_SCRIPT_FUNCTION(Cameras, CameraActivate, &luaCameraActivate);
CV_SCRIPT_FUNCTION(Cameras, CameraGetScreenPosFromWorldPos, &luaCameraGetScreenPosFromWorldPos);
CV_SCRIPT_FUNCTION(Cameras, CameraPush, &luaCameraPush);
CV_SCRIPT_FUNCTION(Cameras, CameraPop, &luaCameraPop);
CV_SCRIPT_FUNCTION(Cameras, CameraSettle, &luaCameraSettle);
CV_SCRIPT_FUNCTION(Cameras, CameraGetFOV, &luaCameraGetFOV);
CV_SCRIPT_FUNCTION(Cameras, CameraSetFOV, &luaCameraSetFOV);
CV_SCRIPT_FUNCTION(Cameras, CameraSetNavTarget, &luaCameraSetNavTarget);
CV_SCRIPT_FUNCTION(Cameras, CameraSetNavTargetOffset, &luaCameraSetNavTargetOffset);
CV_SCRIPT_FUNCTION(Cameras, CameraSetNavHome, &luaCameraSetNavHome);
CV_SCRIPT_FUNCTION(Cameras, CameraSetNavMode, &luaCameraSetNavMode);
CV_SCRIPT_FUNCTION(Cameras, CameraSetNavResetOnActivate, &luaCameraSetNavResetOnActivate);
CV_SCRIPT_FUNCTION(Cameras, CameraSetNavChore, &luaCameraSetNavChore);
CV_SCRIPT_FUNCTION(Cameras, CameraGetSettled, &luaCameraGetSettled);
CV_SCRIPT_FUNCTION(Cameras, CameraGetLogicalScreenPos, &luaCameraGetLogicalScreenPos);
CV_SCRIPT_FUNCTION(Cameras, CameraGetWorldPosFromLogicalScreenPos, &luaCameraGetWorldPosFromLogicalScreenPos);
