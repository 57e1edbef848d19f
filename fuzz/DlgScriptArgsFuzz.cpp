// Fuzz target: the Dlg script functions called with arguments of every kind (Dlg and node names in any
// case, "dlg_id: " references known, unknown, empty and past 64 bits, ids known and unknown, tables, NaN
// and huge numbers, callback names, node kinds and choice ids), over a Dlg whose chain runs a blocking
// script, an exchange of a line, a conditional with a hidden case and offers choices (one waiting for
// input, one timed, one hidden), with frames of the Dlg manager, the controllers and the script threads
// between the calls and after them.
#include <string>

#include "dialog/Dlg.h"
#include "dialog/DlgCondition.h"
#include "dialog/DlgContainerNodes.h"
#include "dialog/DlgLinearNodes.h"
#include "dialog/DlgNodeChoices.h"
#include "dialog/DlgNodeExchange.h"
#include "foundation/String.h"
#include "fuzz/support/DlgFuzzGame.h"
#include "fuzz/support/FuzzTarget.h"
#include "fuzz/support/ScriptCallText.h"
#include "script/ScriptManager.h"
#include "script/lua/Lua.h"
#include "tests/dialog/DlgGraphBuilding.h"

namespace {

const char* const kDlgFunctions[] = {
    "DlgEnable20System",
    "DlgIs20SystemEnabled",
    "DlgSetBehaviorAllowEndlessLangAliasChain",
    "DlgSetScriptNodeBlockingDefault",
    "DlgSetTrace",
    "DlgClearRuntimeState",
    "DlgRun",
    "DlgRunAndWait",
    "DlgWait",
    "DlgIsRunning",
    "DlgStop",
    "DlgStopAfterNodeCompletes",
    "DlgPause",
    "DlgResume",
    "DlgGetCurrentNode",
    "DlgGetCurrentDialog",
    "DlgGetCurPlaybackController",
    "DlgSetExchangeChoreAgentRemap",
    "DlgClearExchangeChoreAgentRemap",
    "DlgAddCallbackChoicesAvailable",
    "DlgAddCallbackChoicesChanged",
    "DlgAddCallbackDialogBegin",
    "DlgAddCallbackDialogEnd",
    "DlgSetCallbackNodeBegin",
    "DlgSetCallbackNodeEnd",
    "DlgGetChoices",
    "DlgSelectChoice",
    "DlgChoiceLeadsToUnplayedNode",
    "DlgChoicesGetDisplayProps",
};
const char* const kDlgArguments[] = {
    "nil",
    "'talk'",
    "'talk.dlog'",
    "'TALK.anm'",
    "'start'",
    "'gate'",
    "'say'",
    "'cond'",
    "'shown'",
    "'ask'",
    "'nobody'",
    "''",
    "'dlg_id: '",
    "'dlg_id: 99999999999999999999999'",
    "'dlg_id: 12'",
    "'OnAnything'",
    "'Stop'",
    "'Clear'",
    "'Again'",
    "'all'",
    "'Exchange'",
    "'choices child'",
    "'conditional child'",
    "{}",
    "0/0",
    "1e38",
    "-1e38",
    "-1",
    "0",
    "1",
    "2",
    "true",
    "false",
    "DlgRun('talk', 'start')",
    "DlgRun('talk', 'gate')",
    "string.rep('a', 300)",
    "'Pick'",
    "'marker'",
    "DlgGetChoices(1)[1] and DlgGetChoices(1)[1]['Choice ID']",
    "'stay'",
    // The collector made eager, so that finalisers run inside the engine's own pushes and calls, and
    // finalisers that fail, stop and clear runs, start a run, push the controller or try to yield.
    "collectgarbage('setpause', 0)",
    "collectgarbage('setstepmul', 100000)",
    "Finalise(function() error('gone') end)",
    "Finalise(function() DlgStop(1) DlgClearRuntimeState() end)",
    "Finalise(function() pushed = DlgRun('talk', 'start') end)",
    "Finalise(function() pushed = DlgGetCurPlaybackController(1) end)",
    "Finalise(function() coroutine.yield() end)",
    "'ui.Stop'",
    "'ui:Again'",
    "collectgarbage()",
};
constexpr size_t kDlgMaxArguments = 5;
constexpr size_t kDlgMaxCalls = 64;
constexpr int kDlgFrames = 6;
constexpr float kDlgFrameSeconds = 0.25f;

// The callbacks scripts may name: they stop or start runs and clear the state from inside the runtime's
// own calls (instance callbacks get an id; node callbacks the Dlg, the node, the id and a count), by
// global name, table field or method. Finalise leaves garbage whose finaliser is the function given.
constexpr const char* kDlgCallbacks =
    "function OnAnything(...) end "
    "function Stop(a, b, c) DlgStop(c or a) DlgStop(1, false) end "
    "function Clear() DlgClearRuntimeState() DlgClearExchangeChoreAgentRemap() end "
    "function Again(a, b, c) if not again then again = true "
    "DlgRun('talk', 'start') end DlgPause(c or a) DlgResume(c or a) end "
    "ui = {Stop = Stop} function ui:Again(a, b, c) Again(a, b, c) end "
    "function Finalise(f) for i = 1, 4 do getmetatable(newproxy(true)).__gc = f end return 1 end "
    "open = false";

using dlgsys::AddKindChild;
using dlgsys::AddKindNode;

// talk.dlog: "start" -> "gate" (a blocking script that waits for `open`) -> "say" (an exchange of line
// 2) -> "cond" (cases "hidden", never visible, and "shown", whose chain is "inside") -> "ask" (choices
// "stay", waiting for input, "leave", waiting 0.5 s, and "never", hidden; their chains are "inside") ->
// "hold" (a wait for an input nobody selects) -> "end" (exit).
void BuildPlayedDlg(Dlg& dlg) {
    DlgNode* const start = AddKindNode<DlgNodeStart>(dlg, "start", nullptr);
    DlgNodeScript* const gate = AddKindNode<DlgNodeScript>(dlg, "gate", start);
    gate->mScriptText = "while not open do Yield() end";
    gate->mbBlocking = true;
    DlgNodeExchange* const say = AddKindNode<DlgNodeExchange>(dlg, "say", gate);
    DlgNodeExchange::Entry& line = say->mEntries.PushBackDefault();
    line.mType = 1;
    line.mID = 2;
    DlgNodeConditional* const cond = AddKindNode<DlgNodeConditional>(dlg, "cond", say);
    AddKindChild<DlgConditionalCase>(cond->mCases, *cond, "hidden", "inside")->mVisCond.mScriptVisCond =
        "false";
    AddKindChild<DlgConditionalCase>(cond->mCases, *cond, "shown", "inside");
    DlgNodeChoices* const ask = AddKindNode<DlgNodeChoices>(dlg, "ask", cond);
    AddKindChild<DlgChoice>(ask->mChoices, *ask, "stay", "inside")->AddCondition(new DlgConditionInput);
    auto* const soon = new DlgConditionTime;
    soon->mSeconds = 0.5f;
    AddKindChild<DlgChoice>(ask->mChoices, *ask, "leave", "inside")->AddCondition(soon);
    AddKindChild<DlgChoice>(ask->mChoices, *ask, "never", "inside")->mVisCond.mScriptVisCond = "false";
    DlgNodeWait* const hold = AddKindNode<DlgNodeWait>(dlg, "hold", ask);
    hold->AddCondition(new DlgConditionInput);
    AddKindNode<DlgNodeExit>(dlg, "end", hold);
    AddKindNode<DlgNodeNotes>(dlg, "inside", nullptr);
    dlg.RebuildOwnerIndex();
}

} // namespace

// Whatever the arguments, no script function raises a script error, and the runs step and end cleanly
// after the calls. Each input runs in a game of its own: a cache with talk.dlog, the dialog seams, a new
// Dlg manager and a new script state with the callbacks above.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    DlgFuzzGame game;
    auto* const dlg = new Dlg;
    dlg->mName = "talk.dlog";
    BuildPlayedDlg(*dlg);
    game.mCache.AddObject(String("talk.dlog"), dlg, GetMetaClassDescription<Dlg>());
    lua_State* const L = ScriptManager::GetState();
    if (luaL_dostring(L, kDlgCallbacks) != 0)
        FuzzFail(lua_tostring(L, -1));
    const std::string script =
        ScriptCallsOf(data, size, kDlgFunctions, kDlgArguments, kDlgMaxArguments, kDlgMaxCalls);
    if (luaL_loadstring(L, script.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0)
        FuzzFail(lua_tostring(L, -1));
    lua_settop(L, 0);
    for (int i = 0; i < kDlgFrames; ++i) {
        if (i == kDlgFrames / 2 && luaL_dostring(L, "open = true") != 0)
            FuzzFail(lua_tostring(L, -1));
        game.Frame(kDlgFrameSeconds);
    }
    return 0;
}

// Runs with callbacks that stop, restart and clear from inside, waits, references of every kind, and
// finalisers run by an eager collector.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    // DlgSetCallbackNodeBegin('Stop', 'Exchange'); DlgAddCallbackDialogBegin('Again'); DlgRun('talk',
    // 'start'); DlgRunAndWait('talk', 'shown').
    out.push_back({23, 2, 16, 20, 21, 1, 18, 6, 2, 1, 4, 7, 2, 1, 8});
    // DlgAddCallbackDialogEnd('Clear'); DlgSetCallbackNodeEnd('Stop', 'all'); DlgRun('talk.dlog', 'gate');
    // DlgStopAfterNodeCompletes(1, false); DlgGetCurPlaybackController(1).
    out.push_back({22, 1, 17, 24, 2, 16, 19, 6, 2, 2, 5, 11, 2, 29, 32, 16, 1, 29});
    // DlgAddCallbackChoicesAvailable('Pick'); DlgRun('talk', 'ask'); DlgGetChoices(1, true);
    // DlgChoicesGetDisplayProps('talk', 'ask').
    out.push_back({19, 1, 36, 6, 2, 1, 9, 25, 2, 29, 31, 28, 2, 1, 9});
    // DlgRun('talk', 'dlg_id: 99999999999999999999999'); DlgSetExchangeChoreAgentRemap('a', 'b', 'a');
    // DlgWait(DlgRun('talk', 'gate')); DlgGetCurrentNode(0/0); DlgPause(1); DlgResume(1).
    out.push_back({6, 2, 1, 13, 17, 3, 1, 4, 1, 8, 1, 34, 14, 1, 24, 12, 1, 29, 13, 1, 29});
    // DlgSetTrace(setpause 0, setstepmul 100000); DlgSetCallbackNodeBegin('ui.Stop', 'Exchange');
    // DlgAddCallbackDialogBegin(Finalise(run)); DlgRun('talk', 'start'); DlgIsRunning(Finalise(error),
    // Finalise(stop)); DlgRun('talk', 'gate').
    out.push_back({4, 2, 40, 41, 23, 2, 47, 20, 21, 1, 44, 6, 2, 1, 4, 9, 2, 42, 43, 6, 2, 1, 5});
    // DlgSetTrace(setpause 0, setstepmul 100000); DlgSetCallbackNodeEnd('ui:Again', 'all');
    // DlgRun('talk', 'start'); DlgGetCurrentNode(Finalise(yield), Finalise(controller), collectgarbage());
    // DlgStop(1).
    out.push_back({4, 2, 40, 41, 24, 2, 48, 19, 6, 2, 1, 4, 14, 3, 46, 45, 49, 10, 1, 29});
}
