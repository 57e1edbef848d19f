// Exchanges: their element list, lines resolved through the resource, removal, copies and display text.
#include "dialog/DialogExchange.h"

#include "dialog/DialogDefaults.h"
#include "dialog/DialogLine.h"
#include "dialog/DialogResource.h"
#include "game/logic/Rule.h"

// Keeps an ordered list of elements, each an id tagged as line or note; the lines themselves live
// in the resource. Methods that walk the lines go through GetNumLines and GetLine, so they see
// lines alone and pass over ids the resource cannot resolve. RemoveChildren takes the listed lines
// out of the resource too, and Assign runs it first, then refills the list with copies of the
// source's lines under new ids.
DialogExchange::DialogExchange(DialogResource* resource) : DialogBase(resource) {
    mDialogElemType = eElemExchange;
}

DialogExchange::~DialogExchange() = default;

void DialogExchange::GetElemIDsOfType(int32_t type, DArray<int>& out) const {
    out.Clear();
    for (const ExchangeElem& elem : mElems)
        if (elem.mType == type)
            out.PushBack(elem.mID);
}

// Counts listed lines, found in the resource or not, so GetLine can still give null for an index
// below this count.
int DialogExchange::GetNumLines() const {
    int count = 0;
    for (const ExchangeElem& elem : mElems)
        count += elem.mType == ExchangeElem::kTypeLine ? 1 : 0;
    return count;
}

Ptr<DialogLine> DialogExchange::GetLine(int index) const {
    if (index < 0 || !mpResource)
        return nullptr;
    // The index drops only on line elements, as && skips the decrement for notes: in line, note,
    // line, index 1 falls to 0 at the first line, ignores the note and picks the third element.
    for (const ExchangeElem& elem : mElems)
        if (elem.mType == ExchangeElem::kTypeLine && index-- == 0)
            return mpResource->GetLine(elem.mID);
    return nullptr;
}

bool DialogExchange::HasLine(int lineID) const {
    for (const ExchangeElem& elem : mElems)
        if (elem.mType == ExchangeElem::kTypeLine && elem.mID == lineID)
            return true;
    return false;
}

void DialogExchange::AddLineElem(int lineID) {
    mElems.PushBack(ExchangeElem{lineID, ExchangeElem::kTypeLine});
}

Handle<PropertySet> DialogExchange::GetDefaultProps() {
    return FindDialogDefaults(kDefaultDialogExchangeProps);
}

void DialogExchange::RemoveChildren() {
    // Last first, each line out of the list before the resource removes it. What lies behind a line is
    // notes only by then, which name no line: cutting the list there keeps the removal linear.
    for (int i = mElems.GetSize() - 1; i >= 0; --i) {
        if (mElems[i].mType != ExchangeElem::kTypeLine)
            continue;
        // Read before the cut, which drops this element too.
        const int lineID = mElems[i].mID;
        while (mElems.GetSize() > i)
            mElems.PopBack();
        if (mpResource)
            mpResource->RemoveResLine(lineID);
    }
    // Notes ahead of the first line are still listed here.
    mElems.Clear();
    mNotes.Clear();
}

void DialogExchange::VisitLangResIDs(LangResVisitor visit, void* context, bool skipDisplayText,
                                     bool recurse) {
    if (!skipDisplayText)
        VisitLangResProxy(mDispTextProxy, visit, context);
    if (recurse)
        for (int i = 0, n = GetNumLines(); i < n; ++i)
            if (Ptr<DialogLine> line = GetLine(i))
                line->VisitLangResIDs(visit, context, skipDisplayText, recurse);
}

void DialogExchange::PropagateStyleGuides(const Map<String, StyleGuideRef>& inherited) {
    mStyleGuides = MergeStyleGuides(inherited);
}

const String& DialogExchange::GetDisplayName(bool refresh) {
    mDisplayName = DialogLangText(mDispTextProxy, refresh, false);
    if (mDisplayName.empty()) {
        if (Ptr<DialogLine> first = GetLine(0))
            mDisplayName = first->GetText(refresh, false);
    }
    return mDisplayName;
}

bool DialogExchange::IsAvailable() {
    return HasRule() ? mpRule->TestConditions() : true;
}

bool DialogExchange::HasValidIDs() {
    bool valid = mUID != 0;
    for (int i = 0, n = GetNumLines(); i < n; ++i)
        if (Ptr<DialogLine> line = GetLine(i))
            valid = line->HasValidIDs() && valid;
    return valid;
}

int DialogExchange::GetResourceID() {
    return mpResource ? mpResource->GetExchangeID(this) : 0;
}

void DialogExchange::SetChildParentIDs() {
    for (int i = 0, n = GetNumLines(); i < n; ++i)
        if (Ptr<DialogLine> line = GetLine(i))
            line->mParentUID = int32_t(mUID);
}

MetaClassDescription* DialogExchange::GetMetaClassDescription() {
    // The leading :: is needed because the member of the same name hides the free template.
    return ::GetMetaClassDescription<DialogExchange>();
}

void DialogExchange::Assign(const DialogExchange& source) {
    RemoveChildren();
    CopyFrom(source);
    mBranchLink = source.mBranchLink;
    mEnterScript = source.mEnterScript;
    mExitScript = source.mExitScript;
    mExitTrigger = source.mExitTrigger;
    mhChore = source.mhChore;
    mhTexture = source.mhTexture;
    mDispTextProxy = source.mDispTextProxy;
    mNotes = source.mNotes;
    for (const ExchangeElem& elem : source.mElems) {
        if (elem.mType != ExchangeElem::kTypeLine) {
            // A note keeps its id, since mNotes was copied whole above.
            mElems.PushBack(elem);
            continue;
        }
        const Ptr<DialogLine> line = source.mpResource ? source.mpResource->GetLine(elem.mID) : nullptr;
        // Without a resource of its own, the exchange receives only the note elements.
        if (!line || !mpResource)
            continue;
        Ptr<DialogLine> copy;
        AddLineElem(mpResource->AddLineCopy(*line, &copy));
        copy->mParentUID = int32_t(mUID);
    }
}
