// The runtime bases of Dlg nodes and children: construction on a run, the begin and end steps, retiring,
// the common start of a kind's update, child lookup and the downstream look-ahead of both.
#include "dialog/DlgNodeInstance.h"

#include "dialog/DlgInstance.h"
#include "dialog/DlgNode.h"
#include "dialog/DlgNodeCallbacks.h"

namespace {

// Provides the common runtime behaviour of nodes and children while a dialog is run or looked
// ahead into. A node's update starts in StartUpdate, which notifies visitors at most once and,
// when guarded, honours a pending retire request; DlgOpenGuardedPlay builds on it to tell a real
// run from a look-ahead, which it finishes at once. Child instances keep their owner node and an
// id and look the child up on each use. Both kinds answer downstream visibility from the
// conditions of their own node or child, within an evaluation budget.
DlgVisibilityConditions* ConditionsOf(DlgNode* node) {
    return node ? &node->mVisCond : nullptr;
}

} // namespace

// The conditions are taken from the parameter because the base classes are constructed before
// mpNode. A null node gives null conditions.
DlgNodeInstance::DlgNodeInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg, DlgNode* node)
    : DlgContext(parent, dlg), DlgVisibilityConditionsOwnerInstance(ConditionsOf(node)), mpNode(node) {}

DlgNodeInstance::~DlgNodeInstance() = default;

void DlgNodeInstance::Initialise() {
    if (DlgNode* const node = GetNode())
        SetUpStateKey(*node, node->mDlgObjID);
}

Ptr<DlgNodeInstance> DlgNodeInstance::GetLeafInstance() {
    return Ptr<DlgNodeInstance>(this);
}

// Ignores the id and answers null, so a caller has to cope with getting no child instance.
Ptr<DlgChildInstance> DlgNodeInstance::CreateChildInstance(const DlgObjID&) {
    return nullptr;
}

Ptr<DlgInstance> DlgNodeInstance::GetNestedInstance() {
    return nullptr;
}

void DlgNodeInstance::Begin() {
    DlgNode* const node = GetNode();
    // The callback fires in run mode only, so look-aheads stay unnoticed by its listeners. End
    // applies the same test, which keeps the two calls paired.
    if (!IsRunMode() || !node)
        return;
    const DlgObjID id = node->mDlgObjID;
    CallNodeBeginCallback(node->GetTypeID(), GetDlg(), id, GetID(), GetExecutionCount(id));
}

void DlgNodeInstance::End() {
    DlgNode* const node = GetNode();
    if (!IsRunMode() || !node)
        return;
    const DlgObjID id = node->mDlgObjID;
    CallNodeEndCallback(node->GetTypeID(), GetDlg(), id, GetID(), GetExecutionCount(id));
}

void DlgNodeInstance::Retire() {
    // Does nothing without a request, and a second call after retiring does not stop the instance
    // again.
    if (!mbRetireRequest || mState == eDlgNodeState_Retired)
        return;
    Stop();
    mState = eDlgNodeState_Retired;
}

void DlgNodeInstance::NotifyVisitorsOnce() {
    if (mbVisitorsNotified)
        return;
    NotifyVisitors(Ptr<DlgContext>(this));
    // Nothing here lowers the flag again, so later updates of the same instance skip the visitors.
    mbVisitorsNotified = true;
}

bool DlgNodeInstance::StartUpdate(bool guarded) {
    if (guarded) {
        DlgNode* const node = GetNode();
        // An invisible node does not notify visitors, but it still goes on to the retire check.
        // Without a node there are no conditions to test and the visitors are told.
        if (!node || IsVisible(node, this))
            NotifyVisitorsOnce();
        Retire();
        return mState != eDlgNodeState_Retired;
    }
    NotifyVisitorsOnce();
    return true;
}

bool DlgNodeInstance::IsDownstreamVisible() {
    DlgNode* const node = GetNode();
    if (!node)
        return false;
    // The next child is tried first, and success there ends the search. If there is no next child,
    // its id is not found or its evaluation fails, the node is evaluated without a child. Both
    // calls are handed the same budget variable.
    const DlgDownstreamVisibilityConditions& conditions = node->mVisCond.mDownstreamVisCond;
    int32_t budget = conditions.mMaxNumNodeEvals;
    DlgObjID childID;
    if (GetNextChildForEvaluation(childID))
        if (DlgChild* const child = node->FindChild(childID))
            if (EvaluateDownstreamVisibility(conditions, *this, budget, node, child))
                return true;
    return EvaluateDownstreamVisibility(conditions, *this, budget, node, nullptr);
}

// Counts only in the created state and does not change that state itself. The caller must move the
// state on, or another call would count again.
void DlgCountFirstExecution(DlgNodeInstance& instance) {
    if (instance.GetState() != eDlgNodeState_Created)
        return;
    if (DlgNode* const node = instance.GetNode())
        instance.IncrementExecutionCount(node->mDlgObjID);
}

int32_t DlgFinishLookAhead(DlgNodeInstance& instance) {
    // Counting has to come before SetState, because a finished instance would no longer be
    // counted. Other modes finish without touching the count.
    if (instance.GetMode() == eDlgMode_Text)
        DlgCountFirstExecution(instance);
    instance.SetState(eDlgNodeState_Finished);
    return eDlgNodeState_Finished;
}

// True means the kind should go on with its real play, and answer is then left unwritten. On
// false, answer holds the state to return: retired, or finished for a look-ahead.
bool DlgOpenGuardedPlay(DlgNodeInstance& instance, int32_t& answer) {
    if (!instance.StartUpdate(true)) {
        answer = eDlgNodeState_Retired;
        return false;
    }
    if (!instance.IsRunMode()) {
        answer = DlgFinishLookAhead(instance);
        return false;
    }
    return true;
}

DlgChildInstance::DlgChildInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg, DlgNode* ownerNode,
                                   const DlgObjID& childID)
    : DlgContext(parent, dlg), mpOwnerNode(ownerNode), mChildID(childID) {
    // Done in the body because GetChild needs both the owner node and the id in place. If the
    // child is not found, no conditions are set.
    if (DlgChild* const child = GetChild())
        SetConditions(&child->mVisCond);
}

DlgChildInstance::~DlgChildInstance() = default;

void DlgChildInstance::AcceptVisitor(const Ptr<DlgContextVisitor>& visitor) {
    if (visitor)
        visitor->VisitChildInstance(Ptr<DlgChildInstance>(this));
}

void DlgChildInstance::Initialise() {
    if (DlgChild* const child = GetChild())
        SetUpStateKey(*child, mChildID);
}

// The lookup is repeated on each call and no child pointer is kept, so callers must allow for null
// each time.
DlgChild* DlgChildInstance::GetChild() const {
    DlgNode* const owner = mpOwnerNode.get();
    return owner ? owner->FindChild(mChildID) : nullptr;
}

void DlgChildInstance::NotifyVisitors() {
    // The base name is qualified because this overload hides it. Unlike NotifyVisitorsOnce, this
    // does not test the flag first, so each call notifies again.
    DlgContext::NotifyVisitors(Ptr<DlgContext>(this));
    mbVisitorsNotified = true;
}

bool DlgChildInstance::IsDownstreamVisible() {
    DlgChild* const child = GetChild();
    if (!child)
        return false;
    const DlgDownstreamVisibilityConditions& conditions = child->mVisCond.mDownstreamVisCond;
    int32_t budget = conditions.mMaxNumNodeEvals;
    // A child instance makes this one evaluation, starting from its own child, and has no second
    // attempt on the owner node alone.
    return EvaluateDownstreamVisibility(conditions, *this, budget, GetOwnerNode(), child);
}
