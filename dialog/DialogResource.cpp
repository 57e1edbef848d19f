// The dialog resource's lookups by id, position, name, unique id and task id, its id allocation and its
// clearing.
#include "dialog/DialogResource.h"

#include "dialog/DialogBranch.h"
#include "dialog/DialogDialog.h"
#include "dialog/DialogExchange.h"
#include "dialog/DialogItem.h"
#include "dialog/DialogLine.h"

namespace {

// The search does not insert, so asking for an unknown id leaves the map as it was. A key stored
// with a null element gives the same answer as a missing key.
template <class T> Ptr<T> Lookup(const Map<int, Ptr<T>>& map, int id) {
    const auto it = map.find(id);
    return it == map.end() ? Ptr<T>() : it->second;
}

// Walks the values and compares addresses, so a copy with equal contents or the same mUID does not
// match. 0 can stand for "none" because NextFree hands out ids from 1 up.
template <class T> int KeyOf(const Map<int, Ptr<T>>& map, const T* element) {
    // Without this test a null argument would match an entry that holds null and answer that
    // entry's key.
    if (!element)
        return 0;
    for (const auto& [id, held] : map)
        if (held.get() == element)
            return id;
    return 0;
}

// A linear walk over the map. Null entries are skipped, and when several elements share a uid the
// lowest key wins.
template <class T> Ptr<T> ByUID(const Map<int, Ptr<T>>& map, uint32_t uid) {
    for (const auto& [id, held] : map)
        if (held && held->mUID == uid)
            return held;
    return nullptr;
}

template <class T> Ptr<T> ByTaskID(const Map<int, Ptr<T>>& map, uint32_t taskID) {
    for (const auto& [id, held] : map)
        if (held && held->mTaskID == taskID)
            return held;
    return nullptr;
}

// The index counts places in the list, not in the map: with the list {7, 3}, index 1 gives id 3
// and then the element under key 3.
template <class T> Ptr<T> At(const Map<int, Ptr<T>>& map, const DArray<int>& list, int index) {
    if (index < 0 || index >= list.GetSize())
        return nullptr;
    return Lookup(map, list[index]);
}

// The first listed element of that name; ids no map holds are passed over.
template <class T> Ptr<T> ByName(const Map<int, Ptr<T>>& map, const DArray<int>& list, const String& name) {
    // List order decides between equal names: if the list is {7, 3} and both elements match, 7 is
    // answered although 3 is the lower key.
    for (const int id : list) {
        Ptr<T> held = Lookup(map, id);
        if (held && held->mName.EqualsIgnoreCase(name.View()))
            return held;
    }
    return nullptr;
}

// From the counter, the first key the map lacks; the counter stays on it.
template <class T> int NextFree(const Map<int, Ptr<T>>& map, int32_t& counter) {
    // Keeps 0, which KeyOf answers for "none", and negative numbers from being handed out as ids.
    if (counter < 1)
        counter = 1;
    // With keys 1, 2 and 4 and the counter on 1, the loop steps to 2 and then 3, and answers 3.
    // The limit is tested before the addition, so the counter wraps to 1 instead of overflowing.
    while (map.find(counter) != map.end())
        counter = counter == DialogResource::kMaxID ? 1 : counter + 1;
    return counter;
}

// Deletes the elements directly, with no RemoveChildren: children sit in maps of their own and are
// deleted there. An element must therefore be stored under one key only, or it would be deleted
// twice. The pointers dangle until the map is cleared after the loop.
template <class T> void DeleteAll(Map<int, Ptr<T>>& map) {
    for (auto& [id, held] : map)
        delete held.get();
    map.clear();
}

} // namespace

// The maps' Ptrs do not own what they point to, so destroying the maps alone would leak every
// element.
DialogResource::~DialogResource() {
    Clear();
}

Ptr<DialogDialog> DialogResource::GetDialog(int id) const {
    return Lookup(mResDialogs, id);
}
Ptr<DialogBranch> DialogResource::GetBranch(int id) const {
    return Lookup(mResBranches, id);
}
Ptr<DialogItem> DialogResource::GetItem(int id) const {
    return Lookup(mResItems, id);
}
Ptr<DialogExchange> DialogResource::GetExchange(int id) const {
    return Lookup(mResExchanges, id);
}
Ptr<DialogLine> DialogResource::GetLine(int id) const {
    return Lookup(mResLines, id);
}
Ptr<DialogText> DialogResource::GetText(int id) const {
    return Lookup(mResTexts, id);
}

Ptr<DialogDialog> DialogResource::GetDialogAt(int index) const {
    return At(mResDialogs, mDialogs, index);
}
// The item map also holds the items of branches, so the position is taken from mSoloItems.
Ptr<DialogItem> DialogResource::GetSoloItemAt(int index) const {
    return At(mResItems, mSoloItems, index);
}
Ptr<DialogText> DialogResource::GetTextAt(int index) const {
    return At(mResTexts, mTexts, index);
}

Ptr<DialogDialog> DialogResource::FindDialog(const String& name) const {
    return ByName(mResDialogs, mDialogs, name);
}

// Has its own loop instead of using ByName because an unavailable match must not end the search: a
// later solo item of the same name can still be answered.
Ptr<DialogItem> DialogResource::FindSoloItem(const String& name, bool onlyAvailable) const {
    for (const int id : mSoloItems) {
        Ptr<DialogItem> item = Lookup(mResItems, id);
        if (item && item->mName.EqualsIgnoreCase(name.View()) && (!onlyAvailable || item->IsAvailable()))
            return item;
    }
    return nullptr;
}

Ptr<DialogText> DialogResource::FindTextByName(const String& name) const {
    return ByName(mResTexts, mTexts, name);
}

Ptr<DialogDialog> DialogResource::FindDialogByUID(uint32_t uid) const {
    return ByUID(mResDialogs, uid);
}
Ptr<DialogBranch> DialogResource::FindBranchByUID(uint32_t uid) const {
    return ByUID(mResBranches, uid);
}
// Searches the whole map, so it also finds items listed only by a branch, which FindSoloItem does
// not.
Ptr<DialogItem> DialogResource::FindItemByUID(uint32_t uid) const {
    return ByUID(mResItems, uid);
}
Ptr<DialogExchange> DialogResource::FindExchangeByUID(uint32_t uid) const {
    return ByUID(mResExchanges, uid);
}
Ptr<DialogLine> DialogResource::FindLineByUID(uint32_t uid) const {
    return ByUID(mResLines, uid);
}
Ptr<DialogText> DialogResource::FindTextByUID(uint32_t uid) const {
    return ByUID(mResTexts, uid);
}

// Each step walks a whole map, so a miss costs all six walks. The raw pointer outlives the local
// Ptr because the resource owns the element; it is valid until that element is removed.
DialogBase* DialogResource::FindElementByUID(uint32_t uid) const {
    if (Ptr<DialogDialog> found = FindDialogByUID(uid))
        return found.get();
    if (Ptr<DialogBranch> found = FindBranchByUID(uid))
        return found.get();
    if (Ptr<DialogItem> found = FindItemByUID(uid))
        return found.get();
    if (Ptr<DialogExchange> found = FindExchangeByUID(uid))
        return found.get();
    if (Ptr<DialogLine> found = FindLineByUID(uid))
        return found.get();
    return FindTextByUID(uid).get();
}

Ptr<DialogDialog> DialogResource::FindDialogByTaskID(uint32_t taskID) const {
    return ByTaskID(mResDialogs, taskID);
}
Ptr<DialogItem> DialogResource::FindItemByTaskID(uint32_t taskID) const {
    return ByTaskID(mResItems, taskID);
}

int DialogResource::GetDialogID(const DialogDialog* dialog) const {
    return KeyOf(mResDialogs, dialog);
}
int DialogResource::FindBranchID(const DialogBranch* branch) const {
    return KeyOf(mResBranches, branch);
}
int DialogResource::GetItemID(const DialogItem* item) const {
    return KeyOf(mResItems, item);
}
int DialogResource::GetExchangeID(const DialogExchange* exchange) const {
    return KeyOf(mResExchanges, exchange);
}
int DialogResource::GetLineID(const DialogLine* line) const {
    return KeyOf(mResLines, line);
}
int DialogResource::GetTextID(const DialogText* text) const {
    return KeyOf(mResTexts, text);
}

// Each kind has its own counter and map, so a dialog and an item can both have id 5; an id means
// something only together with its kind.
int DialogResource::NextDialogID() {
    return NextFree(mResDialogs, miNextDialogID);
}
int DialogResource::NextBranchID() {
    return NextFree(mResBranches, miNextBranchID);
}
int DialogResource::NextItemID() {
    return NextFree(mResItems, miNextItemID);
}
int DialogResource::NextExchangeID() {
    return NextFree(mResExchanges, miNextExchangeID);
}
int DialogResource::NextLineID() {
    return NextFree(mResLines, miNextLineID);
}
int DialogResource::NextTextID() {
    return NextFree(mResTexts, miNextTextID);
}

// No map is consulted here, so after a wrap numbers handed out earlier come round again. The
// counter holds the last answer, and testing for kMaxID first avoids signed overflow.
int DialogResource::NextChoreID() {
    miNextChoreID = miNextChoreID == kMaxID ? 1 : miNextChoreID + 1;
    return miNextChoreID;
}

// The top-level lists still name the old ids afterwards. Lookups through them answer null until an
// element is stored under such an id again.
void DialogResource::Clear() {
    DeleteAll(mResDialogs);
    DeleteAll(mResBranches);
    DeleteAll(mResItems);
    DeleteAll(mResExchanges);
    DeleteAll(mResLines);
    DeleteAll(mResTexts);
}
