// A mesh object's box in the world, as the shadow passes read it: the object-space box scaled by the
// object's scaled axis, then turned and moved by a world transform.
#include "render/objects/RenderObject_Mesh.h"
#include "render/objects/RenderObjectMeshDraw.h"
#include "scene/Agent.h"

namespace {

constexpr int32_t kCornerCount = 8;
constexpr float kCornerMean = 1.0f / float(kCornerCount);

} // namespace

void ComputeWorldBoxCorners(const BoundingBox& box, const Vector3& scale, const Transform& world,
                            Vector3& centre, Vector3* corners) {
    const Vector3& m = box.mMin;
    const Vector3& M = box.mMax;
    Vector3 sum;
    for (int32_t c = 0; c < kCornerCount; ++c) {
        // x changes slowest and z fastest: (m, m, m), (m, m, M), (m, M, m) ... (M, M, M).
        const Vector3 local(((c & 4) ? M.x : m.x) * scale.x, ((c & 2) ? M.y : m.y) * scale.y,
                            ((c & 1) ? M.z : m.z) * scale.z);
        corners[c] = world.mRot.Rotate(local) + world.mTrans;
        sum = sum + corners[c];
    }
    centre = sum * kCornerMean;
}

void RenderObject_Mesh::GetWorldBoundsCorners(Vector3& centre, Vector3* corners) {
    PrepareToDraw();
    // The skinned box is the mesh box until posed bones replace it.
    Agent* const agent = GetAgent();
    const Transform world = agent ? agent->GetWorldTransform() : mWorldTransform;
    ComputeWorldBoxCorners(mSkinnedBoundingBox, mAxisScale * mObjectScale, world, centre, corners);
}
