// The arguments and results the Dlg script functions share.
#include "scriptapi/ScriptDlgArgs.h"

#include "dialog/Dlg.h"
#include "dialog/DlgClassInfo.h"
#include "dialog/DlgContext.h"
#include "dialog/DlgInstance.h"
#include "dialog/DlgManager.h"
#include "dialog/DlgNode.h"
#include "dialog/DlgObjID.h"
#include "foundation/Console.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptApiSupport.h"

// Resolves what scripts pass to the Dlg functions and builds what they get back. A Dlg argument
// becomes a handle, and a node reference is then looked up inside that Dlg, as a node first and as
// a child entry second. Results go the other way: an id becomes reference text, and the node table
// joins that text with the Dlg's object and a type symbol. Instance lookups and new contexts go
// through the one manager, which may be null.
int32_t ScriptArgToDlgInstanceID(lua_State* L, int index) {
    return ScriptArgToWholeNumber(L, index);
}

DlgManager* ScriptDlgManager() {
    return DlgManager::GetInstance();
}

Ptr<DlgInstance> ScriptFindDlgInstance(int32_t id) {
    DlgManager* const manager = ScriptDlgManager();
    return manager ? manager->FindInstance(id) : Ptr<DlgInstance>();
}

Handle<Dlg> ScriptArgToDlg(lua_State* L, int index) {
    return ScriptArgToHandle<Dlg>(L, index);
}

void ScriptArgToDlgNode(lua_State* L, int index, const Handle<Dlg>& dlg, DlgNode*& outNode,
                        DlgChild*& outChild) {
    outNode = nullptr;
    outChild = nullptr;
    String text;
    const bool isText = ScriptArgText(L, index, text);
    // "dlg_id: 123" is looked up by id; "intro" goes by name. A value that is no text is not by id
    // and leaves `name` empty, so it ends in the name branch with both outputs null.
    const bool byID = isText && text.StartsWith(kDlgObjIDPrefix);
    // An id past 64 bits leaves the value alone: the null id, which names nothing.
    uint64_t value = DlgObjID::Null().GetValue();
    Symbol name;
    if (isText)
        ScriptArgToDlgObjIDOrName(L, index, value, name);
    // The Dlg is had (and so loaded) whatever the reference is, even one that names nothing.
    Dlg* const resource = dlg.GetObject();
    if (!resource)
        return;
    if (!byID) {
        if (name.IsEmpty())
            return;
        outNode = resource->FindNodeByName(name);
        // Children are searched only after no node matched, so a node hides a child entry of the
        // same name.
        if (!outNode)
            outChild = resource->FindChildByName(name);
        return;
    }
    const DlgObjID id{Symbol(value)};
    if (id.IsNull())
        return;
    outNode = resource->FindNode(id);
    if (!outNode)
        outChild = resource->FindChild(id);
}

int ScriptPushDlgNodeRef(lua_State* L, const DlgObjID& id) {
    return ScriptPushDlgObjID(L, id.GetValue());
}

int ScriptPushDlgNodeTable(lua_State* L, const DlgObjID& id, const Handle<Dlg>& dlg) {
    // Table, key and value lie on the stack together, which takes three of the four slots.
    lua_checkstack(L, 4);
    lua_newtable(L);
    // The index is absolute, so it still names the table while keys and values are pushed above
    // it.
    const int table = lua_gettop(L);
    lua_pushstring(L, "Node ID");
    ScriptPushDlgNodeRef(L, id);
    lua_settable(L, table);
    lua_pushstring(L, "NodeID");
    ScriptPushDlgNodeRef(L, id);
    lua_settable(L, table);
    lua_pushstring(L, "Dlog");
    ScriptPushDlgObject(L, dlg);
    lua_settable(L, table);
    // Stays empty when the Dlg, the object or its class info is missing, and the "Type" key is
    // then not written.
    Symbol type;
    if (Dlg* const resource = dlg.GetObject()) {
        if (DlgNode* const node = resource->FindNode(id)) {
            if (const DlgNodeClassInfo* const info = node->GetClassInfo())
                type = info->mName;
        } else if (DlgChild* const child = resource->FindChild(id)) {
            if (const DlgChildClassInfo* const info = child->GetClassInfo())
                type = info->mName;
        }
    }
    if (!type.IsEmpty()) {
        lua_pushstring(L, "Type");
        ScriptPushSymbol(L, type);
        lua_settable(L, table);
    }
    return table;
}

int ScriptPushDlgObject(lua_State* L, const Handle<Dlg>& dlg) {
    // The handle itself may be set while its Dlg cannot be had, so the object is asked for, not
    // just the handle.
    if (!dlg.GetObject()) {
        lua_pushnil(L);
        return lua_gettop(L);
    }
    return ScriptPushHandleObject(L, dlg);
}

Ptr<DlgContext> ScriptNewDlgContext(const Handle<Dlg>& dlg, int32_t mode) {
    return Ptr<DlgContext>(new DlgContext(dlg, mode, ScriptDlgManager()));
}

void ScriptDlgError() {
    ConsoleLine(eConsoleError, "");
}
