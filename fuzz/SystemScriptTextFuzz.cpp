// Fuzz target: the text-reading script functions of the system family given the input bytes as their
// text (zero bytes, any length, any characters): Hex64ToDec must answer decimal digits that fit 64 bits,
// the symbol, type-name, install-path and note-category functions must not raise a script error.
#include "fuzz/support/FuzzTarget.h"
#include "game/logic/Note.h"
#include "object/ObjCacheManager.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "script/ScriptManager.h"
#include "script/lua/Lua.h"

#include <string>

namespace {

const char* const kSystemFunctions[] = {"Hex64ToDec",     "StringToSymbol",      "SymbolToString", "TypeName",
                                        "GetInstallPath", "GetTextFileContents", "NoteAddCategory"};
// "18446744073709551615": the largest unsigned 64-bit value has 20 digits.
constexpr size_t kMaxDecimalDigits = 20;

// Calls the global with the text as its one argument; the call must not fail.
void CallWithText(lua_State* L, const char* function, const uint8_t* data, size_t size) {
    lua_getglobal(L, function);
    // An empty input may come without any bytes at all: no pointer reaches the copy then.
    if (size == 0)
        lua_pushliteral(L, "");
    else
        lua_pushlstring(L, reinterpret_cast<const char*>(data), size);
    if (lua_pcall(L, 1, 1, 0) != 0)
        FuzzFail(lua_tostring(L, -1));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    RegisterMetaClassDescriptions();
    ObjCacheManager cache;
    ScriptManager::Initialize();
    lua_State* const L = ScriptManager::GetState();
    for (const char* const function : kSystemFunctions) {
        CallWithText(L, function, data, size);
        if (std::string(function) == "Hex64ToDec") {
            size_t length = 0;
            const char* const text = lua_tolstring(L, -1, &length);
            if (!text || length == 0 || length > kMaxDecimalDigits ||
                std::string(text, length).find_first_not_of("0123456789") != std::string::npos)
                FuzzFail("Hex64ToDec answered something other than a decimal number");
        }
        lua_settop(L, 0);
    }
    ScriptManager::Shutdown();
    NoteCategory::ClearRegistry();
    cache.Shutdown();
    return 0;
}

void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    for (const std::string text : {"ff", "0x10", "", "  -1", "FFFFFFFFFFFFFFFFFFFF", "sh", "a/b", "..\\x"})
        out.emplace_back(text.begin(), text.end());
}
