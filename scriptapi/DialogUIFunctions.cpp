// The script functions that give the legacy dialog user interface its script callbacks (nine lists and
// the test callback), name the exchange-repeated callback, and turn on the behaviours older games rely on.
#include "dialog/DialogManager.h"
#include "foundation/CallbackList.h"
#include "lang/DialogUI.h"
#include "script/ScriptFunctionList.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptApiSupport.h"
#include "scriptapi/ScriptDialogArgs.h"

namespace {

// The callbacks are script functions found by their global name as it is when the setter runs, and called
// with the instance id; a missing argument reads as the empty name, which binds nothing.
String CallbackName(lua_State* L) {
    const String name = ScriptArgToText(L, 1);
    lua_settop(L, 0);
    return name;
}

// The begin-type lists hold one function: the new one replaces what was there.
int Replace(lua_State* L, CallbackList& list) {
    return ScriptReplaceCallbacks(L, list);
}

// The other lists grow: the same name set twice runs twice.
int AppendCallback(lua_State* L, CallbackList& list) {
    list.AddLuaFunction(CallbackName(L));
    return 0;
}

int Behave(lua_State* L, DialogManager::Behavior behavior) {
    DialogManager::Get().SetBehavior(behavior);
    return ScriptReturnNothing(L);
}

int luaDialogUISetNewChoiceCallback(lua_State* L) {
    return Replace(L, DialogUI::Get().GetNewChoiceCallbacks());
}
int luaDialogUISetDlgBeginCallback(lua_State* L) {
    return Replace(L, DialogUI::Get().GetDlgBeginCallbacks());
}
int luaDialogUISetDlgEndCallback(lua_State* L) {
    return Replace(L, DialogUI::Get().GetDlgEndCallbacks());
}
int luaDialogUISetBranchBeginCallback(lua_State* L) {
    return AppendCallback(L, DialogUI::Get().GetBranchBeginCallbacks());
}
int luaDialogUISetBranchEndCallback(lua_State* L) {
    return AppendCallback(L, DialogUI::Get().GetBranchEndCallbacks());
}
int luaDialogUISetItemBeginCallback(lua_State* L) {
    return AppendCallback(L, DialogUI::Get().GetItemBeginCallbacks());
}
int luaDialogUISetItemEndCallback(lua_State* L) {
    return AppendCallback(L, DialogUI::Get().GetItemEndCallbacks());
}
int luaDialogUISetExchangeBeginCallback(lua_State* L) {
    return AppendCallback(L, DialogUI::Get().GetExchangeBeginCallbacks());
}
int luaDialogUISetExchangeEndCallback(lua_State* L) {
    return AppendCallback(L, DialogUI::Get().GetExchangeEndCallbacks());
}

// DialogUISetDlgTestCallback(name): the test callback becomes the function of that name.
int luaDialogUISetDlgTestCallback(lua_State* L) {
    DialogUI::SetDlgTestCallback(CallbackName(L));
    return 0;
}

// DialogSetExchangeRepeatedCallback(name): the function told of an exchange played again.
int luaDialogSetExchangeRepeatedCallback(lua_State* L) {
    DialogManager::Get().SetExchangeRepeatedCallback(CallbackName(L));
    return 0;
}

int luaDialogSetBCEnterItemBehavior(lua_State* L) {
    return Behave(L, DialogManager::eDialogBehavior_BCEnterItem);
}
int luaDialogSetBCItemExecuteBehavior(lua_State* L) {
    return Behave(L, DialogManager::eDialogBehavior_BCItemExecute);
}
int luaDialogSetBGChoreBehaviorVersion2(lua_State* L) {
    return Behave(L, DialogManager::eDialogBehavior_BGChoreVersion2);
}
int luaDialogSetAllowDispTextForEmptyExchangesBehavior(lua_State* L) {
    return Behave(L, DialogManager::eDialogBehavior_AllowDispTextForEmptyExchanges);
}

// TimedTextUseCreateChores(): timed texts play their lines as chores.
int luaTimedTextUseCreateChores(lua_State* L) {
    *GetTimedTextOptions() |= kTimedTextPlaysChores;
    return ScriptReturnNothing(L);
}

} // namespace

CV_SCRIPT_FUNCTION(Dialogs, DialogUISetNewChoiceCallback, &luaDialogUISetNewChoiceCallback);
CV_SCRIPT_FUNCTION(Dialogs, DialogUISetDlgBeginCallback, &luaDialogUISetDlgBeginCallback);
CV_SCRIPT_FUNCTION(Dialogs, DialogUISetDlgEndCallback, &luaDialogUISetDlgEndCallback);
CV_SCRIPT_FUNCTION(Dialogs, DialogUISetBranchBeginCallback, &luaDialogUISetBranchBeginCallback);
CV_SCRIPT_FUNCTION(Dialogs, DialogUISetBranchEndCallback, &luaDialogUISetBranchEndCallback);
CV_SCRIPT_FUNCTION(Dialogs, DialogUISetItemBeginCallback, &luaDialogUISetItemBeginCallback);
CV_SCRIPT_FUNCTION(Dialogs, DialogUISetItemEndCallback, &luaDialogUISetItemEndCallback);
CV_SCRIPT_FUNCTION(Dialogs, DialogUISetExchangeBeginCallback, &luaDialogUISetExchangeBeginCallback);
CV_SCRIPT_FUNCTION(Dialogs, DialogUISetExchangeEndCallback, &luaDialogUISetExchangeEndCallback);
CV_SCRIPT_FUNCTION(Dialogs, DialogUISetDlgTestCallback, &luaDialogUISetDlgTestCallback);
CV_SCRIPT_FUNCTION(Dialogs, DialogSetExchangeRepeatedCallback, &luaDialogSetExchangeRepeatedCallback);
CV_SCRIPT_FUNCTION(Dialogs, DialogSetBCEnterItemBehavior, &luaDialogSetBCEnterItemBehavior);
CV_SCRIPT_FUNCTION(Dialogs, DialogSetBCItemExecuteBehavior, &luaDialogSetBCItemExecuteBehavior);
CV_SCRIPT_FUNCTION(Dialogs, DialogSetBGChoreBehaviorVersion2, &luaDialogSetBGChoreBehaviorVersion2);
CV_SCRIPT_FUNCTION(Dialogs, DialogSetAllowDispTextForEmptyExchangesBehavior,
                   &luaDialogSetAllowDispTextForEmptyExchangesBehavior);
CV_SCRIPT_FUNCTION(Dialogs, TimedTextUseCreateChores, &luaTimedTextUseCreateChores);
