// The animation player's per-agent record: the controllers playing on the agent, the animations gathered
// for one play, and the mixers that drive the agent's property keys.
#include "anim/AnimationManager.h"

#include <vector>

#include "anim/Animation.h"
#include "anim/AnimationPlay.h"
#include "anim/PlaybackController.h"
#include "anim/SkeletonInstance.h"
#include "anim/mixers/AnimationMixer.h"
#include "anim/mixers/ComputedValue.h"
#include "foundation/Callbacks.h"
#include "object/Handle.h"
#include "object/MetaClassTable.h"
#include "object/MetaContainers.h"
#include "object/MetaOpaqueTypes.h"
#include "object/MetaOperation.h"
#include "object/PropertySet.h"
#include "scene/Agent.h"
#include "scene/Node.h"

namespace {

// The plain player: every value goes to the agent through the one binder, with every target allowed.
class AgentBinding final : public AnimatedValueBinding {
public:
    AgentBinding(Agent& agent, uint32_t mask) : mAgent(agent), mMask(mask) {}
    Agent* GetAgent() const override { return &mAgent; }
    bool BindValue(AnimationValueInterfaceBase* value, PlaybackController* controller) override {
        return BindAnimatedValue(mAgent, controller, value, mMask, nullptr);
    }

private:
    Agent& mAgent;
    const uint32_t mMask;
};

using ManagerFinishCallback = MethodOptimizedImpl<AnimationManager, void(PlaybackController*)>;

// The property mixers' own evaluation weight: each entry already carries its controller's contribution.
const float kWholeContribution = 1.0f;

} // namespace

AnimationStyleHooks gAnimationStyleHooks;

AnimationManager::AnimationManager(const AnimationManager& other)
    : mpAgent(other.mpAgent), mNames(other.mNames), mpControllers(other.mpControllers) {}

AnimationManager::~AnimationManager() {
    // A controller's values leave the agent's skeleton, mover and mesh when its finish reaches this manager.
    // A manager that goes first (its agent torn down, its objects newest first) unbinds them now: the
    // animation that holds a value may go before the mixer that still points at it (a walk's path mover,
    // made after the agent's mover, goes before that mover). Listed first: each removal forgets its
    // controller.
    const std::vector<Ptr<PlaybackController>> controllers(mpControllers.begin(), mpControllers.end());
    for (const Ptr<PlaybackController>& controller : controllers)
        if (controller)
            RemoveController(controller.get());
    for (auto& [key, mixer] : mPropertyMixers)
        delete mixer;
    for (auto& [key, mixer] : mTransientPropertyMixers)
        delete mixer;
}

AnimationManager* AnimationManager::Get(Agent& agent, bool create) {
    Node* const node = agent.GetNode();
    AnimationManager* const manager = node ? node->GetObjData<AnimationManager>(Symbol(), create) : nullptr;
    // Whoever made it (a chore binding a key, say), the manager writes its keys into this agent.
    if (manager && !manager->mpAgent)
        manager->mpAgent = &agent;
    return manager;
}

void AnimationManager::GatherVariants(Animation* animation, Set<Animation*>& out) const {
    if (animation)
        out.insert(animation);
}

bool AnimationManager::ApplyAnimation(PlaybackController* controller, Animation* animation, uint32_t mask) {
    if (!controller || !animation || !mpAgent)
        return false;
    const ManagerFinishCallback like(this, &AnimationManager::OnControllerFinished);
    if (!controller->GetFinishCallbacks().Contains(&like))
        controller->GetFinishCallbacks().Add(
            new ManagerFinishCallback(this, &AnimationManager::OnControllerFinished));
    mpControllers.insert(Ptr<PlaybackController>(controller));
    AgentBinding binding(*mpAgent, mask);
    AnimationPlayRecord record;
    record.mpAgentInstance = &binding;
    record.mpController = controller;
    const bool played = animation->PlayOnController(record);
    if (gAnimationStyleHooks.OnAnimatedKey)
        for (int32_t i = 0; i < animation->GetValueCount(); ++i)
            if (AnimationValueInterfaceBase* const value = animation->GetValue(i);
                value && value->HasFlags(kValueTargetsStyleKey))
                gAnimationStyleHooks.OnAnimatedKey(*mpAgent, controller, value);
    return played;
}

void AnimationManager::RemoveController(PlaybackController* controller) {
    for (auto& [key, mixer] : mPropertyMixers)
        mixer->RemoveController(controller);
    for (auto& [key, mixer] : mTransientPropertyMixers)
        mixer->RemoveController(controller);
    if (SkeletonInstance* const skeleton = SkeletonInstance::FindForAgent(mpAgent))
        skeleton->RemoveController(controller);
    if (mpAgent && gAnimatedValueRoutes.RemoveFromMesh)
        gAnimatedValueRoutes.RemoveFromMesh(*mpAgent, controller);
    if (mpAgent && gAnimatedValueRoutes.RemoveFromMover)
        gAnimatedValueRoutes.RemoveFromMover(*mpAgent, controller);
    if (mpAgent && gAnimationStyleHooks.OnControllerRemoved)
        gAnimationStyleHooks.OnControllerRemoved(*mpAgent, controller);
    if (controller) {
        const ManagerFinishCallback like(this, &AnimationManager::OnControllerFinished);
        controller->GetFinishCallbacks().Remove(&like);
    }
    mpControllers.erase(Ptr<PlaybackController>(controller));
}

void AnimationManager::OnControllerFinished(PlaybackController* controller) {
    RemoveController(controller);
}

PlaybackController* AnimationManager::FindController(const Symbol& name) const {
    for (const Ptr<PlaybackController>& controller : mpControllers)
        if (controller && controller->GetName() == name)
            return controller.get();
    return nullptr;
}

AnimationMixerBase* AnimationManager::GetPropertyMixer(const Symbol& key, MetaClassDescription* valueType,
                                                       bool create, bool transient) {
    Map<Symbol, AnimationMixerBase*>& mixers = transient ? mTransientPropertyMixers : mPropertyMixers;
    const auto found = mixers.find(key);
    if (found != mixers.end() || !create || !valueType)
        return found != mixers.end() ? found->second : nullptr;
    MetaCreateAnimMixer request;
    RunMetaOperation(nullptr, valueType, nullptr, eMetaOp_CreateAnimMixer, &request);
    AnimationMixerBase* const mixer = request.mpResult ? request.mpResult->AsMixer() : nullptr;
    if (!mixer) {
        delete request.mpResult;
        return nullptr;
    }
    mixer->mName = key;
    mixers[key] = mixer;
    return mixer;
}

namespace {

// A computed value of the type starting from `initial` (through operation 48); null when the type has none.
ComputedValueBase* NewComputedValue(MetaClassDescription* type, const void* initial) {
    ComputedValueBase* record = nullptr;
    MetaCreateComputedValue request;
    request.mppResult = &record;
    request.mpInitialValue = initial;
    RunMetaOperation(nullptr, type, nullptr, eMetaOp_CreateComputedValue, &request);
    return record;
}

// The type a key's mixer result is written as: the mixer's own, or the key's named script enumeration
// when the mixer mixes script enumerations (one text either way, so the record fits both), so that the key
// keeps its type. Null when the key holds a value of another type (or none).
MetaClassDescription* KeyUpdateType(MetaClassDescription* keyType, MetaClassDescription* mixerType) {
    if (keyType == mixerType)
        return keyType;
    const auto isScriptEnum = [](const MetaClassDescription* type) {
        return type && (type->mFlags & eMetaFlag_ScriptEnum) != 0;
    };
    return isScriptEnum(keyType) && isScriptEnum(mixerType) ? keyType : nullptr;
}

// Each mixer computes into its key of props (not null).
void WriteMixedKeys(Map<Symbol, AnimationMixerBase*>& mixers, PropertySet* props) {
    for (auto& [key, mixer] : mixers) {
        MetaClassDescription* const type =
            KeyUpdateType(props->GetKeyType(key), mixer->GetValueDescription());
        if (!type)
            continue;
        const void* const current = props->GetKeyValuePtr(key, true);
        // The mixer computes into a fresh record; the key's value is only the starting point of a blend.
        ComputedValueBase* const record = NewComputedValue(type, nullptr);
        if (!record)
            continue;
        mixer->ComputeValue(record->GetComputedValue(), nullptr, 0.0f, &kWholeContribution);
        // A whole result replaces the key's value; a partial one blends a copy of it toward the record by
        // that share. A result that contributes nothing leaves the key alone (a value that joined the mixer
        // is still written once, when its result first counts).
        const float contribution = record->GetContribution();
        if (!(contribution > 0.0f)) {
            delete record;
            continue;
        }
        ComputedValueBase* const blended =
            contribution < kWholeContribution ? NewComputedValue(type, current) : nullptr;
        if (blended)
            record->ApplyTo(blended->GetValue(), contribution);
        const void* const result = contribution < kWholeContribution
                                       ? (blended ? blended->GetValue() : nullptr)
                                       : record->GetValue();
        // An unchanged result is not written (the key's callbacks would run every frame), unless a
        // value joined the mixer since the last write.
        const bool force = mixer->HasFlags(eValueForceApply);
        if (result && (force || !current || !meta_container::Equivalent(result, current, type))) {
            PropertySet* owner = nullptr;
            if (PropertySet::KeyInfo* const info =
                    props->GetKeyInfo(key, &owner, PropertySet::eLookup_Create))
                info->SetValue(owner, result, type);
            mixer->mFlags &= ~uint32_t(eValueForceApply);
        }
        delete blended;
        delete record;
    }
}

} // namespace

void AnimationManager::UpdateProperties() {
    if (!mpAgent)
        return;
    // Without mixers there is nothing to write: the sets and their handle records (a few cache misses an
    // agent once many are animated) are not looked at.
    // The agent's own set writes through to its runtime set, which saves keep.
    if (!mPropertyMixers.empty())
        if (PropertySet* const props = mpAgent->GetAgentProps().GetObject())
            WriteMixedKeys(mPropertyMixers, props);
    if (!mTransientPropertyMixers.empty())
        if (PropertySet* const transient = mpAgent->GetTransientProps().GetObject())
            WriteMixedKeys(mTransientPropertyMixers, transient);
}

// Controllers are counted objects the frame step ends: the set's elements are never stored.
template <> struct MetaTypeTable<Ptr<PlaybackController>> {
    static constexpr const char* kName = "class Ptr<class PlaybackController>";
    static constexpr uint32_t kFlags = eMetaFlag_NotSerialized;
};

template <> struct MetaTypeTable<AnimationManager> {
    static constexpr const char* kName = "class AnimationManager";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&AnimationManager::mpAgent, Ptr<PtrBase>>("mpAgent"),
        MetaMember<&AnimationManager::mpControllers>("mpControllers"),
    };
};

template <> MetaClassDescription* GetMetaClassDescription<Ptr<PlaybackController>>() {
    return MetaClassDescriptionFromTable<Ptr<PlaybackController>>();
}
template <> MetaClassDescription* GetMetaClassDescription<AnimationManager>() {
    return MetaClassDescriptionFromTable<AnimationManager>();
}
