// The script functions that run Dlg dialogs: starting an instance at a node or a child entry's chain,
// waiting for it, stopping, pausing and resuming it, what it plays now, the switches of the Dlg system and
// the agent remap of exchange chores.

#include "dialog/DialogSystemChoice.h"
#include "dialog/Dlg.h"
#include "dialog/DlgChoreInstances.h"
#include "dialog/DlgContext.h"
#include "dialog/DlgInstance.h"
#include "dialog/DlgLinearNodes.h"
#include "dialog/DlgManager.h"
#include "dialog/DlgNode.h"
#include "dialog/DlgNodeExchange.h"
#include "dialog/DlgNodeInstance.h"
#include "foundation/Map.h"
#include "foundation/ScratchBuffer.h"
#include "foundation/String.h"
#include "script/ScriptFunctionList.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptApiSupport.h"
#include "scriptapi/ScriptControllerArg.h"
#include "scriptapi/ScriptDialogArgs.h"
#include "scriptapi/ScriptDlgArgs.h"

namespace {

constexpr int32_t kNoInstance = -1;

// DlgRun's work: the Dlg (1) and the node reference (2), the stack emptied; the new instance's id, or -1.
// A node starts a run there; a child entry starts one at the first node of its chain when it is visible.
// The dialog-begin callbacks and the run's first update happen before this answers.
int32_t StartDlg(lua_State* L) {
    const Handle<Dlg> dlg = ScriptArgToDlg(L, 1);
    DlgNode* node = nullptr;
    DlgChild* child = nullptr;
    ScriptArgToDlgNode(L, 2, dlg, node, child);
    lua_settop(L, 0);
    DlgManager* const manager = ScriptDlgManager();
    if (!manager)
        return kNoInstance;
    if (node)
        return manager->RunDlg(ScriptNewDlgContext(dlg, eDlgMode_Run), node->mDlgObjID, true);
    if (child && !dlg.IsEmpty()) {
        const Dlg* const resource = dlg.GetObject();
        const DlgObjID owner = resource ? resource->GetOwnerNodeID(child->mDlgObjID) : DlgObjID::Null();
        return manager->RunDlgFromChild(ScriptNewDlgContext(dlg, eDlgMode_Run), child->mDlgObjID, owner,
                                        true);
    }
    return kNoInstance;
}

// Lets the calling thread wait until the instance ends (woken by its end callbacks); with -1 it only
// yields. Outside a script thread, or inside a protected call, it is reported and the call returns at
// once. Before the engine has started nothing waits.
int WaitForDlg(lua_State* L, int32_t id, const char* function) {
    if (!FastTempBuffer::IsAllocated())
        return 0;
    // An instance that already ended (its first update may finish it) would never wake the thread.
    const bool running = id != kNoInstance && ScriptFindDlgInstance(id);
    return ScriptWaitForDialogEnd(L, kNoInstance, running ? id : kNoInstance, function);
}

// The notify argument of the stop functions: true unless exactly two arguments are given and the second
// is false or nil.
bool ArgToNotify(lua_State* L) {
    return lua_gettop(L) == 2 ? lua_toboolean(L, 2) != 0 : true;
}

// The node instance an instance plays now: its current node instance's leaf (the element a sequence
// plays, a jump's target run); null when the instance is not running or plays nothing.
Ptr<DlgNodeInstance> ActiveLeaf(lua_State* L) {
    const int32_t id = ScriptArgToDlgInstanceID(L, 1);
    lua_settop(L, 0);
    const Ptr<DlgInstance> instance = ScriptFindDlgInstance(id);
    if (!instance)
        return nullptr;
    const Ptr<DlgNodeInstance> current = instance->GetCurrentNodeInstance();
    return current ? current->GetLeafInstance() : nullptr;
}

// ---- the switches ----

// DlgEnable20System(): the Dlg graph becomes the dialog system (once; the language set-up runs again for
// it). It makes no Dlg manager: that is a start-up step.
int luaDlgEnable20System(lua_State* L) {
    lua_settop(L, 0);
    SetDlg20SystemEnabled(true);
    return 0;
}

int luaDlgIs20SystemEnabled(lua_State* L) {
    return ScriptReturnBool(L, IsDlg20SystemEnabled());
}

// DlgSetBehaviorAllowEndlessLangAliasChain(): language lookups follow an alias chain to its end. Nothing
// clears it again.
int luaDlgSetBehaviorAllowEndlessLangAliasChain(lua_State* L) {
    lua_settop(L, 0);
    if (DlgManager* const manager = ScriptDlgManager())
        manager->SetBehaviorFlags(kDlgBehavior_AllowEndlessLangAliasChain);
    return 0;
}

// DlgSetScriptNodeBlockingDefault(blocking): script nodes made from now on start blocking or not.
int luaDlgSetScriptNodeBlockingDefault(lua_State* L) {
    const bool blocking = lua_toboolean(L, 1) != 0;
    lua_settop(L, 0);
    DlgNodeScript::SetBlockingDefault(blocking);
    return 0;
}

// DlgSetTrace(...): there is no trace to switch.
int luaDlgSetTrace(lua_State* L) {
    return ScriptReturnNothing(L);
}

// DlgClearRuntimeState(): "all_dlg_state.prop" is emptied: execution counts and dies-off marks start again.
int luaDlgClearRuntimeState(lua_State* L) {
    lua_settop(L, 0);
    if (ScriptDlgManager())
        DlgManager::ClearRuntimeState();
    return 0;
}

// ---- running and waiting ----

// DlgRun(dlg, node): the new instance's id, -1 when nothing started.
int luaDlgRun(lua_State* L) {
    lua_checkstack(L, 2);
    const int32_t id = StartDlg(L);
    lua_pushinteger(L, id);
    return 1;
}

// DlgRunAndWait(dlg, node): starts as DlgRun, then the thread waits for the instance's end (a run that
// did not start only yields the thread).
int luaDlgRunAndWait(lua_State* L) {
    lua_checkstack(L, 2);
    const int32_t id = StartDlg(L);
    return WaitForDlg(L, id, "DlgRunAndWait");
}

// DlgWait(id): waits for the end of the running instance; returns at once when none runs under the id.
int luaDlgWait(lua_State* L) {
    lua_checkstack(L, 2);
    const int32_t id = ScriptArgToDlgInstanceID(L, 1);
    lua_settop(L, 0);
    if (!ScriptFindDlgInstance(id))
        return 0;
    return WaitForDlg(L, id, "DlgWait");
}

int luaDlgIsRunning(lua_State* L) {
    const int32_t id = ScriptArgToDlgInstanceID(L, 1);
    return ScriptReturnBool(L, ScriptFindDlgInstance(id) != nullptr);
}

// DlgStop(id [, notify]): the instance stops and goes at once; with notify (the default) its end callbacks
// run, which wake the threads waiting on it. Inside the manager's update the stop waits for its end.
int luaDlgStop(lua_State* L) {
    const int32_t id = ScriptArgToDlgInstanceID(L, 1);
    const bool notify = ArgToNotify(L);
    lua_settop(L, 0);
    if (DlgManager* const manager = ScriptDlgManager())
        manager->StopInstance(id, true, notify);
    return 0;
}

// DlgStopAfterNodeCompletes(id [, notify]): the instance ends once its current node has completed. Its
// end then runs its end callbacks like every end of a run, so a waiting thread is always woken: the
// notify argument is read but cannot keep them from running.
int luaDlgStopAfterNodeCompletes(lua_State* L) {
    const int32_t id = ScriptArgToDlgInstanceID(L, 1);
    ArgToNotify(L);
    lua_settop(L, 0);
    if (DlgManager* const manager = ScriptDlgManager())
        manager->StopAfterNode(id);
    return 0;
}

int luaDlgPause(lua_State* L) {
    const int32_t id = ScriptArgToDlgInstanceID(L, 1);
    lua_settop(L, 0);
    if (DlgManager* const manager = ScriptDlgManager())
        manager->PauseInstance(id);
    return 0;
}

int luaDlgResume(lua_State* L) {
    const int32_t id = ScriptArgToDlgInstanceID(L, 1);
    lua_settop(L, 0);
    if (DlgManager* const manager = ScriptDlgManager())
        manager->ResumeInstance(id);
    return 0;
}

// ---- what an instance plays ----

// DlgGetCurrentNode(id): the node reference string of the node the instance plays; nil when none.
int luaDlgGetCurrentNode(lua_State* L) {
    lua_checkstack(L, 2);
    const Ptr<DlgNodeInstance> leaf = ActiveLeaf(L);
    const DlgNode* const node = leaf ? leaf->GetNode() : nullptr;
    if (!node || node->mDlgObjID.IsNull())
        return ScriptReturnNil(L);
    ScriptPushDlgNodeRef(L, node->mDlgObjID);
    return 1;
}

// DlgGetCurrentDialog(id): the script object of the Dlg the instance plays in (after a jump into another
// Dlg, that one); nil when none.
int luaDlgGetCurrentDialog(lua_State* L) {
    lua_checkstack(L, 2);
    const Ptr<DlgNodeInstance> leaf = ActiveLeaf(L);
    if (!leaf)
        return ScriptReturnNil(L);
    ScriptPushDlgObject(L, leaf->GetDlg());
    return 1;
}

// DlgGetCurPlaybackController(id): the controller of the chore a chore or exchange node plays now; nil
// for every other node and when nothing plays.
int luaDlgGetCurPlaybackController(lua_State* L) {
    lua_checkstack(L, 2);
    const Ptr<DlgNodeInstance> leaf = ActiveLeaf(L);
    const auto* const player = dynamic_cast<const DlgNodeInstanceChorePlayer*>(leaf.get());
    PlaybackController* const controller = player ? player->GetController() : nullptr;
    if (!controller)
        return ScriptReturnNil(L);
    ScriptPushController(L, controller);
    return 1;
}

// ---- the exchange chore agent remap ----

// DlgSetExchangeChoreAgentRemap(from, to, ...): replaces the whole remap by the pairs given, a later pair
// of the same name (letter case counts) replacing an earlier one; an odd count, or fewer than two
// arguments, empties it.
int luaDlgSetExchangeChoreAgentRemap(lua_State* L) {
    const int count = lua_gettop(L);
    Map<String, String> remap;
    if (count > 1 && count % 2 == 0)
        for (int i = 1; i < count; i += 2)
            remap[ScriptArgToText(L, i)] = ScriptArgToText(L, i + 1);
    lua_settop(L, 0);
    SetExchangeChoreAgentRemap(remap);
    return 0;
}

int luaDlgClearExchangeChoreAgentRemap(lua_State* L) {
    lua_settop(L, 0);
    ClearExchangeChoreAgentRemap();
    return 0;
}

} // namespace

CV_SCRIPT_FUNCTION(Dlg, DlgEnable20System, &luaDlgEnable20System);
CV_SCRIPT_FUNCTION(Dlg, DlgIs20SystemEnabled, &luaDlgIs20SystemEnabled);
CV_SCRIPT_FUNCTION(Dlg, DlgSetBehaviorAllowEndlessLangAliasChain,
                   &luaDlgSetBehaviorAllowEndlessLangAliasChain);
CV_SCRIPT_FUNCTION(Dlg, DlgSetScriptNodeBlockingDefault, &luaDlgSetScriptNodeBlockingDefault);
CV_SCRIPT_FUNCTION(Dlg, DlgSetTrace, &luaDlgSetTrace);
CV_SCRIPT_FUNCTION(Dlg, DlgClearRuntimeState, &luaDlgClearRuntimeState);
CV_SCRIPT_FUNCTION(Dlg, DlgRun, &luaDlgRun);
CV_SCRIPT_FUNCTION(Dlg, DlgRunAndWait, &luaDlgRunAndWait);
CV_SCRIPT_FUNCTION(Dlg, DlgWait, &luaDlgWait);
CV_SCRIPT_FUNCTION(Dlg, DlgIsRunning, &luaDlgIsRunning);
CV_SCRIPT_FUNCTION(Dlg, DlgStop, &luaDlgStop);
CV_SCRIPT_FUNCTION(Dlg, DlgStopAfterNodeCompletes, &luaDlgStopAfterNodeCompletes);
CV_SCRIPT_FUNCTION(Dlg, DlgPause, &luaDlgPause);
CV_SCRIPT_FUNCTION(Dlg, DlgResume, &luaDlgResume);
CV_SCRIPT_FUNCTION(Dlg, DlgGetCurrentNode, &luaDlgGetCurrentNode);
CV_SCRIPT_FUNCTION(Dlg, DlgGetCurrentDialog, &luaDlgGetCurrentDialog);
CV_SCRIPT_FUNCTION(Dlg, DlgGetCurPlaybackController, &luaDlgGetCurPlaybackController);
CV_SCRIPT_FUNCTION(Dlg, DlgSetExchangeChoreAgentRemap, &luaDlgSetExchangeChoreAgentRemap);
CV_SCRIPT_FUNCTION(Dlg, DlgClearExchangeChoreAgentRemap, &luaDlgClearExchangeChoreAgentRemap);
