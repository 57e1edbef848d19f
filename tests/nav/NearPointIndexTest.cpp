// The index that walk boxes use to find the first earlier point at (almost) the same position: it must
// answer exactly what a comparison with every point answers, across cell borders, far from the origin,
// with points that are not finite, and with several candidates at once.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "scene/nav/NearPointIndex.h"
#include "scene/nav/WalkBoxes.h"

namespace {

// What a comparison with every point gives: the first whose single-precision squared distance is below.
int FirstByScan(const std::vector<Vector3>& points, const Vector3& p, float matchSquared) {
    for (size_t i = 0; i < points.size(); ++i)
        if ((points[i] - p).LengthSquared() < matchSquared)
            return int(i);
    return -1;
}

struct Indexed {
    std::vector<Vector3> mPoints;
    NearPointIndex mIndex;
    explicit Indexed(float matchSquared) : mIndex(matchSquared) {}
    void Add(const Vector3& p) {
        mIndex.Add(p, int(mPoints.size()));
        mPoints.push_back(p);
    }
    int Find(const Vector3& p) const {
        return mIndex.FindFirst(p, [&](int i) -> const Vector3& { return mPoints[size_t(i)]; });
    }
};

constexpr float kVertMatch = 1e-12f;  // 1e-6 apart
constexpr float kNormalMatch = 1e-6f; // 0.001 apart

TEST(NearPointIndexTest, FindsWhatAScanOfEveryPointFinds) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* mWhat;
        float mMatchSquared;
        std::vector<Vector3> mPoints;
        Vector3 mProbe;
        int mExpected;
    };
    const Case cases[] = {
        {"the same position", kVertMatch, {{1, 2, 3}}, {1, 2, 3}, 0},
        {"0.9e-6 apart along x", kVertMatch, {{0.5f, 0, 0}}, {0.5f + 0.9e-6f, 0, 0}, 0},
        {"1.1e-6 apart along x", kVertMatch, {{0.5f, 0, 0}}, {0.5f + 1.1e-6f, 0, 0}, -1},
        {"either side of zero", kVertMatch, {{-0.4e-6f, 0, 0}}, {0.4e-6f, 0, 0}, 0},
        {"0.0009 apart across a cell border of the normals' grid",
         kNormalMatch,
         {{0.0015f, 1, 0}},
         {0.0024f, 1, 0},
         0},
        {"the first of two matches, the later one closer",
         kNormalMatch,
         {{0.0006f, 0, 0}, {0, 0, 0}},
         {0, 0, 0},
         0},
        {"the first of two matches in different cells",
         kNormalMatch,
         {{-0.0007f, 0, 0}, {0.0007f, 0, 0}},
         {0, 0, 0},
         0},
        {"far from the origin, equal", kVertMatch, {{3e20f, -3e20f, 1e30f}}, {3e20f, -3e20f, 1e30f}, 0},
        {"far from the origin, the next float",
         kVertMatch,
         {{3e20f, 0, 0}},
         {std::nextafter(3e20f, inf), 0, 0},
         -1},
        {"the float below 32 and 32 (neighbours 1.9e-6 apart)",
         kVertMatch,
         {{std::nextafter(32.0f, 0.0f), 0, 0}},
         {32.0f, 0, 0},
         -1},
        {"equal beyond 32 on one axis, near on the others",
         kVertMatch,
         {{-40.0f, 0.5f, 0.25f}},
         {-40.0f, 0.5f + 0.5e-6f, 0.25f},
         0},
        {"a point that is not a number matches nothing", kVertMatch, {{nan, 0, 0}, {0, 0, 0}}, {0, 0, 0}, 1},
        {"an infinite point matches nothing", kVertMatch, {{inf, 0, 0}}, {inf, 0, 0}, -1},
        {"nothing matches a probe that is not a number", kVertMatch, {{0, 0, 0}}, {0, nan, 0}, -1},
    };
    for (const Case& c : cases) {
        Indexed indexed(c.mMatchSquared);
        for (const Vector3& p : c.mPoints)
            indexed.Add(p);
        EXPECT_EQ(FirstByScan(c.mPoints, c.mProbe, c.mMatchSquared), c.mExpected) << c.mWhat;
        EXPECT_EQ(indexed.Find(c.mProbe), c.mExpected) << c.mWhat;
    }
}

// Points clustered on a fine lattice (many neighbours within and just beyond the distance, on both sides
// of cell borders), probed at random: the index and the scan agree on every probe.
TEST(NearPointIndexTest, AgreesWithTheScanOnDenseClusters) {
    for (const float matchSquared : {kVertMatch, kNormalMatch}) {
        const float step = std::sqrt(matchSquared) * 0.37f;
        Indexed indexed(matchSquared);
        uint32_t seed = 7;
        const auto next = [&] {
            seed = seed * 1664525u + 1013904223u;
            return seed >> 8;
        };
        const auto randomPoint = [&](float origin) {
            return Vector3(origin + float(int(next() % 40) - 20) * step,
                           origin + float(int(next() % 40) - 20) * step, float(int(next() % 3)) * step);
        };
        int matched = 0;
        for (const float origin : {0.0f, 1.0f, -250.5f, 31.99995f, 5e6f}) {
            for (int i = 0; i < 600; ++i) {
                const Vector3 p = randomPoint(origin);
                const int expected = FirstByScan(indexed.mPoints, p, matchSquared);
                ASSERT_EQ(indexed.Find(p), expected) << "probe " << i << " near " << origin;
                matched += expected >= 0;
                if (next() % 2 == 0)
                    indexed.Add(p);
            }
        }
        EXPECT_GT(matched, 100); // the probes did meet earlier points, not only empty space
    }
}

} // namespace
