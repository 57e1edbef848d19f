// DialogDialog: one named dialog of a legacy dialog resource, an ordered list of branches whose entry is
// the branch named "start".
#pragma once
#include <cstdint>

#include "dialog/DialogBase.h"
#include "foundation/Ptr.h"

class DialogBranch;

class DialogDialog : public DialogBase {
public:
    // The entry branch's name, compared ignoring case; a new dialog's first branch is named kNewStartName.
    static constexpr const char* kStartBranchName = "start";
    static constexpr const char* kNewStartName = "START";

    // The loader's constructor: no resource, no branch.
    DialogDialog() : DialogDialog(nullptr, false) {}
    // With a resource and withStartBranch, one new branch named "START" is made in it and listed.
    DialogDialog(DialogResource* resource, bool withStartBranch);
    ~DialogDialog() override;

    // The branch of the index-th id; null out of range or for an id the resource lacks.
    Ptr<DialogBranch> GetBranch(int index) const;
    // The first listed branch of that name (case ignored); null when none.
    Ptr<DialogBranch> FindBranch(const String& name) const;
    Ptr<DialogBranch> GetStartBranch() const;
    bool ContainsBranch(int branchID) const;

    // Editing for the authoring tools. A new branch of the resource, listed last, named "branch " and the
    // first free number (case ignored); null without a resource.
    Ptr<DialogBranch> AddNewBranch();
    // Takes the index-th branch out of the list and the resource; false out of range.
    bool RemoveBranchAt(int index);
    // The same for the listed branch; false for a branch the dialog does not list.
    bool RemoveBranch(const DialogBranch* branch);
    // A deep copy of the branch (of any resource) listed last, under its own name, or, when a branch of
    // the dialog has that name (case ignored), the name followed by the first free number from 1; null
    // without a resource.
    Ptr<DialogBranch> PasteBranch(const DialogBranch& source);

    Handle<PropertySet> GetDefaultProps() override;
    void RefreshStyleGuides(bool propagate) override;
    void PropagateStyleGuides(const Map<String, StyleGuideRef>& inherited) override;
    void VisitLangResIDs(LangResVisitor visit, void* context, bool skipDisplayText, bool recurse) override;
    // The branches leave the resource, last first.
    void RemoveChildren() override;
    // mName, whatever refresh says.
    const String& GetDisplayName(bool refresh) override;
    bool HasValidIDs() override;
    bool MoveChild(int childID, bool up) override;
    int GetResourceID() override;
    void SetChildParentIDs() override;
    MetaClassDescription* GetMetaClassDescription() override;

    // Its own branches go; the source's base state and name come, and every branch is copied deeply into
    // this dialog's resource under a new id.
    void Assign(const DialogDialog& source);

    DArray<int> mBranches;
    String mName;
};

// "class DialogDialog": Baseclass_DialogBase, mName, mBranches; operations 4 and 28; made and constructed
// by reflection.
template <> MetaClassDescription* GetMetaClassDescription<DialogDialog>();
