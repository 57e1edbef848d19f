// The IK skeleton: its chains' list, the rebuild of the bone hierarchy from the skeleton instance, and
// the solve: seeding from the pose, the fit, and the end bones' corrections.
#include "anim/ik/IKSkeletonImpl.h"

#include <algorithm>
#include <cmath>

#include "anim/Skeleton.h"
#include "anim/SkeletonInstance.h"
#include "scene/Node.h"

// Bends chains of bones toward their goals in two stages: Rebuild lays out bones and fitted chains
// by index, and Solve reuses that layout until mbDirty is set. Adding or destroying a chain only
// sets the flag, so several changes cost one rebuild at the next Solve. The caller owns each chain
// and the list merely links it, so whichever side dies first cuts the link. A chain's mKitChain
// indexes mKitChains and holds only until the next Rebuild. GetBoneTransform then hands out the
// locals that the last Solve left.
const IKFitSettings IKSkeletonImpl::kFitSettings{};

IKChainImpl::IKChainImpl(IKSkeletonImpl* owner, const Symbol& endNode, int32_t chainLength,
                         bool matchRotation)
    : mpOwner(owner), mEndNode(endNode), mChainLength(chainLength), mbMatchRotation(matchRotation) {}

IKChainImpl::~IKChainImpl() {
    if (!mpOwner)
        return;
    // The fitted entry stays in mKitChains for now, so the other chains' indexes remain valid
    // until the rebuild.
    mpOwner->mChains.Remove(this);
    mpOwner->mbDirty = true;
    mpOwner = nullptr;
}

void IKChainImpl::SetGoal(const Transform& goal) {
    const Quaternion& q = goal.mRot;
    const Vector3& t = goal.mTrans;
    // One bad part rejects all seven, so the stored rotation and translation always come from the
    // same call.
    for (const float part : {q.x, q.y, q.z, q.w, t.x, t.y, t.z})
        if (!std::isfinite(part))
            return;
    mGoal = goal;
}

std::unique_ptr<IKSkeletonImpl> IKSkeletonImpl::Create() {
    return std::unique_ptr<IKSkeletonImpl>(new IKSkeletonImpl());
}

IKSkeletonImpl::~IKSkeletonImpl() {
    while (IKChainImpl* const chain = mChains.PopHead()) {
        // With a null owner, the chain's destructor returns early instead of touching this freed
        // list.
        chain->mpOwner = nullptr;
        chain->mKitChain = -1;
    }
    mKitChains.clear();
    mBones.Clear();
    mpSkeletonInstance = nullptr;
}

std::unique_ptr<IKChain> IKSkeletonImpl::AddChain(const Symbol& endNode, int32_t chainLength,
                                                  bool matchRotation) {
    auto chain = std::make_unique<IKChainImpl>(this, endNode, chainLength, matchRotation);
    // The list keeps a plain pointer: when the caller drops the returned chain, its destructor
    // unlinks it.
    mChains.PushTail(chain.get());
    mbDirty = true;
    return chain;
}

// A bone needs its parent's index, so the recursion adds ancestors first: for a foot under a knee
// under a hip, the order is hip, knee, foot. A bone already present ends the climb, so chains
// sharing ancestors share their bones.
int32_t IKSkeletonImpl::AddBone(Node& node, const Skeleton* skeleton) {
    const int32_t existing = mBones.Find(node.GetName());
    if (existing >= 0)
        return existing;
    // The root bone is named after the instance's root node, so a chain of parents reaching that node
    // finds it; a node of no parent hangs under it too.
    int32_t parent = 0;
    if (Node* const parentNode = node.GetParent()) {
        parent = mBones.Find(parentNode->GetName());
        if (parent < 0)
            parent = AddBone(*parentNode, skeleton);
    }
    const int32_t index = mBones.AddBone(node.GetName(), parent);
    IKBone& bone = mBones.GetBone(index);
    // Without a skeleton or an entry, the bone keeps its default joint type, axis, limits and rest
    // transform.
    const int32_t entry = skeleton ? skeleton->FindEntryIndex(node.GetName()) : -1;
    if (entry >= 0) {
        const Skeleton::Entry& e = skeleton->GetEntry(entry);
        const BoneContraints& constraints = e.mConstraints;
        if (constraints.mBoneType == BoneContraints::eBoneType_Hinge)
            bone.mJointType = eIKJoint_Hinge;
        else if (constraints.mBoneType == BoneContraints::eBoneType_Ball)
            bone.mJointType = eIKJoint_Ball;
        bone.mAxis = constraints.mHingeAxis;
        for (int k = 0; k < kIKMaxJointParameters; ++k) {
            bone.mLower[k] = constraints.mAxisRange[k].min;
            bone.mUpper[k] = constraints.mAxisRange[k].max;
        }
        bone.mRest = Transform(e.mLocalQuat, e.mLocalPos);
    }
    bone.mLocal = node.GetLocalTransform();
    return index;
}

// The chains are walked twice: first to add every bone, then to build fitted chains once the
// joints and globals are ready.
void IKSkeletonImpl::Rebuild() {
    SkeletonInstance* const instance = mpSkeletonInstance;
    const Skeleton* const skeleton = instance ? instance->GetSkeleton() : nullptr;
    mBones.Clear();
    mKitChains.clear();
    Node* const rootNode = instance ? instance->GetRootNode() : nullptr;
    // Added first because AddBone uses index 0 as the parent of a node that has none.
    mBones.AddBone(rootNode ? rootNode->GetName() : Symbol("bone"), -1);
    for (IKChainImpl* chain = mChains.GetHead(); chain; chain = LinkedList<IKChainImpl>::GetNext(chain)) {
        // The old index pointed into the list just cleared. A chain whose end bone is not found
        // keeps -1, and Solve skips it.
        chain->mKitChain = -1;
        if (SklNodeData* const node = instance ? instance->FindNode(chain->mEndNode) : nullptr)
            AddBone(*node, skeleton);
    }
    for (int32_t b = 0; b < mBones.GetCount(); ++b)
        DeriveJointParameters(mBones.GetBone(b), mBones.GetBone(b).mRest);
    mBones.UpdateGlobals();
    for (IKChainImpl* chain = mChains.GetHead(); chain; chain = LinkedList<IKChainImpl>::GetNext(chain)) {
        const int32_t end = mBones.Find(chain->mEndNode);
        if (end < 0)
            continue;
        IKKitChain kit;
        int32_t bone = end;
        kit.mBones.push_back(bone);
        // The end bone is already in, so the count starts at 1: length 3 adds two ancestors, while
        // length 1 or less adds none. A chain longer than the hierarchy stops at the root bone.
        for (int32_t step = 1; step < chain->mChainLength && mBones.GetBone(bone).mParent >= 0; ++step) {
            bone = mBones.GetBone(bone).mParent;
            kit.mBones.push_back(bone);
        }
        // Collected from the end upward, then turned round: Solve takes back() as the end bone.
        std::reverse(kit.mBones.begin(), kit.mBones.end());
        kit.mGoal = mBones.GetBone(end).mGlobal.mTrans;
        chain->mKitChain = int32_t(mKitChains.size());
        mKitChains.push_back(kit);
    }
    mbDirty = false;
}

void IKSkeletonImpl::Solve(SkeletonInstance& instance) {
    if (mpSkeletonInstance != &instance)
        SetSkeletonInstance(&instance);
    if (mbDirty)
        Rebuild();
    for (int32_t b = 0; b < mBones.GetCount(); ++b) {
        IKBone& bone = mBones.GetBone(b);
        const SklNodeData* const node = instance.FindNode(bone.mName);
        if (!node)
            continue;
        // Read from the node for every bone, driven or not, so only rotation carries over from the
        // last solve.
        bone.mLocal.mTrans = node->GetLocalTransform().mTrans;
        // An IK-driven bone starts from the last solve's rotation: the fit is warm-started.
        if (!(node->mBoneFlags & SklNodeData::eDrivenByIK))
            bone.mLocal.mRot = node->GetLocalTransform().mRot;
    }
    for (IKChainImpl* chain = mChains.GetHead(); chain; chain = LinkedList<IKChainImpl>::GetNext(chain)) {
        if (chain->mKitChain < 0)
            continue;
        IKKitChain& kit = mKitChains[size_t(chain->mKitChain)];
        kit.mGoal = chain->mGoal.mTrans;
        if (!chain->mbResetPending)
            continue;
        // A reset also takes the rotation from the node, dropping the warm start. Bones shared
        // with another chain restart for that chain too. A chain without a fitted entry never gets
        // here, so its reset stays pending.
        for (const int32_t b : kit.mBones)
            if (const SklNodeData* const node = instance.FindNode(mBones.GetBone(b).mName))
                mBones.GetBone(b).mLocal = node->GetLocalTransform();
        chain->mbResetPending = false;
    }
    mBones.UpdateGlobals();
    FitChains(mBones, mKitChains, kFitSettings, mFitWork);
    for (IKChainImpl* chain = mChains.GetHead(); chain; chain = LinkedList<IKChainImpl>::GetNext(chain)) {
        if (chain->mKitChain < 0)
            continue;
        IKBone& end = mBones.GetBone(mKitChains[size_t(chain->mKitChain)].mBones.back());
        const Quaternion parent = end.mParent >= 0 ? mBones.GetBone(end.mParent).mGlobal.mRot : Quaternion();
        // The threshold is a squared distance, about 0.0032 units: a miss of 0.003 (square
        // 0.000009) is closed, one of 0.004 (0.000016) is left. The corrections write only mLocal,
        // so the globals, and the error measured for the next chain, stay as the fit left them.
        const Vector3 error = chain->mGoal.mTrans - end.mGlobal.mTrans;
        // L · conj(G) · R = conj(parent) · R: the goal's rotation in the IK frame.
        if (chain->mbMatchRotation)
            end.mLocal.mRot = end.mLocal.mRot * end.mGlobal.mRot.Conjugate() * chain->mGoal.mRot;
        // The error lies in the IK frame; the translation is the parent's.
        if (error.LengthSquared() < kEndCorrectionDistance2)
            end.mLocal.mTrans += parent.Conjugate().Rotate(error);
    }
}

bool IKSkeletonImpl::GetBoneTransform(const Symbol& bone, Transform* out) const {
    const int32_t index = mBones.Find(bone);
    // On failure *out is left untouched. The result is relative to the parent bone, not to the
    // root.
    if (index < 0 || !out)
        return false;
    *out = mBones.GetBone(index).mLocal;
    return true;
}
