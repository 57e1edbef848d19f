// The arguments of the legacy dialog script functions.
#include "scriptapi/ScriptDialogArgs.h"

#include "dialog/DialogManager.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"

int32_t ScriptArgToDialogID(lua_State* L, int index) {
    int32_t id = 0;
    if (lua_isnumber(L, index))
        ScriptNumberToInt(float(lua_tonumber(L, index)), id);
    return id;
}

DialogInstance* ScriptFindDialogInstance(int32_t id) {
    return DialogManager::Get().GetDialogInstance(id);
}
