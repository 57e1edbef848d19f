// A run's background chores: one controller per chore name at the priority of its latest push, faded in
// and out over a quarter second (chore flag 0x2) or started and killed, looping by the chore's flag 0x4,
// lines tagged with the run's id, and the chores a run still holds stopped when it ends.
#include <string>

#include "anim/PlaybackController.h"
#include "chore/Chore.h"
#include "dialog/DialogDialogInstance.h"
#include "dialog/DialogInstance.h"
#include "lang/Subtitle.h"
#include "tests/dialog/DialogRunFixture.h"
#include "tests/lang/LangTestSupport.h"

namespace dialogtest {
namespace {

class DialogBGChores : public DialogRunTest {
protected:
    // A dialog that waits on its choice: a run that stays until stopped.
    DialogInstance* Waiting() {
        AddItem(*AddDialog("talk")->GetBranch(0), DialogBranch::eChoiceItems, "wait");
        mID = Run("talk");
        Frame();
        return Instance(mID);
    }
    PlaybackController* Controller(DialogInstance& run, const char* name) const {
        const auto it = run.GetBGChores().find(String(name));
        return it == run.GetBGChores().end() ? nullptr : it->second.mChorePBC.get();
    }
    int32_t mID = -1;
};

// Two pushes play one controller at the later priority; a pop goes back to the earlier one; the last pop
// fades the chore out (fade flag) or kills it; a pop more does nothing.
TEST_F(DialogBGChores, PushesAndPops) {
    AddChore("fading.chore", 10.0f, Chore::eFade);
    AddChore("plain.chore", 10.0f);
    DialogInstance* const run = Waiting();
    for (const char* name : {"fading.chore", "plain.chore"}) {
        const String chore(name);
        run->PushBGChore(chore, 10);
        const Ptr<PlaybackController> controller = Controller(*run, name);
        ASSERT_NE(controller, nullptr) << name;
        // Faded in: a chore at no contribution yet has nothing to fade out.
        Frame(4);
        EXPECT_EQ(controller->GetPriority(), 10);
        run->PushBGChore(chore, 20);
        EXPECT_EQ(Controller(*run, name), controller.get());
        EXPECT_EQ(controller->GetPriority(), 20);
        run->PopBGChore(chore);
        EXPECT_EQ(controller->GetPriority(), 10);
        EXPECT_TRUE(run->HasBGChore(chore));
        run->PopBGChore(chore);
        EXPECT_FALSE(run->HasBGChore(chore));
        if (std::string(name) == "fading.chore") {
            EXPECT_TRUE(controller->HasFlags(PlaybackController::eCtrl_FadingOut)) << name;
            EXPECT_FALSE(controller->HasFlags(PlaybackController::eCtrl_Finished)) << name;
        } else {
            EXPECT_TRUE(controller->HasFlags(PlaybackController::eCtrl_Finished)) << name;
        }
        run->PopBGChore(chore);
        EXPECT_FALSE(run->HasBGChore(chore));
    }
}

// A chore with the fade flag fades in over a quarter second and, popped, out again over a quarter
// second, after which it has finished.
TEST_F(DialogBGChores, FadesInAndOutOverAQuarterSecond) {
    AddChore("fading.chore", 10.0f, Chore::eFade);
    DialogInstance* const run = Waiting();
    run->PushBGChore(String("fading.chore"), 5);
    const Ptr<PlaybackController> controller = Controller(*run, "fading.chore");
    ASSERT_NE(controller, nullptr);
    EXPECT_TRUE(controller->HasFlags(PlaybackController::eCtrl_FadingIn));
    EXPECT_EQ(controller->GetContribution(), 0.0f);
    // The frame it starts in does not advance it; a tenth of a second of fade after the next.
    Frame(2);
    EXPECT_GT(controller->GetContribution(), 0.0f);
    EXPECT_LT(controller->GetContribution(), 1.0f);
    Frame();
    EXPECT_LT(controller->GetContribution(), 1.0f);
    Frame();
    EXPECT_EQ(controller->GetContribution(), 1.0f);
    run->PopBGChore(String("fading.chore"));
    Frame();
    EXPECT_GT(controller->GetContribution(), 0.0f);
    EXPECT_LT(controller->GetContribution(), 1.0f);
    EXPECT_FALSE(controller->HasFlags(PlaybackController::eCtrl_Finished));
    Frame(3);
    EXPECT_TRUE(controller->HasFlags(PlaybackController::eCtrl_Finished));
}

// The chore's loop flag makes the controller loop; without it looping is cleared, whatever the chore's
// play set.
TEST_F(DialogBGChores, LoopingFollowsTheChore) {
    AddChore("loop.chore", 1.0f, Chore::eLoop);
    AddChore("once.chore", 1.0f, Chore::eEndPause);
    DialogInstance* const run = Waiting();
    run->PushBGChore(String("loop.chore"), 1);
    run->PushBGChore(String("once.chore"), 1);
    EXPECT_TRUE(Controller(*run, "loop.chore")->HasFlags(PlaybackController::eCtrl_Looping));
    EXPECT_FALSE(Controller(*run, "once.chore")->HasFlags(PlaybackController::eCtrl_Looping));
}

// Popping every chore once leaves a chore pushed twice playing at its first priority.
TEST_F(DialogBGChores, PopAllUndoesOnePushEach) {
    AddChore("a.chore", 10.0f);
    AddChore("b.chore", 10.0f);
    DialogInstance* const run = Waiting();
    run->PushBGChore(String("a.chore"), 3);
    run->PushBGChore(String("a.chore"), 7);
    run->PushBGChore(String("b.chore"), 4);
    run->PopAllBGChores();
    EXPECT_FALSE(run->HasBGChore(String("b.chore")));
    ASSERT_TRUE(run->HasBGChore(String("a.chore")));
    EXPECT_EQ(Controller(*run, "a.chore")->GetPriority(), 3);
}

// The lines a background chore speaks carry the run's id; around the push the creating-instance id is
// the run's and afterwards -1 again.
TEST_F(DialogBGChores, LinesCarryTheRunsId) {
    AddSpokenChore("murmur.chore", 5.0f);
    DialogInstance* const run = Waiting();
    EXPECT_EQ(mManager.GetCreatingInstanceID(), -1);
    run->PushBGChore(String("murmur.chore"), 1);
    EXPECT_EQ(mManager.GetCreatingInstanceID(), -1);
    ASSERT_EQ(Subtitle::GetCount(), 1);
    EXPECT_EQ(Subtitle::GetAt(0)->GetDialogInstanceID(), mID);
}

// A background chore that a script kills while it starts (on hearing of its first line) stays ended,
// faded or not: its controller does not play on for the chore's length with nothing on it. The push is
// still counted, and its pop takes the entry away.
TEST_F(DialogBGChores, AChoreKilledWhileItStartsStaysEnded) {
    AddSpokenChore("plain.chore", 5.0f);
    AddSpokenChore("fading.chore", 5.0f, Chore::eFade);
    DialogInstance* const run = Waiting();
    for (const char* name : {"plain.chore", "fading.chore"}) {
        const String chore(name);
        cvtest::KillChoresAsTheirLinesStart();
        run->PushBGChore(chore, 5);
        Subtitle::ClearScriptCallbacks();
        const Ptr<PlaybackController> controller = Controller(*run, name);
        ASSERT_NE(controller, nullptr) << name;
        EXPECT_TRUE(controller->HasFlags(PlaybackController::eCtrl_Finished)) << name;
        EXPECT_FALSE(controller->IsActive()) << name;
        Frame(3);
        EXPECT_FALSE(controller->IsActive()) << name;
        EXPECT_TRUE(run->HasBGChore(chore)) << name;
        run->PopBGChore(chore);
        EXPECT_FALSE(run->HasBGChore(chore)) << name;
        EXPECT_FALSE(controller->IsActive()) << name;
    }
}

// An element's background chore plays while its run does and ends with it: the run's end pops what it
// still holds, fading the chore out.
TEST_F(DialogBGChores, AnElementsChoreEndsWithItsRun) {
    AddChore("harbour.chore", 10.0f, Chore::eFade);
    const Ptr<DialogDialog> dialog = AddDialog("talk");
    dialog->mhBackgroundChore = Handle<Chore>(String("harbour.chore"));
    AddItem(*dialog->GetBranch(0), DialogBranch::eChoiceItems, "wait");
    mID = Run("talk");
    Frame();
    const Ptr<PlaybackController> controller = Controller(*Instance(mID), "harbour.chore");
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->GetPriority(), -998);
    Frame(3);
    EXPECT_EQ(controller->GetContribution(), 1.0f);
    mManager.StopDialog(mID);
    Frame();
    EXPECT_EQ(Instance(mID), nullptr);
    EXPECT_TRUE(controller->HasFlags(PlaybackController::eCtrl_FadingOut));
    Frame(3);
    EXPECT_TRUE(controller->HasFlags(PlaybackController::eCtrl_Finished));
}

// With the version-2 behaviour a dialog and its branch that name one background chore push it twice. A
// run stopped, or reset away, while both play ends the chore with it: a looping chore left to its own
// controller would go on playing in the scene for ever.
TEST_F(DialogBGChores, AChorePushedTwiceEndsWithAStoppedRun) {
    AddChore("harbour.chore", 10.0f, Chore::eLoop);
    mManager.SetBehavior(DialogManager::eDialogBehavior_BGChoreVersion2);
    const Ptr<DialogDialog> dialog = AddDialog("talk");
    dialog->mhBackgroundChore = Handle<Chore>(String("harbour.chore"));
    dialog->GetBranch(0)->mhBackgroundChore = Handle<Chore>(String("harbour.chore"));
    AddItem(*dialog->GetBranch(0), DialogBranch::eChoiceItems, "wait");
    for (const bool reset : {false, true}) {
        mID = Run("talk");
        Frame();
        const auto it = Instance(mID)->GetBGChores().find(String("harbour.chore"));
        ASSERT_NE(it, Instance(mID)->GetBGChores().end()) << reset;
        ASSERT_EQ(it->second.mPriorityStack.GetSize(), 2) << reset;
        const Ptr<PlaybackController> controller = it->second.mChorePBC;
        if (reset)
            mManager.Reset();
        else
            mManager.StopDialog(mID);
        Frame();
        EXPECT_EQ(Instance(mID), nullptr) << reset;
        EXPECT_TRUE(controller->HasFlags(PlaybackController::eCtrl_Finished)) << reset;
        Frame(3);
        EXPECT_FALSE(controller->IsActive()) << reset;
    }
}

// Suspending a dialog's background chores stops its own and every branch's (once, however often asked);
// resuming starts them again.
TEST_F(DialogBGChores, SuspendAndResume) {
    AddChore("harbour.chore", 10.0f);
    AddChore("quay.chore", 10.0f);
    const Ptr<DialogDialog> dialog = AddDialog("talk");
    dialog->mhBackgroundChore = Handle<Chore>(String("harbour.chore"));
    dialog->GetBranch(0)->mhBackgroundChore = Handle<Chore>(String("quay.chore"));
    AddItem(*dialog->GetBranch(0), DialogBranch::eChoiceItems, "wait");
    mID = Run("talk");
    Frame();
    DialogInstance* const run = Instance(mID);
    DialogDialogInstance* const playing = run->GetActiveDialogInstance();
    ASSERT_NE(playing, nullptr);
    for (const char* chore : {"harbour.chore", "quay.chore"})
        EXPECT_TRUE(run->HasBGChore(String(chore))) << chore;
    playing->SuspendBackgroundChores();
    playing->SuspendBackgroundChores();
    EXPECT_TRUE(run->GetBGChores().empty());
    playing->ResumeBackgroundChores();
    playing->ResumeBackgroundChores();
    for (const char* chore : {"harbour.chore", "quay.chore"}) {
        ASSERT_TRUE(run->HasBGChore(String(chore))) << chore;
        EXPECT_EQ(run->GetBGChores().find(String(chore))->second.mPriorityStack.GetSize(), 1) << chore;
    }
}

} // namespace
} // namespace dialogtest
