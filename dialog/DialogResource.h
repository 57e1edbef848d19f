// DialogResource: the legacy dialog resource (".dlg"): every element in the map of its kind under a
// resource id, the top-level lists of dialogs, solo items and texts, id allocation, lookups, editing and
// the removals that keep the element graph whole.
#pragma once
#include <cstdint>
#include <functional>

#include "foundation/DArray.h"
#include "foundation/DCArray.h"
#include "foundation/Map.h"
#include "foundation/Ptr.h"
#include "foundation/Set.h"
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
struct CollectTypedArray;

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
    // The element stored under the id in the maps of dialogs, branches, items, exchanges, lines and
    // texts, in this order: the first hit; null when none holds it.
    DialogBase* GetObjectByID(int id) const;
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
    // RefreshStyleGuideRefs once, then every dialog and solo item asks its tree again without
    // propagating.
    void PropagateStyleChange();
    // Every container gives the children it lists its mUID as their parent uid.
    void SetChildParentIDs();
    // Every element that has a rule names it (after a read).
    void UpdateRuleNames();
    // Deletes every element, kind by kind in ascending key; counters, lists and the rest stay.
    void Clear();

    // ---- walks over every element (DialogResourceWalks.cpp). The maps are walked in the order dialogs,
    // branches, items, exchanges, lines, texts, each in ascending key; each element answers for itself
    // only (its children are elements of their own maps). No walk changes the maps or lists. Language
    // ids are those of proxies that name a line of the current database. ----
    // Appends each id not yet in `ids`, in order of first appearance; skipDisplayText leaves the
    // display texts of items, exchanges and texts out.
    void CollectLangResIDs(DArray<int>& ids, bool skipDisplayText) const;
    // Adds one per use of each id (a new id enters with 1).
    void AddLangResUsage(Map<int, int>& counts) const;
    // How many proxies of all six maps use the id.
    int CountLangResUsage(int id) const;
    // Every language proxy of every element that holds oldID holds newID instead.
    void ReplaceLangResID(int oldID, int newID);
    // Every proxy whose line exists in the current database keeps its text and forgets its id.
    void DetachLangResProxies();
    // Every line of the current database that an id of the resource names becomes shared; false
    // without a current database.
    bool MarkLangResShared() const;
    // The same over every ".dlg" the file system lists: ids into one list, counts into one map, or each
    // resource's own distinct ids under its name (replacing an earlier entry). A resource that cannot be
    // loaded is reported once per sweep and passed over.
    static void CollectProjectLangResIDs(DArray<int>& ids, bool skipDisplayText);
    static void AddProjectLangResUsage(Map<int, int>& counts);
    static void MapProjectLangResIDs(Map<String, DArray<int>>& idsByResource, bool skipDisplayText);
    // The names of the exchanges' chores (ascending exchange key), each once; empty names left out.
    void CollectChoreNames(Set<String>& names) const;
    // The voice file names of the lines the resource plays: the dialogs' branches (enter items, items,
    // exit items), then the solo items, each item's exchanges and their lines in order. The running
    // number starts at kVoiceNumberStart and grows by kVoiceNumberStep with every name found
    // (DialogLine::GetVoiceFileName); `prefix` is handed to the lines. The walk stops after
    // kMaxWalkedExchanges exchanges and lines together (only a damaged file reaches it; the running number
    // stays far from overflowing).
    static constexpr int kVoiceNumberStart = 10;
    static constexpr int kVoiceNumberStep = 10;
    static constexpr int kVoiceNumberDigits = 6;
    static constexpr int kMaxWalkedExchanges = 1 << 20;
    void CollectVoiceFileNames(DCArray<String>& names, const String& prefix) const;
    // Every item the resource plays: for each dialog of mDialogs, each of its branches, the branch's items
    // in run order (DialogBranch::ForEachItemInRunOrder, `list` its ItemList); then every solo item, with
    // null dialog and branch. An item listed twice is visited twice. The visitor answers false to stop
    // the walk: lists of a damaged file can name one child many times at every level, so that the paths
    // grow as the product of the lists' lengths, and a caller keeps its own budget. The walk itself stops
    // before the branch that takes it past kMaxWalkedItems branches and item slots together (lists that
    // repeat children with nothing to play, or ids of nothing, cost their steps too).
    static constexpr int kMaxWalkedItems = 1 << 20;
    using PlayedItemVisitor = std::function<bool(DialogItem& item, const DialogDialog* dialog,
                                                 const DialogBranch* branch, int list)>;
    void ForEachPlayedItem(const PlayedItemVisitor& visit) const;
    // Operation 28 on the resource's own members, then on every element through its own type.
    void CollectTyped(CollectTypedArray& request);
    // "tool_dialog.prop" in the "Preferences\" folder of the global location (slot 4), with the
    // dialog editor's default keys; made writable before and read-only after the write. False when it
    // could not be written.
    static bool WriteDefaultToolPrefs();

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
