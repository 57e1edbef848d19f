// BoundingBox: an axis-aligned box in its own frame, its face codes, and its tests against points,
// spheres, triangles and rays.
#pragma once
#include "foundation/Vector.h"

struct Sphere;

// One bit per face: the results of GetFace and IntersectRay and the arguments of MoveFace,
// GetFaceCenter and NextFace.
enum BoundingBoxFace : int {
    eFaceNone = 0,
    eFaceMaxY = 1, // top
    eFaceMinY = 2, // bottom
    eFaceMaxX = 4,
    eFaceMinX = 8,
    eFaceMaxZ = 16,
    eFaceMinZ = 32,
};

// mMin <= mMax per axis as long as the box is made by SetToPoint and Extend; nothing enforces it.
struct BoundingBox {
    Vector3 mMin;
    Vector3 mMax;

    BoundingBox() = default;
    constexpr BoundingBox(const Vector3& min, const Vector3& max) : mMin(min), mMax(max) {}

    // The box any point grows: minimum at the largest finite floats, maximum at their negatives.
    static constexpr BoundingBox Empty() {
        return BoundingBox(Vector3(3.4028235e38f, 3.4028235e38f, 3.4028235e38f),
                           Vector3(-3.4028235e38f, -3.4028235e38f, -3.4028235e38f));
    }
    void SetToPoint(const Vector3& p) { mMin = mMax = p; }
    // Inline: skinned bounds extend a box twice per bone and agent every frame.
    void Extend(const Vector3& p) {
        ExtendAxis(mMin.x, mMax.x, p.x);
        ExtendAxis(mMin.y, mMax.y, p.y);
        ExtendAxis(mMin.z, mMax.z, p.z);
    }
    Vector3& ClosestPoint(Vector3& out, const Vector3& p) const;
    Vector3 GetCenter() const { return (mMin + mMax) * 0.5f; }

    // The face a surface point lies on (1e-6 tolerance; z faces first, then x, then y); eFaceMinY for
    // a point on no face.
    int GetFace(const Vector3& p) const;
    // Moves one face along its axis by that axis's component of v; other codes change nothing.
    void MoveFace(int face, const Vector3& v);
    Vector3& GetFaceCenter(Vector3& out, int face) const;
    // The neighbour in the cycle top, max z, min x, min z, max x, bottom (forward) or the reverse;
    // 0 for a code that is not one face.
    static int NextFace(int face, bool forward);

    Sphere& GetBoundingSphere(Sphere& out) const;
    // Touching counts as intersecting.
    bool IntersectsSphere(const Sphere& s) const;
    // Bounds inclusive.
    bool Contains(const Vector3& p) const {
        return p.x >= mMin.x && p.x <= mMax.x && p.y >= mMin.y && p.y <= mMax.y && p.z >= mMin.z &&
               p.z <= mMax.z;
    }
    bool IntersectsTriangle(const Vector3& a, const Vector3& b, const Vector3& c) const;
    // The ray is the segment origin .. origin + 1000 direction. Returns the face it enters through
    // (GetFace of the origin when the origin is in the box: eFaceMinY inside), 0 for a miss. The hit
    // point goes to out when out is not null; a miss leaves it untouched.
    int IntersectRay(const Vector3& origin, const Vector3& direction, Vector3* out) const;
    // The segment start..end against the box (bounds inclusive): true with the fraction along it of the
    // first point in the box, 0 when start is inside and 1 when only the end is (no crossing is sought
    // then).
    bool IntersectSegment(const Vector3& start, const Vector3& end, float& fraction) const;

    // One axis of Extend: a value the difference finds not above the minimum replaces it; one the
    // difference does not find below the maximum (NaN included) replaces that. F is a float, or several
    // axes side by side as one vector of the compiler's (each lane the same comparisons as a float).
    template <class F> static void ExtendAxis(F& min, F& max, const F& v) {
        ExtendMin(min, v);
        ExtendMax(max, v);
    }
    // Its two halves, for a caller that knows which side a value can move.
    template <class F> static void ExtendMin(F& min, const F& v) { min = (min - v >= F{}) ? v : min; }
    template <class F> static void ExtendMax(F& max, const F& v) { max = (max - v >= F{}) ? max : v; }
};
