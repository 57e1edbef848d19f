// The dialog resource's editing interface: new elements under fresh ids and default names, deep copies
// of elements (from this resource or another), pastes, reordering and removal by name or unique id.
#include <string>

#include "app/GameEngine.h"
#include "dialog/DialogBranch.h"
#include "dialog/DialogDialog.h"
#include "dialog/DialogExchange.h"
#include "dialog/DialogIdLists.h"
#include "dialog/DialogItem.h"
#include "dialog/DialogLine.h"
#include "dialog/DialogResource.h"
#include "dialog/DialogToolPrefs.h"
#include "object/PropertySet.h"

namespace {

// Stores the element under the id and hands it out.
template <class T> int Store(Map<int, Ptr<T>>& map, int id, T* element, Ptr<T>* out) {
    // The id has to be unused, because the assignment replaces whatever the slot held without
    // looking at it. The Create and Add functions take theirs from the matching Next function just
    // before.
    map[id] = element;
    // A caller that needs only the id passes null here.
    if (out)
        *out = element;
    return id;
}

} // namespace

// The dialog goes into the element map only. Until its id is also in mDialogs, as NewDialog
// arranges, walks that start from the ordered list do not reach it. The other Create functions
// likewise leave the listing to their caller.
int DialogResource::CreateDialog(Ptr<DialogDialog>* out) {
    const int id = NextDialogID();
    return Store(mResDialogs, id, new DialogDialog(this, true), out);
}

int DialogResource::CreateBranch(Ptr<DialogBranch>* out, const String& name) {
    const int id = NextBranchID();
    auto* const branch = new DialogBranch(this, name);
    // A new branch's background chore goes on playing across jumps unless the preferences say otherwise.
    branch->mPersistBGChore = true;
    // Without a preference set, the true assigned above stands. The preference is applied before
    // Store, so the map and the caller receive a finished branch.
    if (PropertySet* const prefs = GameEngine::GetPreferences())
        prefs->GetKeyValue(Symbol("Default Branch Background Chore Persist Across Jumps"),
                           branch->mPersistBGChore);
    return Store(mResBranches, id, branch, out);
}

int DialogResource::CreateItem(Ptr<DialogItem>* out, const String& name) {
    const int id = NextItemID();
    auto* const item = new DialogItem(this, name);
    // The preference holds the mode as the enumeration or as its value.
    if (PropertySet* const prefs = GameEngine::GetPreferences()) {
        const Symbol key("Default Item Playback Mode");
        // The key is read as the whole enumeration first, and only if that call returns false is
        // it read again into the bare value inside it. With no preference set, the constructor's
        // mode stays.
        if (!prefs->GetKeyValue(key, item->mPlaybackMode))
            prefs->GetKeyValue(key, item->mPlaybackMode.mVal);
    }
    return Store(mResItems, id, item, out);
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
    // The free name is looked for before the dialog exists, so the new element cannot take part in
    // the search. It is assigned afterwards because CreateDialog, unlike CreateItem and
    // CreateText, takes no name.
    const String name = dialog_ids::FirstFreeName(mResDialogs, mDialogs, "dialog ");
    Ptr<DialogDialog> dialog;
    mDialogs.PushBack(CreateDialog(&dialog));
    dialog->mName = name;
    return dialog;
}

Ptr<DialogItem> DialogResource::NewSoloItem() {
    Ptr<DialogItem> item;
    // The name is an argument of CreateItem, so it is settled before the item enters mResItems.
    // The new id goes to the end of the solo list, which is what sets this item apart from one
    // made for a branch.
    mSoloItems.PushBack(CreateItem(&item, dialog_ids::FirstFreeName(mResItems, mSoloItems, "item ")));
    return item;
}

Ptr<DialogText> DialogResource::NewText() {
    Ptr<DialogText> text;
    mTexts.PushBack(CreateText(&text, dialog_ids::FirstFreeName(mResTexts, mTexts, "text ")));
    return text;
}

// Each copy is stored before it copies its children, so their ids come after its own.
int DialogResource::AddDialogCopy(const DialogDialog& source, Ptr<DialogDialog>* out) {
    const int id = NextDialogID();
    auto* const copy = new DialogDialog(this, false);
    Store(mResDialogs, id, copy, out);
    // The source may belong to this same resource: it refers to the element itself and not to a
    // map slot, so storing the copy above does not disturb it. Assign comes last, when the copy
    // already has its id and its place in the map.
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
    // As with every Add function here, the copy is in the map but in no ordered list.
    // PasteSoloItem lists it, and any other caller has to put the returned id where it belongs.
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

namespace {

// Answers true when there are no preferences, which is also the value WriteDefaultToolPrefs stores
// for both postfix keys.
bool PostfixPreference(const char* key) {
    bool postfix = true;
    if (PropertySet* const prefs = GameEngine::GetPreferences())
        prefs->GetKeyValue(Symbol(key), postfix);
    return postfix;
}

// Swaps the listed key with its neighbour.
bool MoveListed(DArray<int>& list, int key, bool up) {
    // A key of 0 stands for no element and gives false before the list is searched. Only the order
    // of the ids changes; the element maps are not touched.
    return key != 0 && dialog_ids::MoveOne(list, dialog_ids::IndexOf(list, key), up);
}

} // namespace

Ptr<DialogDialog> DialogResource::PasteDialog(const DialogDialog& source) {
    // The name is worked out before the copy is made, so the copy cannot count as a holder of the
    // name being tested. The callback answers true for a name already taken. Dialogs pass a fixed
    // true where items and texts ask the preferences.
    const String name = dialog_ids::PasteName(source.mName, true,
                                              [this](const String& n) { return FindDialog(n) != nullptr; });
    Ptr<DialogDialog> copy;
    mDialogs.PushBack(AddDialogCopy(source, &copy));
    // This replaces whatever name Assign left on the copy, so it has to follow AddDialogCopy.
    copy->mName = name;
    return copy;
}

Ptr<DialogItem> DialogResource::PasteSoloItem(const DialogItem& source) {
    // Only FindSoloItem decides whether a name is taken.
    const String name =
        dialog_ids::PasteName(source.mName, PostfixPreference(kToolPrefPostfixSoloItems),
                              [this](const String& n) { return FindSoloItem(n, false) != nullptr; });
    Ptr<DialogItem> copy;
    mSoloItems.PushBack(AddItemCopy(source, &copy));
    copy->mName = name;
    return copy;
}

Ptr<DialogText> DialogResource::PasteText(const DialogText& source) {
    const String name =
        dialog_ids::PasteName(source.mName, PostfixPreference(kToolPrefPostfixTextItems),
                              [this](const String& n) { return FindTextByName(n) != nullptr; });
    Ptr<DialogText> copy;
    mTexts.PushBack(AddTextCopy(source, &copy));
    copy->mName = name;
    return copy;
}

bool DialogResource::MoveDialog(const DialogDialog* dialog, bool up) {
    // The lists hold ids, so the pointer is first turned into its map id. A false result means the
    // order was left alone.
    return MoveListed(mDialogs, GetDialogID(dialog), up);
}

bool DialogResource::MoveSoloItem(const DialogItem* item, bool up) {
    return MoveListed(mSoloItems, GetItemID(item), up);
}

bool DialogResource::MoveText(const DialogText* text, bool up) {
    return MoveListed(mTexts, GetTextID(text), up);
}

// The kinds are tried in turn, and the first that knows the unique id decides the result. If that
// element cannot move, its false is returned and the later kinds are not asked.
bool DialogResource::MoveTopLevelElement(uint32_t uid, bool up) {
    if (Ptr<DialogDialog> dialog = FindDialogByUID(uid))
        return MoveDialog(dialog.get(), up);
    if (Ptr<DialogItem> item = FindItemByUID(uid))
        return MoveSoloItem(item.get(), up);
    if (Ptr<DialogText> text = FindTextByUID(uid))
        return MoveText(text.get(), up);
    return false;
}

// One call removes at most one dialog, even if several share the name. An unknown name does
// nothing, and the caller is not told.
void DialogResource::RemoveDialogByName(const String& name) {
    if (Ptr<DialogDialog> dialog = FindDialog(name))
        RemoveResDialog(GetDialogID(dialog.get()));
}

void DialogResource::RemoveDialogByUID(uint32_t uid) {
    // A unique id is not a map key, so the element is found first and its map id then looked up
    // for the removal.
    if (Ptr<DialogDialog> dialog = FindDialogByUID(uid))
        RemoveResDialog(GetDialogID(dialog.get()));
}

void DialogResource::RemoveSoloItemByName(const String& name) {
    if (Ptr<DialogItem> item = FindSoloItem(name, false))
        RemoveResItem(GetItemID(item.get()));
}

void DialogResource::RemoveSoloItemByUID(uint32_t uid) {
    if (Ptr<DialogItem> item = FindItemByUID(uid))
        RemoveResItem(GetItemID(item.get()));
}

void DialogResource::RemoveTextByName(const String& name) {
    if (Ptr<DialogText> text = FindTextByName(name))
        RemoveResText(GetTextID(text.get()));
}
