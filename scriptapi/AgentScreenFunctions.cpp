// The script functions that tie agents to the screen: picking at screen points and under the cursor,
// whether an agent is under the cursor, hidden behind others or in view, where it is drawn, and moving
// it to the world point under a screen position. The selection box comes from the agent's Selectable.
#include <cmath>

#include "app/input/Cursor.h"
#include "app/window/GameWindow.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/BoundingBox.h"
#include "foundation/Symbol.h"
#include "foundation/Transform.h"
#include "foundation/Vector.h"
#include "foundation/VolumeTests.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/nav/Selectable.h"
#include "script/ScriptFunctionList.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptProperties.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptAgentArg.h"
#include "scriptapi/ScriptApiSupport.h"

namespace {

// Each script call reads its Lua arguments first, then clears the stack and pushes its result, so
// an argument has to be read before lua_settop(L, 0). Two lookups carry most of the work:
// SelectableOf supplies the box in the agent's own space, and WorldTransformOf supplies the
// transform that places it in the world. A Camera then converts between world points and screen
// positions, usually the agent's active one. The calls that move an agent or report a world point
// get that point from WorldAtScreenPos or WorldAtCursor, and the movers hand it to MoveTo. No
// state is kept here between calls.
constexpr int32_t kGameSelectableOnly = 1;
// A depth argument below this keeps the agent's own depth.
constexpr float kMinimumDepth = 0.001f;
// The occlusion test's corners lie this far inside the box.
constexpr float kOcclusionInset = 0.001f;
constexpr int kCornerCount = 8;
const Vector3 kUnitScale{1.0f, 1.0f, 1.0f};

// Accepts null, so callers can pass an unchecked script argument. A non-null result also proves
// the agent is non-null, and several functions below rely on that before they dereference it.
Selectable* SelectableOf(Agent* agent) {
    return agent ? Selectable::FindForAgent(*agent) : nullptr;
}

// An agent without a node gets a default-constructed Transform, so callers need no node check of
// their own.
Transform WorldTransformOf(Agent& agent) {
    Node* const node = agent.GetNode();
    return node ? node->GetGlobalTransform() : Transform();
}

// A box corner: bit 0 of the index takes x from the minimum, bit 1 y, bit 2 z; the maximum otherwise.
Vector3 Corner(const BoundingBox& box, int32_t index) {
    // Index 0 gives the all-maximum corner and 7 the all-minimum one; 5 (bits 0 and 2) gives
    // minimum x, maximum y, minimum z. Only the low three bits count, so 8 gives the same corner
    // as 0.
    return Vector3((index & 1) ? box.mMin.x : box.mMax.x, (index & 2) ? box.mMin.y : box.mMax.y,
                   (index & 4) ? box.mMin.z : box.mMax.z);
}

// The camera an optional camera-agent argument names: that agent's Camera, else the agent's active
// camera. Null when the named agent carries none, or without an active camera.
Camera* CameraFor(lua_State* L, Agent& agent, int cameraIndex) {
    // Only an absent or nil argument selects the active camera. A named agent that yields no
    // Camera gives null and does not fall back, so callers can tell a bad camera argument from an
    // omitted one.
    if (lua_isnoneornil(L, cameraIndex))
        return agent.GetActiveCamera();
    Agent* const cameraAgent = ScriptArgToAgent(L, cameraIndex);
    Node* const node = cameraAgent ? cameraAgent->GetNode() : nullptr;
    return node ? node->GetObjData<Camera>(Symbol(), false) : nullptr;
}

// The agent's depth in the camera's space.
float CameraDepth(Agent& agent, Camera& camera) {
    // The agent's world position is taken into the camera agent's local space, where z is the
    // depth. A camera owned by no agent has no transform to measure from and gives 0, which
    // WorldAtScreenPos then raises to the near clip.
    Agent* const cameraAgent = camera.GetAgent();
    if (!cameraAgent)
        return 0.0f;
    const Transform view = WorldTransformOf(*cameraAgent);
    return view.ToLocal(WorldTransformOf(agent).mTrans).z;
}

// The world point at a logical screen position: a depth below the minimum (or none) keeps the agent's
// own depth, and no depth lies nearer than the near clip.
Vector3 WorldAtScreenPos(Agent& agent, Camera& camera, const Vector2& pos, bool depthGiven, float depth) {
    // The negated comparison also catches NaN, which fails every ordering test. With a near clip
    // of 0.1, a depth of 0.0005 is replaced by the agent's own depth, while 0.05 passes this test
    // and is raised to 0.1 below.
    if (!depthGiven || !(depth >= kMinimumDepth))
        depth = CameraDepth(agent, camera);
    if (depth < camera.GetNearClip())
        depth = camera.GetNearClip();
    return camera.ScreenPosToWorldPos(pos.x, pos.y, depth);
}

// An agent without a node has no position to set and is left alone.
void MoveTo(Agent& agent, const Vector3& world) {
    if (Node* const node = agent.GetNode())
        node->SetWorldPosition(world);
}

// The depth argument: false when absent or no number.
bool DepthArg(lua_State* L, int index, float& depth) {
    // lua_isnumber also accepts a string that converts to a number. On false, depth is not
    // written, so a default the caller put there survives; AgentGetWorldPosFromScreenPos depends
    // on this.
    if (!lua_isnumber(L, index))
        return false;
    depth = static_cast<float>(lua_tonumber(L, index));
    return true;
}

// An unreadable position is reported here, so callers only have to test the result and leave
// without a second message.
bool ScreenPosArg(lua_State* L, int index, Vector2& pos) {
    if (ScriptArgToVector2(L, index, pos))
        return true;
    ScriptFunctionFailed("a screen position is a vector");
    return false;
}

// The optional scene filter of the picks: none when absent.
Scene* SceneFilterArg(lua_State* L, int index) {
    return lua_isnoneornil(L, index) ? nullptr : ScriptArgToScene(L, index);
}

// The world point under cursor 0 at the agent's depth; false without an active camera.
bool WorldAtCursor(Agent& agent, Vector3& world) {
    // On false, world is left unwritten, so callers must test the result before using it. The
    // cursor position is in viewport pixels and therefore goes through PixelPosToWorldPos, not the
    // logical conversion used by WorldAtScreenPos. The depth is passed on as CameraDepth returns
    // it, with no near-clip minimum applied here.
    Camera* const camera = agent.GetActiveCamera();
    if (!camera)
        return false;
    int32_t x = 0;
    int32_t y = 0;
    Cursor::GetViewportPosByIndex(0, x, y);
    world = camera->PixelPosToWorldPos(x, y, CameraDepth(agent, *camera));
    return true;
}

// Takes no arguments: the pick is for cursor 0 and carries the game-selectable flag, with no
// option to lift it as the two screen-point picks have.
int luaAgentAtCursorPos(lua_State* L) {
    Agent* const agent = Cursor::GetAgentUnder(0, kGameSelectableOnly);
    lua_settop(L, 0);
    ScriptPushAgent(L, agent);
    return 1;
}

// The position is a fraction of the render viewport and is turned into whole pixels for the pick.
// The second argument defaults to true, which restricts the pick to game-selectable agents; false
// passes 0 as the flags.
int luaAgentAtScreenPos(lua_State* L) {
    Vector2 pos;
    const bool readable = ScreenPosArg(L, 1, pos);
    const bool gameOnly = ScriptArgToOptionalBool(L, 2, true);
    Scene* const filter = SceneFilterArg(L, 3);
    if (!readable)
        return ScriptReturnNil(L);
    int32_t width = 0;
    int32_t height = 0;
    GetRenderViewportSize(width, height);
    const IntPoint offset = GetRenderViewportOffset();
    int32_t x = 0;
    int32_t y = 0;
    // The viewport offset is added after scaling because it is already in pixels. With a 1280 by
    // 720 viewport at offset (0, 40), the position (0.5, 0.25) becomes x = 640 and y = 180 + 40 =
    // 220.
    ScriptNumberToInt(pos.x * static_cast<float>(width) + static_cast<float>(offset.x), x);
    ScriptNumberToInt(pos.y * static_cast<float>(height) + static_cast<float>(offset.y), y);
    Agent* const agent = GetAgentAtScreenPos(x, y, gameOnly ? kGameSelectableOnly : 0, filter);
    lua_settop(L, 0);
    ScriptPushAgent(L, agent);
    return 1;
}

// Takes the same arguments as AgentAtScreenPos, but the position goes to the pick unscaled, with
// no viewport size or offset applied here.
int luaAgentAtLogicalScreenPos(lua_State* L) {
    Vector2 pos;
    const bool readable = ScreenPosArg(L, 1, pos);
    const bool gameOnly = ScriptArgToOptionalBool(L, 2, true);
    Scene* const filter = SceneFilterArg(L, 3);
    if (!readable)
        return ScriptReturnNil(L);
    Agent* const agent = GetAgentAtLogicalScreenPos(pos.x, pos.y, gameOnly ? kGameSelectableOnly : 0, filter);
    lua_settop(L, 0);
    ScriptPushAgent(L, agent);
    return 1;
}

int luaAgentIsUnderCursor(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    // The tests run left to right: a missing agent or one without a Selectable answers false
    // before the cursor is consulted.
    return ScriptReturnBool(L, agent && SelectableOf(agent) && IsAgentUnderCursor(agent, 0));
}

// Tries up to nine points, the agent's origin and the eight corners of its slightly shrunken box,
// and answers false at the first one where a pick returns this agent. Only when all nine fail is
// it occluded, so one visible corner is enough to count as not hidden. A missing agent answers
// false, but an agent without a camera or Selectable answers true.
int luaAgentSelectionIsOccluded(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    if (!agent)
        return ScriptReturnBool(L, false);
    Camera* const camera = agent->GetActiveCamera();
    Selectable* const own = SelectableOf(agent);
    // Without a box of its own the agent is never the one picked.
    if (!camera || !own)
        return ScriptReturnBool(L, true);
    const Transform world = WorldTransformOf(*agent);
    Vector3 points[kCornerCount + 1];
    points[0] = world.mTrans;
    // This is a copy, so shrinking it leaves the Selectable's own box unchanged. The margin is
    // applied in the agent's space before the transform: an extent from -1 to 1 becomes -0.999 to
    // 0.999, which keeps the test points off the faces, where rounding could decide a hit.
    BoundingBox inset = own->GetBoundingBox();
    const Vector3 margin(kOcclusionInset, kOcclusionInset, kOcclusionInset);
    inset.mMin = inset.mMin + margin;
    inset.mMax = inset.mMax - margin;
    for (int32_t i = 0; i < kCornerCount; ++i)
        points[i + 1] = world.ToWorld(Corner(inset, i));
    for (const Vector3& point : points) {
        const Vector3 screen = camera->WorldPosToScreenPos(point);
        // The pick is given the agent's own scene as its filter, and only x and y of the converted
        // point are used.
        const Selectable* const picked =
            Selectable::PickAtLogicalScreenPoint(screen.x, screen.y, true, agent->GetScene());
        if (picked && picked->GetAgent() == agent)
            return ScriptReturnBool(L, false);
    }
    return ScriptReturnBool(L, true);
}

// Null agents need no separate check, because SelectableOf turns them into a null Selectable. Each
// box is passed with its own agent's world transform, since the boxes are in different local
// spaces.
int luaAgentCollide(lua_State* L) {
    Agent* const a = ScriptArgToAgent(L, 1);
    Agent* const b = ScriptArgToAgent(L, 2);
    const Selectable* const sa = SelectableOf(a);
    const Selectable* const sb = SelectableOf(b);
    if (!sa || !sb)
        return ScriptReturnBool(L, false);
    return ScriptReturnBool(L, BoxesIntersect(sa->GetBoundingBox(), WorldTransformOf(*a),
                                              sb->GetBoundingBox(), WorldTransformOf(*b)));
}

// Argument 1's box goes in first and argument 2's second. Unlike in AgentCollide the order matters
// here, so swapping the arguments asks a different question.
int luaAgentContaining(lua_State* L) {
    Agent* const a = ScriptArgToAgent(L, 1);
    Agent* const b = ScriptArgToAgent(L, 2);
    const Selectable* const sa = SelectableOf(a);
    const Selectable* const sb = SelectableOf(b);
    if (!sa || !sb)
        return ScriptReturnBool(L, false);
    return ScriptReturnBool(L, BoxContainsBox(sa->GetBoundingBox(), WorldTransformOf(*a),
                                              sb->GetBoundingBox(), WorldTransformOf(*b)));
}

// Nil means there is no agent. An agent without an active camera still gets a vector, the
// default-constructed one, so scripts cannot detect a missing camera by testing for nil.
int luaAgentGetScreenPos(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    if (!agent)
        return ScriptReturnNil(L);
    Camera* const camera = agent->GetActiveCamera();
    const Vector3 screen = camera ? camera->GetScreenPos(WorldTransformOf(*agent).mTrans) : Vector3();
    lua_settop(L, 0);
    ScriptPushVector3(L, screen);
    return 1;
}

int luaAgentGetLogicalScreenPos(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    if (!agent)
        return ScriptReturnNil(L);
    // CameraFor returns null both for a named agent without a camera and for a missing active
    // camera. This flag separates them: the first returns nil, the second a default vector.
    const bool cameraGiven = !lua_isnoneornil(L, 2);
    Camera* const camera = CameraFor(L, *agent, 2);
    // A named camera agent without a camera has nothing to convert through.
    if (cameraGiven && !camera)
        return ScriptReturnNil(L);
    const Vector3 screen = camera ? camera->WorldPosToScreenPos(WorldTransformOf(*agent).mTrans) : Vector3();
    lua_settop(L, 0);
    ScriptPushVector3(L, screen);
    return 1;
}

// Projects the middle of the selection box, or the agent's origin when it has no Selectable. The
// middle is computed in the agent's space and then transformed: a box from (-1, 0, -1) to (1, 2,
// 1) gives the local point (0, 1, 0).
int luaAgentGetSelectionScreenPos(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    if (!agent)
        return ScriptReturnNil(L);
    const Transform world = WorldTransformOf(*agent);
    Vector3 point = world.mTrans;
    if (const Selectable* const selectable = SelectableOf(agent)) {
        const BoundingBox& box = selectable->GetBoundingBox();
        point = world.ToWorld((box.mMin + box.mMax) * 0.5f);
    }
    Camera* const camera = agent->GetActiveCamera();
    const Vector3 screen = camera ? camera->GetScreenPos(point) : Vector3();
    lua_settop(L, 0);
    ScriptPushVector3(L, screen);
    return 1;
}

int luaAgentGetSelectionCenter(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    // The flag is read only when exactly two arguments are given; otherwise the centre stays in
    // the agent's own space.
    const bool world = lua_gettop(L) == 2 && ScriptArgToOptionalBool(L, 2, false);
    const Selectable* const selectable = SelectableOf(agent);
    if (!selectable)
        return ScriptReturnNil(L);
    const BoundingBox& box = selectable->GetBoundingBox();
    Vector3 centre = (box.mMin + box.mMax) * 0.5f;
    if (world)
        centre = WorldTransformOf(*agent).ToWorld(centre);
    lua_settop(L, 0);
    ScriptPushVector3(L, centre);
    return 1;
}

// The corner is returned in the agent's own space, not the world's. An omitted number means 0, the
// all-maximum corner. A number that cannot be read is reported and the call still continues; an
// agent without a Selectable gives a default vector.
int luaAgentGetCorner(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    int32_t index = 0;
    if (!lua_isnoneornil(L, 2) && !ScriptArgToInt(L, 2, index))
        ScriptFunctionFailed("AgentGetCorner takes a corner number");
    if (!agent)
        return ScriptReturnNil(L);
    const Selectable* const selectable = SelectableOf(agent);
    const Vector3 corner = selectable ? Corner(selectable->GetBoundingBox(), index) : Vector3();
    lua_settop(L, 0);
    ScriptPushVector3(L, corner);
    return 1;
}

// Tests the box against the camera's view and makes no pick, unlike AgentSelectionIsOccluded.
// Without a Selectable or an active camera the answer is false.
int luaAgentIsOnScreen(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    const Selectable* const selectable = SelectableOf(agent);
    Camera* const camera = agent ? agent->GetActiveCamera() : nullptr;
    if (!selectable || !camera)
        return ScriptReturnBool(L, false);
    return ScriptReturnBool(
        L, camera->IsBoundingBoxVisible(selectable->GetBoundingBox(), WorldTransformOf(*agent), kUnitScale));
}

// A missing agent or camera gives the neutral scale 1 instead of nil, so scripts can multiply by
// the result unchecked.
int luaAgentGetPixelScale(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    Camera* const camera = agent ? agent->GetActiveCamera() : nullptr;
    const float scale = camera ? camera->GetPixelScale(WorldTransformOf(*agent).mTrans) : 1.0f;
    lua_settop(L, 0);
    lua_pushnumber(L, scale);
    return 1;
}

// Without a usable depth argument the agent keeps its distance from the camera and moves only
// across the view. An unreadable position or a missing camera leaves it where it is.
int luaAgentSetWorldPosFromScreenPos(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    Vector2 pos;
    const bool readable = ScreenPosArg(L, 2, pos);
    float depth = 0.0f;
    const bool depthGiven = DepthArg(L, 3, depth);
    Camera* const camera = agent ? agent->GetActiveCamera() : nullptr;
    if (readable && camera)
        MoveTo(*agent, WorldAtScreenPos(*agent, *camera, pos, depthGiven, depth));
    return ScriptReturnNothing(L);
}

// Converts exactly as AgentSetWorldPosFromScreenPos does; the difference is the optional fourth
// argument, which names a camera agent to convert through.
int luaAgentSetWorldPosFromLogicalScreenPos(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    Vector2 pos;
    const bool readable = ScreenPosArg(L, 2, pos);
    float depth = 0.0f;
    const bool depthGiven = DepthArg(L, 3, depth);
    Camera* const camera = agent ? CameraFor(L, *agent, 4) : nullptr;
    if (readable && camera)
        MoveTo(*agent, WorldAtScreenPos(*agent, *camera, pos, depthGiven, depth));
    return ScriptReturnNothing(L);
}

// The world point AgentSetWorldPosFromScreenPos would move the agent to (the depth defaulting to the
// near clip); the agent stays where it is.
int luaAgentGetWorldPosFromScreenPos(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    Vector2 pos;
    const bool readable = ScreenPosArg(L, 2, pos);
    Camera* const camera = agent ? agent->GetActiveCamera() : nullptr;
    if (!readable || !camera)
        return ScriptReturnNil(L);
    // The near clip is set first and DepthArg overwrites it only when a number was given, so its
    // result can be ignored. Omitting the depth and passing 0 therefore differ: with a near clip
    // of 0.1, omitting it uses 0.1, while 0 falls below the minimum and selects the agent's own
    // depth.
    float depth = camera->GetNearClip();
    DepthArg(L, 3, depth);
    const Vector3 world = WorldAtScreenPos(*agent, *camera, pos, true, depth);
    lua_settop(L, 0);
    ScriptPushVector3(L, world);
    return 1;
}

// Without an active camera the agent silently stays put, whereas the matching getter below returns
// nil.
int luaAgentSetWorldPosFromCursorPos(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    Vector3 world;
    if (agent && WorldAtCursor(*agent, world))
        MoveTo(*agent, world);
    return ScriptReturnNothing(L);
}

int luaAgentGetWorldPosFromCursorPos(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    Vector3 world;
    if (!agent || !WorldAtCursor(*agent, world))
        return ScriptReturnNil(L);
    lua_settop(L, 0);
    ScriptPushVector3(L, world);
    return 1;
}

// Writes argument 2 under the game-selectable key of the agent's property set; the Selectable
// itself is not looked up, so the agent need not have one.
int luaAgentSetSelectable(lua_State* L) {
    if (Agent* const agent = ScriptArgToAgent(L, 1))
        ScriptSetPropertyOnHandle(L, agent->GetAgentProps(), Symbol(Selectable::kKeyGameSelectable), 2);
    return ScriptReturnNothing(L);
}

} // namespace

// The second macro argument is the name scripts call, so renaming one breaks the scripts that use
// it, while the C++ function behind it can be renamed freely.
CV_SCRIPT_FUNCTION(Agents, AgentAtCursorPos, &luaAgentAtCursorPos);
CV_SCRIPT_FUNCTION(Agents, AgentAtScreenPos, &luaAgentAtScreenPos);
CV_SCRIPT_FUNCTION(Agents, AgentAtLogicalScreenPos, &luaAgentAtLogicalScreenPos);
CV_SCRIPT_FUNCTION(Agents, AgentIsUnderCursor, &luaAgentIsUnderCursor);
CV_SCRIPT_FUNCTION(Agents, AgentSelectionIsOccluded, &luaAgentSelectionIsOccluded);
CV_SCRIPT_FUNCTION(Agents, AgentCollide, &luaAgentCollide);
CV_SCRIPT_FUNCTION(Agents, AgentContaining, &luaAgentContaining);
CV_SCRIPT_FUNCTION(Agents, AgentGetScreenPos, &luaAgentGetScreenPos);
CV_SCRIPT_FUNCTION(Agents, AgentGetLogicalScreenPos, &luaAgentGetLogicalScreenPos);
CV_SCRIPT_FUNCTION(Agents, AgentGetSelectionScreenPos, &luaAgentGetSelectionScreenPos);
CV_SCRIPT_FUNCTION(Agents, AgentGetSelectionCenter, &luaAgentGetSelectionCenter);
CV_SCRIPT_FUNCTION(Agents, AgentGetCorner, &luaAgentGetCorner);
CV_SCRIPT_FUNCTION(Agents, AgentIsOnScreen, &luaAgentIsOnScreen);
CV_SCRIPT_FUNCTION(Agents, AgentGetPixelScale, &luaAgentGetPixelScale);
CV_SCRIPT_FUNCTION(Agents, AgentSetWorldPosFromScreenPos, &luaAgentSetWorldPosFromScreenPos);
CV_SCRIPT_FUNCTION(Agents, AgentSetWorldPosFromLogicalScreenPos, &luaAgentSetWorldPosFromLogicalScreenPos);
CV_SCRIPT_FUNCTION(Agents, AgentGetWorldPosFromScreenPos, &luaAgentGetWorldPosFromScreenPos);
CV_SCRIPT_FUNCTION(Agents, AgentSetWorldPosFromCursorPos, &luaAgentSetWorldPosFromCursorPos);
CV_SCRIPT_FUNCTION(Agents, AgentGetWorldPosFromCursorPos, &luaAgentGetWorldPosFromCursorPos);
CV_SCRIPT_FUNCTION(Agents, AgentSetSelectable, &luaAgentSetSelectable);
