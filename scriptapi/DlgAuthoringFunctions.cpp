// The Dlg script functions of the user properties of nodes and child entries (read, and asked whether
// local), and those named for authoring Dlg graphs (nodes, names, scripts, chores, jumps, conditions,
// visibility rules, sequence data, texts, user property values), which change nothing.
#include <initializer_list>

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

// Dlg graphs are authored in the tools, not by the game's scripts: the authoring functions read and
// resolve their arguments as their callers expect, change nothing and give a fixed failure answer.

// How an authoring function reads one of the arguments after the Dlg and node.
enum class ArgRead { eText, eNumber, eInteger, eBool };
// The fixed answer.
enum class Refusal { eNil, eFalse };

// The argument position after the Dlg (position 1) and, when one is taken, the node (position 2).
constexpr int kFirstArgAfterDlg = 2;
constexpr int kFirstArgAfterNode = 3;

// Reads the arguments from `first` on as their kinds say; the values are not used.
template <ArgRead... Reads> void ReadArgs(lua_State* L, int first) {
    int index = first;
    for (const ArgRead read : {Reads...}) {
        switch (read) {
        case ArgRead::eText:
            lua_tolstring(L, index, nullptr);
            break;
        case ArgRead::eNumber:
            lua_tonumber(L, index);
            break;
        case ArgRead::eInteger:
            lua_tointeger(L, index);
            break;
        case ArgRead::eBool:
            lua_toboolean(L, index);
            break;
        }
        ++index;
    }
}

int Refuse(lua_State* L, Refusal refusal) {
    lua_settop(L, 0);
    return refusal == Refusal::eNil ? ScriptReturnNil(L) : ScriptReturnBool(L, false);
}

// An authoring function of a Dlg and a node: the node reference is resolved, which loads the Dlg.
template <Refusal R, ArgRead... Reads> int luaRefusedNodeEdit(lua_State* L) {
    lua_checkstack(L, 2);
    const ObjectArgs args(L);
    ReadArgs<Reads...>(L, kFirstArgAfterNode);
    return Refuse(L, R);
}

// DlgAddNode(dlg, folder, kind, name): only the Dlg's handle is taken; nothing is loaded. nil.
int luaDlgAddNode(lua_State* L) {
    lua_checkstack(L, 2);
    const Handle<Dlg> dlg = ScriptArgToDlg(L, 1);
    ReadArgs<ArgRead::eText, ArgRead::eText, ArgRead::eText>(L, kFirstArgAfterDlg);
    return Refuse(L, Refusal::eNil);
}

using enum ArgRead;
using enum Refusal;

} // namespace

CV_SCRIPT_FUNCTION(Dlg, DlgGetObjUserPropsValue, &luaDlgGetObjUserPropsValue);
CV_SCRIPT_FUNCTION(Dlg, DlgUserPropIsLocal, &luaDlgUserPropIsLocal);
CV_SCRIPT_FUNCTION(Dlg, DlgSetObjUserPropsValue, &luaDlgSetObjUserPropsValue);
// The authoring functions: what each reads after its Dlg (and node), and its answer.
CV_SCRIPT_FUNCTION(Dlg, DlgAddNode, &luaDlgAddNode);
CV_SCRIPT_FUNCTION(Dlg, DlgInsertNode, (&luaRefusedNodeEdit<eNil, eText>));
CV_SCRIPT_FUNCTION(Dlg, DlgTextNodeSetText, (&luaRefusedNodeEdit<eNil, eText>));
CV_SCRIPT_FUNCTION(Dlg, DlgSetJumpData, (&luaRefusedNodeEdit<eFalse, eText, eText>));
CV_SCRIPT_FUNCTION(Dlg, DlgSetChore, (&luaRefusedNodeEdit<eFalse, eText>));
CV_SCRIPT_FUNCTION(Dlg, DlgSetBoolRuleCondition, (&luaRefusedNodeEdit<eFalse, eText, eText, eBool>));
CV_SCRIPT_FUNCTION(Dlg, DlgNodeSetBoolRuleVisibility, (&luaRefusedNodeEdit<eFalse, eText, eText, eBool>));
CV_SCRIPT_FUNCTION(Dlg, DlgNodeSetIntRuleVisibility, (&luaRefusedNodeEdit<eFalse, eText, eText, eInteger>));
CV_SCRIPT_FUNCTION(Dlg, DlgNodeSetFloatRuleVisibility, (&luaRefusedNodeEdit<eFalse, eText, eText, eNumber>));
CV_SCRIPT_FUNCTION(Dlg, DlgSetNodeName, (&luaRefusedNodeEdit<eFalse, eText>));
CV_SCRIPT_FUNCTION(Dlg, DlgSetScriptText, (&luaRefusedNodeEdit<eFalse, eText>));
CV_SCRIPT_FUNCTION(Dlg, DlgAddExchangeText, (&luaRefusedNodeEdit<eFalse, eText, eText>));
CV_SCRIPT_FUNCTION(Dlg, DlgSetTimeCondition, (&luaRefusedNodeEdit<eFalse, eNumber>));
CV_SCRIPT_FUNCTION(Dlg, DlgSetSequenceNodeData, (&luaRefusedNodeEdit<eFalse, eText, eText>));
