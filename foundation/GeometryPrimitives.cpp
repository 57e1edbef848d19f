// Points, segments, rays, triangles and planes: areas, distances, closest points, containment,
// collinear overlap, ray-plane crossing and the tangent frame of a textured triangle.
#include "foundation/GeometryPrimitives.h"

#include <cmath>

#include "foundation/Vector.h"

namespace {

// Segment parameters this close to an end count as that end in SegmentsOverlap.
constexpr float kOverlapEndTolerance = 0.00001f;
constexpr float kOverlapParallel = 0.99999f;
// Points nearer than this (squared) to p0 are not used to judge collinearity.
constexpr float kOverlapNearSquared = 0.001f;
constexpr float kTangentDegenerate = 1e-8f;

bool InUnit(float t) {
    return t >= 0.0f && t <= 1.0f;
}

// The clamped projection shared by ClosestPointOnSegment and ClosestPointsOnSegments; tells whether
// the result was clamped to an end.
Vector3 SegmentPoint(const Vector3& a, const Vector3& b, const Vector3& p, bool* clamped) {
    const Vector3 d = b - a;
    const float f = p.Dot(d) - a.Dot(d);
    const float l = d.LengthSquared();
    *clamped = true;
    if (f < 0.0f)
        return a;
    if (f > l)
        return b;
    if (l == 0.0f)
        return a; // a zero-length segment is its end point, not 0/0
    *clamped = false;
    return a + d * (f / l);
}

// Tangent (or bitangent): (e1 k1 - e2 k2)/det, normalised; zero when the mapping is degenerate.
struct TangentInputs {
    Vector3 e1, e2;
    float du1, dv1, du2, dv2, det;
};

TangentInputs MakeTangentInputs(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector2& uv0,
                                const Vector2& uv1, const Vector2& uv2) {
    TangentInputs t;
    t.du1 = uv1.x - uv0.x;
    t.dv1 = uv1.y - uv0.y;
    t.du2 = uv2.x - uv0.x;
    t.dv2 = uv2.y - uv0.y;
    t.e1 = p1 - p0;
    t.e2 = p2 - p0;
    t.det = t.dv2 * t.du1 - t.dv1 * t.du2;
    return t;
}

Vector3 TangentOf(const TangentInputs& t) {
    if (std::fabs(t.det) < kTangentDegenerate)
        return {};
    return ((t.e1 * t.dv2 - t.e2 * t.dv1) / t.det).Normalize();
}

Vector3 BitangentOf(const TangentInputs& t) {
    if (std::fabs(t.det) < kTangentDegenerate)
        return {};
    return ((t.e2 * t.du1 - t.e1 * t.du2) / t.det).Normalize();
}

} // namespace

float TriangleSignedArea2D(const Vector2& a, const Vector2& b, const Vector2& c) {
    return ((c.y - a.y) * (b.x - a.x) - (b.y - a.y) * (c.x - a.x)) * 0.5f;
}

float OriginTriangleSignedArea2D(const Vector2& a, const Vector2& b) {
    return (b.y * a.x - a.y * b.x) * 0.5f;
}

float TriangleArea(const Vector3& a, const Vector3& b, const Vector3& c) {
    return (b - a).Cross(c - a).Length() * 0.5f;
}

Vector2& TransformBySymmetric2x2(Vector2& out, const Vector2& v, const Vector3& m) {
    out = {m.x * v.x + m.y * v.y, m.y * v.x + m.z * v.y};
    return out;
}

float TriangleSignedAreaInMetric(const Vector2& a, const Vector2& b, const Vector2& c, const Vector3& m) {
    Vector2 e1, e2;
    TransformBySymmetric2x2(e1, b - a, m);
    TransformBySymmetric2x2(e2, c - a, m);
    return 0.5f * (e2.y * e1.x - e2.x * e1.y);
}

float PointLineDistance(const Vector3& a, const Vector3& b, const Vector3& p) {
    const Vector3 d = b - a;
    const Vector3 w = a - p;
    const float l = d.LengthSquared();
    if (l == 0.0f)
        return w.Length(); // the "line" is the point a
    return std::sqrt(w.Cross(d).LengthSquared() / l);
}

Vector3& ClosestPointOnSegment(Vector3& out, const Vector3& a, const Vector3& b, const Vector3& p) {
    bool clamped;
    out = SegmentPoint(a, b, p, &clamped);
    return out;
}

Vector3& ClosestPointOnRay(Vector3& out, const Vector3& origin, const Vector3& direction, const Vector3& p) {
    const float g = (p - origin).Dot(direction);
    const float l = direction.LengthSquared();
    if (g < 0.0f || l == 0.0f)
        out = origin; // behind the origin, or no direction to move along
    else
        out = origin + direction * (g / l);
    return out;
}

void ClosestPointsOnSegments(const Vector3& p0, const Vector3& p1, const Vector3& q0, const Vector3& q1,
                             Vector3& outP, Vector3* outQ) {
    const Vector3 dP = p1 - p0, dQ = q1 - q0, w = q0 - p0;
    const Vector3 n = dP.Cross(dQ);
    const float k = 1.0f / n.LengthSquared();
    // Parallel segments make s and u infinite or NaN; the comparisons below then pick the ends.
    const float s = w.Cross(dQ).Dot(n) * k;
    bool pClamped = true;
    if (s >= 1.0f) {
        outP = p1;
    } else if (s > 0.0f) {
        outP = p0 + dP * s;
        pClamped = false;
    } else {
        outP = p0;
    }
    const float u = w.Cross(dP).Dot(n) * k;
    Vector3 onQ;
    if (u >= 1.0f || !(u > 0.0f)) {
        onQ = u >= 1.0f ? q1 : q0;
        bool unused;
        outP = SegmentPoint(p0, p1, onQ, &unused);
    } else {
        onQ = q0 + dQ * u;
    }
    // Only the first clamp of P decides whether Q's point must be found again.
    if (outQ) {
        bool unused;
        *outQ = pClamped ? SegmentPoint(q0, q1, outP, &unused) : onQ;
    }
}

bool PointInTriangle(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c) {
    const Vector3 n = (b - a).Cross(c - b).Normalize();
    return !((b - a).Cross(p - a).Dot(n) < 0.0f || (c - b).Cross(p - b).Dot(n) < 0.0f ||
             (a - c).Cross(p - c).Dot(n) < 0.0f);
}

Vector3& ClosestPointOnTriangle(Vector3& out, const Vector3& p, const Vector3& a, const Vector3& b,
                                const Vector3& c) {
    const Vector3 n = (b - a).Cross(c - a).Normalize();
    const Vector3 projected = p - n * (n.Dot(p) - n.Dot(a));
    if (PointInTriangle(projected, a, b, c)) {
        out = projected;
        return out;
    }
    const Vector3* const edges[3][2] = {{&a, &b}, {&b, &c}, {&c, &a}};
    float best = 0.0f;
    for (int i = 0; i < 3; ++i) {
        Vector3 candidate;
        ClosestPointOnSegment(candidate, *edges[i][0], *edges[i][1], projected);
        const float d = (candidate - p).Length();
        if (i == 0 || d < best) {
            best = d;
            out = candidate;
        }
    }
    return out;
}

bool SegmentsOverlap(const Vector3& p0, const Vector3& p1, const Vector3& q0, const Vector3& q1, int& first,
                     int& second) {
    const Vector3 dP = p1 - p0, dQ = q1 - q0;
    const float lP = dP.LengthSquared(), lQ = dQ.LengthSquared();
    if (lP == 0.0f || lQ == 0.0f)
        return false; // a point shares no more than a point with anything
    const Vector3 u = dP / std::sqrt(lP);
    for (const Vector3* q : {&q0, &q1}) {
        const Vector3 e = *q - p0;
        if (e.LengthSquared() > kOverlapNearSquared && std::fabs((e / e.Length()).Dot(u)) < kOverlapParallel)
            return false; // not on P's line
    }
    const float s0 = (p0 - q0).Dot(dQ) / lQ, s1 = (p1 - q0).Dot(dQ) / lQ;
    const float t0 = (q0 - p0).Dot(dP) / lP, t1 = (q1 - p0).Dot(dP) / lP;
    if ((s0 >= 1.0f - kOverlapEndTolerance && s1 >= 1.0f - kOverlapEndTolerance) ||
        (s0 <= kOverlapEndTolerance && s1 <= kOverlapEndTolerance))
        return false; // P lies beyond one end of Q (or only touches it)
    const bool p0InQ = InUnit(s0), p1InQ = InUnit(s1), q0InP = InUnit(t0), q1InP = InUnit(t1);
    struct Rule {
        bool holds;
        int first, second;
    };
    const Rule rules[] = {
        {p0InQ && p1InQ, eSegmentP0, eSegmentP1}, {q0InP && q1InP, eSegmentQ0, eSegmentQ1},
        {p0InQ && q1InP, eSegmentP0, eSegmentQ1}, {q0InP && p1InQ, eSegmentQ0, eSegmentP1},
        {p1InQ && q1InP, eSegmentP1, eSegmentQ1}, {p0InQ && q0InP, eSegmentP0, eSegmentQ0},
    };
    for (const Rule& r : rules) {
        if (r.holds) {
            first = r.first;
            second = r.second;
            return true;
        }
    }
    return false;
}

bool RayPlaneIntersection(const Vector3& origin, const Vector3& through, const Vector4& plane, Vector3& out) {
    const Vector3 along = through - origin;
    const float length = along.Length();
    if (length == 0.0f)
        return false; // no direction: 0/0 would report a NaN point as a hit
    const Vector3 dir = along / length;
    const Vector3 n = plane.XYZ();
    const float h = n.Dot(dir);
    if (h == 0.0f)
        return false;
    const float t = n.Dot(n * -plane.w - origin) / h;
    if (t < 0.0f)
        return false;
    out = origin + dir * t;
    return true;
}

void TriangleTangentFrame(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector2& uv0,
                          const Vector2& uv1, const Vector2& uv2, Vector3& tangent, Vector3& bitangent) {
    const TangentInputs t = MakeTangentInputs(p0, p1, p2, uv0, uv1, uv2);
    tangent = TangentOf(t);
    bitangent = BitangentOf(t);
}

Vector3& TriangleTangent(Vector3& out, const Vector3& p0, const Vector3& p1, const Vector3& p2,
                         const Vector2& uv0, const Vector2& uv1, const Vector2& uv2) {
    out = TangentOf(MakeTangentInputs(p0, p1, p2, uv0, uv1, uv2));
    return out;
}

Vector3& TriangleBitangent(Vector3& out, const Vector3& p0, const Vector3& p1, const Vector3& p2,
                           const Vector2& uv0, const Vector2& uv1, const Vector2& uv2) {
    out = BitangentOf(MakeTangentInputs(p0, p1, p2, uv0, uv1, uv2));
    return out;
}
