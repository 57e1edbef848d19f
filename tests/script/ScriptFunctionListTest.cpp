// Script function registration: every new state installs every family's list, later families winning,
// and within one list the function declared first.
#include "tests/script/ScriptHostFixture.h"

#include "script/ScriptFunctionList.h"
#include "script/ScriptManager.h"
#include "script/lua/Lua.h"

using cvtest::ScriptHostTest;

namespace {

template <int N> int ReturnNumber(lua_State* L) {
    lua_pushinteger(L, N);
    return 1;
}

// One name in two families: the family registered later is the one scripts see.
ScriptFunctionEntry sEarlierFamily(GetScriptFunctionList(ScriptFunctionFamily::Agents), &ReturnNumber<2>,
                                   "cvTestFamilyOrder");
ScriptFunctionEntry sLaterFamily(GetScriptFunctionList(ScriptFunctionFamily::Poker), &ReturnNumber<46>,
                                 "cvTestFamilyOrder");
// One name twice in one list: the later declaration is installed first, so the earlier one stays.
ScriptFunctionEntry sDeclaredFirst(GetScriptFunctionList(ScriptFunctionFamily::Math), &ReturnNumber<1>,
                                   "cvTestSameList");
ScriptFunctionEntry sDeclaredSecond(GetScriptFunctionList(ScriptFunctionFamily::Math), &ReturnNumber<2>,
                                    "cvTestSameList");
// The one-line form a binding file uses.
CV_SCRIPT_FUNCTION(Containers, cvTestOneLine, &ReturnNumber<27>);

int CountGlobals(lua_State* L) {
    int count = 0;
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX)) {
        lua_pop(L, 1);
        ++count;
    }
    return count;
}

} // namespace

TEST_F(ScriptHostTest, RegistrationOrder) {
    ScriptManager::Initialize();
    struct Case {
        const char* code;
        const char* result;
    };
    const Case cases[] = {
        {"return cvTestFamilyOrder()", "46"},
        {"return cvTestSameList()", "1"},
        {"return cvTestOneLine()", "27"},
        // Nothing names the stand-in's file: it is there because the script library links whole.
        {"return type(InputMapperDeactivateAll)", "function"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.code), c.result) << c.code;

    // Within one list, entries run from the last declared to the first.
    const ScriptFunctionEntry* first = GetScriptFunctionList(ScriptFunctionFamily::Math).mpFirst;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, &sDeclaredSecond);
    EXPECT_EQ(first->mpNext, &sDeclaredFirst);
}

// A script that redefines a script function changes the current state only.
TEST_F(ScriptHostTest, RedefinedFunctionComesBackInTheNextState) {
    ScriptManager::Initialize();
    Eval("function cvTestOneLine() return 'script' end");
    EXPECT_EQ(Eval("return cvTestOneLine()"), "script");
    ScriptManager::Initialize();
    EXPECT_EQ(Eval("return cvTestOneLine()"), "27");
}

// The two reserved families stay empty; registering an empty list adds nothing.
TEST_F(ScriptHostTest, EmptyListRegistersNothing) {
    EXPECT_EQ(GetScriptFunctionList(ScriptFunctionFamily::Reserved20).mpFirst, nullptr);
    EXPECT_EQ(GetScriptFunctionList(ScriptFunctionFamily::Reserved49).mpFirst, nullptr);
    ScriptManager::Initialize();
    lua_State* const L = ScriptManager::GetState();
    const int before = CountGlobals(L);
    ScriptManager::RegisterFunctionList(ScriptFunctionList{});
    EXPECT_EQ(CountGlobals(L), before);
}
