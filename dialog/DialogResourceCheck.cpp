// What keeps a dialog resource's element graph whole: the single-element removals that cascade down the
// tree, the pass that removes every element nothing references, and the links made after a read.
#include <unordered_map>
#include <unordered_set>

#include "dialog/DialogBranch.h"
#include "dialog/DialogDialog.h"
#include "dialog/DialogExchange.h"
#include "dialog/DialogIdLists.h"
#include "dialog/DialogItem.h"
#include "dialog/DialogLine.h"
#include "dialog/DialogResource.h"
#include "chore/StyleGuide.h"
#include "foundation/Console.h"
#include "game/logic/Rule.h"

namespace {

// How many places of the holders' lists still name something (each occurrence counts).
template <class Holder, class Places> int CountPlaces(const Map<int, Ptr<Holder>>& holders, Places places) {
    int count = 0;
    for (const auto& [id, holder] : holders)
        if (holder)
            count += places(*holder);
    return count;
}

int Occurrences(const DArray<int>& list, int id) {
    int count = 0;
    for (const int listed : list)
        count += listed == id ? 1 : 0;
    return count;
}

using IdCounts = std::unordered_map<int, int>;

// While the consistency pass runs on a resource: how often each id is still listed, by the holders left
// in the resource's maps and by its top-level lists, kept up to date as holders leave their maps. A
// removal's check for an id named in several places is then one look-up instead of a walk over every
// holder, and the solo items the pass removes leave the solo list together at its end: a damaged file
// whose removed parents share many children with parents that stay (or with the solo list) took time
// quadratic in them.
struct PassPlaces {
    const DialogResource* mpResource = nullptr;
    IdCounts mDialogs;   // in mDialogs
    IdCounts mBranches;  // in the dialogs' branch lists
    IdCounts mItems;     // in the branches' three item lists
    IdCounts mSolo;      // in mSoloItems
    IdCounts mExchanges; // in the items' exchange lists
    IdCounts mLines;     // as line elements of the exchanges
    IdCounts mTexts;     // in mTexts
    std::unordered_set<int> mDroppedSolo;
};
PassPlaces* gPass = nullptr;

PassPlaces* PassOn(const DialogResource* resource) {
    return gPass && gPass->mpResource == resource ? gPass : nullptr;
}

int Listings(const IdCounts& counts, int id) {
    const auto it = counts.find(id);
    return it == counts.end() ? 0 : it->second;
}

void CountList(IdCounts& counts, const DArray<int>& list, int delta) {
    for (const int id : list)
        counts[id] += delta;
}

void CountLineElems(IdCounts& counts, const DialogExchange& exchange, int delta) {
    for (const DialogExchange::ExchangeElem& elem : exchange.mElems)
        if (elem.mType == DialogExchange::ExchangeElem::kTypeLine)
            counts[elem.mID] += delta;
}

// The children a holder lists, counted in (delta 1) or out (-1, as it leaves its map).
void CountChildren(PassPlaces& pass, const DialogDialog& dialog, int delta) {
    CountList(pass.mBranches, dialog.mBranches, delta);
}
void CountChildren(PassPlaces& pass, const DialogBranch& branch, int delta) {
    for (const DArray<int>* list : {&branch.mItems, &branch.mEnterItems, &branch.mExitItems})
        CountList(pass.mItems, *list, delta);
}
void CountChildren(PassPlaces& pass, const DialogItem& item, int delta) {
    CountList(pass.mExchanges, item.mExchanges, delta);
}
void CountChildren(PassPlaces& pass, const DialogExchange& exchange, int delta) {
    CountLineElems(pass.mLines, exchange, delta);
}
void CountChildren(PassPlaces&, const DialogLine&, int) {}
void CountChildren(PassPlaces&, const DialogText&, int) {}

// Every holder of a map counted in.
template <class T> void CountChildrenOfAll(PassPlaces& pass, const Map<int, Ptr<T>>& map) {
    for (const auto& [id, holder] : map)
        if (holder)
            CountChildren(pass, *holder, 1);
}

// Takes the element out of its map, removes its children and deletes it; false when the map lacks the
// id (a child listed twice or shared by two parents reaches here a second time).
template <class T> bool EraseAndDelete(Map<int, Ptr<T>>& map, int id, PassPlaces* pass) {
    const auto it = map.find(id);
    if (it == map.end())
        return false;
    T* const element = it->second.get();
    map.erase(it);
    if (element) {
        if (pass)
            CountChildren(*pass, *element, -1);
        element->RemoveChildren();
        delete element;
    }
    return true;
}

void ReportSeveralPlaces(const char* operation, const String& resource, const char* kind, int id) {
    ConsoleLine(eConsoleError, DialogResource::kChannel)
        << "Error in " << operation << ": resource " << resource << " references " << kind << " w/ id: " << id
        << " in multiple places";
}

using IdSet = std::unordered_set<int>;

void AddListed(IdSet& ids, const DArray<int>& list) {
    ids.insert(list.begin(), list.end());
}

IdSet Listed(const DArray<int>& list) {
    IdSet ids;
    AddListed(ids, list);
    return ids;
}

// The ids of the map that no holder lists, in ascending key order.
template <class T> DArray<int> Unreferenced(const Map<int, Ptr<T>>& map, const IdSet& listed) {
    DArray<int> ids;
    for (const auto& [id, element] : map)
        if (listed.find(id) == listed.end())
            ids.PushBack(id);
    return ids;
}

} // namespace

// After a removal the resource should name the id nowhere, or once where a caller removes it directly
// while its parent still lists it. More than one place is reported: the caller's own reference is gone
// already when a parent removes its children, so a child named by one other parent is not reported.
void DialogResource::RemoveResDialog(int id) {
    PassPlaces* const pass = PassOn(this);
    const bool severalPlaces = (pass ? Listings(pass->mDialogs, id) : Occurrences(mDialogs, id)) > 1;
    if (!EraseAndDelete(mResDialogs, id, pass))
        return;
    if (severalPlaces)
        ReportSeveralPlaces("RemoveResDialog", mName, "dialog", id);
    if (!pass || Listings(pass->mDialogs, id) > 0)
        dialog_ids::RemoveAll(mDialogs, id);
    if (pass)
        pass->mDialogs.erase(id);
}

void DialogResource::RemoveResBranch(int id) {
    PassPlaces* const pass = PassOn(this);
    if (!EraseAndDelete(mResBranches, id, pass))
        return;
    const int places =
        pass ? Listings(pass->mBranches, id)
             : CountPlaces(mResDialogs, [id](const DialogDialog& d) { return Occurrences(d.mBranches, id); });
    if (places > 1)
        ReportSeveralPlaces("RemoveResBranch", mName, "branch", id);
}

void DialogResource::RemoveResItem(int id) {
    PassPlaces* const pass = PassOn(this);
    if (!EraseAndDelete(mResItems, id, pass))
        return;
    const int places =
        pass ? Listings(pass->mSolo, id) + Listings(pass->mItems, id)
             : Occurrences(mSoloItems, id) + CountPlaces(mResBranches, [id](const DialogBranch& b) {
                   return Occurrences(b.mItems, id) + Occurrences(b.mEnterItems, id) +
                          Occurrences(b.mExitItems, id);
               });
    if (places > 1)
        ReportSeveralPlaces("RemoveResItem", mName, "item", id);
    if (!pass) {
        dialog_ids::RemoveAll(mSoloItems, id);
    } else if (Listings(pass->mSolo, id) > 0) {
        pass->mSolo.erase(id);
        pass->mDroppedSolo.insert(id);
    }
}

void DialogResource::RemoveResExchange(int id) {
    PassPlaces* const pass = PassOn(this);
    if (!EraseAndDelete(mResExchanges, id, pass))
        return;
    const int places =
        pass ? Listings(pass->mExchanges, id)
             : CountPlaces(mResItems, [id](const DialogItem& i) { return Occurrences(i.mExchanges, id); });
    if (places > 1)
        ReportSeveralPlaces("RemoveResExchange", mName, "exchange", id);
}

void DialogResource::RemoveResLine(int id) {
    PassPlaces* const pass = PassOn(this);
    if (!EraseAndDelete(mResLines, id, pass))
        return;
    const auto lineElems = [id](const DialogExchange& e) {
        int count = 0;
        for (const DialogExchange::ExchangeElem& elem : e.mElems)
            count += elem.mType == DialogExchange::ExchangeElem::kTypeLine && elem.mID == id ? 1 : 0;
        return count;
    };
    if ((pass ? Listings(pass->mLines, id) : CountPlaces(mResExchanges, lineElems)) > 1)
        ReportSeveralPlaces("RemoveResLine", mName, "line", id);
}

void DialogResource::RemoveResText(int id) {
    PassPlaces* const pass = PassOn(this);
    const bool severalPlaces = (pass ? Listings(pass->mTexts, id) : Occurrences(mTexts, id)) > 1;
    if (!EraseAndDelete(mResTexts, id, pass))
        return;
    if (severalPlaces)
        ReportSeveralPlaces("RemoveResText", mName, "text", id);
    if (!pass || Listings(pass->mTexts, id) > 0)
        dialog_ids::RemoveAll(mTexts, id);
    if (pass)
        pass->mTexts.erase(id);
}

void DialogResource::RemoveUnreferenced() {
    // Where every id is listed, counted once for the whole pass (see PassPlaces).
    PassPlaces places;
    places.mpResource = this;
    CountList(places.mDialogs, mDialogs, 1);
    CountList(places.mSolo, mSoloItems, 1);
    CountList(places.mTexts, mTexts, 1);
    CountChildrenOfAll(places, mResDialogs);
    CountChildrenOfAll(places, mResBranches);
    CountChildrenOfAll(places, mResItems);
    CountChildrenOfAll(places, mResExchanges);
    struct Scope {
        PassPlaces* mpOuter;
        explicit Scope(PassPlaces& pass) : mpOuter(gPass) { gPass = &pass; }
        ~Scope() { gPass = mpOuter; }
    } scope(places);
    const auto report = [this](const char* kind, const String& name) {
        ConsoleLine(eConsoleError, kChannel)
            << "The dialog resource " << mName << " drops the unreferenced " << kind << " " << name;
    };
    // Each step gathers the ids its holders list once, after the steps before it, so that the pass stays
    // linear in what a (possibly damaged) file lists.
    const IdSet listedDialogs = Listed(mDialogs);
    for (const int id : Unreferenced(mResDialogs, listedDialogs)) {
        report("dialog", GetDialog(id) ? GetDialog(id)->mName : String());
        RemoveResDialog(id);
    }
    IdSet listedBranches;
    for (const auto& [id, dialog] : mResDialogs)
        if (dialog)
            AddListed(listedBranches, dialog->mBranches);
    for (const int id : Unreferenced(mResBranches, listedBranches)) {
        report("branch", GetBranch(id) ? GetBranch(id)->mName : String());
        RemoveResBranch(id);
    }
    // Solo items stay.
    IdSet listedItems = Listed(mSoloItems);
    for (const auto& [id, branch] : mResBranches)
        if (branch)
            for (const DArray<int>* list : {&branch->mItems, &branch->mEnterItems, &branch->mExitItems})
                AddListed(listedItems, *list);
    for (const int id : Unreferenced(mResItems, listedItems)) {
        report("item", GetItem(id) ? GetItem(id)->mName : String());
        RemoveResItem(id);
    }
    IdSet listedExchanges;
    for (const auto& [id, item] : mResItems)
        if (item)
            AddListed(listedExchanges, item->mExchanges);
    for (const int id : Unreferenced(mResExchanges, listedExchanges)) {
        report("exchange", String());
        RemoveResExchange(id);
    }
    IdSet listedLines;
    for (const auto& [id, exchange] : mResExchanges)
        if (exchange)
            for (const DialogExchange::ExchangeElem& elem : exchange->mElems)
                if (elem.mType == DialogExchange::ExchangeElem::kTypeLine)
                    listedLines.insert(elem.mID);
    for (const int id : Unreferenced(mResLines, listedLines)) {
        Ptr<DialogLine> line = GetLine(id);
        report("line", line ? line->GetText(true, false) : String());
        RemoveResLine(id);
    }
    const IdSet listedTexts = Listed(mTexts);
    for (const int id : Unreferenced(mResTexts, listedTexts)) {
        report("text", GetText(id) ? GetText(id)->mName : String());
        RemoveResText(id);
    }
    if (!places.mDroppedSolo.empty()) {
        DArray<int> kept;
        kept.Reserve(mSoloItems.GetSize());
        for (const int id : mSoloItems)
            if (places.mDroppedSolo.find(id) == places.mDroppedSolo.end())
                kept.PushBack(id);
        mSoloItems = kept;
    }
}

void DialogResource::ReportMissingIDs() const {
    int missing = 0;
    const auto count = [&missing](const DArray<int>& list, const auto& map) {
        for (const int id : list)
            missing += map.find(id) == map.end() ? 1 : 0;
    };
    count(mDialogs, mResDialogs);
    count(mSoloItems, mResItems);
    count(mTexts, mResTexts);
    for (const auto& [id, dialog] : mResDialogs)
        count(dialog->mBranches, mResBranches);
    for (const auto& [id, branch] : mResBranches) {
        count(branch->mItems, mResItems);
        count(branch->mEnterItems, mResItems);
        count(branch->mExitItems, mResItems);
    }
    for (const auto& [id, item] : mResItems)
        count(item->mExchanges, mResExchanges);
    for (const auto& [id, exchange] : mResExchanges)
        for (const DialogExchange::ExchangeElem& elem : exchange->mElems)
            missing += elem.mType == DialogExchange::ExchangeElem::kTypeLine &&
                               mResLines.find(elem.mID) == mResLines.end()
                           ? 1
                           : 0;
    if (missing > 0)
        ConsoleLine(eConsoleError, kChannel) << "The dialog resource " << mName << " lists " << missing
                                             << " ids of elements it does not hold; they are passed over";
}

void DialogResource::RefreshStyleGuideRefs() {
    const Map<String, StyleGuideRef> none;
    for (const int id : mDialogs)
        if (Ptr<DialogDialog> dialog = GetDialog(id))
            dialog->PropagateStyleGuides(none);
    for (const int id : mSoloItems)
        if (Ptr<DialogItem> item = GetItem(id))
            item->PropagateStyleGuides(none);
}

// One map at a time, each container giving the children it lists its mUID: a file can list one child
// many times at every level, and a walk down from the dialogs and solo items would visit every path of
// the tree. A child that two parents list (a damaged file) records the one of the higher key.
void DialogResource::SetChildParentIDs() {
    const auto link = [](const auto& children, const DArray<int>& ids, uint32_t parentUID) {
        for (const int id : ids)
            if (const auto it = children.find(id); it != children.end() && it->second)
                it->second->mParentUID = int32_t(parentUID);
    };
    for (const auto& [id, dialog] : mResDialogs)
        if (dialog)
            link(mResBranches, dialog->mBranches, dialog->mUID);
    for (const auto& [id, branch] : mResBranches)
        if (branch)
            for (const DArray<int>* list : {&branch->mItems, &branch->mEnterItems, &branch->mExitItems})
                link(mResItems, *list, branch->mUID);
    for (const auto& [id, item] : mResItems)
        if (item)
            link(mResExchanges, item->mExchanges, item->mUID);
    for (const auto& [id, exchange] : mResExchanges)
        if (exchange)
            for (const DialogExchange::ExchangeElem& elem : exchange->mElems)
                if (elem.mType == DialogExchange::ExchangeElem::kTypeLine)
                    if (const auto it = mResLines.find(elem.mID); it != mResLines.end() && it->second)
                        it->second->mParentUID = int32_t(exchange->mUID);
}

void DialogResource::UpdateRuleNames() {
    const auto name = [](auto& map) {
        for (auto& [id, element] : map)
            if (element && (element->mFlags.mFlags & DialogBase::kFlagHasRule))
                element->UpdateRuleName();
    };
    name(mResDialogs);
    name(mResBranches);
    name(mResItems);
    name(mResExchanges);
    name(mResLines);
    name(mResTexts);
}
