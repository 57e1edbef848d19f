// Loading a script by name goes through the engine's loader hook: loadfile, dofile and require.
#include "tests/script/LuaTestState.h"
#include "tests/support/TempDir.h"

#include "script/lua/Lua.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

using cvtest::LuaTestState;

namespace {

// Stands in for the engine's script loader: serves scripts from memory and notes each request.
struct FakeScriptLoader {
    static std::map<std::string, std::string> scripts;
    static std::vector<std::string> requests;

    static int Load(lua_State* L, const char* path) {
        requests.push_back(path ? path : "<stdin>");
        const auto found = path ? scripts.find(path) : scripts.end();
        if (found == scripts.end()) {
            lua_pushfstring(L, "cannot read %s", path ? path : "stdin");
            return LUA_ERRFILE;
        }
        return luaL_loadbuffer(L, found->second.data(), found->second.size(), path);
    }
};
std::map<std::string, std::string> FakeScriptLoader::scripts;
std::vector<std::string> FakeScriptLoader::requests;

class LuaLoadFileHook : public ::testing::Test {
protected:
    void SetUp() override {
        FakeScriptLoader::scripts = {
            {"Boot.lua", "booted = (booted or 0) + 1 return 'boot'"},
            {"helpers", "loads = (loads or 0) + 1 return { answer = 42 }"},
            {"helpers.lua", "return { answer = 'wrong file' }"},
            {"broken", "return {"},
        };
        FakeScriptLoader::requests.clear();
        luaL_setloadfilehook(&FakeScriptLoader::Load);
    }
    void TearDown() override { luaL_setloadfilehook(nullptr); }

    LuaTestState lua;
};

} // namespace

TEST_F(LuaLoadFileHook, LoadfileAndDofileUseTheHook) {
    EXPECT_EQ(lua.Run("local f = assert(loadfile('Boot.lua')) return f()").text, "boot");
    EXPECT_EQ(lua.Run("return dofile('Boot.lua')").text, "boot");
    EXPECT_EQ(lua.Run("return booted").text, "2");
    EXPECT_EQ(lua.Run("local f, e = loadfile('Missing.lua') return e").text, "cannot read Missing.lua");
    const std::vector<std::string> expected = {"Boot.lua", "Boot.lua", "Missing.lua"};
    EXPECT_EQ(FakeScriptLoader::requests, expected);
}

// require takes the module name itself as the file name (no ".lua", no search along
// package.path), runs the module once and keeps its value in package.loaded.
TEST_F(LuaLoadFileHook, RequireLoadsTheNamedFileOnce) {
    const cvtest::LuaRun first = lua.Run("return require('helpers').answer");
    ASSERT_TRUE(first.ok) << first.text;
    EXPECT_EQ(first.text, "42");
    EXPECT_EQ(lua.Run("return require('helpers') == package.loaded.helpers").text, "true");
    EXPECT_EQ(lua.Run("return loads").text, "1");
    EXPECT_EQ(FakeScriptLoader::requests, std::vector<std::string>{"helpers"});
}

TEST_F(LuaLoadFileHook, RequireFailures) {
    struct Case {
        const char* module;
        const char* message;
    };
    const Case cases[] = {
        {"absent", "error loading module 'absent' from file 'absent':\n\tcannot read absent"},
        {"broken", "error loading module 'broken' from file 'broken':\n\t[string \"broken\"]:1: "
                   "unexpected symbol near '<eof>'"},
    };
    for (const Case& c : cases) {
        const cvtest::LuaRun run = lua.Run(std::string("return require('") + c.module + "')");
        EXPECT_FALSE(run.ok);
        EXPECT_EQ(run.text, c.message);
    }
}

// package.preload is asked first and needs no file.
TEST_F(LuaLoadFileHook, PreloadComesFirst) {
    EXPECT_EQ(lua.Run("package.preload.helpers = function() return 'preloaded' end\n"
                      "return require('helpers')")
                  .text,
              "preloaded");
    EXPECT_TRUE(FakeScriptLoader::requests.empty());
}

// Without a hook (before the script host exists) scripts are read as plain files.
TEST(LuaLoadFile, PlainFilesWithoutAHook) {
    cvtest::TempDir dir;
    const std::string path = dir.WriteFile("plain.lua", "return 'plain ' .. 6 * 7");
    LuaTestState lua;
    EXPECT_EQ(lua.Run("return dofile('" + path + "')").text, "plain 42");
    const cvtest::LuaRun missing = lua.Run("return require('" + dir.Path() + "/none')");
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.text.find("error loading module"), std::string::npos) << missing.text;
}

// No script can load native code: only the preload and file searchers remain, and
// package.loadlib is still there for scripts that look for it but answers as a Lua without
// dynamic libraries does, even for a library every process has.
TEST(LuaLoadFile, NoNativeCode) {
    LuaTestState lua;
    const cvtest::LuaRun run = lua.Run("local f, reason, where = package.loadlib('libc.so.6', 'puts')\n"
                                       "return tostring(f) .. ' / ' .. reason .. ' / ' .. where");
    EXPECT_TRUE(run.ok) << run.text;
    EXPECT_EQ(run.text, "nil / dynamic libraries not enabled; check your Lua installation / absent");
    EXPECT_EQ(lua.Run("return #package.loaders").text, "2");
    EXPECT_EQ(lua.Run("return type(package.path)").text, "string");
}
