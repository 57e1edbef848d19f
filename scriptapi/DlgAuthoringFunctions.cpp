// The script functions that read and change a Dlg graph in memory: the user properties of nodes and
// child entries, and node authoring (new nodes at the head of a folder's chain or after a node, names,
// scripts, chores and jump targets). Nothing is written to a file: the changes last while the object
// cache keeps the Dlg loaded.
#include <string>

#include "chore/Chore.h"
#include "dialog/Dlg.h"
#include "dialog/DlgClassInfo.h"
#include "dialog/DlgFolder.h"
#include "dialog/DlgLinearNodes.h"
#include "dialog/DlgNode.h"
#include "dialog/DlgNodeExchange.h"
#include "dialog/DlgObjectProps.h"
#include "foundation/String.h"
#include "object/PropertySet.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptManager.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"
#include "script/ScriptFunctionList.h"
#include "scriptapi/ScriptApiSupport.h"
#include "scriptapi/ScriptDlgArgs.h"
#include "scriptapi/ScriptDlgObjectArg.h"

namespace {

// The ids of objects the scripts add: this text continued with a number, the first one no object of the
// Dlg has (ids are the Symbols of texts).
constexpr const char* kAuthoredIDText = "script node ";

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

// DlgSetObjUserPropsValue(dlg, node, key, value): the value goes into the object's user properties (made
// when absent): into the key's own type when the set or a parent knows the key, else as a new key of the
// value's kind (number, string or boolean). False, changing nothing, for another value or no object.
int luaDlgSetObjUserPropsValue(lua_State* L) {
    lua_checkstack(L, 2);
    const ObjectArgs args(L);
    const Symbol key = ScriptArgToSymbol(L, 3);
    DlgObjectProps* const props = args.GetProps();
    const int type = lua_type(L, 4);
    const bool plain = type == LUA_TNUMBER || type == LUA_TSTRING || type == LUA_TBOOLEAN;
    bool stored = false;
    if (!key.IsEmpty() && props && type != LUA_TNONE && type != LUA_TNIL) {
        PropertySet* const set = props->GetOrCreateProps(DlgObjectProps::eUserProps);
        if (set && set->ExistKey(key, true)) {
            ScriptManager::SetPropertyFromLua(L, set, key, 4);
            stored = true;
        } else if (set && plain) {
            if (type == LUA_TNUMBER)
                set->SetKeyValue(key, float(lua_tonumber(L, 4)));
            else if (type == LUA_TBOOLEAN)
                set->SetKeyValue(key, lua_toboolean(L, 4) != 0);
            else
                set->SetKeyValue(key, ScriptArgToText(L, 4));
            stored = true;
        }
    }
    lua_settop(L, 0);
    return ScriptReturnBool(L, stored);
}

// ---- new nodes ----

// A fresh id no node, child or folder of the Dlg has.
DlgObjID NewObjectID(const Dlg& dlg) {
    for (uint32_t n = uint32_t(dlg.mNodes.GetSize());; ++n) {
        const DlgObjID id((std::string(kAuthoredIDText) + std::to_string(n)).c_str());
        if (!id.IsNull() && !dlg.ContainsObject(id) && !dlg.FindFolder(id))
            return id;
    }
}

// A new node of the kind named (its factory runs the kind's set-up), under a fresh id and the Dlg's
// ownership and indexes; null for a name no node kind has.
DlgNode* NewNode(Dlg& dlg, const String& kindName) {
    const int32_t kind = DlgTypeIDFromName(kindName);
    const DlgNodeClassInfo* const info = GetDlgNodeKindRecord(kind);
    if (!info || !info->mpFactory || kind < 1 || kind > kDlgLastNodeTypeID)
        return nullptr;
    DlgNode* const node = info->mpFactory->Create();
    if (!node)
        return nullptr;
    node->mDlgObjID = NewObjectID(dlg);
    dlg.AppendNode(node);
    return node;
}

// The node becomes the first of the chain the head leads.
void StartChain(Dlg& dlg, DlgNode& node, DlgChainHead& head) {
    if (DlgNode* const first = dlg.FindNode(head.mLink.GetTarget())) {
        node.mNext.SetTarget(first->mDlgObjID);
        first->mPrev.SetTarget(node.mDlgObjID);
        first->mFlags.mFlags &= ~kDlgNodeFlag_ChainStart;
    }
    node.mPrev.SetTarget(head.mDlgObjID);
    node.mFlags.mFlags |= kDlgNodeFlag_ChainStart;
    head.mLink.SetTarget(node.mDlgObjID);
}

// The new node follows `previous` in its chain.
void Follow(Dlg& dlg, DlgNode& node, DlgNode& previous) {
    if (DlgNode* const next = dlg.FindNode(previous.mNext.GetTarget())) {
        node.mNext.SetTarget(next->mDlgObjID);
        next->mPrev.SetTarget(node.mDlgObjID);
    }
    node.mPrev.SetTarget(previous.mDlgObjID);
    previous.mNext.SetTarget(node.mDlgObjID);
}

// DlgAddNode(dlg, folder, kind [, name]): a new chain in the folder of that name (case ignored), headed
// by a new folder entry, whose only node is a new node of the kind with the name; its node table, or nil
// when the Dlg, the folder or the kind is missing.
int luaDlgAddNode(lua_State* L) {
    lua_checkstack(L, 4);
    const Handle<Dlg> handle = ScriptArgToDlg(L, 1);
    const String folderName = ScriptArgToText(L, 2);
    const String kind = ScriptArgToText(L, 3);
    const String name = ScriptArgToText(L, 4);
    lua_settop(L, 0);
    Dlg* const dlg = handle.GetObject();
    DlgFolder* folder = nullptr;
    for (int i = 0; dlg && !folderName.empty() && i < dlg->GetNumFolders() && !folder; ++i)
        if (DlgFolder* const candidate = dlg->GetFolder(i);
            candidate && candidate->mName == Symbol(folderName))
            folder = candidate;
    if (!folder || DlgTypeIDFromName(kind) < 1 || DlgTypeIDFromName(kind) > kDlgLastNodeTypeID)
        return ScriptReturnNil(L);
    DlgNode* const node = NewNode(*dlg, kind);
    if (!node)
        return ScriptReturnNil(L);
    dlg->RenameNode(node, Symbol(name));
    auto* const head = new DlgFolderChild;
    head->OnCreated(false);
    head->mDlgObjID = NewObjectID(*dlg);
    folder->AddChild(head);
    dlg->SetOwner(head->mDlgObjID, folder->mDlgObjID);
    StartChain(*dlg, *node, *head);
    return ScriptPushDlgNodeTable(L, node->mDlgObjID, handle);
}

// DlgInsertNode(dlg, node, kind): a new node of the kind right after the node named, or first in the
// chain of the child entry named; its node table, or nil when nothing is named or the kind is unknown.
int luaDlgInsertNode(lua_State* L) {
    lua_checkstack(L, 4);
    const ObjectArgs args(L);
    const String kind = ScriptArgToText(L, 3);
    lua_settop(L, 0);
    if (!args.mpDlg || (!args.mpNode && !args.mpChild))
        return ScriptReturnNil(L);
    DlgNode* const node = NewNode(*args.mpDlg, kind);
    if (!node)
        return ScriptReturnNil(L);
    if (args.mpNode)
        Follow(*args.mpDlg, *node, *args.mpNode);
    else
        StartChain(*args.mpDlg, *node, *args.mpChild);
    return ScriptPushDlgNodeTable(L, node->mDlgObjID, args.mDlg);
}

// ---- changes to a node ----

// The setters' ending: the stack emptied, whether they changed the node.
int EndSetter(lua_State* L, bool changed) {
    lua_settop(L, 0);
    return ScriptReturnBool(L, changed);
}

// DlgSetNodeName(dlg, node, name): the node or child entry takes the name (nodes are found by it from
// then on).
int luaDlgSetNodeName(lua_State* L) {
    lua_checkstack(L, 2);
    const ObjectArgs args(L);
    const Symbol name(ScriptArgToText(L, 3));
    if (args.mpNode && args.mpDlg)
        args.mpDlg->RenameNode(args.mpNode, name);
    else if (args.mpChild)
        args.mpChild->mName = name;
    return EndSetter(L, args.mpNode || args.mpChild);
}

// DlgSetScriptText(dlg, node, text): a script node's script.
int luaDlgSetScriptText(lua_State* L) {
    lua_checkstack(L, 2);
    const ObjectArgs args(L);
    auto* const script = dynamic_cast<DlgNodeScript*>(args.mpNode);
    if (script)
        script->mScriptText = ScriptArgToText(L, 3);
    return EndSetter(L, script != nullptr);
}

// DlgSetChore(dlg, node, chore): the chore of a chore or exchange node (a name completed with "chore", or
// a chore's object).
int luaDlgSetChore(lua_State* L) {
    lua_checkstack(L, 2);
    const ObjectArgs args(L);
    const Handle<Chore> chore = ScriptArgToHandle<Chore>(L, 3);
    bool changed = false;
    if (!chore.IsEmpty()) {
        if (auto* const node = dynamic_cast<DlgNodeChore*>(args.mpNode)) {
            node->mChore = chore;
            changed = true;
        } else if (auto* const exchange = dynamic_cast<DlgNodeExchange*>(args.mpNode)) {
            exchange->mhChore = chore;
            changed = true;
        }
    }
    return EndSetter(L, changed);
}

// DlgSetJumpData(dlg, node, target [, dlg]): a jump node goes to the node of that name, in the Dlg named
// (or its own Dlg without one).
int luaDlgSetJumpData(lua_State* L) {
    lua_checkstack(L, 2);
    const ObjectArgs args(L);
    auto* const jump = dynamic_cast<DlgNodeJump*>(args.mpNode);
    const String target = ScriptArgToText(L, 3);
    // Nil and the empty name keep the jump in its own Dlg.
    const bool ownDlg = lua_isnoneornil(L, 4) || (lua_type(L, 4) == LUA_TSTRING && lua_objlen(L, 4) == 0);
    if (jump && !target.empty()) {
        jump->mJumpTargetClass = DlgNodeJump::eToName;
        jump->mJumpToName = Symbol(target);
        jump->mhJumpToDlg = ownDlg ? Handle<Dlg>() : ScriptArgToDlg(L, 4);
    }
    return EndSetter(L, jump && !target.empty());
}

// The authoring functions this engine leaves without effect: they read their arguments as the named ones
// do and answer their fixed failure result.
int ReadAndFail(lua_State* L, bool answersFalse) {
    const ObjectArgs args(L);
    lua_settop(L, 0);
    return answersFalse ? ScriptReturnBool(L, false) : ScriptReturnNil(L);
}

int luaDlgTextNodeSetText(lua_State* L) {
    return ReadAndFail(L, false);
}
int luaDlgSetBoolRuleCondition(lua_State* L) {
    return ReadAndFail(L, true);
}
int luaDlgNodeSetBoolRuleVisibility(lua_State* L) {
    return ReadAndFail(L, true);
}
int luaDlgNodeSetIntRuleVisibility(lua_State* L) {
    return ReadAndFail(L, true);
}
int luaDlgNodeSetFloatRuleVisibility(lua_State* L) {
    return ReadAndFail(L, true);
}
int luaDlgAddExchangeText(lua_State* L) {
    return ReadAndFail(L, true);
}
int luaDlgSetTimeCondition(lua_State* L) {
    return ReadAndFail(L, true);
}
int luaDlgSetSequenceNodeData(lua_State* L) {
    return ReadAndFail(L, true);
}

} // namespace

CV_SCRIPT_FUNCTION(Dlg, DlgGetObjUserPropsValue, &luaDlgGetObjUserPropsValue);
CV_SCRIPT_FUNCTION(Dlg, DlgUserPropIsLocal, &luaDlgUserPropIsLocal);
CV_SCRIPT_FUNCTION(Dlg, DlgSetObjUserPropsValue, &luaDlgSetObjUserPropsValue);
CV_SCRIPT_FUNCTION(Dlg, DlgAddNode, &luaDlgAddNode);
CV_SCRIPT_FUNCTION(Dlg, DlgInsertNode, &luaDlgInsertNode);
CV_SCRIPT_FUNCTION(Dlg, DlgSetNodeName, &luaDlgSetNodeName);
CV_SCRIPT_FUNCTION(Dlg, DlgSetScriptText, &luaDlgSetScriptText);
CV_SCRIPT_FUNCTION(Dlg, DlgSetChore, &luaDlgSetChore);
CV_SCRIPT_FUNCTION(Dlg, DlgSetJumpData, &luaDlgSetJumpData);
CV_SCRIPT_FUNCTION(Dlg, DlgTextNodeSetText, &luaDlgTextNodeSetText);
CV_SCRIPT_FUNCTION(Dlg, DlgSetBoolRuleCondition, &luaDlgSetBoolRuleCondition);
CV_SCRIPT_FUNCTION(Dlg, DlgNodeSetBoolRuleVisibility, &luaDlgNodeSetBoolRuleVisibility);
CV_SCRIPT_FUNCTION(Dlg, DlgNodeSetIntRuleVisibility, &luaDlgNodeSetIntRuleVisibility);
CV_SCRIPT_FUNCTION(Dlg, DlgNodeSetFloatRuleVisibility, &luaDlgNodeSetFloatRuleVisibility);
CV_SCRIPT_FUNCTION(Dlg, DlgAddExchangeText, &luaDlgAddExchangeText);
CV_SCRIPT_FUNCTION(Dlg, DlgSetTimeCondition, &luaDlgSetTimeCondition);
CV_SCRIPT_FUNCTION(Dlg, DlgSetSequenceNodeData, &luaDlgSetSequenceNodeData);
