// Lua runs as C++: a script error raised through an engine function unwinds its C++ frame, and a C++
// exception thrown inside one is a script error with its text.
#include "tests/script/LuaTestState.h"

#include "script/lua/Lua.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

int gReleased = 0;

struct Guard {
    ~Guard() { ++gReleased; }
};

// An engine function that holds a resource while the script it calls fails.
int CallWithGuard(lua_State* L) {
    Guard guard;
    lua_call(L, lua_gettop(L) - 1, 0);
    return 0;
}

} // namespace

// A longjmp over the engine frame would skip the guard's destructor.
TEST(LuaErrorUnwind, DestructorsOfEngineFramesRun) {
    cvtest::LuaTestState lua;
    lua_register(lua.L(), "withGuard", &CallWithGuard);
    gReleased = 0;
    const cvtest::LuaRun run = lua.Run("withGuard(function(x) error('failed with ' .. x) end, 7)", "=script");
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.text, "script:1: failed with 7");
    EXPECT_EQ(gReleased, 1);

    gReleased = 0;
    EXPECT_TRUE(lua.Run("withGuard(function() end)").ok);
    EXPECT_EQ(gReleased, 1);
}

namespace {

int ThrowRuntimeError(lua_State*) {
    throw std::runtime_error("no room for the table");
}

int ThrowSomethingElse(lua_State*) {
    throw 42;
}

} // namespace

// A C++ exception thrown inside an engine function is a script error with the exception's text: pcall
// gives it back, an unprotected run fails with it, a coroutine dies with it. An exception of another
// kind has a fixed text. Before, pcall answered false with no message at all.
TEST(LuaErrorUnwind, ExceptionsOfEngineFunctionsAreScriptErrors) {
    cvtest::LuaTestState lua;
    lua_register(lua.L(), "throwing", &ThrowRuntimeError);
    lua_register(lua.L(), "throwingOther", &ThrowSomethingElse);
    struct Case {
        const char* code;
        bool ok;
        const char* text;
    };
    const Case cases[] = {
        {"return select(2, pcall(throwing))", true, "no room for the table"},
        {"return tostring(pcall(throwing))", true, "false"},
        {"throwing()", false, "no room for the table"},
        {"return select(2, coroutine.resume(coroutine.create(function() throwing() end)))", true,
         "no room for the table"},
        {"return select(2, pcall(throwingOther))", true, "unknown C++ exception"},
        {"local ok, e = pcall(throwing) return select(2, pcall(error, e .. '!'))", true,
         "no room for the table!"},
    };
    for (const Case& c : cases) {
        const cvtest::LuaRun run = lua.Run(c.code);
        EXPECT_EQ(run.ok, c.ok) << c.code;
        EXPECT_EQ(run.text, c.text) << c.code;
    }
}
