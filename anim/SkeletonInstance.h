// SkeletonInstance: one agent's posed copy of a skeleton: a node per bone under a root node below the
// agent's node, named extra nodes for procedural animation, the mixers that drive them, the pose update
// once a frame (two passes around an inverse-kinematics hook) and one skinning matrix per bone.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "anim/Skeleton.h"
#include "anim/SklBoneShape.h"
#include "anim/SkeletonPosePrefetch.h"
#include "foundation/DCArray.h"
#include "foundation/Map.h"
#include "foundation/Matrix4.h"
#include "foundation/Ptr.h"
#include "foundation/SkinningMatrix.h"
#include "foundation/String.h"
#include "foundation/WeakPointer.h"
#include "object/Handle.h"
#include "scene/Node.h"
#include "scene/NodeLookup.h"

class Agent;
class AnimationMixerBase;
class AnimationValueInterfaceBase;
class IKSkeleton;
class PlaybackController;
class PropertySet;
class SkeletonInstance;
struct SkeletonPose;
struct SkeletonPoseLanes;
template <class T> class AnimationMixer;

// A bone's node and its pose data. Records live in their own size-class pools and, like every node, while
// counted pointers hold them: a node someone still holds outlives its instance. What a bone takes from its
// skeleton (its shape) is not in the record: a bone's shape is its instance's (GetBoneShape), an extra
// node's its own; the functions below are given it. A frame's pose leaves its bones stale (but for those
// with listeners) and touches the record from the node's flags to its end (local transform, animated
// transform, bone flags): one cache line. A bone's world transform is made again from its parent's when
// someone reads it.
class SklNodeData : public Node {
public:
    enum BoneFlag : uint32_t {
        eBlendFromAnimated = 0x2,   // a partial rotation blends from the last animated one, not the identity
        eFixedNonHomogeneous = 0x4, // driven by non-homogeneous data from now on
        eFixedHomogeneous = 0x8,    // driven by homogeneous data from now on
        eDrivenByIK = 0x10,         // posed again in the second pass
        // The node has listeners: a pose leaves it valid, as one that stores every bone's world
        // transform would, so that they are told of the next pose. Kept by the node, never taken from data.
        eListened = 0x80000000,
    };

    // A new record: identity transforms, flags 0; null when the pool gives nothing.
    static Ptr<SklNodeData> Create();

    static void* operator new(std::size_t bytes) noexcept;
    static void operator delete(void* p, std::size_t bytes);

    // Fixes the data kind the node is driven by: true when it is fixed already to the same kind, false for
    // the other kind. Fixing rewrites `shape` (the node's) and mAnimatedXform from the local transform in
    // the kind's space; a zero scale component (an extra node's start) counts as 1.
    bool SetHomogeneousMode(bool homogeneous, const Vector3& scale, SklBoneShape& shape);
    // Moves the node toward `value` by the weights (position wp, rotation wr), composes `additive` on top
    // when given and maps the result into the local transform by the node's `shape`. Pass 1 touches only
    // nodes driven by IK.
    void ApplyAnimatedTransform(const Transform& value, const Transform* additive, float wp, float wr,
                                int pass, const SklBoneShape& shape);
    // A rotation weight above this takes the value's rotation as it is.
    static constexpr float kWholeWeight = 0.999999f;
    // Pass 0's ApplyAnimatedTransform of four bones without additive values, one bone a lane with the
    // same formulas (so the same bits): `shapes` holds their four shapes in turn, `values` their pose
    // values as one block, `weights` their four weights, used for both position and rotation. Done,
    // answering true, only when each bone is stale (so no listener is told), not driven by IK and of a
    // weight above kWholeWeight; else nothing changes and the answer is false.
    static bool ApplyWholeAnimatedTransformLanes(SklNodeData* const (&bones)[Node::kTransformLaneCount],
                                                 const SklBoneShape* shapes, const SkeletonPoseLanes& values,
                                                 const float* weights);

    Transform mAnimatedXform; // last animated local transform, in animation space
    uint32_t mBoneFlags = 0;

protected:
    SklNodeData() = default;
    // Notes it in eListened; a bone that gains listeners is made valid, as a stored pose leaves it.
    void OnListenedChanged(bool listened) override;
};

// A named node that procedural animation adds; its values go to a mixer of its own, its shape is its own.
class SkeletonExtraNode final : public SklNodeData {
public:
    static Ptr<SkeletonExtraNode> Create();
    ~SkeletonExtraNode() override;

    // SklNodeData's, with the node's own shape.
    bool SetHomogeneousMode(bool homogeneous, const Vector3& scale) {
        return SklNodeData::SetHomogeneousMode(homogeneous, scale, mShape);
    }
    void ApplyAnimatedTransform(const Transform& value, const Transform* additive, float wp, float wr,
                                int pass) {
        SklNodeData::ApplyAnimatedTransform(value, additive, wp, wr, pass, mShape);
    }

    SklBoneShape mShape; // scale (0, 0, 0) until the node is fixed to a data kind
    Map<String, float> mResourceGroupMembership;
    AnimationMixerBase* mpMixer = nullptr; // owned

private:
    SkeletonExtraNode() = default;
};

// What solves inverse kinematics between the two passes of a pose update (the IK skeleton, anim/ik/). The
// instance owns it.
class SkeletonIKHook {
public:
    virtual ~SkeletonIKHook() = default;
    // After pass 0 when a solve was requested, once: the IK objects have prepared their goals and read the
    // solved bones afterwards (the bones they mark eDrivenByIK are posed again in pass 1).
    virtual void Solve(SkeletonInstance& instance) = 0;
};

// An inverse-kinematics object a chore binds to an instance while its controller plays; the object
// belongs to its chore resource, the instance only lists it.
class SkeletonIKObject {
public:
    virtual ~SkeletonIKObject() = default;
    virtual PlaybackController* GetController() const = 0;
    // Marks the bones it drives (SklNodeData::eDrivenByIK).
    virtual void MarkBones(SkeletonInstance& instance) = 0;
    // Before the solve of a frame with a request: hands its chain the goal.
    virtual void PrepareSolve() = 0;
    // After that solve: takes the solved transforms of its bones.
    virtual void ReadSolvedBones() = 0;
    // After pass 1 of that frame.
    virtual void ResetWeights() = 0;
    // The instance lets go of it: it no longer reads or writes the instance's bones.
    virtual void Detach() = 0;
};

// Object data of the agent's node under the empty Symbol. Main thread only.
class SkeletonInstance final : public WeakPointerID, public NodeLookupObjData {
public:
    static constexpr const char* kRootNodeName = "Skeleton Instance";
    static constexpr const char* kPoseMixerName = "SkeletonPose";

    SkeletonInstance(const SkeletonInstance&) = delete;
    SkeletonInstance& operator=(const SkeletonInstance&) = delete;
    ~SkeletonInstance() override;

    // The instance for `agent` (null for a temporary one) with its bones under a root node attached to
    // `parentNode` (may be null); with an agent it is attached to `parentNode` as object data. Null, with
    // a console line, when the skeleton is not loaded or nodes cannot be had.
    static SkeletonInstance* Create(Agent* agent, Node* parentNode, const Handle<Skeleton>& skeleton);
    // The skeleton module's set-up: an agent whose properties name a loaded skeleton in "Skeleton File"
    // gets an instance (the skeleton prepared first).
    static void SetupAgentModule(Agent& agent, const Handle<PropertySet>& module);
    // The instance of the agent's node, or null.
    static SkeletonInstance* FindForAgent(const Agent* agent);

    // Poses the skeleton at most once per frame (a parent agent's skeleton first). Meanwhile `ahead`
    // (may be null) asks for another instance's memory step by step. A skeleton read again under the
    // handle since the last update (another object, another serial) is followed first, and posed at once.
    void UpdatePose(SkeletonPosePrefetch* ahead = nullptr);
    // The serial of the skeleton object the bones were built from (Skeleton::GetSerial); 0 for an
    // instance of no handle. What binds to the bones by index binds again when it changes.
    uint32_t GetSkeletonSerial() const { return mSkeletonSerial; }

    SklNodeData* FindNode(const Symbol& name) const;
    // The index of the bone of that name, or -1.
    int32_t FindNodeIndex(const Symbol& name) const;
    Node* FindBoneOrExtraNode(const Symbol& name) override;
    // With create, a missing extra node is made, named, bound to the agent and appended.
    SkeletonExtraNode* GetExtraNode(const Symbol& name, bool create);
    // Reorders the extra nodes so that every one comes after its ancestors among them.
    void SortExtraNodes();

    // Routes a value by its kind: a node value (kind 3) to its bone (the pose mixer) or extra node (its own
    // mixer, made through the value type's operation 7), a whole-pose value (kind 8) to the pose mixer.
    // A skeleton read again under the handle is followed first (see UpdatePose).
    // `weight` (null: 1.0) is read at every evaluation: one float for a node value, one per bone of the
    // skeleton (rounded up to a multiple of four) for a whole-pose value. False when refused: another kind,
    // no node of that name, a node fixed to the other data kind, no mixer for the value type.
    bool AddAnimatedValue(PlaybackController* controller, AnimationValueInterfaceBase* value,
                          const float* weight);
    // Unbinds the controller's values from every mixer.
    void RemoveController(PlaybackController* controller);
    // Rest transforms, flags and homogeneous data of the bones named in `skeleton`, prepared first.
    void ResetHomogenousInfo(const Handle<Skeleton>& skeleton);

    // The inverse-kinematics hook (owned; null removes) and the request a solve this frame.
    void SetIKHook(std::unique_ptr<SkeletonIKHook> hook);
    SkeletonIKHook* GetIKHook() const { return mpIKHook.get(); }
    // The IK skeleton, made the hook on the first call (built from this instance); null when another
    // kind of hook is installed.
    IKSkeleton* GetIKSkeleton();
    // Lists an IK object, lets it mark its bones and removes it when its controller finishes.
    void AddInverseKinematics(SkeletonIKObject* object);
    // Removes and detaches the controller's IK objects; when one went, the bones are marked afresh by those
    // left, and with none left the IK hook goes.
    void RemoveInverseKinematics(PlaybackController* controller);
    // Removes and detaches that one object (its controller keeps the finish callback while other objects of
    // it stay), with the bones marked afresh as above.
    void RemoveInverseKinematicsObject(SkeletonIKObject* object);
    int32_t GetIKObjectCount() const { return mIKObjects.GetSize(); }
    void RequestIKSolve() { mbIKSolveRequested = true; }

    Agent* GetAgent() const { return mpAgent; }
    Node* GetRootNode() const { return mpRootNode.get(); }
    Skeleton* GetSkeleton() const { return mhSkeleton.GetObject(); }
    const HandleLock<Skeleton>& GetSkeletonHandle() const { return mhSkeleton; }
    int32_t GetBoneCount() const { return mNodes.GetSize(); }
    SklNodeData* GetBone(int32_t i) const { return mNodes[i].get(); }
    // Bone i's shape: its rest transform and homogeneous data (shared with the instances of the skeleton
    // whose bones have the same).
    const SklBoneShape& GetBoneShape(int32_t i) const { return mpBoneShapes->mShapes[i]; }
    // Gives bone i that shape: the instance takes a table of its own shapes (one alike if the skeleton
    // has it), the table it shared is left as it was.
    void SetBoneShape(int32_t i, const SklBoneShape& shape);
    // The shape of one of the instance's bones or extra nodes; null for another node.
    const SklBoneShape* FindShapeOf(const Node* node) const;
    int32_t GetExtraNodeCount() const { return mExtraNodes.GetSize(); }
    SkeletonExtraNode* GetExtraNodeAt(int32_t i) const { return mExtraNodes[i].get(); }
    AnimationMixer<SkeletonPose>* GetPoseMixer() const { return mpPoseMixer; }
    // One matrix per bone from the agent's space at rest to the posed bone, in bone order; empty before the
    // first pose. They change only when the skeleton is posed again (once a frame).
    const DCArray<SkinningMatrix>& GetSkinningMatrices() const { return mSkinningMatrices; }
    int32_t GetLastPoseFrame() const { return mLastPoseFrame; }
    // Each bone's transform from the agent's space at rest to the posed bone, as a transform, as a matrix
    // and as the skinning matrix (any array may be null; each holds GetBoneCount() entries). The bones'
    // global transforms are made current.
    // `ahead` (may be null) takes a step each four bones.
    void ComputeBoneTransforms(Transform* transforms, Matrix4* matrices, SkinningMatrix* skinning = nullptr,
                               SkeletonPosePrefetch* ahead = nullptr) const;

    // The bones of `resource` under a new root node attached to `parentNode` (may be null), without a
    // skeleton lock and not attached as object data: preparation poses skeletons at rest this way.
    static SkeletonInstance* Build(Agent* agent, Node* parentNode, const Skeleton& resource);

private:
    template <class> friend struct MetaTypeTable;
    friend class SkeletonPosePrefetch;
    SkeletonInstance() = default;
    void EvaluatePass(int pass, SkeletonPosePrefetch* ahead);
    // The pose's skinning rows: ComputeBoneTransforms' rows, with the bones' world transforms worked in
    // scratch memory from their parents' instead of stored in the bones, which stay stale. Answers false,
    // with nothing done, when the scratch memory has no room.
    bool ComputeSkinningRows(SkeletonPosePrefetch* ahead);
    // mParentBones made current for the hierarchy as it stands.
    void UpdateParentBones();
    // Marks the first `count` bones and everything below them stale before pass 0 sets them all.
    void InvalidateBones(int32_t count);
    // After an IK object went: the bones marked by those left; with none left the hook goes.
    void RemarkIKBones();
    bool EnsurePoseMixer();
    // The skeleton the handle holds is another object than the bones were built from (a "Revert", a
    // file read again): the bones become its entries, in its order, each set up as at creation. A bone
    // of a name it keeps is the same node, with its flags (its data kind, IK, listeners) and what hangs
    // below it; a bone under one of the extra nodes stays there; a bone of a name it lacks leaves the
    // hierarchy as at the instance's end. True when the bones changed.
    bool FollowReloadedSkeleton();
    // The bones' shapes become `shapes` (one per bone): the skeleton's table alike with them, or a table
    // of the instance's own when it has no skeleton.
    void TakeBoneShapes(const DCArray<SklBoneShape>& shapes);

    Agent* mpAgent = nullptr;
    Ptr<Node> mpRootNode;
    HandleLock<Skeleton> mhSkeleton;
    uint32_t mSkeletonSerial = 0;
    DCArray<SkinningMatrix> mSkinningMatrices;
    DCArray<Ptr<SklNodeData>> mNodes;
    // One shape per bone, never null once built: the table alike with the bones' shapes among those of
    // the skeleton the instance was built from.
    Ptr<SklBoneShapeTable> mpBoneShapes;
    DCArray<Ptr<SkeletonExtraNode>> mExtraNodes;
    AnimationMixer<SkeletonPose>* mpPoseMixer = nullptr; // owned
    DCArray<SkeletonIKObject*> mIKObjects;               // not owned
    std::unique_ptr<SkeletonIKHook> mpIKHook;
    bool mbIKSolveRequested = false;
    int32_t mLastPoseFrame = -1;
    // Per bone the index of its parent when that is an earlier bone of the list, else kParentIsRoot (the
    // instance's root node) or kParentNotABone (an extra node, another node or none), as of the hierarchy
    // serial beside it: the pose reads no bone's links while no node anywhere changed its parent. A serial
    // that wrapped round to the same count between two poses would need four billion changes in a frame.
    static constexpr int32_t kParentIsRoot = -1;
    static constexpr int32_t kParentNotABone = -2;
    DCArray<int32_t> mParentBones;
    uint32_t mParentBonesSerial = 0;
    // FindNode's last answer: the name, the bone list it searched (its storage and size) and the index
    // it found (-1: no bone of that name). A mesh asks for its "root" bone every frame, and a skeleton
    // without one would be searched whole each time; bones keep the names they were built with.
    mutable Symbol mLastFindName;
    mutable const Ptr<SklNodeData>* mpLastFindNodes = nullptr;
    mutable int32_t mLastFindCount = -1;
    mutable int32_t mLastFindIndex = -1;
};

// "SkeletonInstance": made only by Create; its members "mpAgent" (never stored), "mhSkeleton" and "mNodes".
template <> MetaClassDescription* GetMetaClassDescription<SkeletonInstance>();
// "SklNodeData": the bone's node as its one member "mNode"; records are made only by their instance.
template <> MetaClassDescription* GetMetaClassDescription<SklNodeData>();
template <> MetaClassDescription* GetMetaClassDescription<Ptr<SklNodeData>>();
