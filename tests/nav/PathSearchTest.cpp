// The walk-box path search: one triangle, neighbours, a start off the boxes, a disabled start and end with
// and without the fall-back, the fall-back within the start triangle, points on the border of a disabled
// triangle, equal cost sums, a strip crossed end to end, and no triangle at all.
#include <gtest/gtest.h>

#include <vector>

#include "scene/nav/PathList.h"
#include "tests/nav/WalkBoxesTestSupport.h"

namespace cvtest {
namespace {

void ExpectAt(const Vector3& got, const Vector3& want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
}

// The path's points: the first segment's start, then every segment's end.
std::vector<Vector3> PathPoints(const PathList& path) {
    std::vector<Vector3> points;
    for (const PathBase* piece = path.mSegments.GetHead(); piece; piece = path.mSegments.GetNext(piece)) {
        if (points.empty())
            points.push_back(piece->GetStart());
        else
            EXPECT_EQ(piece->GetStart(), points.back()); // the pieces join
        points.push_back(piece->GetEnd());
    }
    return points;
}

std::vector<int> Crossed(const PathList& path) {
    return std::vector<int>(path.mCrossedTris.begin(), path.mCrossedTris.end());
}

// Start and end over one triangle: one segment between them, whatever the triangle's flags; a start
// equal to the end gives a segment of length 0.
TEST(PathSearch, SameTriangle) {
    WalkBoxes w = MakeSquare();
    w.mTris[0].mFlags.mFlags |= WalkBoxes::kTriDisabled;
    PathList path;
    ASSERT_TRUE(w.FindPath(Vector3(0.8f, 0, 0.2f), Vector3(0.7f, 0, 0.1f), 0.0f, &path, false));
    ASSERT_EQ(path.mSegments.GetCount(), 1);
    EXPECT_NEAR(path.GetLength(), 0.141421f, 1e-5f);
    EXPECT_EQ(Crossed(path), std::vector<int>{0});
    ASSERT_TRUE(w.FindPath(Vector3(0.8f, 0, 0.2f), Vector3(0.8f, 0, 0.2f), 0.0f, &path, false));
    ASSERT_EQ(path.mSegments.GetCount(), 1);
    EXPECT_EQ(path.GetLength(), 0.0f);
}

// Start and end in the two halves of the square: two segments meeting where the straight line crosses
// the diagonal, through both triangles.
TEST(PathSearch, NeighboursMeetOnTheSharedEdge) {
    WalkBoxes w = MakeSquare();
    PathList path;
    ASSERT_TRUE(w.FindPath(Vector3(0.8f, 0, 0.2f), Vector3(0.2f, 0, 0.8f), 0.0f, &path, false));
    const std::vector<Vector3> points = PathPoints(path);
    ASSERT_EQ(points.size(), 3u);
    ExpectAt(points[0], Vector3(0.8f, 0, 0.2f), "start");
    ExpectAt(points[1], Vector3(0.5f, 0, 0.5f), "crossing");
    ExpectAt(points[2], Vector3(0.2f, 0, 0.8f), "end");
    EXPECT_NEAR(path.GetLength(), 0.848528f, 1e-5f);
    EXPECT_EQ(Crossed(path), (std::vector<int>{0, 1}));
    EXPECT_TRUE(path.ReachesDestination());
}

// A start away from the boxes: the path begins at the floor point below it, while the requested start
// keeps the point given.
TEST(PathSearch, StartOffTheBoxes) {
    WalkBoxes w = MakeSquare();
    PathList path;
    ASSERT_TRUE(w.FindPath(Vector3(0.5f, 2, -1), Vector3(0.2f, 0, 0.8f), 0.0f, &path, false));
    EXPECT_EQ(path.mRequestedStart, Vector3(0.5f, 2, -1));
    ExpectAt(path.mStart, Vector3(0.5f, 0, 0), "start used");
    ExpectAt(PathPoints(path).front(), Vector3(0.5f, 0, 0), "first point");
}

// Along a strip the path crosses every shared edge once: one segment more than the edges crossed, from
// the start to the end through every triangle. A second search gives the same path (the marks of the
// first are cleared).
TEST(PathSearch, StripEndToEnd) {
    WalkBoxes w = MakeStrip(6);
    PathList path;
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(w.FindPath(Vector3(0.2f, 0, 0.2f), Vector3(2.8f, 0, 0.8f), 0.0f, &path, false));
        const std::vector<Vector3> points = PathPoints(path);
        ASSERT_EQ(points.size(), 7u);
        ExpectAt(points.front(), Vector3(0.2f, 0, 0.2f), "start");
        ExpectAt(points.back(), Vector3(2.8f, 0, 0.8f), "end");
        EXPECT_EQ(Crossed(path), (std::vector<int>{0, 1, 2, 3, 4, 5}));
        // The strip is straight enough for the crossings to lie on the straight line: its length.
        EXPECT_NEAR(path.GetLength(), 2.668333f, 1e-4f);
    }
    EXPECT_TRUE(w.HasFlag(0, WalkBoxes::kTriVisited));
}

// An end over a disabled triangle: no route into it. Without the fall-back the search fails with an
// empty path; with it the path ends at the point of the last reachable triangle nearest the end, which
// then counts as reached.
TEST(PathSearch, DisabledEnd) {
    WalkBoxes w = MakeStrip(6);
    w.mTris[5].mFlags.mFlags |= WalkBoxes::kTriDisabled;
    PathList path;
    EXPECT_FALSE(w.FindPath(Vector3(0.2f, 0, 0.2f), Vector3(2.8f, 0, 0.8f), 0.0f, &path, false));
    EXPECT_EQ(path.mSegments.GetCount(), 0);
    EXPECT_TRUE(path.mCrossedTris.empty());
    EXPECT_EQ(path.mRequestedEnd, Vector3(2.8f, 0, 0.8f));

    ASSERT_TRUE(w.FindPath(Vector3(0.2f, 0, 0.2f), Vector3(2.8f, 0, 0.8f), 0.0f, &path, true));
    ExpectAt(PathPoints(path).back(), Vector3(2.5f, 0, 0.5f), "fall-back end");
    ExpectAt(path.mRequestedEnd, Vector3(2.5f, 0, 0.5f), "requested end of the inner search");
    EXPECT_EQ(Crossed(path), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(path.ReachesDestination());
}

// The same walk the other way: the fall-back point lies on the edge the reachable triangle shares with
// the disabled one, which comes first in index order. The path still ends there, through the reachable
// triangle.
TEST(PathSearch, DisabledEndBeforeTheReachableTriangle) {
    WalkBoxes w = MakeStrip(6);
    w.mTris[0].mFlags.mFlags |= WalkBoxes::kTriDisabled;
    PathList path;
    ASSERT_TRUE(w.FindPath(Vector3(2.8f, 0, 0.8f), Vector3(0.2f, 0, 0.2f), 0.0f, &path, true));
    ExpectAt(PathPoints(path).front(), Vector3(2.8f, 0, 0.8f), "start");
    ExpectAt(PathPoints(path).back(), Vector3(0.5f, 0, 0.5f), "fall-back end");
    EXPECT_EQ(Crossed(path), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(path.ReachesDestination());
}

// A click over a disabled triangle finds the floor on the edge it shares with the walkable triangle
// beside it, and a fall-back walk ends on such an edge too. A point there lies on both triangles, and
// the disabled one comes first in index order: the end is still reached through the walkable one, and a
// walk that starts there does not cross the disabled one.
TEST(PathSearch, PointsOnTheBorderOfADisabledTriangle) {
    WalkBoxes w = MakeStrip(6);
    w.mTris[2].mFlags.mFlags |= WalkBoxes::kTriDisabled;
    Vector3 border;
    w.RayIntersect(Vector3(1.3f, 5, 0.3f), Vector3(0, -1, 0), 0.0f, &border, -1.0f);
    ExpectAt(border, Vector3(1.5f, 0, 0.5f), "floor under the click");

    struct Case {
        const char* what;
        Vector3 start;
        std::vector<int> crossed;
    };
    const Case ends[] = {
        {"start beside it, in the walkable triangle", Vector3(1.8f, 0, 0.9f), {3}},
        {"start further on", Vector3(2.8f, 0, 0.8f), {3, 4, 5}},
    };
    for (const Case& c : ends)
        for (const bool allowPartial : {false, true}) {
            PathList path;
            if (!w.FindPath(c.start, border, 0.0f, &path, allowPartial)) {
                ADD_FAILURE() << "no path: " << c.what;
                continue;
            }
            ExpectAt(PathPoints(path).front(), c.start, c.what);
            ExpectAt(PathPoints(path).back(), border, c.what);
            EXPECT_EQ(Crossed(path), c.crossed) << c.what;
        }

    // From the border back towards the start of the strip: the only way is through the disabled triangle.
    PathList path;
    EXPECT_FALSE(w.FindPath(border, Vector3(0.2f, 0, 0.2f), 0.0f, &path, false));
    EXPECT_TRUE(w.FindPath(border, Vector3(0.2f, 0, 0.2f), 0.0f, &path, true));
    for (const int tri : Crossed(path))
        EXPECT_GE(tri, 3);
    EXPECT_TRUE(w.FindPath(border, Vector3(1.8f, 0, 0.9f), 0.0f, &path, false));
    EXPECT_EQ(Crossed(path), (std::vector<int>{3}));
}

// The same on a floor that bends at the edge: the two triangles' planes meet there, and a point on the
// edge lies on each only up to the rounding of its coordinates, which differs between the two. The end is
// still reached through the walkable triangle, wherever on the edge it lies.
TEST(PathSearch, PointsOnTheBorderOfADisabledTriangleWhereTheFloorBends) {
    struct Case {
        float bend;  // the rise of a top vertex per unit of x
        float along; // where on the edge from top vertex 1 to bottom vertex 2 the end lies
    };
    const Case cases[] = {{0.37f, 0.3f}, {1.7f, 0.77f}, {0.9f, 0.5f}, {0.37f, 0.123f}};
    for (const Case& c : cases) {
        // The strip of MakeStrip, its top vertices raised by bend * x and every vertex by 0.11 * x.
        std::vector<Vector3> verts;
        for (int k = 0; k < 5; ++k)
            for (const float z : {0.0f, 1.0f})
                verts.push_back(Vector3(float(k), c.bend * float(k) * z + 0.11f * float(k), z));
        std::vector<TriCorners> tris;
        for (int k = 0; k < 3; ++k) {
            tris.push_back({2 * k, 2 * k + 1, 2 * k + 2});
            tris.push_back({2 * k + 2, 2 * k + 1, 2 * k + 3});
        }
        WalkBoxes w = MakeWalkBoxes(verts, tris);
        w.mTris[2].mFlags.mFlags |= WalkBoxes::kTriDisabled;
        const Vector3 border = verts[3] + (verts[4] - verts[3]) * c.along;
        Vector3 start;
        w.RayIntersect(Vector3(1.8f, 9, 0.9f), Vector3(0, -1, 0), 0.0f, &start, -1.0f);
        PathList path;
        ASSERT_TRUE(w.FindPath(start, border, 0.0f, &path, false)) << c.bend << " " << c.along;
        ExpectAt(PathPoints(path).back(), border, "the end on the edge");
        EXPECT_EQ(Crossed(path), (std::vector<int>{3})) << c.bend << " " << c.along;
    }
}

// The fall-back goes to the reachable triangle that comes closest to the end, and the start's own is one
// of them: a walker that stands nearer the end than any edge it could cross walks to the point of its own
// triangle nearest the end, not away from the end into a neighbour, and one on a triangle of its own goes
// as far as that triangle reaches.
TEST(PathSearch, FallBackWithinTheStartTriangle) {
    WalkBoxes strip = MakeStrip(6);
    strip.mTris[2].mFlags.mFlags |= WalkBoxes::kTriDisabled;
    WalkBoxes island =
        MakeWalkBoxes({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {5, 0, 0}, {6, 0, 0}, {5, 0, 1}},
                      {{0, 1, 2}, {0, 2, 3}, {4, 6, 5}});
    struct Case {
        const char* what;
        WalkBoxes* mesh;
        Vector3 start;
        Vector3 end;
        Vector3 reached;
        int tri;
    };
    const Case cases[] = {
        {"beside a disabled triangle", &strip, Vector3(1.9f, 0, 0.6f), Vector3(1.2f, 0, 0.3f),
         Vector3(1.45f, 0, 0.55f), 3},
        {"on a triangle of its own", &island, Vector3(5.2f, 0, 0.2f), Vector3(0.2f, 0, 0.6f),
         Vector3(5.0f, 0, 0.6f), 2},
    };
    for (const Case& c : cases) {
        PathList path;
        EXPECT_FALSE(c.mesh->FindPath(c.start, c.end, 0.0f, &path, false)) << c.what;
        if (!c.mesh->FindPath(c.start, c.end, 0.0f, &path, true)) {
            ADD_FAILURE() << "no path: " << c.what;
            continue;
        }
        EXPECT_EQ(path.mSegments.GetCount(), 1) << c.what;
        ExpectAt(PathPoints(path).front(), c.start, c.what);
        ExpectAt(PathPoints(path).back(), c.reached, c.what);
        EXPECT_EQ(Crossed(path), std::vector<int>{c.tri}) << c.what;
    }
}

// A start over a disabled triangle still leaves it, into enabled ones.
TEST(PathSearch, DisabledStartIsLeft) {
    WalkBoxes w = MakeStrip(4);
    w.mTris[0].mFlags.mFlags |= WalkBoxes::kTriDisabled;
    PathList path;
    ASSERT_TRUE(w.FindPath(Vector3(0.2f, 0, 0.2f), Vector3(1.8f, 0, 0.8f), 0.0f, &path, false));
    EXPECT_EQ(Crossed(path), (std::vector<int>{0, 1, 2, 3}));
}

// Two ways out of the start triangle cross at the same point (the corner (0, 0, -4) the straight line runs
// through), so their cost sums are equal. The first made (into the dead end, triangle 1) is tried first;
// the other, through triangle 2 to the end, stays open and is tried next, so a walk through a corner of
// the boxes finds its way. A start a little aside has no tie and goes the same way.
TEST(PathSearch, EqualCostSumsAreBothTried) {
    WalkBoxes w = MakeWalkBoxes({{-4, 0, 0}, {4, 0, 0}, {0, 0, -4}, {4, 0, -4}, {-4, 0, -4}, {1, 0, -8}},
                                {{0, 1, 2}, {2, 1, 3}, {0, 2, 4}, {4, 2, 5}});
    PathList path;
    ASSERT_TRUE(w.FindPath(Vector3(0, 0, -1), Vector3(0, 0, -6), 0.0f, &path, false));
    EXPECT_EQ(Crossed(path), (std::vector<int>{0, 2, 3}));
    const std::vector<Vector3> points = PathPoints(path);
    ASSERT_EQ(points.size(), 4u);
    ExpectAt(points[1], Vector3(0, 0, -4), "the corner");
    ExpectAt(points[2], Vector3(0, 0, -4), "the corner again");
    ExpectAt(points.back(), Vector3(0, 0, -6), "end");
    EXPECT_NEAR(path.GetLength(), 5.0f, 1e-5f);
    ASSERT_TRUE(w.FindPath(Vector3(-0.25f, 0, -1), Vector3(0, 0, -6), 0.0f, &path, false));
    EXPECT_EQ(Crossed(path), (std::vector<int>{0, 2, 3}));
    ExpectAt(PathPoints(path).back(), Vector3(0, 0, -6), "end");
}

// No triangle for the start or the end (an empty mesh, or only degenerate triangles): false, with only
// the requested points written.
TEST(PathSearch, NoTriangleUnderTheEnds) {
    const std::vector<WalkBoxes> meshes = {WalkBoxes(),
                                           MakeWalkBoxes({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{0, 1, 2}})};
    for (WalkBoxes w : meshes) {
        PathList path;
        path.mStart = Vector3(9, 9, 9);
        EXPECT_FALSE(w.FindPath(Vector3(0.5f, 0, 0), Vector3(1.5f, 0, 0), 0.0f, &path, true));
        EXPECT_EQ(path.mStart, Vector3(9, 9, 9));
        EXPECT_EQ(path.mRequestedStart, Vector3(0.5f, 0, 0));
        EXPECT_EQ(path.mSegments.GetCount(), 0);
    }
}

} // namespace
} // namespace cvtest
