// A new script state: its globals, overrides, references and metatables, print and error, and the
// lifecycle of Initialize and Shutdown.
#include "tests/script/ScriptHostFixture.h"

#include "foundation/String.h"
#include "object/MetaClassDescription.h"
#include "script/LuaCallback.h"
#include "script/ScriptFunctionList.h"
#include "script/ScriptHostSeams.h"
#include "script/ScriptManager.h"
#include "script/lua/Lua.h"

#include <gmock/gmock.h>

#include <set>

using cvtest::ScriptHostTest;
using ::testing::ElementsAre;

namespace {

std::vector<std::string> gShutdownCalls;

// An argument of a posted script callback whose end is noted: the callbacks go first at shutdown.
MetaClassDescription* NotedArgumentType() {
    static const MetaObjectFunctionTable functions{
        nullptr,
        nullptr,
        nullptr,
        [](void*, const void*) {},
        [](void*) { gShutdownCalls.push_back("LuaCallbackClearAll"); },
        nullptr};
    static MetaClassDescription type;
    if (!type.IsInitialized()) {
        type.mClassSize = 4;
        type.mpVTable = &functions;
        type.Initialize("struct TestNotedArgument");
    }
    return &type;
}

void PostNotedCallback() {
    const int value = 0;
    LuaCallback* const callback = new LuaCallback(String("unused"));
    callback->AddArgument(&value, NotedArgumentType());
    LuaCallback::Post(callback);
}

std::set<std::string> StringKeys(lua_State* L, std::set<lua_Number>* numbers = nullptr) {
    std::set<std::string> keys;
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX)) {
        lua_pop(L, 1);
        if (lua_type(L, -1) == LUA_TSTRING)
            keys.insert(lua_tostring(L, -1));
        else if (numbers && lua_type(L, -1) == LUA_TNUMBER)
            numbers->insert(lua_tonumber(L, -1));
    }
    return keys;
}

// The globals of the standard libraries alone, from a bare state of the same runtime.
std::set<std::string> StandardGlobals() {
    lua_State* const L = luaL_newstate();
    luaL_openlibs(L);
    std::set<std::string> keys = StringKeys(L);
    lua_close(L);
    return keys;
}

} // namespace

// A state holds the standard globals, "_ALERT", every registered script function, the built-in
// chunks' globals, "loaded" and "sceneOpenedFromTool", and nothing else but its 26 references.
TEST_F(ScriptHostTest, NewStateHasExactlyItsGlobals) {
    ScriptManager::Initialize();
    lua_State* const L = ScriptManager::GetState();
    ASSERT_NE(L, nullptr);

    std::set<std::string> expected = StandardGlobals();
    for (int family = 0; family < kScriptFunctionFamilyCount; ++family)
        for (const ScriptFunctionEntry* e = GetScriptFunctionList(ScriptFunctionFamily(family)).mpFirst; e;
             e = e->mpNext)
            expected.insert(e->mpName);
    for (const char* name : {"_ALERT", "cvCreateCoroutine", "cvResumeCoroutine", "_cvbCollectGlobals",
                             "cvSetErrorOnGlobalCreation", "cvAgttemptToWriteReadOnlyTable", "cvDoSystemFile",
                             "cvFixupLua50Script", "loaded", "sceneOpenedFromTool"})
        expected.insert(name);
    std::set<lua_Number> references;
    EXPECT_EQ(StringKeys(L, &references), expected);
    // 18 keys, coroutine.resume, 5 metatables and the two coroutine helpers, numbered from 1.
    std::set<lua_Number> numbered;
    for (int i = 1; i <= 26; ++i)
        numbered.insert(lua_Number(i));
    EXPECT_EQ(references, numbered);

    EXPECT_EQ(Eval("return loaded"), "false");
    EXPECT_EQ(Eval("return sceneOpenedFromTool"), "false");
    EXPECT_EQ(Eval("return _cvbCollectGlobals"), "true");
    // The overrides are the engine's functions, not the standard ones.
    EXPECT_EQ(
        Eval("return debug.getinfo(print).what .. debug.getinfo(error).what .. debug.getinfo(_ALERT).what"),
        "CCC");
}

// Engine code pushes the interned keys and metatables through their references, also onto coroutines.
TEST_F(ScriptHostTest, ReferencesHoldTheKeysAndMetatables) {
    ScriptManager::Initialize();
    lua_State* const L = ScriptManager::GetState();
    lua_State* const co = lua_newthread(L);
    for (int k = 0; k < eScriptKeyCount; ++k) {
        ScriptManager::PushKey(co, ScriptKey(k));
        EXPECT_STREQ(lua_tostring(co, -1), ScriptManager::GetKeyName(ScriptKey(k)));
        lua_pop(co, 1);
    }
    EXPECT_STREQ(ScriptManager::GetKeyName(eScriptKey_ScriptObject), "__ScriptObject");
    EXPECT_STREQ(ScriptManager::GetKeyName(eScriptKey_AgentName), "agentName");
    // A script that writes over the keys' slots (the globals table used as an array) and collects
    // changes nothing the engine pushes.
    ASSERT_EQ(luaL_dostring(L, "for i = 1, 18 do _G[i] = i * 2 end collectgarbage()"), 0);
    for (int k = 0; k < eScriptKeyCount; ++k) {
        ScriptManager::PushKey(co, ScriptKey(k));
        EXPECT_STREQ(lua_tostring(co, -1), ScriptManager::GetKeyName(ScriptKey(k)));
        lua_pop(co, 1);
    }

    struct Case {
        ScriptMetatable metatable;
        const char* name;
        std::set<std::string> events;
    };
    const Case cases[] = {
        {eScriptMetatable_PropertySet, "PropertySetMetaTable", {"__index", "__newindex"}},
        {eScriptMetatable_Container, "ContainerMetaTable", {"__index", "__newindex"}},
        {eScriptMetatable_ContainerIterator, "ContainerIteratorMetaTable", {"__gc"}},
        {eScriptMetatable_Symbol, "SymbolMetaTable", {"__eq"}},
        {eScriptMetatable_GarbageCollectedScriptObject, "GarbageCollectedScriptObjectMetaTable", {"__gc"}},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(ScriptManager::GetMetatableName(c.metatable), c.name);
        ScriptManager::PushMetatable(co, c.metatable);
        luaL_getmetatable(co, c.name);
        EXPECT_TRUE(lua_rawequal(co, -1, -2)) << c.name;
        std::set<std::string> events;
        lua_pushnil(co);
        while (lua_next(co, -2)) {
            EXPECT_TRUE(lua_iscfunction(co, -1)) << c.name;
            lua_pop(co, 1);
            events.insert(lua_tostring(co, -1));
        }
        EXPECT_EQ(events, c.events) << c.name;
        lua_settop(co, 0);
    }
    lua_pop(L, 1);

    lua_rawgeti(L, LUA_GLOBALSINDEX, ScriptManager::GetCoroutineResumeRef());
    lua_getglobal(L, "coroutine");
    lua_getfield(L, -1, "resume");
    EXPECT_TRUE(lua_rawequal(L, -1, -3));
    lua_rawgeti(L, LUA_GLOBALSINDEX, ScriptManager::GetCreateCoroutineRef());
    lua_getglobal(L, "cvCreateCoroutine");
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    lua_settop(L, 0);
}

// A script with the debug library may take a metatable's name out of the registry and give the registry a
// metatable of its own: the engine still finds each metatable (through its globals slot), and never runs
// the script's __index, which runs outside any protected call when the engine pushes a value and, failing
// there, ended the process through the panic handler.
TEST_F(ScriptHostTest, MetatablesAreFoundWhateverTheRegistrysMetatable) {
    ScriptManager::Initialize();
    lua_State* const L = ScriptManager::GetState();
    ASSERT_EQ(
        Eval("local registry = debug.getregistry() "
             "for _, name in ipairs({'PropertySetMetaTable', 'ContainerMetaTable', "
             "'ContainerIteratorMetaTable', 'SymbolMetaTable', 'GarbageCollectedScriptObjectMetaTable'}) "
             "do registry[name] = nil end "
             "debug.setmetatable(registry, {__index = function() touched = true local none = nil return "
             "none.field end})"),
        "nil");
    for (int m = 0; m < eScriptMetatableCount; ++m) {
        const auto push = [](lua_State* state) {
            ScriptManager::PushMetatable(state, ScriptMetatable(int(lua_tointeger(state, 1))));
            return lua_istable(state, -1) ? 0 : luaL_error(state, "no table");
        };
        lua_pushcfunction(L, push);
        lua_pushinteger(L, m);
        EXPECT_EQ(lua_pcall(L, 1, 0, 0), 0) << lua_tostring(L, -1);
        lua_settop(L, 0);
    }
    EXPECT_EQ(Eval("return touched"), "nil");
}

// print joins its arguments without separators into one ScriptOutput line per text line; numbers print
// in single precision. The read-only guard writes its warning there itself.
TEST_F(ScriptHostTest, PrintComposesConsoleLines) {
    ScriptManager::Initialize();
    TakeLines();
    struct Case {
        const char* code;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"print('a', 1, nil)", {"a1nil"}},
        {"print()", {""}},
        {"print(true, 0.1, 1/3)", {"true0.100000001490120.33333334326744"}},
        {"print('two\\nlines')", {"two", "lines"}},
        {"cvAgttemptToWriteReadOnlyTable({}, 'k', 1)", {"Attemp to write read only value"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Eval(c.code), "nil") << c.code;
        EXPECT_EQ(TakeReports("ScriptOutput"), c.lines) << c.code;
    }
}

// "error" and "_ALERT" report every string argument on ScriptError and return: the script goes on.
TEST_F(ScriptHostTest, ErrorReportsAndReturns) {
    ScriptManager::Initialize();
    TakeLines();
    EXPECT_EQ(Eval("error('boom') after = 1 return after"), "1");
    EXPECT_THAT(TakeReports("ScriptError"), ElementsAre("boom"));
    EXPECT_EQ(Eval("error(42) return 'went on'"), "went on");
    EXPECT_TRUE(TakeReports("ScriptError").empty());
    Eval("_ALERT('a', 5, 'b')");
    EXPECT_THAT(TakeReports("ScriptError"), ElementsAre("a", "b"));
}

// Initialize tears the previous state down: what the first state's scripts made is gone and the
// references are taken afresh; the "loaded" flag reaches only the first state after the request.
TEST_F(ScriptHostTest, SecondInitializeBuildsAFreshState) {
    ScriptManager::SetBootScript(String("boot.lua"), true);
    ScriptManager::Initialize();
    EXPECT_EQ(Eval("return loaded"), "true");
    Eval("leftover = 1 print = nil");

    ScriptManager::Initialize();
    EXPECT_NE(ScriptManager::GetState(), nullptr);
    EXPECT_EQ(Eval("return leftover"), "nil");
    EXPECT_EQ(Eval("return loaded"), "false");
    EXPECT_EQ(Eval("return type(print)"), "function");
    lua_State* const L = ScriptManager::GetState();
    ScriptManager::PushKey(L, eScriptKey_Pitch);
    EXPECT_STREQ(lua_tostring(L, -1), "pitch");
    lua_pop(L, 1);
}

// Shutdown runs the other subsystems' steps in order; with a state it also runs the input mappers'
// deactivation script and closes the state; without one it only runs the steps that need none.
TEST_F(ScriptHostTest, ShutdownOrder) {
    std::vector<std::string>& calls = gShutdownCalls;
    gScriptHostSeams.SubtitleEndAll = [] { calls.push_back("SubtitleEndAll"); };
    gScriptHostSeams.DialogUIForgetScriptCallback = [] { calls.push_back("DialogUIForget"); };
    gScriptHostSeams.InputMapperReleaseAllOwners = [] { calls.push_back("InputMapperReleaseAllOwners"); };
    gScriptHostSeams.SubtitleClearScriptCallbacks = [] { calls.push_back("SubtitleClearScriptCallbacks"); };
    gScriptHostSeams.CursorClearScriptFunctions = [] { calls.push_back("CursorClearScriptFunctions"); };
    gScriptHostSeams.PlaybackControllerFlushPending = [] { calls.push_back("FlushPending"); };

    calls.clear();
    PostNotedCallback();
    ScriptManager::Shutdown();
    EXPECT_THAT(calls, ElementsAre("LuaCallbackClearAll", "SubtitleEndAll", "DialogUIForget",
                                   "InputMapperReleaseAllOwners", "SubtitleClearScriptCallbacks",
                                   "CursorClearScriptFunctions", "FlushPending", "FlushPending"));

    ScriptManager::Initialize();
    lua_register(ScriptManager::GetState(), "cvTestRecord", [](lua_State* L) {
        gShutdownCalls.push_back(lua_tostring(L, 1));
        return 0;
    });
    Eval("function InputMapperDeactivateAll() cvTestRecord('InputMapperDeactivateAll()') end");
    calls.clear();
    PostNotedCallback();
    ScriptManager::Shutdown();
    EXPECT_EQ(ScriptManager::GetState(), nullptr);
    EXPECT_THAT(calls, ElementsAre("LuaCallbackClearAll", "SubtitleEndAll", "DialogUIForget",
                                   "InputMapperDeactivateAll()", "InputMapperReleaseAllOwners",
                                   "SubtitleClearScriptCallbacks", "CursorClearScriptFunctions",
                                   "FlushPending", "FlushPending"));
}

// The built-in chunks: coroutine helpers, the global-collection switch, the system-file runner and the
// rewrite of old loop headers.
TEST_F(ScriptHostTest, BuiltinChunks) {
    WriteFile(cvtest::GameFolder::ePack, "system.lua", "systemRan = _cvbCollectGlobals");
    ScriptManager::Initialize();
    struct Case {
        const char* code;
        const char* result;
    };
    const Case cases[] = {
        {"return cvFixupLua50Script('for k, v in t do end')", "for k, v in pairs( t ) do end"},
        {"return cvFixupLua50Script('for k,v in a.b  do x() end')", "for k,v in pairs( a.b ) do x() end"},
        {"return cvFixupLua50Script('for i = 1, 3 do end')", "for i = 1, 3 do end"},
        {"return cvFixupLua50Script('for k in pairs(t) do end')", "for k in pairs(t) do end"},
        {"return cvFixupLua50Script('xfor k in t do')", "xfor k in t do"},
        {"local co = cvCreateCoroutine(function(a) local b = coroutine.yield(a + 1) return b * 2 end) "
         "local ok1, r1 = cvResumeCoroutine(co, 1) local ok2, r2 = cvResumeCoroutine(co, 5) "
         "return tostring(ok1) .. r1 .. tostring(ok2) .. r2",
         "true2true10"},
        {"cvSetErrorOnGlobalCreation() return _cvbCollectGlobals", "false"},
        {"cvDoSystemFile('system.lua') return tostring(systemRan) .. tostring(_cvbCollectGlobals)",
         "truetrue"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.code), c.result) << c.code;
}

// The preference scripts: "Engine Script" runs when it exists, "LUA System File" through cvDoSystemFile;
// a missing one is not run and not reported.
TEST_F(ScriptHostTest, PreferenceScriptsRunInEveryNewState) {
    WriteEnciphered(cvtest::GameFolder::ePack, "engine.lenc", "engineRuns = (engineRuns or 0) + 1");
    WriteFile(cvtest::GameFolder::ePack, "system.lua", "systemRuns = _cvbCollectGlobals");
    SetPreference("Engine Script", "engine.lua");
    SetPreference("LUA System File", "system.lua");
    ScriptManager::Initialize();
    EXPECT_EQ(Eval("return engineRuns"), "1");
    EXPECT_EQ(Eval("return systemRuns"), "true");
    EXPECT_EQ(ScriptManager::GetCurrentScriptName(), "engine.lua");

    SetPreference("Engine Script", "missing.lua");
    SetPreference("LUA System File", "");
    TakeLines();
    ScriptManager::Initialize();
    EXPECT_EQ(Eval("return tostring(engineRuns) .. tostring(systemRuns)"), "nilnil");
    EXPECT_TRUE(TakeReports("ScriptOutput").empty());
    EXPECT_TRUE(TakeReports("ScriptError").empty());
}
