// WalkBoxes: the ".wbox" resource, the walkable floor of a scene as a triangle mesh, with the data derived
// from it after every load (normals, edge directions, adjacency, corner insets) and the geometric queries
// and the path search that path movement and scripts ask of it.
#pragma once
#include <cstdint>

#include "foundation/DCArray.h"
#include "foundation/SArray.h"
#include "foundation/String.h"
#include "foundation/Vector.h"
#include "object/MetaClassGetter.h"
#include "object/MetaCoreTypes.h"

class MetaStream;
class PathList;
struct BoundingBox;
struct Transform;

// The console channel of the walk boxes' reports.
inline constexpr const char* kNavigationChannel = "Navigation";

class WalkBoxes {
public:
    static constexpr const char* kExtension = "wbox";

    // Triangle flags.
    static constexpr uint32_t kTriVisited = 0x10;    // transient mark of the path search
    static constexpr uint32_t kTriDisabled = 0x20;   // not walkable
    static constexpr uint32_t kTriDegenerate = 0x40; // set and cleared by the derivation
    // Edge flag: the edge is shared with another triangle.
    static constexpr uint32_t kEdgeShared = 0x2;
    // What the derivation writes into every triangle's mMaxRadius (no query reads it).
    static constexpr float kDerivedMaxRadius = 100000.0f;
    // Vectors closer than 0.001 share one pool entry (the square formed in single precision).
    static constexpr float kNormalMatchSquared = 0.001f * 0.001f;
    // Positions closer than 1e-6 are one vertex.
    static constexpr float kVertMatchSquared = 1e-12f;

    struct Edge {
        uint32_t mEdgeFlags = 0; // runtime only, never stored
        int32_t mV1 = 0;         // vertex of the edge's start (corner i)
        int32_t mV2 = 0;         // vertex of its end (corner i + 1)
        int32_t mEdgeDest = 0;   // the triangle across the edge, -1 when not shared
        int32_t mEdgeDestEdge = 0;
        int32_t mEdgeDir = 0; // index in mNormals of the unit direction mV1 -> mV2
        float mMaxRadius = 0.0f;
    };

    struct Tri {
        Flags mFlags;
        int32_t mNormal = -1;
        int32_t mQuadBuddy = -1;
        float mMaxRadius = 0.0f;
        SArray<int32_t, 3> mVerts;
        // Edge i runs from corner i to corner (i + 1) mod 3.
        SArray<Edge, 3> mEdgeInfo;
        // Per corner: the index in mNormals of the inset direction, and the inset distance per unit of
        // walker radius.
        SArray<int32_t, 3> mVertOffsets;
        SArray<float, 3> mVertScales;
    };

    struct Vert {
        Flags mFlags;
        Vector3 mPos;
    };

    struct Quad {
        SArray<int32_t, 4> mVerts;
    };

    // The index of the first normal within 0.001 of (x, y, z), else of the vector appended.
    int AddNormal(float x, float y, float z);
    // Unless duplicates are allowed, the first vertex within 1e-6 of the position; else a new vertex.
    int AddVert(float x, float y, float z, bool allowDuplicate);
    // A new enabled triangle over the vertices of the three positions (AddVert), then the derivation.
    int AddTri(const Vector3& p0, const Vector3& p1, const Vector3& p2, bool allowDuplicate);

    // Rebuilds everything derived from the positions and the triangles' vertex indices: normals, the
    // degenerate bit, edge directions, adjacency, corner insets (with the border-corner pass) and
    // mMaxRadius. The indices must lie within the vertices (CheckIndices).
    void BuildAdjacency();
    // Every triangle, quad and stored edge names existing vertices; else one console error naming the
    // stream's file (`what` names the resource), and false.
    bool CheckIndices(const char* what) const;
    // The quads turned into triangles (a, b, c) and (d, c, b) over their own vertices, after the
    // triangles held, then emptied; the derivation is left to the caller.
    void ConvertQuads();

    // The point of triangle `tri`'s inset triangle (walker radius `radius`) nearest to pos projected onto
    // its plane. False for a degenerate triangle (out unchanged). With projectOnly, out is the projection
    // and the answer whether it lies inside.
    bool GetNearestPointInTri(int tri, const Vector3& pos, float radius, Vector3* out,
                              bool projectOnly) const;
    // The triangle, disabled ones included, whose plane lies nearest among those containing pos's
    // projection; -1 when none.
    int FindNearestTri(const Vector3& pos) const;
    // FindNearestTri, except that a point as near an enabled triangle as the disabled one found (on their
    // shared edge) gives the enabled one: where walks end and start, and what is valid to stand on.
    int FindStandingTri(const Vector3& pos) const;
    // The floor point for pos: height -1 drops it vertically onto the enabled triangles; any other height
    // casts a ray down from that height above pos (RayIntersect with its band). No triangles: out unchanged.
    void GetPosOnWalkBoxes(const Vector3& pos, float radius, Vector3* out, float height) const;
    // The floor point nearest the ray from origin along dir; height -1 means no height band.
    void RayIntersect(const Vector3& origin, const Vector3& dir, float radius, Vector3* out,
                      float height) const;
    // Where the path from `from` to `to` best crosses edge `edge` of `tri`, with the edge's ends pulled in
    // by `shrink`.
    void GetEdgeCrossPoint(Vector3* out, int tri, int edge, float shrink, const Vector3& from,
                           const Vector3& to) const;
    void EnableAll();
    // Every triangle that touches the box (given in the space of `frame`) is enabled or disabled.
    void EnableAreaInBox(const BoundingBox& box, const Transform& frame, bool enable);

    // A route from start to end over the enabled triangles into `path` (WalkBoxesPath.cpp). True when the
    // path holds one; with allowPartial an unreachable end gives a route to the nearest reachable point.
    bool FindPath(const Vector3& start, const Vector3& end, float radius, PathList* path, bool allowPartial);

    // Corner `corner` of triangle `tri` pulled in for a walker of radius `radius`.
    Vector3 GetInsetCorner(int tri, int corner, float radius) const;
    int GetTriCount() const { return mTris.GetSize(); }
    bool HasFlag(int tri, uint32_t flag) const { return (mTris[tri].mFlags.mFlags & flag) != 0; }

    String mName;
    DCArray<Tri> mTris;
    DCArray<Vert> mVerts;
    DCArray<Vector3> mNormals;
    DCArray<Quad> mQuads;

private:
    // FindPath with the end's triangle given (knownEndTri >= 0) instead of looked up from the end point.
    bool FindPathInto(const Vector3& start, const Vector3& end, int knownEndTri, float radius, PathList* path,
                      bool allowPartial);
    // A triangle appended without the derivation.
    int AppendTri(const Vector3& p0, const Vector3& p1, const Vector3& p2, bool allowDuplicate);
    const Vector3& CornerPos(int tri, int corner) const { return mVerts[mTris[tri].mVerts[corner]].mPos; }
};

template <> MetaClassDescription* GetMetaClassDescription<WalkBoxes::Edge>();
template <> MetaClassDescription* GetMetaClassDescription<WalkBoxes::Tri>();
template <> MetaClassDescription* GetMetaClassDescription<WalkBoxes::Vert>();
template <> MetaClassDescription* GetMetaClassDescription<WalkBoxes::Quad>();
// "mName", "mTris", "mVerts", "mNormals", "mQuads"; operations 20 (the members, then the quads turned
// into triangles and the derivation; reading refuses indices past the vertices) and 22.
template <> MetaClassDescription* GetMetaClassDescription<WalkBoxes>();
