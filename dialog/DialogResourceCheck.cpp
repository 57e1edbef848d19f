// What keeps a dialog resource's element graph whole: the single-element removals that cascade down the
// tree, the pass that removes every element nothing references, and the links made after a read.
#include "dialog/DialogBranch.h"
#include "dialog/DialogDialog.h"
#include "dialog/DialogExchange.h"
#include "dialog/DialogIdLists.h"
#include "dialog/DialogItem.h"
#include "dialog/DialogLine.h"
#include "dialog/DialogResource.h"
#include "foundation/Console.h"
#include "game/logic/Rule.h"

namespace {

// How often the resource still names the id of each kind (outside the top-level lists) once the
// element and its own children are gone.
template <class Holder, class Test> int CountHolders(const Map<int, Ptr<Holder>>& holders, Test holds) {
    int count = 0;
    for (const auto& [id, holder] : holders)
        if (holder && holds(*holder))
            ++count;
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

void ReportStillReferenced(const char* operation, const String& resource, const char* kind, int id) {
    ConsoleLine(eConsoleError, DialogResource::kChannel)
        << "Error in " << operation << ": resource " << resource << " references " << kind << " w/ id: " << id
        << " in multiple places";
}

// The ids of the map that the test rejects, in ascending key order.
template <class T, class Test> DArray<int> Unreferenced(const Map<int, Ptr<T>>& map, Test referenced) {
    DArray<int> ids;
    for (const auto& [id, element] : map)
        if (!referenced(id))
            ids.PushBack(id);
    return ids;
}

} // namespace

void DialogResource::RemoveResDialog(int id) {
    if (!EraseAndDelete(mResDialogs, id))
        return;
    dialog_ids::RemoveAll(mDialogs, id);
}

void DialogResource::RemoveResBranch(int id) {
    if (!EraseAndDelete(mResBranches, id))
        return;
    if (CountHolders(mResDialogs, [id](const DialogDialog& d) { return d.ContainsBranch(id); }) > 0)
        ReportStillReferenced("RemoveResBranch", mName, "branch", id);
}

void DialogResource::RemoveResItem(int id) {
    if (!EraseAndDelete(mResItems, id))
        return;
    if (CountHolders(mResBranches, [id](const DialogBranch& b) { return b.ContainsItem(id); }) > 0)
        ReportStillReferenced("RemoveResItem", mName, "item", id);
    dialog_ids::RemoveAll(mSoloItems, id);
}

void DialogResource::RemoveResExchange(int id) {
    if (!EraseAndDelete(mResExchanges, id))
        return;
    if (CountHolders(mResItems, [id](const DialogItem& i) { return i.ContainsExchange(id); }) > 0)
        ReportStillReferenced("RemoveResExchange", mName, "exchange", id);
}

void DialogResource::RemoveResLine(int id) {
    if (!EraseAndDelete(mResLines, id))
        return;
    if (CountHolders(mResExchanges, [id](const DialogExchange& e) { return e.HasLine(id); }) > 0)
        ReportStillReferenced("RemoveResLine", mName, "line", id);
}

void DialogResource::RemoveResText(int id) {
    if (!EraseAndDelete(mResTexts, id))
        return;
    dialog_ids::RemoveAll(mTexts, id);
}

void DialogResource::RemoveUnreferenced() {
    const auto report = [this](const char* kind, const String& name) {
        ConsoleLine(eConsoleError, kChannel)
            << "The dialog resource " << mName << " drops the unreferenced " << kind << " " << name;
    };
    for (const int id :
         Unreferenced(mResDialogs, [this](int id) { return dialog_ids::Contains(mDialogs, id); })) {
        report("dialog", GetResDialog(id) ? GetResDialog(id)->mName : String());
        RemoveResDialog(id);
    }
    const auto branchListed = [this](int id) {
        return CountHolders(mResDialogs, [id](const DialogDialog& d) { return d.ContainsBranch(id); }) > 0;
    };
    for (const int id : Unreferenced(mResBranches, branchListed)) {
        report("branch", GetResBranch(id) ? GetResBranch(id)->mName : String());
        RemoveResBranch(id);
    }
    const auto itemListed = [this](int id) {
        return dialog_ids::Contains(mSoloItems, id) ||
               CountHolders(mResBranches, [id](const DialogBranch& b) { return b.ContainsItem(id); }) > 0;
    };
    for (const int id : Unreferenced(mResItems, itemListed)) {
        report("item", GetResItem(id) ? GetResItem(id)->mName : String());
        RemoveResItem(id);
    }
    const auto exchangeListed = [this](int id) {
        return CountHolders(mResItems, [id](const DialogItem& i) { return i.ContainsExchange(id); }) > 0;
    };
    for (const int id : Unreferenced(mResExchanges, exchangeListed)) {
        report("exchange", String());
        RemoveResExchange(id);
    }
    const auto lineListed = [this](int id) {
        return CountHolders(mResExchanges, [id](const DialogExchange& e) { return e.HasLine(id); }) > 0;
    };
    for (const int id : Unreferenced(mResLines, lineListed)) {
        Ptr<DialogLine> line = GetResLine(id);
        report("line", line ? line->GetText(true, false) : String());
        RemoveResLine(id);
    }
    for (const int id :
         Unreferenced(mResTexts, [this](int id) { return dialog_ids::Contains(mTexts, id); })) {
        report("text", GetResText(id) ? GetResText(id)->mName : String());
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

void DialogResource::SetChildParentIDs() {
    for (const int id : mDialogs)
        if (Ptr<DialogDialog> dialog = GetResDialog(id))
            dialog->SetChildParentIDs();
    for (const int id : mSoloItems)
        if (Ptr<DialogItem> item = GetResItem(id))
            item->SetChildParentIDs();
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
