// Dialog instances: the branch stack of one dialog of a run, its jumps, returns and end.
#include "dialog/DialogDialogInstance.h"

#include <utility>

#include "dialog/DialogBranch.h"
#include "dialog/DialogBranchInstance.h"
#include "dialog/DialogDialog.h"
#include "dialog/DialogResource.h"
#include "foundation/Console.h"

DialogDialogInstance::DialogDialogInstance(const Ptr<DialogDialog>& dialog, const String& name,
                                           int32_t dialogInstanceID, int32_t priority,
                                           const String& startBranchName)
    : DialogBaseInstance<DialogDialog>(dialog, name, dialogInstanceID, priority) {
    if (!mpElem)
        return;
    Ptr<DialogBranch> start;
    if (startBranchName.empty()) {
        start = mpElem->GetStartBranch();
    } else {
        start = mpElem->FindBranch(startBranchName);
        if (!start)
            ConsoleLine(eConsoleError, DialogResource::kChannel)
                << "Error in DialogDialogInstance, unable to locate start branch " << startBranchName;
    }
    if (start)
        PushBranch(start);
}

DialogDialogInstance::~DialogDialogInstance() {
    StopBackgroundChore();
    for (std::unique_ptr<DialogBranchInstance>& branch : mBranchInstances)
        branch.reset();
    mBranchInstances.clear();
    mRetired.Clear();
}

bool DialogDialogInstance::IsInCall() const {
    if (DialogBaseInstance<DialogDialog>::IsInCall() || mRetired.AnyInCall())
        return true;
    for (const std::unique_ptr<DialogBranchInstance>& branch : mBranchInstances)
        if (branch->IsInCall())
            return true;
    return false;
}

int32_t DialogDialogInstance::NextBranchPriority() const {
    return int32_t(mBranchInstances.size() + 1) * kBranchPriorityStep + mPriority;
}

void DialogDialogInstance::PushBranch(const Ptr<DialogBranch>& branch) {
    const int32_t priority = NextBranchPriority();
    mBranchInstances.push_back(
        std::make_unique<DialogBranchInstance>(branch, String(), mDialogInstanceID, priority));
}

DialogBranchInstance* DialogDialogInstance::GetCurrentBranchInstance() const {
    return mBranchInstances.empty() ? nullptr : mBranchInstances.back().get();
}

void DialogDialogInstance::Continue() {
    DialogBranchInstance* const current = GetCurrentBranchInstance();
    if (!current) {
        Exit();
        return;
    }
    StartBackgroundChore();
    current->Continue();
}

void DialogDialogInstance::Exit() {
    StopBackgroundChore();
    DeleteBranchInstances();
    mbFinished = true;
}

void DialogDialogInstance::DeleteBranchInstances() {
    std::vector<std::unique_ptr<DialogBranchInstance>> stack;
    stack.swap(mBranchInstances);
    for (std::unique_ptr<DialogBranchInstance>& branch : stack)
        Retire(std::move(branch));
}

void DialogDialogInstance::Retire(std::unique_ptr<DialogBranchInstance> branch) {
    branch->TakeOutOfPlay();
    mRetired.Retire(std::move(branch));
}

void DialogDialogInstance::PopBranch() {
    if (mBranchInstances.empty()) {
        Exit();
        return;
    }
    std::unique_ptr<DialogBranchInstance> top = std::move(mBranchInstances.back());
    mBranchInstances.pop_back();
    Retire(std::move(top));
    Continue();
}

bool DialogDialogInstance::SetBranch(const String& branchName) {
    const Ptr<DialogBranch> branch = mpElem ? mpElem->FindBranch(branchName) : nullptr;
    if (!branch)
        return false;
    DeleteBranchInstances();
    PushBranch(branch);
    return true;
}

void DialogDialogInstance::Update() {
    mRetired.Purge();
    if (!GetCurrentBranchInstance())
        return;
    GetCurrentBranchInstance()->Update();
    // A script the branch ran may have set another branch: the requests are the top one's.
    DialogBranchInstance* const current = GetCurrentBranchInstance();
    if (!current)
        return;
    // A run stopped meanwhile (a script of the item that just ended, or a stop asked before this step)
    // leaves its dialog where a branch would go on: neither the branch a link or jump names nor the branch
    // below, which would offer its choices again, begins for a run that is about to go.
    const bool asksToLeave =
        current->GetExitRequest() != 0 || current->GetTransition() != DialogBranchInstance::eTransitionNone;
    if (asksToLeave && RunStopped()) {
        Exit();
        return;
    }
    switch (current->GetExitRequest()) {
    case DialogBranchInstance::kExitBranch:
        PopBranch();
        return;
    case DialogBranchInstance::kExitDialog:
        Exit();
        return;
    default:
        // No request, or a trigger outside the known ones (a damaged or odd file): the branch's own
        // transition decides, so an ended branch is left rather than holding the dialog for ever.
        break;
    }
    if (current->GetTransition() == DialogBranchInstance::eTransitionEnded) {
        PopBranch();
    } else if (current->GetTransition() == DialogBranchInstance::eTransitionJump) {
        const String target = current->GetJumpTarget();
        const Ptr<DialogBranch> branch = mpElem ? mpElem->FindBranch(target) : nullptr;
        if (!branch) {
            ConsoleLine(eConsoleError, DialogResource::kChannel)
                << "No branch " << target << " to jump to in dialog " << (mpElem ? mpElem->mName : String());
            PopBranch();
            return;
        }
        // The branch jumped from stays below: the dialog returns to it when the new one ends.
        current->PrepareForJump();
        PushBranch(branch);
        Continue();
    }
}

void DialogDialogInstance::ExchangeDone() {
    if (DialogBranchInstance* const current = GetCurrentBranchInstance())
        current->ExchangeDone();
}

bool DialogDialogInstance::SelectChoice(int32_t index) {
    DialogBranchInstance* const current = GetCurrentBranchInstance();
    return current && current->SelectChoice(index);
}

void DialogDialogInstance::SuspendBackgroundChores() {
    if (mbSuspended)
        return;
    mbSuspended = true;
    StopBackgroundChore();
    mbBGChoreStarted = false;
    for (const std::unique_ptr<DialogBranchInstance>& branch : mBranchInstances)
        branch->SuspendBackgroundChores();
}

void DialogDialogInstance::ResumeBackgroundChores() {
    if (!mbSuspended)
        return;
    StartBackgroundChore();
    for (const std::unique_ptr<DialogBranchInstance>& branch : mBranchInstances)
        branch->ResumeBackgroundChores();
    mbSuspended = false;
}
