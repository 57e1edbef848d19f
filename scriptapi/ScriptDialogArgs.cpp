// The arguments of the legacy dialog script functions.
#include "scriptapi/ScriptDialogArgs.h"

#include <string>

#include "dialog/DialogManager.h"
#include "script/ScriptManager.h"
#include "script/ScriptThreads.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptApiSupport.h"

// Reads dialog instance ids from scripts, looks up their instances and suspends the running script
// thread until a dialog ends. NaN fails the conversion and leaves the id at 0.
int32_t ScriptArgToDialogID(lua_State* L, int index) {
    int32_t id = 0;
    if (lua_isnumber(L, index))
        ScriptNumberToInt(float(lua_tonumber(L, index)), id);
    return id;
}

DialogInstance* ScriptFindDialogInstance(int32_t id) {
    return DialogManager::Get().GetDialogInstance(id);
}

int ScriptWaitForDialogEnd(lua_State* L, int32_t dialogID, int32_t dlgID, const char* function) {
    ScriptObject* const thread = ScriptManager::GetCurrentThread();
    if (!thread || !ScriptCanSuspend(L)) {
        ScriptFunctionFailed(
            (std::string(function) + ": only a script thread can wait, and not inside a protected call")
                .c_str());
        return 0;
    }
    // Reached only when the yield below can happen; marking the thread earlier would leave it
    // waiting while it still runs.
    ScriptWaitOnDialog(thread, dialogID, dlgID);
    return ScriptYield(L);
}
