// BoundingBox: growing and clamping, face codes, and the tests against spheres, triangles and rays.
#include "foundation/BoundingBox.h"

#include "foundation/GeometryPrimitives.h"
#include "foundation/Sphere.h"

namespace {

constexpr float kFaceTolerance = 1e-6f;
// The ray of IntersectRay is a segment this many direction lengths long.
constexpr float kRayLength = 1000.0f;
// Above every valid segment parameter: the starting best of the crossing search.
constexpr float kNoCrossing = 2.0f;

// Region codes (outcodes) of a point against the box: at most one bit per axis, the lower bound tested
// first. The y bits agree with the face codes; the x and z bits are the other way round (below the
// minimum is 4 and 16).
enum Region : int {
    eRegionAboveY = 1,
    eRegionBelowY = 2,
    eRegionBelowX = 4,
    eRegionAboveX = 8,
    eRegionBelowZ = 16,
    eRegionAboveZ = 32,
};

float Get(const Vector3& v, int axis) {
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}
void Set(Vector3& v, int axis, float value) {
    (axis == 0 ? v.x : (axis == 1 ? v.y : v.z)) = value;
}

int RegionOf(const BoundingBox& box, const Vector3& p) {
    int code = 0;
    if (p.x < box.mMin.x)
        code |= eRegionBelowX;
    else if (p.x > box.mMax.x)
        code |= eRegionAboveX;
    if (p.y < box.mMin.y)
        code |= eRegionBelowY;
    else if (p.y > box.mMax.y)
        code |= eRegionAboveY;
    if (p.z < box.mMin.z)
        code |= eRegionBelowZ;
    else if (p.z > box.mMax.z)
        code |= eRegionAboveZ;
    return code;
}

// The face planes a segment can cross, in the order the searches try them.
struct FacePlane {
    int mRegion;
    int mAxis;
    bool mMax;
};
constexpr FacePlane kFacePlanes[] = {
    {eRegionBelowX, 0, false}, {eRegionAboveX, 0, true},  {eRegionBelowY, 1, false},
    {eRegionAboveY, 1, true},  {eRegionBelowZ, 2, false}, {eRegionAboveZ, 2, true},
};

// Where segment start..end crosses the plane, when that point lies on the face (bounds inclusive).
// The crossing coordinate is set to the plane exactly so that GetFace finds the face.
bool CrossFace(const BoundingBox& box, const FacePlane& f, const Vector3& start, const Vector3& end, float* t,
               Vector3* point) {
    const float plane = Get(f.mMax ? box.mMax : box.mMin, f.mAxis);
    const float s = Get(start, f.mAxis);
    *t = (plane - s) / (Get(end, f.mAxis) - s);
    *point = start + (end - start) * *t;
    Set(*point, f.mAxis, plane);
    for (int axis = 0; axis < 3; ++axis) {
        if (axis == f.mAxis)
            continue;
        const float v = Get(*point, axis);
        if (!(v >= Get(box.mMin, axis) && v <= Get(box.mMax, axis)))
            return false;
    }
    return true;
}

bool OnPlane(float coordinate, float plane) {
    return plane - kFaceTolerance <= coordinate && coordinate <= plane + kFaceTolerance;
}

} // namespace

Vector3& BoundingBox::ClosestPoint(Vector3& out, const Vector3& p) const {
    out = p;
    for (int axis = 0; axis < 3; ++axis) {
        if (Get(mMin, axis) > Get(out, axis))
            Set(out, axis, Get(mMin, axis));
        if (Get(out, axis) > Get(mMax, axis))
            Set(out, axis, Get(mMax, axis));
    }
    return out;
}

int BoundingBox::GetFace(const Vector3& p) const {
    if (OnPlane(p.z, mMax.z))
        return eFaceMaxZ;
    if (OnPlane(p.z, mMin.z))
        return eFaceMinZ;
    if (OnPlane(p.x, mMax.x))
        return eFaceMaxX;
    if (OnPlane(p.x, mMin.x))
        return eFaceMinX;
    if (OnPlane(p.y, mMax.y))
        return eFaceMaxY;
    return eFaceMinY;
}

void BoundingBox::MoveFace(int face, const Vector3& v) {
    switch (face) {
    case eFaceMaxY:
        mMax.y += v.y;
        break;
    case eFaceMinY:
        mMin.y += v.y;
        break;
    case eFaceMaxX:
        mMax.x += v.x;
        break;
    case eFaceMinX:
        mMin.x += v.x;
        break;
    case eFaceMaxZ:
        mMax.z += v.z;
        break;
    case eFaceMinZ:
        mMin.z += v.z;
        break;
    default:
        break;
    }
}

Vector3& BoundingBox::GetFaceCenter(Vector3& out, int face) const {
    out = GetCenter();
    switch (face) {
    case eFaceMaxY:
    case eFaceMinY:
        out.y = face == eFaceMaxY ? mMax.y : mMin.y;
        break;
    case eFaceMaxX:
    case eFaceMinX:
        out.x = face == eFaceMaxX ? mMax.x : mMin.x;
        break;
    case eFaceMinZ:
        out.z = mMin.z;
        break;
    default: // max z, and every other code
        out.z = mMax.z;
        break;
    }
    return out;
}

int BoundingBox::NextFace(int face, bool forward) {
    // The forward cycle; the backward one walks it the other way.
    static constexpr int kCycle[6] = {eFaceMaxY, eFaceMaxZ, eFaceMinX, eFaceMinZ, eFaceMaxX, eFaceMinY};
    for (int i = 0; i < 6; ++i)
        if (kCycle[i] == face)
            return kCycle[forward ? (i + 1) % 6 : (i + 5) % 6];
    return eFaceNone;
}

Sphere& BoundingBox::GetBoundingSphere(Sphere& out) const {
    out.mCenter = GetCenter();
    out.mRadius = (mMax - mMin).Length() * 0.5f;
    return out;
}

bool BoundingBox::IntersectsSphere(const Sphere& s) const {
    float d = 0.0f;
    for (int axis = 0; axis < 3; ++axis) {
        const float c = Get(s.mCenter, axis);
        if (c < Get(mMin, axis))
            d += (c - Get(mMin, axis)) * (c - Get(mMin, axis));
        else if (c > Get(mMax, axis))
            d += (c - Get(mMax, axis)) * (c - Get(mMax, axis));
    }
    return d <= s.mRadius * s.mRadius;
}

bool BoundingBox::IntersectsTriangle(const Vector3& a, const Vector3& b, const Vector3& c) const {
    const int ca = RegionOf(*this, a), cb = RegionOf(*this, b), cc = RegionOf(*this, c);
    if (ca & cb & cc)
        return false; // all three beyond the same face
    if (ca == 0 || cb == 0 || cc == 0)
        return true; // a vertex inside or on the box
    const struct {
        const Vector3* start;
        const Vector3* end;
        int crossed;
    } edges[3] = {{&a, &b, ca ^ cb}, {&b, &c, cb ^ cc}, {&c, &a, cc ^ ca}};
    for (const auto& e : edges) {
        for (const FacePlane& f : kFacePlanes) {
            float t;
            Vector3 point;
            if ((e.crossed & f.mRegion) && CrossFace(*this, f, *e.start, *e.end, &t, &point))
                return true;
        }
    }
    // No edge meets the box: the triangle may still cut through it; try the four body diagonals.
    const Vector3 n = (b - a).Cross(c - a).Normalize();
    const float d = -n.Dot(a);
    const Vector3 diagonals[4][2] = {
        {mMin, mMax},
        {{mMin.x, mMin.y, mMax.z}, {mMax.x, mMax.y, mMin.z}},
        {{mMin.x, mMax.y, mMin.z}, {mMax.x, mMin.y, mMax.z}},
        {{mMin.x, mMax.y, mMax.z}, {mMax.x, mMin.y, mMin.z}},
    };
    for (const auto& diagonal : diagonals) {
        const float s0 = n.Dot(diagonal[0]) + d;
        const float s1 = n.Dot(diagonal[1]) + d;
        if ((s0 >= 0.0f) != (s1 >= 0.0f)) {
            const Vector3 crossing = diagonal[0] + (diagonal[1] - diagonal[0]) * (s0 / (s0 - s1));
            if (PointInTriangle(crossing, a, b, c))
                return true;
        }
    }
    return false;
}

int BoundingBox::IntersectRay(const Vector3& origin, const Vector3& direction, Vector3* out) const {
    const Vector3 end = origin + direction * kRayLength;
    const int co = RegionOf(*this, origin), ce = RegionOf(*this, end);
    Vector3 hit = origin;
    if (co != 0) {
        // Entering from outside, whether the end lies outside or inside the box: the nearest crossing
        // on the box's surface is the entry point.
        if (co & ce)
            return eFaceNone;
        float best = kNoCrossing;
        for (const FacePlane& f : kFacePlanes) {
            float t;
            Vector3 point;
            if (((co ^ ce) & f.mRegion) && CrossFace(*this, f, origin, end, &t, &point) && t < best) {
                best = t;
                hit = point;
            }
        }
        if (best == kNoCrossing)
            return eFaceNone;
    }
    if (out)
        *out = hit;
    return GetFace(hit);
}

bool BoundingBox::IntersectSegment(const Vector3& start, const Vector3& end, float& fraction) const {
    const int cs = RegionOf(*this, start);
    if (cs == 0) {
        fraction = 0.0f;
        return true;
    }
    const int ce = RegionOf(*this, end);
    if (ce == 0) {
        fraction = 1.0f;
        return true;
    }
    if (cs & ce)
        return false;
    float best = kNoCrossing;
    for (const FacePlane& f : kFacePlanes) {
        float t;
        Vector3 point;
        if (((cs ^ ce) & f.mRegion) && CrossFace(*this, f, start, end, &t, &point) && t < best)
            best = t;
    }
    if (best == kNoCrossing)
        return false;
    fraction = best;
    return true;
}
