// The legacy dialog script functions: running, waiting for, continuing, steering and stopping dialogs and
// solo items by id; the choices and facts of a running dialog; the dialog user interface's callbacks and
// the behaviour switches; and arguments of every wrong kind answered with the failure results.
#include <string>
#include <vector>

#include "anim/PlaybackController.h"
#include "app/EngineKeys.h"
#include "app/GameEngine.h"
#include "chore/Chore.h"
#include "dialog/DialogInstance.h"
#include "dialog/DialogItemInstance.h"
#include "dialog/DialogManager.h"
#include "foundation/ScratchBuffer.h"
#include "foundation/Thread.h"
#include "lang/DialogUI.h"
#include "lang/TimedText.h"
#include "object/PropertySet.h"
#include "script/ScriptManager.h"
#include "script/ScriptObjectSeams.h"
#include "tests/dialog/DialogRunFixture.h"

namespace {

class DialogFunctions : public dialogtest::DialogRunTest {
protected:
    DialogFunctions() {
        // The waiting functions yield only once the main thread's scratch buffer exists, as after start-up.
        RecordMainThread();
        FastTempBuffer::GetPos();
        // "intro": its start branch offers "first" (display text line 1) and "second [aside]" (line 2);
        // branch "later" offers "last". "other" waits on its choice "wait". "both" is a dialog and a solo
        // item. Solo items "bark" (an exchange of line 2) and "scene" (a cutscene without exchanges).
        mpIntro = AddDialog("intro");
        const Ptr<DialogItem> first = AddItem(*mpIntro->GetBranch(0), DialogBranch::eChoiceItems, "first");
        first->mDispTextProxy.mLangID = 1;
        AddExchange(*first, {1});
        const Ptr<DialogItem> second =
            AddItem(*mpIntro->GetBranch(0), DialogBranch::eChoiceItems, "second [aside]");
        second->mDispTextProxy.mLangID = 2;
        second->mUserData = Symbol("picked");
        AddItem(*AddBranch(*mpIntro, "later"), DialogBranch::eChoiceItems, "last");
        AddItem(*AddDialog("other")->GetBranch(0), DialogBranch::eChoiceItems, "wait");
        AddDialog("both");
        AddSoloItem("both");
        AddExchange(*AddSoloItem("bark"), {2});
        AddSoloItem("scene")->mbCutscene = true;
        Eval("heard = '' function Note(what) return function(id) heard = heard .. what .. id .. ';' end end");
    }
    // Frames as the engine runs them: the dialog manager, controllers and timed texts, then the threads.
    void Frames(int frames) {
        for (int i = 0; i < frames; ++i) {
            Frame();
            ScriptManager::Update();
        }
    }
    static std::string Heard() { return Eval("return heard"); }
    static bool RunInThread(const std::string& code) {
        return ScriptManager::RunStringAsThread(String(code.c_str())) != nullptr;
    }

    Ptr<DialogDialog> mpIntro;
};

// What DialogRun answers: a new id for a dialog or a solo item (the next of the manager's count), -1
// for a name that is neither or both and for a resource that cannot be had; the refusals use up no id.
TEST_F(DialogFunctions, RunAnswersIds) {
    Eval("first = DialogRun('talk', 'intro')");
    struct Case {
        const char* call;
        const char* result; // the id as an offset from the first id, or -1
    };
    const Case cases[] = {
        {"DialogRun('talk.dlg', 'bark') - first", "1"},
        {"DialogRun('talk', 'nobody')", "-1"},
        {"DialogRun('talk', 'both')", "-1"},
        {"DialogRun('missing', 'intro')", "-1"},
        {"DialogRun(nil, 'intro')", "-1"},
        {"DialogRun('talk')", "-1"},
        {"DialogRun('talk', 'INTRO', 'later') - first", "2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval("return " + std::string(c.call)), c.result) << c.call;
    EXPECT_EQ(Eval("return DialogIsRunning(first + 2)"), "true");
    EXPECT_EQ(Eval("return DialogIsRunning(first)"), "false"); // replaced by the later run before it started
    EXPECT_EQ(Eval("return DialogIsRunning(first + 1)"), "true");
    EXPECT_EQ(Eval("return DialogIsRunning(first + 3)"), "false");
    EXPECT_EQ(Eval("return DialogIsRunning()"), "true");
    EXPECT_EQ(Eval("return DialogGetCurrentID()"), "nil");
    Frames(1);
    EXPECT_EQ(Eval("return DialogGetCurrentID() - first"), "2");
    EXPECT_EQ(Eval("return DialogGetChoiceName(first + 2, 1)"), "last");
}

// Two dialogs run in one frame: only the second starts (and is running at once); running a solo item
// leaves the current dialog playing, running another dialog stops it.
TEST_F(DialogFunctions, OnlyTheSecondOfTwoRunsStarts) {
    Eval("OnBegin = Note('begin ') DialogUISetDlgBeginCallback('OnBegin')");
    Eval("a = DialogRun('talk', 'intro') b = DialogRun('talk', 'other')");
    EXPECT_EQ(Eval("return DialogIsRunning(a)"), "false");
    EXPECT_EQ(Eval("return DialogIsRunning(b)"), "true");
    Frames(1);
    EXPECT_EQ(Heard(), "begin " + Eval("return b") + ";");
    Eval("s = DialogRun('talk', 'bark')");
    Frames(1);
    EXPECT_EQ(Eval("return DialogGetCurrentID() == b"), "true");
    EXPECT_EQ(Eval("return DialogIsSoloItemRunning(s)"), "true");
    Eval("c = DialogRun('talk', 'intro')");
    EXPECT_EQ(Eval("return DialogGetInstanceActiveDlgName(b)"), "");
    Frames(1);
    EXPECT_EQ(Eval("return DialogIsRunning(b)"), "false");
    EXPECT_EQ(Eval("return DialogGetCurrentID() == c"), "true");
}

// DialogRunAndWait: the thread wakes when the run ends (a solo item's line, a second of timed text); a
// run that fails only yields the thread, which goes on at the next frame.
TEST_F(DialogFunctions, RunAndWaitWakesAtTheEnd) {
    ASSERT_TRUE(RunInThread("DialogRunAndWait('talk', 'bark') woke = true"));
    ASSERT_TRUE(RunInThread("DialogRunAndWait('talk', 'nobody') failed = true"));
    EXPECT_EQ(Eval("return woke"), "nil");
    EXPECT_EQ(Eval("return failed"), "nil");
    Frames(1);
    EXPECT_EQ(Eval("return failed"), "true");
    Frames(8);
    EXPECT_EQ(Eval("return woke"), "nil");
    EXPECT_EQ(Eval("return DialogLineIsRunning()"), "true");
    Frames(10);
    EXPECT_EQ(Eval("return woke"), "true");
    EXPECT_EQ(Eval("return DialogIsRunning()"), "false");
}

// Continue, its wait and DialogWait: an unknown or pending id is refused; a running one plays the other
// dialog from the next update; the waits wake when the run is stopped; a wait on no run returns at once.
TEST_F(DialogFunctions, ContinueWaitAndStop) {
    Eval("id = DialogRun('talk', 'intro') solo = DialogRun('talk', 'bark')");
    EXPECT_EQ(Eval("return DialogContinue(id + 5, 'other')"), "false");
    EXPECT_EQ(Eval("return DialogContinue(solo, 'other')"), "false");
    Frames(1);
    EXPECT_EQ(Eval("return DialogContinue(id, 'other')"), "true");
    Frames(1);
    EXPECT_EQ(Eval("return DialogGetInstanceActiveDlgName(id)"), "other");
    ASSERT_TRUE(RunInThread("DialogContinueAndWait(id, 'intro', 'later') continued = true"));
    ASSERT_TRUE(RunInThread("DialogWait(id) waited = true"));
    ASSERT_TRUE(RunInThread("DialogWait(999) nothing = true"));
    EXPECT_EQ(Eval("return nothing"), "true");
    // The dialog entered before resumes where it stood: the branch matters only for a new one.
    Frames(3);
    EXPECT_EQ(Eval("return DialogGetInstanceActiveDlgName(id)"), "intro");
    EXPECT_EQ(Eval("return DialogGetChoiceName(id, 1)"), "first");
    EXPECT_EQ(Eval("return continued or waited"), "nil");
    EXPECT_EQ(Eval("return DialogStop(id)"), "true");
    Frames(2);
    EXPECT_EQ(Eval("return continued and waited"), "true");
    EXPECT_EQ(Eval("return DialogStop(id)"), "false");
    Eval("DialogStopAll()");
    Frames(1);
    EXPECT_EQ(Eval("return DialogIsRunning()"), "false");
}

// A run stopped or replaced before it started never plays, yet the thread waiting for it goes on as at a
// run's end: a dialog replaced by a second run of the same frame, a queued dialog and a pending solo item
// stopped, both dropped by DialogStopAll. The dialog user interface hears nothing of the dropped run.
TEST_F(DialogFunctions, AWaitOnARunThatNeverStartsEnds) {
    Eval("OnBegin = Note('begin ') DialogUISetDlgBeginCallback('OnBegin')");
    struct Case {
        const char* wait;
        const char* drop;
    };
    const Case cases[] = {
        {"w = DialogRun('talk', 'intro') DialogWait(w)", "DialogRun('talk', 'other')"},
        {"DialogRunAndWait('talk', 'intro')", "DialogRun('talk', 'other')"},
        {"w = DialogRun('talk', 'intro') DialogWait(w)", "DialogStop(w)"},
        {"w = DialogRun('talk', 'bark') DialogWait(w)", "DialogStop(w)"},
        {"DialogRunAndWait('talk', 'intro')", "DialogStopAll()"},
        {"DialogRunAndWait('talk', 'bark')", "DialogStopAll()"},
    };
    for (const Case& c : cases) {
        Eval("DialogStopAll() woke = nil heard = ''");
        Frames(1);
        ASSERT_TRUE(RunInThread(std::string(c.wait) + " woke = true")) << c.wait;
        EXPECT_EQ(Eval("return woke"), "nil") << c.wait;
        Eval(c.drop);
        Frames(1);
        EXPECT_EQ(Eval("return woke"), "true") << c.wait << " / " << c.drop;
        const std::string begun = Heard();
        EXPECT_EQ(begun, c.drop == std::string("DialogRun('talk', 'other')")
                             ? "begin " + Eval("return DialogGetCurrentID()") + ";"
                             : "")
            << c.wait << " / " << c.drop;
    }
    // The thread woken by the replacement runs a dialog of its own, which replaces the run the second
    // thread is about to wait for: that wait ends too.
    Eval("DialogStopAll() woke = nil");
    Frames(1);
    ASSERT_TRUE(RunInThread("w = DialogRun('talk', 'intro') DialogWait(w) DialogRun('talk', 'other')"));
    ASSERT_TRUE(RunInThread("DialogRunAndWait('talk', 'intro') woke = true"));
    Frames(1);
    EXPECT_EQ(Eval("return woke"), "true");
}

// Closing the scenes (a saved game's load too) drops every run without its stop callbacks; a thread
// waiting for one goes on at the next frame as at the run's end, nothing of it running inside the close:
// a dialog playing, one queued to start, a solo item pending.
TEST_F(DialogFunctions, WaitersGoOnWhenTheScenesClose) {
    Eval("OnEnd = Note('end ') DialogUISetDlgEndCallback('OnEnd')");
    struct Case {
        const char* wait;
        int frames; // between the wait and the close
    };
    const Case cases[] = {
        {"DialogRunAndWait('talk', 'intro')", 2},
        {"DialogRunAndWait('talk', 'intro')", 0},
        {"w = DialogRun('talk', 'bark') DialogWait(w)", 0},
    };
    for (const Case& c : cases) {
        Eval("DialogStopAll() woke = nil");
        Frames(1);
        Eval("heard = ''");
        ASSERT_TRUE(RunInThread(std::string(c.wait) + " woke = true")) << c.wait;
        Frames(c.frames);
        ASSERT_EQ(Eval("return woke"), "nil") << c.wait;
        Eval("SceneRemoveAll()");
        EXPECT_EQ(Eval("return woke"), "nil") << c.wait;
        EXPECT_EQ(Eval("return DialogIsRunning()"), "false") << c.wait;
        Frames(1);
        EXPECT_EQ(Eval("return woke"), "true") << c.wait << " after " << c.frames;
        EXPECT_EQ(Heard(), "") << c.wait;
    }
}

// A dialog-begin callback that stops the run it hears of: the run plays nothing (no enter script, branch,
// item or line of a dialog; no exchange of a solo item), the thread waiting for it goes on, and the run is
// gone at the next frame with its end heard.
TEST_F(DialogFunctions, ARunStoppedAsItBeginsPlaysNothing) {
    mpIntro->GetBranch(0)->mEnterScript = "heard = heard .. 'entered;'";
    Eval("function OnBegin(id) heard = heard .. 'begin;' DialogStop(id) end "
         "DialogUISetDlgBeginCallback('OnBegin') "
         "OnBranch = Note('branch ') DialogUISetBranchBeginCallback('OnBranch') "
         "OnItem = Note('item ') DialogUISetItemBeginCallback('OnItem') "
         "OnExchange = Note('exchange ') DialogUISetExchangeBeginCallback('OnExchange') "
         "OnChoices = Note('choices ') DialogUISetNewChoiceCallback('OnChoices') "
         "function OnEnd(id) heard = heard .. 'end;' end DialogUISetDlgEndCallback('OnEnd')");
    for (const char* name : {"intro", "bark"}) {
        Eval("heard = '' woke = nil");
        ASSERT_TRUE(RunInThread(std::string("DialogRunAndWait('talk', '") + name + "') woke = true")) << name;
        Frames(1);
        EXPECT_EQ(Heard(), "begin;") << name;
        EXPECT_EQ(Eval("return woke"), "true") << name;
        EXPECT_EQ(Eval("return DialogIsRunning()"), "true") << name;
        Frames(1);
        EXPECT_EQ(Heard(), "begin;end;") << name;
        EXPECT_EQ(Eval("return DialogIsRunning()"), "false") << name;
    }
}

// A dialog resource may come from an archive a user or a server wrote: an enter script that is a
// precompiled chunk runs nothing and is reported, and the dialog plays on; the same text as source runs.
TEST_F(DialogFunctions, PrecompiledEnterScriptsRunNothing) {
    const std::string script = "heard = heard .. 'entered;'";
    for (const bool precompiled : {true, false}) {
        mpIntro->GetBranch(0)->mEnterScript = String(precompiled ? cvtest::DumpChunk(script) : script);
        Eval("heard = ''");
        TakeLines();
        Eval("id = DialogRun('talk', 'intro')");
        Frames(2);
        EXPECT_EQ(Heard(), precompiled ? "" : "entered;") << precompiled;
        EXPECT_EQ(TakeReports("ScriptOutput").size(), precompiled ? 1u : 0u) << precompiled;
        EXPECT_EQ(Eval("return DialogIsRunning(id)"), "true") << "the dialog plays on";
        Eval("DialogStop(id)");
        Frames(2);
    }
}

// Closing every scene from a script that a dialog runs, or that it calls back, ends every dialog while the
// dialog's own call is still on the stack: the call returns safely and the dialogs are gone. The places:
// an enter script, a new-choice callback, an exchange-end callback (its timed text ending), an item-end
// callback, and a thread that a stopped dialog wakes.
TEST_F(DialogFunctions, ClosingTheScenesFromInsideADialog) {
    mpIntro->GetBranch(0)->mEnterScript = "CloseOn('enter')";
    Eval("function CloseOn(what) if closeOn == what then closed = closed + 1 SceneRemoveAll() end end "
         "function Close(what) return function(id) CloseOn(what) end end "
         "OnChoices = Close('choices') DialogUISetNewChoiceCallback('OnChoices') "
         "OnExchangeEnd = Close('exchange end') DialogUISetExchangeEndCallback('OnExchangeEnd') "
         "OnItemEnd = Close('item end') DialogUISetItemEndCallback('OnItemEnd')");
    for (const char* place : {"enter", "choices", "exchange end", "item end", "woken"}) {
        Eval(std::string("closed = 0 closeOn = '") + place + "'");
        ASSERT_TRUE(RunInThread("id = DialogRun('talk', 'intro') DialogWait(id) CloseOn('woken')")) << place;
        Frames(2);
        if (Eval("return DialogIsRunning(id)") == "true") {
            Eval("DialogSelectChoice(id, 1)");
            Frames(12);
        }
        if (Eval("return DialogIsRunning(id)") == "true")
            Eval("DialogStop(id)");
        Frames(2);
        EXPECT_EQ(Eval("return closed"), "1") << place;
        EXPECT_EQ(Eval("return DialogIsRunning()"), "false") << place;
    }
}

// The scenes closed from an item-end callback of one run in the frame in which an earlier run ended: the
// ended run goes once, with the others.
TEST_F(DialogFunctions, ClosingTheScenesWhileAnotherRunEnds) {
    Eval("closed = 0 function OnItemEnd(id) closed = closed + 1 SceneRemoveAll() end "
         "DialogUISetItemEndCallback('OnItemEnd') "
         "a = DialogRun('talk', 'other') b = DialogRun('talk', 'bark')");
    Frames(1);
    const int32_t bark = std::stoi(Eval("return b"));
    ASSERT_NE(Instance(bark), nullptr);
    ASSERT_NE(Instance(bark)->GetSoloItemInstance(), nullptr);
    for (int frames = 0; frames < 20 && !Instance(bark)->GetSoloItemInstance()->IsExchangeDone(); ++frames)
        Frames(1);
    ASSERT_TRUE(Instance(bark)->GetSoloItemInstance()->IsExchangeDone());
    Eval("DialogStop(a)");
    Frames(1);
    EXPECT_EQ(Eval("return closed"), "1");
    EXPECT_EQ(Eval("return DialogIsRunning()"), "false");
}

// A branch set from a script while the dialog's item plays its exchange chore: the chore is killed, and a
// thread waiting on it wakes inside the call and closes the scenes. The call returns safely (the run kept
// until then) and every dialog is gone.
TEST_F(DialogFunctions, ClosingTheScenesWhileABranchIsSet) {
    AddChore("say.chore", 2.0f);
    const Ptr<DialogItem> spoken = AddItem(*mpIntro->GetBranch(0), DialogBranch::eChoiceItems, "spoken");
    AddExchange(*spoken, {1}, "say.chore");
    // Threads wait on controllers as in the engine (the fixture's end resets these).
    gScriptObjectSeams.PlaybackControllerModifyRefCount = [](PlaybackController* controller, int delta) {
        controller->ModifyRefCount(delta);
    };
    gScriptObjectSeams.PlaybackControllerGetEndCallbacks = [](PlaybackController* controller) {
        return &controller->GetEndCallbacks();
    };
    Eval("closed = 0 id = DialogRun('talk', 'intro')");
    Frames(1);
    ASSERT_EQ(Eval("return DialogSelectChoice(id, 3)"), "true");
    Frames(1);
    ASSERT_EQ(Eval("return ControllerGetLength(DialogGetPlaybackController(id))"), "2");
    ASSERT_TRUE(RunInThread("ControllerWait(DialogGetPlaybackController(id)) closed = closed + 1 "
                            "SceneRemoveAll()"));
    EXPECT_EQ(Eval("return closed"), "0");
    Eval("DialogSetBranch(id, 'intro', 'later')");
    EXPECT_EQ(Eval("return closed"), "1");
    EXPECT_EQ(Eval("return DialogIsRunning()"), "false");
    Frames(2);
    EXPECT_EQ(Eval("return DialogIsRunning()"), "false");
    EXPECT_EQ(Eval("return DialogGetCurrentID()"), "nil");
}

// A choice selected from the begin callback of the item just chosen is refused by the playing item, and
// the script hears false: the item plays on.
TEST_F(DialogFunctions, AChoiceRefusedByThePlayingItemAnswersFalse) {
    Eval("function OnItemBegin(id) inner = DialogSelectChoice(id, 2) end "
         "DialogUISetItemBeginCallback('OnItemBegin') id = DialogRun('talk', 'intro')");
    Frames(1);
    Eval("inner = nil");
    EXPECT_EQ(Eval("return DialogSelectChoice(id, 1)"), "true");
    EXPECT_EQ(Eval("return inner"), "false");
}

// Steering: a choice is selected by its number from 1 (0, negative and too large refused); a jump takes
// a branch name (an empty one refused) and nil stands for the current dialog; a branch set on the current
// dialog replaces its branch stack.
TEST_F(DialogFunctions, SteeringChoicesAndBranches) {
    Eval("id = DialogRun('talk', 'intro')");
    Frames(1);
    for (const char* refused : {"0", "-1", "3", "'x'"})
        EXPECT_EQ(Eval(std::string("return DialogSelectChoice(id, ") + refused + ")"), "false") << refused;
    EXPECT_EQ(Eval("return DialogJumpToBranch(nil, '')"), "false");
    EXPECT_EQ(Eval("return DialogJumpToBranch(id + 1, 'later')"), "false");
    EXPECT_EQ(Eval("return DialogJumpToBranch(nil, 'later')"), "true");
    Frames(1);
    EXPECT_EQ(Eval("return DialogGetChoiceName(id, 1)"), "last");
    Eval("DialogSetBranch(nil, 'intro', 'start')");
    EXPECT_EQ(Eval("return DialogGetNumChoices(id)"), "0");
    EXPECT_EQ(Eval("return DialogSelectChoice(id, 1)"), "false");
    Eval("DialogSetBranch(id, 'nobody', 'start')");
    EXPECT_EQ(Eval("return DialogContinue(id, 'other')"), "true");
    Frames(1);
    EXPECT_EQ(Eval("return DialogContinue(id, 'intro')"), "true");
    Frames(1);
    EXPECT_EQ(Eval("return DialogGetChoiceName(id, 2)"), "second [aside]");
    EXPECT_EQ(Eval("return DialogSelectChoice(id, 1)"), "true");
    EXPECT_EQ(Eval("return DialogLineIsRunning()"), "true");
}

// The chore agent remap: pairs from and to, a later pair of the same row winning; an odd count clears it.
TEST_F(DialogFunctions, ChoreAgentRemap) {
    Eval("DialogSetChoreAgentRemap('default', 'hero', 'guard', 'visitor', 'default', 'lamp')");
    const Map<String, String>& remap = mManager.GetChoreAgentRemap();
    ASSERT_EQ(remap.size(), 2u);
    EXPECT_EQ(remap.find(String("default"))->second, "lamp");
    EXPECT_EQ(remap.find(String("guard"))->second, "visitor");
    Eval("DialogSetChoreAgentRemap('a', 'b', 'c')");
    EXPECT_TRUE(mManager.GetChoreAgentRemap().empty());
}

// The choices' texts: display text and first line shown without director's comments while the preference
// says so or is missing, as they stand when it is false; the name never stripped; user data as a symbol;
// out of range "" and nil; an unknown id -1 choices, a solo item none.
TEST_F(DialogFunctions, ChoiceQueries) {
    Eval("id = DialogRun('talk', 'intro') solo = DialogRun('talk', 'bark')");
    Frames(1);
    EXPECT_EQ(Eval("return DialogGetNumChoices(id)"), "2");
    EXPECT_EQ(Eval("return DialogGetNumChoices(id + 7)"), "-1");
    EXPECT_EQ(Eval("return DialogGetNumChoices(solo)"), "0");
    struct Case {
        const char* call;
        const char* stripped;
        const char* kept;
    };
    const Case cases[] = {
        {"DialogGetChoiceDispText(id, 1)", "Hello there", "Hello [smiles] there"},
        {"DialogGetChoiceDispText(id, 2)", "Goodbye", "Goodbye"},
        {"DialogGetChoiceFirstLine(id, 1)", "Hello there", "Hello [smiles] there"},
        {"DialogGetChoiceFirstLine(id, 2)", "", ""},
        {"DialogGetChoiceName(id, 2)", "second [aside]", "second [aside]"},
        {"DialogGetChoiceDispText(id, 3)", "", ""},
        {"DialogGetChoiceName(id, 0)", "", ""},
        {"SymbolStringCompare(DialogGetChoiceUserdata(id, 2), 'picked')", "true", "true"},
        {"DialogGetChoiceUserdata(id, 3)", "nil", "nil"},
        {"DialogGetChoiceTexture(id, 1)", "nil", "nil"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(std::string("return ") + c.call), c.stripped) << c.call;
    GameEngine* const engine = GameEngine::CreateBare();
    ASSERT_NE(engine, nullptr);
    GameEngine::GetPreferences()->SetKeyValue(kPropKeyStripDirectorsComments, false);
    for (const Case& c : cases)
        EXPECT_EQ(Eval(std::string("return ") + c.call), c.kept) << c.call;
    GameEngine::DestroyBare();
}

// The controller of the current line: without an id the current dialog's; a chore-less exchange's timed
// text line; the item's exchange chore once one plays; nil without an instance.
TEST_F(DialogFunctions, CurrentPlaybackControllers) {
    AddChore("say.chore", 2.0f);
    const Ptr<DialogItem> spoken = AddItem(*mpIntro->GetBranch(0), DialogBranch::eChoiceItems, "spoken");
    AddExchange(*spoken, {1}, "say.chore");
    Eval("id = DialogRun('talk', 'intro')");
    EXPECT_EQ(Eval("return DialogGetCurPlaybackController()"), "nil");
    Frames(1);
    Eval("DialogSelectChoice(id, 1)");
    Frames(1);
    const TimedText* const text = DialogUI::FindTimedText(mManager.GetCurrentID());
    ASSERT_NE(text, nullptr);
    const std::string line = Eval("return tostring(DialogGetCurPlaybackController())");
    EXPECT_EQ(Eval("return DialogGetCurPlaybackController(id) == DialogGetCurPlaybackController()"), "true");
    EXPECT_EQ(Eval("return ControllerGetLength(DialogGetCurPlaybackController(-1))"), "1");
    EXPECT_EQ(Eval("return DialogGetPlaybackController(id)"), "nil");
    EXPECT_EQ(Eval("return DialogGetCurPlaybackController(id + 3)"), "nil");
    EXPECT_NE(line, "nil");
    // The timed text ends (a second); the choices come again; the spoken item plays its chore.
    Frames(12);
    EXPECT_EQ(Eval("return DialogSelectChoice(id, 3)"), "true");
    Frames(1);
    EXPECT_EQ(Eval("return ControllerGetLength(DialogGetPlaybackController(id))"), "2");
    EXPECT_EQ(Eval("return ControllerGetPriority(DialogGetCurPlaybackController())"), "9900");
    EXPECT_EQ(Eval("return DialogGetPlaybackController(id + 3) == DialogGetPlaybackController(id)"), "true");
}

// Facts of solo items and current items: a cutscene is known before its run starts; the chore a solo item's
// exchange plays; whether the current item leaves the dialog, the exchange form nil without an exchange.
TEST_F(DialogFunctions, ItemFacts) {
    AddChore("bark.chore", 5.0f);
    mpResource->FindSoloItem(String("bark"), false)->GetExchange(0)->mhChore =
        Handle<Chore>(String("bark.chore"));
    Eval("cut = DialogRun('talk', 'scene') bark = DialogRun('talk', 'bark') id = DialogRun('talk', 'intro')");
    EXPECT_EQ(Eval("return DialogIsSoloItemCutscene(cut)"), "true");
    EXPECT_EQ(Eval("return DialogIsSoloItemCutscene(bark)"), "false");
    EXPECT_EQ(Eval("return DialogIsSoloItemRunning(cut)"), "true");
    EXPECT_EQ(Eval("return DialogIsSoloItemRunning(id)"), "false");
    Frames(1);
    EXPECT_EQ(Eval("return DialogIsSoloItemCutscene(cut)"), "true");
    EXPECT_EQ(Eval("return DialogIsSoloItemCutscene(id)"), "false");
    EXPECT_EQ(Eval("return ControllerGetLength(ChorePlay(DialogGetSoloItemChore(bark)))"), "5");
    EXPECT_EQ(Eval("return DialogGetSoloItemChore(id)"), "nil");
    EXPECT_EQ(Eval("return DialogItemExitsDialog(bark)"), "false");
    EXPECT_EQ(Eval("return DialogExchangeExitsDialog(bark)"), "false");
    EXPECT_EQ(Eval("return DialogItemExitsDialog(cut)"), "false");
    EXPECT_EQ(Eval("return DialogExchangeExitsDialog(cut)"), "nil");
    EXPECT_EQ(Eval("return DialogItemExitsDialog(id)"), "nil");
    EXPECT_EQ(Eval("return DialogItemExitsDialog(999)"), "nil");
}

// The callback setters: a begin-type setter replaces (called twice, the second alone runs); item-begin
// callbacks accumulate (the same name twice runs twice with the id); the test callback is replaced.
TEST_F(DialogFunctions, CallbackSetters) {
    Eval("A = Note('A') B = Note('B') I = Note('i') E = Note('end')");
    Eval("DialogUISetDlgBeginCallback('A') DialogUISetDlgBeginCallback('B')");
    Eval("DialogUISetItemBeginCallback('I') DialogUISetItemBeginCallback('I')");
    Eval("DialogUISetDlgEndCallback('E')");
    Eval("id = DialogRun('talk', 'intro')");
    Frames(1);
    Eval("DialogSelectChoice(id, 2)");
    Frames(2);
    EXPECT_EQ(Eval("return heard == string.format('B%d;i%d;i%d;', id, id, id)"), "true") << Heard();
    Eval("DialogStop(id)");
    Frames(1);
    EXPECT_EQ(Eval("return heard == string.format('B%d;i%d;i%d;end%d;', id, id, id, id)"), "true") << Heard();
    Eval("tested = '' function T1(a, b) tested = tested .. 'one ' .. a .. b end "
         "function T2(a, b) tested = tested .. 'two ' .. a .. b end");
    Eval("DialogUISetDlgTestCallback('T1') DialogUISetDlgTestCallback('T2')");
    DialogUI::CallDlgTestCallback(String("x"), String("y"));
    EXPECT_EQ(Eval("return tested"), "two xy");
}

// The behaviour switches set their bits once and for good, a second call changing nothing; the timed-text
// switch sets its option; the exchange-repeated callback is named.
TEST_F(DialogFunctions, BehaviourSwitches) {
    Eval("DialogSetBGChoreBehaviorVersion2() DialogSetBGChoreBehaviorVersion2()");
    EXPECT_TRUE(mManager.HasBehavior(DialogManager::eDialogBehavior_BGChoreVersion2));
    EXPECT_FALSE(mManager.HasBehavior(DialogManager::eDialogBehavior_BCEnterItem));
    Eval("DialogSetBCEnterItemBehavior() DialogSetBCItemExecuteBehavior() "
         "DialogSetAllowDispTextForEmptyExchangesBehavior()");
    for (const DialogManager::Behavior behavior :
         {DialogManager::eDialogBehavior_BCEnterItem, DialogManager::eDialogBehavior_BCItemExecute,
          DialogManager::eDialogBehavior_AllowDispTextForEmptyExchanges})
        EXPECT_TRUE(mManager.HasBehavior(behavior)) << behavior;
    EXPECT_EQ(*GetTimedTextOptions() & kTimedTextPlaysChores, 0u);
    Eval("TimedTextUseCreateChores()");
    EXPECT_EQ(*GetTimedTextOptions() & kTimedTextPlaysChores, kTimedTextPlaysChores);
    Eval("repeats = '' function Again(id) repeats = repeats .. id end "
         "DialogSetExchangeRepeatedCallback('Again')");
    mManager.CallExchangeRepeatedCallback(42);
    EXPECT_EQ(Eval("return repeats"), "42");
}

// Arguments of every wrong kind: no call raises a script error, and each answers its failure result.
TEST_F(DialogFunctions, WrongArgumentsGiveTheFailureResults) {
    Eval("id = DialogRun('talk', 'intro')");
    Frames(1);
    struct Case {
        const char* call;
        const char* result;
    };
    const Case cases[] = {
        {"DialogRun({}, {})", "-1"},
        {"DialogRun('talk', 0/0)", "-1"},
        {"DialogContinue('x', {})", "false"},
        {"DialogContinue(0/0, 'intro')", "false"},
        {"DialogStop(1e38)", "false"},
        {"DialogStop(-1e38)", "false"},
        {"DialogIsRunning({})", "false"},
        {"DialogIsRunning(nil)", "false"},
        {"DialogIsSoloItemRunning('bark')", "false"},
        {"DialogSelectChoice(id, 0/0)", "false"},
        {"DialogSelectChoice(id, 1e38)", "false"},
        {"DialogJumpToBranch({}, 'later')", "false"},
        {"DialogGetNumChoices()", "-1"},
        {"DialogGetChoiceDispText(id)", ""},
        {"DialogGetChoiceName(id, -2)", ""},
        {"DialogGetChoiceUserdata()", "nil"},
        {"DialogGetChoiceTexture(id, {})", "nil"},
        {"DialogGetInstanceActiveDlgName({})", ""},
        {"DialogGetCurPlaybackController({})", "nil"},
        {"DialogGetPlaybackController(0/0)", "nil"},
        {"DialogIsSoloItemCutscene(nil)", "false"},
        {"DialogGetSoloItemChore(true)", "nil"},
        {"DialogExchangeExitsDialog(id)", "nil"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(std::string("return ") + c.call), c.result) << c.call;
    for (const char* call : {"DialogSetBranch({}, 1, 2)", "DialogAdvanceCurrentLine({})", "DialogWait({})",
                             "DialogSetChoreAgentRemap({}, {})", "DialogUISetItemBeginCallback({})",
                             "DialogUISetDlgTestCallback(nil)", "DialogSetExchangeRepeatedCallback()",
                             "DialogRunAndWait('talk', 'intro')", "DialogContinueAndWait(id, 'other')"})
        EXPECT_EQ(Eval(std::string(call) + " return 'ran'"), "ran") << call;
    EXPECT_EQ(Eval("return DialogGetCurrentID() == id"), "true");
}

} // namespace

// DialogClearRuntimeState forgets what the dialogs remembered between runs: every key of the runtime
// dialog set goes, whatever arguments the call is given; DialogSanityCheck checks nothing and answers
// nothing.
TEST_F(DialogFunctions, ClearRuntimeStateForgetsTheRememberedKeys) {
    const Handle<PropertySet> runtime = DialogManager::Get().GetRuntimeDialogLogic();
    ASSERT_NE(runtime.GetObject(), nullptr);
    for (const char* call : {"DialogClearRuntimeState()", "DialogClearRuntimeState('ignored', 3)"}) {
        runtime.GetObject()->SetKeyValue(Symbol("intro visited"), true);
        runtime.GetObject()->SetKeyValue(Symbol("times asked"), int32_t(3));
        EXPECT_EQ(Eval(std::string("return select('#', ") + call + ")"), "0") << call;
        EXPECT_FALSE(runtime.GetObject()->ExistKey(Symbol("intro visited"), true)) << call;
        EXPECT_FALSE(runtime.GetObject()->ExistKey(Symbol("times asked"), true)) << call;
    }
    EXPECT_EQ(Eval("return select('#', DialogSanityCheck())"), "0");
}
