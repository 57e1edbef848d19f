// The procedural eyes: their three values, binding to a chore agent, and the turn toward the camera that
// every value applies with its own weight.
#include "anim/procedural/ProceduralEyes.h"

#include <algorithm>
#include <cmath>

#include "anim/AnimationPlay.h"
#include "anim/PlaybackController.h"
#include "anim/SkeletonInstance.h"
#include "anim/mixers/ComputedValue.h"
#include "anim/procedural/ProceduralLookAt.h"
#include "anim/procedural/ProceduralOperations.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace {

// The eyes play for as long as their controller holds them.
constexpr float kEyesLength = 1.0f;
// A ramping value reaches the whole incoming contribution at a tenth of it.
constexpr float kRampFactor = 10.0f;

// Where the eyes look: the bottom scene's active camera, else the world origin.
Vector3 CameraPosition() {
    Scene* const scene = Scene::GetBottomScene();
    Camera* const camera = scene ? scene->GetActiveCamera() : nullptr;
    Agent* const agent = camera ? camera->GetAgent() : nullptr;
    Node* const node = agent ? agent->GetNode() : nullptr;
    return node ? node->GetGlobalTransform().mTrans : Vector3(0.0f, 0.0f, 0.0f);
}

} // namespace

ProceduralEyes::ProceduralEyes() {
    mLength = kEyesLength;
    Procedural_Eyes_Value** const slots[] = {&mpValue1, &mpValue2, &mpValue3};
    for (Procedural_Eyes_Value** slot : slots) {
        auto* const value = new Procedural_Eyes_Value;
        value->mpEyes = this;
        *slot = value;
        AddValue(value);
    }
    mpValue3->mbRampContribution = false;
}

ProceduralEyes::~ProceduralEyes() {
    // The animation's value list owns and ends the values.
    mpValue1 = mpValue2 = mpValue3 = nullptr;
    mpAgent = nullptr;
}

void ProceduralEyes::SetValueNames(const Symbol& first, const Symbol& second, const Symbol& third) {
    const Symbol* const names[] = {&first, &second, &third};
    Procedural_Eyes_Value* const values[] = {mpValue1, mpValue2, mpValue3};
    for (int i = 0; i < 3; ++i) {
        values[i]->mName = *names[i];
        values[i]->SetFlagsTopByte(eValueKind_SkeletonNode);
        // Bone data of the homogeneous kind: what an animation's pose mixes (the eyes move no translation).
        values[i]->mFlags |= eValueNameNotCollected;
    }
}

bool ProceduralEyes::BindToChoreAgent(const AnimationPlayRecord& record) {
    if (!record.mpController)
        return false;
    const Ptr<PlaybackController> controller(record.mpController);
    mpAgent = record.mpAgentInstance ? record.mpAgentInstance->GetAgent() : nullptr;
    mpValue3->mFixedWeight = mValue3Weight;
    return PlayOnController(record);
}

Quaternion ProceduralEyes::ComputeEyeRotation() {
    Agent* const agent = mpAgent.get();
    if (!agent)
        return Quaternion();
    const Vector3 target = CameraPosition();
    SkeletonInstance* const instance = SkeletonInstance::FindForAgent(agent);
    const Ptr<Node> reference(instance ? instance->FindNode(mpValue2->mName) : nullptr);
    if (!reference)
        return Quaternion();
    // Measured with the bone at rest against its parent: the eyes' own turn must not feed back into it.
    const Quaternion saved = reference->GetLocalTransform().mRot;
    reference->SetLocalRotation(Quaternion());
    const Transform& global = reference->GetGlobalTransform();
    const Vector3 d = global.mRot.Conjugate().Rotate(target - global.mTrans);
    reference->SetLocalRotation(saved);

    // A camera at the bone or straight above or below it gives no direction to turn to.
    const float horizontal = std::sqrt(d.x * d.x + d.z * d.z);
    const float length = d.Length();
    if (!(horizontal > 0.0f) || !(length > 0.0f))
        return Quaternion();
    float yaw = 0.0f;
    const float c = std::clamp(d.z / horizontal, -1.0f, 1.0f);
    if (c < 1.0f) {
        yaw = std::min(std::acos(c), mYawLimit);
        if (d.x < 0.0f)
            yaw = -yaw;
    }
    float pitch = std::asin(std::clamp(d.y / length, -1.0f, 1.0f));
    if (pitch < -mDownLimit)
        pitch = -mDownLimit;
    else if (pitch >= mUpLimit)
        pitch = mUpLimit;
    Quaternion rotation;
    rotation.SetEuler(-pitch, yaw, 0.0f);
    return rotation;
}

void Procedural_Eyes_Value::ComputeValue(void* result, PlaybackController*, float,
                                         const float* contribution) {
    const float c = contribution ? *contribution : 1.0f;
    auto& record = *static_cast<ComputedValue<Transform>*>(result);
    record.mValue.mRot = mpEyes ? mpEyes->ComputeEyeRotation() : Quaternion();
    // The pose moves a bone's translation with its rotation's weight: the bone is left where it rests.
    SkeletonInstance* const instance =
        SkeletonInstance::FindForAgent(mpEyes ? mpEyes->mpAgent.get() : nullptr);
    if (Node* const bone = instance ? instance->FindNode(mName) : nullptr)
        record.mValue.mTrans = ProceduralRestTranslation(*bone, instance, false);
    record.mTranslationContribution = 0.0f;
    const float weight = mbRampContribution ? std::min(kRampFactor * c, 1.0f) : mFixedWeight;
    record.mRotationContribution = weight * c;
}

MetaClassDescription* Procedural_Eyes_Value::GetMetaClassDescription() const {
    return ::GetMetaClassDescription<Procedural_LookAt_Value>();
}
