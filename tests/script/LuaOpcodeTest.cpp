// The virtual machine's opcodes carry the engine's own numbers, in the compiler, the interpreter,
// the name and mode tables and every precompiled chunk alike.
#include "tests/script/ChunkLayout.h"
#include "tests/script/LuaTestState.h"

#include "lopcodes.h"

#include <gtest/gtest.h>
#include <cstring>
#include <set>

using cvtest::LuaTestState;

namespace {

// Uses every instruction of the machine at least once; its result shows that each one ran.
const char kEveryInstruction[] = R"(
local t = {}
local a, b = 7, 2
local s = a + b - a * b / b % b ^ 1
local n = -a
local z = not a
local len = #"abc"
local c = "x" .. a .. b
local m = a
local nl = nil
local less = a < b
if a == b or a <= b then s = 0 end
local tt = nl or b
if m then m = m + 1 end
g = a
local gg = g
t.x = 1
local tx = t.x
local obj = {f = function(self) return self.v end, v = 5}
local ov = obj:f()
local function up() a = a + 1 return a end
local caps = {}
for i = 1, 2 do local q = i caps[i] = function() return q end end
local sum = 0
for k, v in pairs({4, 5}) do sum = sum + v end
local list = {1, 2, 3}
local function va(...) return ... end
local function tail() return va(3) end
return table.concat({s, n, tostring(z), len, c, tostring(less), tt, m, gg, tx, ov, up(), caps[2](),
                     sum, #list, tail()}, ",")
)";

const char kEveryInstructionResult[] = "8,-7,false,3,x72,false,2,8,7,1,5,8,2,9,3,3";

} // namespace

// The numbering is part of every precompiled chunk the engine ships: a changed value breaks them all.
TEST(LuaOpcodes, EngineNumbering) {
    struct Case {
        OpCode op;
        int value;
        const char* name;
    };
    const Case cases[] = {
        {OP_SUB, 0, "SUB"},
        {OP_ADD, 1, "ADD"},
        {OP_LE, 2, "LE"},
        {OP_RETURN, 3, "RETURN"},
        {OP_FORPREP, 4, "FORPREP"},
        {OP_SETTABLE, 5, "SETTABLE"},
        {OP_LOADBOOL, 6, "LOADBOOL"},
        {OP_MUL, 7, "MUL"},
        {OP_LT, 8, "LT"},
        {OP_MOD, 9, "MOD"},
        {OP_TESTSET, 10, "TESTSET"},
        {OP_EQ, 11, "EQ"},
        {OP_CONCAT, 12, "CONCAT"},
        {OP_UNM, 13, "UNM"},
        {OP_CLOSURE, 14, "CLOSURE"},
        {OP_JMP, 15, "JMP"},
        {OP_GETTABLE, 16, "GETTABLE"},
        {OP_TFORLOOP, 17, "TFORLOOP"},
        {OP_POW, 18, "POW"},
        {OP_SETUPVAL, 19, "SETUPVAL"},
        {OP_VARARG, 20, "VARARG"},
        {OP_GETGLOBAL, 21, "GETGLOBAL"},
        {OP_NOT, 22, "NOT"},
        {OP_CLOSE, 23, "CLOSE"},
        {OP_CALL, 24, "CALL"},
        {OP_SETGLOBAL, 25, "SETGLOBAL"},
        {OP_GETUPVAL, 26, "GETUPVAL"},
        {OP_MOVE, 27, "MOVE"},
        {OP_SETLIST, 28, "SETLIST"},
        {OP_NEWTABLE, 29, "NEWTABLE"},
        {OP_SELF, 30, "SELF"},
        {OP_TEST, 31, "TEST"},
        {OP_FORLOOP, 32, "FORLOOP"},
        {OP_LEN, 33, "LEN"},
        {OP_TAILCALL, 34, "TAILCALL"},
        {OP_LOADNIL, 35, "LOADNIL"},
        {OP_LOADK, 36, "LOADK"},
        {OP_DIV, 37, "DIV"},
    };
    ASSERT_EQ(NUM_OPCODES, int(sizeof(cases) / sizeof(cases[0])));
    EXPECT_EQ(luaP_opnames[NUM_OPCODES], nullptr);
    for (const Case& c : cases) {
        EXPECT_EQ(int(c.op), c.value) << c.name;
        EXPECT_STREQ(luaP_opnames[c.value], c.name);
    }
}

// The compiler emits, and the interpreter runs, the same numbers; the chunk loader's code check
// reads each instruction's operand modes from the mode table, so a table out of step with the
// numbering rejects the reloaded chunk or runs it wrongly.
TEST(LuaOpcodes, EveryInstructionCompilesRunsAndReloads) {
    LuaTestState lua;
    const cvtest::LuaRun direct = lua.Run(kEveryInstruction);
    ASSERT_TRUE(direct.ok) << direct.text;
    EXPECT_EQ(direct.text, kEveryInstructionResult);

    const std::string chunk = lua.Dump(kEveryInstruction, "@every.lua");
    cvtest::ChunkLayout layout;
    ASSERT_TRUE(cvtest::ReadChunkLayout(chunk, layout));
    std::set<std::string> used;
    for (const uint32_t instruction : layout.instructions) {
        const int op = int(GET_OPCODE(instruction));
        ASSERT_LT(op, NUM_OPCODES);
        used.insert(luaP_opnames[op]);
    }
    EXPECT_EQ(int(used.size()), NUM_OPCODES);

    const cvtest::LuaRun reloaded = lua.Run(chunk, "@every.lua");
    ASSERT_TRUE(reloaded.ok) << reloaded.text;
    EXPECT_EQ(reloaded.text, kEveryInstructionResult);
}
