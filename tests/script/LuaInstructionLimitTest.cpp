// The interpreter stops a run of more than 5,000,000 instructions without a call or a return.
#include "tests/script/LuaTestState.h"

#include "script/lua/Lua.h"

#include <gtest/gtest.h>

using cvtest::LuaTestState;

namespace {

int CountCalls(lua_State* L) {
    lua_pushnumber(L, lua_tonumber(L, 1) + 1);
    return 1;
}

// "for i = 1, n do end" runs 3 loads, the loop's preparation, n + 1 loop steps and the return.
std::string EmptyLoop(int steps) {
    return "for i = 1, " + std::to_string(steps) + " do end";
}

} // namespace

// The limit is exact: the 5,000,001st instruction since the last reset fails, the 5,000,000th runs.
TEST(LuaInstructionLimit, StopsAtTheLimit) {
    LuaTestState lua;
    EXPECT_TRUE(lua.Run(EmptyLoop(5000000 - 6)).ok);
    const cvtest::LuaRun over = lua.Run(EmptyLoop(5000000 - 5), "@runaway.lua");
    EXPECT_FALSE(over.ok);
    EXPECT_EQ(over.text, "runaway.lua:1: Infinite Loop Detected");
}

// A runaway loop is an ordinary runtime error: the engine's protected call gets it, the state
// stays usable and the next call from the engine starts counting afresh.
TEST(LuaInstructionLimit, RunawayLoopFailsAndTheNextRunWorks) {
    LuaTestState lua;
    const cvtest::LuaRun endless = lua.Run("local n = 0\nwhile true do n = n + 1 end", "=endless");
    EXPECT_FALSE(endless.ok);
    EXPECT_EQ(endless.text, "endless:2: Infinite Loop Detected");

    const cvtest::LuaRun next = lua.Run("local n = 0 for i = 1, 1000 do n = n + i end return n");
    EXPECT_TRUE(next.ok);
    EXPECT_EQ(next.text, "500500");
}

// A coroutine resumed by the engine ends with the error.
TEST(LuaInstructionLimit, CoroutineResumedByTheEngine) {
    LuaTestState lua;
    lua_State* thread = lua_newthread(lua.L());
    const char code[] = "repeat until false";
    ASSERT_EQ(luaL_loadbuffer(thread, code, sizeof(code) - 1, "=co"), 0);
    EXPECT_EQ(lua_resume(thread, 0), LUA_ERRRUN);
    EXPECT_STREQ(lua_tostring(thread, -1), "co:1: Infinite Loop Detected");
}

// pcall and coroutine.resume inside a script return the error, but the count is the
// interpreter's: the calling Lua function goes on from the exhausted count and stops at its next
// instruction, so a runaway loop always reaches the engine's call.
TEST(LuaInstructionLimit, ScriptsCannotSwallowIt) {
    struct Case {
        const char* code;
        const char* message;
    };
    const Case cases[] = {
        {"local ok = pcall(function() while true do end end)\nreturn ok", "s:2: Infinite Loop Detected"},
        {"local co = coroutine.create(function() while true do end end)\n"
         "local ok = coroutine.resume(co)\nreturn ok",
         "s:3: Infinite Loop Detected"},
    };
    LuaTestState lua;
    for (const Case& c : cases) {
        const cvtest::LuaRun run = lua.Run(c.code, "=s");
        EXPECT_FALSE(run.ok) << c.code;
        EXPECT_EQ(run.text, c.message);
    }
}

// Which long runs complete and which trip: calls and returns into Lua functions restart the
// count, calls of C functions do not, and a C function that calls Lua restarts the one global
// counter, so the calling loop goes on from the nested run's count rather than its own.
TEST(LuaInstructionLimit, CallsAndReturns) {
    struct Case {
        const char* what;
        const char* code;
        bool completes;
    };
    const Case cases[] = {
        {"Lua call in the body", "local function f() end for i = 1, 2000000 do f() end", true},
        {"tail calls", "local function f(n) if n > 0 then return f(n - 1) end end f(2000000)", true},
        {"C call in the body", "for i = 1, 2000000 do math.abs(i) end", false},
        {"engine function in the body", "local n = 0 for i = 1, 2000000 do n = count(n) end", false},
        {"two long stretches", "for i = 1, 3000000 do end for i = 1, 3000000 do end", false},
        {"two long stretches around a nested run",
         "local function g() end for i = 1, 3000000 do end pcall(g) for i = 1, 3000000 do end", true},
        {"loop under the limit", "local n = 0 for i = 1, 1000000 do n = n + 1 end", true},
        // A return restarts the count too, rather than going on from the callee's.
        {"long callee, then a long stretch after its return",
         "local function f() for i = 1, 3000000 do end end f() for i = 1, 3000000 do end", true},
        // The caller does not get its own count back after a call: it starts again from 0.
        {"long stretch, a short call, another long stretch",
         "local function f() end for i = 1, 3000000 do end f() for i = 1, 3000000 do end", true},
        // The counter is not the coroutine's: the resuming loop goes on from the count at the yield.
        {"long stretch of a coroutine before it yields",
         "local co = coroutine.create(function() for i = 1, 3000000 do end coroutine.yield() end) "
         "coroutine.resume(co) for i = 1, 3000000 do end",
         false},
    };
    LuaTestState lua;
    lua_register(lua.L(), "count", &CountCalls);
    for (const Case& c : cases) {
        const cvtest::LuaRun run = lua.Run(c.code, "=case");
        EXPECT_EQ(run.ok, c.completes) << c.what << ": " << run.text;
        if (!c.completes) {
            EXPECT_EQ(run.text, "case:1: Infinite Loop Detected") << c.what;
        }
    }
}
