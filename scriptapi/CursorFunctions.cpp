// The cursor script functions: moving a cursor to a point given as fractions of the back buffer.
#include "app/input/Cursor.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/Vector.h"
#include "script/ScriptFunctionList.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptApiSupport.h"

namespace {

// Within [0, 1]; NaN gives 0.
float ClampFraction(float value) {
    if (!(value >= 0.0f))
        return 0.0f;
    return value - 1.0f >= 0.0f ? 1.0f : value;
}

// The position as fractions of the back buffer (clamped), the cursor index as argument 2.
int luaCursorSetPos(lua_State* L) {
    Vector2 pos;
    if (!ScriptArgToVector2(L, 1, pos))
        pos = Vector2();
    int32_t index = 0;
    if (lua_gettop(L) >= 2 && !ScriptArgToInt(L, 2, index))
        index = 0;
    lua_settop(L, 0);
    Cursor* const cursor = Cursor::Get(index);
    if (!cursor) {
        ScriptFunctionFailed("there is no cursor of that index");
        return ScriptReturnNothing(L);
    }
    cursor->SetViewportPos(PixelFromNormalized(Vector2(ClampFraction(pos.x), ClampFraction(pos.y))));
    return ScriptReturnNothing(L);
}

} // namespace

CV_SCRIPT_FUNCTION(Cursor, CursorSetPos, &luaCursorSetPos);
