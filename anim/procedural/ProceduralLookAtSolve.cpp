// The look-at's solve: the host node and the target point, the direction to it in the host's rest frame
// as yaw and pitch, the constraints' choice of angles, and the value that hands the result to its mixer.
#include <algorithm>
#include <cmath>

#include "anim/PlaybackController.h"
#include "anim/SkeletonInstance.h"
#include "anim/SkeletonPose.h"
#include "anim/mixers/ComputedValue.h"
#include "anim/mixers/MixerThresholds.h"
#include "anim/procedural/ProceduralLookAt.h"
#include "anim/procedural/ProceduralOperations.h"
#include "foundation/ScalarMath.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace {

// Larger than any angle's distance to a constraint: the first usable constraint always wins it.
constexpr float kNoDistance = 99999.0f;

// The agent the look-at turns toward: the bottom scene's camera for "cam", else the agent of that name.
Agent* FindTargetAgent(const String& name) {
    if (name == Procedural_LookAt::kCameraTarget) {
        Scene* const scene = Scene::GetBottomScene();
        Camera* const camera = scene ? scene->GetActiveCamera() : nullptr;
        return camera ? camera->GetAgent() : nullptr;
    }
    return Agent::FindAgent(Symbol(name));
}

// The point the look-at turns toward: the offset in the frame of the target agent's named extra node or
// bone, else of its own node.
Vector3 TargetPoint(Agent& target, const String& nodeName, const Vector3& offset) {
    Node* node = target.GetNode();
    if (!nodeName.empty())
        if (SkeletonInstance* const instance = SkeletonInstance::FindForAgent(&target)) {
            const Symbol name(nodeName);
            Node* const extra = instance->GetExtraNode(name, false);
            Node* const found = extra ? extra : static_cast<Node*>(instance->FindNode(name));
            if (found)
                node = found;
        }
    return node->GetGlobalTransform().ToWorld(offset);
}

// Yaw and pitch in degrees of a direction in the host frame; +Z is straight ahead. A direction with no
// horizontal part (or d.x exactly 0, ahead or behind) has yaw 0, the zero direction pitch 0 too.
void DirectionAngles(const Vector3& d, float& yaw, float& pitch) {
    const float horizontal = std::sqrt(d.x * d.x + d.z * d.z);
    yaw = 0.0f;
    if (d.x != 0.0f && horizontal > 0.0f) {
        const float c = std::clamp(d.z / horizontal, -1.0f, 1.0f);
        yaw = (d.x > 0.0f ? 1.0f : -1.0f) * std::acos(c) * kRadToDeg;
    }
    const float length = d.Length();
    pitch = length > 0.0f ? std::asin(std::clamp(d.y / length, -1.0f, 1.0f)) * kRadToDeg : 0.0f;
}

// One angle against one constraint's bounds (bounds given either way round are taken as written: an
// angle lies within them only when min <= angle <= max). Answers whether the constraint wins the angle.
bool FitAngle(float angle, float minimum, float maximum, float& best, float& out) {
    if (!(best > 0.0f) || minimum == maximum)
        return false;
    if (angle >= minimum && angle <= maximum) {
        out = angle;
        best = 0.0f;
        return true;
    }
    const float distance = std::min(std::fabs(angle - minimum), std::fabs(angle - maximum));
    if (!(distance < best))
        return false;
    out = angle < minimum ? minimum : maximum;
    best = distance;
    return true;
}

} // namespace

Vector3 ProceduralRestTranslation(Node& host, SkeletonInstance* instance, bool privateMode) {
    const SklBoneShape* const shape = instance ? instance->FindShapeOf(&host) : nullptr;
    if (!shape)
        return host.GetLocalTransform().mTrans;
    if (privateMode)
        return shape->mBoneRestXform.mTrans;
    const Skeleton* const skeleton = instance->GetSkeleton();
    const int32_t entry = skeleton ? skeleton->FindEntryIndex(host.GetName()) : -1;
    return entry >= 0 ? shape->ToAnimationSpace(skeleton->GetEntry(entry).mLocalPos)
                      : static_cast<SklNodeData&>(host).mAnimatedXform.mTrans;
}

Node* Procedural_LookAt::GetHostNode(Procedural_LookAt_InstanceData* data) {
    Agent* const agent = data ? data->mpHostAgent.get() : nullptr;
    SkeletonInstance* const instance = SkeletonInstance::FindForAgent(agent);
    if (!instance)
        return nullptr;
    if (!IsPrivateMode(data))
        return instance->FindNode(Symbol(mHostNode));
    SkeletonExtraNode* const node = instance->GetExtraNode(GetPrivateNodeName(mHostNode), true);
    if (node && !node->GetFirstChild())
        AttachPrivateNode(data);
    return node;
}

void Procedural_LookAt::ConstrainAngles(float yaw, float pitch, float& outYaw, float& outPitch) const {
    float bestYaw = kNoDistance;
    float bestPitch = kNoDistance;
    int32_t chosen = mForcedConstraintIndex;
    outYaw = 0.0f;
    outPitch = 0.0f;
    for (int32_t i = 0; i < mLookAtConstraints.GetSize(); ++i) {
        if (mForcedConstraintIndex != kAllConstraints && mForcedConstraintIndex != i)
            continue;
        const Constraint& c = mLookAtConstraints[i];
        if (FitAngle(yaw, c.mMinLeftRight, c.mMaxLeftRight, bestYaw, outYaw))
            chosen = i;
        if (FitAngle(pitch, c.mMinUp, c.mMaxUp, bestPitch, outPitch))
            chosen = i;
    }
    // A forced index past the constraints chooses none: its offsets do not exist.
    if (chosen >= 0 && chosen < mLookAtConstraints.GetSize()) {
        outYaw += mLookAtConstraints[chosen].mLeftRightFixedOffsset;
        outPitch += mLookAtConstraints[chosen].mUpDownFixedOffsset;
    }
}

Transform Procedural_LookAt::ComputeLookAt(Procedural_LookAt_InstanceData* data) {
    Agent* const agent = data ? data->mpHostAgent.get() : nullptr;
    if (!agent || !agent->GetNode())
        return Transform();
    SkeletonInstance* const instance = SkeletonInstance::FindForAgent(agent);
    Node* host = GetHostNode(data);
    Vector3 translation;
    if (host) {
        translation = ProceduralRestTranslation(*host, instance, IsPrivateMode(data));
    } else {
        host = agent->GetNode();
        translation = host->GetLocalTransform().mTrans;
    }
    Agent* const target = FindTargetAgent(mTargetAgent);
    if (!target || !target->GetNode())
        return Transform();
    const Vector3 point = TargetPoint(*target, mTargetNode, mTargetOffset);
    // Measured with the host at its rest rotation: the look-at's own turn must not feed back into it.
    const Quaternion saved = host->GetLocalTransform().mRot;
    host->SetLocalRotation(mRestRotation);
    const Vector3 direction = host->GetGlobalTransform().ToLocal(point);
    host->SetLocalRotation(saved);
    float yaw = 0.0f;
    float pitch = 0.0f;
    DirectionAngles(direction, yaw, pitch);
    float outYaw = 0.0f;
    float outPitch = 0.0f;
    ConstrainAngles(yaw, pitch, outYaw, outPitch);
    Quaternion rotation;
    rotation.SetEuler(-outPitch * kDegToRad, outYaw * kDegToRad, 0.0f);
    return Transform(rotation, translation);
}

// ---- the value ----

MetaClassDescription* Procedural_LookAt_Value::GetValueDescription() const {
    return GetKind() == eValueKind_SkeletonNode ? ::GetMetaClassDescription<Transform>()
                                                : ::GetMetaClassDescription<SkeletonPose>();
}

void Procedural_LookAt_Value::ComputeValue(void* result, PlaybackController* controller, float,
                                           const float* contribution) {
    Procedural_LookAt_InstanceData* const data =
        controller ? controller->GetObjData<Procedural_LookAt_InstanceData>(Symbol(), false) : nullptr;
    // The record is the one of the mixer the value was routed to, whatever its mode is now.
    const bool privateRoute = data ? data->mbRoutedPrivately : GetKind() == eValueKind_SkeletonNode;
    if (privateRoute) {
        auto& record = *static_cast<ComputedValue<Transform>*>(result);
        record.mValue = mpLookAt ? mpLookAt->ComputeLookAt(data) : Transform();
        record.mTranslationContribution = 0.0f;
        record.mRotationContribution = contribution ? *contribution : 1.0f;
        return;
    }
    auto& pose = *static_cast<SkeletonPose*>(result);
    if (pose.mpSkeleton && pose.mpSkeleton->GetSerial() != mCachedSkeletonSerial) {
        mCachedSkeletonSerial = pose.mpSkeleton->GetSerial();
        mBoneIndex = pose.mpSkeleton->FindEntryIndex(mBoneName);
    }
    const bool written = pose.mpSkeleton && pose.mpValue && pose.mpContribution && contribution &&
                         mBoneIndex >= 0 && mBoneIndex < pose.mBoneCount &&
                         contribution[mBoneIndex] > kMixerCountedContribution;
    if (written) {
        SkeletonPose::SetBoneTransform(pose.mpValue, mBoneIndex,
                                       mpLookAt ? mpLookAt->ComputeLookAt(data) : Transform());
        pose.mpContribution[mBoneIndex] = contribution[mBoneIndex];
    }
    pose.mCoverage = eCoveragePartial;
}
