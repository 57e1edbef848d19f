// MeshSetDrawFrame: what one draw of a mesh hands the draw of each of its triangle sets: the pass kinds
// wanted, the view in the object's frame, the base item with the object's shared blocks, the camera and
// skeleton, the object's depth, the lists to fill and the motion-blur decision.
#pragma once
#include <cstdint>

#include "foundation/Vector.h"

class Camera;
struct CameraPlane;
class SceneDrawLists;
struct SceneDrawItem;
class SkeletonInstance;
struct SkinningBlock;
struct Matrix4;

// Frustum planes of a camera, in the order Camera::GetFrustum gives them.
inline constexpr int32_t kMeshFrustumPlaneCount = 6;

struct MeshSetDrawFrame {
    uint32_t mPassMask = 0;                // bit k: pass kind k
    const CameraPlane* mpPlanes = nullptr; // kMeshFrustumPlaneCount planes in the object's frame
    const SceneDrawItem* mpBase = nullptr; // the object's shared blocks, the object group's apart
    Camera* mpCamera = nullptr;
    SkeletonInstance* mpSkeleton = nullptr;
    Matrix4* const* mpLocalTransforms = nullptr; // per palette, its matrices; null without palettes
    float mDepth = 0.0f;                         // the object's camera-space depth, the distance of its keys
    SceneDrawLists* mpLists = nullptr;
    bool mbNested = false;
    bool mbMotionBlur = false;
    // The object's scale, and its scale-only object block: made for the first set that binds no palette
    // of its own (a skinned mesh's sets all bind theirs), asked of the frame heap once.
    Vector3 mScale{1.0f, 1.0f, 1.0f};
    mutable SkinningBlock* mpScaleBlock = nullptr;
    mutable bool mbScaleBlockAsked = false;
    // Counted by the sets' draws: items added, those of them that found their effect, and the sets that
    // bound a palette of their skeleton's bones.
    mutable int32_t mItemsAdded = 0;
    mutable int32_t mItemsWithEffect = 0;
    mutable int32_t mSetsSkinned = 0;
};

// The draw's scale-only block for its object's scale, made at the first call (null without memory, and
// not asked again).
const SkinningBlock* ScaleBlockOf(const MeshSetDrawFrame& frame);
