// Segment, triangle and plane primitives: areas, distances, closest points, containment, collinear
// overlap, ray-plane crossing, tangent frames, and the degenerate inputs that must stay finite.
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/GeometryPrimitives.h"
#include "foundation/Vector.h"
#include "tests/support/MathTestSupport.h"

using cvtest::ExpectNear;

// Signed areas flip with the winding; a metric stretches the area by its determinant.
TEST(GeometryPrimitives, Areas) {
    EXPECT_FLOAT_EQ(TriangleSignedArea2D({0, 0}, {1, 0}, {0, 1}), 0.5f);
    EXPECT_FLOAT_EQ(TriangleSignedArea2D({0, 0}, {0, 1}, {1, 0}), -0.5f);
    EXPECT_FLOAT_EQ(OriginTriangleSignedArea2D({1, 0}, {0, 1}), 0.5f);
    EXPECT_FLOAT_EQ(TriangleArea({0, 0, 0}, {2, 0, 0}, {0, 0, 3}), 3.0f);
    Vector2 mapped;
    TransformBySymmetric2x2(mapped, {1, 2}, {2, 1, 3});
    EXPECT_EQ(mapped, Vector2(4, 7));
    // det [[2, 1], [1, 3]] = 5
    EXPECT_FLOAT_EQ(TriangleSignedAreaInMetric({0, 0}, {1, 0}, {0, 1}, {2, 1, 3}), 2.5f);
    EXPECT_FLOAT_EQ(TriangleSignedAreaInMetric({0, 0}, {1, 0}, {0, 1}, {1, 0, 1}), 0.5f);
}

// Distance from the infinite line; a line of zero length measures the distance to its point rather
// than answering 0/0.
TEST(GeometryPrimitives, PointLineDistance) {
    EXPECT_FLOAT_EQ(PointLineDistance({0, 0, 0}, {1, 0, 0}, {5, 3, 4}), 5.0f);
    EXPECT_FLOAT_EQ(PointLineDistance({0, 0, 0}, {1, 0, 0}, {-7, 0, 0}), 0.0f);
    EXPECT_FLOAT_EQ(PointLineDistance({1, 1, 1}, {1, 1, 1}, {1, 4, 5}), 5.0f);
}

// Beyond an end the end itself comes back exactly; rays never go behind their origin; zero lengths
// give the start point, not NaN.
TEST(GeometryPrimitives, ClosestPointOnSegmentAndRay) {
    const Vector3 a{1, 2, 3}, b{4, 6, 3};
    struct Case {
        Vector3 p, expected;
    };
    const Case cases[] = {
        {{10, 20, 3}, b},
        {{-10, -20, 3}, a},
        {{2.5f, 4, 9}, {2.5f, 4, 3}},
    };
    for (const Case& c : cases) {
        Vector3 out;
        ClosestPointOnSegment(out, a, b, c.p);
        ExpectNear(out, c.expected);
    }
    Vector3 out;
    ClosestPointOnSegment(out, a, b, {10, 20, 3});
    EXPECT_EQ(out, b);
    ClosestPointOnSegment(out, a, a, {9, 9, 9});
    EXPECT_EQ(out, a);
    ClosestPointOnRay(out, {0, 0, 0}, {0, 2, 0}, {1, 100, 0});
    ExpectNear(out, {0, 100, 0});
    ClosestPointOnRay(out, {0, 0, 0}, {0, 2, 0}, {1, -5, 0});
    EXPECT_EQ(out, Vector3(0, 0, 0));
    ClosestPointOnRay(out, {1, 1, 1}, {0, 0, 0}, {5, 5, 5});
    EXPECT_EQ(out, Vector3(1, 1, 1));
}

// Crossing segments meet at their crossing; skew ones at their common perpendicular; clamped ones at an
// end and the point of the other segment nearest it; parallel ones at an end pair.
TEST(GeometryPrimitives, ClosestPointsOnSegments) {
    struct Case {
        const char* what;
        Vector3 p0, p1, q0, q1, onP, onQ;
    };
    const Case cases[] = {
        {"crossing", {-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 0}},
        {"skew", {-1, 0, 0}, {1, 0, 0}, {0.5f, -1, 2}, {0.5f, 1, 2}, {0.5f, 0, 0}, {0.5f, 0, 2}},
        {"P clamped", {-1, 0, 0}, {1, 0, 0}, {3, -1, 0}, {3, 1, 0}, {1, 0, 0}, {3, 0, 0}},
        {"Q clamped", {-1, 0, 0}, {1, 0, 0}, {0.25f, 2, 0}, {0.25f, 5, 1}, {0.25f, 0, 0}, {0.25f, 2, 0}},
        {"parallel", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        Vector3 onP, onQ;
        ClosestPointsOnSegments(c.p0, c.p1, c.q0, c.q1, onP, &onQ);
        SCOPED_TRACE(c.what);
        ExpectNear(onP, c.onP);
        ExpectNear(onQ, c.onQ);
        Vector3 onlyP;
        ClosestPointsOnSegments(c.p0, c.p1, c.q0, c.q1, onlyP, nullptr);
        EXPECT_EQ(onlyP, onP);
    }
}

// Edges and vertices count as inside; just outside an edge does not; degenerate triangles hold all.
TEST(GeometryPrimitives, PointInTriangle) {
    const Vector3 a{0, 0, 0}, b{2, 0, 0}, c{0, 0, 2};
    struct Case {
        Vector3 p;
        bool inside;
    };
    const Case cases[] = {
        {a, true},
        {b, true},
        {{1, 0, 1}, true},
        {{0.5f, 7, 0.5f}, true},
        {{1.001f, 0, 1.001f}, false},
        {{-0.001f, 0, 1}, false},
    };
    for (const Case& k : cases)
        EXPECT_EQ(PointInTriangle(k.p, a, b, c), k.inside) << k.p.x << "," << k.p.y << "," << k.p.z;
    EXPECT_TRUE(PointInTriangle({50, 50, 50}, a, a, a));
}

// Above the interior: the projection; beyond a vertex: the vertex; beyond an edge: the edge point.
TEST(GeometryPrimitives, ClosestPointOnTriangle) {
    const Vector3 a{0, 0, 0}, b{2, 0, 0}, c{0, 0, 2};
    Vector3 out;
    ClosestPointOnTriangle(out, {0.5f, 3, 0.5f}, a, b, c);
    ExpectNear(out, {0.5f, 0, 0.5f});
    ClosestPointOnTriangle(out, {5, 1, -1}, a, b, c);
    ExpectNear(out, b);
    ClosestPointOnTriangle(out, {1, -2, -3}, a, b, c);
    ExpectNear(out, {1, 0, 0});
}

// Overlap of collinear segments names the two ends bounding the common part; touching or disjoint
// segments, and segments off the line, do not overlap.
TEST(GeometryPrimitives, SegmentsOverlap) {
    struct Case {
        const char* what;
        Vector3 p0, p1, q0, q1;
        bool overlap;
        int first, second;
    };
    const Case cases[] = {
        {"staggered", {0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {3, 0, 0}, true, eSegmentQ0, eSegmentP1},
        {"touching", {0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 0, 0}, false, 0, 0},
        {"P inside Q", {1, 0, 0}, {2, 0, 0}, {0, 0, 0}, {3, 0, 0}, true, eSegmentP0, eSegmentP1},
        {"Q inside P", {0, 0, 0}, {3, 0, 0}, {2, 0, 0}, {1, 0, 0}, true, eSegmentQ0, eSegmentQ1},
        {"reversed", {2, 0, 0}, {0, 0, 0}, {1, 0, 0}, {3, 0, 0}, true, eSegmentP0, eSegmentQ0},
        {"apart", {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, false, 0, 0},
        {"off the line", {0, 0, 0}, {2, 0, 0}, {1, 1, 0}, {3, 1, 0}, false, 0, 0},
        {"P a point within Q", {1, 0, 0}, {1, 0, 0}, {0, 0, 0}, {3, 0, 0}, false, 0, 0},
        {"P a point off Q", {1, 5, 0}, {1, 5, 0}, {0, 0, 0}, {3, 0, 0}, false, 0, 0},
        {"Q a point", {0, 0, 0}, {3, 0, 0}, {1, 0, 0}, {1, 0, 0}, false, 0, 0},
    };
    for (const Case& c : cases) {
        int first = -1, second = -1;
        EXPECT_EQ(SegmentsOverlap(c.p0, c.p1, c.q0, c.q1, first, second), c.overlap) << c.what;
        if (c.overlap) {
            EXPECT_EQ(first, c.first) << c.what;
            EXPECT_EQ(second, c.second) << c.what;
        }
    }
}

// A plane ahead is hit; behind, parallel or without a direction it is not (and out is untouched).
TEST(GeometryPrimitives, RayPlaneIntersection) {
    const Vector4 floor(0, 1, 0, 2); // y = -2
    Vector3 out;
    EXPECT_TRUE(RayPlaneIntersection({0, 5, 0}, {1, 4, 0}, floor, out));
    ExpectNear(out, {7, -2, 0});
    struct Case {
        const char* what;
        Vector3 origin, through;
    };
    const Case misses[] = {
        {"behind", {0, 5, 0}, {0, 6, 0}},
        {"parallel", {0, 5, 0}, {1, 5, 0}},
        {"no direction", {3, 5, 3}, {3, 5, 3}},
    };
    for (const Case& c : misses) {
        Vector3 untouched{42, 42, 42};
        EXPECT_FALSE(RayPlaneIntersection(c.origin, c.through, floor, untouched)) << c.what;
        EXPECT_EQ(untouched, Vector3(42, 42, 42)) << c.what;
    }
}

// The tangent follows +u and the bitangent +v across the surface; a mapping without area gives zeros.
TEST(GeometryPrimitives, TangentFrame) {
    const Vector3 p0{0, 0, 0}, p1{2, 0, 0}, p2{0, 0, 3};
    Vector3 tangent, bitangent;
    TriangleTangentFrame(p0, p1, p2, {0, 0}, {1, 0}, {0, 1}, tangent, bitangent);
    ExpectNear(tangent, {1, 0, 0});
    ExpectNear(bitangent, {0, 0, 1});
    Vector3 single;
    ExpectNear(TriangleTangent(single, p0, p1, p2, {0, 0}, {0, 1}, {1, 0}), {0, 0, 1});
    ExpectNear(TriangleBitangent(single, p0, p1, p2, {0, 0}, {0, 1}, {1, 0}), {1, 0, 0});
    TriangleTangentFrame(p0, p1, p2, {0, 0}, {1, 1}, {2, 2}, tangent, bitangent);
    EXPECT_EQ(tangent, Vector3(0, 0, 0));
    EXPECT_EQ(bitangent, Vector3(0, 0, 0));
}
