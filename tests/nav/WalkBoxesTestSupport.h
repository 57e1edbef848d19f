// Test helpers: walk boxes made from vertices and triangles, derived as a load leaves them, and the
// floors the tests walk on.
#pragma once
#include <array>
#include <vector>

#include "foundation/Vector.h"
#include "scene/nav/WalkBoxes.h"

namespace cvtest {

using TriCorners = std::array<int, 3>;

// The vertices and triangles as given (no vertex merged), then the derivation.
inline WalkBoxes MakeWalkBoxes(const std::vector<Vector3>& verts, const std::vector<TriCorners>& tris) {
    WalkBoxes w;
    for (const Vector3& v : verts)
        w.AddVert(v.x, v.y, v.z, true);
    for (const TriCorners& corners : tris) {
        WalkBoxes::Tri& tri = w.mTris.PushBackDefault();
        for (int i = 0; i < 3; ++i)
            tri.mVerts[i] = corners[size_t(i)];
    }
    w.BuildAdjacency();
    return w;
}

// The unit square of the ground (x and z from 0 to 1) split along its diagonal from v0 (0, 0, 0) to v2
// (1, 0, 1): triangle 0 (v0, v1, v2) below the diagonal (x > z), triangle 1 (v0, v2, v3) above it.
inline WalkBoxes MakeSquare() {
    return MakeWalkBoxes({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {{0, 1, 2}, {0, 2, 3}});
}

// A strip of `count` triangles along +x, one unit wide in z: bottom vertex k at (k, 0, 0) is vertex 2k,
// top vertex k at (k, 0, 1) is vertex 2k + 1; triangle 2k is (bottom k, top k, bottom k + 1) and 2k + 1
// is (bottom k + 1, top k, top k + 1). Each triangle shares its edges with the one before and after.
inline WalkBoxes MakeStrip(int count) {
    std::vector<Vector3> verts;
    std::vector<TriCorners> tris;
    const int columns = count / 2 + 2;
    for (int k = 0; k < columns; ++k) {
        verts.push_back(Vector3(float(k), 0.0f, 0.0f));
        verts.push_back(Vector3(float(k), 0.0f, 1.0f));
    }
    for (int t = 0; t < count; ++t) {
        const int k = t / 2;
        if (t % 2 == 0)
            tris.push_back({2 * k, 2 * k + 1, 2 * k + 2});
        else
            tris.push_back({2 * k + 2, 2 * k + 1, 2 * k + 3});
    }
    return MakeWalkBoxes(verts, tris);
}

} // namespace cvtest
