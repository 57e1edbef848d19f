// The navigation camera's per-frame update: whether the camera has to move, its goal position, rotation
// and field of view per mode, the damping towards them, the track-time search of the tracking modes,
// settling and the reset of every camera.
#include <cmath>

#include "anim/AnimationManager.h"
#include "anim/PlaybackController.h"
#include "anim/SkeletonInstance.h"
#include "anim/mixers/ComputedValue.h"
#include "anim/values/SingleContributionValue.h"
#include "anim/values/SingleValue.h"
#include "app/GameEngine.h"
#include "chore/Mover.h"
#include "foundation/EngineFunctions.h"
#include "object/PropertySet.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/nav/NavCam.h"

namespace {

using Mode = NavCam::EnumMode;

// A home position this close to the origin (squared length) is no home position.
constexpr float kNoHomeSquared = 0.0001f;
constexpr float kDegreesPerRadian = 57.2957763671875f;
constexpr float kFullTurnDegrees = 360.0f;
// The share of the remaining field-of-view change that each damped frame keeps.
constexpr float kFieldOfViewKeep = 0.9f;
constexpr float kFieldOfViewSettled = 0.6f; // degrees
// A direction shorter than this (squared) is divided by 1.
constexpr float kTinySquared = 1e-20f;

// The track-time search.
constexpr float kTrackNotFound = 9999999.0f;
constexpr float kTrackFirstStep = 0.1f;
constexpr float kTrackStepShrink = 0.1f;
// Steps 0.1, 0.01, 0.001 and 0.0001.
constexpr int kTrackPasses = 4;
// A pass samples the track at most this often (10,000 seconds of track at the first step): a damaged
// or absurd length must not stall the frame.
constexpr int kMostTrackSamples = 100000;
// A target at or behind the camera plane counts as this far off the view axis.
constexpr float kBehindCameraOffset = -1000000.0f;

const Symbol& KeyAnimationTime() {
    static const Symbol key(NavCam::kKeyAnimationTime);
    return key;
}
const Symbol& KeyStartPosition() {
    static const Symbol key("Scene: Start Position");
    return key;
}
const Symbol& KeyStartRotation() {
    static const Symbol key("Scene: Start Quaterion");
    return key;
}

float ClampTime(float time, float minimum, float maximum) {
    if (time < minimum)
        time = minimum;
    if (time > maximum)
        time = maximum;
    return time;
}

// The transform of a camera track sample: the value with its additive part composed after it.
Transform ComposeSample(const ComputedValue<Transform>& record) {
    const Transform& value = record.mValue;
    const Transform& additive = record.mAdditiveValue;
    return Transform(value.mRot * additive.mRot, value.mTrans + value.mRot.Rotate(additive.mTrans));
}

// The rotation of a node at `position` turned towards `lookAt`; the node is put back as it was.
Quaternion Look(Node& node, const Vector3& position, const Vector3& lookAt) {
    const Transform saved = node.GetGlobalTransform();
    node.SetWorldPosition(position);
    node.FacePosition(lookAt);
    const Quaternion rotation = node.GetGlobalTransform().mRot;
    node.SetWorldRotation(saved.mRot);
    node.SetWorldPosition(saved.mTrans);
    return rotation;
}

// The agent's poses and mover brought up to date now.
void ApplyAgentNow(Agent& agent, bool properties) {
    if (properties)
        if (AnimationManager* const manager = AnimationManager::Get(agent, false))
            manager->UpdateProperties();
    if (SkeletonInstance* const skeleton = SkeletonInstance::FindForAgent(&agent))
        skeleton->UpdatePose();
    if (Mover* const mover = Mover::Get(agent, false))
        mover->Update();
}

// One plane through the camera's frame: a point p is inside when n.p + d >= 0.
struct TrackPlane {
    Vector3 mNormal;
    float mDistance;
    bool Inside(const Vector3& p) const {
        return mNormal.x * p.x + mNormal.y * p.y + mNormal.z * p.z + mDistance >= 0.0f;
    }
};

// The track-time search's next time: `end` when the step no longer moves the time.
float NextTrackTime(float t, float step, float end) {
    const float next = t + step;
    return next > t ? next : end;
}

} // namespace

Camera* NavCam::GetCamera() const {
    if (mpAgent)
        if (Node* const node = mpAgent->GetNode())
            if (Camera* const own = node->GetObjData<Camera>(Symbol(), false))
                return own;
    Agent* const target = mpTarget.get();
    return target ? target->GetActiveCamera() : nullptr;
}

void NavCam::UpdateAll() {
    for (NavCam* navCam = GetList().GetHead(); navCam;) {
        NavCam* const next = NavCamList::GetNext(navCam);
        Agent* const agent = navCam->mpAgent;
        const Ptr<Node> node(agent ? agent->GetNode() : nullptr);
        Camera* const camera = node ? navCam->GetCamera() : nullptr;
        if (!camera) {
            navCam = next;
            continue;
        }
        if (!navCam->mbAlwaysActive && camera->GetAgent() != node->GetAgent()) {
            if (navCam->mpController)
                navCam->mpController->Stop();
            if (navCam->mbResetOnActivate)
                navCam->mbResetPending = true;
            navCam = next;
            continue;
        }
        const uint32_t limits = eOrbitMinSet | eOrbitMaxSet;
        if ((navCam->mOrbitFlags & limits) == limits && !(navCam->mOrbitFlags & eOrbitPosSet)) {
            navCam->mOrbitPos = navCam->ClampOrbit(navCam->mPendingOrbitOffset);
            navCam->mOrbitFlags |= eOrbitPosSet;
        }
        navCam->Update();
        navCam->mbResetPending = false;
        navCam = next;
    }
}

bool NavCam::OrbitPosition(Agent& target, Vector3& out) const {
    Node* const node = target.GetNode();
    if (!node)
        return false;
    Vector3 offset;
    mOrbitPos.ToVector3(offset);
    const Transform& world = node->GetGlobalTransform();
    out = mbOrbitRelative ? world.mTrans + world.mRot.Rotate(mTargetOffset + offset) : world.mTrans + offset;
    return true;
}

bool NavCam::SampleCameraTrack(Transform& out) const {
    if (!mpCameraTrack || !mpController)
        return false;
    ComputedValue<Transform> record;
    record.mValue = Transform();
    const float full = 1.0f;
    mpCameraTrack->ComputeValue(&record, nullptr, mpController->GetTime(), &full);
    out = ComposeSample(record);
    return true;
}

void NavCam::Update() {
    if (mbLocked || !mpAgent)
        return;
    PlaybackController* const controller = mpController.get();
    if (mMode.mVal == Mode::eNone) {
        if (controller)
            controller->Stop();
        return;
    }
    if (!mbTargetResolved) {
        mpTarget = nullptr;
        if (!mTargetAgentName.empty())
            mpTarget = Agent::FindAgent(Symbol(mTargetAgentName));
        mbTargetResolved = true;
        if (mbResetOnActivate)
            mbResetPending = true;
    }
    Scene* const scene = mpAgent->GetScene();
    const float timeScale = scene ? scene->GetTimeScale() : 0.0f;
    if (!(timeScale > 0.0f))
        return;
    Camera* const camera = GetCamera();
    if (!camera || !controller)
        return;
    Agent* const cameraAgent = camera->GetAgent();
    Scene* const cameraScene = cameraAgent ? cameraAgent->GetScene() : nullptr;
    const bool active = mbAlwaysActive || (cameraScene && cameraScene->GetActiveCamera() == camera);
    if (!active)
        return;
    const Ptr<Node> node(mpAgent->GetNode());
    if (!node)
        return;

    Agent* const target = mpTarget.get();
    Ptr<Node> lookAt;
    if (target) {
        if (!mTargetNodeName.empty())
            lookAt = target->FindNode(Symbol(mTargetNodeName));
        if (!lookAt)
            lookAt = target->GetNode();
    }
    bool smooth = !(mbResetOnActivate && mbResetPending);

    Vector3 aim(0.0f, 0.0f, 0.0f);
    if (target) {
        ApplyAgentNow(*target, false);
        if (lookAt) {
            const Transform& world = lookAt->GetGlobalTransform();
            aim = world.mTrans + world.mRot.Rotate(mTargetOffset);
        }
    }
    const Vector3 screen = camera->WorldPosToScreenPos(aim);
    const float h = mHorizontalTriggerPercentage;
    const float v = mVerticalTriggerPercentage;
    const bool needMove =
        mbResetPending || screen.x < h || screen.x > 1.0f - h || screen.y < v || screen.y > 1.0f - v;

    Animation* const inUse = mpAnimationInUse.get();
    bool moveAnyway = false;
    switch (mMode.mVal) {
    case Mode::eAnimation_Track:
    case Mode::eAnimation_Pos_ProceduralLookAt:
        controller->Play();
        mAnimationTime = ComputeTrackTime(aim);
        if (PropertySet* const props = mpAgent->GetAgentProps().GetObject())
            props->SetKeyValue(KeyAnimationTime(), mAnimationTime);
        controller->SetTime(mAnimationTime);
        break;
    case Mode::eAnimation_Time:
        if (!inUse)
            return;
        mAnimationTime = ClampTime(mAnimationTime, mAnimationMinTime, mAnimationMaxTime);
        controller->Play();
        controller->SetTime(mAnimationTime);
        if (PropertySet* const props = mpAgent->GetAgentProps().GetObject())
            props->SetKeyValue(KeyAnimationTime(), mAnimationTime);
        moveAnyway = true;
        break;
    default:
        controller->Play();
        break;
    }
    if (!needMove && !mbMoving && !moveAnyway)
        return;

    // U13: the field of view of the camera bound at set-up, with the track's at the controller's time.
    float fov = ScaledFieldOfView(mpCamera);
    if (mpFieldOfViewTrack && controller->IsActive()) {
        ComputedValue<float> record;
        const float full = 1.0f;
        mpFieldOfViewTrack->ComputeValue(&record, controller, controller->GetTime(), &full);
        fov = fov + (record.mValue - fov) * controller->GetContribution() * record.mContribution +
              record.mAdditiveValue;
    }

    // U14: the goal position.
    const Transform& cameraWorld = node->GetGlobalTransform();
    Vector3 goal = mHomePos.LengthSquared() > kNoHomeSquared ? mHomePos : cameraWorld.mTrans;
    Transform sample;
    bool sampled = false;
    switch (mMode.mVal) {
    case Mode::eLookAt:
        goal = node->GetLocalTransform().mTrans;
        break;
    case Mode::eOrbit:
        if (target)
            OrbitPosition(*target, goal);
        break;
    case Mode::eAnimation_Track:
    case Mode::eAnimation_Pos_ProceduralLookAt:
        if (inUse && target && (sampled = SampleCameraTrack(sample)))
            goal = sample.mTrans;
        break;
    case Mode::eAnimation_Time:
        if (inUse && (sampled = SampleCameraTrack(sample)))
            goal = sample.mTrans;
        break;
    case Mode::eScenePosition:
        if (PropertySet* const sceneProps = mpAgent->GetSceneProps().GetObject())
            sceneProps->GetKeyValue(KeyStartPosition(), goal, true);
        break;
    case Mode::eDynamicConversationCamera:
        if (Agent* const reference = Agent::FindAgent(Symbol(mConversationReference))) {
            const Vector3 d = reference->GetWorldPosition() - aim;
            const float n = d.LengthSquared() < kTinySquared ? 1.0f : d.Length();
            goal = aim + d * (mConversationDistance / n);
        }
        break;
    default:
        break;
    }

    // U15, U16: the damping factor and the damped position.
    float k = mDampenValue * timeScale * GetAverageFrameTime();
    if (k <= 0.0f)
        smooth = false;
    if (k > 1.0f)
        k = 1.0f;
    bool positionSettled = true;
    if (smooth) {
        const Vector3 current = node->GetLocalTransform().mTrans;
        const Vector3 damped = current + (goal - current) * k;
        positionSettled = (goal - damped).Length() < mMinMoveAmount;
        goal = damped;
    }

    // U17: the goal rotation. The procedural look-at and conversation modes turn towards the target as
    // the look-at mode does.
    Quaternion rotation = Quaternion::Identity;
    switch (mMode.mVal) {
    case Mode::eLookAt:
    case Mode::eAnimation_Pos_ProceduralLookAt:
    case Mode::eDynamicConversationCamera:
        controller->Play();
        rotation = Look(*node, goal, aim);
        break;
    case Mode::eOrbit:
        if (target && OrbitPosition(*target, goal))
            rotation = Look(*node, goal, aim);
        break;
    case Mode::eAnimation_Track:
        if (inUse && sampled)
            rotation = sample.mRot;
        break;
    case Mode::eAnimation_Time:
        if (inUse && sampled)
            rotation = sample.mRot;
        break;
    case Mode::eScenePosition:
        if (PropertySet* const sceneProps = mpAgent->GetSceneProps().GetObject())
            sceneProps->GetKeyValue(KeyStartRotation(), rotation, true);
        break;
    default:
        break;
    }

    // U18: the damped rotation and field of view.
    bool rotationSettled = true;
    if (smooth) {
        Quaternion damped;
        node->GetLocalTransform().mRot.Slerp(rotation, k, damped);
        // Rounding can push the dot product of two unit rotations just past 1.
        const float dot = std::fmax(-1.0f, std::fmin(1.0f, damped.Dot(rotation)));
        const float angle = 2.0f * std::acos(dot) * kDegreesPerRadian;
        rotationSettled = angle < mMinRotateAmount || angle > kFullTurnDegrees - mMinRotateAmount;
        rotation = damped;
        if (mpFieldOfViewTrack) {
            mpFieldOfViewValue->mValue = fov;
            const float current = ScaledFieldOfView(GetCamera());
            fov = current + (fov - current) * k;
            mpFieldOfViewValue->mValue = fov;
        }
    }

    // U19, U20.
    mpTransformValue->mValue = Transform(rotation, goal);
    bool fovSettled = true;
    if (mpFieldOfViewTrack && smooth) {
        const float current = ScaledFieldOfView(GetCamera());
        fov = current + (fov - current) * kFieldOfViewKeep;
        fovSettled = std::fabs(current - fov) < kFieldOfViewSettled;
    }
    mpFieldOfViewValue->mValue = fov;

    // U21.
    mbMoving = !(rotationSettled && positionSettled && fovSettled);
    if (mbResetPending)
        ApplyAgentNow(*mpAgent, true);
}

float NavCam::ComputeTrackTime(const Vector3& target) {
    Animation* const inUse = mpAnimationInUse.get();
    PlaybackController* const controller = mpController.get();
    if (!mpTarget.get() || !inUse || !controller || !mpCameraTrack)
        return 0.0f;
    Camera* const camera = GetCamera();
    if (!camera)
        return 0.0f;
    float horizontal = 0.0f, vertical = 0.0f;
    camera->GetFOVRadians(horizontal, vertical);
    const float ch = std::cos(horizontal * 0.5f), sh = std::sin(horizontal * 0.5f);
    const float cv = std::cos(vertical * 0.5f), sv = std::sin(vertical * 0.5f);
    // The camera looks along +z: near, far, then the four sides through the eye.
    const TrackPlane planes[] = {
        {Vector3(0.0f, 0.0f, 1.0f), -camera->GetNearClip()},
        {Vector3(0.0f, 0.0f, -1.0f), camera->GetFarClip()},
        {Vector3(ch, 0.0f, sh), 0.0f},
        {Vector3(-ch, 0.0f, sh), 0.0f},
        {Vector3(0.0f, cv, sv), 0.0f},
        {Vector3(0.0f, -cv, sv), 0.0f},
    };
    Node* const cameraNode = mpAgent ? mpAgent->GetNode() : nullptr;
    Node* const parent = cameraNode ? cameraNode->GetParent() : nullptr;

    const float length = inUse->mLength;
    float start = 0.0f, end = length, step = kTrackFirstStep;
    float bestAll = kTrackNotFound, bestInside = kTrackNotFound;
    float bestAllTime = kTrackNotFound, bestInsideTime = kTrackNotFound;
    for (int pass = 1;; ++pass) {
        // A step too small to move a time this large ends the pass (far into a long track the finer
        // steps vanish in the float's rounding, and the pass would never end).
        int samples = 0;
        for (float t = start; t < end && samples < kMostTrackSamples;
             t = NextTrackTime(t, step, end), ++samples) {
            controller->SetTime(t);
            ComputedValue<Transform> record;
            record.mValue = Transform();
            const float contribution = controller->GetContribution();
            mpCameraTrack->ComputeValue(&record, controller, t, &contribution);
            Transform placed = ComposeSample(record);
            if (parent) {
                const Transform& up = parent->GetGlobalTransform();
                placed = Transform(up.mRot * placed.mRot, up.ToWorld(placed.mTrans));
            }
            const Vector3 q = placed.ToLocal(target);
            const float w = q.z > 0.0f ? 0.0f : kBehindCameraOffset;
            const float d = std::sqrt(q.x * q.x + q.y * q.y + w * w);
            if (d < bestAll) {
                bestAll = d;
                bestAllTime = t;
            }
            bool inside = true;
            for (const TrackPlane& plane : planes)
                inside = inside && plane.Inside(q);
            if (inside && d < bestInside) {
                bestInside = d;
                bestInsideTime = t;
            }
        }
        if (bestInsideTime == kTrackNotFound)
            return ClampTime(bestAllTime, mAnimationMinTime, mAnimationMaxTime);
        // The next pass looks around the best time, within the animation.
        start = std::fmax(bestInsideTime - step, 0.0f);
        end = std::fmin(bestInsideTime + step, length);
        step *= kTrackStepShrink;
        if (pass >= kTrackPasses)
            return ClampTime(bestInsideTime, mAnimationMinTime, mAnimationMaxTime);
    }
}

void NavCam::Settle(bool settle) {
    mbResetPending = settle;
    if (settle)
        Update();
}

void NavCam::ResetAll() {
    for (NavCam* navCam = GetList().GetHead(); navCam; navCam = NavCamList::GetNext(navCam))
        navCam->mbResetPending = true;
    if (GameEngine::GetRenderDelay() < 1)
        GameEngine::SetRenderDelay(1);
}
