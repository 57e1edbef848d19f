// The look-ahead of the Dlg executor: a throw-away instance run through the graph in an evaluation mode
// with a node finder watching, and what the finder saw: the first node that passes, every node that
// passes, and whether an unplayed node lies ahead.
#include "dialog/Dlg.h"
#include "dialog/DlgCommandList.h"
#include "dialog/DlgContext.h"
#include "dialog/DlgExecutor.h"
#include "dialog/DlgInstance.h"
#include "dialog/DlgNode.h"
#include "dialog/DlgNodeExchange.h"
#include "dialog/DlgVisitors.h"

namespace {

// The type id of the choices kind: the look-ahead through choices searches from their children.
constexpr int32_t kChoicesTypeID = 1;

// A copy of the parent on the resource, in the evaluation mode, with a node finder given the criteria.
// Null when the resource cannot be had.
Ptr<DlgContext> MakeEvaluation(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg,
                               const DlgNodeCriteria& criteria, bool stopAtFirst, bool textMode,
                               Ptr<DlgVisitorNodeFinderCrit>& finder) {
    // An empty handle means the parent's own resource. With no parent either, the handle stays
    // empty and the test below gives up.
    const Handle<Dlg> resource = dlg.IsEmpty() && parent ? parent->GetDlg() : dlg;
    if (!resource.GetObject())
        return nullptr;
    const Ptr<DlgContext> evaluation(new DlgContext(parent, resource));
    evaluation->SetMode(textMode ? eDlgMode_Text : eDlgMode_Evaluate);
    const Ptr<DlgContextVisitor> visitor = evaluation->AddVisitor(GetDlgVisitorNodeFinderCritFactory());
    // The cast relies on the factory making exactly this class. The caller's Ptr shares the
    // visitor with the context, so the results can be read after the run; it is set whenever a
    // context is returned.
    finder = static_cast<DlgVisitorNodeFinderCrit*>(visitor.get());
    finder->mCriteria = criteria;
    finder->mbStopAtFirst = stopAtFirst;
    return evaluation;
}

// The criteria of the choices nodes the look-ahead searches through.
DlgNodeCriteria ChoicesCriteria() {
    // Nodes fail by default, so the class id added next is what lets one through.
    DlgNodeCriteria criteria = DlgRequiredAnyCriteria(DlgNodeCriteria::EnumDefaultResultT::eDefaultToNotPass);
    criteria.AddClassID(kChoicesTypeID);
    return criteria;
}

// The downstream look-ahead of visibility: the evaluation context is the caller's own, so that the node
// budget it carries comes back spent.
bool FindDownstream(const Ptr<DlgContext>& evaluation, const DlgNodeCriteria& criteria,
                    const DlgObjID& start) {
    // The finder is added to the caller's context and nothing here takes it off again. The
    // executor is a local one, so this look-ahead never enters the running set of the executor
    // that drives the dialog.
    if (!evaluation)
        return false;
    const Ptr<DlgContextVisitor> visitor = evaluation->AddVisitor(GetDlgVisitorNodeFinderCritFactory());
    DlgVisitorNodeFinderCrit* const finder = static_cast<DlgVisitorNodeFinderCrit*>(visitor.get());
    finder->mCriteria = criteria;
    DlgExecutor executor;
    executor.Evaluate(evaluation, start, DlgObjID::Null());
    return finder->mResults.GetSize() > 0;
}

} // namespace

// Hands the function over as a pointer, so DlgContext can ask for a look-ahead without depending
// on the executor. It has to run before visibility checks need this finder.
void InstallDlgDownstreamLookAhead() {
    DlgContext::SetDownstreamFinder(&FindDownstream);
}

// Runs one instance to its end within this call, for the sake of what the context's visitors see.
// The command list and mFlags are borrowed for the run and put back afterwards, also when nothing
// could be started. With a null owner, start is a node; otherwise it is a child of the owner node,
// and its chain is run.
void DlgExecutor::Evaluate(const Ptr<DlgContext>& context, const DlgObjID& start, const DlgObjID& owner) {
    if (!context || !context->GetDlgObject())
        return;
    DlgCommandSnapshot snapshot;
    context->SaveCommands(snapshot);
    // The walk starts without the commands the run has pending: carried out here, they would end or
    // redirect the look-ahead instead of the run. They come back with the snapshot.
    if (DlgCommandList* const commands = context->GetCommandList())
        commands->Clear();
    const int32_t flags = mFlags;
    // Must be set before GetCommandMask is read below, or jumps met on the way would not be
    // carried out and the walk would end at them.
    mFlags |= kDlgExecutorFlags_JumpNode;
    // Started without a first step, so that each update is counted by the loop below.
    const Ptr<DlgInstance> instance =
        owner.IsNull() ? Start(context, start, false) : StartFromChild(context, start, owner, false);
    if (instance) {
        const int32_t mask = GetCommandMask();
        // The limit ends a walk that goes round in a circle. Otherwise it ends when the instance
        // finishes or has no command to carry out, since there is no later frame to wait for.
        for (int32_t updates = 0; updates < kDlgMaxEvaluationUpdates; ++updates) {
            if (instance->Update() == eDlgInstance_Finished)
                break;
            if (!instance->ProcessCommand(mask))
                break;
        }
    }
    // Restored on every way out of the loop, so the commands pending before the walk are back
    // before the throw-away instance is retired.
    context->RestoreCommands(snapshot);
    if (instance)
        Remove(instance);
    mFlags = flags;
}

// Stops at the first node that passes. out is reset up front, so an empty result stands for each
// failure alike: no resource, nothing started, or no node that passes.
void DlgExecutor::EvaluateToNode(DlgEvaluationResult& out, const Ptr<DlgContext>& parent,
                                 const Handle<Dlg>& dlg, const DlgNodeCriteria& criteria,
                                 const DlgObjID& start, const DlgObjID& owner, bool textMode) {
    out = DlgEvaluationResult();
    Ptr<DlgVisitorNodeFinderCrit> finder;
    const Ptr<DlgContext> evaluation = MakeEvaluation(parent, dlg, criteria, true, textMode, finder);
    if (!evaluation)
        return;
    Evaluate(evaluation, start, owner);
    if (finder->mResults.GetSize() == 0)
        return;
    const DlgObjIDAndDlg& first = finder->mResults[0];
    // The node is looked up in the resource the finder recorded, which need not be the one the
    // walk began in.
    if (const Dlg* const resource = first.mDlg.GetObject()) {
        out.mpNode = resource->FindNode(first.mID);
        out.mhDlg = first.mDlg;
    }
}

// Finds the starting node by name and leaves the rest to EvaluateToNode. An unknown name leaves
// out empty.
void DlgExecutor::EvaluateToNodeByName(DlgEvaluationResult& out, const Ptr<DlgContext>& parent,
                                       const Handle<Dlg>& dlg, const Symbol& name,
                                       const DlgNodeCriteria& criteria, bool textMode) {
    out = DlgEvaluationResult();
    const Handle<Dlg> resource = dlg.IsEmpty() && parent ? parent->GetDlg() : dlg;
    const Dlg* const object = resource.GetObject();
    const DlgNode* const node = object ? object->FindNodeByName(name) : nullptr;
    if (node)
        EvaluateToNode(out, parent, resource, criteria, node->mDlgObjID, DlgObjID::Null(), textMode);
}

// Uses a finder for the exchange class instead of criteria. The result is a plain pointer to a
// node, and outDlg names the resource it was found in; both stay empty when none is met.
DlgNodeExchange* DlgExecutor::FindExchangeNode(Handle<Dlg>& outDlg, const Ptr<DlgContext>& parent,
                                               const Handle<Dlg>& dlg, const DlgObjID& start,
                                               const DlgObjID& owner, bool textMode) {
    outDlg = Handle<Dlg>();
    const Handle<Dlg> resource = dlg.IsEmpty() && parent ? parent->GetDlg() : dlg;
    if (!resource.GetObject())
        return nullptr;
    const Ptr<DlgContext> evaluation(new DlgContext(parent, resource));
    evaluation->SetMode(textMode ? eDlgMode_Text : eDlgMode_Evaluate);
    const Ptr<DlgContextVisitor> visitor =
        evaluation->AddVisitor(GetDlgVisitorNodeFinderFactory<DlgNodeExchange>());
    auto* const finder = static_cast<DlgVisitorNodeFinder<DlgNodeExchange>*>(visitor.get());
    Evaluate(evaluation, start, owner);
    if (!finder->mpFound)
        return nullptr;
    outDlg = finder->mhDlg;
    return finder->mpFound;
}

// Lets the walk go on past the first match and appends to out without clearing it, so results of
// several calls can be gathered in one array.
void DlgExecutor::CollectNodes(DCArray<DlgObjIDAndDlg>& out, const Ptr<DlgContext>& parent,
                               const Handle<Dlg>& dlg, const DlgNodeCriteria& criteria, const DlgObjID& start,
                               const DlgObjID& owner, bool textMode) {
    Ptr<DlgVisitorNodeFinderCrit> finder;
    const Ptr<DlgContext> evaluation = MakeEvaluation(parent, dlg, criteria, false, textMode, finder);
    if (!evaluation)
        return;
    Evaluate(evaluation, start, owner);
    for (const DlgObjIDAndDlg& found : finder->mResults)
        out.PushBack(found);
}

bool DlgExecutor::LeadsToUnplayedNode(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg,
                                      const DlgNodeCriteria& criteria, const DlgObjID& start,
                                      const DlgObjID& owner, int32_t depth, bool textMode) {
    // Seeded with the owner, so a path that leads back to the choices node the search began at
    // does not search it again. The one set is shared by the whole recursion.
    Set<DlgObjID, DlgObjIDLess> visitedChoices;
    if (!owner.IsNull())
        visitedChoices.insert(owner);
    return LeadsToUnplayed(parent, dlg, criteria, start, owner, depth, textMode, visitedChoices);
}

// Depth counts the choices nodes that may still be gone through. With depth 1 the nodes ahead of
// start are checked, then those behind each choices node's children at depth 0, where it ends. A
// negative depth finds nothing.
bool DlgExecutor::LeadsToUnplayed(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg,
                                  const DlgNodeCriteria& criteria, const DlgObjID& start,
                                  const DlgObjID& owner, int32_t depth, bool textMode,
                                  Set<DlgObjID, DlgObjIDLess>& visitedChoices) {
    if (depth >= 0) {
        DCArray<DlgObjIDAndDlg> found;
        CollectNodes(found, parent, dlg, criteria, start, owner, textMode);
        // Play counts come from the parent, the real run. Without a parent no node counts as
        // unplayed.
        for (const DlgObjIDAndDlg& node : found)
            if (parent && parent->GetExecutionCount(node.mID) == 0)
                return true;
    }
    if (depth <= 0)
        return false;
    DCArray<DlgObjIDAndDlg> choices;
    // A second walk from the same start, this time for the choices nodes, since the first reported
    // only what passes the caller's criteria.
    CollectNodes(choices, parent, dlg, ChoicesCriteria(), start, owner, textMode);
    for (const DlgObjIDAndDlg& found : choices) {
        // A choices node already searched is passed over, which also ends dialogs that loop back
        // to their own choices.
        if (!visitedChoices.insert(found.mID).second)
            continue;
        const Dlg* const resource = found.mDlg.GetObject();
        const DlgNode* const node = resource ? resource->FindNode(found.mID) : nullptr;
        Set<Ptr<DlgChild>> children;
        if (!node || !node->CollectChildren(children))
            continue;
        for (const Ptr<DlgChild>& child : children)
            if (LeadsToUnplayed(parent, found.mDlg, criteria, child->mDlgObjID, found.mID, depth - 1,
                                textMode, visitedChoices))
                return true;
    }
    return false;
}
