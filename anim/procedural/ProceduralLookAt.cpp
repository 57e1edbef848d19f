// The procedural look-at: its construction, the key callbacks and the module file of their defaults,
// binding to a chore agent (the private node, the instance data, the value's route) and the forced
// constraint a script sets on a playing chore.
#include "anim/procedural/ProceduralLookAt.h"

#include "anim/AnimationPlay.h"
#include "anim/PlaybackController.h"
#include "anim/SkeletonInstance.h"
#include "anim/SkeletonPoseMixer.h"
#include "anim/mixers/AnimationMixerBase.h"
#include "app/GameEngine.h"
#include "foundation/Callbacks.h"
#include "object/MetaContainers.h"
#include "object/ModulePropertyFile.h"
#include "object/PropertySet.h"
#include "scene/Agent.h"
#include "scene/Node.h"

namespace {

// Carries a look-at from construction to play. A chore's property set fills its fields through key
// callbacks, binding then routes its one value to a mixer of the agent, and a later call can force
// one constraint on look-ats that are already playing. The shared state is that value: the
// host-node callback rewrites its name, kind and flags, so the callbacks must run before the value
// is routed. What a controller needs afterwards, the agent and the route taken, is kept in its
// instance data.
constexpr const char* kDefaultTargetNode = "LookHere";
// The look-at's length: it plays for as long as its controller holds it.
constexpr float kLookAtLength = 1.0f;

// Whether the controller is `top` or plays below it.
bool PlaysUnder(const PlaybackController* controller, const PlaybackController* top) {
    // The walk starts at the controller itself, so a value played directly by the chore counts. A
    // null controller or a null top gives false.
    for (const PlaybackController* c = controller; c; c = c->GetParent())
        if (c == top)
            return true;
    return false;
}

// The chore's look-ats among the mixer's entries of both lists get the index.
int32_t ForceInEntries(const MixerEntryList& entries, const PlaybackController* chore, int32_t index) {
    int32_t changed = 0;
    for (AnimationMixerValueInfo* entry = entries.GetHead(); entry; entry = MixerEntryList::GetNext(entry)) {
        // A type test by description would also take the values that share the look-at value's
        // description without being one.
        auto* const value = dynamic_cast<Procedural_LookAt_Value*>(entry->mpValue);
        // Other chores may drive the same mixer, so entries played outside this chore are left as
        // they are.
        if (!value || !value->mpLookAt || !PlaysUnder(entry->mpController.get(), chore))
            continue;
        // The index is not checked here. ConstrainAngles reads it at the next solve: -1 lets all
        // constraints compete again, while 2 with only two constraints skips both and leaves yaw
        // and pitch at 0.
        value->mpLookAt->mForcedConstraintIndex = index;
        ++changed;
    }
    return changed;
}

} // namespace

Symbol Procedural_LookAt::GetPrivateNodeName(const String& host) {
    return Symbol(host + kPrivateNodeSuffix);
}

Procedural_LookAt::Procedural_LookAt() {
    mLength = kLookAtLength;
    ResetValue();
}

// The callbacks hold a pointer to this object, so they must leave the property set before the
// object goes.
Procedural_LookAt::~Procedural_LookAt() {
    if (mpModuleProps)
        mpModuleProps->RemoveCallbacksOf(this);
    mpModuleProps = nullptr;
}

// Serves construction and the recovery from a failed read, which is why the length is set again
// after clearing. The node kind matches the default of mbUsePrivateNode.
void Procedural_LookAt::ResetValue() {
    Clear();
    mLength = kLookAtLength;
    auto* const value = new Procedural_LookAt_Value;
    value->mpLookAt = this;
    value->SetFlagsTopByte(eValueKind_SkeletonNode);
    AddValue(value);
}

// Gives null for no value, for two or more, and for a single value of another type, so callers
// must test the result.
Procedural_LookAt_Value* Procedural_LookAt::GetLookAtValue() const {
    return GetValueCount() == 1 ? dynamic_cast<Procedural_LookAt_Value*>(GetValue(0)) : nullptr;
}

bool Procedural_LookAt::IsPrivateMode() const {
    const Procedural_LookAt_Value* const value = GetLookAtValue();
    return value && value->GetKind() == eValueKind_SkeletonNode;
}

bool Procedural_LookAt::IsPrivateMode(const Procedural_LookAt_InstanceData* data) const {
    return data ? data->mbRoutedPrivately : IsPrivateMode();
}

// ---- the key callbacks ----

void Procedural_LookAt::SetUsePrivateNode(bool usePrivateNode) {
    mbUsePrivateNode = usePrivateNode;
}

void Procedural_LookAt::SetTargetAgent(const String& name) {
    mTargetAgent = name;
}

void Procedural_LookAt::SetTargetNode(const String& name) {
    mTargetNode = name;
}

void Procedural_LookAt::SetTargetOffset(const Vector3& offset) {
    mTargetOffset = offset;
}

void Procedural_LookAt::SetHostNode(const String& name) {
    mHostNode = name;
    Procedural_LookAt_Value* const value = GetLookAtValue();
    if (!value)
        return;
    if (mbUsePrivateNode) {
        // A host "Head" gives the value the name "Head:procedural look", the same name
        // AttachPrivateNode gives the extra node.
        value->mName = GetPrivateNodeName(name);
        value->mBoneName = Symbol();
        value->SetFlagsTopByte(eValueKind_SkeletonNode);
        value->mFlags &= ~eValueNameNotCollected;
    } else {
        value->mName = Symbol(SkeletonInstance::kPoseMixerName);
        value->mBoneName = Symbol(name);
        value->SetFlagsTopByte(eValueKind_SkeletonPose);
        value->mFlags |= eValueNameNotCollected;
        // ComputeValue looks the bone up only when the serial differs. Without this reset, a new
        // host name on the same skeleton would keep writing the old bone's index.
        value->mCachedSkeletonSerial = 0;
    }
}

// The argument must not be mLookAtConstraints itself, which is emptied before the copy. A forced
// index is kept and then applies to the new list.
void Procedural_LookAt::SetConstraints(const DCArray<Constraint>& constraints) {
    // The storage is kept when it is large enough.
    mLookAtConstraints.Clear();
    mLookAtConstraints.Reserve(constraints.GetSize());
    for (const Constraint& constraint : constraints)
        mLookAtConstraints.PushBack(constraint);
}

void Procedural_LookAt::RegisterKeyCallbacks(PropertySet& props) {
    // The mode the host node is set in comes from "Use Private Node": its callback runs first.
    props.AddKeyCallback(Symbol(kKeyUsePrivateNode),
                         NewCallback(this, &Procedural_LookAt::SetUsePrivateNode));
    props.AddKeyCallback(Symbol(kKeyTargetAgent), NewCallback(this, &Procedural_LookAt::SetTargetAgent));
    props.AddKeyCallback(Symbol(kKeyTargetNode), NewCallback(this, &Procedural_LookAt::SetTargetNode));
    props.AddKeyCallback(Symbol(kKeyTargetOffset), NewCallback(this, &Procedural_LookAt::SetTargetOffset));
    props.AddKeyCallback(Symbol(kKeyHostNode), NewCallback(this, &Procedural_LookAt::SetHostNode));
    props.AddKeyCallback(Symbol(kKeyConstraints), NewCallback(this, &Procedural_LookAt::SetConstraints));
}

bool Procedural_LookAt::WriteDefaultModuleProps() {
    PropertySet defaults;
    defaults.SetKeyValue(Symbol(kKeyTargetAgent), String());
    defaults.SetKeyValue(Symbol(kKeyTargetNode), String(kDefaultTargetNode));
    defaults.SetKeyValue(Symbol(kKeyTargetOffset), Vector3(0.0f, 0.0f, 0.0f));
    defaults.SetKeyValue(Symbol(kKeyUsePrivateNode), true);
    DCArray<Constraint> constraints;
    // With an empty array ConstrainAngles would answer 0 for both angles, and the look-at would
    // never turn.
    constraints.PushBack(Constraint());
    defaults.SetKeyValue(Symbol(kKeyConstraints), constraints);
    String host;
    if (PropertySet* const prefs = GameEngine::GetPreferences())
        prefs->GetKeyValue(Symbol(kPrefDefaultHostNode), host);
    defaults.SetKeyValue(Symbol(kKeyHostNode), host);
    return WriteModulePropertyFile(kModulePropsName, defaults);
}

// ---- binding ----

bool Procedural_LookAt::BindToChoreAgent(const AnimationPlayRecord& record) {
    if (!record.mpController)
        return false;
    // Holds a reference, so the controller lives through the callbacks and the routing below.
    const Ptr<PlaybackController> controller(record.mpController);
    if (Procedural_LookAt_Value* const value = GetLookAtValue())
        value->mpLookAt = this;
    PropertySet* const props = record.mpResourceProperties;
    // Binding again to the same set skips registration, which would otherwise add every callback
    // twice. A record without properties keeps the earlier set.
    if (props && mpModuleProps != props) {
        if (mpModuleProps)
            mpModuleProps->RemoveCallbacksOf(this);
        mpModuleProps = props;
        RegisterKeyCallbacks(*props);
    }
    Agent* const agent = record.mpAgentInstance ? record.mpAgentInstance->GetAgent() : nullptr;
    Procedural_LookAt_InstanceData* const data =
        controller->GetObjData<Procedural_LookAt_InstanceData>(Symbol(), true);
    if (data)
        data->mpHostAgent = agent;
    // Pushes the present key values through the setters, since registering alone is not relied on
    // to deliver them. SetHostNode settles the value's name and kind here.
    if (mpModuleProps)
        mpModuleProps->CallAllCallbacks(this);
    // Taken after the callbacks, which may just have changed the mode, and before routing.
    // ComputeValue trusts this flag to know which type of record it is handed.
    if (data)
        data->mbRoutedPrivately = IsPrivateMode();
    AttachPrivateNode(data);
    if (record.mpAgentInstance)
        for (int32_t i = 0; i < GetValueCount(); ++i)
            record.mpAgentInstance->BindValue(GetValue(i), controller.get());
    return true;
}

void Procedural_LookAt::AttachPrivateNode(Procedural_LookAt_InstanceData* data) {
    Agent* const agent = data ? data->mpHostAgent.get() : nullptr;
    SkeletonInstance* const instance = SkeletonInstance::FindForAgent(agent);
    Skeleton* const skeleton = instance && !mHostNode.empty() ? instance->GetSkeleton() : nullptr;
    const int32_t bone = skeleton ? skeleton->FindEntryIndex(Symbol(mHostNode)) : -1;
    // A missing agent, instance, skeleton or host name ends here too, as bone is then -1. The
    // upper bound covers a skeleton entry for which the instance has no bone.
    if (bone < 0 || bone >= instance->GetBoneCount())
        return;
    SklNodeData* const host = instance->GetBone(bone);
    SkeletonExtraNode* const node = instance->GetExtraNode(GetPrivateNodeName(mHostNode), true);
    if (!node)
        return;
    // A partial look-at blends from straight ahead, not from the last look.
    node->mBoneFlags &= ~SklNodeData::eBlendFromAnimated;
    if (!node->GetParent()) {
        // Read before the host moves: afterwards the host's parent would be the private node
        // itself. The chain goes from parent, host to parent, private node, host.
        const Ptr<Node> parent(host->GetParent());
        host->AttachTo(node, false);
        if (parent)
            node->AttachTo(parent.get(), false);
        node->mResourceGroupMembership = skeleton->GetEntry(bone).mResourceGroupMembership;
        instance->SortExtraNodes();
    }
    // Also reached when the node was already in place. ComputeLookAt puts this identity rotation
    // on the node while it measures the direction.
    mRestRotation = Quaternion();
}

// ---- the forced constraint ----

int32_t Procedural_LookAt::ForceConstraintOnAgent(Agent& agent, const Symbol& valueName,
                                                  const PlaybackController* chore, int32_t index) {
    SkeletonInstance* const instance = SkeletonInstance::FindForAgent(&agent);
    if (!instance || !chore)
        return 0;
    // The mixers the look-at's value can be routed to: the private node's, or the whole pose's.
    AnimationMixerBase* mixers[2] = {};
    // Passing false only looks the node up, so a name that matches nothing creates no node.
    if (SkeletonExtraNode* const node = instance->GetExtraNode(valueName, false))
        mixers[0] = node->mpMixer;
    if (AnimationMixerBase* const pose = instance->GetPoseMixer(); pose && pose->mName == valueName)
        mixers[1] = pose;
    int32_t changed = 0;
    for (AnimationMixerBase* const mixer : mixers)
        if (mixer)
            changed += ForceInEntries(mixer->GetActiveEntries(), chore, index) +
                       ForceInEntries(mixer->GetInactiveEntries(), chore, index);
    return changed;
}
