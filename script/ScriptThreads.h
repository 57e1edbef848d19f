// What script functions use to make the running script thread wait: a waiting function calls one of
// the sleeps or waits for the current thread (ScriptManager::GetCurrentThread), then returns
// ScriptYield of its state. "Sleep", "Yield" and the functions whose names end in AndWait work so.
#pragma once
#include <cstdint>
#include <string_view>

struct lua_State;
class PlaybackController;
class ScriptObject;

// Yields the calling coroutine with no results; a script function returns what this returns.
int ScriptYield(lua_State* L);
// Sleeps, then waits until the controller ends; the thread holds one count on the controller meanwhile.
void ScriptWaitOnController(ScriptObject* thread, PlaybackController* controller);
// Sleeps, then waits until a dialog ends: the legacy dialog instance of dialogID, or the Dlg instance
// of dlgID when dialogID is -1. Both -1: nothing at all happens (the thread does not sleep). A dialog
// that does not run leaves the thread asleep until it is woken another way or killed.
void ScriptWaitOnDialog(ScriptObject* thread, int32_t dialogID, int32_t dlgID);
// A dialog about to go without its end callbacks (its manager reset by closing the scenes or loading a
// saved game): the threads waiting for it (ids as for ScriptWaitOnDialog) leave its callback list now and
// go on at the next thread pass as at its end. Nothing of theirs runs inside this call.
void ScriptWakeDialogWaiters(int32_t dialogID, int32_t dlgID);
// A failing script function's report (level 0, "ScriptError"); only while a script thread runs.
void ScriptReportError(std::string_view text = {});
