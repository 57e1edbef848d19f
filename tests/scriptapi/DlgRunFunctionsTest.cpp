// The Dlg script functions that run dialogs: what DlgRun answers for every kind of reference, the
// dialog-begin callback inside DlgRun, waiting and waking, stopping with and without the end callbacks,
// pause and resume, what an instance plays now, the switches and the exchange chore agent remap, and the
// failure results without a Dlg manager.
#include <string>
#include <vector>

#include "anim/PlaybackController.h"
#include "dialog/DlgContainerNodes.h"
#include "dialog/DlgContext.h"
#include "dialog/DlgNodeChoices.h"
#include "dialog/DlgNodeCallbacks.h"
#include "tests/scriptapi/DlgScriptFixture.h"

namespace {

class DlgRunFunctions : public dlgscript::DlgScriptTest {
protected:
    DlgRunFunctions() {
        // "gate" holds its run until the script sets `open`; "shared" is a node and also the name of the
        // case "pick" of "cond", whose chain starts at "picked" (a gate of its own); "hidden" is a case
        // that is never visible. "notes" finishes at once.
        Add<DlgNodeScript>("gate")->mScriptText = "while not open do Yield() end Hear('gate done')";
        static_cast<DlgNodeScript*>(mDlg->FindNode(DlgObjID("gate")))->mbBlocking = true;
        DlgNodeScript* const shared = Add<DlgNodeScript>("shared");
        shared->mScriptText = "while not open do Yield() end";
        shared->mbBlocking = true;
        DlgNodeScript* const picked = Add<DlgNodeScript>("picked");
        picked->mScriptText = "while not open do Yield() end";
        picked->mbBlocking = true;
        DlgNodeConditional* const cond = Add<DlgNodeConditional>("cond");
        AddChild<DlgConditionalCase>(cond->mCases, *cond, "pick", "picked")->mName = Symbol("shared");
        AddChild<DlgConditionalCase>(cond->mCases, *cond, "hidden", "picked")->mVisCond.mScriptVisCond =
            "false";
        Add<DlgNodeNotes>("notes");
        // "ask" offers "answer" (to "picked") and "unseen" (never visible).
        DlgNodeChoices* const ask = Add<DlgNodeChoices>("ask");
        AddChild<DlgChoice>(ask->mChoices, *ask, "answer", "picked");
        AddChild<DlgChoice>(ask->mChoices, *ask, "unseen", "picked")->mVisCond.mScriptVisCond = "false";
        Eval("open = false");
    }
    ~DlgRunFunctions() override {
        PlaybackController::KillAll();
        PlaybackController::FlushPending();
    }
};

// DlgRun answers -1 for every reference that names nothing it can start, and an instance id otherwise,
// whichever way the Dlg and the node are named.
TEST_F(DlgRunFunctions, RunAnswersForEveryKindOfReference) {
    struct Case {
        std::string call;
        bool starts;
    };
    const Case cases[] = {
        {"DlgRun('talk', 'dlg_id: 12345')", false},
        {"DlgRun('talk', 'dlg_id: ')", false},
        {"DlgRun('talk', '')", false},
        {"DlgRun('talk', 'nobody')", false},
        {"DlgRun('talk', {})", false},
        {"DlgRun('talk')", false},
        {"DlgRun('missing', 'gate')", false},
        {"DlgRun(nil, 'gate')", false},
        {"DlgRun('talk', 'dlg_id: 99999999999999999999999')", false},
        {"DlgRun('talk', '" + Ref("hidden") + "')", false},
        {"DlgRun('talk', 'gate')", true},
        {"DlgRun('talk', 'GATE')", true},
        {"DlgRun('talk.dlog', '" + Ref("gate") + "')", true},
        {"DlgRun('talk.anm', 'gate')", true},
        {"DlgRun('talk', '" + Ref("pick") + "')", true},
        {"DlgRun('talk', '" + Ref("answer") + "')", true},
        {"DlgRun('talk', '" + Ref("unseen") + "')", false},
    };
    for (const Case& c : cases) {
        const std::string id = Eval("return " + c.call);
        if (!c.starts) {
            EXPECT_EQ(id, "-1") << c.call;
            continue;
        }
        EXPECT_NE(id, "-1") << c.call;
        EXPECT_EQ(Eval("return DlgIsRunning(" + id + ")"), "true") << c.call;
    }
}

// A name that a node and a case share starts at the node; the case's id, and a choice's, start at the
// chain.
TEST_F(DlgRunFunctions, NameOfANodeAndAChildStartsAtTheNode) {
    EXPECT_EQ(Eval("return DlgGetCurrentNode(DlgRun('talk', 'Shared'))"), Ref("shared"));
    EXPECT_EQ(Eval("return DlgGetCurrentNode(DlgRun('talk', '" + Ref("pick") + "'))"), Ref("picked"));
    EXPECT_EQ(Eval("return DlgGetCurrentNode(DlgRun('talk', 'answer'))"), Ref("picked"));
}

// Inside a sequence the current node is the one its element plays, not the sequence node.
TEST_F(DlgRunFunctions, CurrentNodeInsideASequence) {
    DlgNodeSequence* const sequence = Add<DlgNodeSequence>("seq");
    AddChild<DlgNodeSequence::Element>(sequence->mElements, *sequence, "element", "gate");
    const std::string id = Eval("return DlgRun('talk', 'seq')");
    Frames(1);
    EXPECT_EQ(Eval("return DlgGetCurrentNode(" + id + ")"), Ref("gate"));
}

// The dialog-begin callbacks hear the new id before DlgRun answers it; the dialog-end callbacks hear it
// when the run ends.
TEST_F(DlgRunFunctions, BeginCallbackRunsBeforeRunAnswers) {
    Eval("function Began(id) Hear('began ' .. id .. ' ' .. tostring(returned)) end "
         "function Ended(id) Hear('ended ' .. id) end "
         "DlgAddCallbackDialogBegin('Began') DlgAddCallbackDialogEnd('Ended')");
    const std::string id = Eval("returned = nil returned = DlgRun('talk', 'notes') return returned");
    EXPECT_EQ(Heard(), "began " + id + " nil;");
    Frames(1);
    EXPECT_EQ(Heard(), "began " + id + " nil;ended " + id + ";");
    EXPECT_EQ(Eval("return DlgIsRunning(" + id + ")"), "false") << "gone after the end";
}

// DlgStop(id) ends the run at once and wakes the thread waiting in DlgWait; DlgStop(id, false) ends it
// without its end callbacks, so its waiter sleeps on (the dialog-end callbacks still run).
TEST_F(DlgRunFunctions, StopWakesTheWaiterUnlessToldNotTo) {
    Eval("function Ended(id) Hear('ended') end DlgAddCallbackDialogEnd('Ended')");
    for (const bool notify : {true, false}) {
        Eval("heard = ''");
        Log().clear();
        ASSERT_TRUE(RunInThread("waited = DlgRun('talk', 'gate') DlgWait(waited) Log('woke')"));
        Frames(2);
        EXPECT_TRUE(Log().empty());
        EXPECT_EQ(Eval("return DlgIsRunning(waited)"), "true");
        Eval(notify ? "DlgStop(waited)" : "DlgStop(waited, false)");
        EXPECT_EQ(Eval("return DlgIsRunning(waited)"), "false") << notify;
        EXPECT_EQ(Heard(), "ended;") << notify;
        Frames(2);
        EXPECT_EQ(Log().size(), notify ? 1u : 0u) << notify;
    }
    // Three arguments: the notify flag is not read, so the end callbacks run.
    Log().clear();
    ASSERT_TRUE(RunInThread("waited = DlgRun('talk', 'gate') DlgWait(waited) Log('woke')"));
    Frames(1);
    Eval("DlgStop(waited, false, 1)");
    Frames(1);
    EXPECT_EQ(Log().size(), 1u);
}

// DlgRunAndWait returns in the thread once the run ends by itself; with nothing started it only yields.
TEST_F(DlgRunFunctions, RunAndWaitWaitsForTheEnd) {
    ASSERT_TRUE(RunInThread("DlgRunAndWait('talk', 'gate') Log('after gate') "
                            "DlgRunAndWait('talk', 'nobody') Log('after nothing')"));
    Frames(3);
    EXPECT_TRUE(Log().empty());
    Eval("open = true");
    Frames(3);
    ASSERT_EQ(Log().size(), 2u);
    EXPECT_EQ(Log()[0].substr(0, 10), "after gate");
    EXPECT_EQ(Log()[1].substr(0, 13), "after nothing");
    EXPECT_EQ(Heard(), "gate done;");
}

// Closing the scenes or loading a saved game drops every run without its end callbacks; a thread waiting
// for one goes on at the next frame as at the run's end, and nothing of it runs inside the drop.
TEST_F(DlgRunFunctions, WaitersGoOnWhenTheRunsAreDropped) {
    for (const bool sceneClose : {true, false}) {
        Log().clear();
        ASSERT_TRUE(RunInThread("DlgRunAndWait('talk', 'gate') Log('woke')"));
        ASSERT_TRUE(RunInThread("waited = DlgRun('talk', 'gate') DlgWait(waited) Log('woke')"));
        Frames(2);
        ASSERT_TRUE(Log().empty()) << sceneClose;
        if (sceneClose)
            Eval("SceneRemoveAll()");
        else
            ResetDlgRuntime();
        EXPECT_TRUE(Log().empty()) << sceneClose;
        EXPECT_EQ(Eval("return DlgIsRunning(waited)"), "false") << sceneClose;
        Frames(1);
        EXPECT_EQ(Log().size(), 2u) << sceneClose;
    }
}

// Outside a script thread the waiting functions report and answer at once; DlgWait on an instance that
// is not running returns at once anywhere.
TEST_F(DlgRunFunctions, WaitOutsideAThreadReportsAndReturns) {
    TakeLines();
    EXPECT_EQ(Eval("id = DlgRun('talk', 'gate') DlgWait(id) return 'back'"), "back");
    EXPECT_EQ(TakeReports("ScriptError").size(), 1u);
    EXPECT_EQ(Eval("DlgRunAndWait('talk', 'gate') return 'back'"), "back");
    EXPECT_EQ(TakeReports("ScriptError").size(), 1u);
    EXPECT_EQ(Eval("DlgWait(12345) DlgWait('x') return 'back'"), "back");
    EXPECT_TRUE(TakeReports("ScriptError").empty());
}

// A paused run is not stepped: its node may finish meanwhile, the run ends only after it is resumed.
TEST_F(DlgRunFunctions, PauseHoldsTheRunUntilResumed) {
    const std::string id = Eval("return DlgRun('talk', 'gate')");
    Eval("DlgPause(" + id + ") open = true");
    Frames(3);
    EXPECT_EQ(Eval("return DlgIsRunning(" + id + ")"), "true");
    Eval("DlgResume(" + id + ")");
    Frames(3);
    EXPECT_EQ(Eval("return DlgIsRunning(" + id + ")"), "false");
    // Unknown ids do nothing.
    EXPECT_EQ(Eval("DlgPause(777) DlgResume(777) DlgStop(777) DlgStopAfterNodeCompletes(777) return 1"), "1");
}

// A run that a script of its own node pauses, inside DlgRun or during the frame step, begins no further
// node until it is resumed: the next node's script runs only after DlgResume.
TEST_F(DlgRunFunctions, PauseFromTheRunsOwnNodeBeginsNoFurtherNode) {
    Add<DlgNodeScript>("pauser")->mScriptText = "Hear('pause') DlgPause(running)";
    Add<DlgNodeScript>("next", mDlg->FindNode(DlgObjID("pauser")))->mScriptText = "Hear('next')";
    DlgNodeScript* const held = Add<DlgNodeScript>("held");
    held->mScriptText = "while not open do Yield() end";
    held->mbBlocking = true;
    held->mNext.SetTarget(DlgObjID("pauser"));
    Eval("function Began(id) running = id end DlgAddCallbackDialogBegin('Began')");
    for (const char* start : {"pauser", "held"}) {
        Eval("heard = '' open = false");
        Eval(std::string("DlgRun('talk', '") + start + "')");
        Frames(1);
        Eval("open = true");
        Frames(2);
        EXPECT_EQ(Heard(), "pause;") << start;
        EXPECT_EQ(Eval("return DlgIsRunning(running)"), "true") << start;
        Eval("DlgResume(running)");
        Frames(2);
        EXPECT_EQ(Heard(), "pause;next;") << start;
        EXPECT_EQ(Eval("return DlgIsRunning(running)"), "false") << start;
    }
}

// DlgStopAfterNodeCompletes lets the current node finish and then ends the run, which wakes its waiter.
TEST_F(DlgRunFunctions, StopAfterNodeEndsOnceTheNodeCompletes) {
    mDlg->FindNode(DlgObjID("gate"))->mNext.SetTarget(DlgObjID("shared"));
    ASSERT_TRUE(RunInThread("waited = DlgRun('talk', 'gate') DlgWait(waited) Log('woke')"));
    Frames(1);
    Eval("DlgStopAfterNodeCompletes(waited, false)");
    Frames(2);
    EXPECT_EQ(Eval("return DlgIsRunning(waited)"), "true") << "the gate is still closed";
    Eval("open = true");
    Frames(3);
    EXPECT_EQ(Eval("return DlgIsRunning(waited)"), "false") << "\"shared\" never started";
    EXPECT_EQ(Log().size(), 1u);
}

// What an instance plays: its node, its Dlg and, for an exchange of lines, the controller of its chore;
// nil for a script node and for ids that do not run.
TEST_F(DlgRunFunctions, CurrentNodeDialogAndController) {
    DlgNodeExchange* const exchange = Add<DlgNodeExchange>("exchange");
    DlgNodeExchange::Entry& line = exchange->mEntries.PushBackDefault();
    line.mType = 1;
    line.mID = 2;
    Eval("gate = DlgRun('talk', 'gate') said = DlgRun('talk', 'exchange')");
    EXPECT_EQ(Eval("return DlgGetCurrentNode(gate)"), Ref("gate"));
    EXPECT_EQ(Eval("return DlgGetCurrentNode(said)"), Ref("exchange"));
    EXPECT_EQ(Eval("return DlgGetCurrentDialog(gate) == DlgGetCurrentDialog(said)"), "true");
    EXPECT_EQ(Eval("return type(DlgGetCurrentDialog(gate))"), "table");
    EXPECT_EQ(Eval("return DlgGetCurPlaybackController(gate)"), "nil");
    EXPECT_EQ(Eval("return type(DlgGetCurPlaybackController(said))"), "table");
    for (const char* id : {"777", "-1", "'x'", "nil", "0/0"}) {
        const std::string args = std::string("(") + id + ")";
        EXPECT_EQ(Eval("return DlgGetCurrentNode" + args), "nil") << id;
        EXPECT_EQ(Eval("return DlgGetCurrentDialog" + args), "nil") << id;
        EXPECT_EQ(Eval("return DlgGetCurPlaybackController" + args), "nil") << id;
        EXPECT_EQ(Eval("return DlgIsRunning" + args), "false") << id;
    }
}

// Instance ids are truncated toward zero, not rounded: 1.9 names instance 1.
TEST_F(DlgRunFunctions, InstanceIdsAreTruncated) {
    const std::string id = Eval("return DlgRun('talk', 'gate')");
    EXPECT_EQ(Eval("return DlgIsRunning(" + id + " + 0.9)"), "true");
    EXPECT_EQ(Eval("return DlgIsRunning('" + id + "')"), "true") << "a string holding the number";
    EXPECT_EQ(Eval("return DlgIsRunning(" + id + " - 0.1)"), id == "1" ? "false" : "true");
}

// The remap is replaced whole by the pairs given; a later pair of a name wins; an odd count empties it.
TEST_F(DlgRunFunctions, ExchangeChoreAgentRemap) {
    Eval("DlgSetExchangeChoreAgentRemap('a', 'b', 'a', 'c')");
    Map<String, String>& remap = GetExchangeChoreAgentRemap();
    ASSERT_EQ(remap.size(), 1u);
    EXPECT_EQ(remap[String("a")], String("c"));
    Eval("DlgSetExchangeChoreAgentRemap('hero', 'stand_in', 'Hero', 7)");
    ASSERT_EQ(remap.size(), 2u);
    EXPECT_EQ(remap[String("hero")], String("stand_in"));
    EXPECT_EQ(remap[String("Hero")], String("7"));
    Eval("DlgSetExchangeChoreAgentRemap('x', 'y', 'z')");
    EXPECT_TRUE(remap.empty());
    Eval("DlgSetExchangeChoreAgentRemap('x', 'y')");
    EXPECT_EQ(remap.size(), 1u);
    Eval("DlgClearExchangeChoreAgentRemap()");
    EXPECT_TRUE(remap.empty());
}

// The switches: the system is on (twice changes nothing), the script node default reaches new nodes
// only, the alias chain option is set and stays, the dialog state is emptied.
TEST_F(DlgRunFunctions, Switches) {
    EXPECT_EQ(Eval("DlgEnable20System() DlgEnable20System() return DlgIs20SystemEnabled()"), "true");
    DlgNodeScript before;
    Eval("DlgSetScriptNodeBlockingDefault(true)");
    DlgNodeScript after;
    EXPECT_FALSE(before.mbBlocking);
    EXPECT_TRUE(after.mbBlocking);
    Eval("DlgSetScriptNodeBlockingDefault(nil)");
    EXPECT_FALSE(DlgNodeScript().mbBlocking);
    EXPECT_EQ(mpManager->GetBehaviorFlags() & kDlgBehavior_AllowEndlessLangAliasChain, 0);
    Eval("DlgSetBehaviorAllowEndlessLangAliasChain() DlgSetTrace(true)");
    EXPECT_EQ(mpManager->GetBehaviorFlags() & kDlgBehavior_AllowEndlessLangAliasChain, 1);

    Eval("DlgRun('talk', 'notes')");
    Frames(1);
    const Ptr<DlgContext> probe = Ptr<DlgContext>(new DlgContext(mhDlg, eDlgMode_Run, mpManager));
    EXPECT_EQ(probe->GetExecutionCount(DlgObjID("notes")), 1);
    Eval("DlgClearRuntimeState()");
    EXPECT_EQ(probe->GetExecutionCount(DlgObjID("notes")), 0);
}

// A Dlg may come from an archive a user or a server wrote: a node script (run at once or when the
// dialog retires) or a visibility condition that is a precompiled chunk runs nothing (the node
// finishes, the condition hides nothing) and is reported; the same texts as source run.
TEST_F(DlgRunFunctions, PrecompiledNodeScriptsAndConditionsRunNothing) {
    const std::string script = "Hear('node ran')";
    const std::string atRetire = "Hear('retire ran')";
    const std::string condition = "Hear('condition ran') return false";
    DlgNodeScript* const node = Add<DlgNodeScript>("dumped");
    DlgNodeScript* const retiring = Add<DlgNodeScript>("retiring");
    retiring->mbExecuteOnInstanceRetire = true;
    DlgNodeConditional* const cond = Add<DlgNodeConditional>("guarded");
    DlgConditionalCase* const guardedCase =
        AddChild<DlgConditionalCase>(cond->mCases, *cond, "guarded_case", "notes");
    for (const bool precompiled : {true, false}) {
        node->mScriptText = String(precompiled ? cvtest::DumpChunk(script) : script);
        retiring->mScriptText = String(precompiled ? cvtest::DumpChunk(atRetire) : atRetire);
        guardedCase->mVisCond.mScriptVisCond = String(precompiled ? cvtest::DumpChunk(condition) : condition);
        Eval("heard = ''");
        TakeLines();
        const std::string nodeRun = Eval("return DlgRun('talk', 'dumped')");
        Frames(2);
        const std::string retireRun = Eval("return DlgRun('talk', 'retiring')");
        Frames(2);
        const std::string caseRun = Eval("return DlgRun('talk', '" + Ref("guarded_case") + "')");
        Frames(2);
        const std::string heard = Heard();
        const std::vector<std::string> reports = TakeReports("ScriptOutput");
        EXPECT_NE(nodeRun, "-1") << precompiled;
        EXPECT_NE(retireRun, "-1") << precompiled;
        if (precompiled) {
            EXPECT_EQ(heard, "");
            EXPECT_NE(caseRun, "-1") << "a refused condition hides nothing";
            EXPECT_GE(reports.size(), 3u);
            for (const std::string& report : reports)
                EXPECT_NE(report.find("precompiled"), std::string::npos) << report;
        } else {
            EXPECT_NE(heard.find("node ran;"), std::string::npos) << heard;
            EXPECT_NE(heard.find("retire ran;"), std::string::npos) << heard;
            EXPECT_NE(heard.find("condition ran;"), std::string::npos) << heard;
            EXPECT_EQ(caseRun, "-1");
            EXPECT_TRUE(reports.empty());
        }
    }
}

// Without a Dlg manager the family answers its failure results and changes nothing.
TEST_F(DlgRunFunctions, NoManagerAnswersFailure) {
    DestroyDlgManager();
    mpManager = nullptr;
    EXPECT_EQ(Eval("return DlgRun('talk', 'gate')"), "-1");
    EXPECT_EQ(Eval("return DlgIsRunning(1)"), "false");
    EXPECT_EQ(Eval("return DlgGetCurrentNode(1)"), "nil");
    EXPECT_EQ(Eval("DlgStop(1) DlgPause(1) DlgResume(1) DlgStopAfterNodeCompletes(1) DlgClearRuntimeState() "
                   "DlgSetBehaviorAllowEndlessLangAliasChain() return 'done'"),
              "done");
    ASSERT_TRUE(RunInThread("DlgRunAndWait('talk', 'gate') Log('back')"));
    RunFrames(2);
    EXPECT_EQ(Log().size(), 1u);
}

} // namespace
