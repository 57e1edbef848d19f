// Precompiled chunks: the header our runtime writes, both byte orders read, and the stock reasons
// for every damaged or cut chunk.
#include "tests/script/ChunkLayout.h"
#include "tests/script/LuaTestState.h"

#include "script/lua/Lua.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using cvtest::ChunkLayout;
using cvtest::LuaTestState;

namespace {

const char kScript[] = R"(
local greeting = "hello"
local function twice(n) return n * 2 end
local t = {}
for i = 1, 3 do t[#t + 1] = twice(i) + 0.5 end
return greeting .. " " .. table.concat(t, " ") .. " " .. tostring(1/3) .. " " .. tostring(nil == false)
)";
const char kScriptResult[] = "hello 2.5 4.5 6.5 0.33333334326744 false";

ChunkLayout LayoutOf(const std::string& chunk) {
    ChunkLayout layout;
    EXPECT_TRUE(cvtest::ReadChunkLayout(chunk, layout));
    return layout;
}

// An allocator that remembers the largest block asked for; it refuses blocks past 64 MB, so a load
// that sizes memory by a declared count fails instead of taking gigabytes.
struct LargestBlockHeap {
    size_t largest = 0;
};

void* LargestBlockAlloc(void* heap, void* block, size_t, size_t newSize) {
    if (newSize == 0) {
        std::free(block);
        return nullptr;
    }
    size_t& largest = static_cast<LargestBlockHeap*>(heap)->largest;
    largest = std::max(largest, newSize);
    return newSize > (64u << 20) ? nullptr : std::realloc(block, newSize);
}

} // namespace

// Signature, version 5.1, official format, byte order 1, then 4-byte integers, lengths,
// instructions and numbers, numbers not integral.
TEST(LuaChunks, HeaderOfDumpedChunks) {
    LuaTestState lua;
    const std::string chunk = lua.Dump(kScript);
    const std::string expected("\x1bLua\x51\x00\x01\x04\x04\x04\x04\x00", cvtest::kChunkHeaderSize);
    EXPECT_EQ(chunk.substr(0, cvtest::kChunkHeaderSize), expected);
    EXPECT_EQ(lua.Run("return string.dump(function() end):sub(1, 12)").text, expected);
}

// A chunk from a machine of the other byte order (any byte-order byte but 1) loads to the same
// function as the one this machine wrote.
TEST(LuaChunks, BothByteOrdersLoad) {
    LuaTestState lua;
    const std::string chunk = lua.Dump(kScript, "@script.lua");
    const ChunkLayout layout = LayoutOf(chunk);
    for (const char order : {'\x01', '\x00', '\x7f'}) {
        const std::string bytes = order == 1 ? chunk : cvtest::SwapChunkByteOrder(chunk, layout, order);
        const cvtest::LuaRun run = lua.Run(bytes, "@script.lua");
        EXPECT_TRUE(run.ok) << int(order) << ": " << run.text;
        EXPECT_EQ(run.text, kScriptResult) << int(order);
    }
    // The swapped chunk is not this machine's chunk read as it is: reading it unswapped fails.
    std::string misread = cvtest::SwapChunkByteOrder(chunk, layout, 0);
    misread[cvtest::kChunkByteOrderOffset] = 1;
    EXPECT_FALSE(lua.Run(misread, "@script.lua").ok);
}

// Each header byte but the byte order is checked; a double-precision build's chunk (8-byte
// numbers, or 8-byte lengths of a 64-bit build) is refused.
TEST(LuaChunks, DamagedHeaders) {
    struct Case {
        size_t offset;
        char value;
    };
    const Case cases[] = {
        {0, '\x1c'}, {1, 'l'},    {3, 'b'},    {4, '\x50'},  {5, '\x01'},
        {7, '\x08'}, {8, '\x08'}, {9, '\x08'}, {10, '\x08'}, {11, '\x01'},
    };
    LuaTestState lua;
    const std::string chunk = lua.Dump(kScript);
    for (const Case& c : cases) {
        std::string bytes = chunk;
        bytes[c.offset] = c.value;
        const cvtest::LuaRun run = lua.Load(bytes, "@damaged.lua");
        EXPECT_FALSE(run.ok) << c.offset;
        // A first byte other than the signature's makes the text compiler read it instead.
        if (c.offset != 0) {
            EXPECT_EQ(run.text, "damaged.lua: bad header in precompiled chunk") << c.offset;
        }
    }
}

// Cut anywhere after its first byte, a chunk fails to load with "unexpected end"; the message
// names the chunk as the stock loader does.
TEST(LuaChunks, TruncatedChunks) {
    LuaTestState lua;
    const std::string chunk = lua.Dump(kScript);
    for (size_t size = 1; size < chunk.size(); ++size) {
        int status = 0;
        const cvtest::LuaRun run = lua.Load(chunk.substr(0, size), "@cut.lua", &status);
        EXPECT_EQ(status, LUA_ERRSYNTAX) << size;
        EXPECT_EQ(run.text, "cut.lua: unexpected end in precompiled chunk") << size;
    }
    struct Case {
        const char* chunkName;
        const char* shownName;
    };
    const Case names[] = {
        {"@file.lua", "file.lua"},
        {"=console", "console"},
        {"plain name", "plain name"},
        {"\x1bLua", "binary string"},
    };
    const std::string cut = chunk.substr(0, chunk.size() / 2);
    for (const Case& n : names)
        EXPECT_EQ(lua.Load(cut, n.chunkName).text,
                  std::string(n.shownName) + ": unexpected end in precompiled chunk");
}

// Damage inside the function records: a negative count, an unknown constant type, an
// instruction the code check refuses; an absurd count fails cleanly without taking the memory.
TEST(LuaChunks, DamagedRecords) {
    LuaTestState lua;
    const std::string chunk = lua.Dump(kScript);
    const ChunkLayout layout = LayoutOf(chunk);
    ASSERT_FALSE(layout.codeCounts.empty());
    ASSERT_FALSE(layout.constantTypes.empty());
    ASSERT_FALSE(layout.instructionOffsets.empty());

    std::string negative = chunk;
    negative.replace(layout.codeCounts[0], 4, "\xff\xff\xff\xff", 4);
    EXPECT_EQ(lua.Load(negative, "=c").text, "c: bad integer in precompiled chunk");

    std::string badConstant = chunk;
    badConstant[layout.constantTypes[0]] = 7;
    EXPECT_EQ(lua.Load(badConstant, "=c").text, "c: bad constant in precompiled chunk");

    std::string badCode = chunk;
    badCode[layout.instructionOffsets[0]] = '\x3f'; // opcode 63: no such instruction
    EXPECT_EQ(lua.Load(badCode, "=c").text, "c: bad code in precompiled chunk");

    // The largest count: its size computed in int would overflow; the chunk holds far fewer bytes.
    std::string huge = chunk;
    huge.replace(layout.codeCounts[0], 4, "\xff\xff\xff\x7f", 4);
    int status = 0;
    EXPECT_EQ(lua.Load(huge, "=c", &status).text, "c: unexpected end in precompiled chunk");
    EXPECT_EQ(status, LUA_ERRSYNTAX);
    EXPECT_EQ(lua.Run(kScript).text, kScriptResult);
}

// Every declared length and count of a chunk (strings, code, constants, nested functions, line info,
// local variables, upvalue names), set to 2^28 or to 2^31 - 1, fails the load as a damaged chunk without
// asking for more than a few kilobytes: memory follows the bytes the chunk holds, not what it declares.
TEST(LuaChunks, DeclaredSizesTakeNoMemoryTheBytesDoNotHold) {
    const std::string chunk = LuaTestState().Dump(kScript);
    const ChunkLayout layout = LayoutOf(chunk);
    // The script's two functions: each has a source name (the nested one empty), code, constants,
    // functions, line info, local variables and upvalue names; plus the strings among them.
    ASSERT_GE(layout.sizes.size(), 14u);
    LargestBlockHeap heap;
    lua_State* const L = lua_newstate(&LargestBlockAlloc, &heap);
    ASSERT_NE(L, nullptr);
    for (const size_t at : layout.sizes) {
        for (const char* declared : {"\x00\x00\x00\x10", "\xff\xff\xff\x7f"}) {
            std::string damaged = chunk;
            damaged.replace(at, 4, declared, 4);
            heap.largest = 0;
            EXPECT_EQ(luaL_loadbuffer(L, damaged.data(), damaged.size(), "=c"), LUA_ERRSYNTAX) << "at " << at;
            const char* const text = lua_tostring(L, -1);
            EXPECT_NE(std::string(text ? text : "").find(" in precompiled chunk"), std::string::npos)
                << "at " << at << ": " << (text ? text : "");
            EXPECT_LT(heap.largest, 64u << 10) << "at " << at;
            lua_settop(L, 0);
        }
    }
    // The whole chunk still loads in the same state and runs.
    ASSERT_EQ(luaL_loadbuffer(L, chunk.data(), chunk.size(), "=c"), 0);
    luaL_openlibs(L);
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0);
    EXPECT_STREQ(lua_tostring(L, -1), kScriptResult);
    lua_close(L);
}

// A nested function is written without its source and takes its parent's in error positions,
// also in the other byte order.
TEST(LuaChunks, NestedFunctionsTakeTheParentSource) {
    LuaTestState lua;
    const char code[] = "return function()\n  error('boom')\nend";
    const std::string chunk = lua.Dump(code, "@parent.lua");
    const std::string swapped = cvtest::SwapChunkByteOrder(chunk, LayoutOf(chunk), 0);
    for (const std::string& bytes : {chunk, swapped}) {
        ASSERT_EQ(luaL_loadbuffer(lua.L(), bytes.data(), bytes.size(), "=loaded"), 0);
        ASSERT_EQ(lua_pcall(lua.L(), 0, 1, 0), 0);
        EXPECT_NE(lua_pcall(lua.L(), 0, 0, 0), 0);
        EXPECT_STREQ(lua_tostring(lua.L(), -1), "parent.lua:2: boom");
        lua_settop(lua.L(), 0);
    }
}
