// The walk-box script functions: the floor point under the cursor, points dropped onto the walk boxes, and
// switching triangles off and on (one, all, or the area under an agent) so that paths go around them.
#include "app/input/Cursor.h"
#include "foundation/BoundingBox.h"
#include "foundation/Transform.h"
#include "foundation/Vector.h"
#include "object/MetaHandle.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/nav/Selectable.h"
#include "scene/nav/WalkBoxes.h"
#include "script/ScriptFunctionList.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptAgentArg.h"
#include "scriptapi/ScriptApiSupport.h"

namespace {

// "No height": the nearest point, dropped straight down.
constexpr float kNoDropHeight = -1.0f;
// The index of the cursor whose viewport position the click query reads.
constexpr int kClickCursor = 0;

// The walk boxes an argument names, loaded for the call; null when they cannot be had.
class WalkBoxesArg {
public:
    // Reads the argument from the Lua stack, so it has to be built before the caller clears the
    // stack with lua_settop.
    WalkBoxesArg(lua_State* L, int index)
        : mHandle(ScriptArgToHandle<WalkBoxes>(L, index).GetHandleObjectInfo()) {}
    // For callers that pick the handle themselves, from an argument or from a scene.
    explicit WalkBoxesArg(const HandleBase& handle) : mHandle(handle.GetHandleObjectInfo()) {}
    // Callers test this for null before each use; the pointer is meant to be used only while this
    // object, which holds the lock, is in scope.
    WalkBoxes* Get() const { return mHandle.GetObject(); }

private:
    HandleLock<WalkBoxes> mHandle;
};

// The walk boxes of the scene, none without one.
HandleBase SceneWalkBoxes(const Scene* scene) {
    return scene ? HandleBase(scene->GetWalkBoxes().GetHandleObjectInfo()) : HandleBase();
}

// One argument names the walk boxes and takes the camera from the bottom scene; two take both from
// the scene in the second argument, and the first is not read; any other count takes both from the
// bottom scene. The answer is where a ray from the active camera through the cursor meets the walk
// boxes.
int luaWalkBoxesGetClickPos(lua_State* L) {
    const int count = lua_gettop(L);
    Scene* scene = nullptr;
    HandleBase named;
    if (count == 1) {
        named = ScriptArgToHandle<WalkBoxes>(L, 1);
        scene = Scene::GetBottomScene();
    } else if (count == 2) {
        scene = ScriptArgToScene(L, 2);
        named = SceneWalkBoxes(scene);
    } else {
        scene = Scene::GetBottomScene();
        named = SceneWalkBoxes(scene);
    }
    // The arguments are already held in C++ values, so the stack can be emptied and the result
    // stands alone on it.
    lua_settop(L, 0);
    const WalkBoxesArg walkBoxes(named);
    Camera* const camera = scene ? scene->GetActiveCamera() : nullptr;
    Agent* const cameraAgent = camera ? camera->GetAgent() : nullptr;
    // A camera agent implies a camera, but its node is tested separately because the ray starts at
    // the node's world position.
    if (!walkBoxes.Get() || !scene || !cameraAgent || !cameraAgent->GetNode()) {
        ScriptFunctionFailed("WalkBoxesGetClickPos: no walk boxes, scene or camera");
        return ScriptReturnNil(L);
    }
    int32_t x = 0;
    int32_t y = 0;
    Cursor::GetViewportPosByIndex(kClickCursor, x, y);
    const Vector3 origin = cameraAgent->GetNode()->GetGlobalTransform().mTrans;
    const Vector3 direction = camera->ScreenPosToWorldDir(x, y);
    Vector3 hit;
    walkBoxes.Get()->RayIntersect(origin, direction, 0.0f, &hit, kNoDropHeight);
    return ScriptReturnVector3(L, hit);
}

// (position, radius [, walk boxes [, height]]): with two arguments the bottom scene's walk boxes
// are used, with three or more the named ones, without falling back to the scene. Fewer than two
// give a default vector, even when a position was passed.
int luaWalkBoxesPosOnWalkBoxes(lua_State* L) {
    const int count = lua_gettop(L);
    const Vector3 position = ScriptArgToOptionalVector3(L, 1, Vector3());
    const float radius = float(lua_tonumber(L, 2));
    HandleBase named;
    if (count >= 3)
        named = ScriptArgToHandle<WalkBoxes>(L, 3);
    else if (count == 2)
        named = SceneWalkBoxes(Scene::GetBottomScene());
    const float height = count >= 4 ? float(lua_tonumber(L, 4)) : kNoDropHeight;
    lua_settop(L, 0);
    const WalkBoxesArg walkBoxes(named);
    if (count < 2)
        return ScriptReturnVector3(L, Vector3());
    // Starts as the position itself, so a script gets its own point back when there are no walk
    // boxes.
    Vector3 floor = position;
    if (walkBoxes.Get())
        walkBoxes.Get()->GetPosOnWalkBoxes(position, radius, &floor, height);
    return ScriptReturnVector3(L, floor);
}

int luaWalkBoxesEnableAll(lua_State* L) {
    const WalkBoxesArg walkBoxes(L, 1);
    lua_settop(L, 0);
    if (walkBoxes.Get())
        walkBoxes.Get()->EnableAll();
    return ScriptReturnNothing(L);
}

// (walk boxes, index [, disable]): the index counts from 0, and one outside the triangles is
// ignored. Leaving out the third argument disables; an explicit nil or false counts as given and
// enables the triangle again.
int luaWalkBoxesDisableTri(lua_State* L) {
    const WalkBoxesArg walkBoxes(L, 1);
    const int32_t index = ScriptArgToWholeNumber(L, 2);
    const bool disable = lua_gettop(L) >= 3 ? lua_toboolean(L, 3) != 0 : true;
    lua_settop(L, 0);
    WalkBoxes* const w = walkBoxes.Get();
    if (w && index >= 0 && index < w->GetTriCount()) {
        uint32_t& flags = w->mTris[index].mFlags.mFlags;
        // Only the disabled bit changes; the triangle's other flags are kept.
        flags = disable ? (flags | WalkBoxes::kTriDisabled) : (flags & ~WalkBoxes::kTriDisabled);
    }
    return ScriptReturnNothing(L);
}

// True only when a triangle is found under the position and it is not disabled. Without walk boxes
// the index is -1, so the test stops before w is dereferenced.
int luaWalkBoxesValidatePosition(lua_State* L) {
    const WalkBoxesArg walkBoxes(L, 1);
    const Vector3 position = ScriptArgToOptionalVector3(L, 2, Vector3());
    const WalkBoxes* const w = walkBoxes.Get();
    const int tri = w ? w->FindStandingTri(position) : -1;
    return ScriptReturnBool(L, tri >= 0 && !w->HasFlag(tri, WalkBoxes::kTriDisabled));
}

// The vertex index counts from 0; one outside the array changes nothing.
int luaWalkBoxesSetVertexPos(lua_State* L) {
    const WalkBoxesArg walkBoxes(L, 1);
    const int32_t index = ScriptArgToWholeNumber(L, 2);
    const Vector3 position = ScriptArgToOptionalVector3(L, 3, Vector3());
    lua_settop(L, 0);
    WalkBoxes* const w = walkBoxes.Get();
    // Only the position moves: what was derived from it stays as it was.
    if (w && index >= 0 && index < w->mVerts.GetSize())
        w->mVerts[index].mPos = position;
    return ScriptReturnNothing(L);
}

// The agent's selection box, grown by the margin on every side, placed by the agent's world transform.
void SwitchAreaAroundAgent(WalkBoxes* walkBoxes, Agent* agent, const Vector3& margin, bool enable) {
    const Selectable* const selectable = agent ? Selectable::FindForAgent(*agent) : nullptr;
    Node* const node = agent ? agent->GetNode() : nullptr;
    if (!walkBoxes || !selectable || !node)
        return;
    const BoundingBox& own = selectable->GetBoundingBox();
    // The margin is added in the box's own space, before the transform: a box from (-1, 0, -1) to
    // (1, 2, 1) with margin 0.5 becomes (-1.5, -0.5, -1.5) to (1.5, 2.5, 1.5).
    const BoundingBox box(own.mMin - margin, own.mMax + margin);
    walkBoxes->EnableAreaInBox(box, node->GetGlobalTransform(), enable);
}

int luaWalkBoxesDisableAreaAroundAgent(lua_State* L) {
    const WalkBoxesArg walkBoxes(L, 1);
    Agent* const agent = ScriptArgToAgent(L, 2);
    Vector3 margin;
    // A number widens all three axes alike, so 2 becomes (2, 2, 2). The type is tested exactly: a
    // string such as "2" goes to the vector conversion instead.
    if (lua_type(L, 3) == LUA_TNUMBER) {
        const float m = float(lua_tonumber(L, 3));
        margin = Vector3(m, m, m);
    } else if (!lua_isnoneornil(L, 3) && !ScriptArgToVector3(L, 3, margin)) {
        // Set again after a failed conversion, so that nothing it may have written to the margin
        // is used.
        margin = Vector3();
    }
    lua_settop(L, 0);
    SwitchAreaAroundAgent(walkBoxes.Get(), agent, margin, false);
    return ScriptReturnNothing(L);
}

// Takes no margin: the area is the bare selection box where the agent stands now, which is smaller
// than the one a disable with a positive margin covered.
int luaWalkBoxesEnableAreaAroundAgent(lua_State* L) {
    const WalkBoxesArg walkBoxes(L, 1);
    Agent* const agent = ScriptArgToAgent(L, 2);
    lua_settop(L, 0);
    SwitchAreaAroundAgent(walkBoxes.Get(), agent, Vector3(), true);
    return ScriptReturnNothing(L);
}

} // namespace

CV_SCRIPT_FUNCTION(WalkBoxes, WalkBoxesGetClickPos, &luaWalkBoxesGetClickPos);
CV_SCRIPT_FUNCTION(WalkBoxes, WalkBoxesPosOnWalkBoxes, &luaWalkBoxesPosOnWalkBoxes);
CV_SCRIPT_FUNCTION(WalkBoxes, WalkBoxesEnableAll, &luaWalkBoxesEnableAll);
// Also the way to switch a single triangle back on, by passing false as the third argument.
CV_SCRIPT_FUNCTION(WalkBoxes, WalkBoxesDisableTri, &luaWalkBoxesDisableTri);
CV_SCRIPT_FUNCTION(WalkBoxes, WalkBoxesValidatePosition, &luaWalkBoxesValidatePosition);
CV_SCRIPT_FUNCTION(WalkBoxes, WalkBoxesSetVertexPos, &luaWalkBoxesSetVertexPos);
CV_SCRIPT_FUNCTION(WalkBoxes, WalkBoxesDisableAreaAroundAgent, &luaWalkBoxesDisableAreaAroundAgent);
CV_SCRIPT_FUNCTION(WalkBoxes, WalkBoxesEnableAreaAroundAgent, &luaWalkBoxesEnableAreaAroundAgent);
