// The engine's Lua runtime for engine code: the API, the auxiliary library and the standard libraries.
#pragma once

// Lua is compiled as C++ (script errors unwind engine frames), so its headers are included as
// they are: never through lua.hpp, whose C linkage would not link.
#include "lua.h"
#include "lauxlib.h"
#include "lualib.h"
