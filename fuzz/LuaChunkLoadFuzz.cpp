// Fuzz target: bytes loaded as a script, precompiled chunk or source text, in either byte order. Loading
// only: a loaded chunk is never run here.
#include "fuzz/support/FuzzTarget.h"
#include "tests/script/ChunkLayout.h"
#include "tests/script/LuaTestState.h"

#include <string>
#include <string_view>

namespace {
const char* const kScripts[] = {
    "return 1",
    R"(local t = {}
for i = 1, 3 do t[#t + 1] = function(x) return x * i + 0.5 end end
local s = "text" .. tostring(#t)
return s, t[2](4), {a = 1, [2] = "b", c = {nil, false, true}})",
};
} // namespace

// Whatever the bytes, the load ends with a function or an error message, never more.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    cvtest::LuaTestState lua;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    int status = -1;
    lua.Load(bytes, "=fuzz", &status);
    return 0;
}

// Chunks our runtime dumps, in this machine's byte order and in the other, and the source texts.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    cvtest::LuaTestState lua;
    for (const char* script : kScripts) {
        const std::string chunk = lua.Dump(script);
        cvtest::ChunkLayout layout;
        if (!cvtest::ReadChunkLayout(chunk, layout))
            FuzzFail("a dumped chunk does not read");
        const std::string swapped = cvtest::SwapChunkByteOrder(chunk, layout, 0);
        for (const std::string_view bytes :
             {std::string_view(chunk), std::string_view(swapped), std::string_view(script)})
            out.emplace_back(bytes.begin(), bytes.end());
    }
}
