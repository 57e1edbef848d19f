// The playback-controller argument and result of script functions: a controller's script object (or a
// resource object of a controller entry) in, the controller's script object out.
#pragma once
#include "foundation/Ptr.h"

struct lua_State;
class PlaybackController;

// The controller the argument at `index` stands for, counted for the call. nil gives none quietly; a value
// that carries no script object is reported on "ScriptError"; a resource object of a controller entry
// gives the entry's controller (loaded on demand), one of another type is reported; any other script
// object gives none quietly.
Ptr<PlaybackController> ScriptArgToController(lua_State* L, int index);
// Pushes the controller's script object (the same object every time), nil for null; answers its index.
int ScriptPushController(lua_State* L, PlaybackController* controller);
// The priority at `index` as scripts give it: the number truncated toward zero; `absent` when the
// argument is missing, neither a number nor a string holding one, or NaN (none of them reported).
int32_t ScriptArgToPriority(lua_State* L, int index, int32_t absent);
// The end of a waiting function: the running script thread waits until the controller ends or is killed,
// and the function returns what this answers. From where the thread cannot pause (no script thread, a
// protected call inside it) the wait is reported under the function's name and the call returns at once.
int ScriptWaitForController(lua_State* L, PlaybackController* controller, const char* function);
