// The inverse-kinematics interfaces: a chain (an end bone, how many bones up it moves, whether the end bone
// takes the goal's rotation too) and the IK skeleton that solves every chain of one skeleton instance once
// a frame. Goals and solved transforms are in the frame of the instance's root node.
#pragma once
#include <cstdint>
#include <memory>

#include "anim/SkeletonInstance.h"
#include "foundation/Symbol.h"
#include "foundation/Transform.h"

class IKChain {
public:
    virtual ~IKChain() = default;
    // Only the translation is used, and the rotation when the chain matches rotation.
    virtual void SetGoal(const Transform& goal) = 0;
    // The next solve starts the chain's bones from their nodes again.
    virtual void Reset() = 0;
};

// The skeleton instance's IK hook: it solves between the two pose passes of a frame with a request.
class IKSkeleton : public SkeletonIKHook {
public:
    // The instance whose bones the skeleton is built from; replaces the previous one.
    virtual void SetSkeletonInstance(SkeletonInstance* instance) = 0;
    // A new chain, its end bone named by `endNode`; the caller owns it. The bones are rebuilt at the next
    // solve.
    virtual std::unique_ptr<IKChain> AddChain(const Symbol& endNode, int32_t chainLength,
                                              bool matchRotation) = 0;
    // The solved local transform of a bone (rotation and translation); false, `out` untouched, when the
    // skeleton has no bone of that name.
    virtual bool GetBoneTransform(const Symbol& bone, Transform* out) const = 0;
};
