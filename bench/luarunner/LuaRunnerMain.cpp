// cv_lua_runner -e CHUNK: runs one chunk on the engine's Lua runtime in a process of its own, as the
// stock interpreter's `lua5.1 -e CHUNK` does. The script benchmark starts both the same way, so that
// each side's workloads run in a fresh process on a fresh C library heap with Lua's default allocator,
// and neither inherits the benchmark executable's heap, its counting malloc or its size.
#include "script/lua/Lua.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 3 || std::strcmp(argv[1], "-e") != 0) {
        std::fprintf(stderr, "usage: %s -e CHUNK\n", argv[0]);
        return 2;
    }
    lua_State* L = luaL_newstate();
    if (!L) {
        std::fprintf(stderr, "%s: cannot create a Lua state\n", argv[0]);
        return 1;
    }
    luaL_openlibs(L);
    const char* chunk = argv[2];
    int failed = luaL_loadbuffer(L, chunk, std::strlen(chunk), "=(command line)");
    if (!failed)
        failed = lua_pcall(L, 0, 0, 0);
    if (failed) {
        const char* message = lua_tostring(L, -1);
        std::fprintf(stderr, "%s: %s\n", argv[0], message ? message : "(error object is not a string)");
    }
    lua_close(L);
    return failed ? 1 : 0;
}
