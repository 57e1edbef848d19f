// The walk boxes' derivation: the degenerate bit, normals and edge directions in their pool, adjacency
// (an edge of three triangles), corner insets at a corner and at the border, and the pools' matching.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/nav/WalkBoxesTestSupport.h"

namespace cvtest {
namespace {

void ExpectNear(const Vector3& got, const Vector3& want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
}

// A triangle is degenerate when corners 1 and 2 lie within about a quarter of a degree of one direction
// from corner 0 (e1 . e2 >= 0.99999), or when it has no area at all; a nearly straight corner 0 with area
// is sound. A bit set before is cleared on a sound triangle, and other bits are carried.
TEST(WalkBoxesDerive, DegenerateBit) {
    struct Case {
        const char* what;
        Vector3 p1;
        Vector3 p2;
        bool degenerate;
    };
    const Case cases[] = {
        {"right angle at corner 0", {1, 0, 0}, {0, 0, 1}, false},
        {"0.2 degrees at corner 0", {1, 0, 0}, {1, 0, 0.00349067f}, true},
        {"0.3 degrees at corner 0", {1, 0, 0}, {1, 0, 0.00523604f}, false},
        {"corner 1 between corners 0 and 2", {1, 0, 0}, {2, 0, 0}, true},
        {"corner 0 between the others, no area", {1, 0, 0}, {-1, 0, 0}, true},
        {"corner 0 nearly between the others", {1, 0, -0.01f}, {-1, 0, -0.01f}, false},
        {"corners 0 and 1 at one place", {0, 0, 0}, {1, 0, 0}, true},
    };
    for (const Case& c : cases) {
        WalkBoxes w = MakeWalkBoxes({{0, 0, 0}, c.p1, c.p2}, {{0, 1, 2}});
        w.mTris[0].mFlags.mFlags = 0x140;
        w.BuildAdjacency();
        EXPECT_EQ(w.mTris[0].mFlags.mFlags, c.degenerate ? 0x140u : 0x100u) << c.what;
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(std::isfinite(w.mTris[0].mVertScales[i])) << c.what << " corner " << i;
            EXPECT_TRUE(std::isfinite(w.GetInsetCorner(0, i, 0.5f).LengthSquared()))
                << c.what << " corner " << i;
        }
        // No query finds a point in a degenerate triangle.
        Vector3 out(7, 7, 7);
        EXPECT_EQ(w.GetNearestPointInTri(0, Vector3(0.1f, 0, 0), 0.0f, &out, false), !c.degenerate) << c.what;
        if (c.degenerate) {
            EXPECT_EQ(out, Vector3(7, 7, 7)) << c.what;
            EXPECT_EQ(w.FindNearestTri(Vector3(0, 0, 0)), -1) << c.what;
        }
    }
}

// Normals and edge directions are pool entries in the order made: both halves of the square share one
// face normal (entry 0, pointing down for this winding), and each edge gets its own direction after it.
TEST(WalkBoxesDerive, NormalsAndEdgeDirectionsInThePool) {
    const WalkBoxes w = MakeSquare();
    EXPECT_EQ(w.mTris[0].mNormal, 0);
    EXPECT_EQ(w.mTris[1].mNormal, 0);
    ExpectNear(w.mNormals[0], Vector3(0, -1, 0), "face normal");
    const int dirs[2][3] = {{1, 2, 3}, {4, 5, 6}};
    const Vector3 expected[2][3] = {{{1, 0, 0}, {0, 0, 1}, {-0.707107f, 0, -0.707107f}},
                                    {{0.707107f, 0, 0.707107f}, {-1, 0, 0}, {0, 0, -1}}};
    for (int t = 0; t < 2; ++t)
        for (int e = 0; e < 3; ++e) {
            EXPECT_EQ(w.mTris[t].mEdgeInfo[e].mEdgeDir, dirs[t][e]) << t << " " << e;
            ExpectNear(w.mNormals[w.mTris[t].mEdgeInfo[e].mEdgeDir], expected[t][e], "edge direction");
        }
    EXPECT_EQ(w.mTris[0].mMaxRadius, 100000.0f);
}

// The square's diagonal is the one shared edge, found in either direction; the others lead nowhere.
TEST(WalkBoxesDerive, AdjacencyOfTheSquare) {
    const WalkBoxes w = MakeSquare();
    struct Case {
        int tri, edge, v1, v2, dest, destEdge;
        bool shared;
    };
    const Case cases[] = {
        {0, 0, 0, 1, -1, 0, false}, {0, 1, 1, 2, -1, 0, false}, {0, 2, 2, 0, 1, 0, true},
        {1, 0, 0, 2, 0, 2, true},   {1, 1, 2, 3, -1, 0, false}, {1, 2, 3, 0, -1, 0, false},
    };
    for (const Case& c : cases) {
        const WalkBoxes::Edge& e = w.mTris[c.tri].mEdgeInfo[c.edge];
        EXPECT_EQ(e.mV1, c.v1) << c.tri << " " << c.edge;
        EXPECT_EQ(e.mV2, c.v2) << c.tri << " " << c.edge;
        EXPECT_EQ(e.mEdgeDest, c.dest) << c.tri << " " << c.edge;
        EXPECT_EQ((e.mEdgeFlags & WalkBoxes::kEdgeShared) != 0, c.shared) << c.tri << " " << c.edge;
        if (c.shared) {
            EXPECT_EQ(e.mEdgeDestEdge, c.destEdge) << c.tri << " " << c.edge;
        }
    }
}

// An edge that three triangles share leads to the highest-indexed other one: triangles 0 and 1 point at
// 2, and 2 points at 1.
TEST(WalkBoxesDerive, EdgeOfThreeTrianglesLeadsToTheHighestOther) {
    const WalkBoxes w = MakeWalkBoxes({{0, 0, 0}, {1, 0, 0}, {0.5f, 0, 1}, {0.5f, 0, -1}, {0.5f, 1, 0.5f}},
                                      {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}});
    EXPECT_EQ(w.mTris[0].mEdgeInfo[0].mEdgeDest, 2);
    EXPECT_EQ(w.mTris[1].mEdgeInfo[0].mEdgeDest, 2);
    EXPECT_EQ(w.mTris[2].mEdgeInfo[0].mEdgeDest, 1);
    for (int t = 0; t < 3; ++t)
        EXPECT_EQ(w.mTris[t].mEdgeInfo[0].mEdgeDestEdge, 0) << t;
}

// A lone right triangle: each corner moves along its bisector so that a walker of radius r stays r from
// both its edges; radius 0 leaves every corner where it is.
TEST(WalkBoxesDerive, CornerInsetsOfALoneTriangle) {
    const WalkBoxes w = MakeWalkBoxes({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, 1, 2}});
    EXPECT_NEAR(w.mTris[0].mVertScales[0], 1.414214f, 1e-5f);
    EXPECT_NEAR(w.mTris[0].mVertScales[1], 2.613126f, 1e-5f);
    ExpectNear(w.GetInsetCorner(0, 0, 0.1f), Vector3(0.1f, 0, 0.1f), "right angle");
    ExpectNear(w.GetInsetCorner(0, 1, 0.1f), Vector3(0.1f, 0, 0.758579f), "45 degrees at (0, 0, 1)");
    ExpectNear(w.GetInsetCorner(0, 2, 0.1f), Vector3(0.758579f, 0, 0.1f), "45 degrees at (1, 0, 0)");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(w.GetInsetCorner(0, i, 0.0f), w.mVerts[w.mTris[0].mVerts[i]].mPos) << i;
}

// Where a shared edge meets the border, the corner moves to where the border edges, moved in by the
// radius, meet: the square's halves shrink together to the square from 0.1 to 0.9, not to two triangles
// kept apart along the diagonal.
TEST(WalkBoxesDerive, BorderCornersMeetTheInsetBorder) {
    const WalkBoxes w = MakeSquare();
    const Vector3 expected[2][3] = {{{0.1f, 0, 0.1f}, {0.9f, 0, 0.1f}, {0.9f, 0, 0.9f}},
                                    {{0.1f, 0, 0.1f}, {0.9f, 0, 0.9f}, {0.1f, 0, 0.9f}}};
    for (int t = 0; t < 2; ++t)
        for (int i = 0; i < 3; ++i)
            ExpectNear(w.GetInsetCorner(t, i, 0.1f), expected[t][i], "inset corner");
}

// At a vertex on a straight border the two border edges lie in one line and never meet: every corner at
// the vertex goes to the moved-in border beside it, (1, 0, r) for bottom vertex 1 of the strip, rather than
// to the far end of a border segment (where the closest points of parallel lines fall back to).
TEST(WalkBoxesDerive, StraightBorderKeepsTheCornerBesideItsVertex) {
    const WalkBoxes w = MakeStrip(6);
    // Bottom vertex 1 (1, 0, 0) is corner 2 of triangle 0, corner 0 of triangle 1 and of triangle 2.
    const int corners[][2] = {{0, 2}, {1, 0}, {2, 0}};
    for (const auto& tc : corners)
        ExpectNear(w.GetInsetCorner(tc[0], tc[1], 0.1f), Vector3(1, 0, 0.1f), "corner at bottom vertex 1");
    // Top vertex 1 (1, 0, 1) likewise, moved down from the top border.
    ExpectNear(w.GetInsetCorner(2, 1, 0.1f), Vector3(1, 0, 0.9f), "corner at top vertex 1");
}

// Pool matching: normals within 0.001 share an entry, vertices within 1e-6 unless duplicates are asked for.
TEST(WalkBoxesDerive, PoolsMatchNearEntries) {
    WalkBoxes w;
    EXPECT_EQ(w.AddNormal(0, 1, 0), 0);
    EXPECT_EQ(w.AddNormal(0.0009f, 1, 0), 0);
    EXPECT_EQ(w.AddNormal(0.0011f, 1, 0), 1);
    EXPECT_EQ(w.AddVert(1, 2, 3, false), 0);
    EXPECT_EQ(w.AddVert(1, 2, 3.0000005f, false), 0);
    EXPECT_EQ(w.AddVert(1, 2, 3.00001f, false), 1);
    EXPECT_EQ(w.AddVert(1, 2, 3, true), 2);
    // A triangle added by position takes the matching vertices and is derived at once.
    EXPECT_EQ(w.AddTri(Vector3(1, 2, 3), Vector3(2, 2, 3), Vector3(1, 2, 4), false), 0);
    EXPECT_EQ(w.mVerts.GetSize(), 5);
    EXPECT_EQ(w.mTris[0].mVerts[0], 0);
    EXPECT_EQ(w.mTris[0].mQuadBuddy, -1);
    EXPECT_EQ(w.mTris[0].mMaxRadius, 100000.0f);
    EXPECT_EQ(w.mTris[0].mNormal, 0);
}

} // namespace
} // namespace cvtest
