// DlgInstance: starting at the start node, the step through a chain of node instances, the walk past hidden
// nodes and into the node stack, and the jump and end-node commands.
#include "dialog/DlgInstance.h"

#include <unordered_set>

#include "dialog/Dlg.h"
#include "dialog/DlgCommandList.h"
#include "dialog/DlgNodeInstance.h"
#include "foundation/Console.h"
#include "object/MetaContainers.h"
#include "object/MetaHandle.h"
#include "object/PropertySet.h"

namespace {

uint64_t sNextSerial = 0;

// A container or subroutine jump steps the run it starts inside its own step, so runs nest on the stack; one
// that comes to itself again (a case's chain that runs its conditional as a subroutine, say) would nest
// until the stack is spent, and each level it unwinds could nest as deep again. Deeper than this, every run
// being stepped ends, the outermost too. Starts nest the same way without a step between them: a node's
// downstream look-ahead starts a run on the chain ahead, whose first node, made at the start, may look
// ahead again (an element that links back to its own sequence); the same limit refuses them.
constexpr int kMaxNestedRuns = 64;

// How deep runs nest on the stack now, and whether they went too deep (until the outermost one ends).
struct Nesting {
    int mDepth = 0;
    bool mbTooDeep = false;
};
Nesting sStepping; // main thread only
Nesting sStarting; // main thread only

// Counts one level for as long as it lasts.
class NestedRun {
public:
    explicit NestedRun(Nesting& nesting) : mNesting(nesting) { ++mNesting.mDepth; }
    ~NestedRun() {
        if (--mNesting.mDepth == 0)
            mNesting.mbTooDeep = false;
    }
    NestedRun(const NestedRun&) = delete;
    NestedRun& operator=(const NestedRun&) = delete;
    // True at the one level where the limit is first passed: the caller reports it.
    bool PassesLimit() {
        if (mNesting.mDepth <= kMaxNestedRuns || mNesting.mbTooDeep)
            return false;
        mNesting.mbTooDeep = true;
        return true;
    }
    bool TooDeep() const { return mNesting.mbTooDeep; }

private:
    Nesting& mNesting;
};

} // namespace

void ReportDlgInfiniteLoop(int32_t id) {
    ConsoleLine(eConsoleError, kDlgChannel)
        << "Warning, dialog instance " << id
        << " appears to be in an infinite loop w/o a node that relinquishes control.  Terminating.";
}

DlgInstance::DlgInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg, const DlgObjID& startNode)
    : DlgContext(parent, dlg), mSerial(++sNextSerial) {
    if (const Dlg* const resource = GetDlgObject())
        mpStartNode = resource->FindNode(startNode);
}

DlgInstance::~DlgInstance() = default;

void DlgInstance::AcceptVisitor(const Ptr<DlgContextVisitor>& visitor) {
    if (visitor)
        visitor->VisitInstance(Ptr<DlgInstance>(this));
}

void DlgInstance::MakeCurrent(DlgNode& node, const Handle<Dlg>& dlg) {
    mpCurrent = nullptr;
    if (NodeCountAllows(ConsumeNodeCount()))
        node.CreateInstance(mpCurrent, Ptr<DlgContext>(this), dlg);
}

void DlgInstance::Start() {
    NestedRun started(sStarting);
    if (started.PassesLimit())
        ConsoleLine(eConsoleError, kDlgChannel) << "Dlg instance " << GetID() << " starts nested more than "
                                                << kMaxNestedRuns << " deep: the start is refused";
    if (started.TooDeep())
        mpStartNode.Clear();
    if (DlgNode* const start = mpStartNode.get())
        MakeCurrent(*start, Handle<Dlg>());
    mpStartNode.Clear();
    if (!mpCurrent)
        PopNodeStack();
}

bool DlgInstance::IsPaused() {
    static const Symbol sKey(kDlgKey_IsPaused); // asked for every run every frame: made once
    bool paused = false;
    if (PropertySet* const runtime = GetRuntimeProps())
        runtime->GetKeyValue(sKey, paused, false);
    return paused;
}

bool DlgInstance::HoldsForStop() const {
    return !mbStopped && IsRunMode() && IsStopRequested();
}

int32_t DlgInstance::Hold() {
    mState = eDlgInstance_Waiting;
    return mState;
}

int32_t DlgInstance::TakeStopPath() {
    if (DlgCommandList* const commands = GetCommandList())
        commands->Insert(eDlgCmd_EndNode, kDlgCmdPriority_StopAfterNode);
    mbStopAfterNode = false;
    mState = eDlgInstance_StoppedAfterNode;
    mpCurrent = nullptr;
    return mState;
}

int32_t DlgInstance::Update() {
    NestedRun stepped(sStepping);
    if (stepped.PassesLimit())
        ConsoleLine(eConsoleError, kDlgChannel) << "Dlg instance " << GetID() << " runs nested more than "
                                                << kMaxNestedRuns << " deep: the run ends";
    if (!mbVisitorsNotified) {
        NotifyVisitors(Ptr<DlgContext>(this));
        mbVisitorsNotified = true;
    }
    // The nodes that ended in this step. Reaching one of them again before any node waited means that the
    // chain's links come round (damaged data): the step would never end, so the run ends there.
    std::unordered_set<const DlgNode*> ended;
    while (mpCurrent) {
        if (stepped.TooDeep()) {
            StopCurrentNode();
            break;
        }
        // Held here: a stop during the node's update drops the instance's own reference.
        const Ptr<DlgNodeInstance> current = mpCurrent;
        if (current->GetState() == eDlgNodeState_Created && ended.count(current->GetNode()) != 0) {
            ReportDlgInfiniteLoop(GetID());
            mpCurrent = nullptr;
            break;
        }
        // A stop the manager holds back: the run waits for it where it is.
        if (HoldsForStop())
            return Hold();
        // Paused during this step (by a script of one of its own nodes): the next node waits for the
        // resume before it begins, so no line of it plays while the run is paused.
        if (current->GetState() == eDlgNodeState_Created && IsRunMode() && IsPaused())
            return Hold();
        if (current->GetState() == eDlgNodeState_Created) {
            const bool visible = current->IsVisible(current->GetNode(), this);
            // The visibility script may have stopped the run.
            if (mpCurrent != current || HoldsForStop())
                continue;
            if (!visible) {
                if (mbStopAfterNode)
                    return TakeStopPath();
                Advance();
                continue;
            }
        }
        if (current->GetState() == eDlgNodeState_Created) {
            current->Begin();
            // A begin callback may have stopped the run: the stopped node must not start playing.
            if (mpCurrent != current || HoldsForStop())
                continue;
        }
        const int32_t result = current->Update();
        if (mpCurrent != current)
            continue; // stopped or replaced while it ran
        if (result == eDlgNodeState_Waiting) {
            mState = eDlgInstance_Waiting;
            return mState;
        }
        if (result == eDlgNodeState_Finished) {
            if (const DlgNode* const node = current->GetNode())
                ended.insert(node);
            current->End();
            if (mbStopAfterNode)
                return TakeStopPath();
            Advance();
        } else if (result == eDlgNodeState_Retired) {
            mpCurrent = nullptr;
        }
    }
    // The held-back stop ends the run and calls its end callbacks or not, as it was asked.
    if (HoldsForStop())
        return Hold();
    mState = eDlgInstance_Finished;
    // A stopped run's end callbacks were the stop's to call or not (its notify flag): a stop from inside
    // this step (a script start steps its run at once) or one that left the run for later removal must
    // not have them called again, or at all when it said no.
    if (!mbStopped) {
        const int32_t id = GetID();
        mEndCallbacks.Call(&id);
    }
    return mState;
}

void DlgInstance::Advance() {
    // A run stopped by the node's own callbacks takes no next node, nor a stacked chain.
    if (mbStopped) {
        mpCurrent = nullptr;
        return;
    }
    const Ptr<DlgNodeInstance> current = mpCurrent;
    DlgNode* const node = current ? current->GetNode() : nullptr;
    const Handle<Dlg> dlg = current ? current->GetDlg() : GetDlg();
    Dlg* const resource = dlg.GetObject();
    if (IsRunMode() && node && resource)
        current->MarkVisited(node, this);
    mpCurrent = nullptr;
    // A stop held back by the manager (the node's own script asked for it): no next node is taken.
    if (HoldsForStop())
        return;

    DlgCommandList* const commands = GetCommandList();
    const DlgCommand* const first = commands ? commands->GetFirst() : nullptr;
    if (first && first->mType == eDlgCmd_StopAdvance)
        return;

    // Hidden nodes are passed over; a chain that comes round to a node it passed ends there (damaged
    // links would otherwise hold the frame forever).
    DlgObjIDSet passed;
    DlgNode* next = node && resource ? resource->FindNode(node->mNext.GetTarget()) : nullptr;
    while (next && passed.insert(next->mDlgObjID).second) {
        if (!NodeCountAllows(ConsumeNodeCount()))
            break;
        Ptr<DlgNodeInstance> candidate;
        next->CreateInstance(candidate, Ptr<DlgContext>(this), dlg);
        const bool visible = candidate && candidate->IsVisible(next, this);
        // A visibility script that stopped the run ends the walk: a stopped run takes no node.
        if (mbStopped || HoldsForStop())
            return;
        if (visible) {
            mpCurrent = candidate;
            break;
        }
        next = resource->FindNode(next->mNext.GetTarget());
    }
    if (!mpCurrent)
        PopNodeStack();
}

void DlgInstance::PopNodeStack() {
    mpCurrent = nullptr;
    // A stacked chain whose node is gone is passed; the next one is taken.
    while (!mpCurrent && !mNodeStack.empty()) {
        const DlgObjIDAndDlg front = mNodeStack.front();
        mNodeStack.pop_front();
        const Handle<Dlg> dlg = front.mDlg.IsEmpty() ? GetDlg() : front.mDlg;
        const Dlg* const resource = dlg.GetObject();
        DlgNode* const node = resource ? resource->FindNode(front.mID) : nullptr;
        if (!node)
            continue;
        if (!NodeCountAllows(ConsumeNodeCount()))
            break;
        node->CreateInstance(mpCurrent, Ptr<DlgContext>(this), dlg);
    }
}

bool DlgInstance::ProcessCommand(int32_t mask) {
    DlgCommandList* const commands = GetCommandList();
    DlgCommand* const first = commands ? commands->GetFirst() : nullptr;
    if (!first)
        return false;
    if ((first->mType == eDlgCmd_EndNode && (mask & eDlgCmdMask_EndNode) != 0) ||
        (first->mType == eDlgCmd_Return && (mask & eDlgCmdMask_Return) != 0)) {
        // Dropped without a stop: the next update finds no node and finishes the instance.
        mpCurrent = nullptr;
        commands->RemoveFirst();
        return true;
    }
    if (first->mType == eDlgCmd_Jump && (mask & eDlgCmdMask_Jump) != 0) {
        DlgObjID target;
        Handle<Dlg> dlg;
        DCArray<DlgObjIDAndDlg> pending;
        first->mArgs.GetKeyValue(Symbol(kDlgCmdArg_JumpToNodeID), target, false);
        first->mArgs.GetKeyValue(Symbol(kDlgCmdArg_JumpToNodeDlg), dlg, false);
        first->mArgs.GetKeyValue(Symbol(kDlgCmdArg_PendingNodes), pending, false);
        // Taken off before the jump, so that a command the jump adds is not the one removed.
        commands->RemoveFirst();
        JumpToNode(dlg, target, &pending);
        return true;
    }
    return false;
}

void DlgInstance::StopCurrentNode() {
    if (const Ptr<DlgNodeInstance> current = mpCurrent) {
        current->StopWithChildren();
        // Marked, so that a container whose callback stopped the run starts no chain of its own.
        current->SetState(eDlgNodeState_Retired);
        mpCurrent = nullptr;
    }
}

void DlgInstance::Stop() {
    mbStopped = true;
    StopCurrentNode();
}

void DlgInstance::SetStopAfterNode() {
    GetInnermostInstance()->mbStopAfterNode = true;
}

Ptr<DlgInstance> DlgInstance::GetInnermostInstance() {
    if (mpCurrent)
        if (const Ptr<DlgInstance> nested = mpCurrent->GetNestedInstance())
            return nested->GetInnermostInstance();
    return Ptr<DlgInstance>(this);
}

void DlgInstance::JumpToNode(const Handle<Dlg>& dlg, const DlgObjID& node,
                             const DCArray<DlgObjIDAndDlg>* pending) {
    StopCurrentNode();
    const Handle<Dlg> target = dlg.IsEmpty() ? GetDlg() : dlg;
    if (const Dlg* const resource = target.GetObject())
        if (DlgNode* const found = resource->FindNode(node))
            MakeCurrent(*found, target);
    mNodeStack.clear();
    if (pending)
        for (const DlgObjIDAndDlg& chain : *pending)
            mNodeStack.push_back(chain);
    // A target that is gone starts nothing: the run goes on with the chains stacked after it, as a run
    // whose start node is gone does, instead of finishing with them unplayed.
    if (!mpCurrent)
        PopNodeStack();
}
