// The cursor script functions: the cursor list and multiple-cursor mode, positions (as fractions of
// the back buffer and as viewport pixels), visibility and enabling, the look (size, offset, colour,
// texture, property set) and confining the system pointer. A cursor is named by its index, read only
// from its own argument position and 0 when fewer arguments are given; a missing cursor is marked on
// "ScriptError" unless a function says otherwise.
#include <string>

#include "app/input/Cursor.h"
#include "app/window/GameWindow.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/Color.h"
#include "foundation/Console.h"
#include "foundation/Vector.h"
#include "object/PropertySet.h"
#include "render/C3Texture.h"
#include "render/RenderMetaTypes.h"
#include "script/ScriptFunctionList.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptApiSupport.h"

namespace {

// The cursor of the index argument at `position` (index 0 when fewer arguments are given); null when
// there is none. The index is the script's integer of the number (rounded to the nearest), unlike the
// truncated integers of other script functions.
Cursor* ArgCursor(lua_State* L, int position) {
    const int32_t index = lua_gettop(L) >= position ? ScriptArgToRoundedInt(L, position) : 0;
    return Cursor::Get(index);
}

// The same, marking "ScriptError" for a missing cursor. The stack is cleared either way.
Cursor* ArgCursorOrFail(lua_State* L, int position) {
    Cursor* const cursor = ArgCursor(L, position);
    lua_settop(L, 0);
    if (!cursor)
        ScriptFunctionFailed("there is no cursor of that index");
    return cursor;
}

// The most cursors a script may ask for: far more than the mice a player plugs in, and a bound on what
// a stray count can make (each cursor is an object of its own, kept until shut-down).
constexpr int32_t kMaxScriptCursors = 64;

// (enable [, count]): at least `count` cursors afterwards (default 1); none are removed. A count past
// the bound is refused as a whole: the switch stays as it was and no cursor is made.
int luaCursorEnableMultiple(lua_State* L) {
    const bool enable = lua_toboolean(L, 1) != 0;
    const int32_t count = lua_gettop(L) >= 2 ? ScriptArgToWholeNumber(L, 2) : 1;
    lua_settop(L, 0);
    if (count > kMaxScriptCursors) {
        const std::string what = "CursorEnableMultiple: more cursors than a game can use (at most " +
                                 std::to_string(kMaxScriptCursors) + ")";
        ScriptFunctionFailed(what.c_str());
        return 0;
    }
    Cursor::SetMultipleEnabled(enable);
    while (Cursor::GetCount() < count)
        Cursor::Create();
    return 0;
}

int luaCursorReset(lua_State* L) {
    if (Cursor* const cursor = ArgCursorOrFail(L, 1))
        cursor->ApplyProperties();
    return 0;
}

// (property set [, index]): a set that cannot be loaded changes nothing and is not reported, nor is
// a missing cursor.
int luaCursorSet(lua_State* L) {
    const ScriptPropertySetArg set(L, 1);
    Cursor* const cursor = ArgCursor(L, 2);
    lua_settop(L, 0);
    if (cursor && set.Get())
        cursor->SetProperties(set.GetHandle());
    return 0;
}

// The viewport position as fractions of the back buffer; (0, 0, 0) without a game window.
int luaCursorGetPos(lua_State* L) {
    const Cursor* const cursor = ArgCursorOrFail(L, 1);
    if (!cursor)
        return ScriptReturnNil(L);
    const Vector2 p = cursor->GetNormalizedPos();
    return ScriptReturnVector3(L, Vector3(p.x, p.y, 0.0f));
}

// The viewport position in pixels.
int luaCursorGetDevicePos(lua_State* L) {
    const Cursor* const cursor = ArgCursorOrFail(L, 1);
    if (!cursor)
        return ScriptReturnNil(L);
    const IntPoint p = cursor->GetViewportPos();
    return ScriptReturnVector3(L, Vector3(static_cast<float>(p.x), static_cast<float>(p.y), 0.0f));
}

// The position as fractions of the back buffer (clamped), the cursor index as argument 2.
int luaCursorSetPos(lua_State* L) {
    const Vector2 pos = ScriptArgToVector2OrZero(L, 1);
    Cursor* const cursor = ArgCursorOrFail(L, 2);
    if (cursor)
        cursor->SetViewportPos(
            PixelFromNormalized(Vector2(ScriptClampFraction(pos.x), ScriptClampFraction(pos.y))));
    return 0;
}

// To the middle of the window's client rectangle; without a game window marked as a failure.
int luaCursorSetAtScreenCenter(lua_State* L) {
    Cursor* const cursor = ArgCursorOrFail(L, 1);
    GameWindow* const window = GameWindow::Get();
    if (!cursor)
        return 0;
    if (!window) {
        ScriptFunctionFailed("there is no game window");
        return 0;
    }
    const Rect client = window->GetClientRect();
    cursor->SetViewportPos(
        IntPoint{static_cast<int32_t>(static_cast<float>(client.right - client.left) * 0.5f),
                 static_cast<int32_t>(static_cast<float>(client.bottom - client.top) * 0.5f)});
    return 0;
}

int luaCursorHide(lua_State* L) {
    const bool hide = lua_toboolean(L, 1) != 0;
    if (Cursor* const cursor = ArgCursorOrFail(L, 2))
        cursor->SetVisible(!hide);
    return 0;
}

// A missing cursor gives nil without a mark.
int luaCursorHidden(lua_State* L) {
    const Cursor* const cursor = ArgCursor(L, 1);
    return cursor ? ScriptReturnBool(L, !cursor->IsVisible()) : ScriptReturnNil(L);
}

int luaCursorEnable(lua_State* L) {
    const bool enable = lua_toboolean(L, 1) != 0;
    if (Cursor* const cursor = ArgCursorOrFail(L, 2))
        cursor->SetEnabled(enable);
    return 0;
}

int luaCursorIsEnabled(lua_State* L) {
    const Cursor* const cursor = ArgCursorOrFail(L, 1);
    return cursor ? ScriptReturnBool(L, cursor->IsEnabled()) : ScriptReturnNil(L);
}

int luaCursorSetOffset(lua_State* L) {
    const float x = ScriptArgToFloat(L, 1);
    const float y = ScriptArgToFloat(L, 2);
    if (Cursor* const cursor = ArgCursorOrFail(L, 3))
        cursor->SetOffset(x, y);
    return 0;
}

int luaCursorSetSize(lua_State* L) {
    const float size = ScriptArgToFloat(L, 1);
    if (Cursor* const cursor = ArgCursorOrFail(L, 2))
        cursor->SetSize(size);
    return 0;
}

int luaCursorSetColor(lua_State* L) {
    const Color color(ScriptArgToFloat(L, 1), ScriptArgToFloat(L, 2), ScriptArgToFloat(L, 3),
                      ScriptArgToFloat(L, 4));
    if (Cursor* const cursor = ArgCursorOrFail(L, 5))
        cursor->SetColor(color);
    return 0;
}

// The cursor holds the texture whether or not it loads.
int luaCursorSetTexture(lua_State* L) {
    const Handle<C3Texture> texture = ScriptArgToHandle<C3Texture>(L, 1);
    if (Cursor* const cursor = ArgCursorOrFail(L, 2))
        cursor->SetTexture(texture);
    return 0;
}

int luaCursorGetTexture(lua_State* L) {
    const Cursor* const cursor = ArgCursorOrFail(L, 1);
    if (!cursor)
        return ScriptReturnNil(L);
    ScriptPushHandleObject(L, cursor->GetTexture());
    return 1;
}

// (), (on) or (minimum, maximum as fractions of the back buffer); nothing without a game window or
// with arguments of other kinds; three or more arguments mark the console's error level.
int luaCursorConfine(lua_State* L) {
    const int count = lua_gettop(L);
    GameWindow* const window = GameWindow::Get();
    if (count >= 3) {
        lua_settop(L, 0);
        ConsoleLine(eConsoleError, "") << "CursorConfine takes at most two arguments";
        return 0;
    }
    if (!window)
        return ScriptReturnNothing(L);
    if (count == 0) {
        window->ConfineCursor(true);
    } else if (count == 1) {
        if (lua_isboolean(L, 1))
            window->ConfineCursor(lua_toboolean(L, 1) != 0);
    } else if (lua_istable(L, 1) && lua_istable(L, 2)) {
        const IntPoint min = PixelFromNormalized(ScriptArgToVector2OrZero(L, 1));
        const IntPoint max = PixelFromNormalized(ScriptArgToVector2OrZero(L, 2));
        window->ClipCursorToRect(min.x, min.y, max.x, max.y);
    }
    return ScriptReturnNothing(L);
}

} // namespace

CV_SCRIPT_FUNCTION(Cursor, CursorEnableMultiple, &luaCursorEnableMultiple);
CV_SCRIPT_FUNCTION(Cursor, CursorReset, &luaCursorReset);
CV_SCRIPT_FUNCTION(Cursor, CursorSet, &luaCursorSet);
CV_SCRIPT_FUNCTION(Cursor, CursorGetPos, &luaCursorGetPos);
CV_SCRIPT_FUNCTION(Cursor, CursorGetDevicePos, &luaCursorGetDevicePos);
CV_SCRIPT_FUNCTION(Cursor, CursorSetPos, &luaCursorSetPos);
CV_SCRIPT_FUNCTION(Cursor, CursorSetAtScreenCenter, &luaCursorSetAtScreenCenter);
CV_SCRIPT_FUNCTION(Cursor, CursorHide, &luaCursorHide);
CV_SCRIPT_FUNCTION(Cursor, CursorHidden, &luaCursorHidden);
CV_SCRIPT_FUNCTION(Cursor, CursorEnable, &luaCursorEnable);
CV_SCRIPT_FUNCTION(Cursor, CursorIsEnabled, &luaCursorIsEnabled);
CV_SCRIPT_FUNCTION(Cursor, CursorSetOffset, &luaCursorSetOffset);
CV_SCRIPT_FUNCTION(Cursor, CursorSetSize, &luaCursorSetSize);
CV_SCRIPT_FUNCTION(Cursor, CursorSetColor, &luaCursorSetColor);
CV_SCRIPT_FUNCTION(Cursor, CursorSetTexture, &luaCursorSetTexture);
CV_SCRIPT_FUNCTION(Cursor, CursorGetTexture, &luaCursorGetTexture);
CV_SCRIPT_FUNCTION(Cursor, CursorConfine, &luaCursorConfine);
