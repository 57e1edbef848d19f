// The walk boxes' queries: the nearest point of a triangle, the triangle under a point (stacked floors,
// disabled triangles), dropping a point onto the floor in both modes, the floor point nearest a ray with
// its seed triangle and parallel planes, edge crossings and enabling triangles in a box.
#include <gtest/gtest.h>

#include "foundation/BoundingBox.h"
#include "foundation/Transform.h"
#include "tests/nav/WalkBoxesTestSupport.h"

namespace cvtest {
namespace {

void ExpectPoint(const Vector3& got, const Vector3& want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
}

// Two floors over the same ground, the lower one (y 0) first, the upper one (y 3) second.
WalkBoxes StackedFloors() {
    return MakeWalkBoxes({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 3, 0}, {0, 3, 1}, {1, 3, 0}},
                         {{0, 1, 2}, {3, 4, 5}});
}

// Inside, a point is projected onto the plane; outside, it goes to the nearest point of the nearest edge;
// with projectOnly the answer is whether the projection lies inside. A radius keeps it off the edges.
TEST(WalkBoxesQuery, NearestPointInTriangle) {
    const WalkBoxes w = MakeWalkBoxes({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, 1, 2}});
    struct Case {
        const char* what;
        Vector3 pos;
        float radius;
        bool projectOnly;
        bool result;
        Vector3 out;
    };
    const Case cases[] = {
        {"inside, above", {0.2f, 2, 0.3f}, 0, false, true, {0.2f, 0, 0.3f}},
        {"inside, project only", {0.2f, -1, 0.3f}, 0, true, true, {0.2f, 0, 0.3f}},
        {"outside, project only", {-1, 1, 0.5f}, 0, true, false, {-1, 0, 0.5f}},
        {"outside the edge x = 0", {-1, 1, 0.5f}, 0, false, true, {0, 0, 0.5f}},
        {"outside past a corner", {-1, 0, -1}, 0, false, true, {0, 0, 0}},
        {"outside the hypotenuse", {1, 0, 1}, 0, false, true, {0.5f, 0, 0.5f}},
        {"on the edge, within the radius", {0.05f, 0, 0.5f}, 0.1f, false, true, {0.1f, 0, 0.5f}},
    };
    for (const Case& c : cases) {
        Vector3 out;
        EXPECT_EQ(w.GetNearestPointInTri(0, c.pos, c.radius, &out, c.projectOnly), c.result) << c.what;
        ExpectPoint(out, c.out, c.what);
    }
}

// Over two stacked floors the triangle under a point is the one whose plane is nearest; dropping the
// point vertically takes the lowest-indexed floor that holds it, whatever the heights; with a height
// band the ray from above finds the floor within the band.
TEST(WalkBoxesQuery, StackedFloors) {
    const WalkBoxes w = StackedFloors();
    EXPECT_EQ(w.FindNearestTri(Vector3(0.2f, 2.5f, 0.2f)), 1);
    EXPECT_EQ(w.FindNearestTri(Vector3(0.2f, 0.5f, 0.2f)), 0);
    EXPECT_EQ(w.FindNearestTri(Vector3(2, 0.5f, 2)), -1);
    Vector3 out;
    w.GetPosOnWalkBoxes(Vector3(0.2f, 2.5f, 0.2f), 0.0f, &out, -1.0f);
    ExpectPoint(out, Vector3(0.2f, 0, 0.2f), "vertical drop");
    w.GetPosOnWalkBoxes(Vector3(0.2f, 2.5f, 0.2f), 0.0f, &out, 1.0f);
    ExpectPoint(out, Vector3(0.2f, 3, 0.2f), "height band of 1");
    // Beside both floors each offers its edge point 1 away; a later floor's point replaces the one kept
    // when it lies nearer its own plane point than the kept point does: the upper floor's.
    w.GetPosOnWalkBoxes(Vector3(-1, 0.5f, 0.5f), 0.0f, &out, -1.0f);
    ExpectPoint(out, Vector3(0, 3, 0.5f), "vertical drop beside the floors");
}

// With a band that holds no floor, triangle 0's point is still the answer.
TEST(WalkBoxesQuery, HeightBandWithoutAFloorKeepsTriangleZero) {
    const WalkBoxes w = StackedFloors();
    Vector3 out(9, 9, 9);
    w.GetPosOnWalkBoxes(Vector3(0.2f, 10, 0.2f), 0.0f, &out, 1.0f);
    ExpectPoint(out, Vector3(0.2f, 0, 0.2f), "out of every band");
}

// Disabled triangles are under a point all the same, but the floor queries skip them.
TEST(WalkBoxesQuery, DisabledTriangles) {
    WalkBoxes w = StackedFloors();
    w.mTris[1].mFlags.mFlags |= WalkBoxes::kTriDisabled;
    EXPECT_EQ(w.FindNearestTri(Vector3(0.2f, 2.5f, 0.2f)), 1);
    w.mTris[0].mFlags.mFlags |= WalkBoxes::kTriDisabled;
    Vector3 out;
    w.GetPosOnWalkBoxes(Vector3(0.2f, 2.5f, 0.2f), 0.0f, &out, -1.0f);
    EXPECT_EQ(out, Vector3(0.2f, 2.5f, 0.2f)); // no floor qualifies: the point itself
    Vector3 untouched(4, 4, 4);
    const WalkBoxes empty;
    empty.GetPosOnWalkBoxes(Vector3(1, 1, 1), 0.0f, &untouched, -1.0f);
    empty.RayIntersect(Vector3(1, 1, 1), Vector3::Down, 0.0f, &untouched, -1.0f);
    EXPECT_EQ(untouched, Vector3(4, 4, 4));
}

// The ray's floor point: the floor it meets; with every other triangle disabled, triangle 0's point, even
// when triangle 0 is disabled itself.
TEST(WalkBoxesQuery, RayIntersectSeedsWithTriangleZero) {
    // Triangle 0 far off at x 10 to 11, triangle 1 under the ray.
    WalkBoxes w = MakeWalkBoxes({{10, 0, 0}, {10, 0, 1}, {11, 0, 0}, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}},
                                {{0, 1, 2}, {3, 4, 5}});
    Vector3 out;
    w.RayIntersect(Vector3(0.2f, 5, 0.2f), Vector3::Down, 0.0f, &out, -1.0f);
    ExpectPoint(out, Vector3(0.2f, 0, 0.2f), "the floor under the ray");
    w.mTris[1].mFlags.mFlags |= WalkBoxes::kTriDisabled;
    w.mTris[0].mFlags.mFlags |= WalkBoxes::kTriDisabled;
    w.RayIntersect(Vector3(0.2f, 5, 0.2f), Vector3::Down, 0.0f, &out, -1.0f);
    ExpectPoint(out, Vector3(10, 0, 0.2f), "triangle 0, disabled");
}

// A triangle whose plane the ray runs along uses the hit of the triangle before it ((0, 0, 0) when it is
// triangle 0).
TEST(WalkBoxesQuery, RayAlongAPlaneTakesTheHitBefore) {
    const Vector3 wall[] = {{5, 0, 0}, {5, 0, 1}, {5, 1, 0}};
    const Vector3 floor[] = {{10, 0, 0}, {10, 0, 1}, {11, 0, 0}};
    // The wall first: its point nearest (0, 0, 0).
    WalkBoxes wallFirst =
        MakeWalkBoxes({wall[0], wall[1], wall[2], floor[0], floor[1], floor[2]}, {{0, 1, 2}, {3, 4, 5}});
    wallFirst.mTris[1].mFlags.mFlags |= WalkBoxes::kTriDisabled;
    Vector3 out;
    wallFirst.RayIntersect(Vector3(0.2f, 5, 0.2f), Vector3::Down, 0.0f, &out, -1.0f);
    ExpectPoint(out, Vector3(5, 0, 0), "wall as triangle 0");
    // The floor first: the wall measures from the floor's hit (0.2, 0, 0.2), 4.8 away, and wins over the
    // floor's own point 9.8 away.
    const WalkBoxes floorFirst =
        MakeWalkBoxes({floor[0], floor[1], floor[2], wall[0], wall[1], wall[2]}, {{0, 1, 2}, {3, 4, 5}});
    floorFirst.RayIntersect(Vector3(0.2f, 5, 0.2f), Vector3::Down, 0.0f, &out, -1.0f);
    ExpectPoint(out, Vector3(5, 0, 0.2f), "wall after the floor");
}

// The crossing of an edge: the point nearest the path's segment, pulled in from the edge's ends.
TEST(WalkBoxesQuery, EdgeCrossPoint) {
    const WalkBoxes w = MakeSquare();
    Vector3 out;
    w.GetEdgeCrossPoint(&out, 0, 2, 0.0f, Vector3(0.8f, 0, 0.2f), Vector3(0.2f, 0, 0.8f));
    ExpectPoint(out, Vector3(0.5f, 0, 0.5f), "through the diagonal");
    w.GetEdgeCrossPoint(&out, 0, 2, 0.0f, Vector3(-1, 0, 0), Vector3(-1, 0, -1));
    ExpectPoint(out, Vector3(0, 0, 0), "past the edge's end");
    // Shrunk by 0.1, the diagonal keeps 0.1 of its length off each end.
    w.GetEdgeCrossPoint(&out, 0, 2, 0.1f, Vector3(-1, 0, 0), Vector3(-1, 0, -1));
    ExpectPoint(out, Vector3(0.0707107f, 0, 0.0707107f), "past the shrunk end");
}

// A box in an agent's space disables what it touches and enables it again; a box that touches nothing
// changes nothing either way; EnableAll clears every triangle.
TEST(WalkBoxesQuery, EnableAreaInBox) {
    WalkBoxes w = MakeWalkBoxes({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {5, 0, 0}, {5, 0, 1}, {6, 0, 0}},
                                {{0, 1, 2}, {3, 4, 5}});
    const BoundingBox box(Vector3(-0.5f, -1, -0.5f), Vector3(0.5f, 1, 0.5f));
    // The box's frame stands at (5.2, 0, 0.2): it covers triangle 1 only.
    const Transform frame(Quaternion(), Vector3(5.2f, 0, 0.2f));
    w.EnableAreaInBox(box, frame, false);
    EXPECT_FALSE(w.HasFlag(0, WalkBoxes::kTriDisabled));
    EXPECT_TRUE(w.HasFlag(1, WalkBoxes::kTriDisabled));
    const Transform nowhere(Quaternion(), Vector3(20, 0, 20));
    w.EnableAreaInBox(box, nowhere, true);
    EXPECT_TRUE(w.HasFlag(1, WalkBoxes::kTriDisabled));
    w.EnableAreaInBox(box, nowhere, false);
    EXPECT_FALSE(w.HasFlag(0, WalkBoxes::kTriDisabled));
    w.EnableAreaInBox(box, frame, true);
    EXPECT_FALSE(w.HasFlag(1, WalkBoxes::kTriDisabled));
    w.mTris[0].mFlags.mFlags |= WalkBoxes::kTriDisabled | 0x1;
    w.EnableAll();
    EXPECT_EQ(w.mTris[0].mFlags.mFlags, 0x1u);
}

} // namespace
} // namespace cvtest
