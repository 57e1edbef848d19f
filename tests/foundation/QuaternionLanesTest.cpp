// Four rotations side by side: every lane gives the bits of the scalar Quaternion, Vector3 and
// SkinningMatrix operations, for ordinary values and for signed zeros, tiny (subnormal) and large ones.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "foundation/QuaternionLanes.h"

namespace {

uint32_t LaneBits(float f) {
    return std::bit_cast<uint32_t>(f);
}

// A deterministic stream of floats: mostly in [-2, 2), now and then one of the awkward values (large ones
// stay small enough that no product overflows).
struct LaneTestNoise {
    uint32_t mState = 7u;
    uint32_t Step() {
        mState = mState * 1664525u + 1013904223u;
        return mState;
    }
    float Next() {
        static const float kAwkward[] = {0.0f, -0.0f, 1e-40f, -3e-39f, 3e9f, -7.5e8f, 1.0f, -1.0f};
        const uint32_t r = Step();
        if ((r & 15u) == 0)
            return kAwkward[(r >> 4) % (sizeof(kAwkward) / sizeof(kAwkward[0]))];
        return float(r >> 8) * (4.0f / 16777216.0f) - 2.0f;
    }
    Quaternion NextQuaternion() { return {Next(), Next(), Next(), Next()}; }
    Vector3 NextVector() { return {Next(), Next(), Next()}; }
};

void ExpectSameBits(const Quaternion& lane, const Quaternion& scalar, int round) {
    EXPECT_EQ(LaneBits(lane.x), LaneBits(scalar.x)) << round;
    EXPECT_EQ(LaneBits(lane.y), LaneBits(scalar.y)) << round;
    EXPECT_EQ(LaneBits(lane.z), LaneBits(scalar.z)) << round;
    EXPECT_EQ(LaneBits(lane.w), LaneBits(scalar.w)) << round;
}

void ExpectSameBits(const Vector3& lane, const Vector3& scalar, int round) {
    EXPECT_EQ(LaneBits(lane.x), LaneBits(scalar.x)) << round;
    EXPECT_EQ(LaneBits(lane.y), LaneBits(scalar.y)) << round;
    EXPECT_EQ(LaneBits(lane.z), LaneBits(scalar.z)) << round;
}

} // namespace

// Products, conjugates, turned vectors, sums, differences and negations of four lanes each equal the
// scalar operation on that lane's values bit for bit (the sign of a zero included): a lane formula that
// sums in another order, or a transpose that mixes lanes, differs in some of the 400 rounds.
TEST(QuaternionLanes, EachLaneIsTheScalarOperationBitForBit) {
    LaneTestNoise noise;
    for (int round = 0; round < 400; ++round) {
        Transform a[4], b[4];
        for (Transform& t : a)
            t = Transform(noise.NextQuaternion(), noise.NextVector());
        for (Transform& t : b)
            t = Transform(noise.NextQuaternion(), noise.NextVector());
        QuaternionLanes qa, qb;
        Vector3Lanes va, vb;
        GatherTransformLanes({&a[0], &a[1], &a[2], &a[3]}, qa, va);
        GatherTransformLanes({&b[0], &b[1], &b[2], &b[3]}, qb, vb);
        const QuaternionLanes product = qa * qb.Conjugate();
        const Vector3Lanes turned = qa.Rotate(-vb) + va - vb * 2.0f;
        for (int k = 0; k < 4; ++k) {
            ExpectSameBits(qa.Lane(k), a[k].mRot, round);
            ExpectSameBits(vb.Lane(k), b[k].mTrans, round);
            ExpectSameBits(product.Lane(k), a[k].mRot * b[k].mRot.Conjugate(), round);
            ExpectSameBits(turned.Lane(k), a[k].mRot.Rotate(-b[k].mTrans) + a[k].mTrans - b[k].mTrans * 2.0f,
                           round);
        }
        const QuaternionLanes splat = QuaternionLanes::Splat(a[0].mRot);
        const Vector3Lanes splatTurned = splat.Rotate(Vector3Lanes::Splat(b[0].mTrans));
        ExpectSameBits(splatTurned.Lane(3), a[0].mRot.Rotate(b[0].mTrans), round);
    }
}

// Four skinning matrices written from the lanes are the scalar RotationTranslation of each lane; with
// fewer than four wanted, the matrices past them are left as they were.
TEST(QuaternionLanes, SkinningMatricesOfTheLanesAreTheScalarOnes) {
    LaneTestNoise noise;
    for (int count = 1; count <= 4; ++count) {
        for (int round = 0; round < 100; ++round) {
            Transform in[4];
            for (Transform& t : in)
                t = Transform(noise.NextQuaternion(), noise.NextVector());
            QuaternionLanes q;
            Vector3Lanes v;
            GatherTransformLanes({&in[0], &in[1], &in[2], &in[3]}, q, v);
            SkinningMatrix out[4];
            StoreRotationTranslationLanes(out, count, q, v);
            for (int k = 0; k < 4; ++k) {
                SkinningMatrix expected;
                if (k < count)
                    SkinningMatrix::RotationTranslation(expected, in[k].mRot, in[k].mTrans);
                for (int r = 0; r < 3; ++r)
                    for (int c = 0; c < 4; ++c)
                        EXPECT_EQ(LaneBits(out[k].mRows[r][c]), LaneBits(expected.mRows[r][c]))
                            << "count " << count << " round " << round << " lane " << k;
            }
        }
    }
    // A quarter turn about z with a move of (1, 2, 3) in lane 2: x goes to y, as the scalar matrix has it.
    Transform in[4];
    in[2] = Transform(Quaternion(0.0f, 0.0f, 0.70710678f, 0.70710678f), Vector3(1.0f, 2.0f, 3.0f));
    QuaternionLanes q;
    Vector3Lanes v;
    GatherTransformLanes({&in[0], &in[1], &in[2], &in[3]}, q, v);
    SkinningMatrix out[4];
    StoreRotationTranslationLanes(out, 4, q, v);
    const float expected[3][4] = {{0, -1, 0, 1}, {1, 0, 0, 2}, {0, 0, 1, 3}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(out[2].mRows[r][c], expected[r][c], 1e-6f) << r << c;
            EXPECT_EQ(out[0].mRows[r][c], r == c ? 1.0f : 0.0f) << "lane 0 is the identity";
        }
}
