// The walk boxes' geometric queries: the nearest point of a triangle, the triangle under a point, a point
// dropped onto the floor, the floor point nearest a ray, and where a path crosses an edge.
#include "scene/nav/WalkBoxes.h"

#include <algorithm>
#include <cmath>

#include "foundation/GeometryPrimitives.h"
#include "scene/nav/NavMath.h"

namespace {

// A point further than this outside an inset edge lies outside the triangle.
constexpr float kOutsideEdge = -1e-5f;
// A floor point this close to the probe ends a scan at once.
constexpr float kOnTheFloor = 1e-5f;
constexpr float kNoHeightBand = -1.0f;
constexpr float kFarAway = 3.4028235e38f;
// The distance off a triangle's plane that rounding gives a point on one of its edges, relative to the
// point's largest coordinate (at least 1): about eighty float steps.
constexpr float kEdgeRounding = 1e-5f;

} // namespace

bool WalkBoxes::GetNearestPointInTri(int tri, const Vector3& pos, float radius, Vector3* out,
                                     bool projectOnly) const {
    if (HasFlag(tri, kTriDegenerate))
        return false;
    const Vector3& n = mNormals[mTris[tri].mNormal];
    const Vector3 p = pos - n * (n.Dot(pos) - n.Dot(CornerPos(tri, 0)));
    const Vector3 c[3] = {GetInsetCorner(tri, 0, radius), GetInsetCorner(tri, 1, radius),
                          GetInsetCorner(tri, 2, radius)};
    bool inside = true;
    Vector3 nearest;
    float nearestDistance = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const Vector3& ca = c[i];
        const Vector3& cb = c[(i + 1) % 3];
        if (n.Dot((cb - ca).Cross(p - ca)) >= kOutsideEdge)
            continue;
        Vector3 candidate;
        ClosestPointOnSegment(candidate, ca, cb, p);
        const float distance = (candidate - p).LengthSquared();
        // The earlier edge wins a tie.
        if (inside || distance < nearestDistance) {
            nearest = candidate;
            nearestDistance = distance;
        }
        inside = false;
    }
    if (projectOnly) {
        *out = p;
        return inside;
    }
    *out = inside ? p : nearest;
    return true;
}

int WalkBoxes::FindNearestTri(const Vector3& pos) const {
    int best = -1;
    float bestDistance = 0.0f;
    for (int i = 0; i < mTris.GetSize(); ++i) {
        Vector3 q;
        if (!GetNearestPointInTri(i, pos, 0.0f, &q, true))
            continue;
        const float distance = (pos - q).Length();
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

// A point on the edge between a disabled triangle and an enabled one lies on both, and FindNearestTri gives
// the one first in index order. Clicks over a disabled triangle and fall-back walks end on such edges:
// taken for the disabled triangle, the end could not be entered, a start would lead through it and the
// point would not be valid to stand on. An enabled triangle that holds the point as closely is its triangle.
// Where the floor bends at the edge, the point lies on each plane only up to the rounding of its
// coordinates, which differs between the two: "as closely" allows that much.
int WalkBoxes::FindStandingTri(const Vector3& pos) const {
    const int tri = FindNearestTri(pos);
    if (tri < 0 || !HasFlag(tri, kTriDisabled))
        return tri;
    Vector3 q;
    GetNearestPointInTri(tri, pos, 0.0f, &q, true);
    const float size = std::max({1.0f, std::fabs(pos.x), std::fabs(pos.y), std::fabs(pos.z)});
    const float distance = (pos - q).Length() + kEdgeRounding * size;
    for (int i = 0; i < GetTriCount(); ++i)
        if (!HasFlag(i, kTriDisabled) && GetNearestPointInTri(i, pos, 0.0f, &q, true) &&
            !((pos - q).Length() > distance))
            return i;
    return tri;
}

void WalkBoxes::GetPosOnWalkBoxes(const Vector3& pos, float radius, Vector3* out, float height) const {
    if (mTris.IsEmpty())
        return;
    if (height != kNoHeightBand) {
        RayIntersect(pos + Vector3(0.0f, height, 0.0f), Vector3::Down, 0.0f, out, height);
        return;
    }
    Vector3 best = pos;
    bool found = false;
    for (int i = 0; i < mTris.GetSize(); ++i) {
        if (HasFlag(i, kTriDisabled | kTriDegenerate))
            continue;
        const Vector3& n = mNormals[mTris[i].mNormal];
        if (n.y == 0.0f)
            continue;
        // The point of the triangle's plane straight above or below pos.
        const Vector3 q = pos + Vector3(0.0f, (n.Dot(CornerPos(i, 0)) - n.Dot(pos)) / n.y, 0.0f);
        Vector3 c;
        if (!GetNearestPointInTri(i, q, radius, &c, false))
            continue;
        const float d = (c - q).Length();
        if (d < kOnTheFloor) {
            *out = c;
            return;
        }
        if (!found || d < (q - best).Length()) {
            best = c;
            found = true;
        }
    }
    *out = best;
}

void WalkBoxes::RayIntersect(const Vector3& origin, const Vector3& dir, float radius, Vector3* out,
                             float height) const {
    if (mTris.IsEmpty())
        return;
    Vector3 hit;
    // The floor point of triangle i nearest the ray and its distance; false when out of the height band.
    const auto evaluate = [&](int i, Vector3& c, float& distance) {
        const Vector3& n = mNormals[mTris[i].mNormal];
        const float along = n.Dot(dir);
        // A ray parallel to the plane keeps the hit of the triangle before.
        if (along != 0.0f)
            hit = origin - dir * ((n.Dot(origin) - n.Dot(CornerPos(i, 0))) / along);
        if (!GetNearestPointInTri(i, hit, radius, &c, false))
            c = Vector3();
        if (height == kNoHeightBand) {
            distance = (c - hit).Length();
            return true;
        }
        if (std::fabs(origin.y - height - hit.y) > height)
            return false;
        const float dx = c.x - hit.x;
        const float dz = c.z - hit.z;
        distance = std::sqrt(dx * dx + dz * dz);
        return true;
    };
    // Triangle 0 seeds the answer whatever its flags.
    Vector3 answer;
    float best = 0.0f;
    if (!evaluate(0, answer, best))
        best = kFarAway;
    for (int i = 1; i < mTris.GetSize(); ++i) {
        if (HasFlag(i, kTriDisabled | kTriDegenerate))
            continue;
        Vector3 c;
        float distance = 0.0f;
        if (!evaluate(i, c, distance))
            continue;
        if (distance < kOnTheFloor) {
            *out = c;
            return;
        }
        if (distance < best) {
            answer = c;
            best = distance;
        }
    }
    *out = answer;
}

void WalkBoxes::GetEdgeCrossPoint(Vector3* out, int tri, int edge, float shrink, const Vector3& from,
                                  const Vector3& to) const {
    const Vector3& a = CornerPos(tri, edge);
    const Vector3& b = CornerPos(tri, (edge + 1) % 3);
    const Vector3 ab = b - a;
    const float s = shrink / SafeLength(ab);
    ClosestPointsOnSegments(a + ab * s, b - ab * s, from, to, *out, nullptr);
}
