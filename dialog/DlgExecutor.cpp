// DlgExecutor: the running set, starts at a node or a child's chain, the frame step with its stuck-instance
// guard, and stopping, pausing, resuming and removing instances.
#include "dialog/DlgExecutor.h"

#include "dialog/Dlg.h"
#include "dialog/DlgChoicesInstance.h"
#include "dialog/DlgInstance.h"
#include "dialog/DlgNodeInstance.h"
#include "object/PropertySet.h"

// Drives dialog instances: a start builds one and puts it in mRunning, Update steps those that are
// not paused, and Remove retires them. The set is ordered by id and then by serial, because nested
// runs share an id and would otherwise count as one entry; neither value may change while an
// instance is in the set. Retiring can change the set, so walks that may remove something go over
// a copy, and mRemovals tells Update when its copy may be out of date. Removals asked for later
// wait in mPendingRemovals until the end of Update.
bool DlgInstanceRunOrder::operator()(const Ptr<DlgInstance>& a, const Ptr<DlgInstance>& b) const {
    if (a->GetID() != b->GetID())
        return a->GetID() < b->GetID();
    return a->GetSerial() < b->GetSerial();
}

namespace {

// An instance without runtime properties has nowhere to keep the flag, and the call does nothing.
void SetPaused(DlgInstance& instance, bool paused) {
    if (PropertySet* const runtime = instance.GetRuntimeProps())
        runtime->SetKeyValue(Symbol(kDlgKey_IsPaused), paused);
}

} // namespace

// Goes through Remove, so instances still running get their retire step instead of just being
// dropped with the set.
DlgExecutor::~DlgExecutor() {
    RemoveAll();
}

// Builds the set of commands an instance may carry out from three flag bits. Flags 2 gives jump
// and return, 3 gives jump and end-node, 4 gives end-node alone, and 0 gives none: the manager bit
// takes return away.
int32_t DlgExecutor::GetCommandMask() const {
    const bool manager = (mFlags & 1) != 0;
    const bool jumpNode = (mFlags & 2) != 0;
    const bool stops = (mFlags & 4) != 0;
    int32_t mask = 0;
    if (manager || jumpNode)
        mask |= eDlgCmdMask_Jump;
    if (manager || stops)
        mask |= eDlgCmdMask_EndNode;
    if (jumpNode && !manager)
        mask |= eDlgCmdMask_Return;
    return mask;
}

// Returns the context's id, or -1 when nothing started. Start gives null for a null context, so
// the id is read only from a real one.
int32_t DlgExecutor::RunDlg(const Ptr<DlgContext>& context, const DlgObjID& startNode, bool stepNow) {
    return Start(context, startNode, stepNow) ? context->GetID() : -1;
}

int32_t DlgExecutor::RunDlgFromChild(const Ptr<DlgContext>& context, const DlgObjID& child,
                                     const DlgObjID& ownerNode, bool stepNow) {
    return StartFromChild(context, child, ownerNode, stepNow) ? context->GetID() : -1;
}

Ptr<DlgInstance> DlgExecutor::Start(const Ptr<DlgContext>& context, const DlgObjID& startNode, bool stepNow) {
    const Dlg* const dlg = context ? context->GetDlgObject() : nullptr;
    DlgNode* const node = dlg ? dlg->FindNode(startNode) : nullptr;
    if (!node)
        return nullptr;
    const Ptr<DlgInstance> instance(new DlgInstance(context, Handle<Dlg>(), startNode));
    // Started before it joins the set, because AllowStart needs the first node's instance. If the
    // start is refused, the instance is let go without having been in mRunning.
    instance->Start();
    // The start node's instance is made once; the start is asked about that same instance.
    if (const Ptr<DlgNodeInstance> first = instance->GetCurrentNodeInstance())
        if (!AllowStart(*first, node, first))
            return nullptr;
    mRunning.insert(instance);
    OnInstanceStarted(instance);
    if (stepNow) {
        // One update and one command at most. An instance that finishes here stays in the set
        // until a later Update or removal.
        instance->Update();
        instance->ProcessCommand(GetCommandMask());
    }
    return instance;
}

// The owner's instance is made only to create the child's. Visibility and AllowStart come first,
// so a refused child is neither shown to visitors nor marked as visited.
Ptr<DlgInstance> DlgExecutor::StartFromChild(const Ptr<DlgContext>& context, const DlgObjID& child,
                                             const DlgObjID& ownerNode, bool stepNow) {
    const Dlg* const dlg = context ? context->GetDlgObject() : nullptr;
    DlgNode* const owner = dlg ? dlg->FindNode(ownerNode) : nullptr;
    DlgChild* const found = owner ? owner->FindChild(child) : nullptr;
    if (!found)
        return nullptr;
    Ptr<DlgNodeInstance> ownerInstance;
    owner->CreateInstance(ownerInstance, context, Handle<Dlg>());
    const Ptr<DlgChildInstance> childInstance =
        ownerInstance ? ownerInstance->CreateChildInstance(child) : nullptr;
    // A child that is not visible now starts nothing (a choice whose conditions fail, say).
    if (!childInstance || !childInstance->IsVisible(found, childInstance.get()) ||
        !AllowStart(*childInstance, found, childInstance))
        return nullptr;
    childInstance->NotifyVisitors();
    // A chain that leads to no node starts nothing below: a dies-off child is not used up unplayed.
    if (context->IsRunMode() && dlg->FindNode(found->mLink.GetTarget()))
        childInstance->MarkVisited(found, childInstance.get());
    return Start(context, found->mLink.GetTarget(), stepNow);
}

// Where several instances share an id, the set's order makes this the one with the lowest serial.
Ptr<DlgInstance> DlgExecutor::FindInstance(int32_t id) const {
    for (const Ptr<DlgInstance>& instance : mRunning)
        if (instance->GetID() == id)
            return instance;
    return nullptr;
}

// Stops, then calls back, then removes, so callbacks still find the instance in the set. Without
// removeNow the id is queued, and the instance stays in the set until the next Update ends.
void DlgExecutor::StopInstance(int32_t id, bool removeNow, bool runEndCallbacks) {
    if (const Ptr<DlgInstance> instance = FindInstance(id)) {
        instance->Stop();
        if (runEndCallbacks) {
            const int32_t value = id;
            instance->GetEndCallbacks().Call(&value);
        }
    }
    if (removeNow)
        RemoveInstance(id);
    else
        mPendingRemovals.PushBack(id);
}

void DlgExecutor::StopAll() {
    // Ids are copied first because StopInstance erases from the set being walked. A shared id is
    // listed once for each holder: with two instances of id 4, the second call finds the one left.
    DCArray<int32_t> ids;
    for (const Ptr<DlgInstance>& instance : mRunning)
        ids.PushBack(instance->GetID());
    for (const int32_t id : ids)
        StopInstance(id, true, false);
}

void DlgExecutor::StopAfterNode(int32_t id) {
    if (const Ptr<DlgInstance> instance = FindInstance(id))
        instance->SetStopAfterNode();
}

void DlgExecutor::PauseInstance(int32_t id) {
    const Ptr<DlgInstance> instance = FindInstance(id);
    if (!instance)
        return;
    // The flag goes on the outer instance, the one Update tests, while the node to pause is the
    // innermost one's, where the run currently stands.
    SetPaused(*instance, true);
    const Ptr<DlgInstance> innermost = instance->GetInnermostInstance();
    if (const Ptr<DlgNodeInstance> current = innermost->GetCurrentNodeInstance())
        current->Pause();
    // A timed choice does not run out while its dialog is paused.
    DCArray<Ptr<DlgChoiceInstance>> choices;
    instance->GetActiveChoices(choices);
    for (const Ptr<DlgChoiceInstance>& choice : choices)
        choice->PauseAll();
}

void DlgExecutor::ResumeInstance(int32_t id) {
    const Ptr<DlgInstance> instance = FindInstance(id);
    if (!instance)
        return;
    const Ptr<DlgInstance> innermost = instance->GetInnermostInstance();
    if (const Ptr<DlgNodeInstance> current = innermost->GetCurrentNodeInstance())
        current->Resume();
    DCArray<Ptr<DlgChoiceInstance>> choices;
    instance->GetActiveChoices(choices);
    for (const Ptr<DlgChoiceInstance>& choice : choices)
        choice->ResumeAll();
    // Cleared last, the reverse of pausing, after the node and its choices have been resumed.
    SetPaused(*instance, false);
}

void DlgExecutor::RemoveInstance(int32_t id) {
    if (const Ptr<DlgInstance> instance = FindInstance(id))
        Remove(instance);
}

// Callers pass a Ptr of their own, not the set's element, since the erase destroys that element.
void DlgExecutor::Remove(const Ptr<DlgInstance>& instance) {
    const auto found = mRunning.find(instance);
    // The retiring mark stops a second removal of the same instance from within its own retire
    // step.
    if (found == mRunning.end() || instance->IsRetiring())
        return;
    instance->SetRetiring();
    OnInstanceRetired(instance);
    // The retire step may have removed it already.
    mRunning.erase(instance);
    ++mRemovals;
}

void DlgExecutor::RemoveAll() {
    DCArray<Ptr<DlgInstance>> all;
    for (const Ptr<DlgInstance>& instance : mRunning)
        all.PushBack(instance);
    for (const Ptr<DlgInstance>& instance : all)
        Remove(instance);
}

void DlgExecutor::CopyRunning(DCArray<Ptr<DlgInstance>>& out) const {
    out.Clear();
    out.Reserve(GetNumRunning());
    for (const Ptr<DlgInstance>& instance : mRunning)
        out.PushBack(instance);
}

void DlgExecutor::Update() {
    const int32_t mask = GetCommandMask();
    // The walk is over a copy: instances started while it runs wait for the next frame, and those stopped
    // while it runs are passed over.
    DCArray<Ptr<DlgInstance>> walk;
    CopyRunning(walk);
    DCArray<Ptr<DlgInstance>> finished;
    const uint64_t removalsBefore = mRemovals;
    for (const Ptr<DlgInstance>& instance : walk) {
        // The set is searched only once the removal count has moved, so a frame without removals
        // pays nothing for the check.
        const bool gone = mRemovals != removalsBefore && mRunning.find(instance) == mRunning.end();
        if (gone || instance->IsPaused())
            continue;
        int32_t steps = 0;
        while (true) {
            if (instance->Update() == eDlgInstance_Finished) {
                finished.PushBack(instance);
                break;
            }
            // A carried-out command leads to another update in the same frame; without one the
            // instance waits for the next.
            if (!instance->ProcessCommand(mask))
                break;
            if (++steps >= kDlgMaxUpdatesPerFrame)
                break;
        }
        // Reaching the limit ends the instance for good. One that finishes normally leaves the
        // loop before its count gets there, so it is not listed twice.
        if (steps >= kDlgMaxUpdatesPerFrame) {
            finished.PushBack(instance);
            ReportDlgInfiniteLoop(instance->GetID());
        }
    }
    // The instances themselves, not their ids: the nested runs of one container share an id.
    for (const Ptr<DlgInstance>& instance : finished)
        Remove(instance);
    DCArray<int32_t> pending;
    // Swapped out first, so an id queued while these are being removed waits for the next frame
    // and does not change the array being walked.
    pending.Swap(mPendingRemovals);
    for (const int32_t id : pending)
        RemoveInstance(id);
}
