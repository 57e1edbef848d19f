// The parts of a mesh's draw that stand on their own: the view's planes in the object's frame, the
// culling test, the motion-blur jump test and the renderer's cartoon outline values.
#pragma once
#include <cstdint>

#include "foundation/Vector.h"
#include "render/objects/RenderObject_Mesh.h"

class Camera;

struct BoundingBox;
struct CameraPlane;
struct Sphere;
struct Transform;

// Why a triangle set of a mesh cannot be drawn from the instance: a list or strip outside the index
// buffer, a vertex range outside the vertices, or a texture, bone-palette or local-transform index outside
// its table; null when every index holds. A set that fails is not drawn.
const char* FindBadTriangleSetIndex(const RenderObject_Mesh& object,
                                    const RenderObject_Mesh::MeshInstance& instance, const D3DMesh& mesh,
                                    const D3DMesh::TriangleSet& set);

// Frames motion blur stays off after the view jumps.
inline constexpr int32_t kMotionBlurHoldFrames = 40;

// Six world planes (n, d) carried into the frame of a rigid transform; false without planes.
bool TransformPlanesToObject(const CameraPlane* world, const Transform& transform, CameraPlane* out);
// Whether the object lies outside one of the six planes: by its sphere (unless scaleAboveOne) or by
// all eight corners of its box, each scaled by `scale`, lying on the plane or beyond it.
bool IsMeshCulled(const CameraPlane* planes, const Sphere& sphere, const BoundingBox& box,
                  const Vector3& scale, bool scaleAboveOne);

// A camera's view as the motion-blur test sees it.
struct MotionBlurView {
    const Camera* mpCamera = nullptr; // null: no camera (or one deleted since)
    Vector3 mPosition;
    Vector3 mDirection; // (0, 0, 1) turned by the camera's rotation
    bool mbMovementTest = false;
    float mMovementThreshold = 0.0f;
    bool mbRotationTest = false;
    float mRotationThresholdDegrees = 0.0f;
};
// Whether the view jumped since the previous one (the current view's tests decide).
bool IsMotionBlurJump(const MotionBlurView& previous, const MotionBlurView& current);

// The renderer's cartoon outline values from the scene's sizes, the camera's pixel scale at the object,
// the render viewport's width and the object's depth in front of the camera.
void WriteCartoonOutlineParameters(float size, float colorSize, float pixelScale, int32_t viewportWidth,
                                   float cameraDepth);

// The eight corners of the box, each coordinate scaled by `scale`, carried into the world by the
// transform (x changing slowest, z fastest), and their mean.
void ComputeWorldBoxCorners(const BoundingBox& box, const Vector3& scale, const Transform& world,
                            Vector3& centre, Vector3* corners);
