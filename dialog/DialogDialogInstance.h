// DialogDialogInstance: one dialog of a run played as a stack of branch instances: the branch on top plays,
// a jump pushes the branch jumped to above it, and a branch that ends is popped so that the one below
// offers its choices again; the dialog is left when the last branch goes or a branch asks for it.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "dialog/DialogBaseInstance.h"
#include "object/MetaClassGetter.h"

class DialogBranchInstance;

// Main thread only. Scripts that branches and items run may replace the branch stack ("DialogSetBranch")
// while a branch of it is in a call: the branch instances taken off meanwhile are kept until their calls
// have returned.
class DialogDialogInstance : public DialogBaseInstance<DialogDialog> {
public:
    // A branch instance plays at the dialog's priority plus this much per entry of the stack.
    static constexpr int32_t kBranchPriorityStep = 20;

    // The start branch is the dialog's branch of that name (a console line when it has none, and the
    // instance then has no branch and exits at its first Continue), or without a name the dialog's own
    // start branch. It is not continued yet.
    DialogDialogInstance(const Ptr<DialogDialog>& dialog, const String& name, int32_t dialogInstanceID,
                         int32_t priority, const String& startBranchName);
    // Stops its background chore and deletes its branch instances.
    ~DialogDialogInstance() override;

    // Per frame: the top branch's update, then what it asks: pop it, leave the dialog, or jump.
    void Update();
    // The dialog's background chore and the top branch's Continue; without a branch the dialog is left.
    void Continue();
    // The stack becomes the named branch alone (false, nothing changed, when the dialog has no such
    // branch); the dialog goes on from it at its next Continue.
    bool SetBranch(const String& branchName);
    // The top branch goes and the one below continues; with none left (or none at all) the dialog is left.
    void PopBranch();
    // Leaves the dialog: its background chore stops, every branch instance goes, and it is finished.
    void Exit();
    // Deletes the branch instances, from the bottom of the stack up.
    void DeleteBranchInstances();

    // The top of the stack, or null.
    DialogBranchInstance* GetCurrentBranchInstance() const;
    // The timed text of the item that the top branch plays has ended.
    void ExchangeDone();
    // The top branch's choice; nothing without a branch. Whether the choice was played.
    bool SelectChoice(int32_t index);
    // The priority of a branch pushed now: the stack's size with it, times the step, above the dialog's.
    int32_t NextBranchPriority() const;
    bool IsFinished() const { return mbFinished; }
    DialogDialog* GetDialog() const { return mpElem.get(); }
    int32_t GetNumBranchInstances() const { return int32_t(mBranchInstances.size()); }

    // A call of one of its branch instances (those taken off the stack meanwhile included).
    bool IsInCall() const override;
    void SuspendBackgroundChores() override;
    void ResumeBackgroundChores() override;
    MetaClassDescription* GetMetaClassDescription() override;

private:
    void PushBranch(const Ptr<DialogBranch>& branch);
    // Takes the branch off for good: deleted now, or kept until its call has returned.
    void Retire(std::unique_ptr<DialogBranchInstance> branch);

    std::vector<std::unique_ptr<DialogBranchInstance>> mBranchInstances;
    bool mbFinished = false;
    RetiredInstances<DialogBranchInstance> mRetired;
};

// "class DialogBaseInstance<class DialogDialog>", which dialog instances answer as their description: as
// the item instance's.
template <> MetaClassDescription* GetMetaClassDescription<DialogBaseInstance<DialogDialog>>();
