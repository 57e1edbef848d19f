// The dialog resource's walks over all its elements, or over every dialog resource of the game's data:
// language ids and their use, proxies, chores, voice file names, typed collection, style changes, and
// the dialog editor's default preference file.
#include <unordered_set>

#include "dialog/DialogBranch.h"
#include "dialog/DialogDialog.h"
#include "dialog/DialogExchange.h"
#include "dialog/DialogItem.h"
#include "dialog/DialogLine.h"
#include "dialog/DialogResource.h"
#include "dialog/DialogToolPrefs.h"
#include "filesys/FileSysBase.h"
#include "foundation/Console.h"
#include "lang/LanguageDatabase.h"
#include "object/Handle.h"
#include "object/MetaOperation.h"
#include "object/MetaOperationData.h"
#include "object/ModulePropertyFile.h"
#include "object/PropertySet.h"

namespace {

// Every element of the six maps, in the order the walks share.
template <class Visit> void ForEachElement(const DialogResource& r, Visit visit) {
    // The six maps hold different element types, so the lambda is generic and hands each element
    // on as a DialogBase. Empty slots are skipped. A visitor may change elements but must not add
    // or remove any, since the maps are being iterated.
    const auto each = [&visit](const auto& map) {
        for (const auto& [id, element] : map)
            if (element)
                visit(static_cast<DialogBase&>(*element));
    };
    // The walk is flat: children are reached through their own map and not through their parent.
    // This order also decides the order in which CollectLangResIDs reports ids.
    each(r.mResDialogs);
    each(r.mResBranches);
    each(r.mResItems);
    each(r.mResExchanges);
    each(r.mResLines);
    each(r.mResTexts);
}

// Operation 28 of the element's own type over the element alone (children are elements of their maps).
void CollectFromElement(DialogBase& element, CollectTypedArray& request) {
    RunMetaOperation(element.GetMetaObject(), element.GetMetaClassDescription(), nullptr,
                     eMetaOp_CollectTyped, &request);
}

// Every language proxy inside every element.
template <class Visit> void ForEachLangResProxy(DialogResource& r, Visit visit) {
    // The proxies are all gathered before the first one is visited, so a visitor can change them
    // without affecting the search. The cast below is valid because the request asks for this one
    // type. The array holds pointers into the elements, which must stay alive until the loop ends.
    CollectTypedArray request(GetMetaClassDescription<LanguageResourceProxy>());
    ForEachElement(r, [&request](DialogBase& element) { CollectFromElement(element, request); });
    if (!request.mpArray)
        return;
    for (int32_t i = 0; i < request.mpArray->mCount; ++i)
        visit(*static_cast<LanguageResourceProxy*>(request.mpArray->mpItems[i]));
}

// Appends the ids of `found` that `ids` does not hold yet, in their order.
void AppendNew(DArray<int>& ids, const DArray<int>& found) {
    // The set starts with the ids already held and grows with each one added, so repeats within
    // found are dropped too. With ids {5, 8} and found {8, 3, 5, 3}, the result is {5, 8, 3}.
    std::unordered_set<int> held(ids.begin(), ids.end());
    for (const int id : found)
        if (held.insert(id).second)
            ids.PushBack(id);
}

// Every ".dlg" the file system lists, in ascending name order, loaded through the object cache; one
// console line for each that cannot be had.
template <class Visit> void ForEachProjectResource(Visit visit) {
    FileSysBase* const fs = FileSysBase::Get();
    if (!fs)
        return;
    FileNameSet names;
    fs->GetFiles(names, String("*.*"));
    for (const String& name : names) {
        // The listing above asks for every file, so the extension is tested here, without regard
        // to case.
        if (!name.GetExtension().EqualsIgnoreCase(DialogResource::kExtension))
            continue;
        // The handle lasts for one turn of the loop, so a visitor should copy what it needs and
        // not keep the reference.
        Handle<DialogResource> handle(name);
        DialogResource* const resource = handle.GetObject();
        if (!resource) {
            ConsoleLine(eConsoleError, DialogResource::kChannel) << "Cannot load dialog resource " << name;
            continue;
        }
        visit(name, *resource);
    }
}

// False once the walk has used up its budget of exchanges and lines.
bool VisitItemVoices(const DialogItem& item, int& number, int& walked, DCArray<String>& names,
                     const String& prefix) {
    for (int e = 0; e < item.mExchanges.GetSize(); ++e) {
        // The step is counted before the exchange is looked up, so empty slots cost one as well.
        // An exchange with 3 lines costs 4 steps. The count runs on across items because the
        // caller owns it.
        if (++walked > DialogResource::kMaxWalkedExchanges)
            return false;
        const Ptr<DialogExchange> exchange = item.GetExchange(e);
        if (!exchange)
            continue;
        for (int l = 0, n = exchange->GetNumLines(); l < n; ++l) {
            if (++walked > DialogResource::kMaxWalkedExchanges)
                return false;
            const Ptr<DialogLine> line = exchange->GetLine(l);
            if (!line)
                continue;
            const String name = line->GetVoiceFileName(number, DialogResource::kVoiceNumberDigits, prefix);
            // A line without a voice file name uses up no number: the next named line gets the
            // number this one was offered.
            if (name.empty())
                continue;
            names.PushBack(name);
            number += DialogResource::kVoiceNumberStep;
        }
    }
    return true;
}

} // namespace

DialogBase* DialogResource::GetObjectByID(int id) const {
    DialogBase* found = nullptr;
    const auto look = [&found, id](const auto& map) {
        // Once an element is found the remaining maps are not searched, so if two kinds shared an
        // id, the earlier map in the order below would win.
        if (found)
            return;
        if (const auto it = map.find(id); it != map.end() && it->second)
            found = it->second.get();
    };
    look(mResDialogs);
    look(mResBranches);
    look(mResItems);
    look(mResExchanges);
    look(mResLines);
    look(mResTexts);
    return found;
}

void DialogResource::CollectLangResIDs(DArray<int>& ids, bool skipDisplayText) const {
    DArray<int> found;
    ForEachElement(*this, [&found, skipDisplayText](DialogBase& e) {
        e.CollectLangResIDs(found, skipDisplayText, false);
    });
    // Merging through a local list keeps what the caller already had in ids, which lets
    // CollectProjectLangResIDs gather distinct ids over many resources with one array.
    AppendNew(ids, found);
}

void DialogResource::AddLangResUsage(Map<int, int>& counts) const {
    // The caller's map is not cleared, so AddProjectLangResUsage can pass the same one to every
    // resource and get totals.
    ForEachElement(*this, [&counts](DialogBase& e) { e.CountLangResIDs(counts, false, false); });
}

int DialogResource::CountLangResUsage(int id) const {
    // Each call walks the whole resource to answer for one id. To ask about many ids, call
    // AddLangResUsage once and read its map.
    Map<int, int> counts;
    AddLangResUsage(counts);
    const auto it = counts.find(id);
    return it == counts.end() ? 0 : it->second;
}

void DialogResource::ReplaceLangResID(int oldID, int newID) {
    ForEachLangResProxy(*this, [oldID, newID](LanguageResourceProxy& proxy) {
        // Only proxies inside this resource's elements are redirected; the language database is
        // not touched.
        if (proxy.mLangID == oldID)
            proxy.mLangID = newID;
    });
}

void DialogResource::DetachLangResProxies() {
    ForEachLangResProxy(*this, [](LanguageResourceProxy& proxy) { proxy.Detach(); });
}

bool DialogResource::MarkLangResShared() const {
    LanguageDatabase* const database = LanguageDatabase::GetCurrent().GetObject();
    if (!database)
        return false;
    DArray<int> ids;
    CollectLangResIDs(ids, false);
    // An id the database does not know is passed over, and the result is still true. False means
    // only that there was no current database.
    for (const int id : ids)
        if (const Ptr<LanguageResource> line = database->FindResource(id))
            line->SetShared(true);
    return true;
}

void DialogResource::CollectProjectLangResIDs(DArray<int>& ids, bool skipDisplayText) {
    ForEachProjectResource([&ids, skipDisplayText](const String&, DialogResource& r) {
        r.CollectLangResIDs(ids, skipDisplayText);
    });
}

void DialogResource::AddProjectLangResUsage(Map<int, int>& counts) {
    ForEachProjectResource([&counts](const String&, DialogResource& r) { r.AddLangResUsage(counts); });
}

void DialogResource::MapProjectLangResIDs(Map<String, DArray<int>>& idsByResource, bool skipDisplayText) {
    ForEachProjectResource([&idsByResource, skipDisplayText](const String& name, DialogResource& r) {
        // The list is fresh for each resource, so an id used by two resources appears under both
        // names. A resource without ids still gets an entry, and an entry already under that name
        // is replaced.
        DArray<int> ids;
        r.CollectLangResIDs(ids, skipDisplayText);
        idsByResource[name] = ids;
    });
}

void DialogResource::CollectChoreNames(Set<String>& names) const {
    for (const auto& [id, exchange] : mResExchanges)
        if (exchange && !exchange->mhChore.GetObjectName().empty())
            names.insert(exchange->mhChore.GetObjectName());
}

void DialogResource::ForEachPlayedItem(const PlayedItemVisitor& visit) const {
    bool going = true;
    // Every branch slot and every item slot of a branch's lists costs a step, also when it names nothing.
    int64_t steps = 0;
    for (int d = 0; going && d < mDialogs.GetSize(); ++d) {
        const Ptr<DialogDialog> dialog = GetDialog(mDialogs[d]);
        for (int b = 0; dialog && going && b < dialog->mBranches.GetSize(); ++b) {
            const Ptr<DialogBranch> branch = dialog->GetBranch(b);
            // A branch with 2, 3 and 1 items in its three lists costs 7 steps, and an empty branch
            // slot costs 1. The sum is made in 64 bits so that large lists cannot overflow it.
            steps += 1 + (branch ? int64_t(branch->mEnterItems.GetSize()) + branch->mItems.GetSize() +
                                       branch->mExitItems.GetSize()
                                 : 0);
            // The budget is tested before the branch's items are visited, so the branch that
            // exceeds it is left out whole. The walk then ends, and the solo items are not visited
            // either.
            going = steps <= kMaxWalkedItems;
            if (branch && going)
                branch->ForEachItemInRunOrder([&](DialogItem& item, DialogBranch::ItemList list) {
                    // The branch's own loop is not broken off from here. Once the visitor has
                    // answered false, this test turns the remaining calls into nothing.
                    going = going && visit(item, dialog.get(), branch.get(), list);
                });
        }
    }
    for (int i = 0; going && i < mSoloItems.GetSize(); ++i)
        if (const Ptr<DialogItem> item = GetItem(mSoloItems[i]))
            going = visit(*item, nullptr, nullptr, DialogBranch::eChoiceItems);
}

void DialogResource::CollectVoiceFileNames(DCArray<String>& names, const String& prefix) const {
    // Both counters live outside the walk, so numbering runs on from item to item. The numbers
    // therefore depend on the visiting order, and moving a dialog or item can change them. An item
    // reached twice has its lines named twice.
    int number = kVoiceNumberStart;
    int walked = 0;
    ForEachPlayedItem([&](DialogItem& item, const DialogDialog*, const DialogBranch*, int) {
        return VisitItemVoices(item, number, walked, names, prefix);
    });
}

void DialogResource::CollectTyped(CollectTypedArray& request) {
    // The resource's described members do not include the six element maps, so the default
    // operation covers only the resource itself and the elements need the walk that follows.
    DefaultMetaOperation_CollectTyped(this, ::GetMetaClassDescription<DialogResource>(), nullptr, &request);
    ForEachElement(*this, [&request](DialogBase& element) { CollectFromElement(element, request); });
}

void DialogResource::PropagateStyleChange() {
    // The resource's own references are refreshed before its dialogs and solo items are. Branches
    // and other nested elements are not called from here.
    RefreshStyleGuideRefs();
    for (const int id : mDialogs)
        if (const Ptr<DialogDialog> dialog = GetDialog(id))
            dialog->RefreshStyleGuides(false);
    for (const int id : mSoloItems)
        if (const Ptr<DialogItem> item = GetItem(id))
            item->RefreshStyleGuides(false);
}

bool DialogResource::WriteDefaultToolPrefs() {
    FileSysBase* const fs = FileSysBase::Get();
    // Without a global folder the file would land wherever writes go by default.
    if (!fs || fs->GetLocationPath(FileSysBase::eLocation_Global).empty())
        return false;
    // The set starts empty and takes nothing from the current preferences, so the written values
    // are these defaults and not the user's choices.
    PropertySet prefs;
    DialogItem::EnumPlaybackMode mode;
    mode.mVal = DialogItem::EnumPlaybackMode::eSequentialLooping;
    prefs.SetKeyValue(Symbol(kToolPrefDefaultItemPlaybackMode), mode);
    prefs.SetKeyValue(Symbol(kToolPrefBranchBGChorePersists), true);
    prefs.SetKeyValue(Symbol(kToolPrefPostfixSoloItems), true);
    prefs.SetKeyValue(Symbol(kToolPrefPostfixTextItems), true);
    prefs.SetKeyValue(Symbol(kToolPrefCutPasteWarning), true);
    prefs.SetKeyValue(Symbol(kToolPrefSuppressLocEditWarning), false);
    return WritePropertyFileAt(FileSysBase::eLocation_Global, kDialogToolPrefsFolder, kDialogToolPrefsFile,
                               prefs);
}
