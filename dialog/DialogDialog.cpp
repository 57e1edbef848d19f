// Dialogs: their branches resolved through the resource, the start branch, removal and copies.
#include "dialog/DialogDialog.h"

#include "dialog/DialogBranch.h"
#include "chore/StyleGuide.h"
#include "dialog/DialogDefaults.h"
#include "dialog/DialogIdLists.h"
#include "dialog/DialogResource.h"

// Keeps a dialog's branches as a list of ids, while the branches themselves are created, found and
// removed through the resource. GetBranch is the way from a list position to a branch and may give
// null, so the loops over the list test every result. Adding puts the id that the resource returns
// at the end of the list; removing takes the id off the list before the resource drops the branch.
// Work on the whole tree, such as style guides, id checks and parent ids, is passed down branch by
// branch.
DialogDialog::DialogDialog(DialogResource* resource, bool withStartBranch) : DialogBase(resource) {
    mDialogElemType = eElemDialog;
    if (!resource || !withStartBranch)
        return;
    Ptr<DialogBranch> start;
    mBranches.PushBack(resource->CreateBranch(&start, String(kNewStartName)));
}

DialogDialog::~DialogDialog() = default;

Ptr<DialogBranch> DialogDialog::GetBranch(int index) const {
    if (!mpResource || index < 0 || index >= mBranches.GetSize())
        return nullptr;
    return mpResource->GetBranch(mBranches[index]);
}

// Gives the first match in list order, ignoring case; ids that no longer resolve are passed over.
Ptr<DialogBranch> DialogDialog::FindBranch(const String& name) const {
    for (int i = 0; i < mBranches.GetSize(); ++i) {
        Ptr<DialogBranch> branch = GetBranch(i);
        if (branch && branch->mName.EqualsIgnoreCase(name.View()))
            return branch;
    }
    return nullptr;
}

Ptr<DialogBranch> DialogDialog::GetStartBranch() const {
    return FindBranch(String(kStartBranchName));
}

Ptr<DialogBranch> DialogDialog::AddNewBranch() {
    if (!mpResource)
        return nullptr;
    Ptr<DialogBranch> branch;
    // Picked before the branch is created, so the search for a free name does not meet the new
    // branch itself.
    const String name = dialog_ids::FirstFreeName(mpResource->mResBranches, mBranches, "branch ");
    mBranches.PushBack(mpResource->CreateBranch(&branch, name));
    branch->mParentUID = int32_t(mUID);
    return branch;
}

bool DialogDialog::RemoveBranchAt(int index) {
    if (index < 0 || index >= mBranches.GetSize())
        return false;
    // Read before the list shrinks, since afterwards this index holds the next id or lies past the
    // end.
    const int id = mBranches[index];
    dialog_ids::RemoveAt(mBranches, index);
    if (mpResource)
        mpResource->RemoveResBranch(id);
    return true;
}

bool DialogDialog::RemoveBranch(const DialogBranch* branch) {
    // Id 0 means the resource does not know the branch. A branch that it knows but this dialog
    // does not list gets a negative index, which RemoveBranchAt refuses.
    const int id = mpResource && branch ? mpResource->FindBranchID(branch) : 0;
    return id != 0 && RemoveBranchAt(dialog_ids::IndexOf(mBranches, id));
}

Ptr<DialogBranch> DialogDialog::PasteBranch(const DialogBranch& source) {
    if (!mpResource)
        return nullptr;
    // Tested against this dialog's list before the copy joins it, so the copy cannot clash with
    // itself.
    const String name = dialog_ids::PasteName(source.mName, true, [this](const String& n) {
        return dialog_ids::ListHasName(mpResource->mResBranches, mBranches, n);
    });
    Ptr<DialogBranch> copy;
    mBranches.PushBack(mpResource->AddBranchCopy(source, &copy));
    copy->mName = name;
    copy->mParentUID = int32_t(mUID);
    return copy;
}

bool DialogDialog::ContainsBranch(int branchID) const {
    return dialog_ids::Contains(mBranches, branchID);
}

Handle<PropertySet> DialogDialog::GetDefaultProps() {
    return FindDialogDefaults(kDefaultDialogDialogProps);
}

void DialogDialog::RemoveChildren() {
    int id = 0;
    // Empties the list even without a resource; only the removal from the resource is then left
    // out.
    while (dialog_ids::PopBack(mBranches, id))
        if (mpResource)
            mpResource->RemoveResBranch(id);
}

void DialogDialog::VisitLangResIDs(LangResVisitor visit, void* context, bool skipDisplayText, bool recurse) {
    // A dialog reports no language resources of its own, so without recursion there is nothing to
    // visit.
    if (!recurse)
        return;
    for (int i = 0; i < mBranches.GetSize(); ++i)
        if (Ptr<DialogBranch> branch = GetBranch(i))
            branch->VisitLangResIDs(visit, context, skipDisplayText, recurse);
}

void DialogDialog::RefreshStyleGuides(bool propagate) {
    DialogBase::RefreshStyleGuides(propagate);
    for (int i = 0; i < mBranches.GetSize(); ++i)
        if (Ptr<DialogBranch> branch = GetBranch(i))
            branch->RefreshStyleGuides(false);
}

void DialogDialog::PropagateStyleGuides(const Map<String, StyleGuideRef>& inherited) {
    // Branches receive the inherited guides already merged with this dialog's own, not the bare
    // inherited map.
    const Map<String, StyleGuideRef> merged = MergeStyleGuides(inherited);
    for (int i = 0; i < mBranches.GetSize(); ++i)
        if (Ptr<DialogBranch> branch = GetBranch(i))
            branch->PropagateStyleGuides(merged);
}

const String& DialogDialog::GetDisplayName(bool) {
    return mName;
}

bool DialogDialog::HasValidIDs() {
    bool valid = mUID != 0;
    for (int i = 0; i < mBranches.GetSize(); ++i)
        if (Ptr<DialogBranch> branch = GetBranch(i))
            valid = branch->HasValidIDs() && valid;
    return valid;
}

bool DialogDialog::MoveChild(int childID, bool up) {
    const int index = dialog_ids::IndexOf(mBranches, childID);
    if (index < 0 || !mpResource)
        return false;
    // The result tells that the child was found and a move was asked for, not that its position
    // changed.
    dialog_ids::MoveOne(mBranches, index, up);
    return true;
}

int DialogDialog::GetResourceID() {
    return mpResource ? mpResource->GetDialogID(this) : 0;
}

void DialogDialog::SetChildParentIDs() {
    for (int i = 0; i < mBranches.GetSize(); ++i)
        if (Ptr<DialogBranch> branch = GetBranch(i)) {
            // The branch stores a copy of the dialog's mUID, so this has to run again after that
            // id changes.
            branch->mParentUID = int32_t(mUID);
            branch->SetChildParentIDs();
        }
}

MetaClassDescription* DialogDialog::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DialogDialog>();
}

void DialogDialog::Assign(const DialogDialog& source) {
    // The source must be another dialog: emptying this list first would leave nothing to copy from
    // itself.
    RemoveChildren();
    CopyFrom(source);
    mName = source.mName;
    if (!mpResource)
        return;
    for (int i = 0; i < source.mBranches.GetSize(); ++i) {
        const Ptr<DialogBranch> branch = source.GetBranch(i);
        if (!branch)
            continue;
        Ptr<DialogBranch> copy;
        // Each copy gets an id from this dialog's own resource, so the two lists need not hold
        // equal ids. Unresolved branches are skipped: three source ids with one unresolved give
        // two copies.
        mBranches.PushBack(mpResource->AddBranchCopy(*branch, &copy));
        copy->mParentUID = int32_t(mUID);
    }
}
