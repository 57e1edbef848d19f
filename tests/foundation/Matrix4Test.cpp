// Matrix4: row-vector convention, constructors, products, the three inverses, projections and views;
// the skinning form of an affine matrix (three rows of its transpose).
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/Matrix4.h"
#include "foundation/ScalarMath.h"
#include "foundation/SkinningMatrix.h"
#include "tests/support/MathTestSupport.h"

using cvtest::AxisAngle;
using cvtest::ExpectNear;

namespace {

Matrix4 Diagonal(float a, float b, float c, float d) {
    return {a, 0, 0, 0, 0, b, 0, 0, 0, 0, c, 0, 0, 0, 0, d};
}

// A deterministic stream of floats in [-1, 1).
struct Noise {
    uint32_t mState = 99u;
    float Next() {
        mState = mState * 1664525u + 1013904223u;
        return float(mState >> 8) * (2.0f / 16777216.0f) - 1.0f;
    }
};

// Rotation, a non-uniform scale between 0.5 and 2 and a translation: condition numbers stay small.
Matrix4 RandomWellConditioned(Noise& n) {
    Quaternion q{n.Next(), n.Next(), n.Next(), n.Next() + 1.5f};
    q.Normalize();
    Matrix4 m;
    return Matrix4::TransformationScaled(
        m, {1.25f + 0.75f * n.Next(), 1.25f + 0.75f * n.Next(), 1.25f + 0.75f * n.Next()}, q,
        {10 * n.Next(), 10 * n.Next(), 10 * n.Next()});
}

// A dense matrix with no structure, made well conditioned by a strong diagonal.
Matrix4 RandomDense(Noise& n) {
    Matrix4 m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.m[r][c] = n.Next() + (r == c ? 4.0f : 0.0f);
    return m;
}

const Matrix4 kIdentity;

} // namespace

// Points are row vectors on the left with the translation in row 3, and in A B, A acts first: a
// column-vector reading would move (1, 0, 0) elsewhere.
TEST(Matrix4, RowVectorConvention) {
    Matrix4 t, r, rt;
    Matrix4::Translation(t, {5, 0, 0});
    ExpectNear(Vector3(1, 0, 0) * t, {6, 0, 0});
    const Quaternion quarter = AxisAngle(Vector3::Forward, kHalfPi);
    Matrix4::RotationQuaternion(r, quarter);
    ExpectNear(Vector3(1, 0, 0) * r, quarter.Rotate({1, 0, 0}));
    ExpectNear(Vector3(1, 0, 0) * r, {0, 1, 0});
    // Rotate first, then translate.
    r.Multiply(rt, t);
    ExpectNear(Vector3(1, 0, 0) * rt, {5, 1, 0});
    Matrix4::RotationTranslation(t, quarter, {5, 0, 0});
    ExpectNear(t, rt, 1e-6f, "RotationTranslation");
    const Vector4 projected = Vector4(1, 2, 3, 1) * rt;
    ExpectNear(projected.XYZ(), Vector3(1, 2, 3) * rt);
    EXPECT_FLOAT_EQ(projected.w, 1.0f);
}

// Each element of a product adds its four terms from the first to the last, rounding after each, as
// the formula written out in floats does: 1 + 1e8 rounds to 1e8, so the row (1, 1e8, -1e8, 1) against
// a column of ones gives 1, where adding the middle terms first would give 2.
TEST(Matrix4, ProductAddsTermsInOrder) {
    const Matrix4 a(1, 1e8f, -1e8f, 1, 1, 1e8f, -1e8f, 1, 1e8f, 1, -1e8f, 1, 0.5f, 0, 0, 0);
    const Matrix4 ones(1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 3, 4);
    Matrix4 out;
    a.Multiply(out, ones);
    const float expected[4][4] = {{1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}, {0.5f, 0.5f, 0.5f, 0.5f}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(out.m[r][c], expected[r][c]) << r << "," << c;
    // In place gives the same bits.
    Matrix4 inPlace = a;
    inPlace.MultiplyInPlace(ones);
    EXPECT_EQ(inPlace, out);
}

// A product may be written into either operand; the identity leaves a matrix unchanged.
TEST(Matrix4, ProductsAndElementWise) {
    Noise n;
    const Matrix4 a = RandomDense(n), b = RandomDense(n);
    Matrix4 expected;
    a.Multiply(expected, b);
    Matrix4 inA = a, inB = b;
    inA.Multiply(inA, b);
    a.Multiply(inB, inB);
    EXPECT_EQ(inA, expected);
    EXPECT_EQ(inB, expected);
    Matrix4 copy = a;
    EXPECT_EQ(copy.MultiplyInPlace(kIdentity), a);
    EXPECT_EQ(a * kIdentity, a);
    // (v A) B = v (A B)
    const Vector4 v(1, -2, 3, 1);
    const Vector4 left = (v * a) * b, right = v * (a * b);
    EXPECT_NEAR(left.x, right.x, 1e-3f);
    EXPECT_NEAR(left.w, right.w, 1e-3f);

    Matrix4 sum, back;
    a.Add(sum, b);
    EXPECT_FLOAT_EQ(sum.m[2][1], a.m[2][1] + b.m[2][1]);
    sum.Subtract(back, b);
    ExpectNear(back, a, 1e-6f, "subtract");
    Matrix4 inPlace = a;
    inPlace.AddInPlace(b).SubtractInPlace(b);
    ExpectNear(inPlace, a, 1e-6f, "in place");
    Matrix4 t, tt;
    a.Transpose(t);
    EXPECT_EQ(t.m[1][3], a.m[3][1]);
    t.Transpose(tt);
    EXPECT_EQ(tt, a);
}

// Singular matrices invert to the identity (the determinant is exactly 0, or no pivot is left);
// diagonal ones invert element by element.
TEST(Matrix4, InverseOfSingularAndDiagonal) {
    const Matrix4 zero(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    const Matrix4 repeatedRows(1, 2, 3, 4, 1, 2, 3, 4, 0, 1, 0, 0, 0, 0, 1, 0);
    const Matrix4 zeroColumn(0, 2, 3, 4, 0, 1, 3, 4, 0, 1, 7, 0, 0, 0, 1, 1);
    for (const Matrix4* singular : {&zero, &repeatedRows, &zeroColumn}) {
        Matrix4 out(9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9);
        EXPECT_EQ(singular->Inverse(out), kIdentity);
        EXPECT_EQ(singular->Determinant(), 0.0f);
        Matrix4 gj(9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9);
        EXPECT_EQ(Matrix4::InverseGaussJordan(*singular, gj), kIdentity);
    }
    const Matrix4 diag = Diagonal(2, 4, 8, 1);
    const Matrix4 expected = Diagonal(0.5f, 0.25f, 0.125f, 1);
    Matrix4 out;
    EXPECT_EQ(diag.Inverse(out), expected);
    EXPECT_EQ(Matrix4::InverseGaussJordan(diag, out), expected);
    EXPECT_FLOAT_EQ(diag.Determinant(), 64.0f);
}

// Inverse(M) M is the identity for well-conditioned matrices, by every method that applies; Divide is
// the product with the inverse.
TEST(Matrix4, InverseRoundTrips) {
    Noise n;
    for (int i = 0; i < 200; ++i) {
        const Matrix4 affine = RandomWellConditioned(n), dense = RandomDense(n);
        for (const Matrix4* m : {&affine, &dense}) {
            Matrix4 inv, product;
            m->Inverse(inv).Multiply(product, *m);
            EXPECT_TRUE(product.IsIdentity(1e-4f)) << "cofactors, case " << i;
            Matrix4::InverseGaussJordan(*m, inv).Multiply(product, *m);
            EXPECT_TRUE(product.IsIdentity(1e-4f)) << "Gauss-Jordan, case " << i;
            m->Divide(product, *m);
            EXPECT_TRUE(product.IsIdentity(1e-4f)) << "divide, case " << i;
            Matrix4 self = *m;
            EXPECT_TRUE(self.DivideInPlace(*m).IsIdentity(1e-4f));
        }
        // Rotation, uniform scale and translation: the cheap inverse agrees with the general one.
        Quaternion q{n.Next(), n.Next(), n.Next(), 1.0f};
        q.Normalize();
        Matrix4 rigid, cheap, general;
        Matrix4::Transformation(rigid, 1.5f + n.Next(), q, {n.Next() * 5, n.Next() * 5, n.Next() * 5});
        rigid.InverseScaledRigid(cheap);
        rigid.Inverse(general);
        ExpectNear(cheap, general, 1e-4f, "scaled rigid");
    }
}

// The determinant follows the multiplicative rule and the sign of a row swap.
TEST(Matrix4, Determinant) {
    Noise n;
    const Matrix4 a = RandomDense(n), b = RandomDense(n);
    const float product = a.Determinant() * b.Determinant();
    EXPECT_NEAR((a * b).Determinant(), product, std::fabs(product) * 1e-5f);
    Matrix4 swapped = a;
    for (int c = 0; c < 4; ++c)
        std::swap(swapped.m[0][c], swapped.m[2][c]);
    EXPECT_NEAR(swapped.Determinant(), -a.Determinant(), std::fabs(a.Determinant()) * 1e-5f);
    const Matrix4 triangular(2, 0, 0, 0, 5, 3, 0, 0, 7, 1, 4, 0, 9, 9, 9, 0.5f);
    EXPECT_FLOAT_EQ(triangular.Determinant(), 12.0f);
}

// Scale, then rotation, then translation, which is not scaled.
TEST(Matrix4, TransformationKeepsTranslationUnscaled) {
    Matrix4 m;
    Matrix4::Transformation(m, 2.0f, Quaternion::Identity, {1, 2, 3});
    EXPECT_EQ(m, Matrix4(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1));
    const Quaternion quarter = AxisAngle(Vector3::Up, kHalfPi);
    Matrix4::TransformationScaled(m, {1, 2, 3}, quarter, {10, 0, 0});
    ExpectNear(Vector3(1, 0, 0) * m, quarter.Rotate({1, 0, 0}) + Vector3(10, 0, 0));
    ExpectNear(Vector3(0, 0, 1) * m, quarter.Rotate({0, 0, 3}) + Vector3(10, 0, 0));
    Matrix4::ScalingUniform(m, 3.0f);
    EXPECT_EQ(m, Diagonal(3, 3, 3, 1));
}

// IsIdentity compares strictly: no difference is below a zero tolerance.
TEST(Matrix4, IsIdentityTolerance) {
    EXPECT_FALSE(kIdentity.IsIdentity(0.0f));
    EXPECT_TRUE(kIdentity.IsIdentity(1e-6f));
    Matrix4 nudged;
    nudged.m[3][2] = 1e-3f;
    EXPECT_FALSE(nudged.IsIdentity(1e-4f));
    EXPECT_TRUE(nudged.IsIdentity(1e-2f));
}

// The worked values of the right-handed perspective and look-at.
TEST(Matrix4, WorkedProjectionAndView) {
    Matrix4 p;
    Matrix4::PerspectiveFovRH(p, kPi / 2, 1.0f, 1.0f, 100.0f);
    EXPECT_NEAR(p.m[0][0], 1.0f, 1e-6f);
    EXPECT_NEAR(p.m[1][1], 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(p.m[2][2], -100.0f / 99.0f);
    EXPECT_EQ(p.m[2][3], -1.0f);
    EXPECT_FLOAT_EQ(p.m[3][2], -100.0f / 99.0f);
    EXPECT_EQ(p.m[3][3], 0.0f);
    EXPECT_EQ(p.m[0][1], 0.0f);

    Matrix4 view;
    Matrix4::LookAtRH(view, {0, 0, 5}, {0, 0, 0}, Vector3::Up);
    EXPECT_EQ(view, Matrix4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1));
    Matrix4::LookAtLH(view, {0, 0, -5}, {0, 0, 0}, Vector3::Up);
    EXPECT_EQ(view, Matrix4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1));
    // A view takes the eye to the origin and the target onto the viewing axis.
    Matrix4::LookAtRH(view, {3, 4, 5}, {-1, 2, 0}, Vector3::Up);
    ExpectNear(Vector3(3, 4, 5) * view, {0, 0, 0}, 1e-5f);
    const Vector3 target = Vector3(-1, 2, 0) * view;
    EXPECT_NEAR(target.x, 0.0f, 1e-5f);
    EXPECT_NEAR(target.y, 0.0f, 1e-5f);
    EXPECT_LT(target.z, 0.0f); // right-handed views look down -z
}

// Every projection maps its near plane to depth 0 and its far plane to depth 1 (after the divide), and
// the edges of its view to -1 and +1: left-handed along +z, right-handed along -z.
TEST(Matrix4, ProjectionDepthAndEdges) {
    const float n = 2.0f, f = 50.0f, w = 4.0f, h = 3.0f;
    struct Case {
        const char* name;
        Matrix4 m;
        float forward; // the sign of z in front of the camera
        Vector3 edge;  // a point at the near plane's top right corner (x, y) or (r, t)
    };
    Matrix4 m[8];
    Matrix4::PerspectiveLH(m[0], w, h, n, f);
    Matrix4::PerspectiveRH(m[1], w, h, n, f);
    Matrix4::PerspectiveFovLH(m[2], 2.0f * std::atan(h / 2 / n), w / h, n, f);
    Matrix4::PerspectiveFovRH(m[3], 2.0f * std::atan(h / 2 / n), w / h, n, f);
    Matrix4::OrthoLH(m[4], w, h, n, f);
    Matrix4::OrthoRH(m[5], w, h, n, f);
    Matrix4::OrthoOffCenterLH(m[6], -1, 3, -2, 1, n, f);
    Matrix4::OrthoOffCenterRH(m[7], -1, 3, -2, 1, n, f);
    const Case cases[] = {
        {"PerspectiveLH", m[0], 1, {w / 2, h / 2, 0}},    {"PerspectiveRH", m[1], -1, {w / 2, h / 2, 0}},
        {"PerspectiveFovLH", m[2], 1, {w / 2, h / 2, 0}}, {"PerspectiveFovRH", m[3], -1, {w / 2, h / 2, 0}},
        {"OrthoLH", m[4], 1, {w / 2, h / 2, 0}},          {"OrthoRH", m[5], -1, {w / 2, h / 2, 0}},
        {"OrthoOffCenterLH", m[6], 1, {3, 1, 0}},         {"OrthoOffCenterRH", m[7], -1, {3, 1, 0}},
    };
    for (const Case& c : cases) {
        const auto project = [&](const Vector3& p) {
            const Vector4 clip = Vector4(p, 1.0f) * c.m;
            return clip.XYZ() / clip.w;
        };
        EXPECT_NEAR(project({0, 0, c.forward * n}).z, 0.0f, 1e-5f) << c.name;
        EXPECT_NEAR(project({0, 0, c.forward * f}).z, 1.0f, 1e-5f) << c.name;
        const Vector3 corner = project({c.edge.x, c.edge.y, c.forward * n});
        EXPECT_NEAR(corner.x, 1.0f, 1e-5f) << c.name;
        EXPECT_NEAR(corner.y, 1.0f, 1e-5f) << c.name;
    }
    const Vector3 lowerLeft = Vector3(-1, -2, n) * m[6];
    EXPECT_NEAR(lowerLeft.x, -1.0f, 1e-6f);
    EXPECT_NEAR(lowerLeft.y, -1.0f, 1e-6f);
}

// The rotation bases: a half turn about +y after q, an upright basis from q's forward and up, and a
// basis from two orientations.
TEST(Matrix4, RotationBases) {
    const Matrix4 halfTurn = Diagonal(-1, 1, -1, 1);
    Matrix4 m;
    ExpectNear(Matrix4::RotationYawHalfTurn(m, Quaternion::Identity), halfTurn, 1e-6f, "yaw half turn");
    const Quaternion q = AxisAngle(Vector3(1, 2, 3).Normalized(), 0.7f);
    // The product q H applies the half turn H first: with row vectors, the matrix of H comes first.
    Matrix4 rh, rq;
    Matrix4::RotationQuaternion(rh, AxisAngle(Vector3::Up, kPi));
    Matrix4::RotationQuaternion(rq, q);
    ExpectNear(Matrix4::RotationYawHalfTurn(m, q), rh * rq, 1e-5f, "q then half turn");

    ExpectNear(Matrix4::RotationUpright(m, Quaternion::Identity), halfTurn, 1e-6f, "upright");
    // A pitched and yawed orientation still gives an upright basis: row 1 is +y, rows are orthonormal.
    const Quaternion pitchedYaw = AxisAngle(Vector3::Up, 0.5f) * AxisAngle(Vector3::Right, 0.3f);
    Matrix4::RotationUpright(m, pitchedYaw);
    EXPECT_EQ(m.m[1][0], 0.0f);
    EXPECT_EQ(m.m[1][1], 1.0f);
    const Vector3 r0{m.m[0][0], m.m[0][1], m.m[0][2]}, r2{m.m[2][0], m.m[2][1], m.m[2][2]};
    EXPECT_NEAR(r0.Length(), 1.0f, 1e-5f);
    EXPECT_NEAR(r2.Length(), 1.0f, 1e-5f);
    EXPECT_NEAR(r0.Dot(r2), 0.0f, 1e-5f);
    EXPECT_EQ(m.m[2][1], 0.0f);

    // For perpendicular forward and up, the third row is the negated forward.
    Matrix4::RotationFromAxes(m, q, q);
    const Vector3 forward = q.Rotate(Vector3::Forward);
    ExpectNear({m.m[2][0], m.m[2][1], m.m[2][2]}, -forward);
    ExpectNear({m.m[1][0], m.m[1][1], m.m[1][2]}, q.Rotate(Vector3::Up));
    EXPECT_EQ(m.m[3][3], 1.0f);
    EXPECT_EQ(m.m[0][3], 0.0f);
}

// Degenerate inputs give finite matrices: a camera with zero size, aspect or angle, or equal near and
// far planes; parallel axes for a basis; a scaled-rigid inverse of a matrix without scale.
TEST(Matrix4, DegenerateInputsStayFinite) {
    const auto finite = [](const Matrix4& m) {
        for (const auto& row : m.m)
            for (float e : row)
                if (!std::isfinite(e))
                    return false;
        return true;
    };
    Matrix4 m;
    EXPECT_TRUE(finite(Matrix4::PerspectiveLH(m, 0, 0, 1, 1)));
    EXPECT_TRUE(finite(Matrix4::PerspectiveRH(m, 2, 2, 5, 5)));
    EXPECT_TRUE(finite(Matrix4::PerspectiveFovLH(m, 0, 1, 1, 100)));
    EXPECT_TRUE(finite(Matrix4::PerspectiveFovRH(m, 1, 0, 1, 100)));
    EXPECT_EQ(m.m[0][0], 0.0f); // the quotient by the zero aspect
    EXPECT_EQ(m.m[1][1], 1.0f / std::tan(0.5f));
    EXPECT_TRUE(finite(Matrix4::OrthoLH(m, 0, 1, 3, 3)));
    EXPECT_TRUE(finite(Matrix4::OrthoRH(m, 1, 0, 1, 2)));
    EXPECT_TRUE(finite(Matrix4::OrthoOffCenterLH(m, 1, 1, 2, 2, 0, 1)));
    EXPECT_TRUE(finite(Matrix4::OrthoOffCenterRH(m, 0, 1, 0, 1, 4, 4)));
    // q1's forward exactly along q2's up, (0, -2, -1) and (0, -1, -0.5): no plane to build a basis in.
    const Quaternion q1(1, 0, 0, 1), q2(1, 0, 0, -0.25f);
    ASSERT_EQ(q1.Rotate(Vector3::Forward).Cross(q2.Rotate(Vector3::Up)), Vector3(0, 0, 0));
    Matrix4::RotationFromAxes(m, q1, q2);
    EXPECT_TRUE(finite(m));
    Matrix4 noScale(0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1), inverse;
    EXPECT_EQ(noScale.InverseScaledRigid(inverse), kIdentity);
}

// A skinning matrix holds column r of the 4x4 matrix in row r, so the shaders read it as three float4
// rows; built from a rotation and a translation, transforming a point and going back to 4x4 it gives
// exactly (bit for bit) what the 4x4 matrix gives.
TEST(SkinningMatrix, RowsAreTheTransposeAndAgreeWithTheMatrixExactly) {
    const SkinningMatrix identity;
    EXPECT_EQ(identity.ToMatrix4(), kIdentity);

    // A quarter turn about z, then (1, 2, 3): x goes to y.
    const Quaternion quarter = AxisAngle(Vector3::Forward, kHalfPi);
    SkinningMatrix turned;
    SkinningMatrix::RotationTranslation(turned, quarter, {1, 2, 3});
    const float expected[3][4] = {{0, -1, 0, 1}, {1, 0, 0, 2}, {0, 0, 1, 3}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(turned.mRows[r][c], expected[r][c], 1e-6f) << r << c;
    ExpectNear(turned.TransformPoint({1, 0, 0}), {1, 3, 3});

    Noise n;
    for (int i = 0; i < 50; ++i) {
        Quaternion q{n.Next(), n.Next(), n.Next(), n.Next() + 0.25f};
        q.Normalize();
        const Vector3 t(10 * n.Next(), 10 * n.Next(), 10 * n.Next());
        Matrix4 M;
        Matrix4::RotationTranslation(M, q, t);
        SkinningMatrix S;
        SkinningMatrix::RotationTranslation(S, q, t);
        const SkinningMatrix stored = SkinningMatrix::From(M);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) {
                EXPECT_EQ(S.mRows[r][c], M.m[c][r]) << i;
                EXPECT_EQ(stored.mRows[r][c], S.mRows[r][c]) << i;
            }
        EXPECT_EQ(S.ToMatrix4(), M) << i;
        const Vector3 p(3 * n.Next(), 3 * n.Next(), 3 * n.Next());
        const Vector3 a = S.TransformPoint(p), b = p * M;
        EXPECT_EQ(a.x, b.x) << i;
        EXPECT_EQ(a.y, b.y) << i;
        EXPECT_EQ(a.z, b.z) << i;
    }
}
