// Camera: a view of a scene (its placement, view angle, clip planes, depth of field and picture filters)
// with the cached view, projection and frustum built from it, culling tests and screen mapping.
#pragma once
#include <cstdint>

#include "foundation/Color.h"
#include "foundation/LinkedList.h"
#include "foundation/Matrix4.h"
#include "foundation/Transform.h"
#include "foundation/WeakPointer.h"
#include "object/Handle.h"
#include "object/MetaClassGetter.h"
#include "render/RenderSceneInputs.h"
#include "scene/Node.h"

class Agent;
class PropertySet;
class Scene;
struct BoundingBox;
struct Sphere;

// One plane of a frustum: a point p is inside when n.p + d >= 0.
struct CameraPlane {
    Vector3 mNormal;
    float mDistance = 0.0f;
};

// A camera is object data of its agent's node (found there as ObjOwner::GetObjData<Camera>) or a free
// camera of the renderer without an agent. Every camera, however made, is in one global list so a change
// of the render size can invalidate all of them. Main thread only.
//
// Vertical view angle v = mHFOV x mHFOVScale x kDegreesToVerticalRadians (the field of view is the width
// of a 4:3 picture in degrees); horizontal angle h = v x aspect (the product, not the exact angle).
class Camera : public WeakPointerID, public NodeListener, public ListNode<Camera, 0>, public RenderCamera {
public:
    using CameraList = LinkedList<Camera, 0>;
    static constexpr int32_t kPlaneCount = 6;
    enum : int32_t { ePlane_Near, ePlane_Left, ePlane_Right, ePlane_Top, ePlane_Bottom, ePlane_Far };
    // The single-precision value nearest 0.75 x pi / 180.
    static constexpr float kDegreesToVerticalRadians = 0.013089969754219055f;
    // Screen units per world unit at unit depth: the pixel scale's factor.
    static constexpr float kPixelScaleFactor = 0.200000003f;
    // The depth used for a point exactly in the camera's plane.
    static constexpr float kDepthInCameraPlane = -9.99999997e-07f;

    // Joins the camera list as its newest member.
    Camera();
    // The copied settings (agent pointer, view angle, clip planes, projection, effects) in a camera that
    // is not bound: it does not listen to the agent's node, is in no scene's layers, has no weak pointers
    // and joins the list as newest. Reflection reads whole cameras through such copies.
    Camera(const Camera& other);
    Camera& operator=(const Camera&) = delete;
    // Pops a pushed camera from its scene, leaves the list, its node and its weak pointers.
    ~Camera() override;

    // ---- the global list ----
    static const CameraList& GetCameraList();
    // Marks frustum and projection dirty on every camera, oldest first (render size or device changed).
    static void InvalidateAllCameras();
    // Unlinks the camera; false when it was not in the list.
    bool RemoveFromCameraList();

    // ---- binding ----
    // Leaves the node it listened to, takes the agent (null for none), marks every cache dirty and, with
    // an agent, listens to its node and takes its scene.
    void SetAgent(Agent* agent);
    Agent* GetAgent() const { return mpAgent; }
    Scene* GetScene() const { return mpScene; }
    // An overlay camera: identity placement and view, the given projection, nothing dirty.
    void InitWithProjection(const Matrix4& projection);
    // Makes this the active camera of its agent's scene, the only one of the scene's own layer.
    void Activate();

    // ---- projection settings: each stores a changed value (NaN always counts as changed) and marks
    // the frustum and the projection dirty ----
    void SetFOV(float degrees);
    void SetFOVScale(float scale);
    void SetAspectRatio(float aspect);
    void SetNearClip(float distance);
    void SetFarClip(float distance);
    // Note the order: top before bottom. Always marks the frustum and the projection dirty.
    void SetOrthographic(float left, float right, float top, float bottom, float nearClip, float farClip);
    float GetFOV() const { return mHFOV; }
    float GetFOVScale() const { return mHFOVScale; }
    // mAspectRatio when above 0, else the render viewport's.
    float GetAspectRatio() const;
    float GetNearClip() const override { return mNearClip; }
    float GetFarClip() const override { return mFarClip; }
    bool IsOrthographic() const { return mbOrthographic; }
    void GetDOF(float& farDistance, float& nearDistance, float& farRamp, float& nearRamp) const;
    void SetDOF(float farDistance, float nearDistance, float farRamp, float nearRamp);
    void SetCullObjects(bool cull) { mbCullObjects = cull; }
    bool GetCullObjects() const { return mbCullObjects; }
    // "Camera Push": a change pushes the camera onto its scene's own layer (true) or pops it (false).
    void SetPushed(bool pushed);
    bool IsPushed() const { return mbPushed; }
    // The scene tells its new active camera (true) and the one that stops being active (false); the new
    // one hands its colour filter to the scene.
    void SetActiveInScene(bool active);
    bool IsActiveInScene() const { return mbActiveCamera; }

    // ---- the camera module ("module_camera.prop") ----
    static constexpr const char* kModulePropsName = "module_camera.prop";
    // An agent that carries the module gets a camera bound to its keys, attached to its node.
    static void SetupAgentModule(Agent& agent, const Handle<PropertySet>& module);
    // Takes the agent (SetAgent), binds the camera keys of its property set and applies their values.
    void BindPropertyCallbacks(Agent* agent);
    // Writes the module file with every camera key at its default; false when it cannot be written.
    static bool CreateModuleProps();
    // The number of keys the module file holds (tests).
    static int32_t GetModuleKeyCount();
    // The setter of a key that is only stored.
    template <auto Field, class Arg> void SetStoredKey(Arg value) { this->*Field = value; }
    // The colour filter; while the camera is its scene's active one, a change goes to the scene too.
    void SetFXColorActive(bool active);
    void SetFXColor(const Color& color);
    void SetFXColorOpacity(float opacity);
    // Radial blur: intensity and tint intensity within 0..2, the radii within 0..1 with the inner one
    // kept below the outer one (a value that breaks that is ignored), the scale at least 0; a NaN
    // counts as 0.
    void SetFXRadialBlurIntensity(float value);
    void SetFXRadialBlurTintIntensity(float value);
    void SetFXRadialBlurInnerRadius(float value);
    void SetFXRadialBlurOuterRadius(float value);
    void SetFXRadialBlurScale(float value);
    void SetFXDelayMotionBlur(bool delay);
    // Writes false into the agent's own "FX Delay Motion Blur" key when the delay is set; the flag
    // clears with it.
    void ClearDelayMotionBlur();

    // ---- placement: a free camera changes its own transform; a bound one moves its agent's node ----
    // The cached world transform (refetched from the agent when its node moved).
    Transform GetWorldTransform() override { return WorldTransform(); }
    const Transform& WorldTransform();
    void SetWorldTransform(const Transform& transform);
    void SetWorldPosition(const Vector3& position);
    void SetWorldRotation(const Quaternion& rotation);
    // Turns +z towards the target; a target at the camera's own position leaves the rotation.
    void LookAt(const Vector3& target);
    void SetPositionAndLookAt(const Vector3& position, const Vector3& target);

    // ---- matrices, frustum and culling ----
    const Matrix4& GetViewMatrix() override;
    const Matrix4& GetProjectionMatrix() override;
    // Near equal to far (NaN never equals) selects the camera's own clip planes.
    void BuildProjectionMatrix(Matrix4& out, float nearClip, float farClip) const;
    // Six world-space planes: near, left, right, top, bottom, far.
    const CameraPlane* GetFrustum();
    void GetFOVRadians(float& horizontal, float& vertical) const;
    Vector2 GetFOVRadians() override;
    bool IsPointVisible(const Vector3& point);
    bool IsSphereVisible(const Sphere& sphere, const Transform& transform, const Vector3& scale);
    // True at once while "Cull Objects" is off. Otherwise false when all eight corners lie outside one
    // plane (a corner on the plane counts as outside); conservative near the frustum's edges.
    bool IsBoundingBoxVisible(const BoundingBox& box, const Transform& transform, const Vector3& scale);
    // Every corner inside or on every plane.
    bool IsBoundingBoxInside(const BoundingBox& box, const Transform& transform, const Vector3& scale);
    // View-space corners, near plane first; half width at depth z is aspect x tan(v/2) x z.
    void GetViewFrustumCorners(Vector3 out[kFrustumCornerCount], float nearClip, float farClip) const;
    // The clip-space corners taken back through the inverse view-projection.
    void GetWorldFrustumCorners(Vector3 out[kFrustumCornerCount], float nearClip, float farClip);
    void GetFrustumCorners(Vector3 corners[kFrustumCornerCount]) override;
    // The projected depth of a view-space point `distance` straight ahead.
    float GetProjectedDepth(float distance);
    CameraPostEffectValues GetPostEffectValues() const override;
    bool TakeDelayMotionBlur() override;

    // ---- screen and world mapping (render viewport read on every call) ----
    // (logical x, logical y, camera-space depth); needs a bound camera. Points behind the camera are
    // mirrored through the screen centre.
    Vector3 WorldPosToScreenPos(const Vector3& point);
    // As WorldPosToScreenPos; the zero vector while no game window exists.
    Vector3 GetScreenPos(const Vector3& point);
    // The world point at the logical position and camera-space depth; needs a bound camera.
    Vector3 ScreenPosToWorldPos(float logicalX, float logicalY, float depth);
    // Viewport pixel and depth to a world point; zero without a window, (0, 0, 1) for an empty viewport.
    Vector3 PixelPosToWorldPos(int32_t x, int32_t y, float depth);
    Vector3 PixelPosToNearPlanePos(int32_t x, int32_t y);
    // The unit world direction through a viewport pixel (clamped to the viewport); (0, 0, 1) without a
    // window or with an empty viewport.
    Vector3 ScreenPosToWorldDir(int32_t x, int32_t y);
    // The same for a window pixel: the letterbox offset is taken off first.
    Vector3 WindowPosToWorldDir(int32_t x, int32_t y);
    // tan(h/2) x depth x kPixelScaleFactor, with the signed depth of the point.
    float GetPixelScale(const Vector3& point);
    // The same with |depth| raised to minDepth.
    float GetPixelScaleMinDepth(const Vector3& point, float minDepth);
    // The same with |depth| held within the limits, the sign kept; a limit of 0 is none.
    float GetPixelScaleClamped(const Vector3& point, float maxDepth, float minDepth);
    // The depth at which one world unit spans n pixels horizontally.
    float GetDepthForPixelSize(int32_t pixels) const;

    // ---- what the cache flags hold (tests and tools) ----
    bool IsWorldTransformDirty() const { return mbWorldTransformDirty; }
    bool IsFrustumDirty() const { return mbFrustumDirty; }
    bool IsViewDirty() const { return mbViewDirty; }
    bool IsProjectionDirty() const { return mbProjectionDirty; }
    float GetOrthoLeft() const { return mOrthoLeft; }
    float GetOrthoRight() const { return mOrthoRight; }
    float GetOrthoTop() const { return mOrthoTop; }
    float GetOrthoBottom() const { return mOrthoBottom; }

    // The node (or an ancestor) moved: world transform, frustum and view are stale.
    void OnGlobalTransformChanged() override;

    // Stored settings, described for files and tools in this order (see CameraMeta.cpp).
    Agent* mpAgent = nullptr; // the agent whose node places the camera (not counted); null for a free one
    float mHFOV = -1.0f;      // degrees, horizontal on a 4:3 picture; -1: not set
    float mHFOVScale = 1.0f;
    float mNearClip = -1.0f; // -1: not set
    float mFarClip = -1.0f;
    float mDOFNear = 2.0f; // depth-of-field distances and their fall-off lengths
    float mDOFFar = 4.0f;
    float mDOFNearRamp = 1.0f;
    float mDOFFarRamp = 4.0f;
    bool mbDOFEnabled = false;
    bool mFXColorActive = false;
    Color mFXColor{0.0f, 0.0f, 0.0f, 1.0f};
    float mFXColorOpacity = 0.0f;
    bool mFXLevelsActive = false;
    float mFXLevelsBlack = 0.0f;
    float mFXLevelsWhite = 0.0f;
    float mFXLevelsIntensity = 0.0f;
    bool mFXRadialBlurActive = false;
    float mFXRadialBlurInnerRadius = 0.0f; // 0..1
    float mFXRadialBlurOuterRadius = 1.0f; // 0..1
    float mFXRadialBlurIntensity = 0.0f;   // 0..2
    Color mFXRadialBlurTint{0.0f, 0.0f, 0.0f, 1.0f};
    float mFXRadialBlurTintIntensity = 0.0f; // 0..2
    float mFXRadialBlurScale = 0.0f;         // not below 0
    float mFXLevelsSaturationR = 0.0f;
    float mFXLevelsSaturationG = 0.0f;
    float mFXLevelsSaturationB = 0.0f;
    float mFXLevelsSaturationRGB = 0.0f;
    bool mFXMotionBlurActive = false;
    float mFXMotionBlurIntensity = 0.0f;
    bool mFXMotionBlurMovementThresholdActive = false;
    float mFXMotionBlurMovementThreshold = 0.0f;
    bool mFXMotionBlurRotationThresholdActive = false;
    float mFXMotionBlurRotationThreshold = 0.0f; // degrees
    bool mbFXDelayMotionBlur = false;            // skip motion blur for one rendered frame

private:
    void MarkPlacementDirty();
    void MarkProjectionDirty();
    // The vertical view angle v in radians.
    float VerticalAngle() const;
    // The focal length in viewport pixels for a viewport `height` pixels high.
    float FocalLength(int32_t height) const;
    // The camera-space depth of a world point through the cached world transform.
    float LocalDepth(const Vector3& point);
    // tan(h/2) x depth x kPixelScaleFactor.
    float PixelScaleAtDepth(float depth) const;
    // The agent's node that placement moves; null for a free camera.
    Node* BoundNode() const;
    // The agent node's up-to-date global transform (bound cameras only).
    Transform AgentNodeTransform() const;

    Scene* mpScene = nullptr; // the scene of mpAgent at binding time (not counted)
    bool mbBound = false;     // SetAgent gave the camera its agent (copies are not bound)
    bool mbCullObjects = false;
    bool mbPushed = false;
    bool mbActiveCamera = false;
    CameraPlane mFrustum[kPlaneCount];
    Transform mWorldTransform;
    Matrix4 mViewMatrix;
    Matrix4 mProjectionMatrix;
    bool mbWorldTransformDirty = false;
    bool mbFrustumDirty = true;
    bool mbViewDirty = true;
    bool mbProjectionDirty = true;
    float mAspectRatio = 0.0f; // 0 or less: the render viewport's aspect
    bool mbOrthographic = false;
    float mOrthoLeft = 0.0f;
    float mOrthoRight = 1.0f;
    float mOrthoBottom = 0.0f;
    float mOrthoTop = 1.0f;
    float mOrthoNear = 0.0f;
    float mOrthoFar = 1.0f;
};

// Viewport pixels from window pixels: the letterbox offset taken off.
Vector2 WindowToViewportPos(const Vector2& windowPos);
// Viewport pixels from a logical position, each axis clamped to 0..1 first (NaN becomes 0).
Vector2 LogicalToScreenPos(const Vector2& logicalPos);

// Camera: made (from the global heap), copied and ended by its own constructors. Its members, in this
// order, are the stored settings from mpAgent to mFXRadialBlurScale; "mpAgent" is described as a pointer
// that is never stored.
template <> MetaClassDescription* GetMetaClassDescription<Camera>();
