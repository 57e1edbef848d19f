// DialogExchange: one step of a dialog item, an ordered list of spoken lines and tool notes with its
// display text, chore, texture, exit trigger, branch link and scripts.
#pragma once
#include <cstdint>

#include "chore/StyleGuide.h"
#include "dialog/DialogBase.h"
#include "foundation/Ptr.h"
#include "game/logic/Note.h"
#include "lang/LanguageResourceProxy.h"

class C3Texture;
class DialogLine;

class DialogExchange : public DialogBase {
public:
    // One element of mElems: a line of the resource's mResLines, or a note of mNotes, by id.
    struct ExchangeElem {
        static constexpr int32_t kTypeLine = 1;
        static constexpr int32_t kTypeNote = 2;
        int32_t mID = 0;
        int32_t mType = 0;
    };
    // mExitTrigger
    static constexpr int32_t kExitNothing = 0;
    static constexpr int32_t kExitBranch = 1;
    static constexpr int32_t kExitDialog = 2;

    explicit DialogExchange(DialogResource* resource = nullptr);
    ~DialogExchange() override;

    // The ids of the elements of that type, in element order; `out` is emptied first.
    void GetElemIDsOfType(int32_t type, DArray<int>& out) const;
    int GetNumLines() const;
    // The index-th line (counting lines only); null out of range or for a line the resource lacks.
    Ptr<DialogLine> GetLine(int index) const;
    // Whether a line element (not a note) has that id.
    bool HasLine(int lineID) const;
    // Appends a line element.
    void AddLineElem(int lineID);

    Handle<PropertySet> GetDefaultProps() override;
    void RefreshStyleGuides(bool) override {}
    // Keeps the merged references in mStyleGuides.
    void PropagateStyleGuides(const Map<String, StyleGuideRef>& inherited) override;
    void VisitLangResIDs(LangResVisitor visit, void* context, bool skipDisplayText, bool recurse) override;
    // The lines leave the resource last first; then the elements and notes are emptied.
    void RemoveChildren() override;
    // The display text; when empty, the first line's text; the empty string without either.
    const String& GetDisplayName(bool refresh) override;
    // The rule's conditions when the exchange has a rule; true without one.
    bool IsAvailable() override;
    bool HasValidIDs() override;
    int GetResourceID() override;
    void SetChildParentIDs() override;
    MetaClassDescription* GetMetaClassDescription() override;

    // Its own children go; the source's base state and fields come, each line copied into this
    // exchange's resource under a new id (in the source's order, missing lines skipped), and the notes.
    void Assign(const DialogExchange& source);

    String mBranchLink;
    String mEnterScript;
    String mExitScript;
    int32_t mExitTrigger = kExitNothing;
    Handle<Chore> mhChore;
    Handle<C3Texture> mhTexture;
    LanguageResourceProxy mDispTextProxy;
    // Not stored: what PropagateStyleGuides last handed down, merged with the exchange's own.
    Map<String, StyleGuideRef> mStyleGuides;
    NoteCollection mNotes;
    DArray<ExchangeElem> mElems;

private:
    // What GetDisplayName answers (a reference outlives the call).
    String mDisplayName;
};

// "class DialogExchange": Baseclass_DialogBase, mElems, mBranchLink, mEnterScript, mExitScript,
// mDispTextProxy, mExitTrigger, mhChore, mhTexture, mNotes; operations 4, 20 (the members) and 28.
// "class DialogExchange::ExchangeElem": mID, mType (enumeration member); and the array of them.
template <> MetaClassDescription* GetMetaClassDescription<DialogExchange>();
template <> MetaClassDescription* GetMetaClassDescription<DialogExchange::ExchangeElem>();
