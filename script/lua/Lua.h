// The engine's Lua runtime for engine code: the API, the auxiliary library and the standard libraries.
#pragma once

// Lua is compiled as C++ (script errors unwind engine frames), so its headers are included as
// they are: never through lua.hpp, whose C linkage would not link.
//
// What the engine's runtime adds to Lua 5.1 (patches/ beside this file):
// - luaL_setloadfilehook (lauxlib.h): the script host's loader takes over luaL_loadfile, and with
//   it loadfile, dofile and require; until one is installed, plain files are read.
// - LUAI_MAXINSTRUCTIONS (luaconf.h): a run of more than that many instructions without a call or
//   a return fails with "Infinite Loop Detected"; nothing to install.
// - lua_Number is float; precompiled chunks have 4-byte lengths and load in both byte orders.
// - Numbers convert to integers rounded to the nearest, ties to even; NaN and values outside the
//   32-bit range give -2^31 (lua_tointeger, table keys).
// - lua_isyieldable (lua.h): whether lua_yield may be called now, asked before acting on a pause.
// - lua_fixstring and lua_pushfixedstring (lua.h): a string kept for the life of the state, pushed
//   by its handle without hashing and interning its text again (the engine's keys and names).
// - lua_rawgetfixeduserdata, lua_rawtolstring and lua_rawgetfixedcfunction (lua.h): raw reads that
//   push and convert nothing, of the full userdata (and its metatable) a table holds under a fixed
//   string, of a string's text, and of the C function under two fixed strings (a library's function).
// - lua_rawgetfixeduserdataref, lua_rawgetithread and lua_rawtoscalar (lua.h): the same read of a
//   userdata that also tells whether its metatable is the table a registry number holds, the
//   coroutine a table holds under a number, and a value's type with its number or boolean, in one
//   call each.
// - lua_setstringtag and lua_rawtotaggedstring (lua.h): a byte of the engine's in each string (0 for
//   a new one), read with the string's text; the engine names where it keeps a key's hash with it.
// - lua_rawtowrite (lua.h): the three arguments of a __newindex handler read as the three reads
//   above read them (the first's userdata and metatable, the second's text and tag, the third's type
//   and number), in one call.
// - lua_pushthreadof and lua_resumeslot (lua.h): a coroutine pushed on another state's stack, and
//   one resume of a script thread's suspended coroutine as coroutine.resume does it, in one call
//   (the coroutine read from its globals slot and held on the stack while it runs; nothing is done
//   where the library's resume is not what the names reach, or the coroutine is not suspended).
// - A C++ exception thrown below a C function is a runtime error whose message is its text.
// The allocator is the one given to lua_newstate, as in any Lua.
#include "lua.h"
#include "lauxlib.h"
#include "lualib.h"
