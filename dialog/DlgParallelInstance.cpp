// The parallel node's run: its visible elements, their chains started together and stepped together,
// and the downstream look-ahead over all of them.
#include "dialog/DlgParallelInstance.h"

#include "dialog/DlgClassInfo.h"
#include "dialog/DlgContextVisitor.h"
#include "dialog/DlgVisibilityConditions.h"

namespace {

// The type numbers under which InstallDlgParallelRuntime registers the two makers below.
constexpr int32_t kTypeParallel = 16;
constexpr int32_t kTypeParallelElement = 106;

using PElement = DlgNodeParallel::PElement;

void MakeParallel(DlgNode& node, Ptr<DlgNodeInstance>& out, const Ptr<DlgContext>& parent,
                  const Handle<Dlg>& dlg) {
    DlgMakeNodeInstance<DlgNodeInstanceParallel>(out, parent, dlg, &node);
}

void MakeParallelElement(DlgChild&, Ptr<DlgChildInstance>& out, const Ptr<DlgContext>& parent,
                         const Handle<Dlg>& dlg, DlgNode* ownerNode, const DlgObjID& childID) {
    DlgMakeChildInstance<DlgNodeInstanceParallel::ElemInstance>(out, parent, dlg, ownerNode, childID);
}

} // namespace

DlgNodeParallel::PElement* DlgNodeInstanceParallel::ElemInstance::GetElement() const {
    return dynamic_cast<PElement*>(GetChild());
}

DlgNodeInstanceParallel::~DlgNodeInstanceParallel() {
    // The executors go before the elements, because the chains they run were started with those
    // elements as their context.
    ReleaseExecutors();
    mElemInstances.Clear();
}

void DlgNodeInstanceParallel::ReleaseExecutors() {
    for (DlgExecutor* const executor : mExecutors)
        delete executor;
    mExecutors.Clear();
}

void DlgNodeInstanceParallel::AcceptVisitor(const Ptr<DlgContextVisitor>& visitor) {
    visitor->VisitParallel(Ptr<DlgNodeInstanceParallel>(this));
}

DlgNodeParallel* DlgNodeInstanceParallel::GetParallelNode() const {
    return dynamic_cast<DlgNodeParallel*>(GetNode());
}

// Drops whatever an earlier run left, then makes the elements anew, so each visit starts from the
// node's current children.
void DlgNodeInstanceParallel::Initialise() {
    DlgNodeInstance::Initialise();
    SetState(eDlgNodeState_Created);
    mElemInstances.Clear();
    ReleaseExecutors();
    DlgNodeParallel* const node = GetParallelNode();
    if (!node)
        return;
    for (int i = 0; i < node->mPElements.GetNumChildren(); ++i) {
        DlgChild* const child = node->mPElements.GetChild(i);
        if (!child)
            continue;
        const Ptr<DlgChildInstance> made = CreateChildInstance(child->mDlgObjID);
        // CreateChildInstance makes nothing but ElemInstance objects here, so the cast needs no
        // check beyond null.
        ElemInstance* const elem = static_cast<ElemInstance*>(made.get());
        PElement* const element = elem ? elem->GetElement() : nullptr;
        // Visibility is decided once, here. An element hidden now stays out for the whole visit,
        // even if its conditions change while the others run.
        if (!element || !elem->IsVisible(element, elem))
            continue;
        // Both arrays grow together, since Update pairs element i with executor i. Skipping an
        // element must skip both.
        mElemInstances.PushBack(Ptr<ElemInstance>(elem));
        mExecutors.PushBack(new DlgExecutor);
    }
}

int32_t DlgNodeInstanceParallel::Update() {
    if (!StartUpdate(true))
        return eDlgNodeState_Retired;
    if (GetState() == eDlgNodeState_Created) {
        const int32_t mode = GetMode();
        // In other modes the chains still start, but the node's first execution is not counted.
        if (mode == eDlgMode_Run || mode == eDlgMode_Text)
            DlgCountFirstExecution(*this);
        for (int i = 0; i < mElemInstances.GetSize(); ++i) {
            // An element's chain may have stopped the run this node belongs to (a script calling DlgStop
            // inside DlgRun): the later elements are not started, so nothing of theirs plays on.
            if (GetState() == eDlgNodeState_Retired)
                return GetState();
            const Ptr<ElemInstance> elem = mElemInstances[i];
            // An element that has gone from the node since Initialise is passed over; its executor
            // stays in the array, so the indices still match.
            if (PElement* const element = elem->GetElement()) {
                // The run's visitors see each element the node begins, as they see a sequence's.
                elem->NotifyVisitors();
                mExecutors[i]->RunDlg(Ptr<DlgContext>(elem.get()), element->mLink.GetTarget(), true);
            }
        }
        SetState(eDlgNodeState_Waiting);
        return GetState();
    }
    // Every executor is stepped before the sum is judged. Counts of 1, 0 and 1 give 2 and the node
    // keeps waiting; only a sum of 0 finishes it. A node without visible elements therefore waits
    // after its first update and finishes on its second.
    int running = 0;
    for (DlgExecutor* const executor : mExecutors) {
        executor->Update();
        running += executor->GetNumRunning();
    }
    if (running == 0)
        SetState(eDlgNodeState_Finished);
    return GetState();
}

Ptr<DlgChildInstance> DlgNodeInstanceParallel::CreateChildInstance(const DlgObjID& elemID) {
    DlgNodeParallel* const node = GetParallelNode();
    if (!node)
        return nullptr;
    Ptr<DlgChildInstance> out;
    DlgMakeChildInstance<ElemInstance>(out, Ptr<DlgContext>(this), GetDlg(), node, elemID);
    return out;
}

void DlgNodeInstanceParallel::StopWithChildren() {
    // The nested chains are stopped before the node itself, so none of them plays on after its
    // parent has ended.
    for (DlgExecutor* const executor : mExecutors)
        executor->StopAll();
    Stop();
}

// Looks at the first visible element only, whatever the other executors run. None or several
// instances on that executor give null.
Ptr<DlgInstance> DlgNodeInstanceParallel::GetNestedInstance() {
    if (mElemInstances.GetSize() == 0 || mExecutors.GetSize() == 0)
        return nullptr;
    const auto& running = mExecutors[0]->GetRunning();
    return running.size() == 1 ? *running.begin() : nullptr;
}

bool DlgNodeInstanceParallel::IsDownstreamVisible() {
    DlgNodeParallel* const node = GetParallelNode();
    if (!node)
        return false;
    const DlgDownstreamVisibilityConditions& conditions = node->mVisCond.mDownstreamVisCond;
    int32_t budget = conditions.mMaxNumNodeEvals;
    bool visible = false;
    // Every element is looked at, also after one was found visible: each spends from the one budget.
    for (const Ptr<ElemInstance>& elem : mElemInstances)
        if (DlgChild* const child = node->mPElements.FindChild(elem->GetElemID()))
            if (EvaluateDownstreamVisibility(conditions, *this, budget, node, child))
                visible = true;
    // The chain after the node is looked at only when no element was found visible, and with what
    // is left of the budget: of 10 evaluations, elements that spend 4 and 3 leave it 3.
    return visible || EvaluateDownstreamVisibility(conditions, *this, budget, node, nullptr);
}

void InstallDlgParallelRuntime(bool install) {
    // Removing works by registering a null maker for the type.
    SetDlgNodeInstanceMaker(kTypeParallel, install ? &MakeParallel : nullptr);
    SetDlgChildInstanceMaker(kTypeParallelElement, install ? &MakeParallelElement : nullptr);
}
