// Matrix4: 4x4 float matrix for row vectors (v' = v M, translation in row 3), its constructors,
// products, inverses and the Direct3D-convention projection and view matrices.
#pragma once
#include <cstring>

#include "foundation/Quaternion.h"
#include "foundation/Vector.h"

// m[r][c], stored row by row; a new matrix is the identity. In a product A B, A acts first.
// Constructors write all sixteen elements of `out` and return it; elements they do not name are 0.
struct Matrix4 {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    // Four floats handled as one value (the compiler's vector extension, supported by GCC and Clang):
    // code written a row at a time runs four-wide on any target.
    typedef float Lanes __attribute__((vector_size(16)));
    static Lanes LoadRow(const float* p) {
        Lanes v;
        std::memcpy(&v, p, sizeof(v));
        return v;
    }
    static void StoreRow(float* p, const Lanes& v) { std::memcpy(p, &v, sizeof(v)); }

    Matrix4() = default;
    constexpr Matrix4(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13,
                      float m20, float m21, float m22, float m23, float m30, float m31, float m32, float m33)
        : m{{m00, m01, m02, m03}, {m10, m11, m12, m13}, {m20, m21, m22, m23}, {m30, m31, m32, m33}} {}

    bool operator==(const Matrix4& o) const;

    void SetIdentity() { *this = Matrix4(); }
    void SetZero();
    // Cofactor expansion along row 3: the 2x2 minors in float, the rest in double.
    float Determinant() const;

    static Matrix4& ScalingUniform(Matrix4& out, float s);
    static Matrix4& Scaling(Matrix4& out, float sx, float sy, float sz);
    // The quaternion is not normalised first.
    static Matrix4& RotationQuaternion(Matrix4& out, const Quaternion& q);
    static Matrix4& Translation(Matrix4& out, const Vector3& t);
    static Matrix4& RotationTranslation(Matrix4& out, const Quaternion& q, const Vector3& t);
    // Scale, then rotation, then t added to row 3 (the translation is not scaled).
    static Matrix4& Transformation(Matrix4& out, float s, const Quaternion& q, const Vector3& t);
    static Matrix4& TransformationScaled(Matrix4& out, const Vector3& s, const Quaternion& q,
                                         const Vector3& t);

    // Projections. A degenerate size, aspect, angle or depth range gives 0 in the elements it divides
    // (never an infinity or NaN).
    static Matrix4& PerspectiveLH(Matrix4& out, float w, float h, float zn, float zf);
    static Matrix4& PerspectiveRH(Matrix4& out, float w, float h, float zn, float zf);
    static Matrix4& PerspectiveFovLH(Matrix4& out, float fovy, float aspect, float zn, float zf);
    static Matrix4& PerspectiveFovRH(Matrix4& out, float fovy, float aspect, float zn, float zf);
    static Matrix4& OrthoLH(Matrix4& out, float w, float h, float zn, float zf);
    static Matrix4& OrthoRH(Matrix4& out, float w, float h, float zn, float zf);
    static Matrix4& OrthoOffCenterLH(Matrix4& out, float l, float r, float b, float t, float zn, float zf);
    static Matrix4& OrthoOffCenterRH(Matrix4& out, float l, float r, float b, float t, float zn, float zf);
    static Matrix4& LookAtLH(Matrix4& out, const Vector3& eye, const Vector3& at, const Vector3& up);
    static Matrix4& LookAtRH(Matrix4& out, const Vector3& eye, const Vector3& at, const Vector3& up);

    // The rotation of q followed by a half turn about +y.
    static Matrix4& RotationYawHalfTurn(Matrix4& out, const Quaternion& q);
    // Rows: right = forward x up of q (normalised), +y, and right x +y: a basis kept upright.
    static Matrix4& RotationUpright(Matrix4& out, const Quaternion& q);
    // Rows: right = q1's forward x q2's up, q2's up, right x up (each divided by its length; parallel
    // axes leave zero rows).
    static Matrix4& RotationFromAxes(Matrix4& out, const Quaternion& q1, const Quaternion& q2);

    // out = this other; out may be either operand.
    Matrix4& Multiply(Matrix4& out, const Matrix4& other) const;
    Matrix4& MultiplyInPlace(const Matrix4& other) { return Multiply(*this, other); }
    Matrix4 operator*(const Matrix4& other) const {
        Matrix4 out;
        return Multiply(out, other);
    }
    Matrix4& Add(Matrix4& out, const Matrix4& other) const;
    Matrix4& Subtract(Matrix4& out, const Matrix4& other) const;
    Matrix4& AddInPlace(const Matrix4& other) { return Add(*this, other); }
    Matrix4& SubtractInPlace(const Matrix4& other) { return Subtract(*this, other); }

    // By cofactors; a determinant of exactly 0 gives the identity.
    Matrix4& Inverse(Matrix4& out) const;
    // out = this Inverse(other).
    Matrix4& Divide(Matrix4& out, const Matrix4& other) const;
    Matrix4& DivideInPlace(const Matrix4& other);
    // Gauss-Jordan elimination with full pivoting; a zero pivot gives the identity.
    static Matrix4& InverseGaussJordan(const Matrix4& in, Matrix4& out);
    // Inverse of rotation x uniform scale + translation only (transpose over the squared scale); a zero
    // first row gives the identity.
    Matrix4& InverseScaledRigid(Matrix4& out) const;
    Matrix4& Transpose(Matrix4& out) const;
    // True when every element differs from the identity's by less than tolerance (strictly).
    bool IsIdentity(float tolerance) const;
};

// The rotation part of RotationQuaternion(q), rows[r][c] = m[r][c]; q is not normalised first. F is a
// float, or four side by side (QuaternionLanes.h), each lane the same products and sums as a float.
template <class F>
inline void QuaternionRotationRows(const F& x, const F& y, const F& z, const F& w, F (&rows)[3][3]) {
    rows[0][0] = 1.0f - 2.0f * y * y - 2.0f * z * z;
    rows[0][1] = 2.0f * x * y + 2.0f * z * w;
    rows[0][2] = 2.0f * x * z - 2.0f * y * w;
    rows[1][0] = 2.0f * x * y - 2.0f * z * w;
    rows[1][1] = 1.0f - 2.0f * x * x - 2.0f * z * z;
    rows[1][2] = 2.0f * y * z + 2.0f * x * w;
    rows[2][0] = 2.0f * x * z + 2.0f * y * w;
    rows[2][1] = 2.0f * y * z - 2.0f * x * w;
    rows[2][2] = 1.0f - 2.0f * x * x - 2.0f * y * y;
}
inline void QuaternionRotationRows(const Quaternion& q, float (&rows)[3][3]) {
    QuaternionRotationRows(q.x, q.y, q.z, q.w, rows);
}

// Products as row vectors: a point takes the translation (w = 1, no division), a Vector4 its own w.
inline Vector3 operator*(const Vector3& v, const Matrix4& M) {
    const auto& m = M.m;
    return {v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0] + m[3][0],
            v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1] + m[3][1],
            v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2] + m[3][2]};
}
inline Vector4 operator*(const Vector4& v, const Matrix4& M) {
    const auto& m = M.m;
    return {v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0] + v.w * m[3][0],
            v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1] + v.w * m[3][1],
            v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2] + v.w * m[3][2],
            v.x * m[0][3] + v.y * m[1][3] + v.z * m[2][3] + v.w * m[3][3]};
}

// Inlined: products sit in the inner loops of skinning and hierarchy updates. Each output row is the
// other matrix's rows weighted by one row of this, four-wide: a row of this is one load and each of
// its elements a shuffle across the lanes, where element by element every weight was a load of its own
// beside the shuffle (twenty loads a product instead of eight). Each lane adds its four products in
// the order the scalar formula does, so the bits are the same. Both matrices are read whole before out
// is written, so out may be either operand.
inline Matrix4& Matrix4::Multiply(Matrix4& out, const Matrix4& other) const {
    const Lanes b0 = LoadRow(other.m[0]), b1 = LoadRow(other.m[1]), b2 = LoadRow(other.m[2]),
                b3 = LoadRow(other.m[3]);
    const Lanes a[4] = {LoadRow(m[0]), LoadRow(m[1]), LoadRow(m[2]), LoadRow(m[3])};
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
        const Lanes r = __builtin_shufflevector(a[i], a[i], 0, 0, 0, 0) * b0 +
                        __builtin_shufflevector(a[i], a[i], 1, 1, 1, 1) * b1 +
                        __builtin_shufflevector(a[i], a[i], 2, 2, 2, 2) * b2 +
                        __builtin_shufflevector(a[i], a[i], 3, 3, 3, 3) * b3;
        StoreRow(out.m[i], r);
    }
    return out;
}
