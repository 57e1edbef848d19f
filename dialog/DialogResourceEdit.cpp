// The dialog resource's editing interface: new elements under fresh ids and default names, and deep
// copies of elements (from this resource or another).
#include <string>

#include "dialog/DialogBranch.h"
#include "dialog/DialogDialog.h"
#include "dialog/DialogExchange.h"
#include "dialog/DialogItem.h"
#include "dialog/DialogLine.h"
#include "dialog/DialogResource.h"

namespace {

// Stores the element under the id and hands it out.
template <class T> int Store(Map<int, Ptr<T>>& map, int id, T* element, Ptr<T>* out) {
    map[id] = element;
    if (out)
        *out = element;
    return id;
}

// The prefix followed by the smallest number from 1 that no listed element of the map has as its name
// (case ignored).
template <class T>
String FreeDefaultName(const Map<int, Ptr<T>>& map, const DArray<int>& list, const char* prefix) {
    for (int n = 1;; ++n) {
        const String candidate(std::string(prefix) + std::to_string(n));
        bool taken = false;
        for (const int id : list) {
            const auto it = map.find(id);
            if (it != map.end() && it->second && it->second->mName.EqualsIgnoreCase(candidate.View())) {
                taken = true;
                break;
            }
        }
        if (!taken)
            return candidate;
    }
}

} // namespace

int DialogResource::CreateDialog(Ptr<DialogDialog>* out) {
    const int id = NextDialogID();
    return Store(mResDialogs, id, new DialogDialog(this, true), out);
}

int DialogResource::CreateBranch(Ptr<DialogBranch>* out, const String& name) {
    const int id = NextBranchID();
    auto* const branch = new DialogBranch(this, name);
    // A new branch's background chore goes on playing across jumps.
    branch->mPersistBGChore = true;
    return Store(mResBranches, id, branch, out);
}

int DialogResource::CreateItem(Ptr<DialogItem>* out, const String& name) {
    const int id = NextItemID();
    return Store(mResItems, id, new DialogItem(this, name), out);
}

int DialogResource::CreateExchange(Ptr<DialogExchange>* out) {
    const int id = NextExchangeID();
    return Store(mResExchanges, id, new DialogExchange(this), out);
}

int DialogResource::CreateLine(Ptr<DialogLine>* out) {
    const int id = NextLineID();
    return Store(mResLines, id, new DialogLine(this), out);
}

int DialogResource::CreateText(Ptr<DialogText>* out, const String& name) {
    const int id = NextTextID();
    return Store(mResTexts, id, new DialogText(this, name), out);
}

Ptr<DialogDialog> DialogResource::NewDialog() {
    const String name = FreeDefaultName(mResDialogs, mDialogs, "dialog ");
    Ptr<DialogDialog> dialog;
    mDialogs.PushBack(CreateDialog(&dialog));
    dialog->mName = name;
    return dialog;
}

Ptr<DialogItem> DialogResource::NewSoloItem() {
    Ptr<DialogItem> item;
    mSoloItems.PushBack(CreateItem(&item, FreeDefaultName(mResItems, mSoloItems, "item ")));
    return item;
}

Ptr<DialogText> DialogResource::NewText() {
    Ptr<DialogText> text;
    mTexts.PushBack(CreateText(&text, FreeDefaultName(mResTexts, mTexts, "text ")));
    return text;
}

// Each copy is stored before it copies its children, so their ids come after its own.
int DialogResource::AddDialogCopy(const DialogDialog& source, Ptr<DialogDialog>* out) {
    const int id = NextDialogID();
    auto* const copy = new DialogDialog(this, false);
    Store(mResDialogs, id, copy, out);
    copy->Assign(source);
    return id;
}

int DialogResource::AddBranchCopy(const DialogBranch& source, Ptr<DialogBranch>* out) {
    const int id = NextBranchID();
    auto* const copy = new DialogBranch(this);
    Store(mResBranches, id, copy, out);
    copy->Assign(source);
    return id;
}

int DialogResource::AddItemCopy(const DialogItem& source, Ptr<DialogItem>* out) {
    const int id = NextItemID();
    auto* const copy = new DialogItem(this);
    Store(mResItems, id, copy, out);
    copy->Assign(source);
    return id;
}

int DialogResource::AddExchangeCopy(const DialogExchange& source, Ptr<DialogExchange>* out) {
    const int id = NextExchangeID();
    auto* const copy = new DialogExchange(this);
    Store(mResExchanges, id, copy, out);
    copy->Assign(source);
    return id;
}

int DialogResource::AddLineCopy(const DialogLine& source, Ptr<DialogLine>* out) {
    const int id = NextLineID();
    auto* const copy = new DialogLine(this);
    Store(mResLines, id, copy, out);
    copy->Assign(source);
    return id;
}

int DialogResource::AddTextCopy(const DialogText& source, Ptr<DialogText>* out) {
    const int id = NextTextID();
    auto* const copy = new DialogText(this);
    Store(mResTexts, id, copy, out);
    copy->Assign(source);
    return id;
}
