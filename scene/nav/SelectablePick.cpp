// Screen picking over the selectable list: the candidates a pick considers, the pick segment in each
// candidate's frame and the choice among the hits.
#include <cmath>

#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/Transform.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/nav/Selectable.h"

namespace {

// Below this render priority a scene's agents are never picked.
constexpr int32_t kLowestPickPriority = -10000;
constexpr float kNoHitFraction = 10000000.0f;
// How far the pixel pick reaches along its unit direction, and the depth of the logical pick's end.
constexpr float kPickRayLength = 10000.0f;
constexpr float kLogicalPickDepth = 500.0f;

// Where the pick starts: the world position of the node carrying the camera.
Vector3 CameraOrigin(Camera& camera) {
    Agent* const agent = camera.GetAgent();
    Node* const node = agent ? agent->GetNode() : nullptr;
    return node ? node->GetGlobalTransform().mTrans : Vector3();
}

// The world direction through a window pixel (the viewport offset taken off).
Vector3 PixelDirection(Camera& camera, int32_t x, int32_t y) {
    const IntPoint offset = GetRenderViewportOffset();
    return camera.ScreenPosToWorldDir(x - offset.x, y - offset.y);
}

// The pick segment along a pixel's direction in a candidate's frame; false when the camera is inside the
// box.
bool PixelSegment(Selectable& selectable, Camera& camera, const Vector3& direction, Vector3& start,
                  Vector3& end) {
    const Transform frame = selectable.GetWorldTransform();
    start = frame.ToLocal(CameraOrigin(camera));
    end = start + frame.mRot.Conjugate().Rotate(direction) * kPickRayLength;
    return !selectable.GetBoundingBox().Contains(start);
}

// Whether the entry may be picked at all, and the camera of its scene when it may.
Camera* CandidateCamera(const Selectable& selectable, Scene* filter, int32_t bestPriority) {
    Agent* const agent = selectable.GetAgent();
    Scene* const scene = agent ? agent->GetScene() : nullptr;
    if (!scene || agent->IsHidden() || scene->IsHidden() || (filter && scene != filter))
        return nullptr;
    Camera* const camera = agent->GetActiveCamera();
    if (!camera || camera->GetAgent() == agent || !scene->IsInputEnabled())
        return nullptr;
    if (scene->GetRenderPriority() < bestPriority)
        return nullptr;
    return camera;
}

// The walk both picks share; `segment` builds a candidate's segment and says whether it can hit.
template <class SegmentFn> Selectable* Pick(bool gameOnly, Scene* filter, SegmentFn segment) {
    Selectable* best = nullptr;
    int32_t bestPriority = kLowestPickPriority;
    float bestFraction = kNoHitFraction;
    for (Selectable* entry = Selectable::GetList().GetHead(); entry;
         entry = Selectable::SelectableList::GetNext(entry)) {
        if (gameOnly && !entry->IsGameSelectable())
            break;
        Camera* const camera = CandidateCamera(*entry, filter, bestPriority);
        if (!camera)
            continue;
        Vector3 start;
        Vector3 end;
        float fraction = 0.0f;
        if (!segment(*entry, *camera, start, end) ||
            !entry->GetBoundingBox().IntersectSegment(start, end, fraction))
            continue;
        const int32_t priority = entry->GetAgent()->GetScene()->GetRenderPriority();
        if (priority > bestPriority || fraction < bestFraction) {
            best = entry;
            bestPriority = priority;
            bestFraction = fraction;
        }
    }
    return best;
}

} // namespace

Selectable* Selectable::PickAtScreenPoint(int32_t x, int32_t y, bool gameOnly, Scene* scene) {
    // Candidates of one scene share its camera: the pixel's direction is worked out once per camera.
    Camera* directionCamera = nullptr;
    Vector3 direction;
    return Pick(gameOnly, scene, [&](Selectable& entry, Camera& camera, Vector3& start, Vector3& end) {
        if (&camera != directionCamera) {
            directionCamera = &camera;
            direction = PixelDirection(camera, x, y);
        }
        return PixelSegment(entry, camera, direction, start, end);
    });
}

Selectable* Selectable::PickAtLogicalScreenPoint(float x, float y, bool gameOnly, Scene* scene) {
    return Pick(gameOnly, scene, [x, y](Selectable& entry, Camera& camera, Vector3& start, Vector3& end) {
        const Transform frame = entry.GetWorldTransform();
        start = frame.ToLocal(CameraOrigin(camera));
        end = frame.ToLocal(camera.ScreenPosToWorldPos(x, y, kLogicalPickDepth));
        // An empty viewport has no point under (x, y): its end is not a number, which the box test would
        // take for a point inside every box.
        return std::isfinite(end.x) && std::isfinite(end.y) && std::isfinite(end.z);
    });
}

bool Selectable::HitTestScreenPoint(int32_t x, int32_t y) {
    Camera* const camera = mpAgent ? mpAgent->GetActiveCamera() : nullptr;
    if (!camera)
        return false;
    Vector3 start;
    Vector3 end;
    float fraction = 0.0f;
    return PixelSegment(*this, *camera, PixelDirection(*camera, x, y), start, end) &&
           mBoundingBox.IntersectSegment(start, end, fraction);
}
