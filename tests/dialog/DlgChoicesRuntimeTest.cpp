// The choices runtime: what a choices node offers and when the offer ends, the per-frame refresh that
// turns a satisfied choice into a jump (with its pre- and post-choice chains), cancel-choices nodes, the
// order scripts read the offer in, and the look-ahead modes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog/DlgChoiceLists.h"
#include "dialog/DlgChoicesInstance.h"
#include "app/seams/SubsystemSeams.h"
#include "dialog/DlgCommandList.h"
#include "dialog/DlgConditionInstances.h"
#include "dialog/DlgLine.h"
#include "dialog/DlgNodeCallbacks.h"
#include "dialog/DlgNodeChoices.h"
#include "dialog/DlgNodeExchange.h"
#include "lang/InstallLangSeams.h"
#include "lang/LanguageDB.h"
#include "lang/LanguageSelection.h"
#include "object/MetaContainers.h"
#include "object/MetaHandle.h"
#include "script/ScriptHostSeams.h"
#include "tests/dialog/DlgSystemTestSupport.h"

namespace {

using dlgsys::DlgSystemTest;
using dlgsys::IdLog;

class DlgChoicesRun : public DlgSystemTest {
protected:
    DlgChoice* AddChoice(DlgNodeChoices& node, const char* id, const char* chain) {
        auto* const choice = new DlgChoice;
        choice->mDlgObjID = DlgObjID(id);
        if (chain)
            choice->mLink.SetTarget(DlgObjID(chain));
        node.mChoices.AddChild(choice);
        return choice;
    }
    template <class C> static C* AddCondition(DlgConditionSet& set) {
        C* const condition = new C;
        set.AddCondition(condition);
        return condition;
    }
    // A choices node `id` followed by a wait node that never ends ("<id>.hold"), so that the run stays.
    DlgNodeChoices* AddHeldChoices(const char* id, DlgNode* previous = nullptr) {
        DlgNodeChoices* const node = Add<DlgNodeChoices>(id, previous);
        mHolds.push_back(std::string(id) + ".hold");
        DlgNodeWait* const hold = Add<DlgNodeWait>(mHolds.back().c_str(), node);
        AddCondition<DlgConditionInput>(*hold);
        return node;
    }
    Ptr<DlgInstance> Start(const char* start) {
        const int32_t id = mpManager->RunDlg(NewRun(), DlgObjID(start), false);
        return mpManager->FindInstance(id);
    }
    static std::vector<DlgObjID> Offer(DlgInstance& instance) {
        DCArray<Ptr<DlgChoiceInstance>> choices;
        instance.GetActiveChoices(choices);
        std::vector<DlgObjID> ids;
        for (const Ptr<DlgChoiceInstance>& choice : choices)
            ids.push_back(choice->GetChoiceID());
        return ids;
    }
    // The jump commands in the run's list, in order: target, then the pending chains.
    static std::vector<std::vector<DlgObjID>> Jumps(DlgInstance& instance) {
        std::vector<std::vector<DlgObjID>> out;
        instance.GetCommandList()->ForEach([&out](const DlgCommand& command) {
            if (command.mType != eDlgCmd_Jump || command.mPriority != 500)
                return;
            PropertySet& args = const_cast<PropertySet&>(command.mArgs);
            std::vector<DlgObjID> jump(1);
            args.GetKeyValue(Symbol(kDlgCmdArg_JumpToNodeID), jump[0], false);
            DCArray<DlgObjIDAndDlg> pending;
            if (args.GetKeyValue(Symbol(kDlgCmdArg_PendingNodes), pending, false)) {
                EXPECT_GT(pending.GetSize(), 0) << "an empty pending array is not written";
                for (const DlgObjIDAndDlg& chain : pending)
                    jump.push_back(chain.mID);
            }
            out.push_back(jump);
        });
        return out;
    }

    std::vector<std::string> mHolds;
};

using Ids = std::vector<DlgObjID>;

// No visible choice: nothing offered, no callback, the successor runs in the same frame.
TEST_F(DlgChoicesRun, NoVisibleChoiceOffersNothing) {
    DlgNodeChoices* const ask = AddHeldChoices("ask");
    Add<DlgNodeMarker>("m1");
    DlgChoice* const hidden = AddChoice(*ask, "c1", "m1");
    hidden->mVisCond.mScriptVisCond = "false";
    AddCondition<DlgConditionInput>(*hidden);
    IdLog available;
    available.Watch(GetDlgChoicesAvailableCallbacks());
    const Ptr<DlgInstance> run = Start("ask");
    mpManager->Update();
    EXPECT_TRUE(Offer(*run).empty());
    EXPECT_TRUE(available.mIDs.empty());
    EXPECT_EQ(Count("ask"), 1);
    EXPECT_EQ(Count("ask.hold"), 1) << "the successor ran";
}

// A choices node with nothing after it offers and calls back, but its run ends in that frame and the
// offer goes with it, before any refresh could take a choice.
TEST_F(DlgChoicesRun, NoSuccessorLosesTheOfferTheSameFrame) {
    DlgNodeChoices* const ask = Add<DlgNodeChoices>("ask");
    Add<DlgNodeMarker>("m1");
    AddCondition<DlgConditionInput>(*AddChoice(*ask, "c1", "m1"));
    IdLog available;
    available.Watch(GetDlgChoicesAvailableCallbacks());
    const Ptr<DlgInstance> run = Start("ask");
    const int32_t id = run->GetID();
    mpManager->Update();
    EXPECT_EQ(available.mIDs, std::vector<int32_t>{id});
    EXPECT_EQ(mpManager->FindInstance(id), nullptr);
    EXPECT_TRUE(Offer(*run).empty());
    EXPECT_FALSE(run->GetRuntimeProps()->ExistKey(Symbol(kDlgActiveChoicesKey), false))
        << "retiring removes the sub-set itself";
    EXPECT_EQ(Count("m1"), 0);
}

// A choice with an empty condition set holds at once: the next refresh takes it, and its chain runs.
TEST_F(DlgChoicesRun, EmptyConditionSetIsTakenOnTheNextRefresh) {
    DlgNodeChoices* const ask = AddHeldChoices("ask");
    Add<DlgNodeMarker>("m1");
    AddChoice(*ask, "c1", "m1");
    IdLog available;
    available.Watch(GetDlgChoicesAvailableCallbacks());
    const Ptr<DlgInstance> run = Start("ask");
    mpManager->Update();
    EXPECT_EQ(Offer(*run), Ids{DlgObjID("c1")});
    EXPECT_TRUE(available.mIDs.empty()) << "nothing waits for input";
    EXPECT_EQ(Count("m1"), 0);
    mpManager->Update();
    EXPECT_EQ(Count("m1"), 1);
    EXPECT_TRUE(Offer(*run).empty());
    EXPECT_EQ(mpManager->FindInstance(run->GetID()), nullptr) << "the choice's chain ended the run";
}

// Offered choices that wait only for time call no choices-available callback; one input condition
// among them does.
TEST_F(DlgChoicesRun, AvailableCallbackOnlyForInputChoices) {
    struct Case {
        bool withInput;
        std::size_t calls;
    };
    Add<DlgNodeMarker>("m1");
    for (const Case c : {Case{false, 0}, Case{true, 1}}) {
        DlgNodeChoices* const ask = AddHeldChoices(c.withInput ? "askInput" : "askTimed");
        AddCondition<DlgConditionTime>(*AddChoice(*ask, "t1", "m1"))->mSeconds = 100.0f;
        AddCondition<DlgConditionTime>(*AddChoice(*ask, "t2", "m1"))->mSeconds = 200.0f;
        if (c.withInput)
            AddCondition<DlgConditionInput>(*AddChoice(*ask, "i1", "m1"));
        IdLog available;
        available.Watch(GetDlgChoicesAvailableCallbacks());
        const Ptr<DlgInstance> run = Start(c.withInput ? "askInput" : "askTimed");
        mpManager->Update();
        EXPECT_EQ(Offer(*run).size(), c.withInput ? 3u : 2u);
        EXPECT_EQ(available.mIDs.size(), c.calls) << c.withInput;
        GetDlgChoicesAvailableCallbacks().Clear();
        mpManager->StopAll();
    }
}

// A choice whose chain reaches no action node (none at all, or only notes) is not offered.
TEST_F(DlgChoicesRun, ChoiceLeadingNowhereIsNotOffered) {
    DlgNodeChoices* const ask = AddHeldChoices("ask");
    Add<DlgNodeNotes>("n1");
    Add<DlgNodeMarker>("m1");
    AddCondition<DlgConditionInput>(*AddChoice(*ask, "empty", nullptr));
    AddCondition<DlgConditionInput>(*AddChoice(*ask, "notes", "n1"));
    AddCondition<DlgConditionInput>(*AddChoice(*ask, "acts", "m1"));
    const Ptr<DlgInstance> run = Start("ask");
    mpManager->Update();
    EXPECT_EQ(Offer(*run), Ids{DlgObjID("acts")});
}

// The jump a taken choice asks for: target and pending chains by which framing children are visible and
// linked. Only the first child of each framing set counts.
TEST_F(DlgChoicesRun, PreAndPostChoiceChains) {
    struct Case {
        const char* name;
        const char* preVisibility; // null: no pre-choice child
        bool preLinked;
        const char* postVisibility; // null: no post-choice child
        Ids expected;
    };
    const DlgObjID m1("m1"), pre("pre"), post("post");
    const Case cases[] = {
        {"both visible", "", true, "", {pre, m1, post}}, {"pre hidden", "false", true, "", {m1, post}},
        {"pre unlinked", "", false, "", {m1, post}},     {"post hidden", "", true, "false", {pre, m1}},
        {"neither", nullptr, false, nullptr, {m1}},
    };
    Add<DlgNodeMarker>("m1");
    Add<DlgNodeMarker>("pre");
    Add<DlgNodeMarker>("post");
    Add<DlgNodeMarker>("other");
    int n = 0;
    for (const Case& c : cases) {
        const std::string id = "ask" + std::to_string(n++);
        DlgNodeChoices* const ask = AddHeldChoices(id.c_str());
        AddChoice(*ask, "c1", "m1");
        if (c.preVisibility) {
            auto* const child = new DlgChoicesChildPre;
            child->mDlgObjID = DlgObjID((id + ".pre").c_str());
            if (c.preLinked)
                child->mLink.SetTarget(pre);
            child->mVisCond.mScriptVisCond = c.preVisibility;
            ask->mPreChoice.AddChild(child);
            auto* const second = new DlgChoicesChildPre;
            second->mDlgObjID = DlgObjID((id + ".pre2").c_str());
            second->mLink.SetTarget(DlgObjID("other"));
            ask->mPreChoice.AddChild(second);
        }
        if (c.postVisibility) {
            auto* const child = new DlgChoicesChildPost;
            child->mDlgObjID = DlgObjID((id + ".post").c_str());
            child->mLink.SetTarget(post);
            child->mVisCond.mScriptVisCond = c.postVisibility;
            ask->mPostChoice.AddChild(child);
        }
        const Ptr<DlgInstance> run = Start(id.c_str());
        mpManager->Update();
        ASSERT_EQ(Offer(*run).size(), 1u) << c.name;
        mpManager->RefreshChoices(run);
        const auto jumps = Jumps(*run);
        ASSERT_EQ(jumps.size(), 1u) << c.name;
        EXPECT_EQ(jumps[0], c.expected) << c.name;
        EXPECT_TRUE(Offer(*run).empty()) << c.name;
        mpManager->StopAll();
    }
}

// With both framing chains visible, the run plays pre, choice, post in that order.
TEST_F(DlgChoicesRun, TakenChoiceRunsPreChoicePost) {
    DlgNodeChoices* const ask = AddHeldChoices("ask");
    Add<DlgNodeMarker>("m1");
    Add<DlgNodeMarker>("pre");
    Add<DlgNodeMarker>("post");
    AddChoice(*ask, "c1", "m1");
    auto* const before = new DlgChoicesChildPre;
    before->mDlgObjID = DlgObjID("before");
    before->mLink.SetTarget(DlgObjID("pre"));
    ask->mPreChoice.AddChild(before);
    auto* const after = new DlgChoicesChildPost;
    after->mDlgObjID = DlgObjID("after");
    after->mLink.SetTarget(DlgObjID("post"));
    ask->mPostChoice.AddChild(after);
    Eval("order = '' function Began(dlg, id, a, b) order = order .. id .. ';' end");
    SetNodeBeginCallback(17, String("Began"));
    const Ptr<DlgInstance> run = Start("ask");
    mpManager->Update();
    mpManager->Update();
    auto name = [](const char* id) { return "dlg_id: " + std::to_string(DlgObjID(id).GetValue()) + ";"; };
    EXPECT_EQ(Eval("return order"), name("pre") + name("m1") + name("post"));
}

// Two satisfied choices of one node both ask for a jump, in array order; the later replaces the earlier
// when the run carries them out (the earlier's chain runs until it waits). The choice's begin callback is
// the kind-21 one, never the "all" one.
TEST_F(DlgChoicesRun, TwoSatisfiedChoicesAndTheirCallbacks) {
    DlgNodeChoices* const ask = AddHeldChoices("ask");
    AddCondition<DlgConditionInput>(*Add<DlgNodeWait>("w1", Add<DlgNodeMarker>("m1")));
    AddCondition<DlgConditionInput>(*Add<DlgNodeWait>("w2", Add<DlgNodeMarker>("m2")));
    AddChoice(*ask, "c1", "m1");
    AddChoice(*ask, "c2", "m2");
    Eval("choices = '' all = '' function ChoiceBegan(dlg, id, a, b) choices = choices .. id .. ',' .. a .. "
         "',' "
         ".. b .. ';' end function AllBegan(dlg, id, a, b) all = all .. id .. ';' end");
    SetNodeBeginCallback(kDlgCallbackType_Choice, String("ChoiceBegan"));
    SetNodeBeginCallback(kDlgCallbackType_AllNodes, String("AllBegan"));
    const Ptr<DlgInstance> run = Start("ask");
    mpManager->Update();
    mpManager->RefreshChoices(run);
    const auto jumps = Jumps(*run);
    ASSERT_EQ(jumps.size(), 2u);
    EXPECT_EQ(jumps[0], Ids{DlgObjID("m1")});
    EXPECT_EQ(jumps[1], Ids{DlgObjID("m2")});
    EXPECT_TRUE(Offer(*run).empty());
    auto id = [](const char* text) { return "dlg_id: " + std::to_string(DlgObjID(text).GetValue()); };
    EXPECT_EQ(Eval("return choices"), id("c1") + ",0,0;" + id("c2") + ",0,0;");
    const std::string all = Eval("return all");
    EXPECT_EQ(all.find(id("c1")), std::string::npos);
    EXPECT_NE(all.find(id("ask")), std::string::npos);
    mpManager->Update();
    EXPECT_EQ(Count("m1"), 1);
    EXPECT_EQ(Count("m2"), 1);
    ASSERT_NE(run->GetCurrentNodeInstance(), nullptr);
    EXPECT_EQ(run->GetCurrentNodeInstance()->GetNode()->mDlgObjID, DlgObjID("w2"))
        << "the later jump is the one that stays";
}

// Running a choices node again replaces its own offer (new instances, same count); another node's offer
// stays. GetActiveChoices groups by node in ascending id order, each node in child order.
TEST_F(DlgChoicesRun, RerunReplacesOnlyItsOwnOfferAndOrder) {
    DlgNodeChoices* const first = Add<DlgNodeChoices>("first");
    DlgNodeChoices* const second = AddHeldChoices("second", first);
    Add<DlgNodeMarker>("m1");
    for (const char* id : {"f3", "f1", "f2"})
        AddCondition<DlgConditionInput>(*AddChoice(*first, id, "m1"));
    AddCondition<DlgConditionInput>(*AddChoice(*second, "s1", "m1"));
    const Ptr<DlgInstance> run = Start("first");
    mpManager->Update();
    const Ids firstIds{DlgObjID("f3"), DlgObjID("f1"), DlgObjID("f2")};
    const Ids secondIds{DlgObjID("s1")};
    const bool firstLower = DlgObjID("first").GetValue() < DlgObjID("second").GetValue();
    auto expected = [&](const Ids& a, const Ids& b) {
        Ids all = a;
        all.insert(all.end(), b.begin(), b.end());
        return all;
    };
    const Ids order = firstLower ? expected(firstIds, secondIds) : expected(secondIds, firstIds);
    EXPECT_EQ(Offer(*run), order);

    DCArray<Ptr<DlgChoiceInstance>> before;
    run->GetActiveChoices(before);
    Ptr<DlgNodeInstance> again;
    first->CreateInstance(again, Ptr<DlgContext>(run.get()), Handle<Dlg>());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Update(), 3);
    EXPECT_EQ(Offer(*run), order);
    DCArray<Ptr<DlgChoiceInstance>> after;
    run->GetActiveChoices(after);
    int replaced = 0;
    for (int i = 0; i < after.GetSize(); ++i)
        replaced += after[i] != before[i] ? 1 : 0;
    EXPECT_EQ(replaced, 3) << "the first node's three choices are new, the second's one is kept";
    EXPECT_EQ(Count("first"), 2);
}

// A cancel-choices node withdraws every node's offer and always calls the choices-changed callbacks.
TEST_F(DlgChoicesRun, CancelWithdrawsAllAndCallsBack) {
    DlgNodeChoices* const first = Add<DlgNodeChoices>("first");
    DlgNodeChoices* const second = Add<DlgNodeChoices>("second", first);
    DlgNodeCancelChoices* const cancel = Add<DlgNodeCancelChoices>("cancel", second);
    cancel->mCancelGroup = 7; // not consulted
    DlgNodeWait* const hold = Add<DlgNodeWait>("hold", cancel);
    AddCondition<DlgConditionInput>(*hold);
    Add<DlgNodeMarker>("m1");
    AddCondition<DlgConditionInput>(*AddChoice(*first, "f1", "m1"));
    AddCondition<DlgConditionInput>(*AddChoice(*second, "s1", "m1"));
    IdLog changed;
    changed.Watch(GetDlgChoicesChangedCallbacks());
    const Ptr<DlgInstance> run = Start("first");
    mpManager->Update();
    EXPECT_TRUE(Offer(*run).empty());
    EXPECT_EQ(changed.mIDs, std::vector<int32_t>{run->GetID()});
    EXPECT_EQ(Count("cancel"), 1);

    // Nothing offered: the callbacks run all the same.
    Add<DlgNodeCancelChoices>("lone");
    const int32_t lone = mpManager->RunDlg(NewRun(), DlgObjID("lone"), true);
    EXPECT_EQ(changed.mIDs, (std::vector<int32_t>{run->GetID(), lone}));
}

// Look-aheads: mode 2 finishes at once, offers and withdraws nothing and leaves the count alone; text
// mode only counts, once.
TEST_F(DlgChoicesRun, LookAheadModes) {
    DlgNodeChoices* const ask = Add<DlgNodeChoices>("ask");
    DlgNodeCancelChoices* const cancel = Add<DlgNodeCancelChoices>("cancel");
    Add<DlgNodeMarker>("m1");
    AddChoice(*ask, "c1", "m1");
    IdLog changed;
    changed.Watch(GetDlgChoicesChangedCallbacks());
    struct Case {
        int32_t mode;
        int32_t counted;
    };
    for (const Case c : {Case{eDlgMode_Evaluate, 0}, Case{eDlgMode_Text, 1}}) {
        mState.Clear();
        const Ptr<DlgContext> context = NewRun(c.mode);
        for (DlgNode* const node : {static_cast<DlgNode*>(ask), static_cast<DlgNode*>(cancel)}) {
            Ptr<DlgNodeInstance> instance;
            node->CreateInstance(instance, context, Handle<Dlg>());
            ASSERT_NE(instance, nullptr);
            EXPECT_EQ(instance->Update(), 3);
            EXPECT_EQ(instance->Update(), 3);
            EXPECT_EQ(Count(node == ask ? "ask" : "cancel"), c.counted) << c.mode;
        }
        PropertySet* const active = GetChoiceListSet(*context, Symbol(kDlgActiveChoicesKey));
        ASSERT_NE(active, nullptr);
        EXPECT_EQ(active->GetNumKeys(false), 0) << c.mode;
    }
    EXPECT_TRUE(changed.mIDs.empty());
}

// The display text is the first line of the first exchange reached; a choice that reaches none has the
// empty text. The exchange finder ends the walk at the first exchange.
TEST_F(DlgChoicesRun, DisplayTextAndExchangeFinder) {
    DlgNodeChoices* const ask = AddHeldChoices("ask");
    DlgNodeMarker* const m1 = Add<DlgNodeMarker>("m1");
    DlgNodeExchange* const talk = Add<DlgNodeExchange>("talk", m1);
    Add<DlgNodeExchange>("later", talk);
    Add<DlgNodeMarker>("m2");
    AddCondition<DlgConditionInput>(*AddChoice(*ask, "speaks", "m1"));
    AddCondition<DlgConditionInput>(*AddChoice(*ask, "silent", "m2"));
    const Ptr<DlgInstance> run = Start("ask");
    mpManager->Update();
    DCArray<Ptr<DlgChoiceInstance>> choices;
    run->GetActiveChoices(choices);
    ASSERT_EQ(choices.GetSize(), 2);
    for (const Ptr<DlgChoiceInstance>& choice : choices) {
        EXPECT_EQ(choice->GetDisplayText(), String()) << "no line in either exchange";
        EXPECT_EQ(choice->GetChoicesNodeID(), DlgObjID("ask"));
        EXPECT_NE(choice->GetChoice(), nullptr);
        int32_t input = -1;
        EXPECT_TRUE(choice->GetInputID(input));
    }
    Handle<Dlg> found;
    EXPECT_EQ(mpManager->FindExchangeNode(found, NewRun(), mhDlg, DlgObjID("speaks"), DlgObjID("ask"), false),
              talk);
    EXPECT_EQ(found.GetObject(), mDlg);
    EXPECT_EQ(mpManager->FindExchangeNode(found, NewRun(), mhDlg, DlgObjID("silent"), DlgObjID("ask"), false),
              nullptr);
    EXPECT_TRUE(found.IsEmpty());
    EXPECT_EQ(Count("talk"), 0) << "a look-ahead plays nothing";
}

// With the language library in place, the display text is the current-language text of the first line
// entry of the first exchange the choice reaches (a note entry before it does not count). Visibility was
// decided when the choice was offered: a choice whose visibility has turned false since keeps its text.
TEST_F(DlgChoicesRun, DisplayTextReadsTheFirstLine) {
    const LangSeams savedLang = gLangSeams;
    const ScriptHostSeams savedHost = gScriptHostSeams;
    InstallLangSeams();
    {
        LanguageDB database;
        const uint32_t english = GetLanguageLocalizeFlag(String("english"));
        for (const auto& [id, text] :
             {std::pair<uint32_t, const char*>{31, "Who goes there?"}, {32, "Later."}}) {
            LanguageRes line;
            line.mID = id;
            LanguageResLocal& local = line.mLocalData.PushBackDefault();
            local.mText = text;
            local.mLocalInfo.mFlags.mFlags = english;
            database.mLanguageResources[id] = line;
        }
        DlgNodeChoices* const ask = AddHeldChoices("ask");
        DlgNodeExchange* const talk = Add<DlgNodeExchange>("talk");
        DlgLineCollection* const lines = talk->GetOrCreateLines();
        lines->mLines[5].mLangResProxy.mID = 32;
        lines->mLines[4].mLangResProxy.mID = 31;
        talk->GetOrCreateNotes();
        for (const auto& [id, type] : {std::pair<int32_t, int32_t>{1, DlgNodeExchange::Entry::eNote},
                                       {4, DlgNodeExchange::Entry::eLine},
                                       {5, DlgNodeExchange::Entry::eLine}}) {
            DlgNodeExchange::Entry& entry = talk->mEntries.PushBackDefault();
            entry.mID = id;
            entry.mType = type;
        }
        DlgChoice* const speaks = AddChoice(*ask, "speaks", "talk");
        AddCondition<DlgConditionInput>(*speaks);
        speaks->mVisCond.mScriptVisCond = "speaksShown";
        ScriptManager::RunString("speaksShown = true");
        const Ptr<DlgInstance> run = Start("ask");
        mpManager->Update();
        DCArray<Ptr<DlgChoiceInstance>> choices;
        run->GetActiveChoices(choices);
        ASSERT_EQ(choices.GetSize(), 1);
        EXPECT_EQ(choices[0]->GetDisplayText(), String("Who goes there?"));
        ScriptManager::RunString("speaksShown = false");
        EXPECT_EQ(choices[0]->GetDisplayText(), String("Who goes there?"));
        mpManager->StopAll();
    }
    gLangSeams = savedLang;
    gScriptHostSeams = savedHost;
}

// An input selected by id takes its choice at the next frame; selecting it again changes nothing.
TEST_F(DlgChoicesRun, SelectedInputTakesTheChoice) {
    DlgNodeChoices* const ask = AddHeldChoices("ask");
    Add<DlgNodeMarker>("m1");
    Add<DlgNodeMarker>("m2");
    AddCondition<DlgConditionInput>(*AddChoice(*ask, "c1", "m1"));
    AddCondition<DlgConditionInput>(*AddChoice(*ask, "c2", "m2"));
    const Ptr<DlgInstance> run = Start("ask");
    mpManager->Update();
    DCArray<Ptr<DlgChoiceInstance>> choices;
    run->GetActiveChoices(choices);
    ASSERT_EQ(choices.GetSize(), 2);
    int32_t second = -1;
    ASSERT_TRUE(choices[1]->GetInputID(second));
    mpManager->Update();
    EXPECT_EQ(Offer(*run).size(), 2u) << "nothing selected yet";
    SetInputConditionSelected(second, true);
    choices.Clear();
    mpManager->Update();
    EXPECT_EQ(Count("m1"), 0);
    EXPECT_EQ(Count("m2"), 1);
    SetInputConditionSelected(second, true);
    mpManager->Update();
    EXPECT_EQ(Count("m2"), 1);
}

// Pausing a dialog pauses its offered choices' timers: a paused span does not count.
TEST_F(DlgChoicesRun, PauseReachesOfferedChoices) {
    DlgNodeChoices* const ask = AddHeldChoices("ask");
    Add<DlgNodeMarker>("m1");
    AddCondition<DlgConditionTime>(*AddChoice(*ask, "t1", "m1"))->mSeconds = 100.0f;
    const Ptr<DlgInstance> run = Start("ask");
    mpManager->Update();
    DCArray<Ptr<DlgChoiceInstance>> choices;
    run->GetActiveChoices(choices);
    ASSERT_EQ(choices.GetSize(), 1);
    auto* const time = static_cast<DlgConditionInstanceTime*>(choices[0]->GetInstances()[0]);
    mpManager->PauseInstance(run->GetID());
    EXPECT_TRUE(time->IsPaused());
    mpManager->ResumeInstance(run->GetID());
    EXPECT_FALSE(time->IsPaused());
}

} // namespace
