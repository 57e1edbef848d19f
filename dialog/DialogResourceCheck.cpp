// What keeps a dialog resource's element graph whole: the single-element removals that cascade down the
// tree, the pass that removes every element nothing references, and the links made after a read.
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

// Takes the element out of its map, removes its children and deletes it; false when the map lacks the
// id (a child listed twice or shared by two parents reaches here a second time).
template <class T> bool EraseAndDelete(Map<int, Ptr<T>>& map, int id) {
    const auto it = map.find(id);
    if (it == map.end())
        return false;
    T* const element = it->second.get();
    map.erase(it);
    if (element) {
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
    const bool severalPlaces = Occurrences(mDialogs, id) > 1;
    if (!EraseAndDelete(mResDialogs, id))
        return;
    if (severalPlaces)
        ReportSeveralPlaces("RemoveResDialog", mName, "dialog", id);
    dialog_ids::RemoveAll(mDialogs, id);
}

void DialogResource::RemoveResBranch(int id) {
    if (!EraseAndDelete(mResBranches, id))
        return;
    if (CountPlaces(mResDialogs, [id](const DialogDialog& d) { return Occurrences(d.mBranches, id); }) > 1)
        ReportSeveralPlaces("RemoveResBranch", mName, "branch", id);
}

void DialogResource::RemoveResItem(int id) {
    if (!EraseAndDelete(mResItems, id))
        return;
    const int places =
        Occurrences(mSoloItems, id) + CountPlaces(mResBranches, [id](const DialogBranch& b) {
            return Occurrences(b.mItems, id) + Occurrences(b.mEnterItems, id) + Occurrences(b.mExitItems, id);
        });
    if (places > 1)
        ReportSeveralPlaces("RemoveResItem", mName, "item", id);
    dialog_ids::RemoveAll(mSoloItems, id);
}

void DialogResource::RemoveResExchange(int id) {
    if (!EraseAndDelete(mResExchanges, id))
        return;
    if (CountPlaces(mResItems, [id](const DialogItem& i) { return Occurrences(i.mExchanges, id); }) > 1)
        ReportSeveralPlaces("RemoveResExchange", mName, "exchange", id);
}

void DialogResource::RemoveResLine(int id) {
    if (!EraseAndDelete(mResLines, id))
        return;
    const auto lineElems = [id](const DialogExchange& e) {
        int count = 0;
        for (const DialogExchange::ExchangeElem& elem : e.mElems)
            count += elem.mType == DialogExchange::ExchangeElem::kTypeLine && elem.mID == id ? 1 : 0;
        return count;
    };
    if (CountPlaces(mResExchanges, lineElems) > 1)
        ReportSeveralPlaces("RemoveResLine", mName, "line", id);
}

void DialogResource::RemoveResText(int id) {
    const bool severalPlaces = Occurrences(mTexts, id) > 1;
    if (!EraseAndDelete(mResTexts, id))
        return;
    if (severalPlaces)
        ReportSeveralPlaces("RemoveResText", mName, "text", id);
    dialog_ids::RemoveAll(mTexts, id);
}

void DialogResource::RemoveUnreferenced() {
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
