// The script functions that run legacy dialogs: running, continuing and waiting for dialogs and solo
// items, steering their branches and choices, stopping them, their ids, and the chore agent remap.
#include <string>

#include "dialog/DialogBranchInstance.h"
#include "dialog/DialogDialogInstance.h"
#include "dialog/DialogInstance.h"
#include "dialog/DialogManager.h"
#include "dialog/DialogResource.h"
#include "foundation/Map.h"
#include "foundation/ScratchBuffer.h"
#include "script/ScriptFunctionList.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptManager.h"
#include "script/ScriptThreads.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptApiSupport.h"
#include "scriptapi/ScriptDialogArgs.h"

namespace {

DialogManager& Manager() {
    return DialogManager::Get();
}

// The instance of argument 1, or the current one when it is nil.
DialogInstance* InstanceOrCurrent(lua_State* L) {
    return lua_isnil(L, 1) ? Manager().GetCurrentInstance()
                           : ScriptFindDialogInstance(ScriptArgToDialogID(L, 1));
}

// DialogRun's work: the resource, the name of a dialog or solo item, the optional branch; the new id or -1.
int32_t RunDialog(lua_State* L) {
    const int count = lua_gettop(L);
    const Handle<DialogResource> resource = ScriptArgToHandle<DialogResource>(L, 1);
    const String name = ScriptArgToText(L, 2);
    const String branch = count >= 3 ? ScriptArgToText(L, 3) : String();
    lua_settop(L, 0);
    return Manager().RunDialog(resource, name, branch);
}

// Lets the calling thread wait until the dialog of the id ends; with -1 it only yields. Outside a script
// thread, or inside a protected call, it is reported and the function returns at once.
int WaitForDialog(lua_State* L, int32_t id, const char* function) {
    // A run that is gone already (a thread woken by what the run displaced may have dropped it) has ended:
    // a wait on it would never be woken.
    const bool running = id != kNoDialog && ScriptFindDialogInstance(id);
    return ScriptWaitForDialogEnd(L, running ? id : kNoDialog, kNoDialog, function);
}

// DialogRun(resource, name [, branch]): the new instance's id, -1 when the resource cannot be had or the
// name is neither (or both) a dialog and a solo item of it. A dialog starts, and becomes current, at the
// next update; a solo item starts then too.
int luaDialogRun(lua_State* L) {
    lua_checkstack(L, 2);
    const int32_t id = RunDialog(L);
    lua_pushinteger(L, id);
    return lua_gettop(L);
}

// DialogRunAndWait(resource, name [, branch]): runs as DialogRun, then the thread waits for the run's end
// (a failed run only yields the thread). Before the engine has started nothing waits.
int luaDialogRunAndWait(lua_State* L) {
    lua_checkstack(L, 2);
    const int32_t id = RunDialog(L);
    if (!FastTempBuffer::IsAllocated())
        return 0;
    return WaitForDialog(L, id, "DialogRunAndWait");
}

// DialogContinue(id, dialog [, branch]): the running instance plays that dialog from the next update
// (false for an id that is not running; true without change when it is the current instance already
// playing it).
bool ContinueDialog(lua_State* L, int32_t& id) {
    const int count = lua_gettop(L);
    id = ScriptArgToDialogID(L, 1);
    const String dialog = ScriptArgToText(L, 2);
    const String branch = count >= 3 ? ScriptArgToText(L, 3) : String();
    lua_settop(L, 0);
    return Manager().ContinueDialog(id, dialog, branch);
}

int luaDialogContinue(lua_State* L) {
    lua_checkstack(L, 2);
    int32_t id = kNoDialog;
    lua_pushboolean(L, ContinueDialog(L, id));
    return lua_gettop(L);
}

// DialogContinueAndWait(id, dialog [, branch]): continues as DialogContinue and, when that took, waits for
// the instance's end.
int luaDialogContinueAndWait(lua_State* L) {
    lua_checkstack(L, 2);
    int32_t id = kNoDialog;
    if (!ContinueDialog(L, id))
        return 0;
    return WaitForDialog(L, id, "DialogContinueAndWait");
}

// DialogWait(id): waits for the end of the instance of the id; returns at once when there is none.
int luaDialogWait(lua_State* L) {
    lua_checkstack(L, 2);
    const int32_t id = ScriptArgToDialogID(L, 1);
    lua_settop(L, 0);
    if (!ScriptFindDialogInstance(id))
        return 0;
    return WaitForDialog(L, id, "DialogWait");
}

// DialogStop(id): true when a running instance was stopped or one waiting to start was dropped.
int luaDialogStop(lua_State* L) {
    lua_checkstack(L, 2);
    const int32_t id = ScriptArgToDialogID(L, 1);
    return ScriptReturnBool(L, Manager().StopDialog(id));
}

int luaDialogStopAll(lua_State* L) {
    Manager().StopAll();
    return ScriptReturnNothing(L);
}

// DialogIsRunning([id]): whether the instance of the id is known (running or waiting to start); without an
// id, whether any is.
int luaDialogIsRunning(lua_State* L) {
    lua_checkstack(L, 2);
    const bool any = lua_gettop(L) < 1;
    const int32_t id = ScriptArgToDialogID(L, 1);
    return ScriptReturnBool(L, any ? Manager().IsAnyDialogActive() : ScriptFindDialogInstance(id) != nullptr);
}

// DialogGetCurrentID(): the current dialog's id; nil when there is none.
int luaDialogGetCurrentID(lua_State* L) {
    lua_checkstack(L, 2);
    lua_settop(L, 0);
    const int32_t id = Manager().GetCurrentID();
    if (id == kNoDialog)
        lua_pushnil(L);
    else
        lua_pushinteger(L, id);
    return lua_gettop(L);
}

// DialogLineIsRunning(): with a current dialog, whether it plays an item or any solo item plays; without
// one, whether any dialog is known.
int luaDialogLineIsRunning(lua_State* L) {
    lua_checkstack(L, 2);
    DialogManager& manager = Manager();
    const DialogInstance* const current = manager.GetCurrentInstance();
    const bool running = current ? current->GetCurrentItemInstance() || manager.CountSoloItemInstances() > 0
                                 : manager.IsAnyDialogActive();
    return ScriptReturnBool(L, running);
}

// DialogIsSoloItemRunning(id): whether the instance plays a solo item or waits to start one.
int luaDialogIsSoloItemRunning(lua_State* L) {
    lua_checkstack(L, 2);
    const int32_t id = ScriptArgToDialogID(L, 1);
    const DialogInstance* const instance = ScriptFindDialogInstance(id);
    return ScriptReturnBool(L, instance && (instance->PlaysSoloItem() || Manager().IsPending(id)));
}

// DialogAdvanceCurrentLine([id]): the current line of the running instance of the id (of every running
// instance with -1 or none) ends at its next update.
int luaDialogAdvanceCurrentLine(lua_State* L) {
    lua_checkstack(L, 2);
    const int32_t id = lua_gettop(L) >= 1 ? ScriptArgToDialogID(L, 1) : kNoDialog;
    lua_settop(L, 0);
    if (id == kNoDialog)
        Manager().AdvanceAllLines();
    else
        Manager().AdvanceLine(id);
    return 0;
}

// DialogSetBranch(id or nil, dialog, branch): the instance's (the current one's) dialog continues from
// that branch; the dialog does not become active.
int luaDialogSetBranch(lua_State* L) {
    lua_checkstack(L, 2);
    DialogInstance* const instance = InstanceOrCurrent(L);
    const String dialog = ScriptArgToText(L, 2);
    const String branch = ScriptArgToText(L, 3);
    lua_settop(L, 0);
    if (instance)
        instance->SetActiveBranch(dialog, branch);
    return 0;
}

// DialogJumpToBranch(id or nil, branch): the active dialog's branch jumps to that branch once its item
// (if any) ends; false without an instance, a dialog, a branch or a name.
int luaDialogJumpToBranch(lua_State* L) {
    lua_checkstack(L, 2);
    DialogInstance* const instance = InstanceOrCurrent(L);
    const String branchName = ScriptArgToText(L, 2);
    lua_settop(L, 0);
    DialogDialogInstance* const dialog = instance ? instance->GetActiveDialogInstance() : nullptr;
    DialogBranchInstance* const branch = dialog ? dialog->GetCurrentBranchInstance() : nullptr;
    if (!branch || branchName.empty())
        return ScriptReturnBool(L, false);
    branch->RequestJump(branchName);
    return ScriptReturnBool(L, true);
}

// DialogSelectChoice(id, n): plays the n-th choice (from 1); false when n is not one of them, or when the
// playing item refuses (the selection comes from that item's own call).
int luaDialogSelectChoice(lua_State* L) {
    lua_checkstack(L, 2);
    DialogInstance* const instance = ScriptFindDialogInstance(ScriptArgToDialogID(L, 1));
    const int32_t choice = ScriptArgToDialogID(L, 2);
    lua_settop(L, 0);
    if (!instance || choice < 1 || choice > instance->GetNumChoices())
        return ScriptReturnBool(L, false);
    return ScriptReturnBool(L, instance->SelectChoice(choice - 1));
}

// DialogClearRuntimeState(): what the dialogs remember between runs is forgotten.
int luaDialogClearRuntimeState(lua_State* L) {
    Manager().ClearRuntimeState();
    return ScriptReturnNothing(L);
}

// DialogSanityCheck(): nothing to check.
int luaDialogSanityCheck(lua_State* L) {
    return ScriptReturnNothing(L);
}

// DialogSetChoreAgentRemap(from, to, ...): the rows named `from` in exchange chores play on `to`; an odd
// count or none removes every remapping.
int luaDialogSetChoreAgentRemap(lua_State* L) {
    lua_checkstack(L, 2);
    const int count = lua_gettop(L);
    Map<String, String> remap;
    if (count >= 2 && count % 2 == 0)
        for (int i = 1; i < count; i += 2)
            remap[ScriptArgToText(L, i)] = ScriptArgToText(L, i + 1);
    lua_settop(L, 0);
    Manager().SetChoreAgentRemap(remap);
    return 0;
}

} // namespace

CV_SCRIPT_FUNCTION(Dialogs, DialogRun, &luaDialogRun);
CV_SCRIPT_FUNCTION(Dialogs, DialogRunAndWait, &luaDialogRunAndWait);
CV_SCRIPT_FUNCTION(Dialogs, DialogContinue, &luaDialogContinue);
CV_SCRIPT_FUNCTION(Dialogs, DialogContinueAndWait, &luaDialogContinueAndWait);
CV_SCRIPT_FUNCTION(Dialogs, DialogWait, &luaDialogWait);
CV_SCRIPT_FUNCTION(Dialogs, DialogStop, &luaDialogStop);
CV_SCRIPT_FUNCTION(Dialogs, DialogStopAll, &luaDialogStopAll);
CV_SCRIPT_FUNCTION(Dialogs, DialogIsRunning, &luaDialogIsRunning);
CV_SCRIPT_FUNCTION(Dialogs, DialogGetCurrentID, &luaDialogGetCurrentID);
CV_SCRIPT_FUNCTION(Dialogs, DialogLineIsRunning, &luaDialogLineIsRunning);
CV_SCRIPT_FUNCTION(Dialogs, DialogIsSoloItemRunning, &luaDialogIsSoloItemRunning);
CV_SCRIPT_FUNCTION(Dialogs, DialogAdvanceCurrentLine, &luaDialogAdvanceCurrentLine);
CV_SCRIPT_FUNCTION(Dialogs, DialogSetBranch, &luaDialogSetBranch);
CV_SCRIPT_FUNCTION(Dialogs, DialogJumpToBranch, &luaDialogJumpToBranch);
CV_SCRIPT_FUNCTION(Dialogs, DialogSelectChoice, &luaDialogSelectChoice);
CV_SCRIPT_FUNCTION(Dialogs, DialogClearRuntimeState, &luaDialogClearRuntimeState);
CV_SCRIPT_FUNCTION(Dialogs, DialogSanityCheck, &luaDialogSanityCheck);
CV_SCRIPT_FUNCTION(Dialogs, DialogSetChoreAgentRemap, &luaDialogSetChoreAgentRemap);
