// Dlg graphs built in memory for tests and fuzz targets: real node kinds and children added by id (each
// also named so), linked into chains.
#pragma once
#include "dialog/Dlg.h"
#include "dialog/DlgChildSet.h"
#include "dialog/DlgNode.h"

namespace dlgsys {

// A node of the kind in the dialog, with the id `id` and the same name, after `previous` in its chain
// when given.
template <class N> N* AddKindNode(Dlg& dlg, const char* id, DlgNode* previous = nullptr) {
    N* const node = new N;
    node->mDlgObjID = DlgObjID(id);
    node->mName = Symbol(id);
    node->OnCreated();
    dlg.AppendNode(node);
    if (previous) {
        previous->mNext.SetTarget(node->mDlgObjID);
        node->mPrev.SetTarget(previous->mDlgObjID);
    }
    return node;
}

// A child of the kind in a set of the owner, with the id `id` and the same name, whose chain starts at
// `chainStart`. Callers rebuild the dialog's owner index once their children are in place.
template <class C> C* AddKindChild(DlgChildSet& set, DlgNode& owner, const char* id, const char* chainStart) {
    C* const child = new C;
    child->mDlgObjID = DlgObjID(id);
    child->mName = Symbol(id);
    child->mLink.SetTarget(DlgObjID(chainStart));
    child->mParent.SetTarget(owner.mDlgObjID);
    set.AddChild(child);
    return child;
}

} // namespace dlgsys
