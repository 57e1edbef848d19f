// Fuzz target: the bytes as the text of "HttpParseJson" in a fresh script state; a value read back is
// written again with "HttpToJson", and text the writer made must parse again.
#include "fuzz/support/FuzzTarget.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "script/ScriptManager.h"
#include "script/lua/Lua.h"

#include <string>

namespace {

const char* const kCheck = "local value = HttpParseJson(...)\n"
                           "local text = HttpToJson(value)\n"
                           "if text ~= '' and HttpParseJson(text) == nil and text ~= 'null' then "
                           "error('written text does not parse: ' .. text) end\n";

} // namespace

// Whatever the text, neither function raises a script error and the stack holds what they return.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    RegisterMetaClassDescriptions();
    ScriptManager::Initialize();
    lua_State* const L = ScriptManager::GetState();
    if (luaL_loadstring(L, kCheck) != 0)
        FuzzFail(lua_tostring(L, -1));
    lua_pushlstring(L, reinterpret_cast<const char*>(data), size);
    if (lua_pcall(L, 1, 0, 0) != 0)
        FuzzFail(lua_tostring(L, -1));
    lua_settop(L, 0);
    ScriptManager::Shutdown();
    return 0;
}

// Documents of every kind: nesting, nulls, number keys, symbols, comments, escapes, a cut-off one.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    const char* const seeds[] = {
        "{\"name\": \"hero\", \"list\": [1, 2.5, null, true], \"7\": {\"\": false}}",
        "[\"#symbol:00000000000000FF\", \"#symbol:xyz\", -1e-400, 1e400, 16777217]",
        "/* note */ {\"a\\u0041\": [[], {}]} // end",
        "[[[[[[[[[[1]]]]]]]]]]",
        "{\"a\": [1, 2",
    };
    for (const char* seed : seeds)
        out.emplace_back(seed, seed + std::char_traits<char>::length(seed));
}
