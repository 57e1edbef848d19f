// What the legacy dialog script functions share: the instance id argument, and the instance an id names.
#pragma once
#include <cstdint>

struct lua_State;
class DialogInstance;

// An instance id: the number truncated toward zero; 0 (no instance) for anything else.
int32_t ScriptArgToDialogID(lua_State* L, int index);
// The instance the id names, running, queued or pending; null when none.
DialogInstance* ScriptFindDialogInstance(int32_t id);
