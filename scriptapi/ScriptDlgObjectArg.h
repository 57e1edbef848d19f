// The Dlg and node reference arguments of the Dlg query and authoring functions, resolved once: the Dlg,
// the node or child entry named, and where an evaluation from it starts.
#pragma once
#include "dialog/Dlg.h"
#include "dialog/DlgNode.h"
#include "object/Handle.h"

struct lua_State;

// Reads the Dlg at `dlgIndex` and resolves the node reference at `nodeIndex` in it (ScriptArgToDlgNode);
// the stack is left as it is.
struct ScriptDlgObjectArg {
    ScriptDlgObjectArg(lua_State* L, int dlgIndex, int nodeIndex);

    // The id of the object named; the null id for none.
    DlgObjID GetID() const;
    // The node that owns the child entry named; the null id for a node, a folder's entry or none.
    DlgObjID GetOwnerID() const;
    // Where an evaluation from the object starts: a node with no owner, a child entry within its owner
    // node; a folder's entry has no owner node, so its chain's first node with no owner.
    void GetEvaluationStart(DlgObjID& start, DlgObjID& owner) const;
    // The object's properties: the child entry's, else the node's; null for none.
    DlgObjectProps* GetProps() const;

    Handle<Dlg> mDlg;
    Dlg* mpDlg = nullptr; // loaded by the resolution; null when the Dlg cannot be had
    DlgNode* mpNode = nullptr;
    DlgChild* mpChild = nullptr;
};
