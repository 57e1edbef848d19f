// Branches: their three item lists resolved through the resource, removal, copies and the stream's fold
// of older single enter and exit items.
#include "dialog/DialogBranch.h"

#include "chore/StyleGuide.h"
#include "dialog/DialogDefaults.h"
#include "dialog/DialogIdLists.h"
#include "dialog/DialogItem.h"
#include "dialog/DialogResource.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"

namespace {

Ptr<DialogItem> ItemAt(const DialogResource* resource, const DArray<int>& list, int index) {
    // Ids mean nothing without the resource, so every index then gives null. The loops that walk
    // items through this function test the pointer and pass over such ids.
    if (!resource || index < 0 || index >= list.GetSize())
        return nullptr;
    return resource->GetItem(list[index]);
}

// A single item id of an older file joins its list unless the list holds it; the id becomes 0.
void FoldSingleItem(int32_t& single, DArray<int>& list) {
    // A single id 7 turns the list 3, 5 into 3, 5, 7, and leaves the list 7, 3 as it is.
    if (single != 0 && !dialog_ids::Contains(list, int(single)))
        list.PushBack(single);
    // The single id is a serialized member. Left set, it would be written out again, and a later
    // read would put back an item that had since been taken out of the list.
    single = 0;
}

} // namespace

DialogBranch::DialogBranch(DialogResource* resource, const String& name) : DialogBase(resource), mName(name) {
    mDialogElemType = eElemBranch;
}

// The items belong to the resource and are not removed here; RemoveChildren has to run first if
// they are to go with the branch.
DialogBranch::~DialogBranch() = default;

Ptr<DialogItem> DialogBranch::GetItem(int index) const {
    return ItemAt(mpResource, mItems, index);
}

Ptr<DialogItem> DialogBranch::GetEnterItem(int index) const {
    return ItemAt(mpResource, mEnterItems, index);
}

Ptr<DialogItem> DialogBranch::GetExitItem(int index) const {
    return ItemAt(mpResource, mExitItems, index);
}

void DialogBranch::ForEachItemInRunOrder(const std::function<void(DialogItem&, ItemList)>& visit) const {
    // The live lists are walked and their size is read at each step, so a visitor should not edit
    // them: removing 5 from 4, 5, 6 during its visit moves 6 into the place just passed, and 6 is
    // never visited.
    for (const auto& [list, ids] : {std::pair{eEnterItems, &mEnterItems}, std::pair{eChoiceItems, &mItems},
                                    std::pair{eExitItems, &mExitItems}})
        for (int i = 0; i < ids->GetSize(); ++i)
            if (const Ptr<DialogItem> item = ItemAt(mpResource, *ids, i))
                visit(*item, list);
}

DArray<int>& DialogBranch::GetItemList(ItemList list) {
    // Any value other than the enter and exit kinds selects the choice items. The reference is to
    // the member itself, so changes through it edit the branch.
    return list == eEnterItems ? mEnterItems : list == eExitItems ? mExitItems : mItems;
}

Ptr<DialogItem> DialogBranch::AddNewItem(ItemList list) {
    if (!mpResource)
        return nullptr;
    const char* const prefix = list == eEnterItems ? "Enter " : list == eExitItems ? "Exit " : "item ";
    DArray<int>& ids = GetItemList(list);
    Ptr<DialogItem> item;
    // Only this list's names are compared, so items in different lists of the branch may share a
    // name.
    const String name = dialog_ids::FirstFreeName(mpResource->mResItems, ids, prefix);
    ids.PushBack(mpResource->CreateItem(&item, name));
    // The parent is recorded by the branch's mUID, while the list above holds the item's resource
    // id; the two numbers are not interchangeable.
    item->mParentUID = int32_t(mUID);
    return item;
}

bool DialogBranch::RemoveItemAt(ItemList list, int index) {
    DArray<int>& ids = GetItemList(list);
    if (index < 0 || index >= ids.GetSize())
        return false;
    // The id is read before the list shrinks, because the index then means the next item or none.
    // It leaves the list before the resource drops the item, so the branch does not list an item
    // that is already gone.
    const int id = ids[index];
    dialog_ids::RemoveAt(ids, index);
    if (mpResource)
        mpResource->RemoveResItem(id);
    return true;
}

bool DialogBranch::RemoveItem(const DialogItem* item) {
    // An id of 0 stands for no resource, no item or an item the resource does not hold, and makes
    // the search below find nothing.
    const int id = mpResource && item ? mpResource->GetItemID(item) : 0;
    for (const ItemList list : {eChoiceItems, eEnterItems, eExitItems})
        if (id != 0 && dialog_ids::Contains(GetItemList(list), id))
            return RemoveItemAt(list, dialog_ids::IndexOf(GetItemList(list), id));
    return false;
}

Ptr<DialogItem> DialogBranch::PasteItem(ItemList list, const DialogItem& source) {
    if (!mpResource)
        return nullptr;
    DArray<int>& ids = GetItemList(list);
    // The name is chosen before the copy is listed, otherwise the copy could clash with itself.
    // Pasting "Greet" beside "greet" therefore adds a number.
    const String name = dialog_ids::PasteName(source.mName, true, [this, &ids](const String& n) {
        return dialog_ids::ListHasName(mpResource->mResItems, ids, n);
    });
    Ptr<DialogItem> copy;
    ids.PushBack(mpResource->AddItemCopy(source, &copy));
    copy->mName = name;
    copy->mParentUID = int32_t(mUID);
    return copy;
}

bool DialogBranch::ContainsItem(int itemID) const {
    return dialog_ids::Contains(mItems, itemID) || dialog_ids::Contains(mEnterItems, itemID) ||
           dialog_ids::Contains(mExitItems, itemID);
}

Handle<PropertySet> DialogBranch::GetDefaultProps() {
    return FindDialogDefaults(kDefaultDialogBranchProps);
}

void DialogBranch::RemoveChildren() {
    for (DArray<int>* list : {&mItems, &mEnterItems, &mExitItems}) {
        int id = 0;
        // Each id leaves the list before its item is removed, and the loop ends when PopBack finds
        // the list empty. Without a resource the lists are still emptied.
        while (dialog_ids::PopBack(*list, id))
            if (mpResource)
                mpResource->RemoveResItem(id);
    }
}

void DialogBranch::VisitLangResIDs(LangResVisitor visit, void* context, bool skipDisplayText, bool recurse) {
    // A branch reports no language ids of its own, so without recursion there is nothing to visit.
    if (!recurse)
        return;
    for (const DArray<int>* list : {&mEnterItems, &mExitItems, &mItems})
        for (int i = 0; i < list->GetSize(); ++i)
            if (Ptr<DialogItem> item = ItemAt(mpResource, *list, i))
                item->VisitLangResIDs(visit, context, skipDisplayText, recurse);
}

void DialogBranch::RefreshStyleGuides(bool propagate) {
    DialogBase::RefreshStyleGuides(propagate);
    // The base call has already had the resource hand the guides down when propagate is set.
    // Passing false keeps the items from starting that again: a branch of ten items would
    // otherwise cause eleven rounds.
    for (const DArray<int>* list : {&mEnterItems, &mExitItems, &mItems})
        for (int i = 0; i < list->GetSize(); ++i)
            if (Ptr<DialogItem> item = ItemAt(mpResource, *list, i))
                item->RefreshStyleGuides(false);
}

void DialogBranch::PropagateStyleGuides(const Map<String, StyleGuideRef>& inherited) {
    // The branch's own reference wins over an inherited one of the same key. With its own "anna"
    // and inherited "anna" and "ben", the items receive the branch's "anna" and the inherited
    // "ben".
    const Map<String, StyleGuideRef> merged = MergeStyleGuides(inherited);
    for (const DArray<int>* list : {&mEnterItems, &mExitItems, &mItems})
        for (int i = 0; i < list->GetSize(); ++i)
            if (Ptr<DialogItem> item = ItemAt(mpResource, *list, i))
                item->PropagateStyleGuides(merged);
}

const String& DialogBranch::GetDisplayName(bool) {
    return mName;
}

bool DialogBranch::HasValidIDs() {
    bool valid = mUID != 0;
    for (const DArray<int>* list : {&mEnterItems, &mExitItems, &mItems})
        for (int i = 0; i < list->GetSize(); ++i)
            if (Ptr<DialogItem> item = ItemAt(mpResource, *list, i))
                valid = item->HasValidIDs() && valid;
    return valid;
}

bool DialogBranch::MoveChild(int childID, bool up) {
    if (!ContainsItem(childID) || !mpResource)
        return false;
    // Moving 5 up in 4, 5, 6 gives 5, 4, 6. Moving 4 up changes nothing, yet the answer is still
    // true, because it tells whether the child is listed and not whether it moved.
    for (DArray<int>* list : {&mItems, &mEnterItems, &mExitItems})
        if (dialog_ids::MoveOne(*list, dialog_ids::IndexOf(*list, childID), up))
            break;
    return true;
}

int DialogBranch::GetResourceID() {
    return mpResource ? mpResource->FindBranchID(this) : 0;
}

void DialogBranch::SetChildParentIDs() {
    for (const DArray<int>* list : {&mItems, &mEnterItems, &mExitItems})
        for (int i = 0; i < list->GetSize(); ++i)
            if (Ptr<DialogItem> item = ItemAt(mpResource, *list, i)) {
                // Items hold a copy of the branch's mUID, so this has to run again whenever that
                // number changes.
                item->mParentUID = int32_t(mUID);
                item->SetChildParentIDs();
            }
}

MetaClassDescription* DialogBranch::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DialogBranch>();
}

bool DialogBranch::Serialize(MetaStream& stream) {
    const bool ok = DefaultMetaOperation_Serialize(this, ::GetMetaClassDescription<DialogBranch>(), nullptr,
                                                   &stream) != eMetaOp_Fail;
    // The fold has to wait until the members are read, since the single ids and the lists both
    // come from the stream. Writing leaves the members untouched.
    if (stream.IsRead()) {
        FoldSingleItem(mEnterItemID, mEnterItems);
        FoldSingleItem(mExitItemID, mExitItems);
    }
    return ok && !stream.HasError();
}

void DialogBranch::Assign(const DialogBranch& source) {
    // The source has to be another branch, because this empties the lists before the source's
    // lists are read.
    RemoveChildren();
    CopyFrom(source);
    mName = source.mName;
    mEnterScript = source.mEnterScript;
    mExitScript = source.mExitScript;
    mPersistBGChore = source.mPersistBGChore;
    // Tested only now because CopyFrom may have just given this branch the source's resource. With
    // none even then, the copies would have no owner, so the lists stay empty.
    if (!mpResource)
        return;
    const DArray<int>* const from[] = {&source.mEnterItems, &source.mExitItems, &source.mItems};
    DArray<int>* const to[] = {&mEnterItems, &mExitItems, &mItems};
    for (int l = 0; l < 3; ++l)
        for (int i = 0; i < from[l]->GetSize(); ++i) {
            // The id is looked up in the source's resource, which may differ from this one. The
            // copy is listed under the id its new owner gives it: the source's 12 may become 40
            // here.
            const Ptr<DialogItem> item = ItemAt(source.mpResource, *from[l], i);
            if (!item)
                continue;
            Ptr<DialogItem> copy;
            to[l]->PushBack(mpResource->AddItemCopy(*item, &copy));
            // The copy belongs to this branch, whose mUID CopyFrom left unchanged.
            copy->mParentUID = int32_t(mUID);
        }
}
