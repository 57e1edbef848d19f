// SkinningMatrix: an affine matrix (fourth column 0, 0, 0, 1) kept as the skinned shaders read it, the
// first three rows of its transpose: 48 bytes instead of a Matrix4's 64. A skeleton keeps its bones'
// matrices this way, so that a palette of them in bone order is the skeleton's own rows.
#pragma once
#include <cstdint>
#include <cstring>

#include "foundation/Matrix4.h"
#include "foundation/Quaternion.h"
#include "foundation/Vector.h"

// 16-byte aligned: its rows are the 16-byte vectors a palette hands the shaders, wherever it lies.
struct alignas(16) SkinningMatrix {
    static constexpr int32_t kRowCount = 3;
    // Four floats as one value: the conversions to and from a 4x4 matrix are transposes, four shuffles
    // each way rather than twelve scattered moves.
    typedef Matrix4::Lanes Lanes;

    // mRows[r][c] = M.m[c][r]: row r holds column r of the matrix, its translation part last.
    float mRows[kRowCount][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};

    // Writes the three rows of `M` (its fourth column is dropped) to `rows`.
    static void Store(float (*rows)[4], const Matrix4& M) {
        Lanes t[4];
        Transpose(Load(M.m[0]), Load(M.m[1]), Load(M.m[2]), Load(M.m[3]), t);
        for (int r = 0; r < kRowCount; ++r)
            std::memcpy(rows[r], &t[r], sizeof(t[r]));
    }
    static SkinningMatrix From(const Matrix4& M) {
        SkinningMatrix out;
        Store(out.mRows, M);
        return out;
    }
    // Matrix4::RotationTranslation(q, t) in this form, written without the 4x4 matrix in between.
    static void RotationTranslation(SkinningMatrix& out, const Quaternion& q, const Vector3& t) {
        float rotation[3][3];
        QuaternionRotationRows(q, rotation);
        const float translation[3] = {t.x, t.y, t.z};
        for (int r = 0; r < kRowCount; ++r) {
            for (int c = 0; c < 3; ++c)
                out.mRows[r][c] = rotation[c][r];
            out.mRows[r][3] = translation[r];
        }
    }
    // The matrix back, with (0, 0, 0, 1) as its fourth column.
    Matrix4 ToMatrix4() const {
        const Lanes last = {0.0f, 0.0f, 0.0f, 1.0f};
        Lanes t[4];
        Transpose(Load(mRows[0]), Load(mRows[1]), Load(mRows[2]), last, t);
        Matrix4 out;
        for (int r = 0; r < 4; ++r)
            std::memcpy(out.m[r], &t[r], sizeof(t[r]));
        return out;
    }
    static Lanes Load(const float* p) { return Matrix4::LoadRow(p); }
    // The transpose of the matrix with rows a, b, c, d into out[0..3].
    static void Transpose(const Lanes& a, const Lanes& b, const Lanes& c, const Lanes& d, Lanes (&out)[4]) {
        const Lanes t0 = __builtin_shufflevector(a, b, 0, 4, 1, 5); // a0 b0 a1 b1
        const Lanes t1 = __builtin_shufflevector(c, d, 0, 4, 1, 5); // c0 d0 c1 d1
        const Lanes t2 = __builtin_shufflevector(a, b, 2, 6, 3, 7); // a2 b2 a3 b3
        const Lanes t3 = __builtin_shufflevector(c, d, 2, 6, 3, 7); // c2 d2 c3 d3
        out[0] = __builtin_shufflevector(t0, t1, 0, 1, 4, 5);
        out[1] = __builtin_shufflevector(t0, t1, 2, 3, 6, 7);
        out[2] = __builtin_shufflevector(t2, t3, 0, 1, 4, 5);
        out[3] = __builtin_shufflevector(t2, t3, 2, 3, 6, 7);
    }

    // A point as a row vector, v * ToMatrix4(): the same products and sums in the same order.
    Vector3 TransformPoint(const Vector3& v) const {
        const auto& R = mRows;
        return {v.x * R[0][0] + v.y * R[0][1] + v.z * R[0][2] + R[0][3],
                v.x * R[1][0] + v.y * R[1][1] + v.z * R[1][2] + R[1][3],
                v.x * R[2][0] + v.y * R[2][1] + v.z * R[2][2] + R[2][3]};
    }
};
static_assert(sizeof(SkinningMatrix) == SkinningMatrix::kRowCount * 4 * sizeof(float),
              "matrices of an array follow each other as palette rows");
