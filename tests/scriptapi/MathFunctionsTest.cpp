// The math script functions: vectors built, combined, rescaled and clamped, the in-place forms,
// comparisons, the signed angles, Euler angles of directions, rotations about axes, a point's distance
// to a line, rays against planes and an agent's selection box, quaternions from directions and axes,
// their product, interpolation, forward vector and Euler angles, and damaged arguments.
#include <gtest/gtest.h>

#include <string>

#include "foundation/Quaternion.h"
#include "foundation/Vector.h"
#include "scene/AgentModules.h"
#include "scene/nav/InstallNavSeams.h"
#include "tests/scriptapi/SceneScriptFixture.h"

namespace cvtest {
namespace {

// Numbers rounded to four decimals, so that single-precision results compare as text.
const char* const kMathHelpers = "function R4(n) if n ~= n then return 'nan' end\n"
                                 "  return string.format('%g', math.floor(n * 10000 + 0.5) / 10000) end\n"
                                 "function V(v) if type(v) ~= 'table' then return tostring(v) end\n"
                                 "  return R4(v.x) .. ' ' .. R4(v.y) .. ' ' .. R4(v.z) end\n"
                                 "function Q(q) return V(q) .. ' ' .. R4(q.w) end\n";

// Every case runs as script text and is compared as text, so the expected strings depend on the
// helper functions the constructor loads. The street holds two agents for the ray tests: a crate
// with a selection box and a lamp without one.
class MathFunctionsTest : public SceneScriptTest {
protected:
    MathFunctionsTest() {
        InstallNavSeams();
        PropertySet* const selectable = MakeSet("module_selectable.prop").GetObject();
        // The box is 2 wide, 2 high and 1 deep, and its floor is at y = 0, so y = 1 is its middle
        // height. The fractions expected in RaysAgainstASelectionBox are worked out from these two
        // corners; changing either one changes them.
        selectable->SetKeyValue(Symbol("Extents Min"), Vector3(-1.0f, 0.0f, -0.5f));
        selectable->SetKeyValue(Symbol("Extents Max"), Vector3(1.0f, 2.0f, 0.5f));
        selectable->SetKeyValue(Symbol("Game Selectable"), true);
        // The extents are stored before this load and before the crate, which lists this set, is
        // created. Keep new module keys above this call too.
        AgentModules::LoadPropertySets();
        // Placed away from the origin: the ray test takes the box as stored, not moved with the agent.
        mpStreet->CreateAgent(String("crate"), MakeSet("crate.prop", {"module_selectable.prop"}),
                              Vector3(50.0f, 0.0f, 50.0f), Quaternion(), false);
        // Its set lists no parent, so the lamp has no selection extents: the counterpart to the
        // crate for a ray that must answer nil.
        mpStreet->CreateAgent(String("lamp"), MakeSet("lamp.prop"), Vector3(), Quaternion(), false);
        // Defines R4, V and Q as script globals, which the later chunks of each test call; without
        // this the two wrappers below would call nil.
        Run(kMathHelpers);
        // Reading the count also restarts it, as DamagedArguments shows by getting 1 twice in a
        // row. Dropping it here means a test counts only its own errors.
        ScriptErrors();
    }
    // Calls the script function V, not itself. A result that is no table prints through tostring,
    // so a nil or a boolean shows up in the comparison instead of failing inside the helper.
    static std::string V(const std::string& expression) { return Run("return V(" + expression + ")"); }
    // Appends w after x, y and z. Unlike V it needs a table, because it indexes the result for w
    // even when V has only printed it.
    static std::string Q(const std::string& expression) { return Run("return Q(" + expression + ")"); }
};

TEST_F(MathFunctionsTest, BuildingAndCombiningVectors) {
    EXPECT_EQ(V("Vector()"), "0 0 0");
    EXPECT_EQ(V("Vector({x = 1, y = 2})"), "1 2 0") << "a missing field reads as 0";
    EXPECT_EQ(V("Vector(4, 5)"), "4 5 0");
    EXPECT_EQ(V("Vector(4, 5, 6)"), "4 5 6");
    // The first four digits are the returned values and the last 4 is the number of values
    // returned, so an extra or missing result would show.
    EXPECT_EQ(Run("local a, b, c, d = Vector(1, 2, 3, 4) return a .. b .. c .. d .. select('#', "
                  "Vector(1, 2, 3, 4))"),
              "12344")
        << "four arguments come back as they are";
    EXPECT_EQ(V("VectorAdd({x = 1, y = 2, z = 3}, {x = 0.5, y = -2, z = 0})"), "1.5 0 3");
    EXPECT_EQ(V("VectorSubtract({x = 1, y = 2, z = 3}, {x = 0.5, y = -2, z = 0})"), "0.5 4 3");
    EXPECT_EQ(V("VectorCross({x = 1}, {y = 1})"), "0 0 1");
    EXPECT_EQ(V("VectorCross({y = 1}, {x = 1})"), "0 0 -1");
    EXPECT_EQ(Run("return VectorDot({x = 1, y = 2, z = 3}, {x = 4, y = -5, z = 0.5})"), "-4.5");
    EXPECT_EQ(Run("return VectorLength({x = 3, z = 4})"), "5");
    EXPECT_EQ(Run("return VectorLengthSq({x = 3, z = 4})"), "25");
    EXPECT_EQ(Run("return VectorDistance({x = 1, y = 1}, {x = 4, y = 5})"), "5");
    EXPECT_EQ(Run("return VectorDistanceSq({x = 1, y = 1}, {x = 4, y = 5})"), "25");
    EXPECT_EQ(V("VectorScale({x = 1, y = -2, z = 0.5}, 0.3)"), "0.3 -0.6 0.15");
    // Negating 0 may give -0, but the helper rounds it to plain 0: -0 * 10000 + 0.5 floors to 0.
    EXPECT_EQ(V("VectorNegate({x = 1, y = -2, z = 0})"), "-1 2 0");
    EXPECT_EQ(V("VectorProject({x = 2, y = 3}, {x = 1})"), "2 0 0");
    // The second vector need not have length 1: the dot product 2 over the squared length 4 gives
    // half of (0, 2, 0). Dividing by the length alone would give (0, 2, 0).
    EXPECT_EQ(V("VectorProject({x = 1, y = 1}, {y = 2})"), "0 1 0");
    EXPECT_EQ(V("VectorProject({x = 1}, {})"), "nan nan nan") << "a zero second vector divides 0 by 0";
    EXPECT_EQ(ScriptErrors(), 0u);
}

// Each row starts from a fresh (3, 0, 4), whose length of 5 keeps the rescaled results short:
// clamping to 2 multiplies by 2/5 and gives (1.2, 0, 1.6).
TEST_F(MathFunctionsTest, InPlaceFormsWriteTheFirstTable) {
    const struct {
        const char* call;
        const char* expected;
    } cases[] = {
        {"VectorAddInPlace(v, {x = 1, y = 1, z = 1})", "4 1 5"},
        {"VectorSubtractInPlace(v, {x = 1, y = 1, z = 1})", "2 -1 3"},
        {"VectorCrossInPlace(v, {y = 1})", "-4 0 3"},
        {"VectorScaleInPlace(v, 2)", "6 0 8"},
        {"VectorNegateInPlace(v)", "-3 0 -4"},
        {"VectorNormalizeInPlace(v)", "0.6 0 0.8"},
        {"VectorSetLengthInPlace(v, 10)", "6 0 8"},
        {"VectorClampInPlace(v, 2)", "1.2 0 1.6"},
        {"VectorSet(v, 7, 8, 9)", "7 8 9"},
    };
    for (const auto& c : cases) {
        // The call sits inside select('#', ...), so n counts its results. The trailing #0 proves
        // that an in-place form returns nothing at all, not even nil.
        EXPECT_EQ(Run(std::string("local v = {x = 3, y = 0, z = 4} local n = select('#', ") + c.call +
                      ") return V(v) .. ' #' .. n"),
                  std::string(c.expected) + " #0")
            << c.call;
    }
    // Through the script's own assignment: a metatable's __newindex sees the writes in order.
    EXPECT_EQ(Run("local seen = '' local v = setmetatable({}, {__newindex = function(t, k, x) seen = "
                  "seen .. k .. x .. ' ' end}) VectorAddInPlace(v, {x = 1, y = 2, z = 3}) return seen"),
              "x1 y2 z3 ");
    EXPECT_NE(Run("VectorAddInPlace(5, {x = 1}) return 'went on'").find("error"), std::string::npos)
        << "a first argument that is not a table raises the indexing error";
    // Still 0 although the call above raised an error: a raised error comes back in the text from
    // Run and is not part of this count.
    EXPECT_EQ(ScriptErrors(), 0u);
}

// The optional second argument of VectorNormalize is the wanted length. VectorClamp takes the
// maximum first and then the minimum, and the short vector used here has length 0.5.
TEST_F(MathFunctionsTest, NormalisingAndClamping) {
    EXPECT_EQ(V("VectorNormalize({})"), "0 0 0");
    EXPECT_EQ(V("VectorNormalize({x = 3, z = 4})"), "0.6 0 0.8");
    EXPECT_EQ(V("VectorNormalize({x = 3, z = 4}, 10)"), "6 0 8");
    EXPECT_EQ(V("VectorSetLength({x = 3, z = 4}, 0.5)"), "0.3 0 0.4");
    EXPECT_EQ(V("VectorSetLength({}, 5)"), "0 0 0") << "a zero vector stays zero";
    EXPECT_EQ(V("VectorClamp({x = 3, z = 4}, 2)"), "1.2 0 1.6");
    EXPECT_EQ(V("VectorClamp({x = 0.3, z = 0.4}, 2, 1)"), "0.6 0 0.8") << "raised to the minimum";
    EXPECT_EQ(V("VectorClamp({x = 0.3, z = 0.4}, 2)"), "0.3 0 0.4");
    EXPECT_EQ(V("VectorClamp({x = 0.3, z = 0.4}, 2, 1, 0)"), "0.3 0 0.4") << "four arguments: no minimum";
    // The limits contradict each other: the maximum 0.2 would shorten the vector, yet the result
    // has length 1, so the minimum decides.
    EXPECT_EQ(V("VectorClamp({x = 0.3, z = 0.4}, 0.2, 1)"), "0.6 0 0.8") << "the minimum wins";
    EXPECT_EQ(V("VectorClamp({x = 0.3, z = 0.4}, 0.5, 0)"), "0.3 0 0.4") << "an offset of 0";
    // Only NaN differs from itself, so "true" means the NaN came through both limits instead of
    // being replaced by a number.
    EXPECT_EQ(Run("local v = VectorClamp({x = 0/0}, 1, 2) return v.x ~= v.x"), "true") << "NaN kept";
    EXPECT_EQ(ScriptErrors(), 0u);
}

TEST_F(MathFunctionsTest, ComparisonsAndFiniteness) {
    EXPECT_EQ(Run("return VectorIsFinite({x = math.huge})"), "true") << "infinite counts as finite";
    EXPECT_EQ(Run("return VectorIsFinite({y = 0/0})"), "false");
    EXPECT_EQ(Run("return VectorIsFinite({x = 1, y = 2, z = 3})"), "true");
    // The tolerance lies between the two differences tried: 0.00001 still counts as equal, 0.001
    // does not.
    EXPECT_EQ(Run("return VectorCompare({x = 1}, {x = 1.00001})"), "true");
    EXPECT_EQ(Run("return VectorCompare({x = 1}, {x = 1.001})"), "false");
    EXPECT_EQ(Run("return VectorCompare({x = 1, y = 2, z = 3}, {x = 1, y = 2, z = 3})"), "true");
}

TEST_F(MathFunctionsTest, SignedAnglesBetweenDirections) {
    // Angles are in radians and run from the first vector to the second. Yaw is positive from z to
    // x, pitch from y to z and roll from x to y; swapping the arguments flips the sign.
    EXPECT_EQ(Run("return R4(VectorGetYawDelta({z = 1}, {x = 1}))"), "1.5708");
    EXPECT_EQ(Run("return R4(VectorGetYawDelta({x = 1}, {z = 1}))"), "-1.5708");
    EXPECT_EQ(Run("return R4(VectorGetPitchDelta({y = 1}, {z = 1}))"), "1.5708");
    EXPECT_EQ(Run("return R4(VectorGetRollDelta({x = 1}, {y = 2}))"), "1.5708") << "lengths do not count";
    EXPECT_EQ(Run("return R4(VectorGetYawDelta({z = 1}, {z = 5}))"), "0") << "parallel";
    // Half a turn either way is the same rotation; the positive value is the one fixed here.
    EXPECT_EQ(Run("return R4(VectorGetYawDelta({z = 1}, {z = -1}))"), "3.1416") << "opposite";
    EXPECT_EQ(Run("return R4(VectorGetYawDelta({}, {z = 1}))"), "0") << "a zero vector";
    // Not projected onto the axis's plane: (0, 1, 1) to (1, 1, 0) gives a quarter of pi, where the
    // projections (0, 0, 1) and (1, 0, 0) would give a half.
    EXPECT_EQ(Run("return R4(VectorGetYawDelta({y = 1, z = 1}, {x = 1, y = 1}))"), "0.7854");
}

// These angles are in degrees, while QuaternionGetEuler answers radians. Roll stays 0 because a
// direction alone says nothing about it. A positive turn about x carries +z towards -y, which is
// why looking up gives -90.
TEST_F(MathFunctionsTest, EulerAnglesOfDirections) {
    EXPECT_EQ(V("MathGetEulars({z = 1})"), "0 0 0");
    EXPECT_EQ(V("MathGetEulars({y = 1})"), "-90 0 0") << "pitching up is negative";
    EXPECT_EQ(V("MathGetEulars({x = 1})"), "0 90 0");
    EXPECT_EQ(V("MathGetEulars({x = 2, z = 2})"), "0 45 0");
    EXPECT_EQ(V("MathGetEulars({})"), "0 0 0");
}

TEST_F(MathFunctionsTest, DistancesRotationsAndPlanes) {
    EXPECT_EQ(Run("return R4(MathPointLineDistance({y = 3}, {}, {x = 2}))"), "3");
    EXPECT_EQ(Run("return R4(MathPointLineDistance({x = 7, y = 3}, {}, {x = 2}))"), "3") << "infinite line";
    // Two equal points define no line, so the result is NaN; R4 tests for that before rounding and
    // prints "nan".
    EXPECT_EQ(Run("return R4(MathPointLineDistance({y = 3}, {x = 1}, {x = 1}))"), "nan");
    // The angle is in degrees here, whereas Quaternion takes radians for its axis form.
    EXPECT_EQ(V("MathRotateAroundAxis({z = 1}, {y = 1}, 90)"), "1 0 0");
    // The axis (0, 2, 0) is not normalised: the quaternion (0, 0.894, 0, 0.447) turns by 126.87 degrees.
    EXPECT_EQ(V("MathRotateAroundAxis({z = 1}, {y = 2}, 90)"), "0.8 0 -0.6");
    EXPECT_EQ(V("MathRotateAroundAxis({z = 1}, {}, 90)"), "0 0 1") << "no axis: the identity";
    // A plane 5 in front of the origin and one 5 behind it.
    EXPECT_EQ(V("MathRayPlaneIntersect({}, {z = 1}, {z = 5}, {z = 1})"), "0 0 5");
    // The plane lies behind the origin and the point is still returned, so the ray acts as a full
    // line; the sign of the result is the only hint of the direction.
    EXPECT_EQ(V("MathRayPlaneIntersect({}, {z = 1}, {z = -5}, {z = 1})"), "0 0 -5");
    // The origin is (1, 0, 0) so that the zero answer cannot be mistaken for the origin handed
    // back. A real hit at (0, 0, 0) looks the same, and MathDoRayAndPlaneIntersect tells the two
    // apart.
    EXPECT_EQ(V("MathRayPlaneIntersect({x = 1}, {x = 1}, {z = 5}, {z = 1})"), "0 0 0") << "parallel";
    EXPECT_EQ(Run("return MathDoRayAndPlaneIntersect({}, {x = 1}, {z = 5}, {z = 1})"), "false");
    // Nearly parallel still counts: z grows by 0.001 per unit of the ray, so the plane is met only
    // at 5000 times the direction.
    EXPECT_EQ(Run("return MathDoRayAndPlaneIntersect({}, {x = 1, z = 0.001}, {z = 5}, {z = 1})"), "true");
}

// The result is a fraction of the direction, whose length therefore sets where the ray ends. With
// only the end inside the answer is 1, not the entry point, which would be 4.5 / 5 = 0.9. Passing
// through from z = -2 by 4 enters at 1.5 / 4 = 0.375.
TEST_F(MathFunctionsTest, RaysAgainstASelectionBox) {
    // The box spans x -1..1, y 0..2, z -0.5..0.5 as stored.
    const struct {
        const char* origin;
        const char* direction;
        const char* expected;
    } cases[] = {
        {"{y = 1}", "{z = 5}", "0"},                          // the origin inside
        {"{y = 1, z = -5}", "{z = 5}", "1"},                  // only the end inside
        {"{y = 1, z = -5}", "{z = 2}", "nil"},                // stops short: both beyond min z
        {"{y = 1, z = -2}", "{z = 4}", "0.375"},              // through: enters at z = -0.5
        {"{x = 4, y = 1, z = -2}", "{x = -4, z = 4}", "nil"}, // beside: crosses face planes off the box
        {"{x = 3, y = 1, z = -2}", "{x = -4, z = 4}", "0.5"}, // enters through max x at (1, 1, 0)
    };
    for (const auto& c : cases) {
        // A hit at 0 still prints as a number, because 0 is true in a script condition; only nil
        // takes the tostring branch.
        EXPECT_EQ(Run(std::string("local t = MathRayAgentIntersect(") + c.origin + ", " + c.direction +
                      ", 'crate') return t and R4(t) or tostring(t)"),
                  c.expected)
            << c.origin << " " << c.direction;
    }
    EXPECT_EQ(Run("return tostring(MathRayAgentIntersect({y = 1}, {z = 5}, 'lamp'))"), "nil")
        << "no selectable";
    EXPECT_EQ(Run("return tostring(MathRayAgentIntersect({y = 1}, {z = 5}, 'nobody'))"), "nil");
    EXPECT_EQ(ScriptErrors(), 0u);
}

// Components print as x, y, z, w and angles are in radians, so a quarter turn shows sin and cos of
// pi / 4, 0.7071. In a product the second argument turns first: z after x gives y = +0.5, and the
// swapped order would give -0.5.
TEST_F(MathFunctionsTest, Quaternions) {
    EXPECT_EQ(Q("Quaternion()"), "0 0 0 1");
    EXPECT_EQ(Q("Quaternion({x = 1}, math.pi)"), "1 0 0 0") << "a half turn about x";
    EXPECT_EQ(Q("Quaternion({z = 3}, math.pi / 2)"), "0 0 0.7071 0.7071") << "the axis is normalised";
    EXPECT_EQ(Q("Quaternion({}, 1)"), "0 0 0 1") << "no axis";
    EXPECT_EQ(Q("Quaternion({x = 2})"), "0 0.7071 0 0.7071") << "facing +x: a quarter turn about y";
    EXPECT_EQ(V("QuaternionGetForward(Quaternion({x = 2}))"), "1 0 0");
    EXPECT_EQ(Q("Quaternion({})"), "0 0 0 1") << "a direction that cannot be normalised";
    EXPECT_EQ(Run("return select('#', Quaternion(1, 2, 3))"), "3") << "three arguments come back";
    EXPECT_EQ(Q("QuaternionComposite({x = 1, y = 2, z = 3, w = 4}, {w = 1})"), "1 2 3 4") << "not normalised";
    // A quarter turn about z after one about x.
    EXPECT_EQ(Q("QuaternionComposite(Quaternion({z = 1}, math.pi / 2), Quaternion({x = 1}, math.pi / 2))"),
              "0.5 0.5 0.5 0.5");
    // Halfway to a quarter turn is an eighth of a turn: sin(pi / 8) = 0.3827 and cos(pi / 8) =
    // 0.9239.
    EXPECT_EQ(Q("QuaternionSlerp({w = 1}, Quaternion({z = 1}, math.pi / 2), 0.5)"), "0 0 0.3827 0.9239");
    EXPECT_EQ(V("QuaternionGetForward({w = 1})"), "0 0 1");
    EXPECT_EQ(V("QuaternionGetForward(Quaternion({y = 1}, math.pi / 2))"), "1 0 0");
    EXPECT_EQ(V("QuaternionGetEuler(Quaternion({z = 1}, math.pi / 2))"), "0 0 1.5708") << "the pole";
    EXPECT_EQ(V("QuaternionGetEuler(Quaternion({z = 1}, -math.pi / 2))"), "0 0 -1.5708");
    EXPECT_EQ(V("QuaternionGetEuler(Quaternion({y = 1}, 0.3))"), "0 0.3 0");
    EXPECT_EQ(ScriptErrors(), 0u);
}

TEST_F(MathFunctionsTest, DamagedArguments) {
    // The boolean is replaced by the zero vector, so the call still returns a length and the
    // script goes on.
    EXPECT_EQ(Run("return VectorLength(true)"), "0");
    EXPECT_EQ(ScriptErrors(), 1u) << "a value that is no vector is reported";
    EXPECT_EQ(Q("QuaternionComposite(true, {x = 1, w = 1})"), "1 0 0 1") << "the identity in its place";
    EXPECT_EQ(ScriptErrors(), 1u);
    // The factor becomes 0 and wipes out the vector, rather than leaving it unscaled.
    EXPECT_EQ(V("VectorScale({x = 1}, 'many')"), "0 0 0") << "a number that is none reads as 0";
    EXPECT_EQ(V("MathRotateAroundAxis(nil, nil, nil)"), "0 0 0");
    EXPECT_EQ(Run("return tostring(MathRayAgentIntersect(nil, nil, {}))"), "nil");
}

} // namespace
} // namespace cvtest
