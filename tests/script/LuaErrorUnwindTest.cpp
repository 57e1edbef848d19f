// Lua runs as C++: a script error raised through an engine function unwinds its C++ frame.
#include "tests/script/LuaTestState.h"

#include "script/lua/Lua.h"

#include <gtest/gtest.h>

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
