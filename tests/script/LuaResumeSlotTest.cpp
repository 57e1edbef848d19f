// The thread pass's one-call resume: what it leaves on the stack for each outcome (as coroutine.resume
// returns it), that it holds the coroutine while it runs, and that it does nothing at all where the engine
// has to take its own way (no suspended coroutine in the slot, a replaced resume, too little room).
#include "script/lua/Lua.h"
#include "tests/script/LuaTestState.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

using cvtest::LuaTestState;

namespace {

// The globals slot the tests keep their coroutine in, as the engine keeps a thread's.
constexpr int kSlot = 7;

// The names and the function the engine passes: the library's coroutine.resume under its two names.
struct LibraryResume {
    const void* library = nullptr;
    const void* resume = nullptr;
    lua_CFunction function = nullptr;
};

LibraryResume LibraryResumeOf(lua_State* L) {
    LibraryResume names;
    lua_pushstring(L, "coroutine");
    names.library = lua_fixstring(L, -1);
    lua_pushstring(L, "resume");
    names.resume = lua_fixstring(L, -1);
    lua_pop(L, 2);
    lua_getglobal(L, "coroutine");
    lua_getfield(L, -1, "resume");
    names.function = lua_tocfunction(L, -1);
    lua_pop(L, 2);
    return names;
}

lua_State* SlotCoroutine(lua_State* L) {
    lua_rawgeti(L, LUA_GLOBALSINDEX, kSlot);
    lua_State* const co = lua_tothread(L, -1);
    lua_pop(L, 1);
    return co;
}

// Pushes the values and resumes the slot's coroutine with them, asking room for three values beyond them.
int ResumeSlot(lua_State* L, const LibraryResume& names, std::initializer_list<int> values,
               lua_State** current) {
    for (const int value : values)
        lua_pushinteger(L, value);
    return lua_resumeslot(L, kSlot, names.library, names.resume, names.function, int(values.size()), 3,
                          current);
}

// `top` values on L: the coroutine held at the bottom, then coroutine.resume's success flag.
void ExpectHeldOutcome(lua_State* L, lua_State* co, bool succeeded, int top) {
    ASSERT_EQ(lua_gettop(L), top);
    EXPECT_EQ(lua_tothread(L, 1), co);
    EXPECT_TRUE(lua_isboolean(L, 2));
    EXPECT_EQ(lua_toboolean(L, 2) != 0, succeeded);
}

std::string TextAt(lua_State* L, int index) {
    const char* const text = lua_tostring(L, index);
    return text ? text : "(no text)";
}

// A coroutine in the slot that has run to its first yield.
constexpr const char* kSuspended = "co = coroutine.create(function() "
                                   "  local a, b = coroutine.yield() "
                                   "  local c = coroutine.yield(a + b, 'y') "
                                   "  error('boom') "
                                   "end) "
                                   "coroutine.resume(co) _G[7] = co";

} // namespace

// Each outcome as coroutine.resume gives it, above the coroutine: what it yielded after the values given,
// then its error; after the error it is no longer suspended, and nothing is done.
TEST(LuaResumeSlot, OutcomesAreCoroutineResumesAboveTheHeldCoroutine) {
    LuaTestState state;
    lua_State* const L = state.L();
    ASSERT_TRUE(state.Run(kSuspended).ok);
    const LibraryResume names = LibraryResumeOf(L);
    lua_State* const co = SlotCoroutine(L);
    ASSERT_NE(co, nullptr);
    lua_State* current = nullptr;

    EXPECT_EQ(ResumeSlot(L, names, {3, 4}, &current), LUA_YIELD);
    EXPECT_EQ(current, co);
    ExpectHeldOutcome(L, co, true, 4);
    EXPECT_EQ(lua_tonumber(L, 3), 7.0f);
    EXPECT_EQ(TextAt(L, 4), "y");
    EXPECT_EQ(lua_gettop(co), 0) << "the yielded values moved over";
    lua_settop(L, 0);

    current = nullptr;
    EXPECT_EQ(ResumeSlot(L, names, {5}, &current), LUA_ERRRUN);
    EXPECT_EQ(current, co);
    ExpectHeldOutcome(L, co, false, 3);
    EXPECT_NE(TextAt(L, 3).find("boom"), std::string::npos) << TextAt(L, 3);
    lua_settop(L, 0);

    current = nullptr;
    EXPECT_EQ(ResumeSlot(L, names, {6}, &current), LUA_RESUMEDECLINED);
    EXPECT_EQ(current, nullptr);
    ASSERT_EQ(lua_gettop(L), 1);
    EXPECT_EQ(lua_tonumber(L, 1), 6.0f);
}

// Where the engine must go its own way nothing is done: the values stay, the coroutine does not run and
// the current coroutine is not set.
TEST(LuaResumeSlot, DeclinesWithoutTouchingAnything) {
    struct Case {
        const char* setup;
        bool noNames;
        bool noFunction;
        int room;
    };
    const Case cases[] = {
        {"_G[7] = 12", false, false, 3},
        {"_G[7] = nil", false, false, 3},
        // Made but never started, run to its end, ended by an error: not suspended by a yield.
        {"_G[7] = coroutine.create(function() ran = true end)", false, false, 3},
        {"local co = coroutine.create(function() end) coroutine.resume(co) _G[7] = co", false, false, 3},
        {"local co = coroutine.create(function() error('x') end) coroutine.resume(co) _G[7] = co", false,
         false, 3},
        // The script's own resume, or the library's reached only through a metatable (the read is raw).
        {"coroutine.resume = function() ran = true return true end", false, false, 3},
        {"coroutine = setmetatable({}, {__index = {resume = coroutine.resume}})", false, false, 3},
        {"coroutine = 5", false, false, 3},
        // No names or no function given, or more room asked than a stack may have.
        {"", true, false, 3},
        {"", false, true, 3},
        {"", false, false, 9000},
    };
    for (const Case& c : cases) {
        LuaTestState state;
        lua_State* const L = state.L();
        ASSERT_TRUE(state.Run(kSuspended).ok);
        const LibraryResume names = LibraryResumeOf(L);
        ASSERT_TRUE(state.Run(c.setup).ok) << c.setup;
        lua_State* const before = SlotCoroutine(L);
        const int status = before ? lua_status(before) : -1;
        lua_State* current = nullptr;
        lua_pushinteger(L, 3);
        lua_pushinteger(L, 4);
        EXPECT_EQ(lua_resumeslot(L, kSlot, c.noNames ? nullptr : names.library, names.resume,
                                 c.noFunction ? nullptr : names.function, 2, c.room, &current),
                  LUA_RESUMEDECLINED)
            << c.setup;
        EXPECT_EQ(current, nullptr) << c.setup;
        ASSERT_EQ(lua_gettop(L), 2) << c.setup;
        EXPECT_EQ(lua_tonumber(L, 1), 3.0f) << c.setup;
        EXPECT_EQ(lua_tonumber(L, 2), 4.0f) << c.setup;
        EXPECT_EQ(SlotCoroutine(L), before) << c.setup;
        if (before) {
            EXPECT_EQ(lua_status(before), status) << c.setup;
        }
        lua_getglobal(L, "ran");
        EXPECT_TRUE(lua_isnil(L, -1)) << c.setup;
    }
}

// The library's own resume under another table is the library's resume: the coroutine runs.
TEST(LuaResumeSlot, TheLibrarysResumeUnderAnotherTableResumes) {
    LuaTestState state;
    lua_State* const L = state.L();
    ASSERT_TRUE(state.Run(kSuspended).ok);
    const LibraryResume names = LibraryResumeOf(L);
    ASSERT_TRUE(state.Run("coroutine = {resume = coroutine.resume, yield = coroutine.yield}").ok);
    lua_State* current = nullptr;
    EXPECT_EQ(ResumeSlot(L, names, {1, 2}, &current), LUA_YIELD);
    ExpectHeldOutcome(L, SlotCoroutine(L), true, 4);
    EXPECT_EQ(lua_tonumber(L, 3), 3.0f);
}

// More results than the caller's stack may take: the error coroutine.resume raises ("too many results to
// resume"), as its message alone above the coroutine, which ran and yielded them.
TEST(LuaResumeSlot, TooManyResultsAreRefusedWithTheLibrarysMessage) {
    LuaTestState state;
    lua_State* const L = state.L();
    ASSERT_TRUE(state
                    .Run("local t = {} for i = 1, 7000 do t[i] = i end "
                         "co = coroutine.create(function() coroutine.yield() coroutine.yield(unpack(t)) end) "
                         "coroutine.resume(co) _G[7] = co")
                    .ok);
    const LibraryResume names = LibraryResumeOf(L);
    lua_State* const co = SlotCoroutine(L);
    constexpr int kHeld = 1500;
    ASSERT_TRUE(lua_checkstack(L, kHeld + 10));
    for (int i = 0; i < kHeld; ++i)
        lua_pushinteger(L, i);
    lua_State* current = nullptr;
    EXPECT_EQ(ResumeSlot(L, names, {}, &current), LUA_RESUMEREFUSED);
    EXPECT_EQ(current, co);
    ASSERT_EQ(lua_gettop(L), kHeld + 2);
    EXPECT_EQ(lua_tothread(L, kHeld + 1), co);
    EXPECT_EQ(TextAt(L, kHeld + 2), "too many results to resume");
    EXPECT_EQ(lua_status(co), LUA_YIELD);
}

// The coroutine stays alive while it runs though it drops its own slot and the collector runs: the call
// holds it on the caller's stack.
TEST(LuaResumeSlot, TheCoroutineIsHeldWhileItRuns) {
    LuaTestState state;
    lua_State* const L = state.L();
    ASSERT_TRUE(state
                    .Run("co = coroutine.create(function() "
                         "  coroutine.yield() "
                         "  _G[7] = nil co = nil collectgarbage('collect') collectgarbage('collect') "
                         "  local t = {} for i = 1, 2000 do t[i] = {i} end "
                         "  coroutine.yield(#t) "
                         "end) "
                         "coroutine.resume(co) _G[7] = co")
                    .ok);
    const LibraryResume names = LibraryResumeOf(L);
    lua_State* current = nullptr;
    EXPECT_EQ(ResumeSlot(L, names, {}, &current), LUA_YIELD);
    ExpectHeldOutcome(L, current, true, 3);
    EXPECT_EQ(lua_tonumber(L, 3), 2000.0f);
    EXPECT_EQ(lua_status(current), LUA_YIELD);
    EXPECT_EQ(SlotCoroutine(L), nullptr);
    lua_settop(L, 0);
}
