// DlgContext: new runs and derived contexts, the shared run data, the command snapshot, visitors, and the
// node budget, post-exit script calls, execution counts and downstream look-ahead kept in the run's sets.
#include "dialog/DlgContext.h"

#include "dialog/Dlg.h"
#include "dialog/DlgClassInfo.h"
#include "dialog/DlgCommandList.h"
#include "dialog/DlgNodeCriteria.h"
#include "dialog/DlgVisibilityConditions.h"
#include "game/logic/DlgServices.h"
#include "object/MetaContainers.h"
#include "object/PropertySet.h"

// The runtime state and command list of one run, shared by every context of the run and freed with the
// last of them. Both are made on first use.
struct DlgRunShared : PtrCountedOwning {
    ~DlgRunShared() override {
        delete mpRuntimeProps;
        delete mpCommands;
    }
    PropertySet* mpRuntimeProps = nullptr;
    DlgCommandList* mpCommands = nullptr;
    bool mbStopRequested = false;
};

namespace {

// The first node kind a downstream condition may name, and the last.
constexpr int32_t kFirstNodeTypeID = 1;

DlgContext::DownstreamFinder sDownstreamFinder = nullptr;

// The answer of a spent node budget: below 0, so no node instance is made.
constexpr int32_t kNodeCountSpent = -1;

// Read at every node a run makes: made once.
const Symbol& NodeCountKey() {
    static const Symbol sKey(kDlgKey_NodeCountRemaining);
    return sKey;
}

} // namespace

UID::Generator& GetDlgRunIDGenerator() {
    static UID::Generator sGenerator;
    return sGenerator;
}

DlgCommandSnapshot::DlgCommandSnapshot() : mpCommands(nullptr) {}

DlgCommandSnapshot::~DlgCommandSnapshot() {
    delete mpCommands;
}

DlgContext::DlgContext(const Handle<Dlg>& dlg, int32_t mode, UID::Generator* generator,
                       PropertySet* stateProps)
    : UID::Owner(generator ? *generator : GetDlgRunIDGenerator()), mpShared(new DlgRunShared), mMode(mode) {
    mhDlg.SetObjectInfo(dlg.GetHandleObjectInfo());
    if (stateProps) {
        mpStateProps = stateProps;
    } else {
        mhStateProps = gDlgServiceSlots.GetDlgStateProps();
        mpStateProps = mhStateProps.GetObject();
    }
}

DlgContext::DlgContext(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg) {
    if (parent)
        CopyFrom(*parent);
    if (!dlg.IsEmpty())
        SetDlg(dlg);
}

DlgContext::DlgContext(const DlgContext& other) : PtrCountedOwning(other), UID::Owner(other) {
    CopyFrom(other);
}

DlgContext& DlgContext::operator=(const DlgContext& other) {
    if (this != &other)
        CopyFrom(other);
    return *this;
}

DlgContext::~DlgContext() = default;

void DlgContext::CopyFrom(const DlgContext& other) {
    miUniqueID = other.miUniqueID;
    mpStateProps = other.mpStateProps;
    mhStateProps = other.mhStateProps;
    mpShared = other.mpShared;
    mMode = other.mMode;
    mhDlg.SetObjectInfo(other.mhDlg.GetHandleObjectInfo());
    mVisitors = other.mVisitors;
    mbVisitorsNotified = false;
}

void DlgContext::AcceptVisitor(const Ptr<DlgContextVisitor>&) {}

void DlgContext::SetDlg(const Handle<Dlg>& dlg) {
    mhDlg.SetObjectInfo(dlg.GetHandleObjectInfo());
}

Dlg* DlgContext::GetDlgObject() const {
    return mhDlg.GetObject();
}

PropertySet* DlgContext::GetRuntimeProps() {
    if (!mpShared)
        return nullptr;
    if (!mpShared->mpRuntimeProps)
        mpShared->mpRuntimeProps = new PropertySet;
    return mpShared->mpRuntimeProps;
}

DlgCommandList* DlgContext::GetCommandList() {
    if (!mpShared)
        return nullptr;
    if (!mpShared->mpCommands)
        mpShared->mpCommands = new DlgCommandList;
    return mpShared->mpCommands;
}

void DlgContext::SaveCommands(DlgCommandSnapshot& out) {
    delete out.mpCommands;
    out.mpCommands = nullptr;
    if (mpShared && mpShared->mpCommands) {
        out.mpCommands = new DlgCommandList;
        out.mpCommands->CopyWithArgumentsFrom(*mpShared->mpCommands);
    }
}

void DlgContext::RestoreCommands(const DlgCommandSnapshot& snapshot) {
    DlgCommandList* const list = mpShared ? mpShared->mpCommands : nullptr;
    if (!list)
        return;
    if (snapshot.mpCommands)
        list->CopyWithArgumentsFrom(*snapshot.mpCommands);
    else
        list->Clear();
}

void DlgContext::RequestStop() {
    if (mpShared)
        mpShared->mbStopRequested = true;
}

bool DlgContext::IsStopRequested() const {
    return mpShared && mpShared->mbStopRequested;
}

Ptr<DlgContextVisitor> DlgContext::AddVisitor(DlgContextVisitorFactory& factory) {
    Ptr<DlgContextVisitor> visitor = factory.Create();
    AddVisitor(visitor);
    return visitor;
}

void DlgContext::AddVisitor(const Ptr<DlgContextVisitor>& visitor) {
    if (visitor)
        mVisitors.insert(visitor);
}

void DlgContext::NotifyVisitors(const Ptr<DlgContext>& instance) {
    if (!instance)
        return;
    // A visitor may add visitors to the context it watches: walk a copy.
    const Set<Ptr<DlgContextVisitor>> visitors = mVisitors;
    for (const Ptr<DlgContextVisitor>& visitor : visitors)
        instance->AcceptVisitor(visitor);
}

void DlgContext::SetNodeCount(int32_t count) {
    if (PropertySet* const runtime = GetRuntimeProps())
        runtime->SetKeyValue(NodeCountKey(), count);
}

int32_t DlgContext::GetNodeCount() {
    int32_t count = kDlgNodeCountUnlimited;
    if (PropertySet* const runtime = GetRuntimeProps())
        runtime->GetKeyValue(NodeCountKey(), count, false);
    return count;
}

int32_t DlgContext::ConsumeNodeCount() {
    PropertySet* const runtime = GetRuntimeProps();
    int32_t count = 0;
    if (!runtime || !runtime->GetKeyValue(NodeCountKey(), count, false))
        return kDlgNodeCountUnlimited;
    // A spent budget stays spent and is left as it is: counting on below -1, the 999th refusal in a row
    // would answer -999, the "no budget" answer, and let a node through (and hand an unlimited budget back).
    if (count < 0)
        return kNodeCountSpent;
    --count;
    runtime->SetKeyValue(NodeCountKey(), count);
    return count;
}

void DlgContext::AddPostExitScriptCall(const String& code) {
    PropertySet* const runtime = GetRuntimeProps();
    if (!runtime)
        return;
    const Symbol key(kDlgKey_PostExitScriptCalls);
    DCArray<String>* calls = runtime->GetKeyValuePtr<DCArray<String>>(key, false);
    if (!calls) {
        runtime->SetKeyValue(key, DCArray<String>());
        calls = runtime->GetKeyValuePtr<DCArray<String>>(key, false);
    }
    if (calls)
        calls->PushBack(code);
}

void DlgContext::GetPostExitScriptCalls(DCArray<String>& out) {
    out.Clear();
    if (PropertySet* const runtime = GetRuntimeProps())
        if (const DCArray<String>* const calls =
                runtime->GetKeyValuePtr<DCArray<String>>(Symbol(kDlgKey_PostExitScriptCalls), false))
            out = *calls;
}

DlgExecutionCountMap* DlgContext::GetExecutionCountMap() {
    return mpStateProps ? DlgFindOrAddExecutionCounts(*mpStateProps) : nullptr;
}

void DlgContext::IncrementExecutionCount(const DlgObjID& id) {
    if (DlgExecutionCountMap* const counts = GetExecutionCountMap()) {
        int32_t& count = (*counts)[id];
        count = DlgCountOneMore(count);
    }
}

int32_t DlgContext::GetExecutionCount(const DlgObjID& id) {
    const DlgExecutionCountMap* const counts = GetExecutionCountMap();
    if (!counts)
        return 0;
    const auto found = counts->find(id);
    return found == counts->end() ? 0 : found->second;
}

Symbol DlgContext::GetIdleOwnerName() const {
    Symbol name("DlgContext");
    return name.Concat(String(miUniqueID));
}

void DlgContext::SetDownstreamFinder(DownstreamFinder finder) {
    sDownstreamFinder = finder;
}

bool DlgContext::EvaluateDownstreamVisibility(const DlgDownstreamVisibilityConditions& conditions,
                                              DlgContext& parent, int32_t& budget, DlgNode* node,
                                              DlgChild* child) {
    if (conditions.mNodeTypeFlags.mFlags == 0)
        return true;
    if (!parent.GetDlgObject() || (!node && !child))
        return false;
    DlgNodeCriteria criteria = DlgRequiredAnyCriteria(DlgNodeCriteria::EnumDefaultResultT::eDefaultToNotPass);
    for (int32_t type = kFirstNodeTypeID; type <= kDlgLastNodeTypeID; ++type)
        if (conditions.HasNodeType(type))
            criteria.AddClassID(type);

    const Ptr<DlgContext> evaluation(
        new DlgContext(parent.GetDlg(), eDlgMode_Evaluate, nullptr, parent.GetStateProps()));
    // An unlimited budget is no budget: stored, it would read as spent at the first node.
    if (budget != kDlgNodeCountUnlimited)
        evaluation->SetNodeCount(budget);
    const DlgObjID start = child ? child->mLink.GetTarget() : node->mNext.GetTarget();
    const bool found = sDownstreamFinder && sDownstreamFinder(evaluation, criteria, start);
    budget = evaluation->GetNodeCount();
    return found;
}
