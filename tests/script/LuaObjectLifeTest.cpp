// Table writes, closures and the collector's steps as scripts see them: a write into a table's array
// part asks __newindex only for an empty slot, closures share and keep their upvalues, an object
// stored in a table the collector has already marked survives, weak tables and finalisers behave
// alike under full and step-by-step collections, and running out of memory while making closures is
// a memory error that leaves the state usable.
#include "script/lua/Lua.h"
#include "tests/script/LuaTestState.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using cvtest::LuaTestState;

namespace {

// An allocator that refuses to hold more than a budget, counting the bytes Lua says it holds.
struct BudgetHeap {
    size_t budget = 0;
    size_t inUse = 0;
};

void* BudgetAlloc(void* ud, void* block, size_t oldSize, size_t newSize) {
    BudgetHeap* heap = static_cast<BudgetHeap*>(ud);
    if (newSize == 0) {
        std::free(block);
        heap->inUse -= oldSize;
        return nullptr;
    }
    if (heap->inUse - oldSize + newSize > heap->budget)
        return nullptr;
    void* grown = std::realloc(block, newSize);
    if (grown)
        heap->inUse = heap->inUse - oldSize + newSize;
    return grown;
}

// Runs the script on a state of its own and expects the text of its result.
void ExpectLifeResult(const char* script, const char* text) {
    LuaTestState lua;
    const cvtest::LuaRun run = lua.Run(script);
    ASSERT_TRUE(run.ok) << run.text;
    EXPECT_EQ(run.text, text);
}

} // namespace

// Each write names which keys reached __newindex (logged in order) and the values the table ends
// with; errors keep their messages.
TEST(LuaObjectLife, TableWritesAndNewIndex) {
    struct Case {
        const char* script;
        bool ok;
        const char* text;
    };
    const Case cases[] = {
        // {1, nil, 3} has a three-slot array part: a slot holding a value is written in place, an
        // empty one (also one just emptied) and keys outside it go to the metamethod.
        {"local log = {} "
         "local t = setmetatable({1, nil, 3}, {__newindex = function(t, k, v) log[#log + 1] = k "
         "rawset(t, k, v) end}) "
         "t[1] = 10 t[2] = 20 t[3] = nil t[3] = 30 t[4] = 40 t[1.5] = 15 t[0] = 0 t[-1] = -1 "
         "return table.concat(log, ' ') .. '|' .. t[1] .. ',' .. t[2] .. ',' .. t[3] .. ',' .. t[4]",
         true, "2 3 4 1.5 0 -1|10,20,30,40"},
        // __newindex as a table takes the write of an empty slot; an existing value is replaced.
        {"local store = {} local t = setmetatable({1, nil, 3}, {__newindex = store}) "
         "t[2] = 'b' t[1] = 'a' return tostring(rawget(t, 2)) .. ',' .. t[1] .. ',' .. store[2]",
         true, "nil,a,b"},
        // A metatable without __newindex lets an empty slot be written.
        {"local t = setmetatable({nil, nil}, {}) t[1] = 'p' t[2] = 'q' return t[1] .. t[2]", true, "pq"},
        // __newindex set after the table was written is asked from then on.
        {"local late = {} local u = setmetatable({5, 6}, late) u[1] = nil "
         "late.__newindex = function(t, k, v) rawset(t, k, v * 2) end u[1] = 7 u[2] = 8 "
         "return u[1] .. ',' .. u[2]",
         true, "14,8"},
        // -0 is the key 0; 2^31 is past any array part.
        {"local k = {} k[1] = 1 k[2] = 2 k[-0] = 'z' k[2^31] = 'big' k[2] = 'two' "
         "return k[0] .. ',' .. k[2^31] .. ',' .. k[1] .. ',' .. k[2]",
         true, "z,big,1,two"},
        {"local t = {1} local n = 0/0 t[n] = 1", false, "test:1: table index is NaN"},
        {"local t = {1} t[nil] = 1", false, "test:1: table index is nil"},
        {"local x = 5 x[1] = 2", false, "test:1: attempt to index local 'x' (a number value)"},
    };
    LuaTestState lua;
    for (const Case& c : cases) {
        const cvtest::LuaRun run = lua.Run(c.script);
        EXPECT_EQ(run.ok, c.ok) << c.script;
        EXPECT_EQ(run.text, c.text) << c.script;
    }
}

// Closures made in a loop each keep their own variable, closures of one scope share theirs, and an
// enclosing function's upvalues pass on to the closures made inside it.
TEST(LuaObjectLife, ClosuresKeepAndShareUpvalues) {
    ExpectLifeResult(R"(
local out = {}
local fs = {}
for i = 1, 3 do
  local shared = i * 10
  fs[i] = {function() return shared end, function(v) shared = v end}
end
fs[2][2](99)
out[#out + 1] = fs[1][1]() .. "," .. fs[2][1]() .. "," .. fs[3][1]()
local function counter()
  local n = 0
  return function() return function() n = n + 1 return n end end
end
local make = counter()
local a, b = make(), make()
a() a()
out[#out + 1] = b()
local function outer(x)
  local y = x + 1
  return function(z) return function() return x + y + z end end
end
out[#out + 1] = outer(1)(10)()
local caps = {}
local j = 0
while j < 3 do j = j + 1 local q = j caps[j] = function() q = q + 100 return q end end
caps[1]()
out[#out + 1] = caps[1]() .. "," .. caps[2]() .. "," .. caps[3]()
return table.concat(out, " ")
)",
                     "10,99,30 3 13 201,102,103");
}

// New tables written into the array part of a table while a collection is under way (so that the
// table may already be marked) are kept: each step of the collection runs between the writes.
TEST(LuaObjectLife, WritesIntoAMarkedTableSurvive) {
    ExpectLifeResult(R"(
local t = {}
for i = 1, 1000 do t[i] = false end
collectgarbage()
for round = 1, 300 do
  collectgarbage("step", 1)
  for i = 1, 1000 do t[i] = {i} end
end
collectgarbage()
local s = 0
for i = 1, 1000 do s = s + t[i][1] end
return s
)",
                     "500500");
}

// Weak tables lose the closures nothing else holds, and every userdata's finaliser runs.
TEST(LuaObjectLife, WeakTablesAndFinalisers) {
    ExpectLifeResult(R"(
local weak = setmetatable({}, {__mode = "v"})
local keys = setmetatable({}, {__mode = "k"})
local keep = {}
for i = 1, 200 do
  local f = function() return i end
  weak[i] = f
  keys[f] = i
  if i % 50 == 0 then keep[#keep + 1] = f end
end
local finalised = 0
for i = 1, 100 do getmetatable(newproxy(true)).__gc = function() finalised = finalised + 1 end end
collectgarbage()
local left, leftkeys = 0, 0
for _ in pairs(weak) do left = left + 1 end
for _ in pairs(keys) do leftkeys = leftkeys + 1 end
return left .. "," .. leftkeys .. "," .. finalised .. "," .. keep[4]()
)",
                     "4,4,100,200");
}

// Two collections made of the smallest steps free the strings, closures and userdata a function
// left behind and run their finalisers: the count of memory in use comes back to within a tenth of
// what the garbage had added (the string table shrinks by half a collection, so not all the way).
TEST(LuaObjectLife, StepByStepCollectionsFreeEverything) {
    ExpectLifeResult(R"(
local finalised = 0
local function garbage()
  local strings, fs = {}, {}
  for i = 1, 20000 do strings[i] = "text " .. i fs[i] = function() return i end end
  for i = 1, 50 do getmetatable(newproxy(true)).__gc = function() finalised = finalised + 1 end end
end
garbage()
collectgarbage()
collectgarbage()
local settled = collectgarbage("count")
garbage()
local full = collectgarbage("count")
local cycles, steps = 0, 0
while cycles < 2 and steps < 100000 do
  steps = steps + 1
  if collectgarbage("step", 0) then cycles = cycles + 1 end
end
local after = collectgarbage("count")
return tostring(cycles) .. "," .. tostring(full - settled > 1000) .. "," ..
       tostring(after - settled < (full - settled) / 10) .. "," .. finalised
)",
                     "2,true,true,100");
}

// Making closures until the allocator refuses is the memory error; the closures already made stay
// whole, and once they are dropped the same state makes closures again.
TEST(LuaObjectLife, RunningOutOfMemoryWhileMakingClosures) {
    BudgetHeap heap;
    heap.budget = 256u << 10;
    lua_State* L = lua_newstate(&BudgetAlloc, &heap);
    ASSERT_NE(L, nullptr);
    luaL_openlibs(L);
    // Each closure holds the one before it through an upvalue: nothing but closures and upvalues
    // is made until memory runs out.
    const char* const script = R"(
local head, n = nil, 0
local ok, err = pcall(function()
  for i = 1, 1e6 do
    local v, rest = i, head
    head = function() return v, rest end
    n = i
  end
end)
local count, sum, f = 0, 0, head
while f do
  local v, rest = f()
  count, sum, f = count + 1, sum + v, rest
end
local whole = count == n and sum == n * (n + 1) / 2
head, f = nil, nil
collectgarbage()
local again = {}
for i = 1, 100 do local w = i again[i] = function() return w * 2 end end
return tostring(ok) .. "," .. tostring(err) .. "," .. tostring(n > 100) .. "," .. tostring(whole) ..
       "," .. again[100]()
)";
    ASSERT_EQ(luaL_loadstring(L, script), 0);
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0) << lua_tostring(L, -1);
    EXPECT_STREQ(lua_tostring(L, -1), "false,not enough memory,true,true,200");
    lua_close(L);
    EXPECT_EQ(heap.inUse, 0u);
}
