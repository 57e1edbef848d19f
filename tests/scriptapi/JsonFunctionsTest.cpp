// HttpToJson and HttpParseJson driven by scripts: arrays and objects, numbers as "%g", cycles and shared
// tables, symbols both ways, number keys, nulls, comments, and damaged or too deep text.
#include "tests/scriptapi/ScriptApiFixture.h"

#include "script/lua/Lua.h"

#include <gmock/gmock.h>

namespace {

using JsonFunctions = cvtest::ScriptApiTest;

} // namespace

// Script values to compact JSON text; a value that cannot be written gives "".
TEST_F(JsonFunctions, ToJson) {
    struct Case {
        const char* value;
        const char* json;
    };
    const Case cases[] = {
        {"{}", "[]"},
        {"{1, 2, 3}", "[1,2,3]"},
        {"{a = 1}", "{\"a\":1}"},
        {"{a = {b = {true, false}}}", "{\"a\":{\"b\":[true,false]}}"},
        {"1234567", "1.23457e+06"},
        {"0.1", "0.1"},
        {"100000000", "1e+08"},
        {"-0.5", "-0.5"},
        {"0.00001", "1e-05"},
        {"0", "0"},
        {"true", "true"},
        {"'say \"hi\"\\n'", "\"say \\\"hi\\\"\\n\""},
        {"nil", "null"},
        {"print", "null"},
        {"{1, nil, 3}", "{\"1\":1,\"3\":3}"},
        {"{[true] = 1}", "{\"true\":1}"},
        {"{[1.5] = 1}", "{\"1.5\":1}"},
        {"{[16777216] = 1}", "{\"16777216\":1}"},
        {"{[-2] = 1}", "{\"-2\":1}"},
        {"{[{}] = 1}", "{}"},
        {"1/0", ""},
        {"{x = 0/0}", ""},
        {"{1.0000001, 2}", "[1,2]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(std::string("return HttpToJson(") + c.value + ")"), c.json) << c.value;
    EXPECT_EQ(Eval("return HttpToJson()"), "null");
}

// A table whose keys are not 1, 2, 3 ... is an object even when some keys are numbers: each such key is
// written as its number's text, and HttpParseJson takes a whole number's name back as that number key.
TEST_F(JsonFunctions, NumberKeysMakeAnObject) {
    EXPECT_EQ(Eval("return HttpToJson({[1] = 'a', [3] = 'c'}):sub(1, 1)"), "{");
    EXPECT_EQ(Eval("local t = HttpParseJson(HttpToJson({[1] = 'a', [3] = 'c'})) return t[1] .. t[3]"), "ac");
    EXPECT_EQ(Eval("local t = HttpParseJson(HttpToJson({[7] = 'x', name = 'y', [false] = 'z'}))"
                   " return t[7] .. t.name .. t['false']"),
              "xyz");
}

// A table met a second time in one value (a cycle, a shared table) is written as null; the next
// conversion starts afresh.
TEST_F(JsonFunctions, CyclesAndSharedTables) {
    EXPECT_EQ(Eval("t = {} t[1] = t return HttpToJson(t)"), "[null]");
    EXPECT_EQ(Eval("s = {5} return HttpToJson({s, s})"), "[[5],null]");
    EXPECT_EQ(Eval("return HttpToJson({a = s})"), "{\"a\":[5]}");
    EXPECT_EQ(Eval("return HttpToJson(s)"), "[5]");
}

// Symbols travel as "#symbol:" and 16 upper-case hexadecimal digits and come back as symbols; other
// tagged text stays text.
TEST_F(JsonFunctions, Symbols) {
    struct Case {
        const char* json;
        const char* type;
        const char* again;
    };
    const Case cases[] = {
        {"\"#symbol:00000000000000FF\"", "table", "\"#symbol:00000000000000FF\""},
        {"\"#symbol:ff\"", "table", "\"#symbol:00000000000000FF\""},
        {"\"#symbol:\"", "table", "\"#symbol:0000000000000000\""},
        {"\"#symbol:1FFFFFFFFFFFFFFFF\"", "table", "\"#symbol:FFFFFFFFFFFFFFFF\""},
        {"\"#symbol:12G4\"", "string", "\"#symbol:12G4\""},
        {"\"#symbol:-1\"", "string", "\"#symbol:-1\""},
        {"\"#Symbol:FF\"", "string", "\"#Symbol:FF\""},
    };
    for (const Case& c : cases) {
        Eval(std::string("v = HttpParseJson('") + c.json + "')");
        EXPECT_EQ(Eval("return type(v)"), c.type) << c.json;
        EXPECT_EQ(Eval("return HttpToJson(v)"), c.again) << c.json;
    }
    // A symbol read back compares equal to the same value read again.
    Eval("keyed = HttpParseJson('[\"#symbol:00000000000000FF\"]')");
    EXPECT_EQ(Eval("return SymbolCompare(keyed[1], HttpParseJson('\"#symbol:FF\"'))"), "true");
}

// An engine object that is no symbol travels as "#scriptObject:" and its kind as one character, which
// the generator escapes; read back it is plain text.
TEST_F(JsonFunctions, OtherScriptObjects) {
    cvtest::TestThing thing;
    Expose(&thing, GetMetaClassDescription<cvtest::TestThing>(), "thing");
    EXPECT_EQ(Eval("return HttpToJson(thing)"), "\"#scriptObject:\\u0001\"");
    EXPECT_EQ(Eval("return HttpToJson({thing, 2})"), "[\"#scriptObject:\\u0001\",2]");
    EXPECT_EQ(Eval("return HttpParseJson(HttpToJson(thing)) == '#scriptObject:\\1'"), "true");
}

// JSON text to script values: nulls take no place, digit names become number keys (empty: 0), numbers
// are single precision.
TEST_F(JsonFunctions, ParseJson) {
    struct Case {
        const char* code;
        const char* result;
    };
    const Case cases[] = {
        {"local t = HttpParseJson('[1, null, 2]') return t[1] .. ',' .. t[2] .. ',' .. tostring(t[3])",
         "1,2,nil"},
        {"return next(HttpParseJson('{\"a\": null}')) == nil", "true"},
        {"local t = HttpParseJson('{\"7\": \"x\", \"\": 1}') return t[7] .. t[0]", "x1"},
        {"local t = HttpParseJson('{\"-1\": 5}') return tostring(t['-1']) .. tostring(t[-1])", "5nil"},
        {"local t = HttpParseJson('{\"007\": true, \"x\": false}') return tostring(t[7]) .. tostring(t.x)",
         "truefalse"},
        {"local t = HttpParseJson('{\"10\": true}') return tostring(t[10]) .. tostring(t['10'])", "truenil"},
        {"return HttpParseJson('16777217') - 16777200", "16"},
        {"return HttpParseJson('1e400') == 1/0", "true"},
        {"return HttpParseJson('-1e-400') == 0", "true"},
        // Past the double range below: zero, written with or without an exponent.
        {"return HttpParseJson('0.' .. string.rep('0', 400) .. '1') == 0", "true"},
        {"return HttpParseJson('-0.' .. string.rep('0', 400) .. '1e+5') == 0", "true"},
        {"return HttpParseJson('1' .. string.rep('0', 400)) == 1/0", "true"},
        {"return HttpParseJson('0.' .. string.rep('0', 400) .. '1e+800') == 1/0", "true"},
        {"return HttpParseJson('-12e-99999999999999999999') == 0", "true"},
        {"return HttpParseJson('\"caf\\195\\169\"')", "caf\xc3\xa9"},
        {"return HttpParseJson('\"a\\\\u0041\"')", "aA"},
        {"return HttpParseJson('/* note */ [3] // end')[1]", "3"},
        {"local t = HttpParseJson('{\"a\": [1, {\"b\": [[], {}]}]}') return #t.a .. type(t.a[2].b[1])",
         "2table"},
        {"return HttpParseJson('null')", "nil"},
        {"return HttpParseJson('false')", "false"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.code), c.result) << c.code;
}

// Text that is not one complete JSON document gives nil and leaves nothing on the stack.
TEST_F(JsonFunctions, DamagedText) {
    const char* const damaged[] = {
        "''",         "nil",       "12",       "'[1, 2'",
        "'{\"a\":}'", "'[1] [2]'", "'tru'",    "'\"\\255\"'",
        "'{1: 2}'",   "'[1,]'",    "'\"open'", "string.rep('[', 600) .. string.rep(']', 600)",
    };
    for (const char* text : damaged) {
        EXPECT_EQ(Eval(std::string("return HttpParseJson(") + text + ")"), "nil") << text;
        EXPECT_EQ(Eval(std::string("return select('#', HttpParseJson(") + text + "))"), "1") << text;
    }
    EXPECT_EQ(Eval("return type(HttpParseJson(string.rep('[', 400) .. string.rep(']', 400)))"), "table");
}

// A value survives the trip to text and back.
TEST_F(JsonFunctions, RoundTrip) {
    EXPECT_EQ(Eval("local t = HttpParseJson(HttpToJson({name = 'hero', list = {1, 2.5, 'x'}, on = true}))"
                   " return t.name .. t.list[2] .. t.list[3] .. tostring(t.on) .. #t.list"),
              "hero2.5xtrue3");
}
