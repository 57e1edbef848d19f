// A Dlg graph for the seeds of the Dlg fuzz targets: a folder child heading start -> exchange (a line) ->
// choices (two choices, one leading to a sequence with an element; a pre- and a post-choice child) -> exit,
// and a chain of one node of every other kind.
#pragma once
#include "dialog/Dlg.h"
#include "dialog/DlgContainerNodes.h"
#include "dialog/DlgFolder.h"
#include "dialog/DlgLine.h"
#include "dialog/DlgLinearNodes.h"
#include "dialog/DlgNodeChoices.h"
#include "dialog/DlgNodeExchange.h"
#include "tests/dialog/DlgGraphBuilding.h"

inline void BuildDlgSeedGraph(Dlg& dlg) {
    using dlgsys::AddKindNode;
    dlg.mDlgObjID = DlgObjID("seed");
    dlg.mName = "Seed.dlog";
    auto* const folder = new DlgFolder;
    folder->mDlgObjID = DlgObjID("main");
    auto* const head = new DlgFolderChild;
    head->mDlgObjID = DlgObjID("head");
    head->mLink.SetTarget(DlgObjID("start"));
    folder->AddChild(head);
    dlg.AppendFolder(folder);
    auto* const start = AddKindNode<DlgNodeStart>(dlg, "start");
    start->mFlags.mFlags |= kDlgNodeFlag_ChainStart;
    start->mPrev.SetTarget(DlgObjID("head"));
    auto* const exchange = AddKindNode<DlgNodeExchange>(dlg, "exchange", start);
    DlgLine& line = exchange->GetOrCreateLines()->mLines[1];
    line.miUniqueID = 1;
    line.mLangResProxy.mID = 5;
    exchange->mEntries.PushBack({1, DlgNodeExchange::Entry::eLine});
    auto* const choices = AddKindNode<DlgNodeChoices>(dlg, "choices", exchange);
    auto* const choice = new DlgChoice;
    choice->mDlgObjID = DlgObjID("c1");
    choice->mLink.SetTarget(DlgObjID("sequence"));
    choices->mChoices.AddChild(choice);
    choices->mChoices.AddChild(new DlgChoice);
    AddKindNode<DlgNodeExit>(dlg, "exit", choices);
    auto* const sequence = AddKindNode<DlgNodeSequence>(dlg, "sequence");
    sequence->mElements.AddChild(new DlgNodeSequence::Element);
    // One node of every other kind, in a chain of their own, so that the reader meets each kind.
    DlgNode* last = AddKindNode<DlgNodeCancelChoices>(dlg, "cancel");
    auto* const conditional = AddKindNode<DlgNodeConditional>(dlg, "conditional", last);
    conditional->mCases.AddChild(new DlgConditionalCase);
    last = AddKindNode<DlgNodeChore>(dlg, "chore", conditional);
    last = AddKindNode<DlgNodeIdle>(dlg, "idle", last);
    last = AddKindNode<DlgNodeJump>(dlg, "jump", last);
    last = AddKindNode<DlgNodeLogic>(dlg, "logic", last);
    last = AddKindNode<DlgNodeNotes>(dlg, "notes", last);
    last = AddKindNode<DlgNodeScript>(dlg, "script", last);
    auto* const parallel = AddKindNode<DlgNodeParallel>(dlg, "parallel", last);
    parallel->mPElements.AddChild(new DlgNodeParallel::PElement);
    last = AddKindNode<DlgNodeText>(dlg, "text", parallel);
    auto* const wait = AddKindNode<DlgNodeWait>(dlg, "wait", last);
    wait->AddCondition(new DlgConditionTime);
    AddKindNode<DlgNodeMarker>(dlg, "marker", wait);
    choices->mPreChoice.AddChild(new DlgChoicesChildPre);
    choices->mPostChoice.AddChild(new DlgChoicesChildPost);
    dlg.RebuildOwnerIndex();
}
