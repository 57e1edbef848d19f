// What the legacy dialog script functions share: the instance id argument, and the instance an id names;
// and the wait for a dialog's end that both dialog systems' waiting functions use.
#pragma once
#include <cstdint>

struct lua_State;
class DialogInstance;

// The id of no legacy dialog instance.
inline constexpr int32_t kNoDialog = -1;

// An instance id: the number truncated toward zero; 0 (no instance) for anything else.
int32_t ScriptArgToDialogID(lua_State* L, int index);
// The instance the id names, running, queued or pending; null when none.
DialogInstance* ScriptFindDialogInstance(int32_t id);

// The end of a waiting function: the running script thread waits until the legacy dialog instance of
// dialogID, or the Dlg instance of dlgID when dialogID is -1, ends (both -1: the thread only yields), and
// the function returns what this answers. Callers pass -1 for an instance that no longer runs, whose end
// would never come. From where the thread cannot pause (no script thread, a protected call inside it) the
// wait is reported under the function's name and the call returns at once with no results.
int ScriptWaitForDialogEnd(lua_State* L, int32_t dialogID, int32_t dlgID, const char* function);
