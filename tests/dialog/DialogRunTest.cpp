// Runs of the legacy dialog system: a run that cannot have its resource ends at its start, dialogs a run
// has entered resume where they stood, a branch set on a dialog that is not the active one, the end of the
// active dialog ending the run, solo items, names the resource lacks, the run's id on its lines, and the
// acting begun under that id ending with the run.
#include <string>
#include <vector>

#include "anim/AnimOrChore.h"
#include "anim/PlaybackController.h"
#include "chore/ActingMonitors.h"
#include "chore/StyleIdles.h"
#include "dialog/DialogBranchInstance.h"
#include "dialog/DialogDialogInstance.h"
#include "dialog/DialogInstance.h"
#include "dialog/DialogItemInstance.h"
#include "app/seams/SubsystemSeams.h"
#include "foundation/Callbacks.h"
#include "foundation/Periodic.h"
#include "lang/DialogUI.h"
#include "lang/Subtitle.h"
#include "scene/SceneHooks.h"
#include "script/ScriptManager.h"
#include "script/lua/Lua.h"
#include "tests/dialog/DialogRunFixture.h"
#include "tests/support/ConsoleErrorCount.h"

namespace dialogtest {
namespace {

std::vector<int> gRunEnds;
void RunEnded(int id) {
    gRunEnds.push_back(id);
}

// The run a script stops from inside the run's own update ("StopTheRun()").
int32_t gRunToStop = -1;
int luaStopTheRun(lua_State*) {
    DialogManager::Get().StopDialog(gRunToStop);
    return 0;
}

class DialogRuns : public DialogRunTest {
protected:
    DialogRuns() {
        gRunEnds.clear();
        // Dialog "A": its start branch offers "deeper", which links branch "deep"; "deep" offers "stay".
        mpA = AddDialog("A");
        AddItem(*mpA->GetBranch(0), DialogBranch::eChoiceItems, "deeper")->mBranchLink = "deep";
        AddItem(*AddBranch(*mpA, "deep"), DialogBranch::eChoiceItems, "stay");
        // Dialog "B": its start branch offers "wait" and "done" (which leaves the dialog); "side" offers
        // "aside".
        mpB = AddDialog("B");
        AddItem(*mpB->GetBranch(0), DialogBranch::eChoiceItems, "wait");
        AddItem(*mpB->GetBranch(0), DialogBranch::eChoiceItems, "done")->mExitTrigger = 2;
        AddItem(*AddBranch(*mpB, "side"), DialogBranch::eChoiceItems, "aside");
    }
    static std::string BranchOf(DialogDialogInstance* dialog) {
        DialogBranchInstance* const branch = dialog ? dialog->GetCurrentBranchInstance() : nullptr;
        return branch ? branch->GetBranch()->mName.StdString() : "<none>";
    }
    void Continue(int32_t id, const char* dialog) {
        EXPECT_TRUE(mManager.ContinueDialog(id, String(dialog), String()));
        Frame();
    }

    // The dialog "C" of the run, left by a continue while its choice "talk" showed its one line: that
    // exchange has ended, and back in "C" the item ends at the next update and the choices come again.
    void ExpectTalkEndedAndResumes(int32_t id) {
        DialogInstance* const run = Instance(id);
        DialogBranchInstance* const left =
            run->FindDialogInstanceByDialogName(String("C"))->GetCurrentBranchInstance();
        ASSERT_NE(left->GetCurrentItemInstance(), nullptr);
        EXPECT_TRUE(left->GetCurrentItemInstance()->IsExchangeDone());
        Continue(id, "C");
        Frame();
        EXPECT_EQ(run->GetCurrentItemInstance(), nullptr);
        EXPECT_EQ(run->GetChoiceName(0), "talk");
    }

    Ptr<DialogDialog> mpA;
    Ptr<DialogDialog> mpB;
};

// A run whose resource cannot be had ends as it starts, and its end callbacks hear its id.
TEST_F(DialogRuns, ARunWithoutItsResourceEndsAtItsStart) {
    DialogInstance run{Handle<DialogResource>(), nullptr};
    run.mInstanceID = 7;
    run.GetStopCallbacks().Add(NewCallback(&RunEnded));
    run.StartDialog(String("A"), String());
    EXPECT_TRUE(run.IsFinished());
    EXPECT_EQ(gRunEnds, (std::vector<int>{7}));
    DialogInstance solo{Handle<DialogResource>(), nullptr};
    solo.StartSoloItem(String("anything"));
    EXPECT_TRUE(solo.IsFinished());
}

// A run that goes ends the acting begun under its id, and only that acting.
TEST_F(DialogRuns, ARunThatGoesStopsItsActing) {
    AnimOrChore nod;
    nod.SetName(String("nod.anm"));
    ASSERT_TRUE(SetStyleIdleResource(1, String("actor"), nod, false, 7));
    ASSERT_TRUE(SetStyleIdleResource(2, String("actor"), nod, false, -1));
    ASSERT_TRUE(SetStyleIdleResource(3, String("actor"), nod, false, 8));
    {
        DialogInstance run{Handle<DialogResource>(), nullptr};
        run.mInstanceID = 7;
    }
    EXPECT_EQ(FindStyleIdleStatus(1, String("actor")), nullptr);
    ASSERT_NE(FindStyleIdleStatus(2, String("actor")), nullptr);
    ASSERT_NE(FindStyleIdleStatus(3, String("actor")), nullptr);
    EXPECT_FALSE(FindStyleIdleStatus(3, String("actor"))->HasEnded());
    ActingMonitors::ReleaseMonitors();
}

// A continue to dialog B and back to A resumes A in the branch where it stood, offering its choices
// again; B waits meanwhile in the branch it was in.
TEST_F(DialogRuns, DialogsResumeWhereTheyStood) {
    const int32_t id = Run("A");
    Frame();
    DialogInstance* const run = Instance(id);
    run->SelectChoice(0);
    Frame();
    EXPECT_EQ(BranchOf(run->GetActiveDialogInstance()), "deep");
    Continue(id, "B");
    EXPECT_EQ(run->GetActiveDialogName(), "B");
    EXPECT_EQ(run->GetChoiceName(0), "wait");
    TakeHeard();
    Continue(id, "a");
    EXPECT_EQ(run->GetActiveDialogName(), "A");
    EXPECT_EQ(BranchOf(run->GetActiveDialogInstance()), "deep");
    EXPECT_EQ(run->GetChoiceName(0), "stay");
    const std::string i = std::to_string(id);
    EXPECT_EQ(TakeHeard(), (std::vector<std::string>{"begin " + i, "choices " + i}));
    EXPECT_EQ(BranchOf(run->FindDialogInstanceByDialogName(String("b"))), "start");
}

// A dialog left by a continue while its exchange shows as timed text keeps that text to itself: its end
// finishes the left dialog's exchange, not the exchange the new dialog has begun meanwhile.
TEST_F(DialogRuns, ATimedTextEndsTheExchangeOfItsOwnDialog) {
    const Ptr<DialogDialog> left = AddDialog("C");
    const Ptr<DialogItem> talk = AddItem(*left->GetBranch(0), DialogBranch::eChoiceItems, "talk");
    AddExchange(*talk, {1});
    const Ptr<DialogDialog> joined = AddDialog("D");
    // Three lines: three times as long as the one line of "talk".
    AddExchange(*AddItem(*joined->GetBranch(0), DialogBranch::eEnterItems, "hello"), {1, 2, 1});
    AddItem(*joined->GetBranch(0), DialogBranch::eChoiceItems, "bye");
    const int32_t id = Run("C");
    Frame();
    DialogInstance* const run = Instance(id);
    run->SelectChoice(0);
    Frame(3);
    Continue(id, "D");
    ASSERT_NE(run->GetCurrentItemInstance(), nullptr);
    EXPECT_EQ(run->GetCurrentItemInstance()->GetItem()->mName, "hello");
    // A second later the one line of "talk" has ended, the three of "hello" have not.
    Frame(10);
    DialogItemInstance* const hello = run->GetCurrentItemInstance();
    ASSERT_NE(hello, nullptr);
    EXPECT_EQ(hello->GetItem()->mName, "hello");
    EXPECT_FALSE(hello->IsExchangeDone());
    EXPECT_EQ(run->GetNumChoices(), 0);
    ExpectTalkEndedAndResumes(id);
}

// A choice replaced while its timed text shows takes only that text with it: the text of the dialog left
// by a continue still ends its own exchange, and that dialog goes on when continued back to.
TEST_F(DialogRuns, AReplacedChoiceTakesOnlyItsOwnTimedText) {
    const Ptr<DialogDialog> left = AddDialog("C");
    AddExchange(*AddItem(*left->GetBranch(0), DialogBranch::eChoiceItems, "talk"), {1});
    const Ptr<DialogDialog> joined = AddDialog("D");
    AddExchange(*AddItem(*joined->GetBranch(0), DialogBranch::eChoiceItems, "first"), {1, 2, 1});
    AddExchange(*AddItem(*joined->GetBranch(0), DialogBranch::eChoiceItems, "second"), {1, 2, 1});
    const int32_t id = Run("C");
    Frame();
    DialogInstance* const run = Instance(id);
    run->SelectChoice(0);
    Frame(2);
    Continue(id, "D");
    run->SelectChoice(0);
    Frame(2);
    run->SelectChoice(1);
    Frame(12);
    ExpectTalkEndedAndResumes(id);
}

// A branch set on a dialog that is not the active one changes that dialog alone; a later continue to it
// goes on from there.
TEST_F(DialogRuns, ABranchSetOnAnotherDialog) {
    const int32_t id = Run("A");
    Frame();
    DialogInstance* const run = Instance(id);
    run->SetActiveBranch(String("B"), String("side"));
    EXPECT_EQ(run->GetActiveDialogName(), "A");
    EXPECT_EQ(BranchOf(run->GetActiveDialogInstance()), "start");
    EXPECT_EQ(BranchOf(run->FindDialogInstanceByDialogName(String("B"))), "side");
    EXPECT_EQ(run->GetChoiceName(0), "deeper");
    Continue(id, "B");
    EXPECT_EQ(run->GetChoiceName(0), "aside");
}

// Names the resource lacks are reported and change nothing: a continue to a missing dialog keeps the
// active one, a branch set on a missing dialog or branch builds nothing.
TEST_F(DialogRuns, NamesTheResourceLacks) {
    const int32_t id = Run("A");
    Frame();
    DialogInstance* const run = Instance(id);
    {
        const cvtest::ConsoleErrorCount console;
        Continue(id, "C");
        EXPECT_EQ(console.Errors(), 1);
    }
    EXPECT_FALSE(run->IsFinished());
    EXPECT_EQ(run->GetActiveDialogName(), "A");
    EXPECT_EQ(run->GetChoiceName(0), "deeper");
    const cvtest::ConsoleErrorCount console;
    run->SetActiveBranch(String("C"), String("start"));
    run->SetActiveBranch(String("B"), String("nowhere"));
    EXPECT_EQ(console.Errors(), 2);
    EXPECT_EQ(run->FindDialogInstanceByDialogName(String("B")), nullptr);
    EXPECT_EQ(BranchOf(run->GetActiveDialogInstance()), "start");
}

// A dialog run under a name the resource lacks at its start has nothing to play: the run ends.
TEST_F(DialogRuns, AFirstDialogTheResourceLacksEndsTheRun) {
    const int32_t id = Run("A");
    mpResource->RemoveDialogByName(String("A"));
    const cvtest::ConsoleErrorCount console;
    Frame();
    EXPECT_EQ(console.Errors(), 1);
    ASSERT_NE(Instance(id), nullptr);
    EXPECT_TRUE(Instance(id)->IsFinished());
    Frame();
    EXPECT_EQ(Instance(id), nullptr);
}

// When the active dialog ends, the run deletes every dialog it entered and stops.
TEST_F(DialogRuns, TheActiveDialogsEndEndsTheRun) {
    const int32_t id = Run("A");
    Frame();
    Continue(id, "B");
    DialogInstance* const run = Instance(id);
    ASSERT_NE(run->FindDialogInstanceByDialogName(String("A")), nullptr);
    run->GetStopCallbacks().Add(NewCallback(&RunEnded));
    run->SelectChoice(1);
    Frame();
    EXPECT_EQ(gRunEnds, (std::vector<int>{id}));
    EXPECT_EQ(Instance(id), nullptr);
}

// A run stopped by the exit script of the item that leaves its dialog, or stopped while its solo item is
// about to end, reports its end once: the end of the dialog or item that follows the stop tells no one
// again.
TEST_F(DialogRuns, AStoppedRunWhoseDialogOrItemThenEndsReportsItsEndOnce) {
    lua_register(ScriptManager::GetState(), "StopTheRun", &luaStopTheRun);
    const Ptr<DialogDialog> leave = AddDialog("leave");
    const Ptr<DialogItem> last = AddItem(*leave->GetBranch(0), DialogBranch::eChoiceItems, "last");
    last->mExitTrigger = 2;
    last->mExitScript = "StopTheRun()";
    const int32_t id = Run("leave");
    Frame();
    DialogInstance* const run = Instance(id);
    ASSERT_NE(run, nullptr);
    run->GetStopCallbacks().Add(NewCallback(&RunEnded));
    gRunToStop = id;
    run->SelectChoice(0);
    Frame(2);
    EXPECT_EQ(gRunEnds, (std::vector<int>{id}));
    EXPECT_EQ(Instance(id), nullptr);

    gRunEnds.clear();
    AddSoloItem("shrug");
    const int32_t solo = Run("shrug");
    Frame();
    ASSERT_NE(Instance(solo), nullptr);
    Instance(solo)->GetStopCallbacks().Add(NewCallback(&RunEnded));
    ASSERT_TRUE(mManager.StopDialog(solo));
    EXPECT_EQ(gRunEnds, (std::vector<int>{solo}));
    Frame(2);
    EXPECT_EQ(gRunEnds, (std::vector<int>{solo}));
    EXPECT_EQ(Instance(solo), nullptr);
}

// A run playing a solo item has no active dialog and so no choices; it refuses a dialog, and its item is
// its current item.
TEST_F(DialogRuns, SoloItemRuns) {
    const Ptr<DialogItem> bark = AddSoloItem("bark");
    AddExchange(*bark, {1});
    const int32_t id = Run("bark");
    Frame();
    DialogInstance* const run = Instance(id);
    ASSERT_NE(run->GetSoloItemInstance(), nullptr);
    EXPECT_EQ(run->GetCurrentItemInstance(), run->GetSoloItemInstance());
    EXPECT_EQ(run->GetActiveDialogInstance(), nullptr);
    EXPECT_EQ(run->GetNumChoices(), 0);
    EXPECT_EQ(run->GetChoiceName(0), "");
    EXPECT_EQ(run->GetChoiceDispText(0), "");
    const cvtest::ConsoleErrorCount console;
    run->StartDialog(String("A"), String());
    EXPECT_EQ(console.Errors(), 1);
    EXPECT_EQ(run->GetActiveDialogInstance(), nullptr);
    // A gated solo item counts as missing: its run ends.
    GiveGate(*bark);
    const int32_t gated = Run("bark");
    Frame();
    EXPECT_TRUE(Instance(gated)->IsFinished());
    Frame();
    EXPECT_EQ(Instance(gated), nullptr);
}

// The lines a dialog's run plays carry the run's id, whichever way they play: the line of an enter item's
// exchange chore and the timed text of a chosen item's chore-less exchange. The run's current line is
// found by the id and advanced through it (its subtitle then ends, the exchange goes on with its chore);
// stopping the run finishes its timed text with it. Frames here run the subtitles too, as the engine's do.
TEST_F(DialogRuns, TheLinesOfARunCarryItsId) {
    const auto frame = [this] {
        mManager.Update();
        PlaybackController::UpdateAll(kFrameSeconds, kFrameSeconds);
        Periodic::UpdateAll();
    };
    AddSpokenChore("say.chore", 0.5f);
    const Ptr<DialogDialog> talk = AddDialog("talk");
    AddExchange(*AddItem(*talk->GetBranch(0), DialogBranch::eEnterItems, "greet"), {}, "say.chore");
    AddExchange(*AddItem(*talk->GetBranch(0), DialogBranch::eChoiceItems, "reply"), {1});
    const int32_t id = Run("talk");
    // The subtitle the run's id finds: the line's text, the run's id; its subtitle id (0 without one).
    const auto currentLine = [id](const char* text) {
        const Subtitle* const subtitle = Subtitle::FindActiveByID(id);
        if (!subtitle) {
            ADD_FAILURE() << "no subtitle of the run for " << text;
            return 0;
        }
        EXPECT_EQ(subtitle->GetText(), text);
        EXPECT_EQ(subtitle->GetDialogInstanceID(), id);
        return subtitle->GetID();
    };
    frame();
    const int32_t spokenID = currentLine("Evening [nods] all");
    mManager.AdvanceLine(id);
    frame();
    frame();
    EXPECT_EQ(Subtitle::FindByID(spokenID), nullptr);
    DialogInstance* const run = Instance(id);
    ASSERT_NE(run->GetCurrentItemInstance(), nullptr);
    EXPECT_NE(run->GetCurrentItemInstance()->GetPlaybackController(), nullptr);
    for (int frames = 0; frames < 20 && run->GetNumChoices() == 0; ++frames)
        frame();
    ASSERT_EQ(run->GetChoiceName(0), "reply");
    run->SelectChoice(0);
    frame();
    const int32_t shownID = currentLine("Hello [smiles] there");
    ASSERT_NE(DialogUI::FindTimedText(id), nullptr);
    EXPECT_TRUE(mManager.StopDialog(id));
    frame();
    EXPECT_EQ(Instance(id), nullptr);
    EXPECT_EQ(DialogUI::FindTimedText(id), nullptr);
    frame();
    EXPECT_EQ(Subtitle::FindByID(shownID), nullptr);
    EXPECT_EQ(Subtitle::FindActiveByID(id), nullptr);
}

// Closing every scene ends the legacy dialogs, without callbacks; with the Dlg system selected the legacy
// manager is left alone.
TEST_F(DialogRuns, ClosingTheScenesEndsTheDialogs) {
    const int32_t id = Run("A");
    Frame();
    gDialogSeams.SetDlg20SystemEnabled(true);
    gSceneHooks.mReset.Call();
    EXPECT_NE(Instance(id), nullptr);
    gDialogSeams.ResetDialogSystemChoice();
    TakeHeard();
    gSceneHooks.mReset.Call();
    EXPECT_EQ(Instance(id), nullptr);
    EXPECT_FALSE(mManager.IsAnyDialogActive());
    EXPECT_TRUE(TakeHeard().empty());
}

} // namespace
} // namespace dialogtest
