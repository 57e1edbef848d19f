// The two IK objects' own parts: their key callbacks and module files, the chain and values rebuilt from
// the target node upward, and the goal: where the target animation puts the target node, or where the
// attach node is.
#include <algorithm>

#include "anim/PlaybackController.h"
#include "anim/ik/IKKinematics.h"
#include "anim/ik/IKSkeleton.h"
#include "anim/ik/InverseKinematics.h"
#include "anim/mixers/ComputedValue.h"
#include "foundation/Callbacks.h"
#include "object/ModulePropertyFile.h"
#include "object/PropertySet.h"
#include "scene/Agent.h"
#include "scene/Node.h"

namespace {

// The bone node above `node` among the instance's bones, or null.
SklNodeData* ParentBone(const SkeletonInstance& instance, const Node& node) {
    // The parent is looked up by name among the bones, so a parent that is no bone gives null,
    // just as a missing parent does. That null ends the upward walks below.
    const Node* const parent = node.GetParent();
    return parent ? instance.FindNode(parent->GetName()) : nullptr;
}

} // namespace

// ---- InverseKinematics ----

InverseKinematics::~InverseKinematics() {
    mBoneEntries.clear();
}

float InverseKinematics::GetLength() const {
    const Animation* const target = mhTargetAnimation.GetObject();
    return target ? target->mLength : 1.0f;
}

bool InverseKinematics::WriteModuleProps() {
    PropertySet defaults;
    // Each default has the type its setter takes: Symbol, int32_t and bool.
    defaults.SetKeyValue(Symbol(kKeyTargetNode), Symbol(kDefaultTargetNode));
    defaults.SetKeyValue(Symbol(kKeyChainLength), kDefaultChainLength);
    defaults.SetKeyValue(Symbol(kKeyMatchRotation), false);
    return WriteModulePropertyFile(kModulePropsName, defaults);
}

void InverseKinematics::Attach() {
    if (mpParameters) {
        mpParameters->AddKeyCallback(Symbol(kKeyTargetNode),
                                     NewCallback(this, &InverseKinematics::SetTargetNode));
        mpParameters->AddKeyCallback(Symbol(kKeyChainLength),
                                     NewCallback(this, &InverseKinematics::SetChainLength));
        mpParameters->AddKeyCallback(Symbol(kKeyMatchRotation),
                                     NewCallback(this, &InverseKinematics::SetMatchRotation));
        // Runs the setters with the keys' current values, which must happen before RebuildChain
        // reads the fields. A later key change only stores the new value; the chain keeps its old
        // shape until the next Attach.
        mpParameters->CallAllCallbacks(this);
    }
    RebuildChain();
}

void InverseKinematics::RebuildChain() {
    mBoneEntries.clear();
    SkeletonInstance* const instance = mpSkeletonInstance.get();
    Animation* const target = mhTargetAnimation.GetObject();
    // Without a target there is no chain either, and both PrepareSolve and UpdateGoal return early
    // on that.
    if (!instance || !target)
        return;
    const Skeleton* const skeleton = instance->GetSkeleton();
    IKSkeleton* const ik = instance->GetIKSkeleton();
    int32_t i = 0;
    // The walk goes past mChainLength up to the topmost bone, because UpdateGoal needs every
    // ancestor to place the target node. Only the chain's own bones get values: with hand,
    // forearm, upper arm and spine at length 2, there are four entries but values for hand and
    // forearm alone.
    for (SklNodeData* node = instance->FindNode(mTargetNode); node;
         node = ParentBone(*instance, *node), ++i) {
        BoneEntry entry;
        // Null when the animation has no such value for this bone; UpdateGoal then uses the rest
        // transform stored below.
        entry.mpTargetValue = target->FindAnimatedValue(
            node->GetName(), ::GetMetaClassDescription<Transform>(), eValueKind_SkeletonNode);
        entry.mpBone = node;
        const int32_t index = skeleton ? skeleton->FindEntryIndex(node->GetName()) : -1;
        if (index >= 0) {
            entry.mRestRotation = skeleton->GetEntry(index).mLocalQuat;
            entry.mRestTranslation = skeleton->GetEntry(index).mLocalPos;
        }
        mBoneEntries.push_back(entry);
        if (i < mChainLength)
            AddBoneValue(node->GetName());
    }
    if (ik)
        mpChain = ik->AddChain(mTargetNode, mChainLength, mbMatchRotation);
}

void InverseKinematics::UpdateGoal() {
    if (!mpChain)
        return;
    // The target animation is sampled at this object's own controller time, so it keeps step with
    // the chore.
    const float time = mpController ? mpController->GetEffectiveTime() : 0.0f;
    const float whole = 1.0f;
    const SkeletonInstance* const instance = mpSkeletonInstance.get();
    Transform goal;
    // Entries run from the target node upward, so going backward composes from the topmost bone
    // down and ends with the target node's pose.
    for (auto entry = mBoneEntries.rbegin(); entry != mBoneEntries.rend(); ++entry) {
        Transform local(entry->mRestRotation, entry->mRestTranslation);
        if (entry->mpTargetValue) {
            // The value is computed directly, outside any mixer, at full contribution. The
            // additive part starts as a plain Transform, so a value that leaves it alone is not
            // shifted by it.
            ComputedValue<Transform> record;
            record.mValue = Transform(Quaternion(0.0f, 0.0f, 0.0f, 0.0f), Vector3());
            record.mAdditiveValue = Transform();
            entry->mpTargetValue->ComputeValue(&record, nullptr, time, &whole);
            // The additive offset is turned by the main rotation before it is added: translation
            // (1,0,0) with a 90° turn about z and an offset of (1,0,0) gives (1,1,0).
            const Vector3 moved =
                record.mValue.mTrans + record.mValue.mRot.Rotate(record.mAdditiveValue.mTrans);
            local.mRot = record.mValue.mRot * record.mAdditiveValue.mRot;
            // A detached object lists no bones; a bone without its instance keeps the value as it is.
            const SklBoneShape* const shape = instance ? instance->FindShapeOf(entry->mpBone.get()) : nullptr;
            local.mTrans = shape ? shape->FromAnimationSpace(moved) : moved;
        }
        goal = ComposeIKTransforms(goal, local);
    }
    mpChain->SetGoal(goal);
}

// ---- InverseKinematicsAttach ----

InverseKinematicsAttach::~InverseKinematicsAttach() = default;

bool InverseKinematicsAttach::WriteModuleProps() {
    PropertySet defaults;
    defaults.SetKeyValue(Symbol(kKeyTargetNode), Symbol(InverseKinematics::kDefaultTargetNode));
    defaults.SetKeyValue(Symbol(kKeyChainLength), InverseKinematics::kDefaultChainLength);
    // UpdateGoal compares against this same constant, so an agent or node really named this cannot
    // be picked by name.
    defaults.SetKeyValue(Symbol(kKeyAttachAgent), Symbol(kDefaultAttach));
    defaults.SetKeyValue(Symbol(kKeyAttachNode), Symbol(kDefaultAttach));
    return WriteModulePropertyFile(kModulePropsName, defaults);
}

void InverseKinematicsAttach::Attach() {
    if (mpParameters) {
        mpParameters->AddKeyCallback(Symbol(kKeyTargetNode),
                                     NewCallback(this, &InverseKinematicsAttach::SetTargetNode));
        mpParameters->AddKeyCallback(Symbol(kKeyChainLength),
                                     NewCallback(this, &InverseKinematicsAttach::SetChainLength));
        mpParameters->AddKeyCallback(Symbol(kKeyAttachAgent),
                                     NewCallback(this, &InverseKinematicsAttach::SetAttachAgent));
        mpParameters->AddKeyCallback(Symbol(kKeyAttachNode),
                                     NewCallback(this, &InverseKinematicsAttach::SetAttachNode));
        mpParameters->CallAllCallbacks(this);
    }
    SkeletonInstance* const instance = mpSkeletonInstance.get();
    if (!instance)
        return;
    int32_t i = 0;
    // The goal comes from the attach node, not from an animated pose, so no ancestors beyond the
    // chain are needed. Length 2 gives values to the target node and its parent; 0 gives none.
    for (SklNodeData* node = instance->FindNode(mTargetNode); node && i < mChainLength;
         node = ParentBone(*instance, *node), ++i)
        AddBoneValue(node->GetName());
    // With false, the solve uses only the goal's translation, although UpdateGoal passes a
    // rotation too.
    if (IKSkeleton* const ik = instance->GetIKSkeleton())
        mpChain = ik->AddChain(mTargetNode, mChainLength, false);
}

void InverseKinematicsAttach::UpdateGoal() {
    SkeletonInstance* const instance = mpSkeletonInstance.get();
    Node* const root = instance ? instance->GetRootNode() : nullptr;
    if (!mpChain || !root)
        return;
    const Symbol fallback(kDefaultAttach);
    // Looked up again on every call, so a changed key, or an agent that appears later, takes
    // effect at the next solve without a rebuild.
    Agent* const agent = mAttachAgent == fallback ? instance->GetAgent() : Agent::FindAgent(mAttachAgent);
    if (!agent)
        return;
    const Ptr<Node> node =
        mAttachNode == fallback ? Ptr<Node>(agent->GetNode()) : agent->FindNode(mAttachNode);
    if (!node)
        return;
    const Transform a = root->GetGlobalTransform();
    const Transform n = node->GetGlobalTransform();
    // The conjugate equals the inverse only for a unit quaternion. With the root at (10,0,0)
    // turned 90° about z and the node at (10,2,0), the difference (0,2,0) turns back to (2,0,0) in
    // the root's frame.
    const Quaternion inverse = a.mRot.Conjugate();
    mpChain->SetGoal(Transform(inverse * n.mRot, inverse.Rotate(n.mTrans - a.mTrans)));
}
