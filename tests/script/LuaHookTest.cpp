// Line and count hooks see the instructions they saw before the interpreter's runaway-loop counter
// took over their per-instruction test: from the instruction after the one that set them, on the
// thread they were set on, whatever ran in between (a metamethod, a protected call, a coroutine).
#include "tests/script/LuaTestState.h"

#include "script/lua/Lua.h"

#include <gtest/gtest.h>

using cvtest::LuaTestState;

namespace {

// A count hook that counts its calls in the global "hooked" (C, so it runs no Lua of its own).
void CountInGlobal(lua_State* L, lua_Debug*) {
    lua_getglobal(L, "hooked");
    const lua_Number n = lua_tonumber(L, -1);
    lua_pop(L, 1);
    lua_pushnumber(L, n + 1);
    lua_setglobal(L, "hooked");
}

// hookandresume(co): sets a count hook of every instruction on the calling thread, then resumes
// co, a coroutine without hooks, before returning.
int HookAndResume(lua_State* L) {
    lua_State* co = lua_tothread(L, 1);
    lua_sethook(L, &CountInGlobal, LUA_MASKCOUNT, 1);
    lua_resume(co, 0);
    return 0;
}

// The same, with a resume that fails.
int HookAndFailingResume(lua_State* L) {
    lua_State* co = lua_tothread(L, 1);
    lua_sethook(L, &CountInGlobal, LUA_MASKCOUNT, 1);
    EXPECT_EQ(lua_resume(co, 0), LUA_ERRRUN);
    return 0;
}

// The same, running co's function by a protected call on co's thread, which fails.
int HookAndFailingPcall(lua_State* L) {
    lua_State* co = lua_tothread(L, 1);
    lua_sethook(L, &CountInGlobal, LUA_MASKCOUNT, 1);
    EXPECT_EQ(lua_pcall(co, 0, 0, 0), LUA_ERRRUN);
    return 0;
}

int Unhook(lua_State* L) {
    lua_sethook(L, nullptr, 0, 0);
    return 0;
}

// A count hook that yields the thread it runs on.
void YieldInHook(lua_State* L, lua_Debug*) {
    lua_yield(L, 0);
}

} // namespace

// Each script reports what its hooks saw. The counts are the instructions Lua 5.1 runs for the
// code between setting and clearing the hook; the line lists are the lines it enters.
TEST(LuaHooks, CountAndLineHooksSeeTheSameInstructions) {
    struct Case {
        const char* what;
        const char* code;
        const char* seen;
    };
    const Case cases[] = {
        {"every instruction",
         "local n = 0 debug.sethook(function() n = n + 1 end, '', 1)\n"
         "local a = 0 for i = 1, 10 do a = a + i end debug.sethook() return n",
         "29"},
        {"every 7th instruction",
         "local n, a = 0, 0 debug.sethook(function() n = n + 1 end, '', 7)\n"
         "for i = 1, 100 do a = a + i end debug.sethook() return n",
         "68"},
        {"lines",
         "local lines, a = {}\n"
         "debug.sethook(function(e, l) lines[#lines + 1] = l end, 'l')\n"
         "a = 1\n"
         "a = 2\n"
         "debug.sethook() return table.concat(lines, ',')",
         "3,4,5"},
        {"lines of a called function",
         "local lines = {}\n"
         "local function f()\n"
         "  local y = 1\n"
         "  return y\n"
         "end\n"
         "debug.sethook(function(e, l) lines[#lines + 1] = l end, 'l')\n"
         "f()\n"
         "debug.sethook() return table.concat(lines, ',')",
         "7,3,4,8"},
        {"set by an __index function",
         "local n, a = 0, 0\n"
         "local t = setmetatable({}, {__index = function()\n"
         "  debug.sethook(function() n = n + 1 end, '', 1) return 1 end})\n"
         "local v = t.x a = a + 1 a = a + 1 debug.sethook() return n",
         "7"},
        {"set inside a protected call",
         "local n, a = 0, 0\n"
         "pcall(function() debug.sethook(function() n = n + 1 end, '', 1) end)\n"
         "a = a + 1 debug.sethook() return n",
         "5"},
        {"on, then a coroutine runs",
         "local n, a = 0, 0\n"
         "local co = coroutine.create(function() local x = 0 for i = 1, 5 do x = x + i end\n"
         "  coroutine.yield() end)\n"
         "debug.sethook(function() n = n + 1 end, '', 1)\n"
         "coroutine.resume(co) a = a + 1 debug.sethook() return n",
         "8"},
        {"on a coroutine only",
         "local n, a = 0, 0\n"
         "local co = coroutine.create(function() local x = 0 for i = 1, 5 do x = x + i end return x end)\n"
         "debug.sethook(co, function() n = n + 1 end, '', 1)\n"
         "for i = 1, 20 do a = a + 1 end coroutine.resume(co) return n",
         "17"},
        {"removed by the hook itself",
         "local n, a = 0, 0\n"
         "debug.sethook(function() n = n + 1 if n == 3 then debug.sethook() end end, '', 1)\n"
         "for i = 1, 20 do a = a + 1 end return n",
         "3"},
        {"an error in a protected call while hooked",
         "local n, a = 0, 0\n"
         "debug.sethook(function() n = n + 1 end, '', 1)\n"
         "pcall(error, 'x') a = a + 1 debug.sethook() return n",
         "8"},
        {"calls and returns",
         "local ev = {} local function f() end\n"
         "debug.sethook(function(e) ev[#ev + 1] = e end, 'cr')\n"
         "f() debug.sethook() return table.concat(ev, ',')",
         "return,call,return,call"},
    };
    for (const Case& c : cases) {
        LuaTestState lua;
        const cvtest::LuaRun run = lua.Run(c.code);
        ASSERT_TRUE(run.ok) << c.what << ": " << run.text;
        EXPECT_EQ(run.text, c.seen) << c.what;
    }
}

// A C function that sets a hook on its own thread and then runs another coroutine's Lua (which
// leaves the interpreter's counter as that coroutine had it): the hook still sees the caller's
// next instructions.
TEST(LuaHooks, SetByACFunctionThatRunsAnotherCoroutine) {
    struct Case {
        const char* what;
        lua_CFunction hookAndRun;
        const char* coroutineBody;
    };
    const Case cases[] = {
        {"the coroutine yields", &HookAndResume,
         "local x = 0 for i = 1, 5 do x = x + i end coroutine.yield()"},
        {"the coroutine returns", &HookAndResume, "local x = 0 for i = 1, 5 do x = x + i end"},
        {"the coroutine fails", &HookAndFailingResume,
         "local x = 0 for i = 1, 5 do x = x + i end error('x')"},
        {"a protected call on the coroutine fails", &HookAndFailingPcall,
         "local x = 0 for i = 1, 5 do x = x + i end error('x')"},
    };
    for (const Case& c : cases) {
        LuaTestState lua;
        lua_register(lua.L(), "hookandrun", c.hookAndRun);
        lua_register(lua.L(), "unhook", &Unhook);
        const std::string code = std::string("hooked = 0 local a = 0\n"
                                             "local co = coroutine.create(function() ") +
                                 c.coroutineBody +
                                 " end)\n"
                                 "hookandrun(co) a = a + 1 a = a + 1 unhook() return hooked";
        const cvtest::LuaRun run = lua.Run(code);
        ASSERT_TRUE(run.ok) << c.what << ": " << run.text;
        // The two additions, the load of "unhook" and its call.
        EXPECT_EQ(run.text, "4") << c.what;
    }
}

// With a count hook on, the limit is as exact as without one.
TEST(LuaHooks, TheInstructionLimitHoldsUnderACountHook) {
    LuaTestState lua;
    lua_sethook(lua.L(), &CountInGlobal, LUA_MASKCOUNT, 1000000);
    // 3 loads, the preparation, n + 1 steps and the return: exactly 5,000,000 instructions.
    ASSERT_TRUE(lua.Run("hooked = 0").ok);
    EXPECT_TRUE(lua.Run("for i = 1, 4999994 do end").ok);
    EXPECT_EQ(lua.Run("return hooked").text, "5");
    const cvtest::LuaRun over = lua.Run("for i = 1, 4999995 do end", "@hooked.lua");
    EXPECT_FALSE(over.ok);
    EXPECT_EQ(over.text, "hooked.lua:1: Infinite Loop Detected");
}

// A C count hook that yields suspends the thread before the instruction it was called for, and
// the thread goes on from that instruction when resumed.
TEST(LuaHooks, ACountHookYields) {
    LuaTestState lua;
    lua_State* thread = lua_newthread(lua.L());
    const char code[] = "local s = 0 for i = 1, 10 do s = s + i end return s";
    ASSERT_EQ(luaL_loadbuffer(thread, code, sizeof(code) - 1, "=co"), 0);
    lua_sethook(thread, &YieldInHook, LUA_MASKCOUNT, 10);
    int yields = 0;
    int status = LUA_YIELD;
    while ((status = lua_resume(thread, 0)) == LUA_YIELD)
        ++yields;
    EXPECT_EQ(status, 0) << lua_tostring(thread, -1);
    EXPECT_EQ(lua_tonumber(thread, -1), 55);
    // 26 instructions (4 loads, the preparation, 10 passes of an addition and a loop step, the
    // return): the hook runs before the 10th and the 20th.
    EXPECT_EQ(yields, 2);
}
