// DialogResource: the legacy dialog resource (".dlg"): every element in the map of its kind under a
// resource id, the top-level lists of dialogs, solo items and texts, id allocation, lookups, editing and
// the removals that keep the element graph whole.
#pragma once
#include <cstdint>

#include "foundation/DArray.h"
#include "foundation/Map.h"
#include "foundation/Ptr.h"
#include "foundation/String.h"
#include "object/MetaClassGetter.h"

class DialogBase;
class DialogBranch;
class DialogDialog;
class DialogExchange;
class DialogItem;
class DialogLine;
class DialogText;
class MetaStream;

// The resource owns its elements; the Ptrs of its maps count nothing, so a Ptr taken from it dangles
// once that element is removed (DialogBase.h). Lists and child lists may name ids that no map holds (a
// damaged file): every walk passes over them. Main thread only.
class DialogResource {
public:
    static constexpr const char* kExtension = "dlg";
    // Console channel of the legacy dialog system.
    static constexpr const char* kChannel = "Dialog System";
    // Ids run from 1 to this and wrap to 1.
    static constexpr int32_t kMaxID = 2147483647;

    DialogResource() = default;
    DialogResource(const DialogResource&) = delete;
    DialogResource& operator=(const DialogResource&) = delete;
    ~DialogResource();

    // ---- lookup by id: the element under that key, null when none ----
    Ptr<DialogDialog> GetDialog(int id) const;
    Ptr<DialogBranch> GetBranch(int id) const;
    Ptr<DialogItem> GetItem(int id) const;
    Ptr<DialogExchange> GetExchange(int id) const;
    Ptr<DialogLine> GetLine(int id) const;
    Ptr<DialogText> GetText(int id) const;

    // ---- lookup by position in the top-level lists: null out of range or for a missing id ----
    Ptr<DialogDialog> GetDialogAt(int index) const;
    Ptr<DialogItem> GetSoloItemAt(int index) const;
    Ptr<DialogText> GetTextAt(int index) const;

    // ---- lookup by name (top-level lists only, list order, case ignored) ----
    Ptr<DialogDialog> FindDialog(const String& name) const;
    // With onlyAvailable, only an item whose IsAvailable holds.
    Ptr<DialogItem> FindSoloItem(const String& name, bool onlyAvailable) const;
    Ptr<DialogText> FindTextByName(const String& name) const;

    // ---- lookup by unique id (ascending key) ----
    Ptr<DialogDialog> FindDialogByUID(uint32_t uid) const;
    Ptr<DialogBranch> FindBranchByUID(uint32_t uid) const;
    Ptr<DialogItem> FindItemByUID(uint32_t uid) const;
    Ptr<DialogExchange> FindExchangeByUID(uint32_t uid) const;
    Ptr<DialogLine> FindLineByUID(uint32_t uid) const;
    Ptr<DialogText> FindTextByUID(uint32_t uid) const;
    // Dialogs, branches, items, exchanges, lines, texts: the first hit.
    DialogBase* FindElementByUID(uint32_t uid) const;
    Ptr<DialogDialog> FindDialogByTaskID(uint32_t taskID) const;
    Ptr<DialogItem> FindItemByTaskID(uint32_t taskID) const;

    // ---- the key that holds this very object, 0 when none ----
    int GetDialogID(const DialogDialog* dialog) const;
    int FindBranchID(const DialogBranch* branch) const;
    int GetItemID(const DialogItem* item) const;
    int GetExchangeID(const DialogExchange* exchange) const;
    int GetLineID(const DialogLine* line) const;
    int GetTextID(const DialogText* text) const;

    // ---- id allocation: from the kind's counter, the first key its map does not hold (wrapping from
    // kMaxID to 1); the counter stays on the answer, so two calls without a store between answer the
    // same id ----
    int NextDialogID();
    int NextBranchID();
    int NextItemID();
    int NextExchangeID();
    int NextLineID();
    int NextTextID();
    // Advances first: a new resource answers 2.
    int NextChoreID();

    // ---- creation (DialogResourceEdit.cpp): stores the element, answers its id; no list changes ----
    // A dialog comes with one branch named "START".
    int CreateDialog(Ptr<DialogDialog>* out = nullptr);
    int CreateBranch(Ptr<DialogBranch>* out = nullptr, const String& name = String());
    int CreateItem(Ptr<DialogItem>* out = nullptr, const String& name = String());
    int CreateExchange(Ptr<DialogExchange>* out = nullptr);
    int CreateLine(Ptr<DialogLine>* out = nullptr);
    int CreateText(Ptr<DialogText>* out = nullptr, const String& name = String());
    // Top-level elements under the first free default name ("dialog 1", "item 1", "text 1"...), listed.
    Ptr<DialogDialog> NewDialog();
    Ptr<DialogItem> NewSoloItem();
    Ptr<DialogText> NewText();

    // ---- deep copies (the source may belong to another resource); no list changes ----
    int AddDialogCopy(const DialogDialog& source, Ptr<DialogDialog>* out = nullptr);
    int AddBranchCopy(const DialogBranch& source, Ptr<DialogBranch>* out = nullptr);
    int AddItemCopy(const DialogItem& source, Ptr<DialogItem>* out = nullptr);
    int AddExchangeCopy(const DialogExchange& source, Ptr<DialogExchange>* out = nullptr);
    int AddLineCopy(const DialogLine& source, Ptr<DialogLine>* out = nullptr);
    int AddTextCopy(const DialogText& source, Ptr<DialogText>* out = nullptr);

    // Copies listed at the end of their top-level list. A pasted dialog whose name is taken gets the
    // name followed by the first free number from 1; solo items and texts do so only while the
    // preference "Dialog - Postfix Solo Items" / "Dialog - Postfix Text Items" is true (or missing).
    Ptr<DialogDialog> PasteDialog(const DialogDialog& source);
    Ptr<DialogItem> PasteSoloItem(const DialogItem& source);
    Ptr<DialogText> PasteText(const DialogText& source);

    // ---- reordering: swap with the neighbour before (up) or after; false, changing nothing, for an
    // element not held or not listed, or at the end of its list ----
    bool MoveDialog(const DialogDialog* dialog, bool up);
    bool MoveSoloItem(const DialogItem* item, bool up);
    bool MoveText(const DialogText* text, bool up);
    // The dialog, else the item, else the text of that unique id.
    bool MoveTopLevelElement(uint32_t uid, bool up);

    // ---- removal by name or unique id; nothing when not found ----
    void RemoveDialogByName(const String& name);
    void RemoveDialogByUID(uint32_t uid);
    void RemoveSoloItemByName(const String& name);
    void RemoveSoloItemByUID(uint32_t uid);
    void RemoveTextByName(const String& name);

    // ---- single-element removal (DialogResourceCheck.cpp): erases the entry, removes the children,
    // deletes the element; a dialog, solo item or text also leaves its list. An id the map does not hold
    // (a child shared or listed twice) is passed over ----
    void RemoveResDialog(int id);
    void RemoveResBranch(int id);
    void RemoveResItem(int id);
    void RemoveResExchange(int id);
    void RemoveResLine(int id);
    void RemoveResText(int id);
    // Removes every element that nothing references, kind by kind (dialogs first), with a console line
    // each. Run before every write and after every read: data loss by design, stored files and tools
    // rely on it.
    void RemoveUnreferenced();
    // One console line when lists name ids that no map holds (a damaged file); walks pass over them.
    void ReportMissingIDs() const;
    // Every dialog and solo item hands its style guide references down its tree.
    void RefreshStyleGuideRefs();
    // Every container gives the children it lists its mUID as their parent uid.
    void SetChildParentIDs();
    // Every element that has a rule names it (after a read).
    void UpdateRuleNames();
    // Deletes every element, kind by kind in ascending key; counters, lists and the rest stay.
    void Clear();

    // Operation 20 (DialogResourceStream.cpp), both directions. Writing runs RemoveUnreferenced first and
    // strips the conditions and actions of every line's rule (lines never keep rules in a file). Reading
    // into a new resource: the members, six counts, then per kind its keys and its elements; then the
    // pass, the parent uids and the rule names. The resource takes the stream's file name. A damaged
    // stream fails the read and leaves the resource without elements.
    bool Serialize(MetaStream& stream);

    Map<int, Ptr<DialogDialog>> mResDialogs;
    Map<int, Ptr<DialogBranch>> mResBranches;
    Map<int, Ptr<DialogItem>> mResItems;
    Map<int, Ptr<DialogExchange>> mResExchanges;
    Map<int, Ptr<DialogLine>> mResLines;
    Map<int, Ptr<DialogText>> mResTexts;
    int32_t miNextDialogID = 1;
    int32_t miNextBranchID = 1;
    int32_t miNextItemID = 1;
    int32_t miNextExchangeID = 1;
    int32_t miNextLineID = 1;
    int32_t miNextTextID = 1;
    int32_t miNextChoreID = 1;
    // The name under which the object cache holds the resource (its file name).
    String mName;
    uint32_t mTaskID = 0;
    int32_t mProjectID = -1;
    String mResourcePath;
    DArray<int> mDialogs;
    DArray<int> mSoloItems;
    DArray<int> mTexts;
};

// "class DialogResource" (extension "dlg"): the counters, the three lists, mProjectID, mResourcePath and
// mTaskID as members; operations 16 (nothing), 20 (Serialize above) and 22 (the cache's name becomes
// mName).
template <> MetaClassDescription* GetMetaClassDescription<DialogResource>();
