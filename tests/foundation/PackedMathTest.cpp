// Packed forms: vectors relative to a box, and the 32-bit (stored) and 64-bit quaternion words.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/Quaternion.h"
#include "foundation/ScalarMath.h"
#include "foundation/Vector.h"

namespace {

// A deterministic stream of floats in [-1, 1).
struct QuaternionNoise {
    uint32_t mState = 4242u;
    uint32_t NextWord() {
        mState = mState * 1664525u + 1013904223u;
        return mState;
    }
    float Next() { return float(NextWord() >> 8) * (2.0f / 16777216.0f) - 1.0f; }
};

Quaternion RandomUnit(QuaternionNoise& n) {
    Quaternion q{n.Next(), n.Next(), n.Next(), n.Next()};
    return q.Normalize();
}

bool Finite(const Quaternion& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

} // namespace

// Field layouts: the max corner fills every field; one axis at its max fills only its own field.
TEST(PackedMath, BoxFieldLayouts) {
    const Vector3 min{-1, 0, 10}, max{1, 4, 20};
    EXPECT_EQ(max.QuantizeInBox(min, max), 0xFFFFFFFFu);
    EXPECT_EQ(Vector3(1, 0, 10).QuantizeInBox(min, max), 1023u);
    EXPECT_EQ(Vector3(-1, 4, 10).QuantizeInBox(min, max), 2047u << 10);
    EXPECT_EQ(Vector3(-1, 0, 20).QuantizeInBox(min, max), 2047u << 21);
    EXPECT_EQ(max.QuantizeInBox8(min, max), 0x00FFFFFFu);
    EXPECT_EQ(Vector3(-1, 4, 10).QuantizeInBox8(min, max), 0xFFu << 8);
    EXPECT_EQ(max.QuantizeInBox565(min, max), 0xFFFFu);
    EXPECT_EQ(Vector3(1, 0, 10).QuantizeInBox565(min, max), 31u);
    EXPECT_EQ(Vector3(-1, 4, 10).QuantizeInBox565(min, max), 63u << 5);
    EXPECT_EQ(Vector2(5, 5).QuantizeInBox16({0, 0}, {5, 10}), 0x7FFFFFFFu);
}

// Round trips land within one step of each field; a flat axis packs to 0 and decodes to its minimum;
// points outside the box clamp to its surface instead of spilling into the next field.
TEST(PackedMath, BoxRoundTrips) {
    QuaternionNoise n;
    const Vector3 min{-3, 2, -100}, max{5, 2.5f, 100};
    const Vector3 extent = max - min;
    for (int i = 0; i < 1000; ++i) {
        const Vector3 p{min.x + (n.Next() * 0.5f + 0.5f) * extent.x,
                        min.y + (n.Next() * 0.5f + 0.5f) * extent.y,
                        min.z + (n.Next() * 0.5f + 0.5f) * extent.z};
        Vector3 back;
        back.DequantizeInBox(p.QuantizeInBox(min, max), min, max);
        EXPECT_NEAR(back.x, p.x, extent.x / 1023 * 1.001f);
        EXPECT_NEAR(back.y, p.y, extent.y / 2047 * 1.001f);
        EXPECT_NEAR(back.z, p.z, extent.z / 2047 * 1.001f);
        back.DequantizeInBox8(p.QuantizeInBox8(min, max), min, max);
        EXPECT_NEAR(back.z, p.z, extent.z / 255 * 1.001f);
        back.DequantizeInBox565(p.QuantizeInBox565(min, max), min, max);
        EXPECT_NEAR(back.y, p.y, extent.y / 63 * 1.001f);
        Vector2 flat;
        flat.DequantizeInBox16(Vector2(p.x, p.z).QuantizeInBox16({min.x, min.z}, {max.x, max.z}),
                               {min.x, min.z}, {max.x, max.z});
        EXPECT_NEAR(flat.y, p.z, extent.z / 65535 * 1.001f);
    }
    const Vector3 flatMin{0, 7, 0}, flatMax{1, 7, 1};
    const uint32_t word = Vector3(0.5f, 7, 0.5f).QuantizeInBox(flatMin, flatMax);
    EXPECT_EQ((word >> 10) & 2047u, 0u);
    Vector3 back;
    EXPECT_EQ(back.DequantizeInBox(word, flatMin, flatMax).y, 7.0f);
    EXPECT_EQ(Vector3(9, -9, 0.5f).QuantizeInBox(flatMin, flatMax),
              Vector3(1, 7, 0.5f).QuantizeInBox(flatMin, flatMax));
    EXPECT_EQ(Vector3(-5, 99, 99).QuantizeInBox565({0, 0, 0}, {1, 1, 1}), 0xFFE0u);
}

// The identity packs to row 510, column 0, W 0; any word whose W code is 0 is the identity.
TEST(PackedMath, Pack32Identity) {
    Quaternion q;
    EXPECT_EQ(q.Pack32(), 0xFE010000u);
    QuaternionNoise n;
    for (int i = 0; i < 100; ++i) {
        const uint32_t word = n.NextWord() & ~(0x7FFu << 3);
        Quaternion out{5, 5, 5, 5};
        EXPECT_EQ(out.Unpack32(word), Quaternion::Identity) << std::hex << word;
    }
}

// Pack32 normalises the quaternion in place and encodes a negative w as the negation; the decoded w is
// never negative.
TEST(PackedMath, Pack32Signs) {
    Quaternion q{0.2f, -0.4f, 0.1f, -0.8f};
    Quaternion normalized = q;
    normalized.Normalize();
    const uint32_t word = q.Pack32();
    EXPECT_EQ(q, normalized);
    Quaternion negated = -normalized;
    EXPECT_EQ(negated.Pack32(), word);
    EXPECT_EQ(word & 7u, 0x1u | 0x4u); // x and z negative after the flip
    Quaternion back;
    back.Unpack32(word);
    EXPECT_GE(back.w, 0.0f);
    EXPECT_GT(back.Dot(negated), 0.999f);
}

// A direction with x = 0 falls in row 0 and loses its z component; with |y| <= |x| the grid is fine
// enough to keep every rotation within about a degree.
TEST(PackedMath, Pack32Precision) {
    Quaternion q{0, 0.7071068f, 0.7071068f, 0};
    Quaternion back;
    back.Unpack32(q.Pack32());
    EXPECT_NEAR(back.x, 0.0137f, 1e-3f);
    EXPECT_NEAR(back.y, 0.9999f, 1e-3f);
    EXPECT_NEAR(back.z, 0.0f, 1e-6f);
    EXPECT_NEAR(back.w, 0.0f, 1e-6f);
    QuaternionNoise n;
    for (int i = 0; i < 20000; ++i) {
        Quaternion r = RandomUnit(n);
        if (std::fabs(r.y) > std::fabs(r.x))
            continue;
        const Quaternion original = r;
        back.Unpack32(r.Pack32());
        EXPECT_GT(std::fabs(back.Dot(original)), 0.9999f) << original.ToString();
    }
}

// The 64-bit form keeps all four signs and is good to about a tenth of a degree everywhere.
TEST(PackedMath, Pack64) {
    QuaternionNoise n;
    for (int i = 0; i < 20000; ++i) {
        const Quaternion q = RandomUnit(n);
        const Quaternion copy = q;
        Quaternion back;
        back.Unpack64(q.Pack64());
        EXPECT_EQ(q, copy); // Pack64 leaves the quaternion alone
        EXPECT_GT(back.Dot(q), 0.999999f) << q.ToString();
    }
    Quaternion back;
    EXPECT_EQ(back.Unpack64(Quaternion::Identity.Pack64()), Quaternion::Identity);
    EXPECT_EQ(back.Unpack64(Quaternion(0, 0, 0, -1).Pack64()), Quaternion(0, 0, 0, -1));
    EXPECT_EQ(back.Unpack64(0x8u), Quaternion(0, 0, 0, -1));
}

// Words from damaged data: every decode is finite and never longer than a unit quaternion allows.
TEST(PackedMath, DamagedWords) {
    QuaternionNoise n;
    for (int i = 0; i < 20000; ++i) {
        const uint32_t word = n.NextWord();
        const uint64_t wide = uint64_t(n.NextWord()) << 32 | n.NextWord();
        Quaternion a, b;
        a.Unpack32(word);
        b.Unpack64(wide);
        ASSERT_TRUE(Finite(a)) << std::hex << word;
        ASSERT_TRUE(Finite(b)) << std::hex << wide;
        EXPECT_LT(a.Length(), 1.01f) << std::hex << word;
        EXPECT_NEAR(b.Length(), 1.0f, 1e-5f) << std::hex << wide;
    }
    Quaternion big;
    big.Unpack32(0xFFFFFFFFu);
    EXPECT_TRUE(Finite(big));
}

// A quaternion with an infinite component normalises to one whose direction is not a number; its grid
// position would come from the indefinite integer (and overflow the row arithmetic). It packs into the
// zero direction's row, 510 (32 bits) or 65534 (64 bits), and decodes finite.
TEST(PackedMath, NonFiniteDirections) {
    const float inf = std::numeric_limits<float>::infinity();
    for (const Quaternion& q :
         {Quaternion(inf, 0, 0, 1), Quaternion(0, -inf, 0, 1), Quaternion(1, 2, inf, -inf)}) {
        Quaternion copy = q;
        const uint32_t word = copy.Pack32();
        EXPECT_GE(word >> 14, 510u * 510u) << q.ToString();
        EXPECT_LT(word >> 14, 511u * 511u) << q.ToString();
        Quaternion back;
        EXPECT_TRUE(Finite(back.Unpack32(word))) << q.ToString();
        const uint64_t wide = q.Pack64();
        EXPECT_EQ((wide >> 16) & 0xFFFFFFFFu, 65534ull * 65534ull) << q.ToString();
        EXPECT_TRUE(Finite(back.Unpack64(wide))) << q.ToString();
    }
}

TEST(PackedMath, FastSin) {
    for (float x = -kHalfPi; x <= kHalfPi; x += 0.01f)
        EXPECT_NEAR(FastSin(x), std::sin(x), 1e-4f) << x;
}
