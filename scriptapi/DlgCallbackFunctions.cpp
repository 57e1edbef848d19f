// The script functions that give the Dlg system its script callbacks: the four lists called with an
// instance id (choices available, choices changed, dialog begin, dialog end) and the node-begin and
// node-end callbacks of a node kind.
#include "dialog/DlgClassInfo.h"
#include "dialog/DlgManager.h"
#include "dialog/DlgNodeCallbacks.h"
#include "foundation/CallbackList.h"
#include "foundation/String.h"
#include "script/ScriptFunctionList.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptApiSupport.h"

namespace {

// The lists hold the function a global names when the callback is added (a global defined later is not
// the one called); they grow, so a name added twice is called twice.
int Append(lua_State* L, CallbackList& list) {
    const String name = ScriptArgToText(L, 1);
    lua_settop(L, 0);
    list.AddLuaFunction(name);
    return 0;
}

int luaDlgAddCallbackChoicesAvailable(lua_State* L) {
    return Append(L, GetDlgChoicesAvailableCallbacks());
}

int luaDlgAddCallbackChoicesChanged(lua_State* L) {
    return Append(L, GetDlgChoicesChangedCallbacks());
}

int luaDlgAddCallbackDialogBegin(lua_State* L) {
    return Append(L, GetDlgDialogBeginCallbacks());
}

int luaDlgAddCallbackDialogEnd(lua_State* L) {
    return Append(L, GetDlgDialogEndCallbacks());
}

// (function name, node kind): the kind's one callback becomes the name; a kind text no kind has ("all"
// names every node, "choices child" and "conditional child" the choices put up and the cases taken) sets
// nothing. The name is looked up each time the callback runs; the empty name removes the kind's callback.
int SetNodeCallback(lua_State* L, void (*set)(int32_t type, const String& functionName)) {
    const String kind = ScriptArgToText(L, 2);
    const String name = ScriptArgToText(L, 1);
    lua_settop(L, 0);
    const int32_t type = DlgTypeIDFromName(kind);
    if (type != kDlgTypeIDUnknown)
        set(type, name);
    return 0;
}

int luaDlgSetCallbackNodeBegin(lua_State* L) {
    return SetNodeCallback(L, &SetNodeBeginCallback);
}

int luaDlgSetCallbackNodeEnd(lua_State* L) {
    return SetNodeCallback(L, &SetNodeEndCallback);
}

} // namespace

CV_SCRIPT_FUNCTION(Dlg, DlgAddCallbackChoicesAvailable, &luaDlgAddCallbackChoicesAvailable);
CV_SCRIPT_FUNCTION(Dlg, DlgAddCallbackChoicesChanged, &luaDlgAddCallbackChoicesChanged);
CV_SCRIPT_FUNCTION(Dlg, DlgAddCallbackDialogBegin, &luaDlgAddCallbackDialogBegin);
CV_SCRIPT_FUNCTION(Dlg, DlgAddCallbackDialogEnd, &luaDlgAddCallbackDialogEnd);
CV_SCRIPT_FUNCTION(Dlg, DlgSetCallbackNodeBegin, &luaDlgSetCallbackNodeBegin);
CV_SCRIPT_FUNCTION(Dlg, DlgSetCallbackNodeEnd, &luaDlgSetCallbackNodeEnd);
