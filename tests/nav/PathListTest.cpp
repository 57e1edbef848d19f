// Paths: a segment sampled by distance (length 0 included), a list's length and samples before, inside
// and past it, an empty list, clearing, insertion at the front and the 0.01 rule of reaching the end.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "scene/nav/PathList.h"

namespace cvtest {
namespace {

// A segment of length 0 samples to its start for any distance (0 / 0 counts as 0).
TEST(PathList, ZeroLengthSegmentSamplesItsStart) {
    const PathSegment segment(Vector3(1, 2, 3), Vector3(1, 2, 3));
    EXPECT_EQ(segment.GetLength(), 0.0f);
    for (const float d : {0.0f, 1.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()})
        EXPECT_EQ(segment.GetPointAtDistance(d), Vector3(1, 2, 3)) << d;
}

// (0, 0, 0) -> (1, 0, 0) -> (1, 0, 2): length 3; a sample walks the pieces, a negative distance gives the
// first start and one past the end the last end.
TEST(PathList, SamplesAlongThePieces) {
    PathList path;
    path.PushFront(new PathSegment(Vector3(1, 0, 0), Vector3(1, 0, 2)));
    path.PushFront(new PathSegment(Vector3(0, 0, 0), Vector3(1, 0, 0)));
    ASSERT_EQ(path.mSegments.GetCount(), 2);
    EXPECT_EQ(path.mSegments.GetHead()->GetEnd(), Vector3(1, 0, 0));
    EXPECT_EQ(path.mSegments.GetHead()->mpPrev, nullptr);
    EXPECT_EQ(path.mSegments.GetTail()->mpPrev, path.mSegments.GetHead());
    EXPECT_EQ(path.GetLength(), 3.0f);
    struct Case {
        float distance;
        Vector3 point;
    };
    const Case cases[] = {
        {-0.5f, {0, 0, 0}},   {0.0f, {0, 0, 0}}, {0.3f, {0.3f, 0, 0}}, {1.0f, {1, 0, 0}},
        {1.5f, {1, 0, 0.5f}}, {3.0f, {1, 0, 2}}, {5.0f, {1, 0, 2}},
    };
    for (const Case& c : cases) {
        const Vector3 p = path.SamplePoint(c.distance);
        EXPECT_NEAR(p.x, c.point.x, 1e-6f) << c.distance;
        EXPECT_NEAR(p.z, c.point.z, 1e-6f) << c.distance;
    }
}

TEST(PathList, EmptyPath) {
    const PathList path;
    EXPECT_EQ(path.GetLength(), 0.0f);
    EXPECT_EQ(path.SamplePoint(1.0f), Vector3(0, 0, 0));
    EXPECT_EQ(path.mRequestedEnd, Vector3(0, 0, 0));
}

// Clearing drops the pieces and the crossed triangles and keeps the points.
TEST(PathList, ClearKeepsThePoints) {
    PathList path;
    path.mEnd = Vector3(1, 0, 0);
    path.mCrossedTris.insert(4);
    path.PushFront(new PathSegment(Vector3(0, 0, 0), Vector3(1, 0, 0)));
    path.Clear();
    EXPECT_EQ(path.mSegments.GetCount(), 0);
    EXPECT_EQ(path.mSegments.GetHead(), nullptr);
    EXPECT_TRUE(path.mCrossedTris.empty());
    EXPECT_EQ(path.mEnd, Vector3(1, 0, 0));
}

// The end used reaches the end asked for within (strictly) 0.01.
TEST(PathList, ReachesDestinationWithinAHundredth) {
    struct Case {
        float offset;
        bool reaches;
    };
    const Case cases[] = {{0.0f, true}, {0.0099f, true}, {0.01f, false}, {0.3f, false}};
    for (const Case& c : cases) {
        PathList path;
        path.mEnd = Vector3(c.offset, 0, 0);
        EXPECT_EQ(path.ReachesDestination(), c.reaches) << c.offset;
    }
}

} // namespace
} // namespace cvtest
