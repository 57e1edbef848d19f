// Matrix4: element-wise operations, scale/rotation/translation constructors and the three inverses.
#include "foundation/Matrix4.h"

#include <cmath>
#include <utility>

namespace {

// The inverse is written a row at a time so that it runs four-wide on any target.
using Lanes = Matrix4::Lanes;

void WriteRotation(Matrix4& out, const Quaternion& q) {
    float rows[3][3];
    QuaternionRotationRows(q, rows);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out.m[r][c] = rows[r][c];
    out.m[0][3] = out.m[1][3] = out.m[2][3] = 0.0f;
    out.m[3][0] = out.m[3][1] = out.m[3][2] = 0.0f;
    out.m[3][3] = 1.0f;
}

} // namespace

bool Matrix4::operator==(const Matrix4& o) const {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m[r][c] != o.m[r][c])
                return false;
    return true;
}

void Matrix4::SetZero() {
    for (auto& row : m)
        for (float& e : row)
            e = 0.0f;
}

float Matrix4::Determinant() const {
    // The 2x2 minors of rows 0-1 in float; the cofactors of row 3 built from them and row 2, and the
    // expansion along row 3, in double.
    const auto& a = m;
    const float s0 = a[0][0] * a[1][1] - a[0][1] * a[1][0], s1 = a[0][0] * a[1][2] - a[0][2] * a[1][0];
    const float s2 = a[0][0] * a[1][3] - a[0][3] * a[1][0], s3 = a[0][1] * a[1][2] - a[0][2] * a[1][1];
    const float s4 = a[0][1] * a[1][3] - a[0][3] * a[1][1], s5 = a[0][2] * a[1][3] - a[0][3] * a[1][2];
    const double c30 = -(double(a[2][1]) * s5 - double(a[2][2]) * s4 + double(a[2][3]) * s3);
    const double c31 = double(a[2][0]) * s5 - double(a[2][2]) * s2 + double(a[2][3]) * s1;
    const double c32 = -(double(a[2][0]) * s4 - double(a[2][1]) * s2 + double(a[2][3]) * s0);
    const double c33 = double(a[2][0]) * s3 - double(a[2][1]) * s1 + double(a[2][2]) * s0;
    return float(a[3][0] * c30 + a[3][1] * c31 + a[3][2] * c32 + a[3][3] * c33);
}

Matrix4& Matrix4::ScalingUniform(Matrix4& out, float s) {
    return Scaling(out, s, s, s);
}

Matrix4& Matrix4::Scaling(Matrix4& out, float sx, float sy, float sz) {
    out.SetZero();
    out.m[0][0] = sx;
    out.m[1][1] = sy;
    out.m[2][2] = sz;
    out.m[3][3] = 1.0f;
    return out;
}

Matrix4& Matrix4::RotationQuaternion(Matrix4& out, const Quaternion& q) {
    WriteRotation(out, q);
    return out;
}

Matrix4& Matrix4::Translation(Matrix4& out, const Vector3& t) {
    out.SetIdentity();
    out.m[3][0] = t.x;
    out.m[3][1] = t.y;
    out.m[3][2] = t.z;
    return out;
}

Matrix4& Matrix4::RotationTranslation(Matrix4& out, const Quaternion& q, const Vector3& t) {
    WriteRotation(out, q);
    out.m[3][0] = t.x;
    out.m[3][1] = t.y;
    out.m[3][2] = t.z;
    return out;
}

Matrix4& Matrix4::Transformation(Matrix4& out, float s, const Quaternion& q, const Vector3& t) {
    return TransformationScaled(out, Vector3(s, s, s), q, t);
}

Matrix4& Matrix4::TransformationScaled(Matrix4& out, const Vector3& s, const Quaternion& q,
                                       const Vector3& t) {
    Matrix4 scale, rotation;
    Scaling(scale, s.x, s.y, s.z);
    WriteRotation(rotation, q);
    scale.Multiply(out, rotation);
    out.m[3][0] += t.x;
    out.m[3][1] += t.y;
    out.m[3][2] += t.z;
    return out;
}

Matrix4& Matrix4::Add(Matrix4& out, const Matrix4& other) const {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.m[r][c] = m[r][c] + other.m[r][c];
    return out;
}

Matrix4& Matrix4::Subtract(Matrix4& out, const Matrix4& other) const {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.m[r][c] = m[r][c] - other.m[r][c];
    return out;
}

Matrix4& Matrix4::Inverse(Matrix4& out) const {
    // The adjugate b (b[r][c] is the cofactor of a[c][r]) is built a row at a time across its four
    // columns, which share one formula: column 0 from row 1 of a and the minors of rows 2-3, column 1
    // negated from row 0, column 2 from row 3 and the minors of rows 0-1, column 3 negated from row 2.
    // Each lane evaluates its element's cofactor expression term by term, as scalar code would. This is
    // read whole before out is written, so out may be this.
    const Lanes r0 = LoadRow(m[0]), r1 = LoadRow(m[1]), r2 = LoadRow(m[2]), r3 = LoadRow(m[3]);
    const Lanes t0 = __builtin_shufflevector(r0, r1, 0, 4, 1, 5); // a00 a10 a01 a11
    const Lanes t1 = __builtin_shufflevector(r2, r3, 0, 4, 1, 5); // a20 a30 a21 a31
    const Lanes t2 = __builtin_shufflevector(r0, r1, 2, 6, 3, 7); // a02 a12 a03 a13
    const Lanes t3 = __builtin_shufflevector(r2, r3, 2, 6, 3, 7); // a22 a32 a23 a33
    // Ak: element k of the rows 1, 0, 3, 2 that the four lanes draw on.
    const Lanes A0 = __builtin_shufflevector(t0, t1, 1, 0, 5, 4),
                A1 = __builtin_shufflevector(t0, t1, 3, 2, 7, 6);
    const Lanes A2 = __builtin_shufflevector(t2, t3, 1, 0, 5, 4),
                A3 = __builtin_shufflevector(t2, t3, 3, 2, 7, 6);
    // The 2x2 minors, c_k of rows 2-3 in lanes 0-1 and s_k of rows 0-1 in lanes 2-3, from the upper
    // (a2k, a0k) and lower (a3k, a1k) elements of each column.
    const Lanes U0 = __builtin_shufflevector(A0, A0, 3, 3, 1, 1),
                L0 = __builtin_shufflevector(A0, A0, 2, 2, 0, 0);
    const Lanes U1 = __builtin_shufflevector(A1, A1, 3, 3, 1, 1),
                L1 = __builtin_shufflevector(A1, A1, 2, 2, 0, 0);
    const Lanes U2 = __builtin_shufflevector(A2, A2, 3, 3, 1, 1),
                L2 = __builtin_shufflevector(A2, A2, 2, 2, 0, 0);
    const Lanes U3 = __builtin_shufflevector(A3, A3, 3, 3, 1, 1),
                L3 = __builtin_shufflevector(A3, A3, 2, 2, 0, 0);
    const Lanes M0 = U0 * L1 - U1 * L0, M1 = U0 * L2 - U2 * L0, M2 = U0 * L3 - U3 * L0;
    const Lanes M3 = U1 * L2 - U2 * L1, M4 = U1 * L3 - U3 * L1, M5 = U2 * L3 - U3 * L2;
    const Lanes sign = {1.0f, -1.0f, 1.0f, -1.0f};
    const Lanes b0 = sign * (A1 * M5 - A2 * M4 + A3 * M3), b1 = sign * (A2 * M2 - A0 * M5 - A3 * M1);
    const Lanes b2 = sign * (A0 * M4 - A1 * M2 + A3 * M0), b3 = sign * (A1 * M1 - A0 * M3 - A2 * M0);
    // Expansion along row 3: its cofactors are column 3 of the adjugate.
    const float det = m[3][0] * b0[3] + m[3][1] * b1[3] + m[3][2] * b2[3] + m[3][3] * b3[3];
    if (det == 0.0f) {
        out.SetIdentity();
        return out;
    }
    const float k = 1.0f / det;
    StoreRow(out.m[0], b0 * k);
    StoreRow(out.m[1], b1 * k);
    StoreRow(out.m[2], b2 * k);
    StoreRow(out.m[3], b3 * k);
    return out;
}

Matrix4& Matrix4::Divide(Matrix4& out, const Matrix4& other) const {
    Matrix4 inverse;
    other.Inverse(inverse);
    return Multiply(out, inverse);
}

Matrix4& Matrix4::DivideInPlace(const Matrix4& other) {
    return Divide(*this, other);
}

Matrix4& Matrix4::InverseGaussJordan(const Matrix4& in, Matrix4& out) {
    float a[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            a[r][c] = in.m[r][c];
    int used[4] = {0, 0, 0, 0};
    int pivotRow[4], pivotCol[4];
    for (int pass = 0; pass < 4; ++pass) {
        float best = 0.0f;
        int row = 0, col = 0;
        for (int j = 0; j < 4; ++j) {
            if (used[j] == 1)
                continue;
            for (int k = 0; k < 4; ++k) {
                if (used[k] != 0)
                    continue;
                if (std::fabs(a[j][k]) >= best) { // a later element wins ties
                    best = std::fabs(a[j][k]);
                    row = j;
                    col = k;
                }
            }
        }
        if (++used[col] > 1) {
            out.SetIdentity(); // no usable pivot left (NaN elements)
            return out;
        }
        if (row != col)
            for (int k = 0; k < 4; ++k)
                std::swap(a[row][k], a[col][k]);
        pivotRow[pass] = row;
        pivotCol[pass] = col;
        if (a[col][col] == 0.0f) {
            out.SetIdentity(); // singular
            return out;
        }
        const float inv = 1.0f / a[col][col];
        a[col][col] = 1.0f;
        for (int k = 0; k < 4; ++k)
            a[col][k] *= inv;
        for (int r = 0; r < 4; ++r) {
            if (r == col)
                continue;
            const float f = a[r][col];
            a[r][col] = 0.0f;
            for (int k = 0; k < 4; ++k)
                a[r][k] -= a[col][k] * f;
        }
    }
    for (int pass = 3; pass >= 0; --pass)
        if (pivotRow[pass] != pivotCol[pass])
            for (int r = 0; r < 4; ++r)
                std::swap(a[r][pivotRow[pass]], a[r][pivotCol[pass]]);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.m[r][c] = a[r][c];
    return out;
}

Matrix4& Matrix4::InverseScaledRigid(Matrix4& out) const {
    const float scaleSquared = m[0][0] * m[0][0] + m[0][1] * m[0][1] + m[0][2] * m[0][2];
    if (scaleSquared == 0.0f) {
        out.SetIdentity(); // no scale to undo: singular, like the general inverses
        return out;
    }
    const float k = 1.0f / scaleSquared;
    const Vector3 t{m[3][0], m[3][1], m[3][2]};
    Matrix4 r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = m[j][i] * k;
        r.m[i][3] = 0.0f;
    }
    for (int j = 0; j < 3; ++j)
        r.m[3][j] = -(t.x * r.m[0][j] + t.y * r.m[1][j] + t.z * r.m[2][j]);
    r.m[3][3] = 1.0f;
    out = r;
    return out;
}

Matrix4& Matrix4::Transpose(Matrix4& out) const {
    Matrix4 t;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            t.m[r][c] = m[c][r];
    out = t;
    return out;
}

bool Matrix4::IsIdentity(float tolerance) const {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!(std::fabs(m[r][c] - (r == c ? 1.0f : 0.0f)) < tolerance))
                return false;
    return true;
}
