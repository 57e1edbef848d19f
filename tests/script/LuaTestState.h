// A Lua state for tests: the standard libraries over a bounded allocator, and helpers that run code.
#pragma once
#include <string>
#include <string_view>

struct lua_State;

namespace cvtest {

// What a run gave: its first result through tostring, or the error message.
struct LuaRun {
    bool ok = false;
    std::string text;
};

class LuaTestState {
public:
    // The allocator refuses blocks above this, as the engine's heap refuses what it cannot hold.
    static constexpr size_t kMaxBlock = 64u << 20;

    LuaTestState();
    ~LuaTestState();
    LuaTestState(const LuaTestState&) = delete;
    LuaTestState& operator=(const LuaTestState&) = delete;

    lua_State* L() const { return mL; }

    // Compiles source text or a precompiled chunk under the chunk name and runs it.
    LuaRun Run(std::string_view code, const char* chunkName = "=test");
    // Only compiles or loads: the status of luaL_loadbuffer and, on failure, its message.
    LuaRun Load(std::string_view code, const char* chunkName, int* status = nullptr);
    // The precompiled chunk of the compiled code, as lua_dump writes it.
    std::string Dump(std::string_view code, const char* chunkName = "=test");

private:
    LuaRun CallTop();

    lua_State* mL = nullptr;
};

} // namespace cvtest
