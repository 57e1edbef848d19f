// The Dlg callback script functions: the four lists called with the instance id (in the order added, a
// name added twice called twice, a function bound when added), and the node-begin and node-end callbacks
// by kind name (the kind's own, then "all"; cases only their own; unknown kinds ignored; names looked up
// when they run).
#include <string>

#include "anim/PlaybackController.h"
#include "dialog/DlgCondition.h"
#include "dialog/DlgContainerNodes.h"
#include "dialog/DlgNodeChoices.h"
#include "dialog/DlgManager.h"
#include "tests/scriptapi/DlgScriptFixture.h"

namespace {

class DlgCallbackFunctions : public dlgscript::DlgScriptTest {
protected:
    DlgCallbackFunctions() {
        // "first" (notes) -> "cond" (a conditional whose one case "case" runs the chain of "inside", an
        // exchange without entries) -> "last" (an exchange).
        DlgNode* const first = Add<DlgNodeNotes>("first");
        DlgNodeConditional* const cond = Add<DlgNodeConditional>("cond", first);
        Add<DlgNodeExchange>("last", cond);
        Add<DlgNodeExchange>("inside");
        AddChild<DlgConditionalCase>(cond->mCases, *cond, "case", "inside");
        Eval("function Node(what) return function(dlg, node, id, count) "
             "Hear(what .. ' ' .. dlg .. ' ' .. node .. ' ' .. id .. ' ' .. count) end end");
    }
};

// An exchange node's begin runs the exchange callback, then the "all" one; a case taken runs only the
// "conditional child" callback, with 0 and 0; end callbacks follow the same rule. Kind texts ignore case.
TEST_F(DlgCallbackFunctions, KindCallbackThenAllButCasesOnlyTheirOwn) {
    Eval("OnExchange = Node('exchange') OnAll = Node('all') OnCase = Node('case') OnEnd = Node('end') "
         "DlgSetCallbackNodeBegin('OnExchange', 'Exchange') DlgSetCallbackNodeBegin('OnAll', 'ALL') "
         "DlgSetCallbackNodeBegin('OnCase', 'Conditional Child') DlgSetCallbackNodeEnd('OnEnd', 'exchange')");
    const std::string id = Eval("return DlgRun('talk', 'cond')");
    Frames(2);
    const std::string run = " " + id + " 0;";
    EXPECT_EQ(Heard(), "all talk.dlog " + Ref("cond") + run + "case talk.dlog " + Ref("case") + " 0 0;" +
                           "exchange talk.dlog " + Ref("inside") + run + "all talk.dlog " + Ref("inside") +
                           run + "end talk.dlog " + Ref("inside") + " " + id + " 1;" + "exchange talk.dlog " +
                           Ref("last") + run + "all talk.dlog " + Ref("last") + run + "end talk.dlog " +
                           Ref("last") + " " + id + " 1;");
}

// A choice the refresh puts on the stage (taken once its input is selected) runs only the "choices child"
// callback, with 0 and 0, never the "all" one, which the choices node, the wait after it and the chain's
// marker do run.
TEST_F(DlgCallbackFunctions, ChoiceRunsOnlyItsOwnCallback) {
    DlgNodeChoices* const ask = Add<DlgNodeChoices>("ask");
    Add<DlgNodeWait>("hold", ask)->AddCondition(new DlgConditionInput);
    Add<DlgNodeMarker>("m");
    AddChild<DlgChoice>(ask->mChoices, *ask, "pick", "m")->AddCondition(new DlgConditionInput);
    Eval("OnChoice = Node('choice') OnAll = Node('all') "
         "DlgSetCallbackNodeBegin('OnChoice', 'choices child') DlgSetCallbackNodeBegin('OnAll', 'all')");
    const std::string id = Eval("return DlgRun('talk', 'ask')");
    Frames(2);
    const std::string run = " " + id + " 0;";
    const std::string before = "all talk.dlog " + Ref("ask") + run + "all talk.dlog " + Ref("hold") + run;
    EXPECT_EQ(Heard(), before);
    Eval("DlgSelectChoice(" + id + ", DlgGetChoices(" + id + ")[1]['Choice ID'])");
    Frames(1);
    EXPECT_EQ(Heard(), before + "choice talk.dlog " + Ref("pick") + " 0 0;all talk.dlog " + Ref("m") + run);
}

// A cancel-choices node withdraws the offer and calls the choices-changed callbacks with the instance id;
// the choices-available ones heard the offer first.
TEST_F(DlgCallbackFunctions, ChoicesAvailableThenChanged) {
    DlgNodeChoices* const ask = Add<DlgNodeChoices>("ask");
    Add<DlgNodeCancelChoices>("cancel", ask);
    Add<DlgNodeMarker>("m");
    AddChild<DlgChoice>(ask->mChoices, *ask, "pick", "m")->AddCondition(new DlgConditionInput);
    Eval("function Available(id) Hear('available ' .. id .. ' ' .. #DlgGetChoices(id)) end "
         "function Changed(id) Hear('changed ' .. id .. ' ' .. #DlgGetChoices(id)) end "
         "DlgAddCallbackChoicesAvailable('Available') DlgAddCallbackChoicesChanged('Changed')");
    const std::string id = Eval("return DlgRun('talk', 'ask')");
    EXPECT_EQ(Heard(), "available " + id + " 1;changed " + id + " 0;");
}

// Setting a kind again replaces its name; an unknown kind stores nothing; a function defined after the
// setter named it is still called (the name is looked up when the callback runs); the empty name
// removes the kind's callback.
TEST_F(DlgCallbackFunctions, NodeCallbacksByNameAtCallTime) {
    Eval("DlgSetCallbackNodeBegin('Replaced', 'notes') DlgSetCallbackNodeBegin('Later', 'notes') "
         "DlgSetCallbackNodeBegin('Never', 'no such kind') DlgSetCallbackNodeEnd('Never', 'nodes') "
         "Replaced = Node('replaced') Later = Node('later') Never = Node('never')");
    Eval("DlgRun('talk', 'first')");
    Frames(2);
    EXPECT_EQ(Heard(), "later talk.dlog " + Ref("first") + " 1 0;");
    Eval("heard = '' DlgSetCallbackNodeBegin('', 'notes') DlgRun('talk', 'first')");
    Frames(2);
    EXPECT_EQ(Heard(), "");
}

// A node callback named as a script writes a call: a field of a table ("ui.hooks.OnNotes") gets the four
// values; a method ("ui:OnNotes", also one the table inherits through its metatable) gets its table
// first. A path through something that holds no such function, or a name that is no call, calls nothing
// (and is reported).
TEST_F(DlgCallbackFunctions, NodeCallbackNamedByTableFieldOrMethod) {
    Eval("ui = {tag = 'ui', hooks = {}} "
         "function ui.hooks.OnNotes(dlg, node, id, count) Hear('field ' .. dlg .. ' ' .. node) end "
         "function ui:OnNotes(dlg, node, id, count) Hear('method ' .. self.tag .. ' ' .. dlg .. ' ' .. node) "
         "end "
         "Base = {} Base.__index = Base obj = setmetatable({tag = 'obj'}, Base) Base.OnNotes = ui.OnNotes");
    struct Case {
        const char* name;
        const char* heard; // REF stands for the node reference of "first"
    };
    const Case cases[] = {
        {"ui.hooks.OnNotes", "field talk.dlog REF;"},
        {"ui:OnNotes", "method ui talk.dlog REF;"},
        {"obj:OnNotes", "method obj talk.dlog REF;"},
        {"ui.tag.OnNotes", ""},
        {"ui:hooks:OnNotes", ""},
        {"ui.missing.OnNotes", ""},
        {"ui.", ""},
    };
    for (const Case& c : cases) {
        Eval(std::string("heard = '' DlgSetCallbackNodeBegin('") + c.name +
             "', 'notes') DlgRun('talk', 'first')");
        Frames(2);
        std::string expected = c.heard;
        if (const size_t at = expected.find("REF"); at != std::string::npos)
            expected.replace(at, 3, Ref("first"));
        EXPECT_EQ(Heard(), expected) << c.name;
    }
}

// The lists call in the order added, a name twice twice, each with the instance id; a function defined
// only after it was added is not called by that entry.
TEST_F(DlgCallbackFunctions, ListsCallInOrderWithTheId) {
    Eval("function Began(id) Hear('began ' .. id) end function Ended(id) Hear('ended ' .. id) end "
         "DlgAddCallbackDialogBegin('Began') DlgAddCallbackDialogBegin('Unknown') "
         "DlgAddCallbackDialogEnd('Ended') DlgAddCallbackDialogEnd('Ended') DlgAddCallbackDialogEnd() "
         "DlgAddCallbackChoicesAvailable('Began') DlgAddCallbackChoicesChanged('Ended') "
         "function Unknown(id) Hear('unknown') end");
    const std::string id = Eval("return DlgRun('talk', 'first')");
    Frames(2);
    EXPECT_EQ(Heard(), "began " + id + ";ended " + id + ";ended " + id + ";");
    EXPECT_EQ(GetDlgChoicesAvailableCallbacks().GetCount(), 1);
    EXPECT_EQ(GetDlgChoicesChangedCallbacks().GetCount(), 1);
    const int32_t value = 5;
    GetDlgChoicesAvailableCallbacks().Call(&value);
    GetDlgChoicesChangedCallbacks().Call(&value);
    EXPECT_EQ(Heard(), "began " + id + ";ended " + id + ";ended " + id + ";began 5;ended 5;");
}

// A begin callback that stops its own run inside DlgRun (no frame step defers the stop there): what began
// plays nothing, neither the node (a script node's script, an exchange's chore) nor, for a case taken,
// the case's chain.
TEST_F(DlgCallbackFunctions, BeginCallbackThatStopsItsRunPlaysNothing) {
    Add<DlgNodeScript>("script")->mScriptText = "Hear('script ran')";
    DlgNodeExchange* const said = Add<DlgNodeExchange>("said");
    DlgNodeExchange::Entry& line = said->mEntries.PushBackDefault();
    line.mType = 1;
    line.mID = 2;
    Add<DlgNodeScript>("chained")->mScriptText = "Hear('chain ran')";
    DlgNodeConditional* const branch = Add<DlgNodeConditional>("branch");
    AddChild<DlgConditionalCase>(branch->mCases, *branch, "taken", "chained");
    // A case's callback hears 0 for the instance: the run's id comes from the dialog-begin callback.
    Eval("function Began(id) running = id end DlgAddCallbackDialogBegin('Began') "
         "function StopRun() Hear('stop') DlgStop(running) end "
         "DlgSetCallbackNodeBegin('StopRun', 'script') DlgSetCallbackNodeBegin('StopRun', 'exchange') "
         "DlgSetCallbackNodeBegin('StopRun', 'conditional child')");
    for (const char* start : {"script", "said", "branch"}) {
        Eval("heard = '' running = nil");
        EXPECT_EQ(Eval(std::string("return DlgRun('talk', '") + start + "') == running"), "true") << start;
        Frames(2);
        EXPECT_EQ(Heard(), "stop;") << start;
        EXPECT_EQ(Eval("return DlgIsRunning(running)"), "false") << start;
        for (PlaybackController* controller = PlaybackController::GetFirst(); controller;
             controller = PlaybackController::GetNext(controller))
            EXPECT_FALSE(controller->IsActive()) << start << ": a chore plays on";
    }
    PlaybackController::KillAll();
    PlaybackController::FlushPending();
}

// A visibility condition that stops its own run inside DlgRun, on the node the run starts at or on a
// hidden node the run walks past: nothing after it plays, neither the next visible node nor anything
// stacked.
TEST_F(DlgCallbackFunctions, VisibilityConditionThatStopsItsRunPlaysNothingMore) {
    DlgNodeScript* const opening = Add<DlgNodeScript>("opening");
    opening->mScriptText = "Hear('opening')";
    DlgNodeScript* const hidden = Add<DlgNodeScript>("hidden", opening);
    hidden->mScriptText = "Hear('hidden ran')";
    hidden->mVisCond.mScriptVisCond = "Hear('stop') DlgStop(running) return false";
    DlgNodeScript* const shown = Add<DlgNodeScript>("shown", hidden);
    shown->mScriptText = "Hear('shown ran')";
    DlgNodeExchange* const said = Add<DlgNodeExchange>("said", shown);
    DlgNodeExchange::Entry& line = said->mEntries.PushBackDefault();
    line.mType = 1;
    line.mID = 2;
    Eval("function Began(id) running = id end DlgAddCallbackDialogBegin('Began')");
    const struct {
        const char* start;
        const char* heard;
    } cases[] = {
        {"hidden", "stop;"},
        {"opening", "opening;stop;"},
    };
    for (const auto& c : cases) {
        Eval("heard = '' running = nil");
        EXPECT_EQ(Eval(std::string("return DlgRun('talk', '") + c.start + "') == running"), "true")
            << c.start;
        Frames(2);
        EXPECT_EQ(Heard(), c.heard) << c.start;
        EXPECT_EQ(Eval("return DlgIsRunning(running)"), "false") << c.start;
        for (PlaybackController* controller = PlaybackController::GetFirst(); controller;
             controller = PlaybackController::GetNext(controller))
            EXPECT_FALSE(controller->IsActive()) << c.start << ": a chore plays on";
    }
    PlaybackController::KillAll();
    PlaybackController::FlushPending();
}

// A parallel node whose first element's chain stops the run inside DlgRun starts no further element: the
// second element's script does not run and its exchange's chore does not play on after the stop.
TEST_F(DlgCallbackFunctions, ParallelElementThatStopsItsRunStartsNoFurtherElement) {
    Add<DlgNodeScript>("stopper")->mScriptText = "Hear('stop') DlgStop(running)";
    DlgNodeScript* const later = Add<DlgNodeScript>("later");
    later->mScriptText = "Hear('later element ran')";
    DlgNodeExchange* const said = Add<DlgNodeExchange>("said", later);
    DlgNodeExchange::Entry& line = said->mEntries.PushBackDefault();
    line.mType = 1;
    line.mID = 2;
    DlgNodeParallel* const both = Add<DlgNodeParallel>("both");
    AddChild<DlgNodeParallel::PElement>(both->mPElements, *both, "first", "stopper");
    AddChild<DlgNodeParallel::PElement>(both->mPElements, *both, "second", "later");
    Eval("function Began(id) running = id end DlgAddCallbackDialogBegin('Began')");
    EXPECT_EQ(Eval("return DlgRun('talk', 'both') == running"), "true");
    Frames(2);
    EXPECT_EQ(Heard(), "stop;");
    EXPECT_EQ(Eval("return DlgIsRunning(running)"), "false");
    for (PlaybackController* controller = PlaybackController::GetFirst(); controller;
         controller = PlaybackController::GetNext(controller))
        EXPECT_FALSE(controller->IsActive()) << "the later element's chore plays on";
    PlaybackController::KillAll();
    PlaybackController::FlushPending();
}

// A jump that DlgRun carries out at once leads to a container whose element's visibility condition stops
// the run while the container's instance is being made (a sequence finds its next element, a parallel its
// visible elements, when it is set up): the run ends there and nothing of the container or after it plays.
TEST_F(DlgCallbackFunctions, ElementVisibilityThatStopsItsRunWhileTheContainerIsMade) {
    Add<DlgNodeScript>("played")->mScriptText = "Hear('element ran')";
    const char* const stopper = "Hear('stop') DlgStop(running) return true";
    DlgNodeSequence* const seq = Add<DlgNodeSequence>("seq");
    Add<DlgNodeScript>("afterSeq", seq)->mScriptText = "Hear('after ran')";
    AddChild<DlgNodeSequence::Element>(seq->mElements, *seq, "seqElement", "played")
        ->mVisCond.mScriptVisCond = stopper;
    DlgNodeParallel* const both = Add<DlgNodeParallel>("both");
    Add<DlgNodeScript>("afterBoth", both)->mScriptText = "Hear('after ran')";
    AddChild<DlgNodeParallel::PElement>(both->mPElements, *both, "pElement", "played")
        ->mVisCond.mScriptVisCond = stopper;
    Add<DlgNodeJump>("toSeq")->mJumpToName = Symbol("seq");
    Add<DlgNodeJump>("toBoth")->mJumpToName = Symbol("both");
    Eval("function Began(id) running = id end DlgAddCallbackDialogBegin('Began')");
    for (const char* start : {"toSeq", "toBoth"}) {
        Eval("heard = '' running = nil");
        EXPECT_EQ(Eval(std::string("return DlgRun('talk', '") + start + "') == running"), "true") << start;
        Frames(2);
        EXPECT_EQ(Heard(), "stop;") << start;
        EXPECT_EQ(Eval("return DlgIsRunning(running)"), "false") << start;
    }
}

} // namespace

namespace {

// A stop asked for during the Dlg manager's frame step is carried out once the step is done; meanwhile the
// run plays on no further. A script node that stops its own run, or a choice callback that stops the run
// whose choice it hears, leaves nothing after it to run in that step: neither the next node's script nor
// the taken choice's chain. The dialog-end callbacks hear the run end once.
TEST_F(DlgCallbackFunctions, StopDuringTheFrameStepPlaysNothingAfterIt) {
    // "gate" holds its run until the script opens it; then "stopper" stops the run before "after".
    DlgNodeScript* const gate = Add<DlgNodeScript>("gate");
    gate->mScriptText = "while not open do Yield() end";
    gate->mbBlocking = true;
    Add<DlgNodeScript>("stopper", gate)->mScriptText = "Hear('stop') DlgStop(running)";
    Add<DlgNodeScript>("after", mDlg->FindNode(DlgObjID("stopper")))->mScriptText = "Hear('after ran')";
    // "ask" offers "pick", whose chain is "picked"; the choice's callback stops the run.
    DlgNodeChoices* const ask = Add<DlgNodeChoices>("ask");
    Add<DlgNodeWait>("hold", ask)->AddCondition(new DlgConditionInput);
    Add<DlgNodeScript>("picked")->mScriptText = "Hear('choice chain ran')";
    AddChild<DlgChoice>(ask->mChoices, *ask, "pick", "picked")->AddCondition(new DlgConditionInput);
    Eval("function Began(id) running = id end DlgAddCallbackDialogBegin('Began') "
         "function Ended(id) Hear('ended') end DlgAddCallbackDialogEnd('Ended') "
         "function OnChoice() Hear('stop') DlgStop(running) end "
         "DlgSetCallbackNodeBegin('OnChoice', 'choices child')");
    const struct {
        const char* start;
        const char* between; // run between the first frame and the next ones
    } cases[] = {
        {"gate", "open = true"},
        {"ask", "DlgSelectChoice(running, DlgGetChoices(running)[1]['Choice ID'])"},
    };
    for (const auto& c : cases) {
        Eval("heard = '' running = nil open = false");
        Eval(std::string("DlgRun('talk', '") + c.start + "')");
        Frames(1);
        EXPECT_EQ(Heard(), "") << c.start;
        Eval(c.between);
        Frames(2);
        EXPECT_EQ(Heard(), "stop;ended;") << c.start;
        EXPECT_EQ(Eval("return DlgIsRunning(running)"), "false") << c.start;
    }
}

} // namespace
