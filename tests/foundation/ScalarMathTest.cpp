// Scalar helpers and Polar: finiteness, polynomial roots, quantisation, fixed point, direction angles,
// FNV-1, and the polar conversions and text form.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/Console.h"
#include "foundation/Polar.h"
#include "foundation/Quaternion.h"
#include "foundation/ScalarMath.h"
#include "foundation/Vector.h"
#include "tests/support/MathTestSupport.h"

using cvtest::ExpectNear;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

} // namespace

TEST(ScalarMath, SaneFloats) {
    struct Case {
        float v;
        bool sane;
    };
    const Case cases[] = {{0, true},       {9.9e29f, true}, {-9.9e29f, true}, {1e30f, false},
                          {-1e30f, false}, {kNaN, false},   {kInf, false},    {-kInf, false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsSaneFloat(c.v), c.sane) << c.v;
    EXPECT_TRUE(IsSaneVector(Vector4(1, 2, 3, 4)));
    EXPECT_FALSE(IsSaneVector(Vector4(1, 2, kNaN, 4)));
    EXPECT_FALSE(IsSaneVector(Quaternion(0, 0, 0, 2e30f)));
}

// The sign-stable quadratic formula: b = 0 takes the + branch; a double root counts as none; a = 0
// gives the linear root instead of a division by zero.
TEST(ScalarMath, SolveQuadratic) {
    float r1 = 7, r2 = 7;
    ASSERT_TRUE(SolveQuadratic(1, -3, 2, r1, r2));
    EXPECT_FLOAT_EQ(r1, 2.0f);
    EXPECT_FLOAT_EQ(r2, 1.0f);
    ASSERT_TRUE(SolveQuadratic(1, 0, -1, r1, r2));
    EXPECT_FLOAT_EQ(r1, -1.0f);
    EXPECT_FLOAT_EQ(r2, 1.0f);
    r1 = r2 = 7;
    EXPECT_FALSE(SolveQuadratic(1, 2, 1, r1, r2));
    EXPECT_FALSE(SolveQuadratic(1, 0, 1, r1, r2));
    EXPECT_EQ(r1, 7.0f);
    EXPECT_EQ(r2, 7.0f);
    ASSERT_TRUE(SolveQuadratic(0, 2, -6, r1, r2));
    EXPECT_FLOAT_EQ(r1, 3.0f);
    EXPECT_FLOAT_EQ(r2, 3.0f);
}

// Three real roots in the trigonometric order; one real root writes nothing; a double root stays
// finite (its cosine is clamped into acos's domain); a = 0 writes nothing.
TEST(ScalarMath, SolveCubic) {
    float r1 = 0, r2 = 0, r3 = 0;
    SolveCubic(1, -6, 11, -6, r1, r2, r3);
    EXPECT_NEAR(r1, 3.0f, 1e-5f);
    EXPECT_NEAR(r2, 1.0f, 1e-5f);
    EXPECT_NEAR(r3, 2.0f, 1e-5f);
    SolveCubic(2, -12, 22, -12, r1, r2, r3); // the same roots, scaled coefficients
    EXPECT_NEAR(r1, 3.0f, 1e-5f);
    float untouched[3] = {7, 7, 7};
    SolveCubic(1, 0, 0, -1, untouched[0], untouched[1], untouched[2]);
    SolveCubic(0, 1, 2, 3, untouched[0], untouched[1], untouched[2]);
    for (float u : untouched)
        EXPECT_EQ(u, 7.0f);
    SolveCubic(1, -3, 3, -1, r1, r2, r3); // (x - 1)^3
    EXPECT_FLOAT_EQ(r1, 1.0f);
    EXPECT_FLOAT_EQ(r3, 1.0f);
    SolveCubic(1, -4, 5, -2, r1, r2, r3); // (x - 1)^2 (x - 2)
    for (float r : {r1, r2, r3}) {
        EXPECT_TRUE(std::isfinite(r));
        EXPECT_TRUE(std::fabs(r - 1.0f) < 2e-3f || std::fabs(r - 2.0f) < 2e-3f) << r;
    }
}

// Codes at the ends, swapped bounds, a flat range, insane values; decoding takes only the low n bits
// and round-trips every code of a small width.
TEST(ScalarMath, Quantize) {
    struct Case {
        float v;
        uint32_t n;
        float min, max;
        uint32_t code;
    };
    const Case cases[] = {
        {0.5f, 8, 0, 1, 127},
        {2, 8, 1, 0, 255},
        {1, 8, 0, 1, 255},
        {0, 8, 0, 1, 0},
        {-5, 8, 0, 1, 0},
        {0.7f, 8, 3, 3, 0},
        {kNaN, 8, 0, 1, 0},
        {2e30f, 8, 0, 1, 0},
        {1, 16, 0, 1, 65535},
        {1, 31, 0, 1, 2147483648u},
        // Bounds that leave no fraction (not numbers, or infinitely far apart) code as 0 too.
        {0.5f, 8, kNaN, 1, 0},
        {0.5f, 8, 0, kNaN, 0},
        {0.5f, 8, -kInf, kInf, 0},
        {0.5f, 8, -kInf, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuantizeFloat(c.v, c.n, c.min, c.max), c.code) << c.v << " in " << c.n << " bits";
    EXPECT_EQ(DequantizeFloat(255, 8, -1, 1), 1.0f);
    EXPECT_EQ(DequantizeFloat(0, 8, -1, 1), -1.0f);
    EXPECT_EQ(DequantizeFloat(0x1FF, 8, 0, 1), 1.0f);
    EXPECT_EQ(DequantizeFloat(255, 8, 1, -1), 1.0f);
    EXPECT_EQ(DequantizeFloat(5, 0, 2, 3), 2.0f); // no bits: not 0/0
    for (uint32_t code = 0; code < 1024; ++code) {
        const float v = DequantizeFloat(code, 10, -3, 5);
        EXPECT_EQ(QuantizeFloat(v + 1e-5f, 10, -3, 5), code);
    }
}

TEST(ScalarMath, DecodeFixed16) {
    struct Case {
        uint16_t word;
        uint32_t n;
        float value;
    };
    const Case cases[] = {
        {0x0180, 8, 1.5f}, {0xFE80, 8, -1.5f}, {0x0001, 8, 0.00390625f},   {0xFFFF, 8, -0.00390625f},
        {0x8000, 8, -128}, {0x7FFF, 0, 32767}, {0x0003, 16, 3.0f / 65536}, {0x0180, 20, 0.0003662109375f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(DecodeFixed16(c.word, c.n), c.value) << std::hex << c.word << " / " << c.n;
}

// Direction angles: the poles and the axes; NaN gives (0, 0) and an error mark on the console.
TEST(ScalarMath, DirectionAngles) {
    struct Case {
        Vector3 v;
        Vector2 angles;
    };
    const Case cases[] = {
        {{0, 0, 1}, {0, 0}},       {{0, 0, -1}, {0, kPi}},
        {{1, 0, 0}, {0, kHalfPi}}, {{0, 1, 0}, {kHalfPi, kHalfPi}},
        {{0, 0, 2}, {0, 0}},
    };
    for (const Case& c : cases) {
        Vector2 out;
        DirectionToAngles(out, c.v);
        EXPECT_NEAR(out.x, c.angles.x, 1e-6f);
        EXPECT_NEAR(out.y, c.angles.y, 1e-6f);
    }
    const Vector3 unit = Vector3(0.3f, -0.5f, 0.8f).Normalized();
    Vector2 angles;
    Vector3 back;
    DirectionToAngles(angles, unit);
    ExpectNear(AnglesToDirection(back, angles.x, angles.y), unit);

    // Broken directions are marked at most 50 times per process, each an error line without channel.
    // No other test feeds broken directions, so the first run in a process sees all 50 marks and a
    // repeated run none.
    static bool sFirstRun = true;
    const uint64_t before = ConsoleBase::Get().GetTotalLines();
    for (int i = 0; i < 60; ++i) {
        angles = {9, 9};
        DirectionToAngles(angles, {1, kNaN, 0});
        EXPECT_EQ(angles, Vector2(0, 0));
    }
    const uint64_t marks = ConsoleBase::Get().GetTotalLines() - before;
    EXPECT_EQ(marks, sFirstRun ? 50u : 0u);
    sFirstRun = false;
    if (marks > 0) {
        const ConsoleLineRecord last = ConsoleBase::Get().GetLastLine();
        EXPECT_EQ(last.mLevel, eConsoleError);
        EXPECT_EQ(last.mChannel, "");
    }
}

// FNV-1: multiply, then XOR; words most significant byte first.
TEST(ScalarMath, Fnv1) {
    uint32_t h = 1;
    Fnv1Begin(h);
    EXPECT_EQ(h, 0x811C9DC5u);
    Fnv1AddWord(h, 0);
    EXPECT_EQ(h, 0x4B95F515u);
    // "a" alone: the published FNV-1 value of the one-byte input.
    Fnv1Begin(h);
    Fnv1AddValue(h, 'a');
    EXPECT_EQ(h, 0x050C5D7Eu);
    uint32_t byBytes, byWord, byFloat, byVector;
    Fnv1Begin(byBytes);
    for (uint32_t b : {0x3Fu, 0x80u, 0x00u, 0x00u})
        Fnv1AddValue(byBytes, b);
    Fnv1Begin(byWord);
    Fnv1AddWord(byWord, 0x3F800000u);
    Fnv1Begin(byFloat);
    Fnv1AddFloat(byFloat, 1.0f);
    EXPECT_EQ(byWord, byBytes);
    EXPECT_EQ(byFloat, byBytes);
    Fnv1Begin(byVector);
    Fnv1AddVector3(byVector, {1, 1, 1});
    Fnv1Begin(byFloat);
    for (int i = 0; i < 3; ++i)
        Fnv1AddFloat(byFloat, 1.0f);
    EXPECT_EQ(byVector, byFloat);
    EXPECT_EQ(MinUnsigned(3, 0xFFFFFFFFu), 3u);
}

// Polar: the zero vector takes the guard; the heading and pitch of the axes; ToVector3 gives the
// closed form, and mirrors y after FromVector3 (the stored pitch has the opposite sign).
TEST(Polar, Conversions) {
    Polar p(5, 5, 5);
    p.FromVector3({0, 0, 0});
    EXPECT_EQ(p.mR, 1.0f);
    EXPECT_EQ(p.mTheta, 0.0f);
    EXPECT_EQ(p.mPhi, 0.0f);
    p.FromVector3({2, 0, 0});
    EXPECT_FLOAT_EQ(p.mR, 2.0f);
    EXPECT_FLOAT_EQ(p.mTheta, kHalfPi);
    p.FromVector3({0, 3, 0});
    EXPECT_FLOAT_EQ(p.mPhi, -kHalfPi);
    p.FromVector3({0, 1e-10f + 1, 1e-30f}); // |y|/r rounds above 1 without the clamp
    EXPECT_TRUE(std::isfinite(p.mPhi));

    const Polar q(2, 0.7f, 0.3f);
    Vector3 v;
    q.ToVector3(v);
    ExpectNear(
        v, {2 * std::cos(0.3f) * std::sin(0.7f), 2 * std::sin(0.3f), 2 * std::cos(0.3f) * std::cos(0.7f)});
    Polar round;
    round.FromVector3({1, 2, 3});
    round.ToVector3(v);
    ExpectNear(v, {1, -2, 3});
    EXPECT_EQ(Polar().mR, 1.0f);
}

TEST(Polar, TextAndEquivalence) {
    EXPECT_EQ(Polar(1, 2, 3).ToString(), "1.000000,2.000000,3.000000");
    const Polar parsed = Polar::FromString("1.5,-2");
    EXPECT_EQ(parsed.mR, 1.5f);
    EXPECT_EQ(parsed.mTheta, -2.0f);
    EXPECT_EQ(parsed.mPhi, -2.0f);
    EXPECT_TRUE(Polar(1, 2, 3).IsEquivalent(Polar(1 + 9e-7f, 2, 3)));
    EXPECT_TRUE(Polar(0, 0, 0).IsEquivalent(Polar(0, 0, 0.000001f)));
    EXPECT_FALSE(Polar(1, 2, 3).IsEquivalent(Polar(1, 2, 3.00001f)));
}
