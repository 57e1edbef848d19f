// "cvpack dlog" and "cvpack llm": a Dlg resource (".dlog") and a language lookup map (".llm") from their
// text forms, written by the engine's own serialisers.
//
// A ".dlog" text, one statement a line ('#' starts a comment line):
//   dlog <id> [external]           the resource's id (first); "external": its texts live in per-language
//                                  databases (bit 2 of its flags)
//   folder <id> <name>             a folder
//   head <id>                      a folder child of the last folder
//   chain <head id>                the nodes that follow make the chain of that head (a folder child or
//                                  a choice given earlier)
//   start|exit|marker <id>         a node of that kind, next in the chain
//   script <id> <script text>      a script node
//   exchange <id>                  an exchange node
//   line <lang id> <text>          a line of the last exchange: its text in the resource's own language
//                                  database under that id, and a line entry
//   chore <chore name>             the chore the last exchange plays (its lines' voices and subtitles on
//                                  their speakers); without one the exchange plays a chore made for it
//   text <id> <lang id> <text>     a text node, next in the chain: its text in the resource's own
//                                  language database under that id (a text object can show it by name)
//   choices <id>                   a choices node
//   choice <id> [input]            a choice of the last choices node; "input": it waits for the player's
//                                  pick (an input condition), else it is taken at once
//   wait <id>                      a wait node that holds its chain until the run leaves it (a time
//                                  condition without end), as after a choices node waiting for a pick
// An id given twice, a statement out of place or a wrong number fails with its line.
//
// An ".llm" text: "set <min> <max> <dlg name> [<id> ...]" a line (an inclusive id range, the Dlg's
// resource name and single ids).
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "chore/Chore.h"
#include "dialog/Dlg.h"
#include "dialog/DlgCondition.h"
#include "dialog/DlgLine.h"
#include "dialog/DlgLinearNodes.h"
#include "dialog/DlgNodeChoices.h"
#include "dialog/DlgNodeExchange.h"
#include "dialog/DlgNodeKinds.h"
#include "dialog/LanguageLookupMap.h"
#include "game/logic/LogicMetaTypes.h"
#include "lang/LangMetaTypes.h"
#include "object/ObjCacheManager.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "tools/PackTool.h"
#include "tools/PackToolFiles.h"

namespace {

void RegisterDlgTypes() {
    RegisterMetaClassDescriptions();
    RegisterLangMetaClassDescriptions();
    RegisterLogicMetaClassDescriptions();
    RegisterDlgDescriptions();
    InstallDlgNodeKinds();
}

// The rest of a line after its first `words` words.
std::string RestAfter(const std::string& line, size_t words) {
    size_t at = 0;
    for (size_t i = 0; i < words; ++i) {
        at = line.find_first_not_of(" \t", at);
        at = line.find_first_of(" \t", at);
        if (at == std::string::npos)
            return std::string();
    }
    return TrimmedText(line.substr(at));
}

bool ParseID(const std::string& text, uint32_t& out) {
    int32_t value = 0;
    if (!ParseInt32(text, value) || value < 0)
        return false;
    out = uint32_t(value);
    return true;
}

class DlgBuilder {
public:
    explicit DlgBuilder(Dlg& dlg) : mDlg(dlg) {}

    bool Take(const std::string& line, std::string& reason) {
        const std::vector<std::string> words = LineWords(line);
        const std::string& what = words[0];
        if (!mbStarted && what != "dlog")
            return Fail(reason, "the text starts with \"dlog <id>\"");
        if (what == "dlog")
            return TakeDlog(words, reason);
        if (what == "folder")
            return TakeFolder(words, reason);
        if (what == "head" || what == "choice")
            return TakeHead(what, words, reason);
        if (what == "wait" && words.size() == 2) {
            auto* const wait = new DlgNodeWait;
            auto* const forever = new DlgConditionTime;
            forever->mDurationClass = DlgConditionTime::eIndefinitely;
            wait->AddCondition(forever);
            return AddNode(wait, words[1], reason);
        }
        if (what == "chain")
            return TakeChain(words, reason);
        if (what == "line")
            return TakeLine(line, words, reason);
        if (what == "text")
            return TakeText(line, words, reason);
        if (what == "chore") {
            if (!mpExchange || words.size() != 2)
                return Fail(reason, "not \"chore <chore name>\" after an exchange");
            if (!mpExchange->mhChore.IsEmpty())
                return Fail(reason, "the exchange's chore is given twice");
            mpExchange->mhChore = Handle<Chore>(String(words[1].c_str()));
            return true;
        }
        if (words.size() < 2)
            return Fail(reason, "\"" + what + "\" wants an id");
        if (what == "start" && words.size() == 2)
            return AddNode(new DlgNodeStart, words[1], reason);
        if (what == "exit" && words.size() == 2)
            return AddNode(new DlgNodeExit, words[1], reason);
        if (what == "marker" && words.size() == 2)
            return AddNode(new DlgNodeMarker, words[1], reason);
        if (what == "exchange" && words.size() == 2)
            return AddNode(mpExchange = new DlgNodeExchange, words[1], reason);
        if (what == "choices" && words.size() == 2)
            return AddNode(mpChoices = new DlgNodeChoices, words[1], reason);
        if (what == "script") {
            auto* const script = new DlgNodeScript;
            script->mScriptText = RestAfter(line, 2).c_str();
            return AddNode(script, words[1], reason);
        }
        return Fail(reason, "\"" + line + "\" is no statement of a .dlog text");
    }

    size_t GetLineCount() const { return mLines; }

private:
    static bool Fail(std::string& reason, const std::string& why) {
        reason = why;
        return false;
    }

    bool NewID(const std::string& id, std::string& reason) {
        if (!mIDs.insert(id).second)
            return Fail(reason, "the id \"" + id + "\" is given twice");
        return true;
    }

    bool TakeDlog(const std::vector<std::string>& words, std::string& reason) {
        if (mbStarted)
            return Fail(reason, "\"dlog\" is given twice");
        if (words.size() < 2 || words.size() > 3 || (words.size() == 3 && words[2] != "external"))
            return Fail(reason, "not \"dlog <id> [external]\"");
        mbStarted = true;
        mDlg.mDlgObjID = DlgObjID(words[1].c_str());
        if (words.size() == 3)
            mDlg.mFlags.mFlags |= kDlgFlag_ExternalLangDB;
        return NewID(words[1], reason);
    }

    bool TakeFolder(const std::vector<std::string>& words, std::string& reason) {
        if (words.size() != 3)
            return Fail(reason, "not \"folder <id> <name>\"");
        if (!NewID(words[1], reason))
            return false;
        mpFolder = new DlgFolder;
        mpFolder->mDlgObjID = DlgObjID(words[1].c_str());
        mpFolder->mName = Symbol(words[2].c_str());
        mDlg.AppendFolder(mpFolder);
        if (mDlg.GetNumFolders() == 1)
            mDlg.mDefFolderID = mpFolder->mDlgObjID;
        return true;
    }

    bool TakeHead(const std::string& what, const std::vector<std::string>& words, std::string& reason) {
        const bool input = what == "choice" && words.size() == 3 && words[2] == "input";
        if (words.size() != 2 && !input)
            return Fail(reason, what == "head" ? "not \"head <id>\"" : "not \"choice <id> [input]\"");
        DlgChildSet* const set = what == "head" ? static_cast<DlgChildSet*>(mpFolder)
                                                : (mpChoices ? &mpChoices->mChoices : nullptr);
        if (!set)
            return Fail(reason, what == "head" ? "a head comes after its folder"
                                               : "a choice comes after its choices node");
        if (!NewID(words[1], reason))
            return false;
        DlgChild* child = nullptr;
        if (what == "head") {
            child = new DlgFolderChild;
        } else {
            auto* const choice = new DlgChoice;
            if (input)
                choice->AddCondition(new DlgConditionInput);
            child = choice;
        }
        child->mDlgObjID = DlgObjID(words[1].c_str());
        child->mName = Symbol(words[1].c_str());
        if (mpChoices && what == "choice")
            child->mParent.SetTarget(mpChoices->mDlgObjID);
        set->AddChild(child);
        mHeads[words[1]] = child;
        return true;
    }

    bool TakeChain(const std::vector<std::string>& words, std::string& reason) {
        const auto head = words.size() == 2 ? mHeads.find(words[1]) : mHeads.end();
        if (head == mHeads.end())
            return Fail(reason, "not \"chain <id>\" of a head or choice given earlier");
        if (head->second->mLink.HasTarget())
            return Fail(reason, "the chain of \"" + words[1] + "\" is given twice");
        mpHead = head->second;
        mpLast = nullptr;
        return true;
    }

    // The text under the id in the resource's own language database (false when the id is taken).
    bool AddLangRes(uint32_t id, const std::string& text, std::string& reason) {
        if (mDlg.mLangDB.mLanguageResources.count(id))
            return Fail(reason, "the line " + std::to_string(id) + " is given twice");
        LanguageRes& res = mDlg.mLangDB.mLanguageResources[id];
        res.mID = id;
        res.mLocalData.PushBackDefault().mText = text.c_str();
        return true;
    }

    bool TakeText(const std::string& line, const std::vector<std::string>& words, std::string& reason) {
        uint32_t id = 0;
        if (words.size() < 4 || !ParseID(words[2], id) || id == 0)
            return Fail(reason, "not \"text <id> <lang id> <text>\"");
        if (!mpHead)
            return Fail(reason, "a node comes after \"chain <head id>\"");
        if (mIDs.count(words[1]))
            return Fail(reason, "the id \"" + words[1] + "\" is given twice");
        if (!AddLangRes(id, RestAfter(line, 3), reason))
            return false;
        auto* const text = new DlgNodeText;
        text->mLangResProxy.mID = id;
        return AddNode(text, words[1], reason);
    }

    bool TakeLine(const std::string& line, const std::vector<std::string>& words, std::string& reason) {
        uint32_t id = 0;
        if (!mpExchange || words.size() < 3 || !ParseID(words[1], id) || id == 0)
            return Fail(reason, "not \"line <lang id> <text>\" after an exchange");
        if (!AddLangRes(id, RestAfter(line, 2), reason))
            return false;
        DlgLineCollection& lines = *mpExchange->GetOrCreateLines();
        const int32_t lineID = lines.GetNextUniqueID(true);
        DlgLine& stored = lines.mLines[lineID];
        stored.miUniqueID = lineID;
        stored.mLangResProxy.mID = id;
        mpExchange->mEntries.PushBack({lineID, DlgNodeExchange::Entry::eLine});
        ++mLines;
        return true;
    }

    bool AddNode(DlgNode* node, const std::string& id, std::string& reason) {
        if (!mpHead || !NewID(id, reason)) {
            delete node;
            return mpHead ? false : Fail(reason, "a node comes after \"chain <head id>\"");
        }
        node->mDlgObjID = DlgObjID(id.c_str());
        node->mName = Symbol(id.c_str());
        node->OnCreated();
        if (!mpLast) {
            mpHead->mLink.SetTarget(node->mDlgObjID);
            node->mFlags.mFlags |= kDlgNodeFlag_ChainStart;
            node->mPrev.SetTarget(mpHead->mDlgObjID);
        } else {
            mpLast->mNext.SetTarget(node->mDlgObjID);
            node->mPrev.SetTarget(mpLast->mDlgObjID);
        }
        mpLast = node;
        mDlg.AppendNode(node);
        return true;
    }

    Dlg& mDlg;
    bool mbStarted = false;
    std::set<std::string> mIDs;
    std::map<std::string, DlgChild*> mHeads;
    DlgFolder* mpFolder = nullptr;
    DlgChild* mpHead = nullptr;
    DlgNode* mpLast = nullptr;
    DlgNodeExchange* mpExchange = nullptr;
    DlgNodeChoices* mpChoices = nullptr;
    size_t mLines = 0;
};

bool AddLookupSet(const std::string& line, LanguageLookupMap& map, std::string& reason) {
    const std::vector<std::string> words = LineWords(line);
    uint32_t min = 0;
    uint32_t max = 0;
    if (words.size() < 4 || words[0] != "set" || !ParseID(words[1], min) || !ParseID(words[2], max) ||
        max < min) {
        reason = "not \"set <min> <max> <dlg name> [<id> ...]\" with min <= max";
        return false;
    }
    LanguageLookupMap::DlgIDSet& set = map.mIDSets.PushBackDefault();
    set.mIDRange = {min, max};
    set.mhDlg = Handle<Dlg>(String(words[3].c_str()));
    for (size_t i = 4; i < words.size(); ++i) {
        uint32_t id = 0;
        if (!ParseID(words[i], id)) {
            reason = "\"" + words[i] + "\" is no id";
            return false;
        }
        set.mAdditionalIDs.insert(ULong32(id));
    }
    return true;
}

} // namespace

int MakeDlgFile(const std::string& source, const std::string& target, PackToolOutput& output) {
    std::string text;
    if (!ReadScriptFile(source, text, output))
        return ePackTool_Failed;
    RegisterDlgTypes();
    ObjCacheManager cache;
    Dlg dlg;
    dlg.mName = std::filesystem::path(target).filename().string().c_str();
    DlgBuilder builder(dlg);
    if (!ForEachDescriptionLine(source, text, output, [&](const std::string& line, std::string& reason) {
            return builder.Take(line, reason);
        }))
        return ePackTool_Failed;
    if (dlg.mDlgObjID.IsNull()) {
        output.mErr += source + ": the text gives no \"dlog <id>\"\n";
        return ePackTool_Failed;
    }
    if (!WriteMetaFile(source, target, &dlg, GetMetaClassDescription<Dlg>(), output))
        return ePackTool_Failed;
    output.mOut += source + " -> " + target + " (" +
                   CountText(size_t(dlg.mNodes.GetSize()), "node", "nodes") + ", " +
                   CountText(builder.GetLineCount(), "line", "lines") + ")\n";
    return ePackTool_Done;
}

int MakeLanguageLookupMapFile(const std::string& source, const std::string& target, PackToolOutput& output) {
    std::string text;
    if (!ReadScriptFile(source, text, output))
        return ePackTool_Failed;
    RegisterDlgTypes();
    ObjCacheManager cache;
    LanguageLookupMap map;
    if (!ForEachDescriptionLine(source, text, output, [&](const std::string& line, std::string& reason) {
            return AddLookupSet(line, map, reason);
        }))
        return ePackTool_Failed;
    if (!WriteMetaFile(source, target, &map, GetMetaClassDescription<LanguageLookupMap>(), output))
        return ePackTool_Failed;
    output.mOut +=
        source + " -> " + target + " (" + CountText(size_t(map.mIDSets.GetSize()), "set", "sets") + ")\n";
    return ePackTool_Done;
}
