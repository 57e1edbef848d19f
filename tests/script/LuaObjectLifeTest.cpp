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

// An allocator that refuses to hold more than a budget, or any request for more memory once it has
// granted a number of them, counting the bytes Lua says it holds.
struct BudgetHeap {
    size_t budget = 0;
    long grantsLeft = -1; // below 0: no limit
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
    if (newSize > oldSize && heap->grantsLeft >= 0) {
        if (heap->grantsLeft == 0)
            return nullptr;
        --heap->grantsLeft;
    }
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

// Closures made inside coroutines share the coroutine's variables while it is suspended; the errors
// that end an inner and then the outer coroutine close those variables, which the closures then keep
// (also once the coroutine itself is collected).
TEST(LuaObjectLife, UpvaluesOfCoroutinesEndedByErrors) {
    ExpectLifeResult(R"(
local keep = {}
local co = coroutine.create(function(a)
  local x = a
  keep[1] = function() x = x + 1 return x end
  local y = coroutine.yield(x)
  keep[2] = function() return x + y end
  local inner = coroutine.wrap(function()
    local z = y
    keep[3] = function() z = z + x return z end
    coroutine.yield()
    error("inner " .. z)
  end)
  inner()
  keep[3]()
  local ok, e = pcall(inner)
  keep[4] = e
  x = x + 100
  error("boom " .. x)
end)
local r = {}
local ok1, v1 = coroutine.resume(co, 5)
r[#r + 1] = tostring(ok1) .. " " .. v1
r[#r + 1] = keep[1]()
local ok2, e2 = coroutine.resume(co, 7)
r[#r + 1] = tostring(ok2) .. " " .. e2
co = nil
collectgarbage()
r[#r + 1] = keep[1]()
r[#r + 1] = keep[2]()
r[#r + 1] = keep[3]()
r[#r + 1] = keep[4]
return table.concat(r, "|")
)",
                     "true 5|6|false test:19: boom 106|107|114|120|test:12: inner 13");
}

// With the collector stepping at every closure, finalisers run from inside the making of closures and
// make closures of their own: every closure keeps its upvalues and every finaliser runs once.
TEST(LuaObjectLife, FinalisersMakeClosuresWhileClosuresAreMade) {
    ExpectLifeResult(R"(
collectgarbage("setpause", 0)
collectgarbage("setstepmul", 100)
local made, keep = {}, {}
local function fin()
  local n = #made
  local shared = n * 2
  made[n + 1] = {function() return n end, function() shared = shared + 1 return shared end}
end
for i = 1, 300 do
  getmetatable(newproxy(true)).__gc = fin
  local a = i
  local f = function() return function() a = a + 1 return a end, function() return a end end
  local inc, get = f()
  inc()
  keep[i] = get
end
local beforeFull = #made
collectgarbage("setpause", 200)
collectgarbage("setstepmul", 200)
collectgarbage()
local sum, ok = 0, true
for i = 1, 300 do sum = sum + keep[i]() end
for k = 1, #made do ok = ok and made[k][1]() == k - 1 and made[k][2]() == 2 * k - 1 end
return sum .. "," .. #made .. "," .. tostring(ok) .. "," .. tostring(beforeFull > 0)
)",
                     "45450,300,true,true");
}

// The allocator refuses at every point of a script that makes closures, their upvalues and coroutines
// in turn: each run ends with the memory error (or, given enough, the script's result), the state
// makes closures again afterwards and every byte is given back at close.
TEST(LuaObjectLife, MemoryErrorAtEveryRequestWhileMakingClosures) {
    const char* const script = R"(
local head, cos = nil, {}
for i = 1, 40 do
  local a, b = i, {i}
  local rest = head
  head = function() a = a + 1 return a, b, rest end
  local co = coroutine.create(function(x)
    local y = x
    local f = function() y = y + b[1] return y end
    coroutine.yield(f)
    error("e")
  end)
  local ok, f = coroutine.resume(co, i)
  if not ok then error(f, 0) end
  f()
  local _, e = coroutine.resume(co)
  if e == "not enough memory" then error(e, 0) end
  cos[i] = f
end
local n, s, f = 0, 0, head
while f do local v, _, r = f() n = n + 1 s = s + v f = r end
for i = 1, 40 do s = s + cos[i]() end
return n .. "," .. s
)";
    const char* const again =
        "local r = {} for i = 1, 200 do local v = i r[i] = function() return v * 2 end end "
        "collectgarbage() return r[200]()";
    int failures = 0;
    bool finished = false;
    for (long grants = 0; grants < 100000 && !finished; ++grants) {
        BudgetHeap heap;
        heap.budget = 64u << 20;
        lua_State* L = lua_newstate(&BudgetAlloc, &heap);
        ASSERT_NE(L, nullptr);
        luaL_openlibs(L);
        ASSERT_EQ(luaL_loadstring(L, script), 0);
        heap.grantsLeft = grants;
        const int status = lua_pcall(L, 0, 1, 0);
        heap.grantsLeft = -1;
        const std::string text = lua_tostring(L, -1);
        lua_settop(L, 0);
        if (status == 0) {
            EXPECT_EQ(text, "40,3320");
            finished = true;
        } else {
            ++failures;
            // The script passes on a coroutine's memory error as its own error.
            ASSERT_EQ(text, "not enough memory") << grants << ", status " << status;
        }
        ASSERT_EQ(luaL_dostring(L, again), 0) << grants;
        EXPECT_STREQ(lua_tostring(L, -1), "400") << grants;
        lua_close(L);
        ASSERT_EQ(heap.inUse, 0u) << grants;
    }
    EXPECT_TRUE(finished);
    EXPECT_GT(failures, 300);
}
