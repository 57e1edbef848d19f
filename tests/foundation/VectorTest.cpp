// Vectors and quaternions: normalisation guards, equivalence, text forms and rotation conventions.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "foundation/Quaternion.h"
#include "foundation/ScalarMath.h"
#include "foundation/Vector.h"
#include "tests/support/MathTestSupport.h"

using cvtest::AxisAngle;
using cvtest::ExpectNear;

// Arrays of vectors are read and written at a 12-byte stride.
static_assert(sizeof(Vector3) == 12 && sizeof(Quaternion) == 16 && sizeof(Vector2) == 8);

// Below the guard a vector keeps its value and a quaternion becomes the identity, never NaN.
TEST(Vector, NormalisationGuard) {
    Vector3 zero;
    zero.Normalize();
    EXPECT_EQ(zero, Vector3(0, 0, 0));
    Vector3 tiny(1e-11f, 0, 0);
    tiny.Normalize();
    EXPECT_EQ(tiny, Vector3(1e-11f, 0, 0));
    ExpectNear(Vector3(3, 4, 0).Normalized(), Vector3(0.6f, 0.8f, 0));
    Quaternion q(0, 0, 0, 0);
    q.Normalize();
    EXPECT_EQ(q, Quaternion::Identity);
    Quaternion r(0, 0, 2, 0);
    r.Normalize();
    EXPECT_EQ(r, Quaternion(0, 0, 1, 0));
}

// Equivalence thresholds are strict and differ per type; quaternions compare exactly.
TEST(Vector, Equivalence) {
    struct Case {
        Vector3 a, b;
        bool equal;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0.00005f, 0, 0}, true},
        {{0, 0, 0}, {0.0002f, 0, 0}, false},
        {{1, 2, 3}, {1, 2, 3}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.a.IsEquivalent(c.b), c.equal) << c.b.x;
    EXPECT_TRUE(Vector2(0, 0).IsEquivalent(Vector2(0.0009f, 0)));
    EXPECT_FALSE(Vector2(0, 0).IsEquivalent(Vector2(0.0011f, 0)));
    EXPECT_FALSE(Quaternion(0, 0, 0, 1).IsEquivalent(Quaternion(0, 0, 1e-7f, 1)));
    EXPECT_TRUE(Quaternion(0, 0, 0, 1).IsEquivalent(Quaternion(0, 0, 0, 1)));
}

// Missing components re-read the last text; an empty text gives zeros.
TEST(Vector, TextForms) {
    struct Case {
        const char* text;
        Vector3 v;
    };
    const Case cases[] = {
        {"1,2,3", {1, 2, 3}},
        {"1,2", {1, 2, 2}},
        {"1.5", {1.5f, 1.5f, 1.5f}},
        {"", {0, 0, 0}},
        {"-1.25, 2e1 ,x", {-1.25f, 20, 0}},
        {"4,5,6,7", {4, 5, 6}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Vector3::FromString(c.text), c.v) << c.text;
    EXPECT_EQ(Vector3(1, 2, 3).ToString(), "1.000000,2.000000,3.000000");
    EXPECT_EQ(Quaternion(0, 0, 0, 1).ToString(), "0.000000,0.000000,0.000000,1.000000");
    EXPECT_EQ(Quaternion::FromString("1,2,3,4"), Quaternion(1, 2, 3, 4));
    EXPECT_EQ(Quaternion::FromString("1,2"), Quaternion(1, 2, 2, 2));
    // The largest floats still fit the fixed text buffer.
    const float big = 3.4028235e38f;
    const Quaternion huge(-big, -big, -big, -big);
    EXPECT_EQ(Quaternion::FromString(huge.ToString()), huge);
}

// Right-handed rotations, x applied first in SetEuler, and the product order (the right factor first).
TEST(Quaternion, RotationConventions) {
    struct Case {
        Vector3 axis;
        float angle;
        Vector3 in, out;
    };
    const Case cases[] = {
        {Vector3::Up, kPi / 2, Vector3::Forward, Vector3::Right},
        {Vector3::Right, kPi / 2, Vector3::Up, Vector3::Forward},
        {Vector3::Forward, kPi / 2, Vector3::Right, Vector3::Up},
    };
    for (const Case& c : cases)
        ExpectNear(AxisAngle(c.axis, c.angle).Rotate(c.in), c.out);

    const float a = 0.3f, b = -0.7f, c = 1.1f;
    Quaternion e;
    e.SetEuler(a, b, c);
    const Quaternion product =
        AxisAngle(Vector3::Forward, c) * AxisAngle(Vector3::Up, b) * AxisAngle(Vector3::Right, a);
    ExpectNear(e, product);
}

// GetEuler inverts SetEuler only when the y or z angle is zero; the pole branches need strictly more than
// 0.499.
TEST(Quaternion, EulerAngles) {
    struct Case {
        float a, b, c;
        bool inverse;
    };
    const Case cases[] = {
        {0.4f, 0.9f, 0.0f, true},
        {0.4f, 0.0f, -0.6f, true},
        {-1.0f, 0.0f, 0.0f, true},
        {0.4f, 0.9f, -0.6f, false},
    };
    for (const Case& k : cases) {
        Quaternion q;
        q.SetEuler(k.a, k.b, k.c);
        float x, y, z;
        q.GetEuler(x, y, z);
        const bool same =
            std::fabs(x - k.a) < 1e-4f && std::fabs(y - k.b) < 1e-4f && std::fabs(z - k.c) < 1e-4f;
        EXPECT_EQ(same, k.inverse) << k.a << " " << k.b << " " << k.c;
    }
    // x*y + z*w = 0.499 exactly takes the general formulas (z angle asin(0.998), not pi/2).
    const Quaternion pole(0.0f, 0.0f, 0.499f, 1.0f);
    float x, y, z;
    pole.GetEuler(x, y, z);
    EXPECT_NEAR(z, std::asin(0.998f), 1e-5f);
    const Quaternion beyond(0.0f, 0.0f, 0.5f, 1.0f);
    beyond.GetEuler(x, y, z);
    EXPECT_FLOAT_EQ(z, kPi / 2);
}

// Slerp between equal or opposite quaternions takes the linear weights and returns the start.
TEST(Quaternion, Slerp) {
    const Quaternion q = AxisAngle(Vector3(1, 2, 3).Normalized(), 0.8f);
    for (float t : {0.0f, 0.3f, 1.0f}) {
        Quaternion out;
        ExpectNear(q.Slerp(q, t, out), q);
        ExpectNear(Slerp(out, q, -q, t), q);
    }
    Quaternion half;
    Quaternion::Identity.Slerp(AxisAngle(Vector3::Up, kPi / 2), 0.5f, half);
    ExpectNear(half, AxisAngle(Vector3::Up, kPi / 4));
}

// Slerp turns by the fraction t of the arc about the rotations' common axis, the short way round, on both
// ways of working its weights out: arcs whose cosine lies below and above one half, an arc just past the
// near-parallel limit, t extrapolating past the ends. The weights' last bits may differ from the library
// functions' (the results within a few float roundings of the exact arc), so the results are compared with
// 3e-7 per component.
TEST(Quaternion, SlerpTurnsByTheFractionOfTheArc) {
    struct Case {
        float arc; // radians between the two rotations
        float t;
    };
    const Case cases[] = {{2.0f, 0.5f},  {2.0f, 0.25f}, {2.8f, 0.7f}, {3.1f, 0.1f}, {0.9f, 0.999f},
                          {1.0f, 1e-4f}, {0.01f, 0.5f}, {1.0f, 2.0f}, {1.0f, -0.5f}};
    const Vector3 axis = Vector3(2, -1, 2).Normalized();
    const Quaternion from = AxisAngle(Vector3(0, 0, 1), 0.4f);
    for (const Case& c : cases) {
        const Quaternion to = AxisAngle(axis, c.arc) * from;
        const Quaternion expected = AxisAngle(axis, c.t * c.arc) * from;
        Quaternion out;
        ExpectNear(Slerp(out, from, to, c.t), expected, 3e-7f);
        // The opposite sign of the same rotation takes the same short way.
        ExpectNear(Slerp(out, from, -to, c.t), expected, 3e-7f);
    }
}

// Over many rotation pairs, near-parallel ones included: the ends come back exactly at t = 0 and t = 1
// (the end on the shorter side), every result is of unit length within float rounding and midway lies at
// equal angles from both ends.
TEST(Quaternion, SlerpEndsExactlyAndStaysOfUnitLength) {
    std::mt19937 random(131);
    std::normal_distribution<float> normal;
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const auto rotation = [&] {
        Quaternion q(normal(random), normal(random), normal(random), normal(random));
        return q.Normalize();
    };
    for (int i = 0; i < 20000; ++i) {
        const Quaternion a = rotation();
        Quaternion b = rotation();
        if (i % 2 == 1) {
            // Within 1e-1 to 1e-6 of a, on either side.
            const float step = std::pow(10.0f, -1.0f - 5.0f * unit(random));
            const Quaternion e = rotation();
            b = Quaternion(a.x + step * e.x, a.y + step * e.y, a.z + step * e.z, a.w + step * e.w);
            b.Normalize();
            if (i % 4 == 1)
                b = -b;
        }
        const Quaternion near = a.Dot(b) < 0.0f ? -b : b;
        Quaternion out;
        EXPECT_EQ(Slerp(out, a, b, 0.0f), a) << i;
        EXPECT_EQ(Slerp(out, a, b, 1.0f), near) << i;
        const float t = unit(random);
        EXPECT_NEAR(Slerp(out, a, b, t).Length(), 1.0f, 6e-7f) << i;
        const Quaternion mid = Slerp(out, a, b, 0.5f);
        EXPECT_NEAR(mid.Dot(a), mid.Dot(near), 4e-7f) << i;
    }
}

// Only directions of unit length (within 1e-6) set the rotation.
TEST(Quaternion, SetDirection) {
    Quaternion q(0.1f, 0.2f, 0.3f, 0.9f);
    const Quaternion before = q;
    q.SetDirection({0, 0, 2});
    EXPECT_EQ(q, before);
    q.SetDirection({0, 0, 1});
    ExpectNear(q, Quaternion::Identity);
    const Vector3 d = Vector3(1, -1, 2).Normalized();
    q.SetDirection(d);
    ExpectNear(q.Rotate(Vector3::Forward), d);
}

// The rotation of three axes turns +x, +y and +z onto them: the half turns (each taking another branch of
// the conversion) and a general frame.
TEST(Quaternion, FromAxes) {
    struct Case {
        Vector3 x, y, z;
        Quaternion expected;
    };
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0, 1}},
        {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {1, 0, 0, 0}},
        {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {0, 1, 0, 0}},
        {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, 1, 0}},
    };
    for (const Case& c : cases)
        ExpectNear(Quaternion::FromAxes(c.x, c.y, c.z), c.expected);
    const Vector3 forward = Vector3(1, -2, 0.5f).Normalized();
    const Vector3 right = Vector3::Up.Cross(forward).Normalized();
    const Vector3 up = forward.Cross(right);
    const Quaternion q = Quaternion::FromAxes(right, up, forward);
    ExpectNear(q.Rotate(Vector3::Right), right);
    ExpectNear(q.Rotate(Vector3::Up), up);
    ExpectNear(q.Rotate(Vector3::Forward), forward);
}

TEST(Quaternion, AxisAngleAndRotationVector) {
    Vector3 axis;
    float angle;
    Quaternion::Identity.GetAxisAngle(axis, angle);
    EXPECT_EQ(axis, Vector3::Right);
    EXPECT_EQ(angle, 0.0f);
    AxisAngle(Vector3::Up, 1.2f).GetAxisAngle(axis, angle);
    ExpectNear(axis, Vector3::Up);
    EXPECT_NEAR(angle, 1.2f, 1e-5f);

    struct Case {
        Vector3 v;
    };
    const Case cases[] = {{{0.3f, -0.2f, 0.9f}}, {{0.01f, 0.02f, 0.0f}}, {{0, 0, 0}}};
    for (const Case& c : cases) {
        Quaternion q;
        q.SetRotationVector(c.v);
        EXPECT_NEAR(q.Length(), 1.0f, 1e-5f);
        Vector3 back;
        q.GetRotationVector(back);
        ExpectNear(back, c.v, 1e-4f);
    }
}

// Opposite rotations are far apart even when rounding pushes a dot product past -1.
TEST(Quaternion, Closeness) {
    struct Case {
        Quaternion other;
        float tolerance;
        bool close, closeWithin;
    };
    const Case cases[] = {
        {AxisAngle(Vector3::Up, 10.0f * kPi / 180), 1000.0f, true, true},
        {AxisAngle(Vector3::Up, 10.0f * kPi / 180), 100.0f, true, false},
        {AxisAngle(Vector3::Up, kPi), 1000.0f, false, false},
        {AxisAngle(Vector3(1, 1, 0).Normalized(), kPi), 1000.0f, false, false},
        {Quaternion::Identity, 0.0f, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Quaternion::Identity.IsClose(c.other), c.close) << c.other.ToString();
        EXPECT_EQ(Quaternion::Identity.IsCloseWithin(c.other, c.tolerance), c.closeWithin)
            << c.other.ToString();
    }
    EXPECT_TRUE(Quaternion(0, 0, 0, 0.95f).IsUnit());
    EXPECT_TRUE(Quaternion(0, 0, 0, 1.05f).IsUnit());
    EXPECT_FALSE(Quaternion(0, 0, 0, 1.06f).IsUnit());
}

// The spline passes through its segment's keys, stays unit length, and clamps t (NaN to 0).
TEST(Quaternion, CatmullRom) {
    const Quaternion p0 = AxisAngle(Vector3::Up, 0.0f), p1 = AxisAngle(Vector3::Up, 0.5f),
                     p2 = AxisAngle(Vector3::Up, 1.0f), p3 = AxisAngle(Vector3::Up, 1.5f);
    Quaternion out;
    ExpectNear(Quaternion::CatmullRom(p0, p1, p2, p3, 0.0f, out), p1);
    ExpectNear(Quaternion::CatmullRom(p0, p1, p2, p3, 1.0f, out), p2);
    ExpectNear(Quaternion::CatmullRom(p0, p1, p2, p3, 0.5f, out), AxisAngle(Vector3::Up, 0.75f), 1e-4f);
    ExpectNear(Quaternion::CatmullRom(p0, p1, p2, p3, std::nanf(""), out), p1);
    ExpectNear(Quaternion::CatmullRom(p0, p1, p2, p3, 7.0f, out), p2);
    // A key given with the opposite sign takes the same path.
    ExpectNear(Quaternion::CatmullRom(p0, p1, -p2, p3, 0.5f, out), AxisAngle(Vector3::Up, 0.75f), 1e-4f);
}
