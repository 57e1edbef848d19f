// A chore row playing on its agent: child controllers for its resources, the values bound through the
// binder (the agent's own node through the mover, wrapped when the resource gives an offset), the camera
// layer and the attachment, and the per-frame timing of each resource.
//
// Timing of a resource at chore time t, each frame:
// - its controller's time is its "time" control value sampled at t when that value has keys; else, without
//   blocks, t; with blocks, the time since the start of the block that holds t (times the block's scale,
//   wrapping at mResLength in a looping block), held at the end of the last block that began before t
//   and at 0 before the first; always held within [0, mResLength];
// - its contribution is its "contribution" control value sampled at t when that value has keys, else 1;
// - a resource with blocks contributes 0 at any t outside every block (a block spans [start, end]), and
//   its controller is held there: a sound on it waits (a voice, which plays whatever its contribution,
//   would be heard outside its blocks otherwise).
#include "chore/ChoreAgentInst.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "anim/AnimationManager.h"
#include "anim/PlaybackController.h"
#include "anim/mixers/BlockingValue.h"
#include "anim/mixers/ComputedValue.h"
#include "anim/values/KeyframedValue.h"
#include "app/EngineKeys.h"
#include "chore/Chore.h"
#include "chore/ChoreInst.h"
#include "chore/ChorePlaybackHooks.h"
#include "chore/Mover.h"
#include "object/MetaClassDescription.h"
#include "object/MetaOperation.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/CameraLayer.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace {

// Control values are sampled at full weight.
const float kControlWeight = 1.0f;

// The control value's sample at `time`; `fallback` when it is missing or has no keys.
float SampleControl(const ChoreResource& resource, const Symbol& name, float time, float fallback) {
    KeyframedValue<float>* const value = resource.FindControlValue<KeyframedValue<float>>(name);
    if (!value || value->GetNumSamples() == 0)
        return fallback;
    ComputedValue<float> record;
    value->ComputeValue(&record, nullptr, time, &kControlWeight);
    return record.mValue;
}

bool InsideSomeBlock(const ChoreResource& resource, float time) {
    for (const ChoreResource::Block& block : resource.mBlocks)
        if (time >= block.mStartTime && time <= block.mEndTime)
            return true;
    return resource.mBlocks.GetSize() == 0;
}

// The resource's own time at chore time `time` when its "time" value has no keys (see the rule above).
float UnkeyedResourceTime(const ChoreResource& resource, float time) {
    const float length = std::max(resource.mResLength, 0.0f);
    const ChoreResource::Block* placed = nullptr;
    bool inside = false;
    for (const ChoreResource::Block& block : resource.mBlocks) {
        if (time >= block.mStartTime && time <= block.mEndTime) {
            placed = &block;
            inside = true;
            break;
        }
        if (block.mStartTime <= time && (!placed || block.mStartTime > placed->mStartTime))
            placed = &block;
    }
    if (resource.mBlocks.GetSize() == 0)
        return std::clamp(time, 0.0f, length);
    if (!placed)
        return 0.0f;
    float own = ((inside ? time : placed->mEndTime) - placed->mStartTime) * placed->mScale;
    if (placed->mbLoopingBlock && length > 0.0f && own > 0.0f)
        own = std::fmod(own, length);
    // Not a number (a damaged block) plays from the start.
    return own > 0.0f ? std::min(own, length) : 0.0f;
}

// Held outside every block, let go inside one: the chore owns its resources' controllers, so the flag is
// its own to set.
void HoldOutsideBlocks(PlaybackController& controller, bool inside) {
    if (inside)
        controller.ClearFlags(PlaybackController::eCtrl_Held);
    else
        controller.SetFlags(PlaybackController::eCtrl_Held);
}

// The offset a resource gives its agent's own node: a transform value of that kind in its control
// animation, played in chore time.
AnimationValueInterfaceBase* FindNodeOffset(const ChoreResource& resource) {
    const Animation& control = resource.mControlAnimation;
    for (int32_t i = 0; i < control.GetValueCount(); ++i)
        if (AnimationValueInterfaceBase* const value = control.GetValue(i);
            value && value->GetKind() == eValueKind_AbsoluteNode &&
            value->GetValueDescription() == ::GetMetaClassDescription<Transform>())
            return value;
    return nullptr;
}

// A resource plays at the chore's priority raised by its own, held within the 32-bit range: scripts and
// chore files may give either one at its limit.
int32_t ResourcePriority(const PlaybackController* chore, const ChoreResource& resource) {
    const int64_t sum = int64_t(chore ? chore->GetPriority() : 0) + int64_t(resource.mPriority);
    return int32_t(
        std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

String ExtensionOf(const String& name) {
    const size_t dot = name.FindLast(".");
    return dot == String::npos ? String() : name.Substr(dot + 1);
}

} // namespace

ChoreAgentInst::ChoreAgentInst(ChoreInst& owner, ChoreAgent* row, Agent* agent, const String& agentName)
    : mOwner(owner), mpRow(row), mpAgent(agent), mAgentName(agentName), mbHadAgent(agent != nullptr) {}

ChoreAgentInst::~ChoreAgentInst() {
    Stop();
}

Agent* ChoreAgentInst::GetAgent() const {
    return mpAgent.get();
}

void ChoreAgentInst::Start() {
    ChoreAgent* const row = mpRow.get();
    Chore* const chore = mOwner.GetChore();
    if (!row || !chore)
        return;
    // The camera change of the row's layer may delete the chore instance, and this row with it, or end
    // the chore: nothing more of the row starts then (an attachment made would outlast the chore when it
    // is meant to stay, and move the agent when it is not).
    const WeakPtr<ChoreInst> owner(&mOwner);
    StartCameraLayer();
    if (!owner || mOwner.IsEndRequested())
        return;
    StartAttachment();
    // A resource's start may end the chore (a line's callback): the rest do not start then.
    for (int32_t i = 0; i < row->GetNumResources() && !mOwner.IsEndRequested(); ++i)
        PlayResource(row->GetResource(i));
}

void ChoreAgentInst::PlayResource(int32_t resourceIndex) {
    Chore* const chore = mOwner.GetChore();
    PlaybackController* const parent = mOwner.GetController();
    if (resourceIndex < 0 || resourceIndex >= chore->GetNumResources() || !parent)
        return;
    ChoreResource* const resource = chore->GetResource(resourceIndex);
    if (!resource || !resource->mbEnabled)
        return;
    Ptr<PlaybackController> controller(new PlaybackController);
    if (!controller)
        return;
    controller->SetName(Symbol(resource->mResName));
    controller->SetLength(resource->mResLength);
    controller->SetPriority(ResourcePriority(parent, *resource));
    controller->SetParent(parent);
    ResourcePlay& play = mPlays.emplace_back();
    play.mResourceIndex = resourceIndex;
    play.mpResource = resource;
    play.mpController = controller;
    // An object the resource embeds (a procedural look-at) plays itself; any other resource names its
    // object in the cache.
    MetaClassDescription* type = resource->GetEmbeddedType();
    void* object = resource->GetEmbeddedObject();
    if (!object) {
        type = MetaClassDescription::FindByExtension(ExtensionOf(resource->mResName));
        if (!type)
            return;
        play.mhObject.SetObjectByName(resource->mResName, type);
        object = play.mhObject.GetObject();
        if (!object)
            return;
    }
    AnimationPlayRecord record;
    record.mpAgentInstance = this;
    record.mpChoreResource = resource;
    record.mChoreResourceFlags = resource->mFlags;
    record.mpController = controller.get();
    record.mpResourceProperties = &resource->mResourceProperties;
    RunMetaOperation(object, type, nullptr, eMetaOp_PlayOnController, &record);
}

const ChoreAgentInst::ResourcePlay* ChoreAgentInst::FindPlay(const PlaybackController* controller) const {
    for (const ResourcePlay& play : mPlays)
        if (play.mpController.get() == controller)
            return &play;
    return nullptr;
}

PlaybackController* ChoreAgentInst::GetResourceController(int32_t resourceIndex) const {
    for (const ResourcePlay& play : mPlays)
        if (play.mResourceIndex == resourceIndex)
            return play.mpController.get();
    return nullptr;
}

bool ChoreAgentInst::BindValue(AnimationValueInterfaceBase* value, PlaybackController* controller) {
    Agent* const agent = GetAgent();
    if (!agent || !value || !controller)
        return false;
    const ResourcePlay* const play = FindPlay(controller);
    ChoreResource* const resource = play ? play->mpResource.get() : nullptr;
    if (AnimationManager* const manager = AnimationManager::Get(*agent, true)) {
        // The manager unbinds the controller from the skeleton, mesh and property keys when the row ends.
        manager->mpAgent = agent;
        manager->mpControllers.insert(Ptr<PlaybackController>(controller));
    }
    if (value->GetKind() != eValueKind_AbsoluteNode) {
        const bool bound = BindAnimatedValue(*agent, controller, value, eAnimTarget_All, resource);
        // A value that drives one of the agent's style keys tells its style, as an animation applied
        // through the agent's manager does: that is how a chore turns the agent's style idles on.
        if (value->HasFlags(kValueTargetsStyleKey) && gAnimationStyleHooks.OnAnimatedKey)
            gAnimationStyleHooks.OnAnimatedKey(*agent, controller, value);
        return bound;
    }
    if (resource && (resource->mFlags & kChoreResourceSkipsAbsoluteNode))
        return false;
    Mover* const mover = Mover::Get(*agent, true);
    if (!mover)
        return false;
    AnimationValueInterfaceBase* const offset = resource ? FindNodeOffset(*resource) : nullptr;
    bool bound = false;
    if (offset && controller->GetParent()) {
        auto* const blocking = new BlockingValue;
        blocking->Init(value, offset, controller);
        blocking->mFlags |= eValueOwnedByMixer;
        bound = mover->AddValue(controller, blocking);
        if (!bound)
            delete blocking;
    } else {
        bound = mover->AddValue(controller, value);
    }
    mbDrivesAbsoluteNode = mbDrivesAbsoluteNode || bound;
    return bound;
}

void ChoreAgentInst::Update(float choreTime) {
    PlaybackController* const controller = mOwner.GetController();
    for (ResourcePlay& play : mPlays) {
        const ChoreResource& resource = *play.mpResource;
        const float time =
            SampleControl(resource, kAnimValueTime, choreTime, UnkeyedResourceTime(resource, choreTime));
        float contribution = SampleControl(resource, kAnimValueContribution, choreTime, 1.0f);
        const bool inside = InsideSomeBlock(resource, choreTime);
        if (!inside)
            contribution = 0.0f;
        HoldOutsideBlocks(*play.mpController, inside);
        play.mpController->SetTime(time);
        play.mpController->SetContribution(contribution);
        // The chore's priority may have changed since the resource started.
        const int32_t priority = ResourcePriority(controller, resource);
        if (play.mpController->GetPriority() != priority)
            play.mpController->SetPriority(priority);
    }
    Agent* const agent = GetAgent();
    if (mbDrivesAbsoluteNode && agent && controller && controller->IsActive() &&
        gChorePlaybackHooks.SuppressWalkThisFrame)
        gChorePlaybackHooks.SuppressWalkThisFrame(*agent);
}

void ChoreAgentInst::StartCameraLayer() {
    Agent* const agent = GetAgent();
    Node* const node = agent ? agent->GetNode() : nullptr;
    Camera* const camera = node ? node->GetObjData<Camera>(Symbol(), false) : nullptr;
    Scene* const scene = agent ? agent->GetScene() : nullptr;
    if (!camera || !scene)
        return;
    mLayerName = mOwner.GetChore()->mName;
    if (CameraLayer* const layer = scene->CreateCameraLayer(mLayerName, reinterpret_cast<uintptr_t>(this))) {
        // Known before the push, whose camera change may stop the chore: the stop then takes the layer.
        mpLayerScene = scene;
        layer->PushCamera(camera);
    }
}

void ChoreAgentInst::StartAttachment() {
    const ChoreAgent::Attachment& attachment = mpRow->mAttachment;
    Agent* const agent = GetAgent();
    if (!attachment.mbDoAttach || !agent || !agent->GetNode())
        return;
    Agent* const target = Agent::FindAgent(Symbol(attachment.mAttachTo));
    if (!target || target == agent || !target->GetNode())
        return;
    Ptr<Node> parent = attachment.mAttachToNode.empty() ? Ptr<Node>(target->GetNode())
                                                        : target->FindNode(Symbol(attachment.mAttachToNode));
    if (!parent)
        return;
    Node* const node = agent->GetNode();
    if (!node->AttachTo(parent.get(), attachment.mbAttachPreserveWorldPos))
        return;
    if (!attachment.mbAttachPreserveWorldPos) {
        node->SetLocalPosition(attachment.mAttachPos);
        node->SetLocalRotation(attachment.mAttachQuat);
    }
    mbAttached = true;
    mpAttachedTo = parent.get();
    mpAttachedToAgent = target;
}

void ChoreAgentInst::Stop() {
    if (mbStopped)
        return;
    mbStopped = true;
    // What the stop runs (a resource's end callbacks, the camera change of the layer's removal) may run
    // scripts that delete the agent: it is looked up again after each of them.
    for (ResourcePlay& play : mPlays) {
        PlaybackController* const controller = play.mpController.get();
        Agent* const agent = GetAgent();
        // The agent's manager knows every resource controller (BindValue tells it); its removal reaches
        // the skeleton, the mover, the mesh and the property keys.
        if (AnimationManager* const manager = agent ? AnimationManager::Get(*agent, false) : nullptr)
            manager->RemoveController(controller);
        // Its end callbacks and finish: what the resource's object hung on it (a sound) ends too.
        if (!controller->HasFlags(PlaybackController::eCtrl_Finished))
            controller->Kill();
        controller->SetParent(nullptr);
    }
    mPlays.clear();
    if (Scene* const scene = mpLayerScene.get())
        scene->RemoveCameraLayer(mLayerName, reinterpret_cast<uintptr_t>(this));
    mpLayerScene = nullptr;
    Agent* const agent = GetAgent();
    // Only the chore's own attachment is undone: a node hung elsewhere meanwhile stays where it was put.
    // The agent it hung on gone took the attachment with it (its end lets its children go). Another
    // chore still playing that hung the agent on the same node keeps it there; the last one takes it off.
    if (mbAttached && agent && agent->GetNode() && mpAttachedToAgent &&
        agent->GetNode()->GetParent() == mpAttachedTo && !mpRow->mAttachment.mbLeaveAttachedWhenComplete &&
        !ChoreInst::IsAttachmentHeldElsewhere(*this, agent, mpAttachedTo))
        agent->GetNode()->Detach(true);
    mbAttached = false;
    mpAttachedTo = nullptr;
    mpAttachedToAgent = nullptr;
}
