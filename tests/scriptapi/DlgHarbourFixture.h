// A Dlg for the node query and authoring tests: the harbour dialog of the demo's intro.dlog in
// "talk.dlog", grown by a pre-choice, a hidden choice, jumps, a text node and lines with speakers.
#pragma once
#include <initializer_list>
#include <string>

#include "chore/Chore.h"
#include "dialog/DlgFolder.h"
#include "dialog/DlgLine.h"
#include "dialog/DlgNodeChoices.h"
#include "lang/InstallLangSeams.h"
#include "lang/LanguageDB.h"
#include "lang/LanguageSelection.h"
#include "tests/scriptapi/DlgScriptFixture.h"

namespace dlgscript {

// The harbour dialog of the demo's intro.dlog, grown by what the queries need. Folder "Harbour", head
// "greeting": start "start" -> exchange "watchman" -> choices "ask" -> exit "end". "ask" has the pre-choice
// "pre" (chain: marker "before") and the choices "ask_way" (chain: text "way_text" -> jump "back", to
// the parent), "secret" (hidden by its script condition; chain: marker "hid") and "leave" (chain: marker
// "left"). Folder "Other", head "other_head": jump "to_end", to the node named "end".
// The watchman's lines: 9001 voiced "Evening." and 9002 voiced and silent "Mind the quay.", both by
// "Watchman"; 9003 neither, by "Gull". The text node shows 9010 "This way.".
class DlgHarbourTest : public DlgScriptTest {
protected:
    DlgHarbourTest() {
        InstallLangSeams();
        AddLine(9001, "Evening.", "Watchman", kVoiced);
        AddLine(9002, "Mind the quay.", "Watchman", kVoiced | kSilent);
        AddLine(9003, "Caw.", "Gull", 0);
        AddLine(9010, "This way.", "", 0);
        auto* const say = new Chore;
        say->mName = "say.chore";
        mCache.AddObject(String("say.chore"), say, GetMetaClassDescription<Chore>());

        DlgFolderChild* const greeting = AddFolder("Harbour", "greeting", "start");
        DlgNode* const start = Add<DlgNodeStart>("start");
        StartChain(*start, *greeting);
        mpWatchman = Add<DlgNodeExchange>("watchman", start);
        mpWatchman->mhChore = Handle<Chore>(String("say.chore"));
        for (const uint32_t id : {9001u, 9002u, 9003u}) {
            DlgLine& line = mpWatchman->GetOrCreateLines()->mLines[int32_t(id)];
            line.mLangResProxy.mID = id;
            DlgNodeExchange::Entry& entry = mpWatchman->mEntries.PushBackDefault();
            entry.mID = int32_t(id);
            entry.mType = DlgNodeExchange::Entry::eLine;
        }
        mpAsk = Add<DlgNodeChoices>("ask", mpWatchman);
        Add<DlgNodeExit>("end", mpAsk);
        Chain(AddChild<DlgChoicesChildPre>(mpAsk->mPreChoice, *mpAsk, "pre", "before"), {"before"});
        DlgChoice* const askWay = AddChild<DlgChoice>(mpAsk->mChoices, *mpAsk, "ask_way", "way_text");
        DlgNode* const wayText = Chain(askWay, {});
        static_cast<DlgNodeText*>(wayText)->mLangResProxy.mID = 9010;
        mpBack = Add<DlgNodeJump>("back", wayText);
        mpBack->mJumpTargetClass = DlgNodeJump::eToParent;
        mpBack->mJumpBehavior = DlgNodeJump::eReturn;
        DlgChoice* const secret = AddChild<DlgChoice>(mpAsk->mChoices, *mpAsk, "secret", "hid");
        secret->mVisCond.mScriptVisCond = "false";
        Chain(secret, {"hid"});
        Chain(AddChild<DlgChoice>(mpAsk->mChoices, *mpAsk, "leave", "left"), {"left"});

        DlgFolderChild* const other = AddFolder("Other", "other_head", "to_end");
        mpToEnd = Add<DlgNodeJump>("to_end");
        StartChain(*mpToEnd, *other);
        mpToEnd->mJumpToName = Symbol("end");
        mDlg->RebuildOwnerIndex();
        Eval("function Keys(t) if t == nil then return 'nil' end local ks = {} "
             "for k, v in pairs(t) do ks[#ks + 1] = tostring(k) .. '=' .. v['Node ID'] end "
             "table.sort(ks) return table.concat(ks, ',') end");
        Eval("function List(t) if t == nil then return 'nil' end return table.concat(t, ',') end");
    }
    static constexpr uint32_t kVoiced = 0x8;
    static constexpr uint32_t kSilent = 0x10;

    void AddLine(uint32_t id, const char* text, const char* prefix, uint32_t flags) {
        LanguageRes line;
        line.mID = id;
        line.mFlags.mFlags = flags;
        LanguageResLocal& local = line.mLocalData.PushBackDefault();
        local.mText = text;
        local.mPrefix = prefix;
        local.mLocalInfo.mFlags.mFlags = GetLanguageLocalizeFlag(String("english"));
        mDlg->mLangDB.mLanguageResources[id] = line;
    }
    DlgFolderChild* AddFolder(const char* name, const char* head, const char* chainStart) {
        auto* const folder = new DlgFolder;
        folder->mDlgObjID = DlgObjID(name);
        folder->mName = Symbol(name);
        auto* const child = new DlgFolderChild;
        child->mDlgObjID = DlgObjID(head);
        child->mName = Symbol(head);
        child->mLink.SetTarget(DlgObjID(chainStart));
        folder->AddChild(child);
        mDlg->AppendFolder(folder);
        return child;
    }
    static void StartChain(DlgNode& node, DlgChild& head) {
        node.mPrev.SetTarget(head.mDlgObjID);
        node.mFlags.mFlags |= kDlgNodeFlag_ChainStart;
    }
    // The chain of the child: a text node named as its link when `markers` is empty, else markers.
    DlgNode* Chain(DlgChild* child, std::initializer_list<const char*> markers) {
        DlgNode* node = nullptr;
        if (markers.size() == 0) {
            node = Add<DlgNodeText>("way_text");
            StartChain(*node, *child);
            return node;
        }
        for (const char* id : markers) {
            DlgNode* const made = Add<DlgNodeMarker>(id, node);
            if (!node)
                StartChain(*made, *child);
            node = made;
        }
        return node;
    }
    static std::string Call(const std::string& code) { return Eval("return " + code); }

    DlgNodeExchange* mpWatchman = nullptr;
    DlgNodeChoices* mpAsk = nullptr;
    DlgNodeJump* mpBack = nullptr;
    DlgNodeJump* mpToEnd = nullptr;
};

} // namespace dlgscript
