// The inverse-kinematics objects a chore plays on an agent: a chain of bones bent so that its end bone
// reaches where a target animation puts it (InverseKinematics) or a node of an agent
// (InverseKinematicsAttach), carried into the pose by one IKAnimatedValue per moved bone. Their
// parameters come from the playing chore resource's keys; their defaults from module property files.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "anim/Animation.h"
#include "anim/SkeletonInstance.h"
#include "anim/values/AnimationValueInterfaceBase.h"
#include "foundation/Ptr.h"
#include "foundation/Transform.h"
#include "foundation/WeakPointer.h"
#include "object/Handle.h"
#include "object/MetaClassGetter.h"

class IKChain;
class InverseKinematicsBase;
class PropertySet;
struct AnimationPlayRecord;

// One moved bone's share of a solve: nothing in the first pose pass of a frame (it asks for a solve
// instead), the solved local transform at the incoming contribution in the second.
class IKAnimatedValue final : public AnimationValueInterfaceBase {
public:
    // Kind 3, named after the bone, its name not collected (bone data of an animation's whole pose).
    IKAnimatedValue(InverseKinematicsBase* owner, const Symbol& bone);
    MetaClassDescription* GetValueDescription() const override;
    void ComputeValue(void* result, PlaybackController* controller, float time,
                      const float* contribution) override;

    InverseKinematicsBase* mpOwner;
    Transform mValue;
    float mWeight = 0.0f; // 1 while it holds this frame's solution
};

// What both objects share: their values, the chain, and their registration with a skeleton instance.
class InverseKinematicsBase : public SkeletonIKObject {
public:
    // The module files of the keys' defaults, in the module folder (object/ModulePropertyFile.h).
    static constexpr const char* kKeyTargetNode = "Target Node";
    static constexpr const char* kKeyChainLength = "Chain Length";
    static constexpr const char* kKeyMatchRotation = "Match Rotation";
    static constexpr const char* kKeyAttachAgent = "Attach Agent";
    static constexpr const char* kKeyAttachNode = "Attach Node";

    InverseKinematicsBase();
    InverseKinematicsBase(const InverseKinematicsBase&) = delete;
    InverseKinematicsBase& operator=(const InverseKinematicsBase&) = delete;
    // Still registered, it first removes the objects of its controller from the instance.
    ~InverseKinematicsBase() override;

    // Operation 3: an earlier registration goes, the values and chain are rebuilt from the keys, the
    // values are bound as an animation's, and the object registers with the agent's skeleton instance.
    // Without an agent or a skeleton instance nothing is bound. Always true.
    bool BindToChoreAgent(const AnimationPlayRecord& record);

    // SkeletonIKObject: the controller, the IK-driven mark on every value's bone, the goal before the
    // solve (the chain restarts when the controller went back in time), the solved bones after it, and the
    // weights back to 0 after the second pass.
    PlaybackController* GetController() const override { return mpController.get(); }
    void MarkBones(SkeletonInstance& instance) override;
    void PrepareSolve() override;
    void ReadSolvedBones() override;
    void ResetWeights() override;
    // The key callbacks leave the parameter set; the instance and controller are forgotten; the values
    // stay. The chain goes: no goal reaches it any more, and a chain left in the IK skeleton would go on
    // pulling the bones it shares with the chains of the objects still playing.
    void Detach() override;

    // Deletes the values and the chain.
    void ClearSolution();
    SkeletonInstance* GetSkeletonInstance() const { return mpSkeletonInstance.get(); }
    IKChain* GetChain() const { return mpChain.get(); }
    const Animation& GetValues() const { return mValues; }
    float GetLastTime() const { return mLastTime; }

protected:
    // The goal handed to the chain.
    virtual void UpdateGoal() {}
    virtual void ClearBones() {}
    // Key callbacks, their current values, then the values and chain rebuilt.
    virtual void Attach() = 0;
    // Appends a value for the bone.
    void AddBoneValue(const Symbol& bone);

    Animation mValues;
    WeakPtr<SkeletonInstance> mpSkeletonInstance;
    Ptr<PlaybackController> mpController;
    // The chore resource's keys. Not counted: the resource that embeds this object ends it first.
    PropertySet* mpParameters = nullptr;
    std::unique_ptr<IKChain> mpChain;
    float mLastTime = 0.0f;
    bool mbRegistered = false;
};

class InverseKinematics final : public InverseKinematicsBase {
public:
    static constexpr const char* kModulePropsName = "module_inversekinematics.prop";
    // The defaults of the module file.
    static constexpr const char* kDefaultTargetNode = "root";
    static constexpr int32_t kDefaultChainLength = 1;

    ~InverseKinematics() override;

    // Operation 11: the target animation's length (loaded on demand); 1.0 without one.
    float GetLength() const;
    void SetTargetNode(const Symbol& node) { mTargetNode = node; }
    void SetChainLength(int32_t length) { mChainLength = length; }
    void SetMatchRotation(bool match) { mbMatchRotation = match; }
    // The module file with its three keys and their defaults; false when it cannot be written.
    static bool WriteModuleProps();

    // One bone from the target node up to the topmost bone.
    struct BoneEntry {
        AnimationValueInterfaceBase* mpTargetValue = nullptr; // the target animation's, may be null
        Ptr<SklNodeData> mpBone;
        Quaternion mRestRotation;
        Vector3 mRestTranslation{0.0f, 0.0f, 0.0f};
    };

    HandleLock<Animation> mhTargetAnimation;
    Symbol mTargetNode;
    int32_t mChainLength = 0;
    bool mbMatchRotation = false;
    std::vector<BoneEntry> mBoneEntries;

private:
    // The pose the target animation gives the target node, in the frame of the instance's root node.
    void UpdateGoal() override;
    void ClearBones() override { mBoneEntries.clear(); }
    void Attach() override;
    void RebuildChain();
};

class InverseKinematicsAttach final : public InverseKinematicsBase {
public:
    static constexpr const char* kModulePropsName = "module_inversekinematicsattach.prop";
    // The agent and node "default": the skeleton instance's own agent, that agent's node.
    static constexpr const char* kDefaultAttach = "default";

    ~InverseKinematicsAttach() override;

    // Operation 11: always 1.0.
    float GetLength() const { return 1.0f; }
    void SetTargetNode(const Symbol& node) { mTargetNode = node; }
    void SetChainLength(int32_t length) { mChainLength = length; }
    void SetAttachAgent(const Symbol& agent) { mAttachAgent = agent; }
    void SetAttachNode(const Symbol& node) { mAttachNode = node; }
    // The module file with its four keys and their defaults; false when it cannot be written.
    static bool WriteModuleProps();

    Symbol mTargetNode;
    Symbol mAttachAgent;
    Symbol mAttachNode;
    int32_t mChainLength = 0;

private:
    // The attach node's transform in the frame of the instance's root node; unchanged when the agent or
    // node cannot be found.
    void UpdateGoal() override;
    void Attach() override;
};

// "class InverseKinematicsBase": no members, kind flag 0x1 (never written), made by type as nothing.
template <> MetaClassDescription* GetMetaClassDescription<InverseKinematicsBase>();
// "class InverseKinematics": the base and "mhTargetAnimation"; operations 20 (member-wise), 11 and 3.
template <> MetaClassDescription* GetMetaClassDescription<InverseKinematics>();
// "class InverseKinematicsAttach": the base only (it stores nothing); operations 11 and 3.
template <> MetaClassDescription* GetMetaClassDescription<InverseKinematicsAttach>();
