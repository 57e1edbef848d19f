// Camera construction, the global camera list, binding, projection settings and placement.
#include "scene/Camera.h"

#include <cmath>

#include "app/window/RenderSurfaceMetrics.h"
#include "object/PropertySet.h"
#include "scene/Agent.h"
#include "scene/Scene.h"

namespace {

// Holds a camera's placement, projection and effect settings, and raises dirty flags when the
// first two change so that derived values are renewed only on demand. SetAgent ties the camera to
// an agent's node; from then on the placement setters move the node, OnGlobalTransformChanged
// marks the cached transform stale and WorldTransform reads it back. The constructors enter each
// camera in one global list, a static made on first use, and the destructor leaves the scene
// before the list.
Camera::CameraList& CameraListRecord() {
    static Camera::CameraList list;
    return list;
}

// A setter's test: NaN never equals, so a NaN is always stored.
bool StoreIfChanged(float& field, float value) {
    // The result tells the setter whether to mark the projection, so storing the same value again
    // costs no rebuild.
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace

Camera::Camera() {
    CameraListRecord().PushHead(this);
}

// The settings and the agent pointer are copied, but mpScene, mbBound, mbPushed and mbActiveCamera
// are not: they record the original's own ties, which the destructor undoes, and a copy has made
// none. RenderCamera also starts afresh. A new setting must be added to this list by hand, or
// copies silently get its default.
Camera::Camera(const Camera& other)
    : WeakPointerID(other), NodeListener(other), ListNode<Camera, 0>(other), RenderCamera(),
      mpAgent(other.mpAgent), mHFOV(other.mHFOV), mHFOVScale(other.mHFOVScale), mNearClip(other.mNearClip),
      mFarClip(other.mFarClip), mDOFNear(other.mDOFNear), mDOFFar(other.mDOFFar),
      mDOFNearRamp(other.mDOFNearRamp), mDOFFarRamp(other.mDOFFarRamp), mbDOFEnabled(other.mbDOFEnabled),
      mFXColorActive(other.mFXColorActive), mFXColor(other.mFXColor), mFXColorOpacity(other.mFXColorOpacity),
      mFXLevelsActive(other.mFXLevelsActive), mFXLevelsBlack(other.mFXLevelsBlack),
      mFXLevelsWhite(other.mFXLevelsWhite), mFXLevelsIntensity(other.mFXLevelsIntensity),
      mFXRadialBlurActive(other.mFXRadialBlurActive),
      mFXRadialBlurInnerRadius(other.mFXRadialBlurInnerRadius),
      mFXRadialBlurOuterRadius(other.mFXRadialBlurOuterRadius),
      mFXRadialBlurIntensity(other.mFXRadialBlurIntensity), mFXRadialBlurTint(other.mFXRadialBlurTint),
      mFXRadialBlurTintIntensity(other.mFXRadialBlurTintIntensity),
      mFXRadialBlurScale(other.mFXRadialBlurScale), mFXLevelsSaturationR(other.mFXLevelsSaturationR),
      mFXLevelsSaturationG(other.mFXLevelsSaturationG), mFXLevelsSaturationB(other.mFXLevelsSaturationB),
      mFXLevelsSaturationRGB(other.mFXLevelsSaturationRGB), mFXMotionBlurActive(other.mFXMotionBlurActive),
      mFXMotionBlurIntensity(other.mFXMotionBlurIntensity),
      mFXMotionBlurMovementThresholdActive(other.mFXMotionBlurMovementThresholdActive),
      mFXMotionBlurMovementThreshold(other.mFXMotionBlurMovementThreshold),
      mFXMotionBlurRotationThresholdActive(other.mFXMotionBlurRotationThresholdActive),
      mFXMotionBlurRotationThreshold(other.mFXMotionBlurRotationThreshold),
      mbCullObjects(other.mbCullObjects), mWorldTransform(other.mWorldTransform),
      mAspectRatio(other.mAspectRatio), mbOrthographic(other.mbOrthographic), mOrthoLeft(other.mOrthoLeft),
      mOrthoRight(other.mOrthoRight), mOrthoBottom(other.mOrthoBottom), mOrthoTop(other.mOrthoTop),
      mOrthoNear(other.mOrthoNear), mOrthoFar(other.mOrthoFar) {
    CameraListRecord().PushHead(this);
}

Camera::~Camera() {
    // The scene of the agent the camera was bound to (kept also when a set-up dropped an agent that a
    // script ended before the camera was attached).
    if (mpScene) {
        // The pop comes before the test of mbActiveCamera, so the release below runs only if the
        // camera is still active afterwards.
        if (mbPushed)
            mpScene->PopCamera(this);
        mbPushed = false;
        // Still active (a script's push or a chore layer made it so, not "Camera Push"): the scene
        // chooses again now, or it would keep this camera's colour filter while the next camera takes
        // over without being made active.
        if (mbActiveCamera)
            mpScene->ReleaseDyingActiveCamera(this);
    }
    // Only a camera bound through SetAgent may have key callbacks; a copy names the agent without being
    // bound to it.
    if (mpAgent && mbBound)
        if (PropertySet* const props = mpAgent->GetAgentProps().GetObject())
            props->RemoveCallbacksOf(this);
    RemoveFromCameraList();
    mpScene = nullptr;
    mpAgent = nullptr;
}

const Camera::CameraList& Camera::GetCameraList() {
    return CameraListRecord();
}

// A camera without an aspect ratio of its own takes the viewport's, and no setter here notices
// when that changes; this marks them all for a rebuild.
void Camera::InvalidateAllCameras() {
    // The head is the newest camera: walk from the tail.
    for (Camera* camera = CameraListRecord().GetTail(); camera; camera = CameraList::GetPrev(camera))
        camera->MarkProjectionDirty();
}

// The destructor calls this too, so after an explicit call the removal is tried a second time.
bool Camera::RemoveFromCameraList() {
    return CameraListRecord().Remove(this);
}

// A null agent unbinds the camera but leaves mpScene as it was, so the destructor can still take
// the camera out of that scene.
void Camera::SetAgent(Agent* agent) {
    // Must come first, while mpAgent still names the old agent.
    Unregister();
    mpAgent = agent;
    mbBound = agent != nullptr;
    // Everything cached came from the former agent, so all four flags are raised, even for a null
    // agent.
    mbWorldTransformDirty = mbFrustumDirty = mbViewDirty = mbProjectionDirty = true;
    if (agent) {
        if (Node* const node = agent->GetNode())
            node->AddListener(this);
        mpScene = agent->GetScene();
    }
}

// Installs a ready-made projection with a default placement and an identity view. Clearing the
// flags is what keeps the given matrix: a later call to a projection setter with a new value marks
// it for rebuilding from the camera's settings.
void Camera::InitWithProjection(const Matrix4& projection) {
    mWorldTransform = Transform();
    mViewMatrix.SetIdentity();
    mProjectionMatrix = projection;
    mbWorldTransformDirty = mbFrustumDirty = mbViewDirty = mbProjectionDirty = false;
}

void Camera::Activate() {
    if (mpAgent && mpAgent->GetScene())
        mpAgent->GetScene()->ActivateCamera(this);
}

// Leaves mbWorldTransformDirty alone because the callers have just written mWorldTransform
// themselves; raising it would let WorldTransform replace that value with the agent's.
void Camera::MarkPlacementDirty() {
    mbFrustumDirty = mbViewDirty = true;
}

void Camera::MarkProjectionDirty() {
    mbFrustumDirty = mbProjectionDirty = true;
}

// Here the node has moved, not the cached copy, so mbWorldTransformDirty is raised as well and the
// next WorldTransform call fetches the new placement.
void Camera::OnGlobalTransformChanged() {
    mbWorldTransformDirty = mbFrustumDirty = mbViewDirty = true;
}

void Camera::SetFOV(float degrees) {
    if (StoreIfChanged(mHFOV, degrees))
        MarkProjectionDirty();
}

void Camera::SetFOVScale(float scale) {
    if (StoreIfChanged(mHFOVScale, scale))
        MarkProjectionDirty();
}

void Camera::SetAspectRatio(float aspect) {
    if (StoreIfChanged(mAspectRatio, aspect))
        MarkProjectionDirty();
}

void Camera::SetNearClip(float distance) {
    if (StoreIfChanged(mNearClip, distance))
        MarkProjectionDirty();
}

void Camera::SetFarClip(float distance) {
    if (StoreIfChanged(mFarClip, distance))
        MarkProjectionDirty();
}

// Top comes before bottom in the arguments. Unlike the single-value setters, this marks the
// projection dirty even when nothing has changed.
void Camera::SetOrthographic(float left, float right, float top, float bottom, float nearClip,
                             float farClip) {
    mOrthoLeft = left;
    mOrthoRight = right;
    mOrthoTop = top;
    mOrthoBottom = bottom;
    mOrthoNear = nearClip;
    mOrthoFar = farClip;
    mbOrthographic = true;
    MarkProjectionDirty();
}

// Zero, a negative value or NaN means no ratio of its own: 1.5 is returned as it is, while 0 gives
// the viewport's.
float Camera::GetAspectRatio() const {
    return mAspectRatio > 0.0f ? mAspectRatio : GetRenderViewportAspect();
}

float Camera::VerticalAngle() const {
    return mHFOV * mHFOVScale * kDegreesToVerticalRadians;
}

// The horizontal angle is simply the vertical one times the aspect ratio: 0.5 radians at a ratio
// of 1.5 gives 0.75.
void Camera::GetFOVRadians(float& horizontal, float& vertical) const {
    vertical = VerticalAngle();
    horizontal = vertical * GetAspectRatio();
}

Vector2 Camera::GetFOVRadians() {
    Vector2 angles;
    GetFOVRadians(angles.x, angles.y);
    return angles;
}

// Far comes before near, in the distances and in the ramps, as in SetDOF. All four are floats, so
// the compiler won't catch a swap.
void Camera::GetDOF(float& farDistance, float& nearDistance, float& farRamp, float& nearRamp) const {
    farDistance = mDOFFar;
    nearDistance = mDOFNear;
    farRamp = mDOFFarRamp;
    nearRamp = mDOFNearRamp;
}

void Camera::SetDOF(float farDistance, float nearDistance, float farRamp, float nearRamp) {
    mDOFFar = farDistance;
    mDOFNear = nearDistance;
    mDOFFarRamp = farRamp;
    mDOFNearRamp = nearRamp;
}

CameraPostEffectValues Camera::GetPostEffectValues() const {
    CameraPostEffectValues values;
    values.mbDOFEnabled = mbDOFEnabled;
    values.mFXLevelsActive = mFXLevelsActive;
    values.mFXRadialBlurActive = mFXRadialBlurActive;
    values.mbFXMotionBlurEnabled = mFXMotionBlurActive;
    // Fills the array in GetDOF's order: far distance, near distance, far ramp, near ramp.
    GetDOF(values.mDepthOfField[0], values.mDepthOfField[1], values.mDepthOfField[2],
           values.mDepthOfField[3]);
    values.mMotionBlurThresholds = {mFXMotionBlurMovementThresholdActive, mFXMotionBlurMovementThreshold,
                                    mFXMotionBlurRotationThresholdActive, mFXMotionBlurRotationThreshold};
    values.mRadialBlurIntensity = mFXRadialBlurIntensity;
    values.mRadialBlurInnerRadius = mFXRadialBlurInnerRadius;
    values.mRadialBlurOuterRadius = mFXRadialBlurOuterRadius;
    values.mRadialBlurTint = mFXRadialBlurTint;
    values.mRadialBlurTintIntensity = mFXRadialBlurTintIntensity;
    values.mRadialBlurScale = mFXRadialBlurScale;
    values.mMotionBlurIntensity = mFXMotionBlurIntensity;
    return values;
}

bool Camera::TakeDelayMotionBlur() {
    // Read before the clear, so the caller gets the request as it stood.
    const bool delay = mbFXDelayMotionBlur;
    ClearDelayMotionBlur();
    return delay;
}

// ---- placement ----

const Transform& Camera::WorldTransform() {
    // Without an agent the flag is only lowered and the stored transform stands, which is how an
    // unbound camera keeps what the setters wrote.
    if (mbWorldTransformDirty) {
        if (mpAgent)
            mWorldTransform = mpAgent->GetWorldTransform();
        mbWorldTransformDirty = false;
    }
    return mWorldTransform;
}

Node* Camera::BoundNode() const {
    return mpAgent ? mpAgent->GetNode() : nullptr;
}

// Asks the node directly, past the cached transform, and gives a default Transform when there is
// no agent or node.
Transform Camera::AgentNodeTransform() const {
    Node* const node = BoundNode();
    return node ? node->GetGlobalTransform() : Transform();
}

void Camera::SetWorldTransform(const Transform& transform) {
    // With a node, the node owns the placement: mWorldTransform is not written here but refreshed
    // later through WorldTransform.
    if (Node* const node = BoundNode()) {
        node->SetWorldPosition(transform.mTrans);
        node->SetWorldRotation(transform.mRot);
        return;
    }
    mWorldTransform = transform;
    MarkPlacementDirty();
}

void Camera::SetWorldPosition(const Vector3& position) {
    if (Node* const node = BoundNode()) {
        node->SetWorldPosition(position);
        return;
    }
    mWorldTransform.mTrans = position;
    MarkPlacementDirty();
}

void Camera::SetWorldRotation(const Quaternion& rotation) {
    if (Node* const node = BoundNode()) {
        node->SetWorldRotation(rotation);
        return;
    }
    mWorldTransform.mRot = rotation;
    MarkPlacementDirty();
}

void Camera::LookAt(const Vector3& target) {
    if (Node* const node = BoundNode()) {
        node->FacePosition(target);
        return;
    }
    // A direction too short to normalise stays unscaled; SetDirection then leaves the rotation.
    mWorldTransform.mRot.SetDirection((target - mWorldTransform.mTrans).Normalized());
    MarkPlacementDirty();
}

void Camera::SetPositionAndLookAt(const Vector3& position, const Vector3& target) {
    // The position must be set first, since LookAt takes its direction from where the camera
    // stands. Moving an unbound camera from the origin to (0, 0, 5) with the origin as target
    // gives (0, 0, -5), normalised to (0, 0, -1); in the other order the direction would have no
    // length.
    SetWorldPosition(position);
    LookAt(target);
}
