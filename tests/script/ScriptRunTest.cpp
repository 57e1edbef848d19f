// Running scripts and calling into them: code strings, boot requests, the project script, calls by
// name and by reference, input events, and errors that never stop the engine.
#include "tests/script/ScriptHostFixture.h"

#include "foundation/DCArray.h"
#include "foundation/String.h"
#include "object/CacheServices.h"
#include "object/MetaIntrinsics.h"
#include "script/LuaCallback.h"
#include "script/ScriptHostSeams.h"
#include "script/ScriptInputEvent.h"
#include "script/ScriptManager.h"
#include "script/lua/Lua.h"

#include <gmock/gmock.h>

#include <stdexcept>

using cvtest::GameFolder;
using cvtest::ScriptHostTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

std::vector<std::string> Texts(const DCArray<String>& results) {
    std::vector<std::string> texts;
    for (int i = 0; i < results.GetSize(); ++i)
        texts.push_back(results[i].StdString());
    return texts;
}

} // namespace

// RunString gives a thread's first results as text and "FAILED" for code that does not compile.
TEST_F(ScriptHostTest, RunString) {
    ScriptManager::Initialize();
    TakeLines();
    struct Case {
        const char* code;
        std::vector<std::string> results;
        const char* report; // a part of the one report, or null for none
    };
    const Case cases[] = {
        {"return 1, 2", {"1", "2"}, nullptr},
        {"ran = 'yes'", {}, nullptr},
        {"return ran, nil, true", {"yes", "nil", "true"}, nullptr},
        {"return = 1", {"FAILED"}, "[string \"return = 1\"]:1: unexpected symbol near '='"},
        {"coroutine.yield('first') return 'second'", {"first"}, nullptr},
        {"local t return t.x",
         {"[string \"local t return t.x\"]:1: attempt to index local 't' (a nil value)"},
         "attempt to index local 't'"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Texts(ScriptManager::RunString(String(c.code))), c.results) << c.code;
        std::vector<std::string> reports;
        for (const ConsoleLineRecord& line : TakeLines())
            if (line.mLevel == eConsoleError)
                reports.push_back(line.mText);
        if (c.report)
            EXPECT_THAT(reports, ElementsAre(HasSubstr(c.report))) << c.code;
        else
            EXPECT_TRUE(reports.empty()) << c.code;
        EXPECT_EQ(lua_gettop(ScriptManager::GetState()), 0) << c.code;
    }
    EXPECT_EQ(Texts(ScriptManager::RunString(String("return 1"))), std::vector<std::string>{"1"});

    ScriptManager::Shutdown();
    EXPECT_TRUE(Texts(ScriptManager::RunString(String("return 1"))).empty());
    EXPECT_EQ(ScriptManager::RunStringAsThread(String("return 1")), nullptr);
}

// Code strings come from data (dialog, scene and loading-call texts): one that is a precompiled chunk is
// refused whole, with one report, and runs nothing; the same code as source text runs.
TEST_F(ScriptHostTest, PrecompiledCodeStringsRunNothing) {
    ScriptManager::Initialize();
    TakeLines();
    const std::string code = "ran = (ran or 0) + 1 return 'ran'";
    const std::string chunk = cvtest::DumpChunk(code);
    ASSERT_EQ(chunk[0], '\x1b');
    const String text(chunk);

    EXPECT_EQ(Texts(ScriptManager::RunString(text)), std::vector<std::string>{"FAILED"});
    EXPECT_THAT(TakeReports("ScriptOutput"), ElementsAre(HasSubstr("precompiled")));
    EXPECT_EQ(ScriptManager::RunStringAsThread(text), nullptr);
    EXPECT_THAT(TakeReports("ScriptOutput"), ElementsAre(HasSubstr("precompiled")));
    ScriptManager::Update();
    EXPECT_EQ(Eval("return ran"), "nil");
    EXPECT_EQ(lua_gettop(ScriptManager::GetState()), 0);

    // Only the first byte marks a chunk: source that merely holds the byte still runs.
    EXPECT_EQ(Texts(ScriptManager::RunString(String(code))), std::vector<std::string>{"ran"});
    EXPECT_EQ(Texts(ScriptManager::RunString(String("return #'\x1bLua'"))), std::vector<std::string>{"4"});
    EXPECT_TRUE(TakeReports("ScriptOutput").empty());
    EXPECT_EQ(Eval("return ran"), "1");
}

// A runaway loop, a syntax error and a runtime error in the boot script each give one report with the
// chunk name and line; the engine goes on and the next frame runs.
TEST_F(ScriptHostTest, ScriptErrorsNeverStopTheEngine) {
    struct Case {
        const char* script;
        const char* report;
    };
    const Case cases[] = {
        {"n = 0\nwhile true do n = n + 1 end", "boot.lua\"]:2: Infinite Loop Detected"},
        {"x = = 1", "boot.lua\"]:1: unexpected symbol near '='"},
        {"local t\n\nt.field = 1", "boot.lua\"]:3: attempt to index local 't'"},
    };
    for (const Case& c : cases) {
        WriteEnciphered(GameFolder::ePack, "boot.lenc", c.script);
        ScriptManager::SetBootScript(String("boot.lua"), false);
        TakeLines();
        ScriptManager::Update();
        const std::vector<ConsoleLineRecord> lines = TakeLines();
        ASSERT_EQ(lines.size(), 1u) << c.script;
        EXPECT_EQ(lines[0].mLevel, eConsoleError);
        EXPECT_THAT(lines[0].mText, HasSubstr(c.report));

        ScriptManager::Update();
        EXPECT_TRUE(TakeLines().empty()) << c.script;
        EXPECT_EQ(Texts(ScriptManager::RunString(String("return 'next frame'"))),
                  std::vector<std::string>{"next frame"});
    }
    // In a script thread too.
    TakeLines();
    EXPECT_EQ(ScriptManager::RunString(String("while true do end")).GetSize(), 1);
    EXPECT_THAT(TakeReports("ScriptError"), ElementsAre(HasSubstr("Infinite Loop Detected")));
}

// A script may give the globals table an __index that fails for a missing global (a "strict" module).
// Where the engine itself reads a global that such a script removed or never set, the failure is
// reported once and the engine goes on; unprotected, the error would end the process.
TEST_F(ScriptHostTest, FailingGlobalsMetatableNeverStopsTheEngine) {
    const std::string strict =
        "setmetatable(_G, {__index = function(t, k) assert(false, 'no global ' .. k) end}) ";
    WriteEnciphered(GameFolder::ePack, "engine.lenc", strict + "cvDoSystemFile = nil");
    WriteFile(GameFolder::ePack, "system.lua", "systemRan = true");
    WriteEnciphered(GameFolder::ePack, "plain.lenc", "x = 1");
    SetPreference("Engine Script", "engine.lua");
    SetPreference("LUA System File", "system.lua");
    TakeLines();
    // The engine script's file defines no "OnSetupAgent", and the system file's runner is gone.
    ScriptManager::Initialize();
    EXPECT_THAT(TakeReports("ScriptError"),
                ElementsAre(HasSubstr("no global OnSetupAgent"), HasSubstr("no global cvDoSystemFile")));

    EXPECT_TRUE(ScriptManager::DoFile(String("plain.lua")));
    EXPECT_THAT(TakeReports("ScriptError"), ElementsAre(HasSubstr("no global OnSetupAgent")));
    EXPECT_EQ(ScriptManager::GetAgentSetupCallbacks()[1], ScriptManager::kNoRef);

    Eval("tostring = nil");
    EXPECT_EQ(Texts(ScriptManager::RunString(String("return 1"))), std::vector<std::string>{""});
    Eval("loadstring = nil");
    EXPECT_EQ(Texts(ScriptManager::RunString(String("return 1"))), std::vector<std::string>{"FAILED"});
    EXPECT_THAT(TakeReports("ScriptOutput"), ElementsAre(HasSubstr("no global loadstring")));
    EXPECT_EQ(ScriptManager::RunStringAsThread(String("return 1")), nullptr);
    EXPECT_EQ(lua_gettop(ScriptManager::GetState()), 0);
    ScriptManager::Update();
    EXPECT_EQ(Eval("return x"), "1");
}

// The boot request: Update consumes the name into a new state; without a request Update builds a state
// only when none exists.
TEST_F(ScriptHostTest, UpdateRunsTheBootRequest) {
    WriteEnciphered(GameFolder::ePack, "_boot.lenc", "booted = (booted or 0) + 1");
    ScriptManager::Update();
    ASSERT_NE(ScriptManager::GetState(), nullptr);
    EXPECT_EQ(Eval("return booted"), "nil");
    Eval("marker = 1");
    ScriptManager::Update();
    EXPECT_EQ(Eval("return marker"), "1");

    // The asynchronous callbacks run before the boot part, on the state of the frame before.
    static std::vector<std::string> drained;
    drained.clear();
    lua_register(ScriptManager::GetState(), "cvTestNote", [](lua_State* L) {
        drained.push_back(lua_tostring(L, 1));
        return 0;
    });
    Eval("function noted(text) cvTestNote(text) end");
    LuaCallback* const callback = new LuaCallback(String("noted"));
    const String text("before the boot");
    callback->AddArgument(&text, GetMetaClassDescription<String>());
    LuaCallback::Post(callback);

    ScriptManager::SetBootScript(String("_boot.lua"), true);
    EXPECT_EQ(ScriptManager::GetBootScript(), "_boot.lua");
    ScriptManager::Update();
    EXPECT_THAT(drained, ElementsAre("before the boot"));
    EXPECT_TRUE(ScriptManager::GetBootScript().empty());
    EXPECT_EQ(Eval("return tostring(marker) .. booted .. tostring(loaded)"), "nil1true");
    ScriptManager::Update();
    EXPECT_EQ(Eval("return booted"), "1");
}

// The project script: without the key nothing is built; an empty key builds a state and runs nothing.
TEST_F(ScriptHostTest, RunProjectScript) {
    WriteEnciphered(GameFolder::ePack, "project.lenc", "project = true");
    ScriptManager::RunProjectScript();
    EXPECT_EQ(ScriptManager::GetState(), nullptr);

    SetPreference("Project Script", "");
    ScriptManager::RunProjectScript();
    ASSERT_NE(ScriptManager::GetState(), nullptr);
    EXPECT_EQ(Eval("return project"), "nil");

    SetPreference("project script", "project.lua");
    ScriptManager::RunProjectScript();
    EXPECT_EQ(Eval("return project"), "true");
}

// Global function queries and references.
TEST_F(ScriptHostTest, GlobalFunctionsAndReferences) {
    EXPECT_FALSE(ScriptManager::HasGlobalFunction(String("print")));
    EXPECT_EQ(ScriptManager::RefGlobalFunction(String("print")), 0);
    ScriptManager::Initialize();
    Eval("function f() end aTable = {}");
    lua_State* const L = ScriptManager::GetState();
    TakeLines();
    struct Case {
        const char* name;
        bool isFunction;
        bool referenced; // a reference other than 0
    };
    const Case cases[] = {
        {"f", true, true},         {"print", true, true}, {"aTable", false, true},
        {"missing", false, false}, {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScriptManager::HasGlobalFunction(String(c.name)), c.isFunction) << c.name;
        const int ref = ScriptManager::RefGlobalFunction(String(c.name));
        EXPECT_EQ(ref != 0, c.referenced) << c.name;
        // A value that is no function is still referenced, and reported.
        EXPECT_EQ(TakeReports("ScriptOutput").size(), !c.isFunction && *c.name ? 1u : 0u) << c.name;
        if (ref != 0) {
            lua_rawgeti(L, LUA_GLOBALSINDEX, ref);
            lua_getglobal(L, c.name);
            EXPECT_TRUE(lua_rawequal(L, -1, -2)) << c.name;
            lua_pop(L, 2);
            ScriptManager::ReleaseRef(ref);
        }
        EXPECT_EQ(lua_gettop(L), 0) << c.name;
    }
    int index = 0;
    EXPECT_FALSE(ScriptManager::FindGlobalFunction(L, String("aTable"), index));
    EXPECT_EQ(index, 1);
    EXPECT_THAT(TakeReports("ScriptError"), ElementsAre(HasSubstr("aTable")));
    lua_settop(L, 0);
}

// The call forms: texts reach the function, errors are reported and dropped, the thread switch picks
// thread or protected call, and the main state's stack is left as it was.
TEST_F(ScriptHostTest, CallForms) {
    ScriptManager::Initialize();
    Eval("log = '' function take(...) for _, v in ipairs({...}) do log = log .. v .. ';' end return 'r' end "
         "function fail() local t return t.x end");
    lua_State* const L = ScriptManager::GetState();
    const int take = ScriptManager::RefGlobalFunction(String("take"));
    const int fail = ScriptManager::RefGlobalFunction(String("fail"));
    TakeLines();

    ScriptManager::CallRefProtected(take, String("a"));
    ScriptManager::CallRefWithString(take, String("b"));
    ScriptManager::CallRefWithStrings(take, String("c"), String("d"));
    ScriptManager::CallGlobal(String("take"));
    ScriptManager::CallGlobalProtected(String("take"));
    ScriptManager::CallGlobalWithString(String("take"), String("g"));
    SetScriptThreadCalls(false);
    ScriptManager::CallRefWithString(take, String("e"));
    String error;
    lua_rawgeti(L, LUA_GLOBALSINDEX, fail);
    EXPECT_EQ(ScriptManager::CallFunction(L, 1, &error), nullptr);
    EXPECT_THAT(error.StdString(), HasSubstr("attempt to index"));
    lua_settop(L, 0);
    SetScriptThreadCalls(true);
    EXPECT_EQ(Eval("return log"), "a;b;c;d;g;e;");
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_EQ(TakeReports("ScriptError").size(), 1u);

    // Errors in each form: one report each, and nothing left on the stack.
    ScriptManager::CallRefProtected(fail, String("x"));
    ScriptManager::CallRefWithString(fail, String("x"));
    ScriptManager::CallGlobalProtected(String("fail"));
    ScriptManager::CallGlobal(String("fail"));
    ScriptManager::CallGlobal(String("missing"));
    ScriptManager::CallGlobalWithString(String("fail"), String("x"));
    ScriptManager::CallGlobalWithString(String("missing"), String("x"));
    EXPECT_EQ(TakeReports("ScriptError").size(), 7u);
    EXPECT_EQ(lua_gettop(L), 0);

    // A call as a thread leaves the thread's first results on the calling state.
    lua_rawgeti(L, LUA_GLOBALSINDEX, take);
    lua_pushstring(L, "f");
    ScriptManager::CallFunction(L, 1);
    ASSERT_EQ(lua_gettop(L), 1);
    EXPECT_STREQ(lua_tostring(L, 1), "r");
    lua_settop(L, 0);

    // Protected calls keep every result.
    lua_rawgeti(L, LUA_GLOBALSINDEX, take);
    EXPECT_TRUE(ScriptManager::ProtectedCall(L, 1));
    EXPECT_EQ(lua_gettop(L), 1);
    lua_settop(L, 0);
    lua_rawgeti(L, LUA_GLOBALSINDEX, fail);
    EXPECT_FALSE(ScriptManager::ProtectedCall(L, 1));
    EXPECT_THAT(lua_tostring(L, -1), HasSubstr("attempt to index"));
    lua_settop(L, 0);
    ScriptManager::ReleaseRef(take);
    ScriptManager::ReleaseRef(fail);
}

// Input handlers get one event table with the interned keys; a handler table's method is found
// through its metatable, and a missing one is reported.
TEST_F(ScriptHostTest, InputEvents) {
    ScriptManager::Initialize();
    Eval("function describe(e) return e.code .. ',' .. e.type .. ',' .. e.x .. ',' .. e.y .. ',' .. "
         "e.controller .. ',' .. tostring(e.agent) .. ',[' .. e.agentName .. ']' end "
         "function handler(e) seen = describe(e) end "
         "Base = {} function Base:OnEvent(e) seenBySelf = (self == object) and describe(e) end "
         "object = setmetatable({}, {__index = Base})");
    lua_State* const L = ScriptManager::GetState();
    const int handler = ScriptManager::RefGlobalFunction(String("handler"));
    const int object = ScriptManager::RefGlobalFunction(String("object"));

    ScriptInputEvent event;
    event.mCode = 13;
    event.mType = 2;
    event.mX = 0.5f;
    event.mY = 0.25f;
    event.mController = 1;
    event.mAgentName = String("Ben");
    ScriptManager::CallInputHandler(L, handler, event);
    EXPECT_EQ(Eval("return seen"), "13,2,0.5,0.25,1,nil,[Ben]");
    ScriptManager::CallInputMethod(L, object, String("OnEvent"), event);
    EXPECT_EQ(Eval("return seenBySelf"), "13,2,0.5,0.25,1,nil,[Ben]");
    EXPECT_EQ(lua_gettop(L), 0);

    TakeLines();
    ScriptManager::CallInputMethod(L, object, String("Missing"), event);
    ScriptManager::CallInputMethod(L, handler, String("OnEvent"), event);
    EXPECT_EQ(TakeReports("ScriptError").size(), 2u);
    EXPECT_EQ(lua_gettop(L), 0);
}

// A C++ exception thrown inside a script function reaches the script as an error with its text: the
// script host reports it like any script error, and pcall gives it back.
TEST_F(ScriptHostTest, ExceptionsOfScriptFunctionsAreReported) {
    ScriptManager::Initialize();
    lua_register(ScriptManager::GetState(), "cvTestThrow",
                 [](lua_State*) -> int { throw std::runtime_error("the binding ran out of room"); });
    TakeLines();
    ScriptManager::RunString(String("cvTestThrow()"));
    EXPECT_THAT(TakeReports("ScriptError"), ElementsAre(HasSubstr("the binding ran out of room")));
    EXPECT_EQ(Eval("return select(2, pcall(cvTestThrow))"), "the binding ran out of room");
}

// A callback posted with more values than the script stack can take is dropped with a report instead
// of writing past the stack's end; the callbacks beside it are made.
TEST_F(ScriptHostTest, CallbackWithMoreValuesThanTheStackTakes) {
    ScriptManager::Initialize();
    Eval("calls = {} function noted(...) calls[#calls + 1] = select('#', ...) end");
    constexpr int kTooMany = 9000; // the stack holds 8000 values
    const int counts[] = {2, kTooMany, 3};
    for (const int count : counts) {
        LuaCallback* const callback = new LuaCallback(String("noted"));
        const int32_t value = 7;
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(callback->AddArgument(&value, GetMetaClassDescription<int32_t>()));
        LuaCallback::Post(callback);
    }
    TakeLines();
    LuaCallback::DrainAll(ScriptManager::GetState());
    EXPECT_THAT(TakeReports("ScriptError"), ElementsAre(HasSubstr("9000 values")));
    EXPECT_EQ(Eval("return table.concat(calls, ' ')"), "2 3");
}
