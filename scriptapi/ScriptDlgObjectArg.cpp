// The resolved Dlg object argument of the Dlg query and authoring functions.
#include "scriptapi/ScriptDlgObjectArg.h"

#include "scriptapi/ScriptDlgArgs.h"

// Resolves a Dlg and a node reference once, then answers ids, owner and properties from the
// result. The Dlg comes first because the reference is looked up inside it. At most one of node
// and child is set.
ScriptDlgObjectArg::ScriptDlgObjectArg(lua_State* L, int dlgIndex, int nodeIndex) {
    mDlg = ScriptArgToDlg(L, dlgIndex);
    ScriptArgToDlgNode(L, nodeIndex, mDlg, mpNode, mpChild);
    mpDlg = mDlg.GetObject();
}

DlgObjID ScriptDlgObjectArg::GetID() const {
    return mpNode ? mpNode->mDlgObjID : mpChild ? mpChild->mDlgObjID : DlgObjID::Null();
}

DlgObjID ScriptDlgObjectArg::GetOwnerID() const {
    return mpChild && mpDlg ? mpDlg->GetOwnerNodeID(mpChild->mDlgObjID) : DlgObjID::Null();
}

void ScriptDlgObjectArg::GetEvaluationStart(DlgObjID& start, DlgObjID& owner) const {
    start = GetID();
    owner = GetOwnerID();
    // A child entry without an owner node is evaluated from its link's target, and `owner` stays
    // null.
    if (mpChild && owner.IsNull())
        start = mpChild->mLink.GetTarget();
}

DlgObjectProps* ScriptDlgObjectArg::GetProps() const {
    return mpChild ? &mpChild->mDlgObjectProps : mpNode ? &mpNode->mDlgObjectProps : nullptr;
}
