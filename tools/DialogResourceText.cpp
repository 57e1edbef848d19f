// cvpack's dlg command: a legacy dialog resource described as text (dialogs with their branches, items,
// exchanges and lines, solo items and texts), written as the engine's ".dlg" file through the resource's
// own serialisation.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "chore/Chore.h"
#include "chore/ChoreMeta.h"
#include "dialog/DialogBranch.h"
#include "dialog/DialogDialog.h"
#include "dialog/DialogExchange.h"
#include "dialog/DialogItem.h"
#include "dialog/DialogLine.h"
#include "dialog/DialogMeta.h"
#include "dialog/DialogResource.h"
#include "foundation/Symbol.h"
#include "game/logic/LogicMetaTypes.h"
#include "lang/LangMetaTypes.h"
#include "object/ObjCacheManager.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "tools/PackTool.h"
#include "tools/PackToolFiles.h"

namespace {

// An element's uid names the state its instances keep in the game's run-time dialog state (and in its
// saves), so it must be unique across all of a game's ".dlg" files and the same on every rebuild of the
// same text. It is a hash of the file's name and the element's place in the text (its kind and name, or
// its position, below its parents'); a hash that an earlier element of the file took already, or 0, is
// taken again with a counter appended. Parent links keep uids as signed 32-bit numbers: 31 bits.
constexpr uint64_t kUIDMask = 0x7FFFFFFFu;

struct DialogBuild {
    DialogBuild(DialogResource& resource, const std::string& fileName)
        : mResource(resource), mFileKey(fileName + "|") {}
    DialogResource& mResource;
    // The hashed prefix of every uid of the file: its name, letter case aside.
    const std::string mFileKey;
    std::set<uint32_t> mTaken;
    // Where the following lines go: the last dialog, branch, item and exchange, and their places.
    Ptr<DialogDialog> mpDialog;
    Ptr<DialogBranch> mpBranch;
    Ptr<DialogItem> mpItem;
    Ptr<DialogExchange> mpExchange;
    std::string mDialogPlace;
    std::string mBranchPlace;
    std::string mItemPlace;
    std::string mExchangePlace;
    // The first "branch" line names the branch a new dialog comes with.
    bool mbStartBranchNamed = false;
};

void GiveUID(DialogBuild& text, DialogBase& element, const std::string& place) {
    const std::string key = text.mFileKey + place;
    uint32_t uid = 0;
    for (uint32_t retry = 0; uid == 0 || text.mTaken.count(uid); ++retry) {
        const std::string salted = retry ? key + "#" + std::to_string(retry) : key;
        const uint64_t crc = Symbol(salted.c_str()).GetCRC();
        uid = static_cast<uint32_t>((crc ^ (crc >> 32)) & kUIDMask);
    }
    text.mTaken.insert(uid);
    element.mUID = uid;
}

// The rest of the line after its first word: a name may hold blanks.
std::string RestOf(const std::string& line, const std::string& word) {
    return TrimmedText(line.substr(word.size()));
}

bool LanguageID(const std::vector<std::string>& words, size_t at, int32_t& id, std::string& reason) {
    if (words.size() != at + 1 || !ParseInt32(words[at], id) || id < 0) {
        reason = "a language line id is one whole number from 0";
        return false;
    }
    return true;
}

// Scripts run a dialog or a solo item by its name, and find texts by theirs: a name that two of them
// share (letter case aside) would leave one that nothing can reach.
bool NameTaken(const DialogResource& resource, const std::string& kind, const std::string& name,
               std::string& reason) {
    const String key(name.c_str());
    if (kind == "text") {
        if (resource.FindTextByName(key))
            reason = "a second text named " + name;
    } else if (resource.FindDialog(key)) {
        reason = "a dialog is named " + name + " already";
    } else if (resource.FindSoloItem(key, false)) {
        reason = "a solo item is named " + name + " already";
    }
    return !reason.empty();
}

bool AddItem(DialogBuild& text, const std::string& word, const std::string& name, std::string& reason) {
    if (word == "solo" && NameTaken(text.mResource, word, name, reason))
        return false;
    Ptr<DialogItem> item;
    const int id = text.mResource.CreateItem(&item, String(name.c_str()));
    if (word == "solo") {
        text.mResource.mSoloItems.PushBack(id);
        text.mpDialog = nullptr;
        text.mpBranch = nullptr;
    } else if (!text.mpBranch) {
        reason = word + " before a branch";
        text.mResource.RemoveResItem(id);
        return false;
    } else {
        text.mpBranch
            ->GetItemList(word == "enter"  ? DialogBranch::eEnterItems
                          : word == "exit" ? DialogBranch::eExitItems
                                           : DialogBranch::eChoiceItems)
            .PushBack(id);
    }
    text.mpItem = item;
    text.mpExchange = nullptr;
    text.mItemPlace = (word == "solo" ? std::string() : text.mBranchPlace + "/") + word + " " + name;
    GiveUID(text, *item, text.mItemPlace);
    return true;
}

bool AddLine(const std::string& line, DialogBuild& text, std::string& reason) {
    const std::vector<std::string> words = LineWords(line);
    const std::string& word = words[0];
    const std::string rest = RestOf(line, word);
    if (word == "dialog" && !rest.empty()) {
        if (NameTaken(text.mResource, word, rest, reason))
            return false;
        text.mpDialog = text.mResource.NewDialog();
        text.mpDialog->mName = rest.c_str();
        text.mpBranch = text.mpDialog->GetBranch(0);
        text.mpItem = nullptr;
        text.mpExchange = nullptr;
        text.mbStartBranchNamed = false;
        // The start branch may be named by a later line: its place is its role.
        text.mDialogPlace = "dialog " + rest;
        text.mBranchPlace = text.mDialogPlace + "/start branch";
        GiveUID(text, *text.mpDialog, text.mDialogPlace);
        GiveUID(text, *text.mpBranch, text.mBranchPlace);
        return true;
    }
    if (word == "branch" && !rest.empty()) {
        if (!text.mpDialog) {
            reason = "a branch before a dialog";
            return false;
        }
        if (text.mpDialog->FindBranch(String(rest.c_str())) && text.mbStartBranchNamed) {
            reason = "a second branch named " + rest;
            return false;
        }
        if (!text.mbStartBranchNamed) {
            text.mpBranch = text.mpDialog->GetBranch(0);
            text.mbStartBranchNamed = true;
        } else {
            text.mpDialog->mBranches.PushBack(text.mResource.CreateBranch(&text.mpBranch));
            text.mBranchPlace = text.mDialogPlace + "/branch " + rest;
            GiveUID(text, *text.mpBranch, text.mBranchPlace);
        }
        text.mpBranch->mName = rest.c_str();
        text.mpItem = nullptr;
        text.mpExchange = nullptr;
        return true;
    }
    if ((word == "item" || word == "enter" || word == "exit" || word == "solo") && !rest.empty())
        return AddItem(text, word, rest, reason);
    if (word == "display") {
        int32_t id = 0;
        if (!text.mpItem) {
            reason = "a display text before an item";
            return false;
        }
        if (!LanguageID(words, 1, id, reason))
            return false;
        (text.mpExchange ? text.mpExchange->mDispTextProxy : text.mpItem->mDispTextProxy).mLangID = id;
        return true;
    }
    if (word == "exchange" && words.size() == 1) {
        if (!text.mpItem) {
            reason = "an exchange before an item";
            return false;
        }
        text.mpItem->mExchanges.PushBack(text.mResource.CreateExchange(&text.mpExchange));
        text.mExchangePlace =
            text.mItemPlace + "/exchange " + std::to_string(text.mpItem->mExchanges.GetSize());
        GiveUID(text, *text.mpExchange, text.mExchangePlace);
        return true;
    }
    if ((word == "line" || word == "chore") && !text.mpExchange) {
        reason = word + " before an exchange";
        return false;
    }
    if (word == "line") {
        int32_t id = 0;
        if (!LanguageID(words, 1, id, reason))
            return false;
        Ptr<DialogLine> dialogLine;
        text.mpExchange->AddLineElem(text.mResource.CreateLine(&dialogLine));
        dialogLine->mLangResProxy.mLangID = id;
        GiveUID(text, *dialogLine,
                text.mExchangePlace + "/line " + std::to_string(text.mpExchange->GetNumLines()));
        return true;
    }
    if (word == "chore" && words.size() == 2) {
        text.mpExchange->mhChore = Handle<Chore>(String(words[1].c_str()));
        return true;
    }
    if (word == "text" && words.size() == 3) {
        int32_t id = 0;
        if (!LanguageID(words, 2, id, reason) || NameTaken(text.mResource, word, words[1], reason))
            return false;
        Ptr<DialogText> dialogText = text.mResource.NewText();
        dialogText->mName = words[1].c_str();
        dialogText->mLangResProxy.mLangID = id;
        GiveUID(text, *dialogText, "text " + words[1]);
        return true;
    }
    reason =
        "not \"dialog <name>\", \"branch <name>\", \"item|enter|exit|solo <name>\", \"display <line id>\", "
        "\"exchange\", \"line <line id>\", \"chore <name.chore>\" or \"text <name> <line id>\"";
    return false;
}

} // namespace

bool DialogResourceFromText(const std::string& source, const std::string& fileName, const std::string& bytes,
                            DialogResource& resource, PackToolOutput& output) {
    RegisterMetaClassDescriptions();
    RegisterLogicMetaClassDescriptions();
    RegisterLangMetaClassDescriptions();
    RegisterChoreDescriptions();
    RegisterDialogDescriptions();
    DialogBuild text(resource, fileName);
    if (!ForEachDescriptionLine(source, bytes, output, [&](const std::string& line, std::string& reason) {
            return AddLine(line, text, reason);
        }))
        return false;
    if (resource.mDialogs.GetSize() == 0 && resource.mSoloItems.GetSize() == 0) {
        output.mErr += source + ": no dialog or solo item\n";
        return false;
    }
    resource.SetChildParentIDs();
    return true;
}

int MakeDialogResourceFile(const std::string& source, const std::string& target, PackToolOutput& output) {
    std::string bytes;
    if (!ReadScriptFile(source, bytes, output))
        return ePackTool_Failed;
    // The chore names of the exchanges are bound through a cache of the command's own, which outlives
    // the resource.
    ObjCacheManager cache;
    DialogResource resource;
    if (!DialogResourceFromText(source, std::filesystem::path(target).filename().string(), bytes, resource,
                                output))
        return ePackTool_Failed;
    if (!WriteMetaFile(source, target, &resource, GetMetaClassDescription<DialogResource>(), output))
        return ePackTool_Failed;
    output.mOut += source + " -> " + target + "\n";
    return ePackTool_Done;
}
