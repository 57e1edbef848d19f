// The scripts' math.random over the engine's generator: one sequence shared with the engine, seeded from
// scripts, with the language's ranges and argument errors.
#include "tests/script/ScriptHostFixture.h"

#include "foundation/EngineRandom.h"
#include "script/ScriptManager.h"

#include <gtest/gtest.h>

using cvtest::ScriptHostTest;

namespace {

using ScriptRandom = ScriptHostTest;

// Seed 1 gives 41, 18467, 6334...: a draw of the engine and a draw of a script take turns in one sequence;
// 0 to 32766 is the whole range of one value.
TEST_F(ScriptRandom, ScriptsAndEngineShareOneSequence) {
    ScriptManager::Initialize();
    EngineSeedRandom(1);
    EXPECT_EQ(EngineRandom(), 41);
    EXPECT_EQ(Eval("return math.random(0, 32766)"), "18467");
    EXPECT_EQ(EngineRandom(), 6334);
    Eval("math.randomseed(1)");
    EXPECT_EQ(Eval("return math.random(0, 32766)"), "41");
    EXPECT_EQ(EngineRandom(), 18467);
}

// Fractions stay below 1, one bound counts from 1, two bounds include both; an empty interval or too many
// arguments is the language's error.
TEST_F(ScriptRandom, RangesAndErrors) {
    ScriptManager::Initialize();
    EngineSeedRandom(3);
    EXPECT_EQ(Eval("for i = 1, 2000 do local r = math.random() if r < 0 or r >= 1 then return r end end "
                   "return 'in range'"),
              "in range");
    EXPECT_EQ(Eval("local seen = {} for i = 1, 2000 do seen[math.random(3)] = true end "
                   "return tostring(seen[1] and seen[2] and seen[3] and not seen[0] and not seen[4])"),
              "true");
    EXPECT_EQ(Eval("for i = 1, 2000 do local r = math.random(-2, 2) if r < -2 or r > 2 then return r end end "
                   "return 'in range'"),
              "in range");
    EXPECT_EQ(Eval("return math.random(5, 5)"), "5");
    EXPECT_NE(Eval("return math.random(0)").find("interval is empty"), std::string::npos);
    EXPECT_NE(Eval("return math.random(3, 2)").find("interval is empty"), std::string::npos);
    EXPECT_NE(Eval("return math.random(1, 2, 3)").find("wrong number of arguments"), std::string::npos);
    EXPECT_NE(Eval("math.randomseed('x')").find("number expected"), std::string::npos);
    TakeLines();
}

} // namespace
