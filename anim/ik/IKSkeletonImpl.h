// The IK skeleton of this engine and its chains: the bone hierarchy built from a skeleton instance's bone
// nodes and its skeleton's bone constraints, rebuilt only when the chains change, fitted every solve from
// the current pose, with two corrections of each chain's end bone afterwards.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "anim/ik/IKKinematics.h"
#include "anim/ik/IKSkeleton.h"
#include "foundation/LinkedList.h"

class IKSkeletonImpl;
class Node;
class Skeleton;

class IKChainImpl final : public IKChain, public ListNode<IKChainImpl> {
public:
    IKChainImpl(IKSkeletonImpl* owner, const Symbol& endNode, int32_t chainLength, bool matchRotation);
    IKChainImpl(const IKChainImpl&) = delete;
    IKChainImpl& operator=(const IKChainImpl&) = delete;
    // An owned chain leaves its skeleton's list, which rebuilds at its next solve.
    ~IKChainImpl() override;

    // A goal with a part that is not a finite number is passed over: the chain keeps its last goal. Fitted,
    // it would leave the IK-driven bones, which every solve goes on from, broken for good.
    void SetGoal(const Transform& goal) override;
    void Reset() override { mbResetPending = true; }

    IKSkeletonImpl* mpOwner; // null once detached
    Symbol mEndNode;
    int32_t mChainLength;
    bool mbMatchRotation;
    bool mbResetPending = false;
    Transform mGoal;
    int32_t mKitChain = -1; // the chain's place among the fitted chains; -1 until built, or when it has none
};

class IKSkeletonImpl final : public IKSkeleton {
public:
    // Always part of the fit's stop rules and line search.
    static const IKFitSettings kFitSettings;
    // A corrected end bone moves the last bit onto its goal only when this close (squared distance).
    static constexpr float kEndCorrectionDistance2 = 0.00001f;

    // No chains, no bones, not dirty.
    static std::unique_ptr<IKSkeletonImpl> Create();
    IKSkeletonImpl(const IKSkeletonImpl&) = delete;
    IKSkeletonImpl& operator=(const IKSkeletonImpl&) = delete;
    // The chains still listed stay alive, detached.
    ~IKSkeletonImpl() override;

    void SetSkeletonInstance(SkeletonInstance* instance) override { mpSkeletonInstance = instance; }
    std::unique_ptr<IKChain> AddChain(const Symbol& endNode, int32_t chainLength,
                                      bool matchRotation) override;
    // Rebuilds when dirty, seeds the bones from their nodes (an IK-driven bone keeps the rotation of the
    // last solve), fits every chain that has an end bone, then corrects each end bone: the goal's rotation
    // when the chain matches rotation, and the goal's translation when the fit came that close.
    void Solve(SkeletonInstance& instance) override;
    bool GetBoneTransform(const Symbol& bone, Transform* out) const override;

    // The bones and fitted chains from the instance's bone nodes: a root bone for the instance's root node,
    // then each chain's end bone with its ancestors.
    void Rebuild();
    bool IsDirty() const { return mbDirty; }
    const IKBoneSet& GetBones() const { return mBones; }
    int32_t GetChainCount() const { return mChains.GetCount(); }

private:
    friend class IKChainImpl;
    IKSkeletonImpl() = default;
    // The bone of the node, added after its parent's (the root bone for a node without a parent).
    int32_t AddBone(Node& node, const Skeleton* skeleton);

    SkeletonInstance* mpSkeletonInstance = nullptr;
    LinkedList<IKChainImpl> mChains;
    IKBoneSet mBones;
    std::vector<IKKitChain> mKitChains;
    IKFitWorkspace mFitWork;
    bool mbDirty = false;
};
