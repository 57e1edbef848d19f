// The walk boxes' pools of normals and vertices, triangles added by position, quads turned into
// triangles, the check of a loaded resource's vertex indices, and enabling triangles.
#include "scene/nav/WalkBoxes.h"

#include "foundation/BoundingBox.h"
#include "foundation/Console.h"
#include "foundation/Transform.h"
#include "scene/nav/NearPointIndex.h"

namespace {

bool IsVertex(int32_t index, int count) {
    return index >= 0 && index < count;
}

} // namespace

int WalkBoxes::AddNormal(float x, float y, float z) {
    const Vector3 v(x, y, z);
    for (int i = 0; i < mNormals.GetSize(); ++i)
        if ((mNormals[i] - v).LengthSquared() < kNormalMatchSquared)
            return i;
    mNormals.PushBack(v);
    return mNormals.GetSize() - 1;
}

int WalkBoxes::AddVert(float x, float y, float z, bool allowDuplicate) {
    const Vector3 p(x, y, z);
    if (!allowDuplicate)
        for (int i = 0; i < mVerts.GetSize(); ++i)
            if ((mVerts[i].mPos - p).LengthSquared() < kVertMatchSquared)
                return i;
    Vert& vert = mVerts.PushBackDefault();
    vert.mPos = p;
    return mVerts.GetSize() - 1;
}

int WalkBoxes::AppendTri(const Vector3& p0, const Vector3& p1, const Vector3& p2, bool allowDuplicate) {
    Tri tri;
    tri.mVerts[0] = AddVert(p0.x, p0.y, p0.z, allowDuplicate);
    tri.mVerts[1] = AddVert(p1.x, p1.y, p1.z, allowDuplicate);
    tri.mVerts[2] = AddVert(p2.x, p2.y, p2.z, allowDuplicate);
    mTris.PushBack(tri);
    return mTris.GetSize() - 1;
}

int WalkBoxes::AddTri(const Vector3& p0, const Vector3& p1, const Vector3& p2, bool allowDuplicate) {
    const int index = AppendTri(p0, p1, p2, allowDuplicate);
    BuildAdjacency();
    return index;
}

// The derivation starts from scratch, so one run after the last quad gives what a run after each added
// triangle would, without the cost of one derivation per triangle. Each corner takes the vertex AddVert
// would give it (the first one at its position, else a new one), found through an index of the
// vertices: a search of every vertex for each corner made loading a large file take minutes.
void WalkBoxes::ConvertQuads() {
    if (mQuads.GetSize() == 0)
        return;
    NearPointIndex index(kVertMatchSquared);
    for (int i = 0; i < mVerts.GetSize(); ++i)
        index.Add(mVerts[i].mPos, i);
    const auto vertexAt = [&](const Vector3& p) {
        const int found = index.FindFirst(p, [&](int i) -> const Vector3& { return mVerts[i].mPos; });
        if (found >= 0)
            return found;
        const int added = AddVert(p.x, p.y, p.z, true);
        index.Add(p, added);
        return added;
    };
    const auto appendTri = [&](const Vector3& p0, const Vector3& p1, const Vector3& p2) {
        Tri tri;
        tri.mVerts[0] = vertexAt(p0);
        tri.mVerts[1] = vertexAt(p1);
        tri.mVerts[2] = vertexAt(p2);
        mTris.PushBack(tri);
    };
    for (const Quad& quad : mQuads) {
        const Vector3 a = mVerts[quad.mVerts[0]].mPos;
        const Vector3 b = mVerts[quad.mVerts[1]].mPos;
        const Vector3 c = mVerts[quad.mVerts[2]].mPos;
        const Vector3 d = mVerts[quad.mVerts[3]].mPos;
        appendTri(a, b, c);
        appendTri(d, c, b);
    }
    mQuads.Clear();
}

bool WalkBoxes::CheckIndices(const char* what) const {
    const int verts = mVerts.GetSize();
    const auto refuse = [&](const char* kind, int index, int32_t vertex) {
        ConsoleLine(eConsoleError, kNavigationChannel)
            << "walk boxes " << what << ": " << kind << " " << index << " names the vertex " << vertex
            << " of " << verts;
        return false;
    };
    for (int t = 0; t < mTris.GetSize(); ++t) {
        const Tri& tri = mTris[t];
        for (int i = 0; i < 3; ++i) {
            if (!IsVertex(tri.mVerts[i], verts))
                return refuse("triangle", t, tri.mVerts[i]);
            const Edge& edge = tri.mEdgeInfo[i];
            if (!IsVertex(edge.mV1, verts))
                return refuse("an edge of triangle", t, edge.mV1);
            if (!IsVertex(edge.mV2, verts))
                return refuse("an edge of triangle", t, edge.mV2);
        }
    }
    for (int q = 0; q < mQuads.GetSize(); ++q)
        for (const int32_t vertex : mQuads[q].mVerts)
            if (!IsVertex(vertex, verts))
                return refuse("quad", q, vertex);
    return true;
}

Vector3 WalkBoxes::GetInsetCorner(int tri, int corner, float radius) const {
    const Tri& t = mTris[tri];
    return CornerPos(tri, corner) + mNormals[t.mVertOffsets[corner]] * (t.mVertScales[corner] * radius);
}

void WalkBoxes::EnableAll() {
    for (Tri& tri : mTris)
        tri.mFlags.mFlags &= ~kTriDisabled;
}

void WalkBoxes::EnableAreaInBox(const BoundingBox& box, const Transform& frame, bool enable) {
    for (int t = 0; t < mTris.GetSize(); ++t) {
        const Vector3 a = frame.ToLocal(CornerPos(t, 0));
        const Vector3 b = frame.ToLocal(CornerPos(t, 1));
        const Vector3 c = frame.ToLocal(CornerPos(t, 2));
        if (!box.IntersectsTriangle(a, b, c))
            continue;
        uint32_t& flags = mTris[t].mFlags.mFlags;
        flags = enable ? (flags & ~kTriDisabled) : (flags | kTriDisabled);
    }
}
