// The predictions that compressed normals and tangents are coded against: averaged face normals and
// texture-space tangents, per vertex, from the mesh's own triangles.
#include "foundation/ScalarMath.h"
#include "render/D3DMesh.h"

#include <cmath>
#include <cstring>

namespace {

// Below this squared length a vector is left as it is instead of normalised.
constexpr float kMinSquaredLength = 1e-20f;

// The stride counts bytes although base is a float pointer: stride 12 and i 2 read bytes 24 to 35.
// Copying with memcpy lets a vector sit at any byte offset, without float alignment. Nothing here
// checks i; callers validate it first.
Vector3 LoadVector(const float* base, uint32_t stride, int32_t i) {
    float v[3];
    std::memcpy(v, reinterpret_cast<const uint8_t*>(base) + size_t(i) * stride, sizeof v);
    return Vector3(v[0], v[1], v[2]);
}

void LoadPair(const float* base, uint32_t stride, int32_t i, float& u, float& v) {
    float p[2];
    std::memcpy(p, reinterpret_cast<const uint8_t*>(base) + size_t(i) * stride, sizeof p);
    u = p[0];
    v = p[1];
}

// A zero vector would otherwise give an infinite factor and NaN components, so the early return
// hands it back unchanged. For (0, 0, 2) the square is 4, the factor 0.5 and the result (0, 0, 1).
Vector3 NormalizedIfLong(const Vector3& v) {
    const float squared = v.Dot(v);
    if (squared < kMinSquaredLength)
        return v;
    const float inv = 1.0f / std::sqrt(squared);
    return Vector3(v.x * inv, v.y * inv, v.z * inv);
}

// Every triangle of every set lies inside the indices and names vertices that exist.
bool CheckTriangles(const DCArray<D3DMesh::TriangleSet>& sets, const uint32_t* indices, int32_t numIndices,
                    int32_t numVerts) {
    for (const D3DMesh::TriangleSet& set : sets) {
        // Widened to 64 bits because three times the count can pass the 32-bit range:
        // 1,000,000,000 primitives end at 3,000,000,000.
        const int64_t end = int64_t(set.mStartIndex) + 3 * int64_t(set.mNumPrimitives);
        // The sign tests are needed beside the end test: start -3 with one primitive ends at 0 and
        // would pass it.
        if (set.mStartIndex < 0 || set.mNumPrimitives < 0 || end > numIndices)
            return false;
        for (int64_t i = set.mStartIndex; i < end; ++i)
            if (indices[i] >= uint32_t(numVerts))
                return false;
    }
    return true;
}

// Run this only after CheckTriangles has passed, since it reads the indices unchecked. A triangle
// covered by two sets is visited twice and so weighs twice in the sums.
template <class F>
void ForEachTriangle(const DCArray<D3DMesh::TriangleSet>& sets, const uint32_t* indices, F&& f) {
    for (const D3DMesh::TriangleSet& set : sets)
        for (int32_t t = 0; t < set.mNumPrimitives; ++t) {
            const uint32_t* const tri = indices + set.mStartIndex + 3 * t;
            f(tri[0], tri[1], tri[2]);
        }
}

// The caller must already have sized predictions to two floats a vertex; vertex 3 fills elements 6
// and 7.
void StoreAngles(std::vector<float>& predictions, int32_t v, const Vector3& d) {
    Vector2 angles;
    DirectionToAngles(angles, d);
    predictions[size_t(v) * 2] = angles.x;
    predictions[size_t(v) * 2 + 1] = angles.y;
}

} // namespace

// Sums unit face normals at their corners, then stores the angles of each vertex's mean. Reading
// and writing compressed streams both build these values, so changed arithmetic here would no
// longer match data already coded. On failure predictions is left empty.
bool D3DMesh::PredictNormals(const float* positions, uint32_t positionStride, const uint32_t* indices,
                             int32_t numIndices, int32_t numVerts, std::vector<float>& predictions) const {
    predictions.clear();
    // The order matters: the count's sign and the pointers are tested before CheckTriangles casts
    // the count and reads the indices.
    if (numVerts < 0 || (numVerts > 0 && !positions) || (numIndices > 0 && !indices) ||
        !CheckTriangles(mTriangleSets, indices, numIndices, numVerts))
        return false;
    std::vector<Vector3> sums(size_t(numVerts), Vector3(0.0f, 0.0f, 0.0f));
    std::vector<int32_t> counts(size_t(numVerts), 0);
    ForEachTriangle(mTriangleSets, indices, [&](uint32_t a, uint32_t b, uint32_t c) {
        const Vector3 p0 = LoadVector(positions, positionStride, a);
        const Vector3 p1 = LoadVector(positions, positionStride, b);
        const Vector3 p2 = LoadVector(positions, positionStride, c);
        // Normalising here makes each face count equally whatever its area. Corners (0,0,0),
        // (1,0,0), (0,1,0) give (0,0,1); reversed winding flips the sign.
        const Vector3 face = NormalizedIfLong((p0 - p1).Cross(p0 - p2));
        for (const uint32_t corner : {a, b, c}) {
            sums[corner] = sums[corner] + face;
            ++counts[corner];
        }
    });
    predictions.assign(size_t(numVerts) * 2, 0.0f);
    for (int32_t v = 0; v < numVerts; ++v) {
        // The count, not the sum, tells a vertex without faces from one whose face normals cancel
        // out.
        if (counts[v] > 0) {
            const float inv = 1.0f / float(counts[v]);
            StoreAngles(predictions, v, NormalizedIfLong(sums[v] * inv));
        } else if (v > 0) {
            // A vertex of no face takes the prediction before it (vertex 0 keeps (0, 0)).
            predictions[size_t(v) * 2] = predictions[size_t(v) * 2 - 2];
            predictions[size_t(v) * 2 + 1] = predictions[size_t(v) * 2 - 1];
        }
    }
    return true;
}

// Works like PredictNormals but sums texture-space tangents, then makes each sum perpendicular to
// the vertex's normal.
bool D3DMesh::PredictTangents(const float* positions, uint32_t positionStride, const float* normals,
                              uint32_t normalStride, const float* texCoords, uint32_t texCoordStride,
                              const uint32_t* indices, int32_t numIndices, int32_t numVerts,
                              std::vector<float>& predictions) const {
    predictions.clear();
    if (numVerts < 0 || (numVerts > 0 && (!positions || !normals || !texCoords)) ||
        (numIndices > 0 && !indices) || !CheckTriangles(mTriangleSets, indices, numIndices, numVerts))
        return false;
    std::vector<Vector3> sums(size_t(numVerts), Vector3(0.0f, 0.0f, 0.0f));
    ForEachTriangle(mTriangleSets, indices, [&](uint32_t a, uint32_t b, uint32_t c) {
        const Vector3 p0 = LoadVector(positions, positionStride, a);
        const Vector3 p1 = LoadVector(positions, positionStride, b);
        const Vector3 p2 = LoadVector(positions, positionStride, c);
        float u0, v0, u1, v1, u2, v2;
        LoadPair(texCoords, texCoordStride, a, u0, v0);
        LoadPair(texCoords, texCoordStride, b, u1, v1);
        LoadPair(texCoords, texCoordStride, c, u2, v2);
        const float du1 = u1 - u0, dv1 = v1 - v0, du2 = u2 - u0, dv2 = v2 - v0;
        const float det = dv2 * du1 - dv1 * du2;
        // Texture coordinates without area give determinant 0; the factor 1 avoids dividing by it.
        const float f = det == 0.0f ? 1.0f : 1.0f / det;
        // With texture coordinates (0,0), (1,0), (0,1) the determinant is 1 and t is p1 - p0. It
        // is added unnormalised, so its length weighs in the sum.
        const Vector3 t = ((p1 - p0) * dv2 - (p2 - p0) * dv1) * f;
        for (const uint32_t corner : {a, b, c})
            sums[corner] = sums[corner] + t;
    });
    predictions.assign(size_t(numVerts) * 2, 0.0f);
    for (int32_t v = 0; v < numVerts; ++v) {
        const Vector3 n = LoadVector(normals, normalStride, v);
        // Removes the part along the normal, which must be unit length for this to hold: sum
        // (1,0,1) with normal (0,0,1) leaves (1,0,0). A vertex of no face keeps a zero vector here
        // rather than its predecessor's prediction.
        const Vector3 t = sums[v] - n * sums[v].Dot(n);
        StoreAngles(predictions, v, NormalizedIfLong(t));
    }
    return true;
}
