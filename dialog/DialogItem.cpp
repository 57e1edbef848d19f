// Items: their exchanges resolved through the resource, removal, copies, display name and availability.
#include "dialog/DialogItem.h"

#include "chore/StyleGuide.h"
#include "dialog/DialogDefaults.h"
#include "dialog/DialogExchange.h"
#include "dialog/DialogIdLists.h"
#include "dialog/DialogItemInstance.h"
#include "dialog/DialogLine.h"
#include "dialog/DialogResource.h"
#include "game/logic/Rule.h"

namespace {

// What new items are named: this text and a digit from 1 to 9.
constexpr std::string_view kDefaultNameStem = "item ";
// The run id of the instances that only answer questions about an item.
constexpr int32_t kNoRun = -1;

} // namespace

DialogItem::DialogItem(DialogResource* resource, const String& name) : DialogBase(resource), mName(name) {
    mDialogElemType = eElemItem;
}

// Does not take the exchanges out of the resource; whoever wants them gone with the item calls
// RemoveChildren first.
DialogItem::~DialogItem() = default;

Ptr<DialogExchange> DialogItem::GetExchange(int index) const {
    if (index < 0 || index >= mExchanges.GetSize() || !mpResource)
        return nullptr;
    // The list holds resource ids, not positions: with mExchanges {12, 7}, index 1 asks the
    // resource for exchange 7.
    return mpResource->GetExchange(mExchanges[index]);
}

Ptr<DialogExchange> DialogItem::AddNewExchange() {
    if (!mpResource)
        return nullptr;
    Ptr<DialogExchange> exchange;
    mExchanges.PushBack(mpResource->CreateExchange(&exchange));
    // The parent is recorded by the item's mUID, not by the id GetResourceID returns. If mUID
    // changes later, SetChildParentIDs has to run again.
    exchange->mParentUID = int32_t(mUID);
    return exchange;
}

bool DialogItem::RemoveExchangeAt(int index) {
    if (index < 0 || index >= mExchanges.GetSize())
        return false;
    // The id is read before the entry goes, because removal shifts the rest: from {4, 9, 6}, index
    // 1 yields 9 and leaves {4, 6}, where index 1 would now name exchange 6.
    const int id = mExchanges[index];
    dialog_ids::RemoveAt(mExchanges, index);
    if (mpResource)
        mpResource->RemoveResExchange(id);
    return true;
}

bool DialogItem::RemoveExchange(const DialogExchange* exchange) {
    // Id 0 stands for no exchange. A valid id that this item does not list gives a negative index,
    // which RemoveExchangeAt refuses, so another item's exchange stays in the resource.
    const int id = mpResource && exchange ? mpResource->GetExchangeID(exchange) : 0;
    return id != 0 && RemoveExchangeAt(dialog_ids::IndexOf(mExchanges, id));
}

Ptr<DialogExchange> DialogItem::PasteExchange(const DialogExchange& source) {
    if (!mpResource)
        return nullptr;
    Ptr<DialogExchange> copy;
    mExchanges.PushBack(mpResource->AddExchangeCopy(source, &copy));
    copy->mParentUID = int32_t(mUID);
    return copy;
}

bool DialogItem::ContainsExchange(int exchangeID) const {
    return dialog_ids::Contains(mExchanges, exchangeID);
}

// The stem may stand anywhere and text may follow the digit: "My Item 3b" is found at 3, its digit
// at 8, and counts as default, as does "item 12". "item 0" does not, nor does "item a item 3",
// whose first stem is followed by a letter.
bool DialogItem::IsDefaultName(const String& name) {
    String lower = name;
    lower.ToLower();
    const size_t at = lower.Find(kDefaultNameStem);
    if (at == String::npos)
        return false;
    const size_t digit = at + kDefaultNameStem.size();
    return digit < lower.size() && lower[digit] >= '1' && lower[digit] <= '9';
}

Handle<PropertySet> DialogItem::GetDefaultProps() {
    return FindDialogDefaults(kDefaultDialogItemProps);
}

// Each id leaves the list before the resource is told, so the item no longer lists an exchange
// while it is being removed. Without a resource the list is still emptied.
void DialogItem::RemoveChildren() {
    int id = 0;
    while (dialog_ids::PopBack(mExchanges, id))
        if (mpResource)
            mpResource->RemoveResExchange(id);
}

// The skip flag also goes down to the exchanges. With it set and recurse off, nothing is visited.
void DialogItem::VisitLangResIDs(LangResVisitor visit, void* context, bool skipDisplayText, bool recurse) {
    if (!skipDisplayText)
        VisitLangResProxy(mDispTextProxy, visit, context);
    if (recurse)
        for (int i = 0; i < mExchanges.GetSize(); ++i)
            if (Ptr<DialogExchange> exchange = GetExchange(i))
                exchange->VisitLangResIDs(visit, context, skipDisplayText, recurse);
}

// The exchanges receive the inherited guides merged with this item's own, not the bare inherited
// map.
void DialogItem::PropagateStyleGuides(const Map<String, StyleGuideRef>& inherited) {
    const Map<String, StyleGuideRef> merged = MergeStyleGuides(inherited);
    for (int i = 0; i < mExchanges.GetSize(); ++i)
        if (Ptr<DialogExchange> exchange = GetExchange(i))
            exchange->PropagateStyleGuides(merged);
}

// The reference points into the item, to mName or to mDisplayName, and a later call may overwrite
// the latter; copy the text to keep it. An item "item 2" without display texts whose first line
// reads "Hello" shows "Hello"; with no lines it shows "item 2".
const String& DialogItem::GetDisplayName(bool refresh) {
    if (!mName.empty() && !IsDefaultName(mName))
        return mName;
    mDisplayName = DialogLangText(mDispTextProxy, refresh, false);
    if (!mDisplayName.empty())
        return mDisplayName;
    if (mExchanges.GetSize() > 0) {
        if (Ptr<DialogExchange> first = GetExchange(0)) {
            mDisplayName = DialogLangText(first->mDispTextProxy, refresh, false);
            if (!mDisplayName.empty())
                return mDisplayName;
            if (first->GetNumLines() > 0) {
                Ptr<DialogLine> line = first->GetLine(0);
                mDisplayName = line ? line->GetText(refresh, false) : String();
                return mDisplayName;
            }
        }
    }
    return mName;
}

// A passing instance of no run answers: the item's state (visibility, current exchange) decides, with its
// dependent branch and its rule.
bool DialogItem::IsAvailable() {
    return DialogItemInstance(Ptr<DialogItem>(this), String(), kNoRun, 0).IsAvailable();
}

// The exchange is asked before the && with the result so far, so every exchange found gets its
// check even after an earlier one failed. Ids the resource lacks are passed over and do not make
// the item invalid.
bool DialogItem::HasValidIDs() {
    bool valid = mUID != 0;
    for (int i = 0; i < mExchanges.GetSize(); ++i)
        if (Ptr<DialogExchange> exchange = GetExchange(i))
            valid = exchange->HasValidIDs() && valid;
    return valid;
}

// The child is named by its resource id and only the order of the list changes. True means the
// child is listed, whatever MoveOne did with it.
bool DialogItem::MoveChild(int childID, bool up) {
    const int index = dialog_ids::IndexOf(mExchanges, childID);
    if (index < 0 || !mpResource)
        return false;
    dialog_ids::MoveOne(mExchanges, index, up);
    return true;
}

int DialogItem::GetResourceID() {
    return mpResource ? mpResource->GetItemID(this) : 0;
}

// Goes down the whole tree, each exchange getting its parent's mUID before it passes its own on to
// its children.
void DialogItem::SetChildParentIDs() {
    for (int i = 0; i < mExchanges.GetSize(); ++i)
        if (Ptr<DialogExchange> exchange = GetExchange(i)) {
            exchange->mParentUID = int32_t(mUID);
            exchange->SetChildParentIDs();
        }
}

MetaClassDescription* DialogItem::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DialogItem>();
}

// The source must be another item, as RemoveChildren would empty the very list the copying loop
// reads. The cached display name is not copied, since GetDisplayName works it out again when
// needed.
void DialogItem::Assign(const DialogItem& source) {
    RemoveChildren();
    CopyFrom(source);
    mName = source.mName;
    mEnterScript = source.mEnterScript;
    mExitScript = source.mExitScript;
    mBranchLink = source.mBranchLink;
    mbSpoken = source.mbSpoken;
    mbResetCurExchangeOnBranchReEntry = source.mbResetCurExchangeOnBranchReEntry;
    mbFallbackModeOn = source.mbFallbackModeOn;
    mbAllowAutoActing = source.mbAllowAutoActing;
    mbCutscene = source.mbCutscene;
    mFallbackInput = source.mFallbackInput;
    mhTexture = source.mhTexture;
    mUserData = source.mUserData;
    mDispTextProxy = source.mDispTextProxy;
    mPlaybackMode = source.mPlaybackMode;
    mExitTrigger = source.mExitTrigger;
    // Without a resource there is nowhere to put copies, so the item ends with the source's fields
    // and an empty exchange list.
    if (!mpResource)
        return;
    for (int i = 0; i < source.mExchanges.GetSize(); ++i) {
        // Looked up through the source, whose ids mean something only in its own resource; the
        // copy below goes into this item's resource, which may be a different one.
        const Ptr<DialogExchange> exchange = source.GetExchange(i);
        if (!exchange)
            continue;
        Ptr<DialogExchange> copy;
        mExchanges.PushBack(mpResource->AddExchangeCopy(*exchange, &copy));
        copy->mParentUID = int32_t(mUID);
    }
}
