// Script numbers are single-precision floats, printed with "%.14g" of the value widened to double.
#include "script/lua/Lua.h"
#include "tests/script/LuaTestState.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using cvtest::LuaTestState;

// A double build prints 0.1 as "0.1" and keeps 2^24 + 1; a float printed without widening or with
// another format loses the digits past the seventh.
TEST(LuaNumbers, TextOfNumbers) {
    struct Case {
        const char* expression;
        const char* text;
    };
    const Case cases[] = {
        {"0.1", "0.10000000149012"},
        {"1/3", "0.33333334326744"},
        {"3.14159265358979", "3.1415927410126"},
        {"0.5", "0.5"},
        {"100", "100"},
        {"-2.5", "-2.5"},
        {"16777216", "16777216"},
        {"16777217", "16777216"}, // past 2^24 integers are no longer exact
        {"16777219", "16777220"},
        {"123456789", "123456792"},
        {"2147483647", "2147483648"},
        {"0", "0"},
        {"(function() local z = 0 return -z end)()", "-0"},
        {"-1", "-1"},
        {"-2^31", "-2147483648"},
        {"2^31", "2147483648"},
        {"2^32", "4294967296"},
        {"2147483520", "2147483520"}, // the largest float below 2^31
        {"-123456789", "-123456792"},
        {"1e9 + 1", "1000000000"},
        {"1e10", "10000000000"},
        {"1e14", "1.0000000037683e+14"},
        {"-16777217 .. ''", "-16777216"}, // concatenation makes the same text
        {"1e15", "9.999999869911e+14"},
        {"3.4e38", "3.3999999521444e+38"},
        {"1e39", "inf"}, // beyond the float's range
        {"-1e39", "-inf"},
        {"1e-45", "1.4012984643248e-45"},
        {"1e-46", "0"},
        {"'0.1' + 0", "0.10000000149012"}, // text converted to a number goes through the float too
        {"tonumber('0x10')", "16"},
        {"2^24 + 1 == 2^24", "true"},
        {"16777215 + 1 == 16777216", "true"},
        {"string.format('%d', 16777217)", "16777216"},
        {"7 % 3", "1"},
        {"-7 % 3", "2"},
        {"2^10", "1024"},
    };
    LuaTestState lua;
    for (const Case& c : cases) {
        const cvtest::LuaRun run = lua.Run(std::string("return ") + c.expression);
        EXPECT_TRUE(run.ok) << c.expression << ": " << run.text;
        EXPECT_EQ(run.text, c.text) << c.expression;
    }
}

// Every number's text is the C library's "%.14g" of it: whole numbers on both sides of each power
// of two and of ten up to beyond the float's integers, their negatives, fractions and -0.
TEST(LuaNumbers, TextIsTheCLibrarysText) {
    LuaTestState lua;
    const cvtest::LuaRun run =
        lua.Run("local bad, n = {}, 0\n"
                "local function check(x)\n"
                "  n = n + 1\n"
                "  local a, b = tostring(x), string.format('%.14g', x)\n"
                "  if a ~= b or x .. '' ~= b then bad[#bad + 1] = b .. ' as ' .. a end\n"
                "end\n"
                "for i = -5000, 5000 do check(i) check(i + 0.5) end\n"
                "for e = 0, 40 do for d = -3, 3 do check(2^e + d) check(-2^e + d) check(10^e + d) "
                "check(-10^e + d) end end\n"
                "local z = 0 check(-z) check(1/0) check(-1/0)\n"
                "return n .. ' ' .. table.concat(bad, ', ')");
    ASSERT_TRUE(run.ok) << run.text;
    EXPECT_EQ(run.text, "21153 ");
}

// io.read("*n") scans into the float: a "%lf" scan would write a double into it.
TEST(LuaNumbers, ReadFromFile) {
    cvtest::TempDir dir;
    const std::string path = dir.WriteFile("numbers.txt", "0.1 16777217 -3");
    LuaTestState lua;
    const cvtest::LuaRun run = lua.Run("local f = assert(io.open('" + path +
                                       "'))\n"
                                       "local a, b, c = f:read('*n', '*n', '*n')\n"
                                       "f:close()\n"
                                       "return tostring(a) .. ' ' .. tostring(b) .. ' ' .. tostring(c)");
    ASSERT_TRUE(run.ok) << run.text;
    EXPECT_EQ(run.text, "0.10000000149012 16777216 -3");
}

// glibc's rand() reaches 2147483643 on the 99th draw after this seed. A single-precision fraction
// of it rounds to 1, so math.random(10) gave 11 and math.random() gave 1.
TEST(LuaNumbers, RandomStaysInItsRange) {
    LuaTestState lua;
    const cvtest::LuaRun integers = lua.Run("math.randomseed(618229)\n"
                                            "for i = 1, 99 do\n"
                                            "  local v = math.random(10)\n"
                                            "  if v < 1 or v > 10 then return v end\n"
                                            "end\n"
                                            "return 'in range'");
    EXPECT_EQ(integers.text, "in range");
    const cvtest::LuaRun fractions = lua.Run("math.randomseed(618229)\n"
                                             "for i = 1, 99 do\n"
                                             "  local v = math.random()\n"
                                             "  if v < 0 or v >= 1 then return v end\n"
                                             "end\n"
                                             "return 'in range'");
    EXPECT_EQ(fractions.text, "in range");
}

// Numbers become integers rounded to the nearest, ties to even; NaN, infinities and values outside the
// 32-bit range become -2^31. A plain cast truncates (3.5 gave 3) and is undefined outside the range.
TEST(LuaNumbers, IntegerConversion) {
    struct Case {
        const char* expression;
        lua_Integer integer;
    };
    const Case cases[] = {
        {"0.5", 0},
        {"1.5", 2},
        {"2.5", 2},
        {"3.5", 4},
        {"2.4", 2},
        {"2.6", 3},
        {"-0.5", 0},
        {"-1.5", -2},
        {"-2.5", -2},
        {"-2.6", -3},
        {"2147483520", 2147483520},   // the largest float below 2^31
        {"-2147483648", -2147483648}, // -2^31 itself
        {"2^31", -2147483648},
        {"3e10", -2147483648},
        {"-3e10", -2147483648},
        {"1/0", -2147483648},
        {"-1/0", -2147483648},
        {"0/0", -2147483648},
    };
    LuaTestState lua;
    for (const Case& c : cases) {
        ASSERT_TRUE(lua.Run(std::string("x = ") + c.expression).ok) << c.expression;
        lua_getglobal(lua.L(), "x");
        EXPECT_EQ(lua_tointeger(lua.L(), -1), c.integer) << c.expression;
        lua_pop(lua.L(), 1);
    }
}

// Table keys and library arguments at and beyond the 32-bit range: a key of -2^31 is found again (its
// array check subtracted 1 with overflow), huge or NaN keys and numbers are plain values, integer
// arguments out of range are -2^31, and the integers of string.format are cut toward zero, beyond
// what the C library's long holds giving -2^31.
TEST(LuaNumbers, KeysAndArgumentsOutOfRange) {
    struct Case {
        const char* expression;
        const char* text;
    };
    const Case cases[] = {
        {"(function() local t = {} t[-2^31] = 'low' return t[-2^31] end)()", "low"},
        {"(function() local t = {1, 2} t[2^31] = 'high' return t[2^31] .. #t end)()", "high2"},
        {"(function() local t = {} t[3e10] = 'far' return t[3e10] end)()", "far"},
        {"(function() local t = {} return rawget(t, 0/0) end)()", "nil"},
        // Fractions next to whole numbers are keys of their own, in the hash part; -0 is 0.
        {"(function() local t = {10, 20, 30} t[2.5] = 'half' t[-2.5] = 'neg' "
         "return t[2] .. t[2.5] .. t[-2.5] .. #t .. tostring(t[3.0000002]) end)()",
         "20halfneg3nil"},
        {"(function() local t = {[0] = 'zero'} local z = 0 return t[-z] end)()", "zero"},
        {"(function() local t = {1, 2, 3} t[1.5] = 'x' t[2^31] = 'y' local n = 0 "
         "for k in pairs(t) do n = n + 1 end return n end)()",
         "5"},
        {"3e10", "30000001024"},
        {"string.format('%d', 2.7)", "2"},
        {"string.format('%d', -2.7)", "-2"},
        {"string.format('%d', 3e9)", "3000000000"},
        {"string.format('%d', 1e30)", "-2147483648"},
        {"string.format('%d', 0/0)", "-2147483648"},
        {"string.format('%x', 255)", "ff"},
        {"string.rep('a', 2^31)", ""},
        {"('abc'):sub(2, 2^40)", ""}, // an end past the range is -2^31: before the start
        {"('abc'):sub(2, 2^30)", "bc"},
        {"math.max(select('#', string.byte('abc', 0/0, 1/0)), 0)", "0"},
    };
    LuaTestState lua;
    for (const Case& c : cases) {
        const cvtest::LuaRun run = lua.Run(std::string("return ") + c.expression);
        EXPECT_TRUE(run.ok) << c.expression << ": " << run.text;
        EXPECT_EQ(run.text, c.text) << c.expression;
    }
}

// unpack of a range of more than INT_MAX elements fails with the library's own message: the count
// overflowed int, and the sign test meant to catch that was compiled away, so the whole range was
// pushed until the process crashed. Ranges that fit still give their elements.
TEST(LuaNumbers, UnpackOfARangeWiderThanInt) {
    struct Case {
        const char* expression;
        bool ok;
        const char* text;
    };
    const Case cases[] = {
        {"unpack({}, -2^31, 2^31 - 128)", false, "test:1: too many results to unpack"},
        {"unpack({}, -2^31, 0)", false, "test:1: too many results to unpack"},
        {"unpack({}, -2^31, -2)", false, "test:1: too many results to unpack"},
        {"unpack({}, 1, 2^31 - 128)", false, "test:1: too many results to unpack"},
        {"select('#', unpack({7, 8, 9}, 3, 2))", true, "0"},
        {"select('#', unpack({7, 8, 9}, 2, 3))", true, "2"},
        {"(function() local a, b, c = unpack({7, 8, 9}, -1, 1) return tostring(a) .. tostring(b) .. c end)()",
         true, "nilnil7"},
        {"select('#', unpack({}, 2147483392, 2147483520))", true, "129"},
        {"(function() local t = {[2147483520] = 'y'} return select(129, unpack(t, 2147483392, 2147483520)) "
         "end)()",
         true, "y"},
    };
    LuaTestState lua;
    for (const Case& c : cases) {
        const cvtest::LuaRun run = lua.Run(std::string("return ") + c.expression);
        EXPECT_EQ(run.ok, c.ok) << c.expression << ": " << run.text;
        EXPECT_EQ(run.text, c.text) << c.expression;
    }
}
