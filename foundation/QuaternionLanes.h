// QuaternionLanes and Vector3Lanes: four rotations or vectors side by side, one per lane of a 16-byte
// vector, for loops that turn many bones at once. Each operation is the scalar one's own formula
// (QuaternionProduct, QuaternionRotate, CrossProduct, QuaternionRotationRows), so every lane holds the
// bits the Quaternion and Vector3 operations give for that lane's inputs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/SkinningMatrix.h"
#include "foundation/Transform.h"

struct Vector3Lanes {
    typedef SkinningMatrix::Lanes Lanes;
    static constexpr int32_t kLaneCount = 4;

    Lanes x, y, z;

    static Vector3Lanes Splat(const Vector3& v) {
        return {Lanes{v.x, v.x, v.x, v.x}, Lanes{v.y, v.y, v.y, v.y}, Lanes{v.z, v.z, v.z, v.z}};
    }
    Vector3 Lane(int32_t k) const { return {x[k], y[k], z[k]}; }

    Vector3Lanes operator+(const Vector3Lanes& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vector3Lanes operator-(const Vector3Lanes& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vector3Lanes operator-() const { return {-x, -y, -z}; }
    Vector3Lanes operator*(float s) const { return {x * s, y * s, z * s}; }
    Vector3Lanes operator*(const Lanes& s) const { return {x * s, y * s, z * s}; }
};

struct QuaternionLanes {
    typedef SkinningMatrix::Lanes Lanes;
    static constexpr int32_t kLaneCount = Vector3Lanes::kLaneCount;

    Lanes x, y, z, w;

    static QuaternionLanes Splat(const Quaternion& q) {
        return {Lanes{q.x, q.x, q.x, q.x}, Lanes{q.y, q.y, q.y, q.y}, Lanes{q.z, q.z, q.z, q.z},
                Lanes{q.w, q.w, q.w, q.w}};
    }
    Quaternion Lane(int32_t k) const { return {x[k], y[k], z[k], w[k]}; }

    QuaternionLanes operator*(const QuaternionLanes& o) const { return QuaternionProduct(*this, o); }
    QuaternionLanes Conjugate() const { return {-x, -y, -z, w}; }
    Vector3Lanes Rotate(const Vector3Lanes& v) const { return QuaternionRotate(*this, v); }
};

// Lane k takes in[k]: its rotation into `rot`, its translation into `trans`. Each transform is read as
// two 16-byte loads (the rotation; the rotation's w with the translation) and the four are transposed.
inline void GatherTransformLanes(const Transform* const (&in)[QuaternionLanes::kLaneCount],
                                 QuaternionLanes& rot, Vector3Lanes& trans) {
    static_assert(offsetof(Transform, mTrans) == sizeof(Quaternion) &&
                      sizeof(Transform) == sizeof(Quaternion) + sizeof(Vector3),
                  "a transform's translation follows its rotation with no gap");
    constexpr size_t kTail = sizeof(Transform) - sizeof(SkinningMatrix::Lanes); // from the rotation's w
    // Each load by name, not through a loop over arrays: the compiler then keeps the eight in registers.
    const auto load = [&in](int32_t k, size_t offset) {
        return SkinningMatrix::Load(
            reinterpret_cast<const float*>(reinterpret_cast<const unsigned char*>(in[k]) + offset));
    };
    SkinningMatrix::Lanes a[4], b[4];
    SkinningMatrix::Transpose(load(0, 0), load(1, 0), load(2, 0), load(3, 0), a);
    SkinningMatrix::Transpose(load(0, kTail), load(1, kTail), load(2, kTail), load(3, kTail), b);
    rot = {a[0], a[1], a[2], a[3]};
    trans = {b[1], b[2], b[3]};
}

// GatherTransformLanes undone: lane k's rotation and translation into *out[k], for k < count (1-4). Each
// transform is written as two 16-byte stores, the rotation, then the rotation's w with the translation.
inline void ScatterTransformLanes(Transform* const (&out)[QuaternionLanes::kLaneCount], int32_t count,
                                  const QuaternionLanes& rot, const Vector3Lanes& trans) {
    constexpr size_t kTail = sizeof(Transform) - sizeof(SkinningMatrix::Lanes); // from the rotation's w
    SkinningMatrix::Lanes r[4], t[4];
    SkinningMatrix::Transpose(rot.x, rot.y, rot.z, rot.w, r);
    SkinningMatrix::Transpose(rot.w, trans.x, trans.y, trans.z, t);
    // Each lane's stores by name, as in GatherTransformLanes: the eight vectors stay in registers.
    const auto store = [&](int32_t k, const SkinningMatrix::Lanes& rotation,
                           const SkinningMatrix::Lanes& tail) {
        unsigned char* const bytes = reinterpret_cast<unsigned char*>(out[k]);
        std::memcpy(bytes, &rotation, sizeof(rotation));
        std::memcpy(bytes + kTail, &tail, sizeof(tail));
    };
    store(0, r[0], t[0]);
    if (count > 1)
        store(1, r[1], t[1]);
    if (count > 2)
        store(2, r[2], t[2]);
    if (count > 3)
        store(3, r[3], t[3]);
}

// SkinningMatrix::RotationTranslation of each lane: out[k] from lane k of q and t, for k < count (1-4).
inline void StoreRotationTranslationLanes(SkinningMatrix* out, int32_t count, const QuaternionLanes& q,
                                          const Vector3Lanes& t) {
    SkinningMatrix::Lanes rotation[3][3];
    QuaternionRotationRows(q.x, q.y, q.z, q.w, rotation);
    const SkinningMatrix::Lanes translation[3] = {t.x, t.y, t.z};
    for (int32_t r = 0; r < SkinningMatrix::kRowCount; ++r) {
        // Row r of lane k's matrix: column r of its rotation, then its translation's component r.
        SkinningMatrix::Lanes rows[4];
        SkinningMatrix::Transpose(rotation[0][r], rotation[1][r], rotation[2][r], translation[r], rows);
        for (int32_t k = 0; k < count; ++k)
            std::memcpy(out[k].mRows[r], &rows[k], sizeof(rows[k]));
    }
}
