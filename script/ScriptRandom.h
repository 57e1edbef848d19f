// math.random and math.randomseed of the script state, drawn from the engine's random generator.
#pragma once

struct lua_State;

// Replaces the two functions of the state's math library (opened before): math.random() gives a fraction
// in [0, 1), math.random(u) an integer from 1 to u, math.random(l, u) one from l to u, each from one
// engine value; math.randomseed(n) seeds the engine's generator.
void InstallScriptRandom(lua_State* L);
