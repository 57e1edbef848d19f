// DialogBranch: a named stage of a legacy dialog with its choice items and the items played on entering
// and on leaving it.
#pragma once
#include <cstdint>
#include <functional>

#include "dialog/DialogBase.h"
#include "foundation/Ptr.h"

class DialogItem;

class DialogBranch : public DialogBase {
public:
    explicit DialogBranch(DialogResource* resource = nullptr, const String& name = String());
    ~DialogBranch() override;

    // The item of the index-th id of the list; null out of range or for an id the resource lacks.
    Ptr<DialogItem> GetItem(int index) const;
    Ptr<DialogItem> GetEnterItem(int index) const;
    Ptr<DialogItem> GetExitItem(int index) const;
    // Whether the id is in mItems, mEnterItems or mExitItems.
    bool ContainsItem(int itemID) const;

    // Editing for the authoring tools: the three lists by kind.
    enum ItemList { eChoiceItems, eEnterItems, eExitItems };
    DArray<int>& GetItemList(ItemList list);
    // Every item in the order a run of the branch meets them: the enter items, the choice items, then the
    // exit items, each list in order (ids the resource lacks passed over), with the list it comes from.
    void ForEachItemInRunOrder(const std::function<void(DialogItem& item, ItemList list)>& visit) const;
    // A new item of the resource, listed last, named "item ", "Enter " or "Exit " by its list and the first
    // free number of that list (case ignored); null without a resource.
    Ptr<DialogItem> AddNewItem(ItemList list);
    // Takes the index-th item out of the list and the resource; false out of range.
    bool RemoveItemAt(ItemList list, int index);
    // The same for the item wherever the branch lists it; false for an item it does not list.
    bool RemoveItem(const DialogItem* item);
    // A deep copy of the item (of any resource) listed last in the list, under its own name, or, when an
    // item of that list has the name (case ignored), the name followed by the first free number from 1;
    // null without a resource.
    Ptr<DialogItem> PasteItem(ItemList list, const DialogItem& source);

    Handle<PropertySet> GetDefaultProps() override;
    void RefreshStyleGuides(bool propagate) override;
    void PropagateStyleGuides(const Map<String, StyleGuideRef>& inherited) override;
    void VisitLangResIDs(LangResVisitor visit, void* context, bool skipDisplayText, bool recurse) override;
    // mItems, then mEnterItems, then mExitItems, each last first, leave the resource.
    void RemoveChildren() override;
    // mName, whatever refresh says.
    const String& GetDisplayName(bool refresh) override;
    bool HasValidIDs() override;
    // In mItems, then mEnterItems, then mExitItems: the first list where both places exist.
    bool MoveChild(int childID, bool up) override;
    int GetResourceID() override;
    void SetChildParentIDs() override;
    MetaClassDescription* GetMetaClassDescription() override;

    // Operation 20: the members; a read folds the single enter and exit item ids of older files into
    // their lists (unless already there) and zeroes them.
    bool Serialize(MetaStream& stream);
    // Its own items go; the source's base state, name, scripts and persistence come, and every item of
    // the three lists is copied deeply into this branch's resource under a new id.
    void Assign(const DialogBranch& source);

    String mName;
    DArray<int> mItems;
    DArray<int> mEnterItems;
    DArray<int> mExitItems;
    int32_t mEnterItemID = 0;
    int32_t mExitItemID = 0;
    String mEnterScript;
    String mExitScript;
    bool mPersistBGChore = false;
};

// "class DialogBranch": Baseclass_DialogBase, mName, mItems, mEnterItemID, mExitItemID, mEnterItems,
// mExitItems, mEnterScript, mExitScript, mPersistBGChore; operations 4, 20 (Serialize above) and 28.
template <> MetaClassDescription* GetMetaClassDescription<DialogBranch>();
