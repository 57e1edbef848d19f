// The conditional node's run: its case instances, the choice of the first visible case and the nested
// run of that case's chain.
#include "dialog/DlgConditionalInstance.h"

#include "dialog/DlgClassInfo.h"
#include "dialog/DlgContainerNodes.h"
#include "dialog/DlgContextVisitor.h"
#include "dialog/DlgInstance.h"
#include "dialog/DlgNodeCallbacks.h"

namespace {

// Runs a conditional node by picking the first of its cases that is visible and handing out the
// target of that case's link as the start of the nested chain. Initialise builds one case instance
// per child, keyed by the child's id. SelectCase walks the node's children in order and looks up
// those instances; both the look-ahead and the real advance go through it and differ in which side
// effects they allow. The node itself is fetched anew for each operation, and when it is missing
// the result is an empty selection.
constexpr int32_t kTypeConditional = 2;
constexpr int32_t kTypeConditionalCase = 104;

void MakeConditional(DlgNode& node, Ptr<DlgNodeInstance>& out, const Ptr<DlgContext>& parent,
                     const Handle<Dlg>& dlg) {
    DlgMakeNodeInstance<DlgNodeInstanceConditional>(out, parent, dlg, &node);
}

void MakeCase(DlgChild&, Ptr<DlgChildInstance>& out, const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg,
              DlgNode* ownerNode, const DlgObjID& childID) {
    DlgMakeChildInstance<DlgConditionalCaseInstance>(out, parent, dlg, ownerNode, childID);
}

} // namespace

DlgNodeInstanceConditional::DlgNodeInstanceConditional(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg,
                                                       DlgNode* node)
    : DlgNodeInstance(parent, dlg, node) {}

DlgNodeInstanceConditional::~DlgNodeInstanceConditional() {
    mCases.clear();
}

void DlgNodeInstanceConditional::AcceptVisitor(const Ptr<DlgContextVisitor>& visitor) {
    visitor->VisitConditional(Ptr<DlgNodeInstanceConditional>(this));
}

DlgNodeConditional* DlgNodeInstanceConditional::GetConditionalNode() const {
    return dynamic_cast<DlgNodeConditional*>(GetNode());
}

void DlgNodeInstanceConditional::Initialise() {
    DlgNodeInstance::Initialise();
    BuildCaseInstances();
}

// Starts from an empty map, so initialising again discards the earlier case instances with their
// state.
void DlgNodeInstanceConditional::BuildCaseInstances() {
    mCases.clear();
    DlgNodeConditional* const node = GetConditionalNode();
    if (!node)
        return;
    for (int i = 0; i < node->mCases.GetNumChildren(); ++i) {
        DlgChild* const child = node->mCases.GetChild(i);
        if (!child)
            continue;
        Ptr<DlgChildInstance> instance;
        child->CreateInstance(instance, Ptr<DlgContext>(this), GetDlg(), node, child->mDlgObjID);
        // Entries are keyed by id, so of two children with equal ids the later instance replaces
        // the earlier and serves both. An instance of another class is stored as null, which
        // SelectCase treats as a missing case.
        mCases[child->mDlgObjID] =
            Ptr<DlgConditionalCaseInstance>(dynamic_cast<DlgConditionalCaseInstance*>(instance.get()));
    }
}

DlgConditionalCaseInstance* DlgNodeInstanceConditional::FindCaseInstance(const DlgObjID& caseID) const {
    const auto found = mCases.find(caseID);
    return found == mCases.end() ? nullptr : found->second.get();
}

int32_t DlgNodeInstanceConditional::Update() {
    // A refused start ends the update as retired, without advancing the nested run.
    if (!StartUpdate(true))
        return eDlgNodeState_Retired;
    return Advance(*this);
}

Ptr<DlgNodeInstance> DlgNodeInstanceConditional::GetLeafInstance() {
    return GetNestedLeafInstance();
}

// Makes a fresh instance at each call and does not enter it in mCases, so FindCaseInstance keeps
// answering the one built at initialisation. Null when the node is missing.
Ptr<DlgChildInstance> DlgNodeInstanceConditional::CreateChildInstance(const DlgObjID& caseID) {
    DlgNodeConditional* const node = GetConditionalNode();
    if (!node)
        return nullptr;
    Ptr<DlgChildInstance> out;
    DlgMakeChildInstance<DlgConditionalCaseInstance>(out, Ptr<DlgContext>(this), GetDlg(), node, caseID);
    return out;
}

void DlgNodeInstanceConditional::StopWithChildren() {
    // The nested run is stopped first, then the node that holds it.
    GetExecutor().StopAll();
    Stop();
}

// A look-ahead: no visitor is notified, no begin callback runs and no visit is marked, though the
// visibility tests do run. The answer tells whether there is a chain to follow, so a visible case
// with an empty link gives false while caseID is still set.
bool DlgNodeInstanceConditional::GetNextChildForEvaluation(DlgObjID& caseID) {
    DlgObjID start;
    SelectCase(start, eDlgMode_Evaluate, caseID, false, false, nullptr);
    return !start.IsNull();
}

DlgObjID DlgNodeInstanceConditional::GetNextChildID(DlgObjID& outStart, int32_t mode, DlgObjID& outElement,
                                                    bool notifyVisitors, bool runBeginCallbacks,
                                                    Handle<Dlg>* outDlg) {
    return SelectCase(outStart, mode, outElement, notifyVisitors, runBeginCallbacks, outDlg);
}

// Answers true when the node, the child or its instance is missing. SelectCase skips cases without
// an instance before it asks, so there this default does not let one through.
bool DlgNodeInstanceConditional::IsCaseVisible(const DlgObjID& caseID) {
    DlgNodeConditional* const node = GetConditionalNode();
    DlgChild* const child = node ? node->FindChild(caseID) : nullptr;
    DlgConditionalCaseInstance* const instance = child ? FindCaseInstance(caseID) : nullptr;
    return !instance || instance->IsVisible(child, instance);
}

// The mode is not used. Both outputs are cleared first, so they are null on each path that finds
// no case.
DlgObjID DlgNodeInstanceConditional::SelectCase(DlgObjID& outStart, int32_t, DlgObjID& outCase,
                                                bool notifyVisitors, bool runBeginCallbacks,
                                                Handle<Dlg>* outDlg) {
    outStart = DlgObjID::Null();
    outCase = DlgObjID::Null();
    DlgNodeConditional* const node = GetConditionalNode();
    if (!node)
        return DlgObjID::Null();
    // Written before the search, so the caller gets the dlg even when no case is visible; with the
    // node missing it stays untouched.
    if (outDlg)
        *outDlg = GetDlg();
    for (int i = 0; i < node->mCases.GetNumChildren(); ++i) {
        DlgChild* const child = node->mCases.GetChild(i);
        DlgConditionalCaseInstance* const instance = child ? FindCaseInstance(child->mDlgObjID) : nullptr;
        if (!instance)
            continue;
        // Both tests run, so a case's script condition runs twice per attempt.
        const bool visible = instance->IsVisible(child, instance);
        if (!(IsCaseVisible(child->mDlgObjID) && visible))
            continue;
        if (notifyVisitors)
            instance->NotifyVisitors();
        // Happens for the chosen case alone, after both visibility tests; the begin callback runs
        // before the visit is marked.
        if (runBeginCallbacks) {
            CallNodeBeginCallback(kDlgCallbackType_ConditionalCase, GetDlg(), child->mDlgObjID, 0, 0);
            instance->MarkVisited(child, instance);
        }
        outCase = child->mDlgObjID;
        // The first visible case ends the search even if its link is empty. With A hidden, B
        // visible without a target and C visible, outCase is B, the start is null and C is not
        // tried. A null result therefore does not prove that no case was visible; outCase tells
        // the two apart.
        outStart = child->mLink.GetTarget();
        return outStart;
    }
    return DlgObjID::Null();
}

// Sets or clears both makers together, since BuildCaseInstances can use no case instance other
// than a DlgConditionalCaseInstance.
void InstallDlgConditionalRuntime(bool install) {
    SetDlgNodeInstanceMaker(kTypeConditional, install ? &MakeConditional : nullptr);
    SetDlgChildInstanceMaker(kTypeConditionalCase, install ? &MakeCase : nullptr);
}
