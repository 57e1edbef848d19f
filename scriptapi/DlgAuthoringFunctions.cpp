// The Dlg script functions of the user properties of nodes and child entries (read, and asked whether
// local), and those named for authoring Dlg graphs (nodes, names, scripts, chores, jumps, conditions,
// visibility rules, sequence data, texts, user property values), which change nothing.
#include "dialog/Dlg.h"
#include "dialog/DlgObjectProps.h"
#include "object/PropertySet.h"
#include "script/ScriptManager.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"
#include "script/ScriptFunctionList.h"
#include "scriptapi/ScriptApiSupport.h"
#include "scriptapi/ScriptDlgArgs.h"
#include "scriptapi/ScriptDlgObjectArg.h"

namespace {

// The Dlg of argument 1 and the object the node reference of argument 2 names.
struct ObjectArgs : ScriptDlgObjectArg {
    explicit ObjectArgs(lua_State* L) : ScriptDlgObjectArg(L, 1, 2) {}
};

// ---- user properties ----

// DlgGetObjUserPropsValue(dlg, node, key): the key's value in the object's user properties (parents
// searched); nil without it, and without user properties (none are made for the question).
int luaDlgGetObjUserPropsValue(lua_State* L) {
    lua_checkstack(L, 4);
    const ObjectArgs args(L);
    const Symbol key = ScriptArgToSymbol(L, 3);
    lua_settop(L, 0);
    DlgObjectProps* const props = args.GetProps();
    if (key.IsEmpty() || !props || !props->HasProps(DlgObjectProps::eUserProps))
        return ScriptReturnNil(L);
    PropertySet* const set = props->GetProps(DlgObjectProps::eUserProps);
    void* const value = set ? set->GetKeyValuePtr(key, true) : nullptr;
    if (!value)
        return ScriptReturnNil(L);
    Ptr<ScriptObject> used;
    ScriptManager::PushValue(used, L, value, set->GetKeyType(key));
    return 1;
}

// DlgUserPropIsLocal(dlg, node, key): whether the object's own user properties hold the key (a parent's
// does not count). An object without user properties is given an empty set.
int luaDlgUserPropIsLocal(lua_State* L) {
    lua_checkstack(L, 2);
    const ObjectArgs args(L);
    const Symbol key = ScriptArgToSymbol(L, 3);
    lua_settop(L, 0);
    DlgObjectProps* const props = args.GetProps();
    if (key.IsEmpty() || !props)
        return ScriptReturnBool(L, false);
    PropertySet* const set = props->GetOrCreateProps(DlgObjectProps::eUserProps);
    return ScriptReturnBool(L, set && set->ExistKey(key, false));
}

// DlgSetObjUserPropsValue(dlg, node, key [, value]): the object is resolved (the Dlg loaded) and the key
// read, but nothing is stored: scripts may not change authored user properties, so the answer is always
// false. The value is not read.
int luaDlgSetObjUserPropsValue(lua_State* L) {
    lua_checkstack(L, 2);
    const ObjectArgs args(L);
    ScriptArgToSymbol(L, 3);
    lua_settop(L, 0);
    return ScriptReturnBool(L, false);
}

// ---- authoring ----

// Dlg graphs are authored in the tools, not by the game's scripts: the authoring functions resolve the
// Dlg (and node) their callers name, change nothing and give a fixed failure answer. Their other
// arguments (texts, numbers, booleans) are never used, and reading them off the stack that is emptied
// next would change nothing a script sees, so they are left unread.

// The fixed answer.
enum class Refusal { eNil, eFalse };

int Refuse(lua_State* L, Refusal refusal) {
    lua_settop(L, 0);
    return refusal == Refusal::eNil ? ScriptReturnNil(L) : ScriptReturnBool(L, false);
}

// An authoring function of a Dlg and a node: the node reference is resolved, which loads the Dlg.
template <Refusal R> int luaRefusedNodeEdit(lua_State* L) {
    lua_checkstack(L, 2);
    const ObjectArgs args(L);
    return Refuse(L, R);
}

// DlgAddNode(dlg, folder, kind, name): only the Dlg's handle is taken; nothing is loaded. nil.
int luaDlgAddNode(lua_State* L) {
    lua_checkstack(L, 2);
    const Handle<Dlg> dlg = ScriptArgToDlg(L, 1);
    return Refuse(L, Refusal::eNil);
}

using enum Refusal;

} // namespace

CV_SCRIPT_FUNCTION(Dlg, DlgGetObjUserPropsValue, &luaDlgGetObjUserPropsValue);
CV_SCRIPT_FUNCTION(Dlg, DlgUserPropIsLocal, &luaDlgUserPropIsLocal);
CV_SCRIPT_FUNCTION(Dlg, DlgSetObjUserPropsValue, &luaDlgSetObjUserPropsValue);
// The authoring functions and their fixed answers.
CV_SCRIPT_FUNCTION(Dlg, DlgAddNode, &luaDlgAddNode);
CV_SCRIPT_FUNCTION(Dlg, DlgInsertNode, &luaRefusedNodeEdit<eNil>);
CV_SCRIPT_FUNCTION(Dlg, DlgTextNodeSetText, &luaRefusedNodeEdit<eNil>);
CV_SCRIPT_FUNCTION(Dlg, DlgSetJumpData, &luaRefusedNodeEdit<eFalse>);
CV_SCRIPT_FUNCTION(Dlg, DlgSetChore, &luaRefusedNodeEdit<eFalse>);
CV_SCRIPT_FUNCTION(Dlg, DlgSetBoolRuleCondition, &luaRefusedNodeEdit<eFalse>);
CV_SCRIPT_FUNCTION(Dlg, DlgNodeSetBoolRuleVisibility, &luaRefusedNodeEdit<eFalse>);
CV_SCRIPT_FUNCTION(Dlg, DlgNodeSetIntRuleVisibility, &luaRefusedNodeEdit<eFalse>);
CV_SCRIPT_FUNCTION(Dlg, DlgNodeSetFloatRuleVisibility, &luaRefusedNodeEdit<eFalse>);
CV_SCRIPT_FUNCTION(Dlg, DlgSetNodeName, &luaRefusedNodeEdit<eFalse>);
CV_SCRIPT_FUNCTION(Dlg, DlgSetScriptText, &luaRefusedNodeEdit<eFalse>);
CV_SCRIPT_FUNCTION(Dlg, DlgAddExchangeText, &luaRefusedNodeEdit<eFalse>);
CV_SCRIPT_FUNCTION(Dlg, DlgSetTimeCondition, &luaRefusedNodeEdit<eFalse>);
CV_SCRIPT_FUNCTION(Dlg, DlgSetSequenceNodeData, &luaRefusedNodeEdit<eFalse>);
