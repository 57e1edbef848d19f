// Points, segments, rays, triangles and planes: areas, distances, closest points, containment,
// collinear overlap, ray-plane crossing and the tangent frame of a textured triangle.
#pragma once

struct Vector2;
struct Vector3;
struct Vector4;

// Signed 2D areas, positive for counter-clockwise (a, b, c); the second takes the origin as first vertex.
float TriangleSignedArea2D(const Vector2& a, const Vector2& b, const Vector2& c);
float OriginTriangleSignedArea2D(const Vector2& a, const Vector2& b);
float TriangleArea(const Vector3& a, const Vector3& b, const Vector3& c);
// A symmetric 2x2 matrix travels in a Vector3 as (m00, m01 = m10, m11).
Vector2& TransformBySymmetric2x2(Vector2& out, const Vector2& v, const Vector3& m);
// The signed area of (a, b, c) after its edges b - a and c - a are mapped by m.
float TriangleSignedAreaInMetric(const Vector2& a, const Vector2& b, const Vector2& c, const Vector3& m);

// Distance of p from the infinite line through a and b; for a = b, the distance from a.
float PointLineDistance(const Vector3& a, const Vector3& b, const Vector3& p);
// The point of segment ab nearest p (a for a zero-length segment).
Vector3& ClosestPointOnSegment(Vector3& out, const Vector3& a, const Vector3& b, const Vector3& p);
// The point of the ray nearest p, never behind the origin (the origin for a zero direction).
Vector3& ClosestPointOnRay(Vector3& out, const Vector3& origin, const Vector3& direction, const Vector3& p);
// The nearest points of segments p0p1 and q0q1; outQ may be null.
void ClosestPointsOnSegments(const Vector3& p0, const Vector3& p1, const Vector3& q0, const Vector3& q1,
                             Vector3& outP, Vector3* outQ);
Vector3& ClosestPointOnTriangle(Vector3& out, const Vector3& p, const Vector3& a, const Vector3& b,
                                const Vector3& c);
// p projected along the triangle's normal lies inside or on it; a degenerate triangle contains every point.
bool PointInTriangle(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c);

// End-point numbers of SegmentsOverlap: p0, p1, q0, q1.
enum SegmentEnd : int { eSegmentP0 = 0, eSegmentP1 = 1, eSegmentQ0 = 2, eSegmentQ1 = 3 };
// For collinear segments sharing more than a point: true, with the two end points bounding the common part.
// A segment of zero length overlaps nothing.
bool SegmentsOverlap(const Vector3& p0, const Vector3& p1, const Vector3& q0, const Vector3& q1, int& first,
                     int& second);

// The ray from origin through `through` against the plane (n.x, n.y, n.z, d) of n.x + d = 0; false when
// parallel, when the plane lies behind, or when origin and through coincide (no direction).
bool RayPlaneIntersection(const Vector3& origin, const Vector3& through, const Vector4& plane, Vector3& out);

// The texture-space tangent and bitangent of a triangle, normalised; zero for a degenerate mapping.
void TriangleTangentFrame(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector2& uv0,
                          const Vector2& uv1, const Vector2& uv2, Vector3& tangent, Vector3& bitangent);
Vector3& TriangleTangent(Vector3& out, const Vector3& p0, const Vector3& p1, const Vector3& p2,
                         const Vector2& uv0, const Vector2& uv1, const Vector2& uv2);
Vector3& TriangleBitangent(Vector3& out, const Vector3& p0, const Vector3& p1, const Vector3& p2,
                           const Vector2& uv0, const Vector2& uv1, const Vector2& uv2);
