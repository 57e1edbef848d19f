// The script state's strings: one string for every text however it is made, long texts that differ only
// in the characters their hash skips included, and tables of long keys walked in the order they always were.
#include "script/lua/Lua.h"
#include "tests/script/LuaTestState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using cvtest::LuaTestState;

namespace {

// The text at `length` with the number i written in characters 1, 2, 4 and 5: past 31 characters the
// string hash reads only some characters (every third at 64, never those), so such texts share a hash.
std::string Numbered(int i, size_t length) {
    constexpr size_t kPlaces[] = {1, 2, 4, 5};
    constexpr int kBase = 10;
    std::string text(length, 'a');
    for (const size_t place : kPlaces) {
        text[place] = char('0' + i % kBase);
        i /= kBase;
    }
    return text;
}

// The string's text as the state keeps it: equal addresses are one string.
const char* Interned(lua_State* L, const std::string& text) {
    lua_pushlstring(L, text.data(), text.size());
    const char* const kept = lua_tostring(L, -1);
    lua_pop(L, 1);
    return kept;
}

} // namespace

TEST(LuaStringTable, EveryTextIsOneStringAtEveryLength) {
    LuaTestState state;
    lua_State* const L = state.L();
    constexpr int kStrings = 3000;
    for (const size_t length : {8u, 31u, 32u, 33u, 64u, 100u, 1000u}) {
        // Kept alive in a table while the table of strings grows (and is rebuilt) and after a collection.
        lua_createtable(L, kStrings, 0);
        std::vector<const char*> first;
        for (int i = 0; i < kStrings; ++i) {
            const std::string text = Numbered(i, length);
            lua_pushlstring(L, text.data(), text.size());
            first.push_back(lua_tostring(L, -1));
            lua_rawseti(L, -2, i + 1);
        }
        lua_gc(L, LUA_GCCOLLECT, 0);
        for (int i = 0; i < kStrings; ++i) {
            const std::string again = Numbered(i, length);
            ASSERT_EQ(Interned(L, again), first[size_t(i)]) << "length " << length << ", string " << i;
        }
        for (int i = 1; i < kStrings; ++i)
            ASSERT_NE(first[size_t(i)], first[size_t(i - 1)]) << "length " << length << ", string " << i;
        lua_pop(L, 1);
    }
}

TEST(LuaStringTable, ScriptsSeeLongStringsAsEqualOnlyWhenTheirTextsAre) {
    LuaTestState state;
    const cvtest::LuaRun run =
        state.Run("local a = string.rep('a', 1) .. '1' .. string.rep('a', 62) "
                  "local b = 'a1' .. string.rep('a', 62) "
                  "local c = 'a2' .. string.rep('a', 62) "
                  "local t = {[a] = 1} "
                  "return tostring(a == b) .. tostring(a == c) .. tostring(t[b]) .. tostring(t[c])");
    ASSERT_TRUE(run.ok) << run.text;
    EXPECT_EQ(run.text, "truefalse1nil");
}

// The order a table of long keys is walked in follows the keys' hash, as it always has.
TEST(LuaStringTable, LongKeysAreWalkedInTheirFormerOrder) {
    LuaTestState state;
    const cvtest::LuaRun run =
        state.Run("local t = {} "
                  "for i = 1, 12 do t['environment_props_crate_mesh_' .. string.format('%04d', i * 7) .. "
                  "'.d3dmesh'] = i end "
                  "t.short = 13 t[string.rep('x', 200) .. 'end'] = 14 "
                  "local o = {} for k, v in pairs(t) do o[#o + 1] = v end return table.concat(o, ',')");
    ASSERT_TRUE(run.ok) << run.text;
    EXPECT_EQ(run.text, "7,10,3,2,6,14,1,4,13,12,11,9,5,8");
}
