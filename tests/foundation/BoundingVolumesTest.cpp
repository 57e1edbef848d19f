// Bounding boxes and spheres: growing, face codes, the box tests against spheres, triangles and rays,
// sphere merging and containment, the cone test, and the tests between transformed volumes.
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/BoundingBox.h"
#include "foundation/ScalarMath.h"
#include "foundation/Sphere.h"
#include "foundation/Transform.h"
#include "foundation/VolumeTests.h"
#include "tests/support/MathTestSupport.h"

using cvtest::AxisAngle;
using cvtest::ExpectNear;

namespace {

const BoundingBox kUnitBox({0, 0, 0}, {1, 1, 1});
const Transform kIdentityTransform;

} // namespace

// Extend grows only the bounds a point lies beyond; ClosestPoint clamps per axis; the sphere around a
// box passes through its corners.
TEST(BoundingBox, ExtendClampAndSphere) {
    BoundingBox box;
    box.SetToPoint({1, 2, 3});
    for (const Vector3& p : {Vector3(-1, 5, 3), Vector3(4, 0, 3.5f), Vector3(0, 1, 2)})
        box.Extend(p);
    EXPECT_EQ(box.mMin, Vector3(-1, 0, 2));
    EXPECT_EQ(box.mMax, Vector3(4, 5, 3.5f));
    Vector3 out;
    EXPECT_EQ(box.ClosestPoint(out, {-9, 3, 9}), Vector3(-1, 3, 3.5f));
    EXPECT_EQ(box.ClosestPoint(out, {0, 1, 3}), Vector3(0, 1, 3));
    Sphere s;
    kUnitBox.GetBoundingSphere(s);
    ExpectNear(s.mCenter, {0.5f, 0.5f, 0.5f});
    EXPECT_FLOAT_EQ(s.mRadius, std::sqrt(3.0f) * 0.5f);
}

// Face codes: z faces win over x, x over y; anything not on a face reports the bottom.
TEST(BoundingBox, FaceCodes) {
    struct Case {
        Vector3 p;
        int face;
    };
    const Case cases[] = {
        {{0.5f, 0.5f, 0.5f}, eFaceMinY}, {{0.5f, 1, 0.5f}, eFaceMaxY},
        {{0.5f, 0, 0.5f}, eFaceMinY},    {{1, 0.5f, 0.5f}, eFaceMaxX},
        {{0, 0.5f, 0.5f}, eFaceMinX},    {{0.5f, 0.5f, 1}, eFaceMaxZ},
        {{0.5f, 0.5f, 0}, eFaceMinZ},    {{1 + 5e-7f, 0.5f, 1 - 5e-7f}, eFaceMaxZ},
        {{1, 1, 0.5f}, eFaceMaxX},       {{0.5f, 1 + 1e-5f, 0.5f}, eFaceMinY},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kUnitBox.GetFace(c.p), c.face) << c.p.x << "," << c.p.y << "," << c.p.z;

    EXPECT_EQ(BoundingBox::NextFace(eFaceMaxX, true), eFaceMinY);
    EXPECT_EQ(BoundingBox::NextFace(eFaceMinY, false), eFaceMaxX);
    EXPECT_EQ(BoundingBox::NextFace(3, true), eFaceNone);
    // Six steps either way come back to the start and visit every face.
    for (const bool forward : {true, false}) {
        int face = eFaceMaxY, seen = 0;
        for (int i = 0; i < 6; ++i) {
            seen |= face;
            face = BoundingBox::NextFace(face, forward);
        }
        EXPECT_EQ(face, eFaceMaxY);
        EXPECT_EQ(seen, 63);
    }

    BoundingBox moved = kUnitBox;
    moved.MoveFace(eFaceMaxX, {2, 5, 5});
    moved.MoveFace(eFaceMinZ, {5, 5, -1});
    moved.MoveFace(7, {9, 9, 9});
    EXPECT_EQ(moved.mMax, Vector3(3, 1, 1));
    EXPECT_EQ(moved.mMin, Vector3(0, 0, -1));
    Vector3 centre;
    EXPECT_EQ(kUnitBox.GetFaceCenter(centre, eFaceMaxY), Vector3(0.5f, 1, 0.5f));
    EXPECT_EQ(kUnitBox.GetFaceCenter(centre, eFaceMinX), Vector3(0, 0.5f, 0.5f));
    EXPECT_EQ(kUnitBox.GetFaceCenter(centre, eFaceMinZ), Vector3(0.5f, 0.5f, 0));
    EXPECT_EQ(kUnitBox.GetFaceCenter(centre, 99), Vector3(0.5f, 0.5f, 1));
}

// Touching a face counts as intersecting; a sphere short of a corner does not.
TEST(BoundingBox, IntersectsSphere) {
    EXPECT_TRUE(kUnitBox.IntersectsSphere(Sphere({2, 0.5f, 0.5f}, 1.0f)));
    EXPECT_FALSE(kUnitBox.IntersectsSphere(Sphere({2.001f, 0.5f, 0.5f}, 1.0f)));
    EXPECT_TRUE(kUnitBox.IntersectsSphere(Sphere({0.5f, 0.5f, 0.5f}, 0.1f)));
    EXPECT_FALSE(kUnitBox.IntersectsSphere(Sphere({1.6f, 1.6f, 1.6f}, 1.0f)));
}

// Triangles: all above one face miss; a vertex on the surface hits; an edge through the box hits; a
// large triangle cutting through the middle with every vertex outside hits by the diagonals.
TEST(BoundingBox, IntersectsTriangle) {
    struct Case {
        const char* what;
        Vector3 a, b, c;
        bool hit;
    };
    const Case cases[] = {
        {"above max y", {0, 2, 0}, {1, 3, 0}, {0, 2, 1}, false},
        {"vertex on surface", {1, 0.5f, 0.5f}, {3, 3, 3}, {3, 0, 3}, true},
        {"edge through", {-1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, {2, 5, 5}, true},
        {"plane through middle", {-10, 0.5f, -10}, {10, 0.5f, -10}, {0, 0.5f, 20}, true},
        {"beside, no overlap", {2, -1, -1}, {3, 2, -1}, {2, 2, 3}, false},
        {"corner cut", {1.5f, 0.5f, -1}, {-1, 0.5f, 1.5f}, {1.5f, 0.5f, 1.5f}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kUnitBox.IntersectsTriangle(c.a, c.b, c.c), c.hit) << c.what;
}

// Rays report the face they enter through and the entry point; a miss leaves the output alone; an
// origin inside gives the bottom code with the origin as the hit.
TEST(BoundingBox, IntersectRay) {
    struct Case {
        const char* what;
        Vector3 origin, direction;
        int face;
        Vector3 hit;
    };
    const Case cases[] = {
        {"along +x", {-5, 0.5f, 0.5f}, {1, 0, 0}, eFaceMinX, {0, 0.5f, 0.5f}},
        {"along -y", {0.25f, 9, 0.75f}, {0, -1, 0}, eFaceMaxY, {0.25f, 1, 0.75f}},
        {"along +z", {0.5f, 0.5f, -3}, {0, 0, 0.5f}, eFaceMinZ, {0.5f, 0.5f, 0}},
        {"diagonal onto max x", {3, 1.5f, 0.5f}, {-1, -0.5f, 0}, eFaceMaxX, {1, 0.5f, 0.5f}},
        {"from inside", {0.5f, 0.5f, 0.5f}, {1, 0, 0}, eFaceMinY, {0.5f, 0.5f, 0.5f}},
        {"origin on a face", {1, 0.5f, 0.5f}, {1, 0, 0}, eFaceMaxX, {1, 0.5f, 0.5f}},
        // The far end (origin + 1000 direction) lands inside: the entry point is still found.
        {"ends inside", {0.5f, 0.5f, -2}, {0, 0, 0.0025f}, eFaceMinZ, {0.5f, 0.5f, 0}},
    };
    for (const Case& c : cases) {
        Vector3 hit{42, 42, 42};
        EXPECT_EQ(kUnitBox.IntersectRay(c.origin, c.direction, &hit), c.face) << c.what;
        ExpectNear(hit, c.hit);
        EXPECT_EQ(kUnitBox.IntersectRay(c.origin, c.direction, nullptr), c.face) << c.what;
    }
    const Case misses[] = {
        {"away", {-5, 0.5f, 0.5f}, {-1, 0, 0}, 0, {}},
        {"passing beside", {-5, 2, 0.5f}, {1, 0, 0}, 0, {}},
        {"too short", {-5, 0.5f, 0.5f}, {0.001f, 0, 0}, 0, {}},
        {"diagonal past an edge", {-1, 0.5f, 3.1f}, {1, 0, -1}, 0, {}},
    };
    for (const Case& c : misses) {
        Vector3 hit{42, 42, 42};
        EXPECT_EQ(kUnitBox.IntersectRay(c.origin, c.direction, &hit), eFaceNone) << c.what;
        EXPECT_EQ(hit, Vector3(42, 42, 42)) << c.what;
    }
}

// Merging: empty spheres take or give nothing; enclosing spheres win; otherwise the new sphere touches
// both far sides.
TEST(Sphere, MergeAndContains) {
    Sphere s({0, 0, 0}, 1);
    s.Merge(Sphere({5, 5, 5}, 0));
    EXPECT_EQ(s.mCenter, Vector3(0, 0, 0));
    EXPECT_EQ(s.mRadius, 1.0f);
    Sphere empty;
    empty.Merge(Sphere({3, 0, 0}, 2));
    EXPECT_EQ(empty.mCenter, Vector3(3, 0, 0));
    EXPECT_EQ(empty.mRadius, 2.0f);
    Sphere small({0.5f, 0, 0}, 0.2f);
    small.Merge(Sphere({0, 0, 0}, 1));
    EXPECT_EQ(small.mRadius, 1.0f);
    Sphere a({0, 0, 0}, 1);
    a.Merge(Sphere({4, 0, 0}, 1));
    ExpectNear(a.mCenter, {2, 0, 0});
    EXPECT_FLOAT_EQ(a.mRadius, 3.0f);
    EXPECT_TRUE(a.Contains(Sphere({0, 0, 0}, 1)));
    EXPECT_TRUE(a.Contains(Sphere({4, 0, 0}, 1)));
    EXPECT_TRUE(a.Contains(a));
    EXPECT_TRUE(a.Contains(Sphere({100, 0, 0}, 0)));
    EXPECT_FALSE(a.Contains(Sphere({4.1f, 0, 0}, 1)));
}

// Two spheres on one centre where neither encloses the other (negative radii from damaged data) would
// move the centre by 0/0; the centre stays finite.
TEST(Sphere, MergeOnOneCentreStaysFinite) {
    Sphere s({1, 2, 3}, -1);
    s.Merge(Sphere({1, 2, 3}, -1));
    EXPECT_EQ(s.mCenter, Vector3(1, 2, 3));
    EXPECT_TRUE(std::isfinite(s.mRadius));
}

// The cone along +z from the origin, 10 long, 45-degree half angle.
TEST(Sphere, IntersectsCone) {
    const float cosine = std::cos(kPi / 4);
    struct Case {
        const char* what;
        Sphere s;
        bool hit;
    };
    const Case cases[] = {
        {"on the axis", {{0, 0, 5}, 0.5f}, true},
        {"around the apex", {{0, 0, -0.5f}, 1}, true},
        {"behind the apex", {{0, 0, -3}, 1}, false},
        {"beyond the height", {{0, 0, 12}, 1}, false},
        {"outside, touching the side", {{4, 0, 2}, 1.5f}, true},
        {"outside the side", {{6, 0, 1}, 1}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.s.IntersectsCone({0, 0, 0}, {0, 0, 1}, 10.0f, cosine), c.hit) << c.what;
}

// Spheres and boxes placed by transforms: the same volumes collide or contain as their world positions
// say, and the strict and inclusive edges hold.
TEST(VolumeTests, SpheresAndBoxes) {
    const Transform right(AxisAngle(Vector3::Up, 0.8f), {3, 0, 0});
    const Sphere unit({0, 0, 0}, 1);
    EXPECT_TRUE(SpheresIntersect(unit, kIdentityTransform, Sphere({0, 0, 0}, 2.5f), right));
    EXPECT_FALSE(SpheresIntersect(unit, kIdentityTransform, Sphere({0, 0, 0}, 2.0f), right)); // touching
    EXPECT_TRUE(SphereContainsSphere(Sphere({0, 0, 0}, 5), kIdentityTransform, unit, right));
    EXPECT_FALSE(SphereContainsSphere(Sphere({0, 0, 0}, 4), kIdentityTransform, unit, right));

    // A box rotated a quarter turn about y and moved: its local +x points along world -z.
    const Transform boxAt(AxisAngle(Vector3::Up, kHalfPi), {10, 0, 0});
    const BoundingBox box({0, 0, 0}, {2, 1, 1});
    EXPECT_TRUE(SphereIntersectsBox(box, boxAt, Sphere({10.5f, 0.5f, -1}, 0.1f), kIdentityTransform));
    EXPECT_FALSE(SphereIntersectsBox(box, boxAt, Sphere({11.5f, 0.5f, 1}, 0.1f), kIdentityTransform));
    EXPECT_TRUE(SphereIntersectsBox(box, boxAt, Sphere({12, 0.5f, -1}, 1.0f), kIdentityTransform));
    EXPECT_TRUE(BoxContainsSphere(box, boxAt, Sphere({10.5f, 0.5f, -1}, 0.4f), kIdentityTransform));
    EXPECT_FALSE(BoxContainsSphere(box, boxAt, Sphere({10.5f, 0.5f, -1}, 0.6f), kIdentityTransform));
    EXPECT_TRUE(SphereContainsBox(Sphere({10.5f, 0.5f, -1}, 1.3f), kIdentityTransform, box, boxAt));
    EXPECT_FALSE(SphereContainsBox(Sphere({10.5f, 0.5f, -1}, 1.2f), kIdentityTransform, box, boxAt));
}

// Containment of boxes, in the frame of the container; touching faces still count as inside.
TEST(VolumeTests, BoxContainsBox) {
    const BoundingBox big({-2, -2, -2}, {2, 2, 2});
    const Transform turned(AxisAngle(Vector3::Up, kHalfPi), {5, 0, 0});
    EXPECT_TRUE(BoxContainsBox(big, turned, BoundingBox({-1, -1, -1}, {1, 1, 1}), Transform({}, {5, 0, 0})));
    EXPECT_TRUE(
        BoxContainsBox(big, kIdentityTransform, BoundingBox({0, 0, 0}, {2, 2, 2}), kIdentityTransform));
    EXPECT_FALSE(BoxContainsBox(big, kIdentityTransform, BoundingBox({0, 0, 0}, {2, 2, 2}),
                                Transform({}, {0.1f, 0, 0})));
    EXPECT_FALSE(BoxContainsBox(big, kIdentityTransform, BoundingBox({-1, -1, -1}, {1, 1, 1}), turned));
}

// A box turned by other than a quarter turn has corners that no mix of its min and max corners' images
// reaches: a 2 x 2 slab turned 45 degrees about y sticks out of a thin container at (1.41, 0, -1.41)
// while both turned corners, (0, 0, 0) and (2.83, 0.1, 0), lie inside it.
TEST(VolumeTests, BoxContainsBoxTestsEveryCorner) {
    const BoundingBox thin({-0.1f, -1, -0.1f}, {3, 1, 0.1f});
    const BoundingBox slab({0, 0, 0}, {2, 0.1f, 2});
    EXPECT_FALSE(
        BoxContainsBox(thin, kIdentityTransform, slab, Transform(AxisAngle(Vector3::Up, kPi / 4), {})));
    // Grown to hold the turned slab, the container contains it.
    const BoundingBox wide({-0.1f, -1, -1.5f}, {3, 1, 1.5f});
    EXPECT_TRUE(
        BoxContainsBox(wide, kIdentityTransform, slab, Transform(AxisAngle(Vector3::Up, kPi / 4), {})));
}

// Two unit boxes with touching faces intersect; any positive gap separates them, also when one is
// turned; crossing rotated boxes intersect.
TEST(VolumeTests, BoxesIntersect) {
    EXPECT_TRUE(BoxesIntersect(kUnitBox, kIdentityTransform, kUnitBox, Transform({}, {1, 0, 0})));
    EXPECT_FALSE(BoxesIntersect(kUnitBox, kIdentityTransform, kUnitBox, Transform({}, {1.001f, 0, 0})));
    EXPECT_FALSE(BoxesIntersect(kUnitBox, kIdentityTransform, kUnitBox, Transform({}, {0, 0, -1.01f})));
    const BoundingBox centred({-1, -1, -1}, {1, 1, 1});
    // Turned 45 degrees about y, a box reaches sqrt(2) along x.
    const Transform turned45(AxisAngle(Vector3::Up, kPi / 4), {2.35f, 0, 0});
    EXPECT_TRUE(BoxesIntersect(centred, kIdentityTransform, centred, turned45));
    const Transform turned45Far(AxisAngle(Vector3::Up, kPi / 4), {2.45f, 0, 0});
    EXPECT_FALSE(BoxesIntersect(centred, kIdentityTransform, centred, turned45Far));
    // Edge against crossing edge (A's top edge runs along z, B's bottom edge along x, meeting at
    // y = 2 sqrt(2)): only the cross product of the two edge directions separates them.
    const Transform edgeA(AxisAngle(Vector3::Forward, kPi / 4), {});
    const Transform edgeB(AxisAngle(Vector3::Right, kPi / 4), {0, 2.8f, 0});
    const Transform edgeBFar(AxisAngle(Vector3::Right, kPi / 4), {0, 2.86f, 0});
    EXPECT_TRUE(BoxesIntersect(centred, edgeA, centred, edgeB));
    EXPECT_FALSE(BoxesIntersect(centred, edgeA, centred, edgeBFar));
}

// The quick rejection bounds each box by its farthest corner from its origin, which for a box off its
// origin is neither the min nor the max corner: here (-2, 1, 2), 3 from the origin where the min and max
// corners are 2.06 and 2.29. A's corner and the mirrored B's overlap by 0.1 in x and z, with the
// origins 5.5 apart.
TEST(VolumeTests, BoxesIntersectRejectsByFarthestCorner) {
    const BoundingBox a({-2, 0, -0.5f}, {0.5f, 1, 2});
    const BoundingBox b({-0.5f, 0, -2}, {2, 1, 0.5f});
    EXPECT_TRUE(BoxesIntersect(a, kIdentityTransform, b, Transform({}, {-3.9f, 0, 3.9f})));
    EXPECT_TRUE(BoxesIntersect(b, Transform({}, {-3.9f, 0, 3.9f}), a, kIdentityTransform));
    EXPECT_FALSE(BoxesIntersect(a, kIdentityTransform, b, Transform({}, {-4.1f, 0, 4.1f})));
}
