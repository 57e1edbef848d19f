// The walk boxes' derivation: face normals and the degenerate bit, edge directions, adjacency across
// shared edges, the per-corner insets for a walker's radius and the border-corner pass that moves the
// corners at the border of the walkable area onto the meeting point of the inset border edges.
#include "scene/nav/WalkBoxes.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/GeometryPrimitives.h"
#include "scene/nav/NavMath.h"
#include "scene/nav/NearPointIndex.h"

namespace {

// A triangle whose corners 1 and 2 lie this nearly in one direction from corner 0 is degenerate.
constexpr float kDegenerateDot = 0.99999f;
// The border-corner pass measures the inset border edges at this radius and scales the result back to a
// radius of 1.
constexpr float kBorderProbeRadius = 0.01f;
constexpr float kBorderProbeScale = 100.0f;
// Lengths of the lines the border-corner pass intersects: long enough to reach any meeting point.
constexpr float kBorderLineStretch = 1000.0f;
constexpr float kBorderRayLength = 10000.0f;
constexpr float kBorderNearSquared = 0.001f;

// The two unit edges leaving corner i of the triangle (towards corners i + 1 and i + 2) and their dot
// product, clamped to [-1, 1] so that rounding never takes acos out of its domain.
struct Corner {
    Vector3 a;
    Vector3 b;
    float dot;
};
Corner CornerAt(const Vector3 p[3], int i) {
    Corner c;
    c.a = (p[(i + 1) % 3] - p[i]).Normalized();
    c.b = (p[(i + 2) % 3] - p[i]).Normalized();
    c.dot = std::clamp(c.a.Dot(c.b), -1.0f, 1.0f);
    return c;
}
// A corner with two edges in one direction, or with an edge of no length: the triangle has no area and
// the corner's inset would lie infinitely far.
bool IsFlatCorner(const Corner& c) {
    return c.dot >= 1.0f || c.a.LengthSquared() == 0.0f || c.b.LengthSquared() == 0.0f;
}

struct EdgeRef {
    int mTri;
    int mEdge;
};

// The border edges (not shared) that touch each vertex, in the order of a scan of every triangle's edges.
std::vector<std::vector<EdgeRef>> BorderEdgesByVertex(const WalkBoxes& w) {
    std::vector<std::vector<EdgeRef>> byVertex(size_t(std::max(w.mVerts.GetSize(), 0)));
    for (int t = 0; t < w.mTris.GetSize(); ++t)
        for (int e = 0; e < 3; ++e) {
            const WalkBoxes::Edge& edge = w.mTris[t].mEdgeInfo[e];
            if (edge.mEdgeFlags & WalkBoxes::kEdgeShared)
                continue;
            byVertex[size_t(edge.mV1)].push_back({t, e});
            if (edge.mV2 != edge.mV1)
                byVertex[size_t(edge.mV2)].push_back({t, e});
        }
    return byVertex;
}

// A border edge at the corner's vertex with its inset end points: near at that vertex, far at the other.
struct BorderEdge {
    EdgeRef mRef;
    Vector3 mNear;
    Vector3 mFar;
};

BorderEdge MakeBorderEdge(const WalkBoxes& w, const EdgeRef& ref, int vertex, float radius) {
    const WalkBoxes::Edge& edge = w.mTris[ref.mTri].mEdgeInfo[ref.mEdge];
    const int start = ref.mEdge;
    const int end = (ref.mEdge + 1) % 3;
    const bool startsAtVertex = edge.mV1 == vertex;
    return {ref, w.GetInsetCorner(ref.mTri, startsAtVertex ? start : end, radius),
            w.GetInsetCorner(ref.mTri, startsAtVertex ? end : start, radius)};
}

// Directions within about 1e-6 radians of one line (either way).
constexpr float kParallelSineSquared = 1e-12f;
bool AreParallel(const Vector3& a, const Vector3& b) {
    return a.Normalized().Cross(b.Normalized()).LengthSquared() < kParallelSineSquared;
}

Vector3 ClosestOnFirst(const Vector3& p0, const Vector3& p1, const Vector3& q0, const Vector3& q1) {
    Vector3 onP;
    ClosestPointsOnSegments(p0, p1, q0, q1, onP, nullptr);
    return onP;
}

// The two border edges at the vertex of corner `corner` of triangle `tri`, reached over its edge `edge`
// (atEdgeEnd: the vertex is the edge's end), in the order the corner's new position is computed from.
bool FindBorderCorner(const WalkBoxes& w, const std::vector<std::vector<EdgeRef>>& border, int tri, int edge,
                      bool atEdgeEnd, float radius, BorderEdge& e1, BorderEdge& e2) {
    const WalkBoxes::Tri& t = w.mTris[tri];
    if (!(t.mEdgeInfo[edge].mEdgeFlags & WalkBoxes::kEdgeShared))
        return false;
    const int corner = atEdgeEnd ? (edge + 1) % 3 : edge;
    const int vertex = t.mVerts[corner];
    const std::vector<EdgeRef>& touching = border[size_t(vertex)];
    if (touching.size() < 2)
        return false;
    // After the first, the next edge of the same triangle and the first edge of each later triangle
    // replace the second; the last replacement stands.
    const EdgeRef first = touching[0];
    const EdgeRef* second = nullptr;
    int lastTri = first.mTri;
    bool sameTriTaken = false;
    for (size_t i = 1; i < touching.size(); ++i) {
        const EdgeRef& ref = touching[i];
        if (ref.mTri == first.mTri) {
            if (!sameTriTaken)
                second = &ref;
            sameTriTaken = true;
        } else if (ref.mTri != lastTri) {
            second = &ref;
            lastTri = ref.mTri;
        }
    }
    if (!second)
        return false;
    e1 = MakeBorderEdge(w, first, vertex, radius);
    e2 = MakeBorderEdge(w, *second, vertex, radius);

    bool swap;
    if (e2.mRef.mTri == tri) {
        swap = true;
    } else if (e1.mRef.mTri == tri) {
        swap = false;
    } else {
        const Vector3& v = w.mVerts[vertex].mPos;
        // T's other edge at the vertex leads to its third corner in both variants.
        const int otherCorner = (edge + 2) % 3;
        const Vector3 alongEdge =
            (w.mVerts[t.mVerts[atEdgeEnd ? edge : (edge + 1) % 3]].mPos - v).Normalized() * kBorderRayLength;
        const Vector3 alongOther = (w.mVerts[t.mVerts[otherCorner]].mPos - v).Normalized() * kBorderRayLength;
        const Vector3 lineEnd = e1.mFar + (e1.mNear - e1.mFar).Normalized() * kBorderRayLength;
        const Vector3 qa = ClosestOnFirst(v, v + alongEdge, e1.mFar, lineEnd);
        const Vector3 qb = ClosestOnFirst(v, v + alongOther, e1.mFar, lineEnd);
        const float qaNear = (qa - v).LengthSquared();
        const float qbNear = (qb - v).LengthSquared();
        bool keep;
        if (!atEdgeEnd)
            keep = qaNear < kBorderNearSquared ||
                   (qbNear > kBorderNearSquared && (e1.mFar - qb).Length() < (e1.mFar - qa).Length());
        else
            keep = qaNear >= kBorderNearSquared && qbNear > kBorderNearSquared &&
                   (e1.mNear - qb).Length() < (e1.mNear - qa).Length();
        swap = !keep;
    }
    if (swap)
        std::swap(e1, e2);
    return true;
}

} // namespace

void WalkBoxes::BuildAdjacency() {
    const int count = mTris.GetSize();
    const size_t triCount = size_t(std::max(count, 0));
    mNormals.Clear();
    // The pool entry AddNormal would give, found through an index of the pool: a search of the whole
    // pool for each of the four or more vectors a triangle adds made a large file's derivation take
    // minutes.
    NearPointIndex normals(kNormalMatchSquared);
    const auto addNormal = [&](const Vector3& v) {
        const int found = normals.FindFirst(v, [&](int i) -> const Vector3& { return mNormals[i]; });
        if (found >= 0)
            return found;
        mNormals.PushBack(v);
        const int added = mNormals.GetSize() - 1;
        normals.Add(v, added);
        return added;
    };

    // Normals, the degenerate bit and the edge directions.
    for (int t = 0; t < count; ++t) {
        Tri& tri = mTris[t];
        const Vector3 p[3] = {CornerPos(t, 0), CornerPos(t, 1), CornerPos(t, 2)};
        const Vector3 e1 = (p[1] - p[0]).Normalized();
        const Vector3 e2 = (p[2] - p[0]).Normalized();
        const Vector3 n = e1.Cross(e2).Normalized();
        tri.mNormal = addNormal(n);
        bool degenerate = e1.Dot(e2) >= kDegenerateDot;
        for (int i = 0; i < 3; ++i)
            degenerate = degenerate || IsFlatCorner(CornerAt(p, i));
        tri.mFlags.mFlags =
            degenerate ? (tri.mFlags.mFlags | kTriDegenerate) : (tri.mFlags.mFlags & ~kTriDegenerate);
        for (int i = 0; i < 3; ++i) {
            const Vector3 dir = (p[(i + 1) % 3] - p[i]).Normalized();
            tri.mEdgeInfo[i].mEdgeDir = addNormal(dir);
        }
    }

    // Adjacency by vertex indices, in either direction. Where several triangles share an edge, the one a
    // scan of every other triangle meets last (the highest index, then its highest edge) stands: the
    // edges sorted by their vertices, then by triangle and edge, give it as the last of its run.
    struct KeyedEdge {
        uint64_t mKey;
        int mTri;
        int mEdge;
    };
    std::vector<KeyedEdge> edges;
    edges.reserve(triCount * 3);
    const auto keyOf = [](int32_t a, int32_t b) {
        const uint32_t lo = uint32_t(std::min(a, b));
        const uint32_t hi = uint32_t(std::max(a, b));
        return (uint64_t(hi) << 32) | lo;
    };
    for (int t = 0; t < count; ++t)
        for (int e = 0; e < 3; ++e)
            edges.push_back({keyOf(mTris[t].mVerts[e], mTris[t].mVerts[(e + 1) % 3]), t, e});
    std::sort(edges.begin(), edges.end(), [](const KeyedEdge& x, const KeyedEdge& y) {
        return x.mKey != y.mKey ? x.mKey < y.mKey : (x.mTri != y.mTri ? x.mTri < y.mTri : x.mEdge < y.mEdge);
    });
    for (size_t begin = 0; begin < edges.size();) {
        size_t end = begin + 1;
        while (end < edges.size() && edges[end].mKey == edges[begin].mKey)
            ++end;
        for (size_t i = begin; i < end; ++i) {
            Edge& edge = mTris[edges[i].mTri].mEdgeInfo[edges[i].mEdge];
            edge.mEdgeFlags &= ~kEdgeShared;
            edge.mEdgeDest = -1;
            for (size_t j = end; j-- > begin;) {
                if (edges[j].mTri == edges[i].mTri)
                    continue;
                edge.mEdgeFlags |= kEdgeShared;
                edge.mEdgeDest = edges[j].mTri;
                edge.mEdgeDestEdge = edges[j].mEdge;
                break;
            }
        }
        begin = end;
    }

    // Corner insets: along the corner's bisector, at the distance that keeps a walker of radius 1 clear of
    // both edges. A flat corner (its triangle is degenerate) stays at its vertex.
    for (int t = 0; t < count; ++t) {
        Tri& tri = mTris[t];
        const Vector3 p[3] = {CornerPos(t, 0), CornerPos(t, 1), CornerPos(t, 2)};
        for (int i = 0; i < 3; ++i) {
            tri.mEdgeInfo[i].mV1 = tri.mVerts[i];
            tri.mEdgeInfo[i].mV2 = tri.mVerts[(i + 1) % 3];
            const Corner c = CornerAt(p, i);
            const Vector3 bisector = (c.a + c.b).Normalized();
            tri.mVertOffsets[i] = addNormal(bisector);
            tri.mVertScales[i] = IsFlatCorner(c) ? 0.0f : 1.0f / std::sin(std::acos(c.dot) * 0.5f);
        }
    }

    // Border corners: every search reads the insets above, and the results are written back at the end.
    const std::vector<std::vector<EdgeRef>> border = BorderEdgesByVertex(*this);
    std::vector<SArray<int32_t, 3>> offsets(triCount);
    std::vector<SArray<float, 3>> scales(triCount);
    for (int t = 0; t < count; ++t) {
        offsets[size_t(t)] = mTris[t].mVertOffsets;
        scales[size_t(t)] = mTris[t].mVertScales;
    }
    for (int t = 0; t < count; ++t) {
        for (int c = 0; c < 3; ++c) {
            for (const bool atEdgeEnd : {false, true}) {
                BorderEdge e1;
                BorderEdge e2;
                if (!FindBorderCorner(*this, border, t, c, atEdgeEnd, kBorderProbeRadius, e1, e2))
                    continue;
                const int corner = atEdgeEnd ? (c + 1) % 3 : c;
                const Vector3& v = CornerPos(t, corner);
                const Vector3 line1 = e1.mFar + (e1.mNear - e1.mFar) * kBorderLineStretch;
                const Vector3 line2 = e2.mFar + (e2.mNear - e2.mFar) * kBorderLineStretch;
                // Border edges in one line (a vertex on a straight stretch of border) never meet: their
                // closest points would fall back to a far segment end and fling the corner along the
                // border. The corner goes to the moved-in border line beside its vertex instead.
                Vector3 x;
                if (AreParallel(e1.mNear - e1.mFar, e2.mNear - e2.mFar))
                    ClosestPointOnSegment(x, e1.mFar, line1, v);
                else
                    x = ClosestOnFirst(e1.mFar, line1, e2.mFar, line2);
                const Vector3 d = x - v;
                const float len = SafeLength(d);
                const Vector3 dir = d / len;
                offsets[size_t(t)][corner] = addNormal(dir);
                scales[size_t(t)][corner] = len * kBorderProbeScale;
            }
        }
    }
    for (int t = 0; t < count; ++t) {
        mTris[t].mVertOffsets = offsets[size_t(t)];
        mTris[t].mVertScales = scales[size_t(t)];
        mTris[t].mMaxRadius = kDerivedMaxRadius;
    }
}
