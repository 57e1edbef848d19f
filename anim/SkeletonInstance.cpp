// The skeleton instance: its bone and extra nodes, routing values to its mixers, and the pose update.
#include "anim/SkeletonInstance.h"

#include <algorithm>
#include <cmath>

#include "anim/PlaybackController.h"
#include "anim/SkeletonPoseMixer.h"
#include "anim/mixers/AnimationMixer.h"
#include "anim/mixers/ComputedValue.h"
#include "foundation/Callbacks.h"
#include "foundation/Console.h"
#include "foundation/FrameTiming.h"
#include "foundation/QuaternionLanes.h"
#include "foundation/ScratchBuffer.h"
#include "foundation/Set.h"
#include "foundation/SizeClassPool.h"
#include "object/MetaClassTable.h"
#include "object/MetaHandle.h"
#include "object/MetaOperation.h"
#include "object/PropertySet.h"
#include "scene/Agent.h"
#include "anim/ik/IKSkeletonImpl.h"
#include "scene/AgentModules.h"

namespace {

constexpr const char* kNodePoolTag = "SklNodeData";
constexpr const char* kAnimationChannel = "Animation";
constexpr const char* kSkeletonFileKey = "Skeleton File";
// A bone shorter than this keeps unit scale and no homogeneous rotation.
constexpr float kMinBoneLength = 0.000001f;
// A blended rotation shorter than this (squared) becomes the identity.
constexpr float kMinRotationLength2 = 1e-20f;
constexpr float kUnitWeight = 1.0f;

// The homogeneous data a bone takes from its entry into its shape, and its animated transform in them.
void TakeHomogeneousData(SklNodeData& bone, SklBoneShape& shape, const Skeleton::Entry& entry) {
    if (entry.mBoneLength > kMinBoneLength) {
        shape.mHomogeneousScale = Vector3(entry.mBoneLength, entry.mBoneLength, entry.mBoneLength);
        shape.mHomogeneousRotation = entry.mHomogeneousRotation;
    } else {
        shape.mHomogeneousScale = Vector3(1.0f, 1.0f, 1.0f);
        shape.mHomogeneousRotation = Quaternion();
    }
    bone.mAnimatedXform = Transform(entry.mLocalQuat, shape.ToAnimationSpace(entry.mLocalPos));
}

// What fixing a bone to a data kind changes on the bone itself, kept to undo it when the value is refused.
struct FixedMode {
    explicit FixedMode(const SklNodeData& node) : mFlags(node.mBoneFlags), mAnimated(node.mAnimatedXform) {}
    void Restore(SklNodeData& node) const {
        node.mBoneFlags = mFlags;
        node.mAnimatedXform = mAnimated;
    }
    uint32_t mFlags;
    Transform mAnimated;
};

AnimationMixerBase* CreateMixerFor(MetaClassDescription* valueType) {
    MetaCreateAnimMixer request;
    if (!valueType ||
        RunMetaOperation(nullptr, valueType, nullptr, eMetaOp_CreateAnimMixer, &request) != eMetaOp_Succeed)
        return nullptr;
    return request.mpResult ? request.mpResult->AsMixer() : nullptr;
}

// The agent's space, in which skinning transforms are given: its inverse rotation and its position.
struct AgentSpaceLanes {
    QuaternionLanes mInverseRot;
    Vector3Lanes mTrans;
};

AgentSpaceLanes AgentSpaceOf(Agent* agent) {
    Node* const agentNode = agent ? agent->GetNode() : nullptr;
    const Transform at = agentNode ? agentNode->GetGlobalTransform() : Transform();
    return {QuaternionLanes::Splat(at.mRot.Conjugate()), Vector3Lanes::Splat(at.mTrans)};
}

// Four bones' skinning transforms, one bone a lane, from their world transforms and rest transforms:
// agent⁻¹ · bone · rest⁻¹, applied to a point p: agent⁻¹(bone(rest⁻¹(p))).
void SkinningLanes(const AgentSpaceLanes& agent, const QuaternionLanes& globalRot,
                   const Vector3Lanes& globalTrans,
                   const Transform* const (&rests)[QuaternionLanes::kLaneCount], QuaternionLanes& rotation,
                   Vector3Lanes& translation) {
    QuaternionLanes restRot;
    Vector3Lanes restTrans;
    GatherTransformLanes(rests, restRot, restTrans);
    const QuaternionLanes restInverse = restRot.Conjugate();
    rotation = agent.mInverseRot * globalRot * restInverse;
    const Vector3Lanes restOrigin = restInverse.Rotate(-restTrans);
    translation = agent.mInverseRot.Rotate(globalRot.Rotate(restOrigin) + globalTrans - agent.mTrans);
}

} // namespace

// ---- node records ----

// A frame reads and writes a bone's record from the node's flags, past its first two lines, to the
// record's end: one line a bone, with the bone's shape in its instance's table.
static_assert(sizeof(SklNodeData) <= 3 * kPrefetchLineBytes,
              "a bone's record past its node's first two lines fits one cache line");

void SklNodeData::OnListenedChanged(bool listened) {
    if (!listened) {
        mBoneFlags &= ~uint32_t(eListened);
        return;
    }
    mBoneFlags |= eListened;
    GetGlobalTransform();
}

void* SklNodeData::operator new(std::size_t bytes) noexcept {
    SizeClassPool* const pool = SizeClassPool::FindForSize(static_cast<int>(bytes));
    return pool ? pool->Alloc(static_cast<int>(bytes), kNodePoolTag) : nullptr;
}

void SklNodeData::operator delete(void* p, std::size_t bytes) {
    if (p)
        SizeClassPool::FindForSize(static_cast<int>(bytes))->Free(p);
}

Ptr<SklNodeData> SklNodeData::Create() {
    return Ptr<SklNodeData>(new SklNodeData());
}

Ptr<SkeletonExtraNode> SkeletonExtraNode::Create() {
    return Ptr<SkeletonExtraNode>(new SkeletonExtraNode());
}

SkeletonExtraNode::~SkeletonExtraNode() {
    delete mpMixer;
}

bool SklNodeData::SetHomogeneousMode(bool homogeneous, const Vector3& scale, SklBoneShape& shape) {
    if (mBoneFlags & (eFixedHomogeneous | eFixedNonHomogeneous))
        return ((mBoneFlags & eFixedHomogeneous) != 0) == homogeneous;
    const Transform& local = GetLocalTransform();
    if (homogeneous) {
        mBoneFlags |= eFixedHomogeneous;
        // An extra node starts with scale 0: homogeneous data would vanish; it takes unit scale.
        const Vector3& s = shape.mHomogeneousScale;
        shape.mHomogeneousScale =
            Vector3(s.x != 0.0f ? s.x : 1.0f, s.y != 0.0f ? s.y : 1.0f, s.z != 0.0f ? s.z : 1.0f);
        mAnimatedXform = Transform(local.mRot, shape.ToAnimationSpace(local.mTrans));
    } else {
        mBoneFlags |= eFixedNonHomogeneous;
        shape.mHomogeneousScale = scale;
        shape.mHomogeneousRotation = Quaternion();
        mAnimatedXform = Transform(local.mRot, SklBoneShape::DivideByScale(local.mTrans, scale));
    }
    return true;
}

void SklNodeData::ApplyAnimatedTransform(const Transform& value, const Transform* additive, float wp,
                                         float wr, int pass, const SklBoneShape& shape) {
    const bool ikDriven = (mBoneFlags & eDrivenByIK) != 0;
    if (pass == 1 && !ikDriven)
        return;
    Vector3 position = mAnimatedXform.mTrans + (value.mTrans - mAnimatedXform.mTrans) * wp;
    Quaternion rotation = value.mRot;
    if (!(wr > SklNodeData::kWholeWeight)) {
        Quaternion base = (mBoneFlags & eBlendFromAnimated) ? mAnimatedXform.mRot : Quaternion();
        if (base.Dot(value.mRot) < 0.0f)
            base = -base;
        rotation = Quaternion(base.x + (value.mRot.x - base.x) * wr, base.y + (value.mRot.y - base.y) * wr,
                              base.z + (value.mRot.z - base.z) * wr, base.w + (value.mRot.w - base.w) * wr);
        const float length2 = rotation.LengthSquared();
        if (!(length2 >= kMinRotationLength2))
            rotation = Quaternion();
        else
            rotation.Normalize();
    }
    if (pass == 1 || !ikDriven)
        mAnimatedXform = Transform(rotation, position);
    if (additive) {
        position = position + rotation.Rotate(additive->mTrans);
        rotation = rotation * additive->mRot;
    }
    SetLocalTransform(Transform(rotation, shape.FromAnimationSpace(position)));
}

// ---- the instance ----

namespace {

// A bone as an instance makes it: blended from its animated transform, in the agent's nodes; null (and
// reported) when there is no room for it.
Ptr<SklNodeData> NewBone(Agent* nodeAgent) {
    Ptr<SklNodeData> bone = SklNodeData::Create();
    if (!bone) {
        ConsoleLine(eConsoleError, kAnimationChannel) << "skeleton instance: no room for a bone";
        return bone;
    }
    bone->SetAgent(nodeAgent);
    bone->mBoneFlags = SklNodeData::eBlendFromAnimated;
    return bone;
}

// The node entry `index` hangs from: its parent bone, or the root. Parents come before their children
// (checked when the skeleton is read).
Node* EntryParent(const Skeleton::Entry& entry, int32_t index, const DCArray<Ptr<SklNodeData>>& bones,
                  Node* root) {
    return entry.mParentIndex >= 0 && entry.mParentIndex < index
               ? static_cast<Node*>(bones[entry.mParentIndex].get())
               : root;
}

} // namespace

SkeletonInstance* SkeletonInstance::Build(Agent* agent, Node* parentNode, const Skeleton& resource) {
    auto* const instance = new SkeletonInstance();
    instance->mpAgent = agent;
    Agent* const nodeAgent = parentNode ? parentNode->GetAgent() : nullptr;
    instance->mpRootNode = Node::Create();
    if (!instance->mpRootNode) {
        delete instance;
        return nullptr;
    }
    instance->mpRootNode->SetName(Symbol(kRootNodeName));
    instance->mpRootNode->SetAgent(nodeAgent);
    if (parentNode)
        instance->mpRootNode->AttachTo(parentNode, false);
    const int32_t count = resource.GetEntryCount();
    instance->mNodes.Reserve(count);
    for (int32_t i = 0; i < count; ++i) {
        Ptr<SklNodeData> bone = NewBone(nodeAgent);
        if (!bone) {
            delete instance;
            return nullptr;
        }
        instance->mNodes.PushBack(bone);
    }
    DCArray<SklBoneShape> shapes;
    shapes.Reserve(count);
    for (int32_t i = 0; i < count; ++i) {
        const Skeleton::Entry& entry = resource.GetEntry(i);
        SklNodeData& bone = *instance->mNodes[i];
        bone.SetName(entry.mJointName);
        bone.SetLocalTransform(Transform(entry.mLocalQuat, entry.mLocalPos));
        SklBoneShape& shape = shapes.PushBackDefault();
        shape.mBoneRestXform = entry.mRestXform;
        TakeHomogeneousData(bone, shape, entry);
        bone.AttachTo(EntryParent(entry, i, instance->mNodes, instance->mpRootNode.get()), false);
    }
    instance->mpBoneShapes = resource.GetBoneShapeTables().Intern(shapes);
    return instance;
}

SkeletonInstance* SkeletonInstance::Create(Agent* agent, Node* parentNode, const Handle<Skeleton>& skeleton) {
    const Skeleton* const resource = skeleton.GetObject();
    if (!resource) {
        ConsoleLine(eConsoleError, kAnimationChannel) << "skeleton instance: the skeleton is not loaded";
        return nullptr;
    }
    SkeletonInstance* const instance = Build(agent, parentNode, *resource);
    if (!instance)
        return nullptr;
    instance->mhSkeleton.SetObjectInfo(skeleton.GetHandleObjectInfo());
    instance->mSkeletonSerial = resource->GetSerial();
    // Key callbacks bound to the instance take the agent's current values.
    if (PropertySet* const props = agent ? agent->GetAgentProps().GetObject() : nullptr)
        props->CallAllCallbacks(instance);
    if (agent && parentNode && !parentNode->AddObjData<SkeletonInstance>(instance, Symbol())) {
        delete instance;
        return nullptr;
    }
    return instance;
}

SkeletonInstance::~SkeletonInstance() {
    mSkinningMatrices.Clear();
    if (PropertySet* const props = mpAgent ? mpAgent->GetAgentProps().GetObject() : nullptr)
        props->RemoveCallbacksOf(this);
    // IK objects stay with their chore resources; they and their controllers forget the instance.
    for (SkeletonIKObject* object : mIKObjects) {
        if (PlaybackController* const controller = object->GetController())
            controller->GetFinishCallbacks().RemoveByTarget(this);
        object->Detach();
    }
    mIKObjects.Clear();
    // Nodes still held elsewhere leave the hierarchy and stay as plain nodes of no agent (the agent may go
    // before them). An extra node's mixer goes now: its values belong to animations that may go first.
    for (Ptr<SkeletonExtraNode>& node : mExtraNodes) {
        node->Detach(false);
        node->SetAgent(nullptr);
        delete node->mpMixer;
        node->mpMixer = nullptr;
    }
    mExtraNodes.Clear();
    delete mpPoseMixer;
    mpPoseMixer = nullptr;
    mpIKHook.reset();
    for (int32_t i = mNodes.GetSize() - 1; i >= 0; --i) {
        mNodes[i]->Detach(false);
        mNodes[i]->SetAgent(nullptr);
    }
    mNodes.Clear();
    if (mpRootNode) {
        mpRootNode->Detach(false);
        mpRootNode->SetAgent(nullptr);
    }
    mpRootNode = nullptr;
    mpAgent = nullptr;
}

bool SkeletonInstance::FollowReloadedSkeleton() {
    Skeleton* const skeleton = mhSkeleton.GetObject();
    if (!skeleton || skeleton->GetSerial() == mSkeletonSerial || !mpRootNode)
        return false;
    // Followed once, whatever comes of it: a skeleton whose bones cannot be had keeps the old ones
    // rather than asking again every frame.
    mSkeletonSerial = skeleton->GetSerial();
    skeleton->PrepareRuntimeData();
    Agent* const nodeAgent = mpRootNode->GetAgent();
    const int32_t count = skeleton->GetEntryCount();
    DCArray<Ptr<SklNodeData>> bones;
    bones.Reserve(count);
    // Each old bone is taken once, by the first entry of its name.
    DCArray<bool> taken;
    taken.Reserve(mNodes.GetSize());
    for (int32_t i = 0; i < mNodes.GetSize(); ++i)
        taken.PushBack(false);
    for (int32_t i = 0; i < count; ++i) {
        const Symbol& name = skeleton->GetEntry(i).mJointName;
        int32_t old = -1;
        for (int32_t j = 0; j < mNodes.GetSize() && old < 0; ++j)
            if (!taken[j] && mNodes[j]->GetName() == name)
                old = j;
        if (old >= 0) {
            taken[old] = true;
            bones.PushBack(mNodes[old]);
            continue;
        }
        Ptr<SklNodeData> bone = NewBone(nodeAgent);
        if (!bone)
            return false;
        bone->SetName(name);
        bones.PushBack(bone);
    }
    for (int32_t j = 0; j < mNodes.GetSize(); ++j) {
        if (taken[j])
            continue;
        mNodes[j]->Detach(false);
        mNodes[j]->SetAgent(nullptr);
    }
    const auto isExtraNode = [this](const Node* node) {
        for (const Ptr<SkeletonExtraNode>& extra : mExtraNodes)
            if (extra.get() == node)
                return true;
        return false;
    };
    DCArray<SklBoneShape> shapes;
    shapes.Reserve(count);
    for (int32_t i = 0; i < count; ++i) {
        const Skeleton::Entry& entry = skeleton->GetEntry(i);
        SklNodeData& bone = *bones[i];
        bone.SetLocalTransform(Transform(entry.mLocalQuat, entry.mLocalPos));
        SklBoneShape& shape = shapes.PushBackDefault();
        shape.mBoneRestXform = entry.mRestXform;
        // Set up as at creation, then fixed again to the data kind its values are of.
        const uint32_t fixed =
            bone.mBoneFlags & (SklNodeData::eFixedHomogeneous | SklNodeData::eFixedNonHomogeneous);
        bone.mBoneFlags &= ~fixed;
        TakeHomogeneousData(bone, shape, entry);
        if (fixed)
            bone.SetHomogeneousMode((fixed & SklNodeData::eFixedHomogeneous) != 0,
                                    entry.mAnimTranslationScale, shape);
        if (isExtraNode(bone.GetParent()))
            continue;
        Node* const parent = EntryParent(entry, i, bones, mpRootNode.get());
        if (bone.GetParent() != parent)
            bone.AttachTo(parent, false);
    }
    mNodes = bones;
    mpBoneShapes = skeleton->GetBoneShapeTables().Intern(shapes);
    // What was learned of the old list goes with it.
    mParentBones.Clear();
    mpLastFindNodes = nullptr;
    mLastFindCount = -1;
    // New bones are posed at the next update, in this frame too: their matrices are what a mesh bound to
    // them reads.
    mLastPoseFrame = -1;
    return true;
}

void SkeletonInstance::SetupAgentModule(Agent& agent, const Handle<PropertySet>& module) {
    if (!AgentModules::AgentCarries(agent, module) || !agent.GetNode() || FindForAgent(&agent))
        return;
    PropertySet* const props = agent.GetAgentProps().GetObject();
    Handle<Skeleton> skeleton;
    if (!props || !props->GetKeyValue(Symbol(kSkeletonFileKey), skeleton))
        return;
    Skeleton* const resource = skeleton.GetObject();
    if (!resource)
        return;
    resource->PrepareRuntimeData();
    Create(&agent, agent.GetNode(), skeleton);
}

SkeletonInstance* SkeletonInstance::FindForAgent(const Agent* agent) {
    Node* const node = agent ? agent->GetNode() : nullptr;
    return node ? node->GetObjData<SkeletonInstance>(Symbol(), false) : nullptr;
}

SklNodeData* SkeletonInstance::FindNode(const Symbol& name) const {
    const int32_t index = FindNodeIndex(name);
    return index >= 0 ? mNodes[index].get() : nullptr;
}

int32_t SkeletonInstance::FindNodeIndex(const Symbol& name) const {
    const bool sameList = mpLastFindNodes == mNodes.GetData() && mLastFindCount == mNodes.GetSize();
    if (sameList && name == mLastFindName) {
        if (mLastFindIndex < 0 || mNodes[mLastFindIndex]->GetName() == name)
            return mLastFindIndex;
    }
    int32_t found = -1;
    for (int32_t i = 0; i < mNodes.GetSize() && found < 0; ++i)
        if (mNodes[i]->GetName() == name)
            found = i;
    mLastFindName = name;
    mpLastFindNodes = mNodes.GetData();
    mLastFindCount = mNodes.GetSize();
    mLastFindIndex = found;
    return found;
}

const SklBoneShape* SkeletonInstance::FindShapeOf(const Node* node) const {
    for (int32_t i = 0; i < mNodes.GetSize(); ++i)
        if (mNodes[i].get() == node)
            return &GetBoneShape(i);
    for (const Ptr<SkeletonExtraNode>& extra : mExtraNodes)
        if (extra.get() == node)
            return &extra->mShape;
    return nullptr;
}

void SkeletonInstance::SetBoneShape(int32_t i, const SklBoneShape& shape) {
    if (shape.SameBits(GetBoneShape(i)))
        return;
    DCArray<SklBoneShape> shapes = mpBoneShapes->mShapes;
    shapes[i] = shape;
    TakeBoneShapes(shapes);
}

void SkeletonInstance::TakeBoneShapes(const DCArray<SklBoneShape>& shapes) {
    if (const Skeleton* const skeleton = mhSkeleton.GetObject()) {
        mpBoneShapes = skeleton->GetBoneShapeTables().Intern(shapes);
        return;
    }
    Ptr<SklBoneShapeTable> own(new SklBoneShapeTable());
    own->mShapes = shapes;
    mpBoneShapes = own;
}

Node* SkeletonInstance::FindBoneOrExtraNode(const Symbol& name) {
    if (SklNodeData* const bone = FindNode(name))
        return bone;
    return GetExtraNode(name, false);
}

SkeletonExtraNode* SkeletonInstance::GetExtraNode(const Symbol& name, bool create) {
    for (const Ptr<SkeletonExtraNode>& node : mExtraNodes)
        if (node->GetName() == name)
            return node.get();
    if (!create)
        return nullptr;
    Ptr<SkeletonExtraNode> node = SkeletonExtraNode::Create();
    if (!node)
        return nullptr;
    node->SetName(name);
    node->SetAgent(mpAgent);
    mExtraNodes.PushBack(node);
    return node.get();
}

void SkeletonInstance::SortExtraNodes() {
    // Each round moves to the front the first later node whose walk (itself, its subtree, its later
    // siblings with theirs) reaches an earlier one. The guard bounds the rounds whatever the links.
    const int32_t count = mExtraNodes.GetSize();
    for (int32_t guard = 0; guard <= count * count; ++guard) {
        int32_t move = -1;
        for (int32_t e = 0; e < count && move < 0; ++e)
            for (int32_t l = e + 1; l < count && move < 0; ++l)
                if (mExtraNodes[l]->ContainsNode(mExtraNodes[e].get()))
                    move = l;
        if (move < 0)
            return;
        const Ptr<SkeletonExtraNode> node = mExtraNodes[move];
        mExtraNodes.RemoveElement(move);
        mExtraNodes.AddElement(0, nullptr, &node, nullptr);
    }
}

bool SkeletonInstance::EnsurePoseMixer() {
    if (mpPoseMixer)
        return true;
    AnimationMixerBase* const mixer = CreateMixerFor(GetMetaClassDescription<SkeletonPose>());
    if (!mixer)
        return false;
    mpPoseMixer = static_cast<SkeletonPoseMixer*>(mixer);
    mpPoseMixer->mName = Symbol(kPoseMixerName);
    return true;
}

bool SkeletonInstance::AddAnimatedValue(PlaybackController* controller, AnimationValueInterfaceBase* value,
                                        const float* weight) {
    // The value finds its bone by the skeleton's index: the bones must be that skeleton's.
    FollowReloadedSkeleton();
    Skeleton* const skeleton = mhSkeleton.GetObject();
    if (!controller || !value || !skeleton)
        return false;
    const int32_t kind = value->GetKind();
    if (kind == eValueKind_SkeletonNode) {
        const bool homogeneous = value->HasFlags(eValueNameNotCollected);
        const int32_t index = skeleton->FindEntryIndex(value->mName);
        // A value the pose refuses (it takes homogeneous bone values only) is refused as a whole: the bone
        // is not left fixed to the value's data kind, so it can still take the other.
        if (index >= 0 && index < mNodes.GetSize()) {
            SklNodeData& bone = *mNodes[index];
            const FixedMode before(bone);
            SklBoneShape shape = GetBoneShape(index);
            if (!bone.SetHomogeneousMode(homogeneous, skeleton->GetEntry(index).mAnimTranslationScale, shape))
                return false;
            if (!EnsurePoseMixer() || !mpPoseMixer->AddPoseValue(controller, value, weight)) {
                before.Restore(bone);
                return false;
            }
            SetBoneShape(index, shape);
            return true;
        }
        SkeletonExtraNode* const extra = GetExtraNode(value->mName, false);
        if (!extra || !extra->SetHomogeneousMode(homogeneous, Vector3(1.0f, 1.0f, 1.0f)))
            return false;
        if (!extra->mpMixer) {
            extra->mpMixer = CreateMixerFor(value->GetValueDescription());
            if (!extra->mpMixer)
                return false;
            extra->mpMixer->mName = value->mName;
        }
        static const float kOne = kUnitWeight;
        return extra->mpMixer->AddEntry(controller, value, weight ? weight : &kOne);
    }
    if (kind != eValueKind_SkeletonPose)
        return false;
    Set<Symbol> nonHomogeneous;
    value->CollectNames(nonHomogeneous);
    // The bones fixed before a refusal stay fixed, with their shapes.
    DCArray<SklBoneShape> edited; // empty until a shape changes
    bool fixed = true;
    for (int32_t i = 0; fixed && i < mNodes.GetSize() && i < skeleton->GetEntryCount(); ++i) {
        SklBoneShape shape = GetBoneShape(i);
        fixed = mNodes[i]->SetHomogeneousMode(!nonHomogeneous.Contains(mNodes[i]->GetName()),
                                              skeleton->GetEntry(i).mAnimTranslationScale, shape);
        if (shape.SameBits(GetBoneShape(i)))
            continue;
        if (edited.IsEmpty())
            edited = mpBoneShapes->mShapes;
        edited[i] = shape;
    }
    if (!edited.IsEmpty())
        TakeBoneShapes(edited);
    return fixed && EnsurePoseMixer() && mpPoseMixer->AddPoseValue(controller, value, weight);
}

void SkeletonInstance::RemoveController(PlaybackController* controller) {
    if (mpPoseMixer)
        mpPoseMixer->RemoveController(controller);
    for (const Ptr<SkeletonExtraNode>& node : mExtraNodes)
        if (node->mpMixer)
            node->mpMixer->RemoveController(controller);
}

void SkeletonInstance::ResetHomogenousInfo(const Handle<Skeleton>& skeleton) {
    Skeleton* const resource = skeleton.GetObject();
    if (!resource)
        return;
    resource->PrepareRuntimeData();
    DCArray<SklBoneShape> shapes = mpBoneShapes->mShapes;
    for (int32_t i = 0; i < resource->GetEntryCount(); ++i) {
        const Skeleton::Entry& entry = resource->GetEntry(i);
        const int32_t index = FindNodeIndex(entry.mJointName);
        if (index < 0)
            continue;
        SklNodeData& bone = *mNodes[index];
        shapes[index].mBoneRestXform = entry.mRestXform;
        // The listeners' note is the node's own, never the file's.
        bone.mBoneFlags = (uint32_t(entry.mFlags.mFlags) & ~uint32_t(SklNodeData::eListened)) |
                          (bone.mBoneFlags & SklNodeData::eListened);
        TakeHomogeneousData(bone, shapes[index], entry);
    }
    TakeBoneShapes(shapes);
    // The skeleton's flags know nothing of the IK objects still bound here: their bones stay driven.
    for (SkeletonIKObject* object : mIKObjects)
        object->MarkBones(*this);
}

void SkeletonInstance::SetIKHook(std::unique_ptr<SkeletonIKHook> hook) {
    mpIKHook = std::move(hook);
}

IKSkeleton* SkeletonInstance::GetIKSkeleton() {
    if (!mpIKHook) {
        std::unique_ptr<IKSkeleton> made = IKSkeletonImpl::Create();
        made->SetSkeletonInstance(this);
        mpIKHook = std::move(made);
    }
    return dynamic_cast<IKSkeleton*>(mpIKHook.get());
}

void SkeletonInstance::EvaluatePass(int pass, SkeletonPosePrefetch* ahead) {
    Skeleton* const skeleton = mhSkeleton.GetObject();
    if (!skeleton)
        return;
    if (mpPoseMixer) {
        const int mark = FastTempBuffer::GetMark();
        SkeletonPose pose(skeleton);
        pose.mpAhead = ahead;
        // No scratch room: the bones keep their pose this frame.
        if (pose.ResetWithAdditive()) {
            mpPoseMixer->ComputeValue(&pose, nullptr, 0.0f, GetAllOnesBoneWeights());
            SortMixerValues(mpPoseMixer);
            const bool additive = mpPoseMixer->HasFlags(eValueAdditive);
            const int32_t bones = std::min(mNodes.GetSize(), pose.mBoneCount);
            const SklBoneShape* const shapes = mpBoneShapes->mShapes.GetData();
            if (pass == 0)
                InvalidateBones(bones);
            constexpr int32_t kLanes = SkeletonPoseBlock::kLanes;
            static_assert(kLanes == Node::kTransformLaneCount, "a pose block is one bone a lane");
            for (int32_t first = 0; first < bones; first += kLanes) {
                const int32_t n = std::min(kLanes, bones - first);
                if (ahead)
                    ahead->Step();
                if (pass == 0 && !additive && n == kLanes) {
                    SklNodeData* const group[kLanes] = {mNodes[first].get(), mNodes[first + 1].get(),
                                                        mNodes[first + 2].get(), mNodes[first + 3].get()};
                    if (SklNodeData::ApplyWholeAnimatedTransformLanes(
                            group, shapes + first, pose.mpValue[first / kLanes], pose.mpContribution + first))
                        continue;
                }
                for (int32_t i = first; i < first + n; ++i) {
                    const float c = pose.mpContribution[i];
                    const Transform value = SkeletonPose::GetBoneTransform(pose.mpValue, i);
                    if (additive) {
                        const Transform add = SkeletonPose::GetBoneTransform(pose.mpAdditiveValue, i);
                        mNodes[i]->ApplyAnimatedTransform(value, &add, c, c, pass, shapes[i]);
                    } else {
                        mNodes[i]->ApplyAnimatedTransform(value, nullptr, c, c, pass, shapes[i]);
                    }
                }
            }
        }
        FastTempBuffer::Release(mark);
    }
    // By index, each node held: a value may add extra nodes while its mixer runs (a look-at whose host
    // changed attaches the new host's private node), which can move the list and re-order it.
    for (int32_t e = 0; e < mExtraNodes.GetSize(); ++e) {
        const Ptr<SkeletonExtraNode> node = mExtraNodes[e];
        if (!node->mpMixer)
            continue;
        ComputedValue<Transform> record;
        record.mValue = Transform(Quaternion(0.0f, 0.0f, 0.0f, 0.0f), Vector3());
        const float one = kUnitWeight;
        node->mpMixer->ComputeValue(&record, nullptr, 0.0f, &one);
        node->ApplyAnimatedTransform(record.mValue, &record.mAdditiveValue, record.mTranslationContribution,
                                     record.mRotationContribution, pass);
    }
}

void SkeletonInstance::InvalidateBones(int32_t count) {
    // Children come after their parents in the list, so from the last bone back each bone's walk stops at
    // its child bones, already stale: every node is visited once, in the list's order rather than by
    // following child and sibling links from bone to bone, which misses the cache at every step once many
    // skeletons are posed. Nodes that are not bones (attached agents, extra nodes) are still walked from
    // their bone.
    for (int32_t i = count - 1; i >= 0; --i)
        mNodes[i]->InvalidateGlobalTransform();
}

void SkeletonInstance::UpdatePose(SkeletonPosePrefetch* ahead) {
    const int32_t frame = GetFrameCounter();
    FollowReloadedSkeleton();
    if (mLastPoseFrame == frame) {
        if (ahead)
            ahead->Finish();
        return;
    }
    mLastPoseFrame = frame;
    Node* const agentNode = mpAgent ? mpAgent->GetNode() : nullptr;
    if (Node* const parent = agentNode ? agentNode->GetParent() : nullptr)
        if (SkeletonInstance* const above = FindForAgent(parent->GetAgent()))
            if (above != this)
                above->UpdatePose();
    const int32_t count = mNodes.GetSize();
    if (ahead) {
        // A step each four bones sampled by pass 0, posed by it and of the bone transforms.
        constexpr int32_t kLanes = Node::kTransformLaneCount;
        constexpr int32_t kStepsPerFourBones = 3;
        ahead->Begin(kStepsPerFourBones * ((count + kLanes - 1) / kLanes));
    }
    EvaluatePass(0, ahead);
    if (mpIKHook) {
        const bool requested = mbIKSolveRequested;
        if (requested) {
            for (SkeletonIKObject* object : mIKObjects)
                object->PrepareSolve();
            mpIKHook->Solve(*this);
            for (SkeletonIKObject* object : mIKObjects)
                object->ReadSolvedBones();
        }
        EvaluatePass(1, nullptr);
        if (requested)
            for (SkeletonIKObject* object : mIKObjects)
                object->ResetWeights();
        mbIKSolveRequested = false;
    }
    if (mSkinningMatrices.GetSize() != count) {
        mSkinningMatrices.Clear();
        mSkinningMatrices.Reserve(count);
        for (int32_t i = 0; i < count; ++i)
            mSkinningMatrices.PushBack(SkinningMatrix());
    }
    // The rows alone leave the bones stale; without scratch room the bones are brought up to date.
    if (!ComputeSkinningRows(ahead))
        ComputeBoneTransforms(nullptr, nullptr, mSkinningMatrices.GetData(), ahead);
    if (ahead)
        ahead->Finish();
}

void SkeletonInstance::UpdateParentBones() {
    const uint32_t serial = Node::GetHierarchySerial();
    const int32_t count = mNodes.GetSize();
    // A list of another length (none before the first pose) is learned whatever the serial says.
    if (mParentBonesSerial == serial && mParentBones.GetSize() == count)
        return;
    if (mParentBones.GetSize() != count) {
        mParentBones.Clear();
        mParentBones.Reserve(count);
        for (int32_t i = 0; i < count; ++i)
            mParentBones.PushBack(-1);
    }
    const Skeleton* const skeleton = mhSkeleton.GetObject();
    const int32_t entries = skeleton ? skeleton->GetEntryCount() : 0;
    for (int32_t i = 0; i < count; ++i) {
        const Node* const parent = mNodes[i]->GetParent();
        // The skeleton's parent first, which a bone keeps unless something put another node above it.
        const int32_t named = i < entries ? skeleton->GetEntry(i).mParentIndex : -1;
        int32_t found = named >= 0 && named < i && mNodes[named].get() == parent ? named : kParentNotABone;
        for (int32_t j = i - 1; found < 0 && parent && j >= 0; --j)
            if (mNodes[j].get() == parent)
                found = j;
        if (found < 0 && parent && parent == mpRootNode.get())
            found = kParentIsRoot;
        mParentBones[i] = found;
    }
    mParentBonesSerial = serial;
}

bool SkeletonInstance::ComputeSkinningRows(SkeletonPosePrefetch* ahead) {
    const int32_t count = mNodes.GetSize();
    const int mark = FastTempBuffer::GetMark();
    auto* const globals = static_cast<Transform*>(
        FastTempBuffer::Alloc(int(sizeof(Transform)) * count, int(alignof(Transform))));
    if (!globals) {
        FastTempBuffer::Release(mark);
        return false;
    }
    UpdateParentBones();
    const AgentSpaceLanes agent = AgentSpaceOf(mpAgent);
    const int32_t* const parents = mParentBones.GetData();
    const SklBoneShape* const shapes = mpBoneShapes->mShapes.GetData();
    // A bone's world transform from the one worked for its parent bone, or from the node above it (the
    // root node is the instance's own: the bone's links are not read).
    const auto worldOf = [&](int32_t bone) {
        const Node& node = *mNodes[bone];
        if (parents[bone] >= 0)
            return Node::ComposeGlobalTransform(globals[parents[bone]], node.GetLocalTransform());
        Node* const parent = parents[bone] == kParentIsRoot ? mpRootNode.get() : node.GetParent();
        return parent ? Node::ComposeGlobalTransform(parent->GetGlobalTransform(), node.GetLocalTransform())
                      : node.GetLocalTransform();
    };
    // Four bones at a time, one per lane; a last group of fewer repeats its last bone in the lanes left.
    constexpr int32_t kLanes = QuaternionLanes::kLaneCount;
    for (int32_t first = 0; first < count; first += kLanes) {
        const int32_t n = std::min(kLanes, count - first);
        if (ahead)
            ahead->Step();
        // Four bones whose parents are bones of earlier groups are worked at once, as
        // Node::GetGlobalTransformLanes works four stale nodes under valid ones: the same bits.
        bool together = n == kLanes;
        for (int32_t k = 0; together && k < kLanes; ++k)
            together = parents[first + k] >= 0 && parents[first + k] < first;
        QuaternionLanes globalRot;
        Vector3Lanes globalTrans;
        const Transform* sources[kLanes];
        if (together) {
            const Transform* locals[kLanes];
            Transform* out[kLanes];
            for (int32_t k = 0; k < kLanes; ++k) {
                sources[k] = &globals[parents[first + k]];
                locals[k] = &mNodes[first + k]->GetLocalTransform();
                out[k] = &globals[first + k];
            }
            Node::ComposeGlobalTransformLanes(sources, locals, globalRot, globalTrans);
            ScatterTransformLanes(out, kLanes, globalRot, globalTrans);
        } else {
            for (int32_t k = 0; k < n; ++k)
                globals[first + k] = worldOf(first + k);
            for (int32_t k = 0; k < kLanes; ++k)
                sources[k] = &globals[first + std::min(k, n - 1)];
            GatherTransformLanes(sources, globalRot, globalTrans);
        }
        const Transform* rests[kLanes];
        for (int32_t k = 0; k < kLanes; ++k)
            rests[k] = &shapes[first + std::min(k, n - 1)].mBoneRestXform;
        QuaternionLanes rotation;
        Vector3Lanes translation;
        SkinningLanes(agent, globalRot, globalTrans, rests, rotation, translation);
        StoreRotationTranslationLanes(mSkinningMatrices.GetData() + first, n, rotation, translation);
    }
    FastTempBuffer::Release(mark);
    // Listened bones are left valid (with their ancestors), the same bits made again from the parents.
    for (int32_t i = 0; i < count; ++i)
        if (mNodes[i]->mBoneFlags & SklNodeData::eListened)
            mNodes[i]->GetGlobalTransform();
    return true;
}

void SkeletonInstance::ComputeBoneTransforms(Transform* transforms, Matrix4* matrices,
                                             SkinningMatrix* skinning, SkeletonPosePrefetch* ahead) const {
    const AgentSpaceLanes agent = AgentSpaceOf(mpAgent);
    // Four bones at a time, one per lane; a last group of fewer repeats its last bone in the lanes left.
    constexpr int32_t kLanes = QuaternionLanes::kLaneCount;
    const int32_t count = mNodes.GetSize();
    const SklBoneShape* const shapes = mpBoneShapes->mShapes.GetData();
    for (int32_t first = 0; first < count; first += kLanes) {
        const int32_t n = std::min(kLanes, count - first);
        if (ahead)
            ahead->Step();
        Node* bones[kLanes];
        const Transform* rests[kLanes];
        for (int32_t k = 0; k < kLanes; ++k) {
            const int32_t bone = first + std::min(k, n - 1);
            bones[k] = mNodes[bone].get();
            rests[k] = &shapes[bone].mBoneRestXform;
        }
        QuaternionLanes globalRot;
        Vector3Lanes globalTrans;
        // Parents come before their children: after the first group the bones' parents are mostly valid.
        Node::GetGlobalTransformLanes(bones, globalRot, globalTrans);
        QuaternionLanes rotation;
        Vector3Lanes translation;
        SkinningLanes(agent, globalRot, globalTrans, rests, rotation, translation);
        if (skinning)
            StoreRotationTranslationLanes(skinning + first, n, rotation, translation);
        if (!transforms && !matrices)
            continue;
        for (int32_t k = 0; k < n; ++k) {
            const Quaternion q = rotation.Lane(k);
            const Vector3 t = translation.Lane(k);
            if (transforms)
                transforms[first + k] = Transform(q, t);
            if (matrices)
                Matrix4::RotationTranslation(matrices[first + k], q, t);
        }
    }
}

// ---- inverse-kinematics objects ----

void SkeletonInstance::AddInverseKinematics(SkeletonIKObject* object) {
    if (!object)
        return;
    mIKObjects.PushBack(object);
    object->MarkBones(*this);
    if (PlaybackController* const controller = object->GetController()) {
        // One finish callback per controller, however many of its objects are listed.
        controller->GetFinishCallbacks().RemoveByTarget(this);
        controller->GetFinishCallbacks().Add(NewCallback(this, &SkeletonInstance::RemoveInverseKinematics));
    }
}

void SkeletonInstance::RemoveInverseKinematics(PlaybackController* controller) {
    bool removed = false;
    for (int32_t i = mIKObjects.GetSize() - 1; i >= 0; --i) {
        SkeletonIKObject* const object = mIKObjects[i];
        if (object->GetController() != controller)
            continue;
        mIKObjects.RemoveElement(i);
        object->Detach();
        removed = true;
    }
    if (controller)
        controller->GetFinishCallbacks().RemoveByTarget(this);
    if (removed)
        RemarkIKBones();
}

void SkeletonInstance::RemoveInverseKinematicsObject(SkeletonIKObject* object) {
    int32_t index = -1;
    bool controllerStays = false;
    PlaybackController* const controller = object ? object->GetController() : nullptr;
    for (int32_t i = 0; i < mIKObjects.GetSize(); ++i) {
        if (mIKObjects[i] == object)
            index = i;
        else if (controller && mIKObjects[i]->GetController() == controller)
            controllerStays = true;
    }
    if (index < 0)
        return;
    mIKObjects.RemoveElement(index);
    if (controller && !controllerStays)
        controller->GetFinishCallbacks().RemoveByTarget(this);
    object->Detach();
    RemarkIKBones();
}

void SkeletonInstance::RemarkIKBones() {
    for (Ptr<SklNodeData>& bone : mNodes)
        bone->mBoneFlags &= ~SklNodeData::eDrivenByIK;
    for (SkeletonIKObject* object : mIKObjects)
        object->MarkBones(*this);
    if (mIKObjects.IsEmpty())
        mpIKHook.reset();
}

// ---- the skeleton's preparation ----

void Skeleton::PrepareRuntimeData() {
    if (mbPrepared)
        return;
    // The bones at rest: a temporary instance of no agent.
    SkeletonInstance* const instance = SkeletonInstance::Build(nullptr, nullptr, *this);
    if (!instance)
        return;
    for (int32_t i = 0; i < GetEntryCount(); ++i) {
        Entry& entry = GetEntry(i);
        SklNodeData& bone = *instance->GetBone(i);
        const Transform& global = bone.GetGlobalTransform();
        entry.mRestXform = global;
        entry.mBoneLength = entry.mLocalPos.Length();
        entry.mBoneDirection = entry.mLocalPos;
        Node* const parent = bone.GetParent();
        const Transform parentGlobal = parent ? parent->GetGlobalTransform() : Transform();
        const Vector3 offset = parentGlobal.mRot.Conjugate().Rotate(global.mTrans - parentGlobal.mTrans);
        // A bone at its parent's position has no direction to turn onto.
        if (!(offset.LengthSquared() >= kMinRotationLength2))
            continue;
        const Vector3 d = offset.Normalized();
        const Vector3 e = SklBoneShape::DivideByScale(d, entry.mAnimTranslationScale).Normalized();
        const float dot = d.Dot(e);
        if (!(dot < 1.0f))
            continue;
        const float half = 0.5f * std::acos(std::max(-1.0f, dot));
        const Vector3 axis = e.Cross(d).Normalized();
        const float s = std::sin(half);
        Quaternion q(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
        if (q.LengthSquared() < kMinRotationLength2)
            q = Quaternion();
        else
            q.Normalize();
        entry.mHomogeneousRotation = q;
    }
    delete instance;
    mbPrepared = true;
}
