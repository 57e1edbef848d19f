// The script state's random functions over the engine's generator.
#include "script/ScriptRandom.h"

#include "foundation/EngineRandom.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"

#include <cmath>

namespace {

// One engine value as a fraction in [0, 1): the largest value folds to 0, so 1 is never reached. Drawn in
// double so that a script number cannot round it up to 1.
double NextFraction() {
    return double(EngineRandom() % kEngineRandomMax) / double(kEngineRandomMax);
}

// The language's own rules for the arguments, errors included.
int luaMathRandom(lua_State* L) {
    const double r = NextFraction();
    switch (lua_gettop(L)) {
    case 0:
        lua_pushnumber(L, lua_Number(r));
        break;
    case 1: {
        const int u = luaL_checkint(L, 1);
        luaL_argcheck(L, 1 <= u, 1, "interval is empty");
        lua_pushnumber(L, lua_Number(std::floor(r * u) + 1));
        break;
    }
    case 2: {
        const int l = luaL_checkint(L, 1);
        const int u = luaL_checkint(L, 2);
        luaL_argcheck(L, l <= u, 2, "interval is empty");
        lua_pushnumber(L, lua_Number(std::floor(r * (double(u) - l + 1)) + l));
        break;
    }
    default:
        return luaL_error(L, "wrong number of arguments");
    }
    return 1;
}

int luaMathRandomSeed(lua_State* L) {
    int32_t seed = 0;
    ScriptNumberToInt(float(luaL_checknumber(L, 1)), seed);
    EngineSeedRandom(uint32_t(seed));
    return 0;
}

} // namespace

void InstallScriptRandom(lua_State* L) {
    lua_getglobal(L, "math");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_pushcfunction(L, &luaMathRandom);
    lua_setfield(L, -2, "random");
    lua_pushcfunction(L, &luaMathRandomSeed);
    lua_setfield(L, -2, "randomseed");
    lua_pop(L, 1);
}
