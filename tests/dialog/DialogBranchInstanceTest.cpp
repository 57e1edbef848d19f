// Dialog and branch instances in a running dialog: the enter, choice and exit phases of a branch, the
// fallback items, exit triggers that leave a branch or the whole dialog, links and scripted jumps with the
// return to the branch below, and background chores shared by elements and kept across a jump.
#include <algorithm>
#include <string>

#include "chore/Chore.h"
#include "dialog/DialogBranchInstance.h"
#include "dialog/DialogDialogInstance.h"
#include "dialog/DialogInstance.h"
#include "dialog/DialogItemInstance.h"
#include "foundation/Callbacks.h"
#include "lang/DialogUI.h"
#include "tests/dialog/DialogRunFixture.h"
#include "tests/support/ConsoleErrorCount.h"

namespace dialogtest {
namespace {

class DialogBranchPlay : public DialogRunTest {
protected:
    DialogBranchPlay() {
        Eval("order = ''");
        mpDialog = AddDialog("talk");
        mpStart = mpDialog->GetBranch(0);
    }
    // An item of the branch (no exchange: it ends at the update after it begins) whose enter script notes
    // its name.
    Ptr<DialogItem> Item(DialogBranch& branch, DialogBranch::ItemList list, const char* name) {
        const Ptr<DialogItem> item = AddItem(branch, list, name);
        item->mEnterScript = String("order = order .. '") + name + ";'";
        return item;
    }
    static std::string Order() { return Eval("return order"); }
    DialogInstance* Run() {
        mID = DialogRunTest::Run("talk");
        Frame();
        return Instance(mID);
    }
    DialogBranchInstance* Branch() const {
        DialogInstance* const run = Instance(mID);
        DialogDialogInstance* const dialog = run ? run->GetActiveDialogInstance() : nullptr;
        return dialog ? dialog->GetCurrentBranchInstance() : nullptr;
    }
    std::string BranchName() const {
        DialogBranchInstance* const branch = Branch();
        return branch ? branch->GetBranch()->mName.StdString() : "<none>";
    }
    // Selects the choice and lets the chosen item (no exchange) play out.
    void Choose(int32_t index) {
        Instance(mID)->SelectChoice(index);
        Frame();
    }
    std::string Said(const char* what) const { return std::string(what) + " " + std::to_string(mID); }
    // The first call of the list sets the branch "other" of the dialog "talk" on the calling run.
    static void SetsOtherBranchOnce(CallbackList& callbacks) {
        sOtherSet = false;
        callbacks.Add(NewCallback(+[](int id) {
            if (sOtherSet)
                return;
            sOtherSet = true;
            DialogManager::Get().GetDialogInstance(id)->SetActiveBranch(String("talk"), String("other"));
        }));
    }
    static inline bool sOtherSet = false;

    Ptr<DialogDialog> mpDialog;
    Ptr<DialogBranch> mpStart;
    int32_t mID = -1;
};

// A branch without items ends as it starts: enter and exit scripts and both branch callbacks at once;
// the next update pops it, which leaves the dialog and ends the run.
TEST_F(DialogBranchPlay, ABranchWithoutItemsEndsAtOnce) {
    mpStart->mEnterScript = "order = order .. 'in;'";
    mpStart->mExitScript = "order = order .. 'out;'";
    DialogInstance* const run = Run();
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(Order(), "in;out;");
    EXPECT_EQ(TakeHeard(),
              (std::vector<std::string>{Said("begin"), Said("branch begin"), Said("branch end")}));
    EXPECT_FALSE(run->IsFinished());
    Frame();
    EXPECT_EQ(TakeHeard(), (std::vector<std::string>{Said("end")}));
    EXPECT_EQ(Instance(mID), nullptr);
}

// Of two available enter items only the first plays; then the choices are offered, and the second enter
// item never plays in that entry of the branch.
TEST_F(DialogBranchPlay, OneEnterItemThenTheChoices) {
    Item(*mpStart, DialogBranch::eEnterItems, "A");
    Item(*mpStart, DialogBranch::eEnterItems, "B");
    Item(*mpStart, DialogBranch::eChoiceItems, "C");
    Item(*mpStart, DialogBranch::eChoiceItems, "D");
    DialogInstance* const run = Run();
    EXPECT_EQ(Order(), "A;");
    EXPECT_EQ(run->GetNumChoices(), 0);
    Frame();
    ASSERT_EQ(run->GetNumChoices(), 2);
    EXPECT_EQ(run->GetChoiceName(0), "C");
    EXPECT_EQ(run->GetChoiceName(1), "D");
    EXPECT_EQ(run->GetChoiceName(2), "");
    EXPECT_EQ(TakeHeard(), (std::vector<std::string>{Said("begin"), Said("branch begin"), Said("item begin"),
                                                     Said("item end"), Said("choices")}));
    Choose(1);
    EXPECT_EQ(Order(), "A;D;");
    // After the chosen item the choices come again; the enter items are done.
    EXPECT_EQ(run->GetNumChoices(), 2);
    Frame(3);
    EXPECT_EQ(Order(), "A;D;");
}

// Without an ordinary choice that is available, the available fallback items whose input (0 reads as 2:
// no ordinary choice) holds are offered instead.
TEST_F(DialogBranchPlay, FallbackChoices) {
    GiveGate(*Item(*mpStart, DialogBranch::eChoiceItems, "closed"));
    const Ptr<DialogItem> fallback = Item(*mpStart, DialogBranch::eChoiceItems, "fallback");
    fallback->mbFallbackModeOn = true;
    const Ptr<DialogItem> unlessEnter = Item(*mpStart, DialogBranch::eChoiceItems, "wrong input");
    unlessEnter->mbFallbackModeOn = true;
    unlessEnter->mFallbackInput = 3; // "no first exit item": there is one
    Item(*mpStart, DialogBranch::eExitItems, "exit");
    DialogInstance* const run = Run();
    ASSERT_EQ(run->GetNumChoices(), 1);
    EXPECT_EQ(run->GetChoiceName(0), "fallback");
    // Once the gate opens the ordinary choice is offered alone.
    Open(true);
    Choose(0);
    ASSERT_EQ(run->GetNumChoices(), 1);
    EXPECT_EQ(run->GetChoiceName(0), "closed");
}

// A link pushes the branch above the current one at 20 more priority; an exit trigger of 2 in it, without
// exit items, leaves the whole dialog and ends the run.
TEST_F(DialogBranchPlay, ExitTriggerTwoLeavesTheDialogFromAJumpedToBranch) {
    const Ptr<DialogBranch> inner = AddBranch(*mpDialog, "inner");
    Item(*mpStart, DialogBranch::eChoiceItems, "go")->mBranchLink = "inner";
    Item(*inner, DialogBranch::eChoiceItems, "leave")->mExitTrigger = 2;
    DialogInstance* const run = Run();
    EXPECT_EQ(BranchName(), "start");
    EXPECT_EQ(Branch()->GetPriority(), -978);
    Choose(0);
    EXPECT_EQ(BranchName(), "inner");
    EXPECT_EQ(Branch()->GetPriority(), -958);
    EXPECT_EQ(run->GetActiveDialogInstance()->GetNumBranchInstances(), 2);
    EXPECT_EQ(run->GetChoiceName(0), "leave");
    TakeHeard();
    // The item ends at the next update, the branch with it and the dialog and run in the same update.
    Choose(0);
    EXPECT_EQ(TakeHeard(), (std::vector<std::string>{Said("item begin"), Said("item end"), Said("branch end"),
                                                     Said("end")}));
    EXPECT_EQ(Instance(mID), nullptr);
}

// An exit trigger above 2 (a damaged or odd file) still ends the branch, and the ended
// branch is left as any other: the branch below offers its choices again. Held by a trigger that nothing
// acts on, the dialog would sit on a branch with no choices until stopped.
TEST_F(DialogBranchPlay, AnUnknownExitTriggerLeavesTheBranch) {
    for (const int32_t trigger : {3, 1000}) {
        const Ptr<DialogBranch> inner = AddBranch(*mpDialog, "inner");
        inner->mName = (std::string("inner") + std::to_string(trigger)).c_str();
        const Ptr<DialogItem> go = Item(*mpStart, DialogBranch::eChoiceItems, "go");
        go->mBranchLink = inner->mName;
        Item(*inner, DialogBranch::eChoiceItems, "odd")->mExitTrigger = trigger;
        Run();
        Choose(int32_t(mpStart->mItems.GetSize()) - 1);
        EXPECT_EQ(BranchName(), inner->mName.StdString()) << trigger;
        Choose(0);
        Frame();
        EXPECT_EQ(BranchName(), "start") << trigger;
        ASSERT_NE(Instance(mID), nullptr) << trigger;
        EXPECT_GT(Instance(mID)->GetNumChoices(), 0) << trigger;
        mManager.StopDialog(mID);
        Frame();
    }
}

// With an exit item the exit item plays instead, and its own exit trigger (0 here) replaces the 2: only
// the inner branch is left, and the branch below offers its choices again without entering anew.
TEST_F(DialogBranchPlay, AnExitItemReplacesTheExitTrigger) {
    const Ptr<DialogBranch> inner = AddBranch(*mpDialog, "inner");
    mpStart->mEnterScript = "order = order .. 'start in;'";
    Item(*mpStart, DialogBranch::eChoiceItems, "go")->mBranchLink = "inner";
    Item(*inner, DialogBranch::eChoiceItems, "leave")->mExitTrigger = 2;
    Item(*inner, DialogBranch::eExitItems, "bye");
    Run();
    Choose(0);
    Choose(0);
    EXPECT_EQ(Order(), "start in;go;leave;bye;");
    EXPECT_EQ(BranchName(), "inner");
    Frame(); // the exit item ends, the branch with it
    Frame(); // the branch is popped and the one below continues
    EXPECT_EQ(BranchName(), "start");
    EXPECT_EQ(Instance(mID)->GetChoiceName(0), "go");
    EXPECT_EQ(Order(), "start in;go;leave;bye;");
}

// A link to a branch the dialog lacks is reported and pops the jumping branch, as if it had ended.
TEST_F(DialogBranchPlay, ALinkToAMissingBranchPopsTheBranch) {
    const Ptr<DialogBranch> inner = AddBranch(*mpDialog, "inner");
    Item(*mpStart, DialogBranch::eChoiceItems, "go")->mBranchLink = "inner";
    Item(*inner, DialogBranch::eChoiceItems, "lost")->mBranchLink = "nowhere";
    Run();
    Choose(0);
    EXPECT_EQ(BranchName(), "inner");
    const cvtest::ConsoleErrorCount console;
    Choose(0);
    Frame();
    EXPECT_EQ(console.Errors(), 1);
    EXPECT_EQ(BranchName(), "start");
}

// A scripted jump asked while a chosen item plays waits for the item's end and overrides its link; asked
// while the choices wait, it is taken at the next update.
TEST_F(DialogBranchPlay, AScriptedJumpOverridesTheLink) {
    AddBranch(*mpDialog, "linked");
    const Ptr<DialogBranch> asked = AddBranch(*mpDialog, "asked");
    const Ptr<DialogItem> talk = Item(*mpStart, DialogBranch::eChoiceItems, "talk");
    talk->mBranchLink = "linked";
    AddExchange(*talk, {2});
    Item(*asked, DialogBranch::eChoiceItems, "stay");
    Run();
    Instance(mID)->SelectChoice(0);
    Frame();
    Branch()->RequestJump(String("asked"));
    for (int frame = 0; frame < 20 && BranchName() == "start"; ++frame)
        Frame();
    EXPECT_EQ(BranchName(), "asked");

    Branch()->RequestJump(String("linked"));
    Frame();
    EXPECT_EQ(BranchName(), "linked");
}

// Two elements naming one background chore: without the version-2 switch the chore is pushed once (by
// the dialog) and the branch neither pushes nor pops it; with the switch each pushes and pops its own.
TEST_F(DialogBranchPlay, ASharedBackgroundChore) {
    AddChore("bg.chore", 10.0f);
    mpDialog->mhBackgroundChore = Handle<Chore>(String("bg.chore"));
    mpStart->mhBackgroundChore = Handle<Chore>(String("bg.chore"));
    mpStart->mPersistBGChore = false;
    Item(*mpStart, DialogBranch::eChoiceItems, "go")->mBranchLink = "inner";
    Item(*AddBranch(*mpDialog, "inner"), DialogBranch::eChoiceItems, "stay");
    for (const bool version2 : {false, true}) {
        if (version2)
            mManager.SetBehavior(DialogManager::eDialogBehavior_BGChoreVersion2);
        DialogInstance* const run = Run();
        ASSERT_TRUE(run->HasBGChore(String("bg.chore")));
        const DialogInstance::BGChoreState& state = run->GetBGChores().find(String("bg.chore"))->second;
        EXPECT_EQ(state.mPriorityStack.GetSize(), version2 ? 2 : 1) << version2;
        EXPECT_EQ(state.mPriorityStack[state.mPriorityStack.GetSize() - 1], version2 ? -978 : -998);
        // The jump leaves the start branch: its push (if any) is popped, the dialog's stays.
        Choose(0);
        Frame();
        EXPECT_EQ(BranchName(), "inner");
        ASSERT_TRUE(run->HasBGChore(String("bg.chore")));
        EXPECT_EQ(run->GetBGChores().find(String("bg.chore"))->second.mPriorityStack.GetSize(), 1)
            << version2;
        mManager.StopDialog(mID);
        Frame();
    }
}

// A branch that keeps its background chore plays it on under the branch jumped to; one that does not
// pops it at the jump and pushes it again on the return.
TEST_F(DialogBranchPlay, APersistingBackgroundChoreOutlastsAJump) {
    AddChore("bg.chore", 10.0f);
    mpStart->mhBackgroundChore = Handle<Chore>(String("bg.chore"));
    Item(*mpStart, DialogBranch::eChoiceItems, "go")->mBranchLink = "inner";
    Item(*AddBranch(*mpDialog, "inner"), DialogBranch::eChoiceItems, "back")->mExitTrigger = 1;
    for (const bool persist : {false, true}) {
        mpStart->mPersistBGChore = persist;
        DialogInstance* const run = Run();
        EXPECT_TRUE(run->HasBGChore(String("bg.chore")));
        Choose(0);
        Frame();
        EXPECT_EQ(BranchName(), "inner");
        EXPECT_EQ(run->HasBGChore(String("bg.chore")), persist);
        Choose(0);
        Frame();
        EXPECT_EQ(BranchName(), "start");
        EXPECT_TRUE(run->HasBGChore(String("bg.chore"))) << persist;
        EXPECT_EQ(run->GetBGChores().find(String("bg.chore"))->second.mPriorityStack.GetSize(), 1);
        mManager.StopDialog(mID);
        Frame();
    }
}

// A callback of an item's begin (as any script the item runs) may set another branch while the item
// executes: the stack is replaced at once, the branch playing the item is kept until its call has
// returned (the sanitizer run shows no use after its end), and the new branch waits for the dialog's next
// continue. The item, out of play, plays nothing of its own: not its enter script, not its exchange (no
// timed text left to end a later item's exchange), and no background chore is left on the run.
TEST_F(DialogBranchPlay, ABranchSetWhileAnItemExecutes) {
    Item(*AddBranch(*mpDialog, "other"), DialogBranch::eChoiceItems, "there");
    const Ptr<DialogItem> item = Item(*mpStart, DialogBranch::eEnterItems, "A");
    AddExchange(*item, {1});
    AddChore("hum.chore", 10.0f);
    item->mhBackgroundChore = Handle<Chore>(String("hum.chore"));
    SetsOtherBranchOnce(DialogUI::Get().GetItemBeginCallbacks());
    DialogInstance* const run = Run();
    EXPECT_TRUE(sOtherSet);
    EXPECT_EQ(Order(), "");
    EXPECT_EQ(TakeHeard(),
              (std::vector<std::string>{Said("begin"), Said("branch begin"), Said("item begin")}));
    EXPECT_EQ(DialogUI::FindTimedText(mID), nullptr);
    EXPECT_FALSE(run->HasBGChore(String("hum.chore")));
    EXPECT_EQ(BranchName(), "other");
    Frame(2);
    EXPECT_EQ(TakeHeard(), (std::vector<std::string>{}));
    EXPECT_EQ(BranchName(), "other");
    EXPECT_EQ(run->GetNumChoices(), 0);
    EXPECT_EQ(run->GetActiveDialogInstance()->GetNumBranchInstances(), 1);
}

// A choice selected from inside the playing item's own callbacks would pull the item from under itself:
// it is refused with a console line, and the item plays on.
TEST_F(DialogBranchPlay, AChoiceSelectedWhileTheItemIsInACall) {
    Item(*mpStart, DialogBranch::eChoiceItems, "first");
    Item(*mpStart, DialogBranch::eChoiceItems, "second");
    static int sSelections = 0;
    sSelections = 0;
    DialogUI::Get().GetItemBeginCallbacks().Add(NewCallback(+[](int id) {
        ++sSelections;
        DialogManager::Get().GetDialogInstance(id)->SelectChoice(1);
    }));
    DialogInstance* const run = Run();
    const cvtest::ConsoleErrorCount console;
    run->SelectChoice(0);
    EXPECT_EQ(console.Errors(), 1);
    EXPECT_EQ(sSelections, 1);
    EXPECT_EQ(Order(), "first;");
    Frame();
    EXPECT_EQ(run->GetNumChoices(), 2);
}

// A script that sets another branch from the end of a chosen item takes the branch playing it out of
// play: that branch plays nothing more (neither its exit item nor its choices again), and the branch set
// waits for the dialog's next continue.
TEST_F(DialogBranchPlay, ABranchSetAsAnItemEndsPlaysNothingMoreOfTheOldBranch) {
    Item(*AddBranch(*mpDialog, "other"), DialogBranch::eChoiceItems, "there");
    Item(*mpStart, DialogBranch::eChoiceItems, "A")->mExitTrigger = 1;
    Item(*mpStart, DialogBranch::eExitItems, "X");
    SetsOtherBranchOnce(DialogUI::Get().GetItemEndCallbacks());
    DialogInstance* const run = Run();
    TakeHeard();
    Choose(0);
    EXPECT_TRUE(sOtherSet);
    EXPECT_EQ(Order(), "A;");
    EXPECT_EQ(TakeHeard(), (std::vector<std::string>{Said("item begin"), Said("item end")}));
    Frame(2);
    EXPECT_EQ(Order(), "A;");
    EXPECT_EQ(BranchName(), "other");
    EXPECT_EQ(run->GetActiveDialogInstance()->GetNumBranchInstances(), 1);
    EXPECT_EQ(TakeHeard(), (std::vector<std::string>{}));
}

// The same from the branch-begin callbacks of a branch entered: the enter item it would have played does
// not play.
TEST_F(DialogBranchPlay, ABranchSetAsABranchBeginsPlaysNothingOfTheOldBranch) {
    Item(*AddBranch(*mpDialog, "other"), DialogBranch::eChoiceItems, "there");
    Item(*mpStart, DialogBranch::eEnterItems, "E");
    Item(*mpStart, DialogBranch::eChoiceItems, "A");
    SetsOtherBranchOnce(DialogUI::Get().GetBranchBeginCallbacks());
    DialogInstance* const run = Run();
    EXPECT_TRUE(sOtherSet);
    Frame(2);
    EXPECT_EQ(Order(), "");
    EXPECT_EQ(TakeHeard(), (std::vector<std::string>{Said("begin"), Said("branch begin")}));
    EXPECT_EQ(BranchName(), "other");
    EXPECT_EQ(run->GetNumChoices(), 0);
}

// A choice selected while the item chosen before still shows its timed text replaces that item: its text
// ends with it, and the new item's exchange lasts its own text's time, not what was left of the old one.
TEST_F(DialogBranchPlay, AReplacedItemsTimedTextEndsWithIt) {
    AddExchange(*Item(*mpStart, DialogBranch::eChoiceItems, "first"), {1});
    AddExchange(*Item(*mpStart, DialogBranch::eChoiceItems, "second"), {1});
    DialogInstance* const run = Run();
    run->SelectChoice(0);
    Frame(5);
    TakeHeard();
    run->SelectChoice(1);
    EXPECT_EQ(Order(), "first;second;");
    EXPECT_EQ(TakeHeard(), (std::vector<std::string>{Said("item begin"), Said("exchange begin")}));
    Frame();
    EXPECT_EQ(DialogUI::Get().GetTimedTextCount(), 1);
    int frames = 1;
    while (frames < 40 && TakeHeard().empty()) {
        Frame();
        ++frames;
    }
    EXPECT_GE(frames, 10);
}

// A dialog continued back to while its enter item still plays lets that item play on: it does not start
// again, and the choices come only after it has ended.
TEST_F(DialogBranchPlay, ADialogResumedMidItemLetsTheItemPlayOn) {
    AddExchange(*Item(*mpStart, DialogBranch::eEnterItems, "hi"), {1});
    Item(*mpStart, DialogBranch::eChoiceItems, "C");
    Item(*AddDialog("elsewhere")->GetBranch(0), DialogBranch::eChoiceItems, "wait");
    DialogInstance* const run = Run();
    EXPECT_EQ(Order(), "hi;");
    EXPECT_TRUE(mManager.ContinueDialog(mID, String("elsewhere"), String()));
    Frame();
    EXPECT_EQ(run->GetChoiceName(0), "wait");
    EXPECT_TRUE(mManager.ContinueDialog(mID, String("talk"), String()));
    Frame();
    EXPECT_EQ(Order(), "hi;");
    EXPECT_EQ(run->GetNumChoices(), 0);
    ASSERT_NE(run->GetCurrentItemInstance(), nullptr);
    EXPECT_EQ(run->GetCurrentItemInstance()->GetItem()->mName, "hi");
    int frames = 0;
    while (frames < 40 && run->GetNumChoices() == 0) {
        Frame();
        ++frames;
    }
    EXPECT_GE(frames, 5);
    EXPECT_EQ(Order(), "hi;");
    EXPECT_EQ(run->GetChoiceName(0), "C");
}

// A dialog stopped from the end of its own chosen item goes no further than the branch it was in: the
// branch that item links to is not entered (neither its enter script nor its enter item plays), nor, in
// a branch jumped to, is the branch below continued to offer its choices again. The run ends in that
// frame with its end heard once.
TEST_F(DialogBranchPlay, ADialogStoppedAsItsItemEndsEntersNoFurtherBranch) {
    struct Case {
        const char* what;
        bool jumpFirst;
        int32_t exitTrigger;
        const char* link;
        const char* dialog;
    };
    const Case cases[] = {
        {"a link from the start branch", false, 0, "next", "linked"},
        {"an exit trigger 1 in a jumped-to branch", true, 1, "", "returning"},
        {"a link from a jumped-to branch", true, 0, "next", "relinked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DialogManager::Get().Reset();
        DialogUI::Get().GetItemEndCallbacks().Clear();
        Eval("order = ''");
        const Ptr<DialogDialog> dialog = AddDialog(c.dialog);
        const Ptr<DialogBranch> start = dialog->GetBranch(0);
        const Ptr<DialogBranch> next = AddBranch(*dialog, "next");
        next->mEnterScript = "order = order .. 'next in;'";
        Item(*next, DialogBranch::eEnterItems, "N");
        Item(*next, DialogBranch::eChoiceItems, "stay");
        Ptr<DialogBranch> where = start;
        if (c.jumpFirst) {
            where = AddBranch(*dialog, "inner");
            Item(*start, DialogBranch::eChoiceItems, "go")->mBranchLink = "inner";
        }
        const Ptr<DialogItem> last = Item(*where, DialogBranch::eChoiceItems, "last");
        last->mExitTrigger = c.exitTrigger;
        last->mBranchLink = c.link;
        mID = DialogRunTest::Run(c.dialog);
        Frame();
        if (c.jumpFirst)
            Choose(0);
        ASSERT_EQ(BranchName(), c.jumpFirst ? "inner" : "start");
        DialogUI::Get().GetItemEndCallbacks().Add(
            NewCallback(+[](int id) { DialogManager::Get().StopDialog(id); }));
        TakeHeard();
        Eval("order = ''");
        Instance(mID)->SelectChoice(0);
        Frame();
        EXPECT_EQ(Order(), "last;");
        const std::vector<std::string> heard = TakeHeard();
        EXPECT_EQ(std::count(heard.begin(), heard.end(), Said("branch begin")), 0);
        EXPECT_EQ(std::count(heard.begin(), heard.end(), Said("choices")), 0);
        EXPECT_EQ(std::count(heard.begin(), heard.end(), Said("end")), 1);
        EXPECT_EQ(Instance(mID), nullptr);
    }
}

// A dialog stopped by the begin callbacks of a branch it enters plays nothing of that branch: neither its
// enter item nor its choices.
TEST_F(DialogBranchPlay, ADialogStoppedAsABranchBeginsPlaysNothingOfIt) {
    Item(*mpStart, DialogBranch::eEnterItems, "E");
    Item(*mpStart, DialogBranch::eChoiceItems, "A");
    DialogUI::Get().GetBranchBeginCallbacks().Add(
        NewCallback(+[](int id) { DialogManager::Get().StopDialog(id); }));
    Run();
    EXPECT_EQ(Order(), "");
    EXPECT_EQ(TakeHeard(), (std::vector<std::string>{Said("begin"), Said("branch begin")}));
    Frame();
    EXPECT_EQ(Order(), "");
    EXPECT_EQ(TakeHeard(), (std::vector<std::string>{Said("end")}));
    EXPECT_EQ(Instance(mID), nullptr);
}

} // namespace
} // namespace dialogtest
