// The skeleton that poses a mesh render object, and the agent transform that follows its root bone.
#include "anim/SkeletonInstance.h"
#include "render/objects/RenderObject_Mesh.h"
#include "scene/Agent.h"

namespace {
// Transforms compose as nodes do: the right one is applied first.
Transform Compose(const Transform& left, const Transform& right) {
    return Transform(left.mRot * right.mRot, left.mTrans + left.mRot.Rotate(right.mTrans));
}

// The conjugate inverts only a unit quaternion, so t must carry a normalised rotation.
Transform Inverse(const Transform& t) {
    const Quaternion back = t.mRot.Conjugate();
    return Transform(back, back.Rotate(-t.mTrans));
}
} // namespace

// The shared agent's skeleton comes first; an agent not found, or one without a skeleton, falls
// back to this object's own agent.
SkeletonInstance* RenderObject_Mesh::GetSkeletonInstance() const {
    if (!mSharedSkeletonAgentName.IsEmpty())
        if (const Agent* const shared = Agent::FindAgent(mSharedSkeletonAgentName))
            if (SkeletonInstance* const skeleton = SkeletonInstance::FindForAgent(shared))
                return skeleton;
    return SkeletonInstance::FindForAgent(GetAgent());
}

// Adds the root bone's departure from rest to the agent's transform: with no rotations, an agent
// at (5, 0, 0) whose root is at y 3 in skeleton space and rests at y 1 gives (5, 2, 0).
Transform RenderObject_Mesh::GetRootBoneAdjustedTransform(SkeletonInstance* skeleton) const {
    Agent* const agent = GetAgent();
    const Transform own = agent ? agent->GetWorldTransform() : Transform();
    if (!skeleton)
        return own;
    // Posed before the look-up, as posing can bring new bones and moves the root read below.
    skeleton->UpdatePose();
    static const Symbol rootName("root");
    const int32_t rootIndex = skeleton->FindNodeIndex(rootName);
    Agent* const skeletonAgent = skeleton->GetAgent();
    if (rootIndex < 0)
        return own;
    SklNodeData* const root = skeleton->GetBone(rootIndex);
    const Transform skeletonWorld = skeletonAgent ? skeletonAgent->GetWorldTransform() : Transform();
    // Takes out the skeleton agent's own placement, so a shared skeleton standing elsewhere does
    // not shift this object.
    const Transform moved = Compose(Inverse(skeletonWorld), root->GetGlobalTransform());
    return Compose(own, Compose(moved, Inverse(skeleton->GetBoneShape(rootIndex).mBoneRestXform)));
}
