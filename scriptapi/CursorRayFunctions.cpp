// The cursor script functions that reach into the world: the ray through the active camera at the first
// cursor or at a screen position, the agent under a cursor, and the point where the cursor ray enters an
// agent's selection box. Without a scene or a camera the ray functions answer (0, 0, 0).
#include "app/input/Cursor.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/BoundingBox.h"
#include "foundation/Transform.h"
#include "foundation/Vector.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/nav/Selectable.h"
#include "script/ScriptFunctionList.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptAgentArg.h"
#include "scriptapi/ScriptApiSupport.h"

#include <cstdint>

namespace {

// How far the cursor ray reaches into the world when it is tested against a selection box.
constexpr float kCursorRayLength = 10000.0f;

// The scene argument at `index` when `read`, else the bottom scene (the first one not hidden).
Scene* SceneArg(lua_State* L, int index, bool read) {
    return read ? ScriptArgToScene(L, index) : Scene::GetBottomScene();
}

// The world position of the camera's agent; (0, 0, 0) without one.
Vector3 CameraPosition(const Camera& camera) {
    Agent* const agent = camera.GetAgent();
    Node* const node = agent ? agent->GetNode() : nullptr;
    return node ? node->GetGlobalTransform().mTrans : Vector3();
}

// (scene, read only when it is the one argument).
int luaCursorGet3DOrigin(lua_State* L) {
    Scene* const scene = SceneArg(L, 1, lua_gettop(L) == 1);
    Camera* const camera = scene ? scene->GetActiveCamera() : nullptr;
    return ScriptReturnVector3(L, camera ? CameraPosition(*camera) : Vector3());
}

// The direction through the first cursor's viewport position.
int luaCursorGet3DDirection(lua_State* L) {
    Scene* const scene = SceneArg(L, 1, lua_gettop(L) == 1);
    Camera* const camera = scene ? scene->GetActiveCamera() : nullptr;
    if (!camera)
        return ScriptReturnVector3(L, Vector3());
    int32_t x = 0;
    int32_t y = 0;
    Cursor::GetViewportPosByIndex(0, x, y);
    return ScriptReturnVector3(L, camera->ScreenPosToWorldDir(x, y));
}

// (position as fractions of the viewport, clamped [, scene]): the direction through that point;
// a missing scene or camera is marked and gives (0, 0, 0).
int luaScreenPosToWorldDir(lua_State* L) {
    const Vector2 pos = ScriptArgToVector2OrZero(L, 1);
    Scene* const scene = SceneArg(L, 2, lua_gettop(L) >= 2);
    Camera* const camera = scene ? scene->GetActiveCamera() : nullptr;
    if (!camera) {
        ScriptFunctionFailed(scene ? "the scene has no active camera" : "there is no such scene");
        return ScriptReturnVector3(L, Vector3());
    }
    int32_t width = 0;
    int32_t height = 0;
    GetRenderViewportSize(width, height);
    const auto x = static_cast<int32_t>(ScriptClampFraction(pos.x) * static_cast<float>(width));
    const auto y = static_cast<int32_t>(ScriptClampFraction(pos.y) * static_cast<float>(height));
    return ScriptReturnVector3(L, camera->ScreenPosToWorldDir(x, y));
}

// The selectable agent under the cursor, nil for none or a missing cursor (not marked). The index is
// rounded, as every cursor index is.
int luaCursorGetAgent(lua_State* L) {
    const int32_t index = lua_gettop(L) >= 1 ? ScriptArgToRoundedInt(L, 1) : 0;
    lua_settop(L, 0);
    Agent* const agent = Cursor::GetAgentUnder(index, Cursor::kAgentPickFlag);
    if (!agent)
        return ScriptReturnNil(L);
    ScriptPushAgent(L, agent);
    return 1;
}

// Where the first cursor's ray (from the camera, kCursorRayLength long) enters the agent's selection
// box, in world space: the camera position when the ray starts inside the box or only its end lies
// there; (0, 0, 0) when it misses, or without a game-selectable selectable or an active camera.
int luaCursorGetPointOnAgent(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    lua_settop(L, 0);
    const Selectable* const selectable = agent ? Selectable::FindForAgent(*agent) : nullptr;
    Camera* const camera = selectable && selectable->IsGameSelectable() ? agent->GetActiveCamera() : nullptr;
    Node* const node = agent ? agent->GetNode() : nullptr;
    if (!camera || !node)
        return ScriptReturnVector3(L, Vector3());
    int32_t x = 0;
    int32_t y = 0;
    Cursor::GetViewportPosByIndex(0, x, y);
    const Vector3 start = CameraPosition(*camera);
    const Vector3 end = start + camera->ScreenPosToWorldDir(x, y) * kCursorRayLength;
    const Transform world = node->GetGlobalTransform();
    const Vector3 o = world.ToLocal(start);
    const Vector3 e = world.ToLocal(end);
    float fraction = 0.0f;
    if (!selectable->GetBoundingBox().IntersectSegment(o, e, fraction))
        return ScriptReturnVector3(L, Vector3());
    // Only the end inside: the ray's start stands for the point, as it does for a start inside.
    const Vector3 local = fraction == 1.0f ? o : o + (e - o) * fraction;
    return ScriptReturnVector3(L, world.ToWorld(local));
}

} // namespace

CV_SCRIPT_FUNCTION(Cursor, CursorGet3DOrigin, &luaCursorGet3DOrigin);
CV_SCRIPT_FUNCTION(Cursor, CursorGet3DDirection, &luaCursorGet3DDirection);
CV_SCRIPT_FUNCTION(Cursor, ScreenPosToWorldDir, &luaScreenPosToWorldDir);
CV_SCRIPT_FUNCTION(Cursor, CursorGetAgent, &luaCursorGetAgent);
CV_SCRIPT_FUNCTION(Cursor, CursorGetPointOnAgent, &luaCursorGetPointOnAgent);
