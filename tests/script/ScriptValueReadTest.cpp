// Reading script arguments: math tables and text forms, symbols, Dlg object ids or names, script
// objects, and numbers on their way to integers; values that do not convert leave the output alone.
#include "tests/script/ScriptValueFixture.h"

#include "foundation/Color.h"
#include "foundation/Polar.h"
#include "foundation/Quaternion.h"
#include "foundation/TRange.h"
#include "foundation/Vector.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>

using cvtest::ScriptValueTest;

namespace {

// The marker an output keeps when the value did not convert.
constexpr float kUntouched = -7.0f;

} // namespace

// Missing or non-numeric fields read as 0; the text forms go through the type's own conversion (a
// number is read as its text); anything else is reported and leaves the output as it was.
TEST_F(ScriptValueTest, Vector3Cases) {
    struct Case {
        const char* expression;
        bool converted;
        Vector3 expected;
    };
    const Case cases[] = {
        {"{x = 1}", true, {1, 0, 0}},
        {"{1, 2, 3}", true, {0, 0, 0}},
        {"{x = 1, y = '2', z = 'z'}", true, {1, 2, 0}},
        {"5", true, {5, 5, 5}},
        {"'1,2,3'", true, {1, 2, 3}},
        // Damaged texts read what they hold: missing parts repeat the last one read, words read as 0.
        {"'1,2'", true, {1, 2, 2}},
        {"'words, not numbers'", true, {0, 0, 0}},
        {"''", true, {0, 0, 0}},
        {"'7\\0,8,9'", true, {7, 8, 9}},
        {"setmetatable({}, {__index = function(t, k) return 4 end})", true, {4, 4, 4}},
        {"true", false, {kUntouched, kUntouched, kUntouched}},
        {"nil", false, {kUntouched, kUntouched, kUntouched}},
    };
    for (const Case& c : cases) {
        TakeLines();
        Vector3 out(kUntouched, kUntouched, kUntouched);
        EXPECT_EQ(ScriptArgToVector3(L, Push(c.expression), out), c.converted) << c.expression;
        EXPECT_EQ(out, c.expected) << c.expression;
        EXPECT_EQ(TakeReports("ScriptError").size(), c.converted ? 0u : 1u) << c.expression;
        lua_settop(L, 0);
    }
}

// Every math table with its field names; a table of the wrong names reads zeros.
TEST_F(ScriptValueTest, MathTables) {
    Vector2 v2;
    EXPECT_TRUE(ScriptArgToVector2(L, Push("{x = 1.5, y = -2}"), v2));
    EXPECT_EQ(v2.x, 1.5f);
    EXPECT_EQ(v2.y, -2.0f);
    Quaternion q;
    EXPECT_TRUE(ScriptArgToQuaternion(L, Push("{x = 1, y = 2, z = 3, w = 4}"), q));
    EXPECT_EQ(q, Quaternion(1, 2, 3, 4));
    EXPECT_TRUE(ScriptArgToQuaternion(L, Push("'0,0,1,0'"), q));
    EXPECT_EQ(q, Quaternion(0, 0, 1, 0));
    Color color;
    EXPECT_TRUE(ScriptArgToColor(L, Push("{r = 0.5, g = 0.25, b = 1}"), color));
    EXPECT_EQ(color.r, 0.5f);
    EXPECT_EQ(color.g, 0.25f);
    EXPECT_EQ(color.b, 1.0f);
    EXPECT_EQ(color.a, 0.0f);
    Polar polar;
    EXPECT_TRUE(ScriptArgToPolar(L, Push("{r = 2, yaw = 0.5, pitch = -0.5}"), polar));
    EXPECT_EQ(polar.mR, 2.0f);
    EXPECT_EQ(polar.mTheta, 0.5f);
    EXPECT_EQ(polar.mPhi, -0.5f);
    TRange<float> range;
    EXPECT_TRUE(ScriptArgToRange(L, Push("{min = -1, max = 3}"), range));
    EXPECT_EQ(range.min, -1.0f);
    EXPECT_EQ(range.max, 3.0f);
    EXPECT_TRUE(ScriptArgToRange(L, Push("{x = 1}"), range));
    EXPECT_EQ(range.min, 0.0f);
    // Only Vector3 and Quaternion have text forms.
    TakeLines();
    Color kept(0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_FALSE(ScriptArgToColor(L, Push("'1,2,3,4'"), kept));
    EXPECT_EQ(kept.r, 0.1f);
    EXPECT_EQ(TakeReports("ScriptError").size(), 1u);
}

// A symbol hashes lower-cased text, so names differing in case are one symbol; a Symbol object gives
// its value; anything else is reported and gives the empty symbol.
TEST_F(ScriptValueTest, Symbols) {
    const Symbol symbol("Hero");
    Ptr<ScriptObject> used;
    ScriptManager::PushValue(used, L, &symbol, GetMetaClassDescription<Symbol>());
    lua_setglobal(L, "sym");
    struct Case {
        const char* expression;
        Symbol expected;
        size_t reports;
    };
    const Case cases[] = {
        {"'Foo'", Symbol("foo"), 0},
        {"'foo'", Symbol("Foo"), 0},
        {"5", Symbol("5"), 0},
        {"sym", Symbol("hero"), 0},
        {"{}", Symbol(), 1},
        {"nil", Symbol(), 1},
        {"true", Symbol(), 1},
        // A zero byte ends the text, as it ends a String's; no text is the empty symbol.
        {"'a\\0b'", Symbol("a"), 0},
        {"'A\\0'", Symbol("a"), 0},
        {"''", Symbol(), 0},
    };
    for (const Case& c : cases) {
        TakeLines();
        EXPECT_EQ(ScriptArgToSymbol(L, Push(c.expression)), c.expected) << c.expression;
        EXPECT_EQ(TakeReports("ScriptError").size(), c.reports) << c.expression;
        lua_settop(L, 0);
    }
}

// Texts read one after another, each collected before the next, so that new strings take the addresses
// of old ones: every one gives its own symbol, the same as from a copy of its text, whatever was read
// from that address before (long texts and case-only differences included).
TEST_F(ScriptValueTest, SymbolsOfTextsReusingAddresses) {
    for (int i = 0; i < 3000; ++i) {
        const std::string text = (i % 3 == 0   ? "Key "
                                  : i % 3 == 1 ? "KEY "
                                               : "a key long enough to pass forty-eight bytes ") +
                                 std::to_string(i % 700);
        lua_pushlstring(L, text.data(), text.size());
        ASSERT_EQ(ScriptArgToSymbol(L, -1), Symbol(String(std::string_view(text)))) << text;
        lua_settop(L, 0);
        if (i % 50 == 0)
            lua_gc(L, LUA_GCCOLLECT, 0);
    }
}

// Strings read again and again, some kept alive across rounds and others collected so that new strings
// take their memory (and, past the slots there are, each other's slots): every read gives the symbol of
// its own text. A second thread reading the same strings (here while the first waits) gets the same.
TEST_F(ScriptValueTest, SymbolsOfTextsReadAgainAndAgain) {
    const auto textOf = [](int i) {
        return (i % 2 ? std::string("Key ") : std::string("a key long enough to pass forty-eight bytes ")) +
               std::to_string(i);
    };
    constexpr int kKept = 400;
    lua_createtable(L, kKept, 0);
    const int kept = lua_gettop(L);
    for (int i = 0; i < kKept; ++i) {
        const std::string text = textOf(i);
        lua_pushlstring(L, text.data(), text.size());
        lua_rawseti(L, kept, i + 1);
    }
    for (int round = 0; round < 6; ++round) {
        for (int i = 0; i < kKept; ++i) {
            lua_rawgeti(L, kept, i + 1);
            ASSERT_EQ(ScriptArgToSymbol(L, -1), Symbol(String(std::string_view(textOf(i))))) << textOf(i);
            lua_pop(L, 1);
            const std::string passing = textOf(100000 + round * kKept + i);
            lua_pushlstring(L, passing.data(), passing.size());
            for (int read = 0; read < 3; ++read)
                ASSERT_EQ(ScriptArgToSymbol(L, -1), Symbol(String(std::string_view(passing)))) << passing;
            lua_pop(L, 1);
            if (i % 40 == 0)
                lua_gc(L, LUA_GCCOLLECT, 0);
        }
    }
    std::thread other([&] {
        for (int i = 0; i < kKept; ++i) {
            lua_rawgeti(L, kept, i + 1);
            EXPECT_EQ(ScriptArgToSymbol(L, -1), Symbol(String(std::string_view(textOf(i))))) << textOf(i);
            lua_pop(L, 1);
        }
    });
    other.join();
    lua_settop(L, 0);
}

// The leading prefix makes an id (the digits after it, up to the first other character); any other text
// a name; the other output stays as it was. An id past 64 bits sets nothing. Nothing is reported.
TEST_F(ScriptValueTest, DlgObjIDOrName) {
    struct Case {
        const char* expression;
        uint64_t id;
        Symbol name;
    };
    const uint64_t keptID = 77;
    const Symbol keptName("kept");
    const Case cases[] = {
        {"'dlg_id: 42'", 42, keptName},
        {"'dlg_id: 18446744073709551615'", 18446744073709551615ull, keptName},
        {"'dlg_id: 18446744073709551616'", keptID, keptName},
        {"'dlg_id: dlg_id: 5x9'", 0, keptName},
        {"'dlg_id: 5x9'", 5, keptName},
        {"'dlg_id: 12 dlg_id: 3'", 12, keptName},
        {"'dlg_id: '", 0, keptName},
        {"'hero'", keptID, Symbol("hero")},
        {"'DLG_ID: 1'", keptID, Symbol("dlg_id: 1")},
        {"7", keptID, Symbol("7")},
        {"{}", keptID, Symbol()},
    };
    for (const Case& c : cases) {
        uint64_t id = keptID;
        Symbol name = keptName;
        TakeLines();
        ScriptArgToDlgObjIDOrName(L, Push(c.expression), id, name);
        EXPECT_EQ(id, c.id) << c.expression;
        EXPECT_EQ(name, c.name) << c.expression;
        EXPECT_TRUE(TakeReports("ScriptError").empty()) << c.expression;
        lua_settop(L, 0);
    }
    ScriptPushDlgObjID(L, 42);
    EXPECT_STREQ(lua_tostring(L, -1), "dlg_id: 42");
    uint64_t id = 0;
    Symbol name;
    ScriptArgToDlgObjIDOrName(L, -1, id, name);
    EXPECT_EQ(id, 42u);
}

// nil gives no object quietly; a plain table is reported unless quiet; anything else always; a table
// whose object was deleted reads as a plain table.
TEST_F(ScriptValueTest, ObjectArguments) {
    cvtest::TestThing thing;
    Expose(&thing, GetMetaClassDescription<cvtest::TestThing>(), "thing");
    struct Case {
        const char* expression;
        bool quiet;
        bool found;
        size_t reports;
    };
    const Case cases[] = {
        {"nil", false, false, 0}, {"{}", true, false, 0},   {"{}", false, false, 1},
        {"'x'", true, false, 1},  {"thing", true, true, 0}, {"{__ScriptObject = newproxy()}", true, false, 1},
    };
    for (const Case& c : cases) {
        TakeLines();
        const Ptr<ScriptObject> object = ScriptArgToObject(L, Push(c.expression), c.quiet);
        EXPECT_EQ(object != nullptr, c.found) << c.expression;
        EXPECT_EQ(ScriptIsScriptObject(L, -1), c.found) << c.expression;
        EXPECT_EQ(TakeReports("ScriptError").size(), c.reports) << c.expression;
        lua_settop(L, 0);
    }
    ScriptManager::DeleteScriptObject(ObjectOf("thing"));
    EXPECT_EQ(ScriptArgToObject(L, Push("thing"), true), nullptr);
}

// Numbers become integers by truncation toward zero; NaN is refused and values past the 32-bit range
// are clamped, never converted with undefined behaviour.
TEST(ScriptNumbers, ToInt) {
    struct Case {
        float number;
        bool converted;
        int32_t expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {2.9f, true, 2},
        {-2.9f, true, -2},
        {0.0f, true, 0},
        {2147483520.0f, true, 2147483520},
        {2147483648.0f, true, std::numeric_limits<int32_t>::max()},
        {3e9f, true, std::numeric_limits<int32_t>::max()},
        {-2147483648.0f, true, std::numeric_limits<int32_t>::min()},
        {-3e9f, true, std::numeric_limits<int32_t>::min()},
        {infinity, true, std::numeric_limits<int32_t>::max()},
        {-infinity, true, std::numeric_limits<int32_t>::min()},
        {nan, false, -5},
    };
    for (const Case& c : cases) {
        int32_t out = -5;
        EXPECT_EQ(ScriptNumberToInt(c.number, out), c.converted) << c.number;
        EXPECT_EQ(out, c.expected) << c.number;
    }
}

TEST_F(ScriptValueTest, IntArguments) {
    struct Case {
        const char* expression;
        bool converted;
        int32_t expected;
    };
    const Case cases[] = {
        {"7.5", true, 7}, {"' -3 '", true, -3}, {"0/0", false, 99}, {"'x'", false, 99}, {"{}", false, 99},
    };
    for (const Case& c : cases) {
        int32_t out = 99;
        EXPECT_EQ(ScriptArgToInt(L, Push(c.expression), out), c.converted) << c.expression;
        EXPECT_EQ(out, c.expected) << c.expression;
        lua_settop(L, 0);
    }
}

// Reading a number's text leaves the argument a number (lua_tolstring alone would turn it into text).
TEST_F(ScriptValueTest, TextOfANumberLeavesTheSlot) {
    String text;
    EXPECT_TRUE(ScriptArgText(L, Push("12"), text));
    EXPECT_EQ(text, "12");
    EXPECT_EQ(lua_type(L, -1), LUA_TNUMBER);
    EXPECT_FALSE(ScriptArgText(L, Push("{}"), text));
    EXPECT_EQ(text, "12");
    EXPECT_TRUE(ScriptIsString(L, Push("3")));
    EXPECT_FALSE(ScriptIsString(L, Push("true")));
}
