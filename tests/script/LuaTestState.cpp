// A Lua state for tests: the standard libraries over a bounded allocator, and helpers that run code.
#include "tests/script/LuaTestState.h"

#include "script/lua/Lua.h"

#include <gtest/gtest.h>
#include <cstdlib>

namespace cvtest {
namespace {

// Lua's one allocation hook: size zero frees, a null block makes realloc allocate afresh, and any
// other call resizes, keeping the contents.
void* BoundedAlloc(void*, void* block, size_t, size_t newSize) {
    if (newSize == 0) {
        std::free(block);
        return nullptr;
    }
    // Null for a nonzero size tells Lua the allocation failed, and the old block stays valid. The
    // limit is 64 * 1048576 = 67108864 bytes; a block of exactly that size still passes.
    if (newSize > LuaTestState::kMaxBlock)
        return nullptr;
    return std::realloc(block, newSize);
}

// lua_dump hands the chunk over in pieces, so each is appended; returning 0 lets it go on,
// anything else would stop it.
int CollectChunk(lua_State*, const void* bytes, size_t size, void* out) {
    static_cast<std::string*>(out)->append(static_cast<const char*>(bytes), size);
    return 0;
}

} // namespace

LuaTestState::LuaTestState() : mL(lua_newstate(&BoundedAlloc, nullptr)) {
    luaL_openlibs(mL);
}

LuaTestState::~LuaTestState() {
    lua_close(mL);
}

LuaRun LuaTestState::Load(std::string_view code, const char* chunkName, int* status) {
    const int s = luaL_loadbuffer(mL, code.data(), code.size(), chunkName);
    if (status)
        *status = s;
    LuaRun run;
    run.ok = s == 0;
    if (!run.ok && lua_isstring(mL, -1))
        run.text = lua_tostring(mL, -1);
    // Drops the compiled function or the message, along with whatever else the caller had on the
    // stack.
    lua_settop(mL, 0);
    return run;
}

LuaRun LuaTestState::Run(std::string_view code, const char* chunkName) {
    if (luaL_loadbuffer(mL, code.data(), code.size(), chunkName) != 0) {
        LuaRun run{false, lua_tostring(mL, -1)};
        lua_settop(mL, 0);
        return run;
    }
    return CallTop();
}

LuaRun LuaTestState::CallTop() {
    LuaRun run;
    // Exactly one result is asked for, so code that returns nothing gives nil and the text "nil".
    run.ok = lua_pcall(mL, 0, 1, 0) == 0;
    if (run.ok) {
        lua_getglobal(mL, "tostring");
        lua_insert(mL, -2);
        lua_call(mL, 1, 1);
    }
    // The length is taken along so that text with embedded zeros is copied whole.
    size_t length = 0;
    if (const char* text = lua_tolstring(mL, -1, &length))
        run.text.assign(text, length);
    lua_settop(mL, 0);
    return run;
}

std::string LuaTestState::Dump(std::string_view code, const char* chunkName) {
    std::string chunk;
    EXPECT_EQ(luaL_loadbuffer(mL, code.data(), code.size(), chunkName), 0) << lua_tostring(mL, -1);
    // lua_dump reads the function on top without popping it; the settop below removes it.
    EXPECT_EQ(lua_dump(mL, &CollectChunk, &chunk), 0);
    lua_settop(mL, 0);
    return chunk;
}

} // namespace cvtest
