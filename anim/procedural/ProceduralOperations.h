// The operations every procedural animation (look-at, eyes, inverse kinematics) carries the same way: the
// type query, the length of its animation part and the binding to the chore agent that plays it.
#pragma once
#include <cstdint>

#include "anim/Animation.h"
#include "anim/AnimationPlay.h"
#include "object/MetaOperation.h"

class Node;
class SkeletonInstance;
struct Vector3;

// The rest translation of a procedural value's node in the space its values are in: an extra node
// (`privateMode`) rests at its parent's origin; a bone at its skeleton entry's local position, mapped
// into the bone's animation space (what a pose value's translation means); the agent's own node at its
// local position. A bone takes one contribution for its rotation and translation, so a value that only
// turns its bone writes this translation to leave the bone where it rests.
Vector3 ProceduralRestTranslation(Node& host, SkeletonInstance* instance, bool privateMode);

// The type query chore code asks of the resources it plays; a procedural animation answers it done.
inline constexpr int32_t kMetaOpTypeQuery = 2;

// Operation 11: the length of the animation part.
template <class T>
int ProceduralGetLength(void* object, MetaClassDescription*, MetaMemberDescription* member, void* ud) {
    Animation* const animation = object ? static_cast<Animation*>(static_cast<T*>(object)) : nullptr;
    return RunMetaOperation(animation, GetMetaClassDescription<Animation>(), member, eMetaOp_GetLength, ud);
}

// Operation 3: T::BindToChoreAgent with the play record.
template <class T>
int ProceduralPlayOnController(void* object, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    if (!object || !ud)
        return eMetaOp_Fail;
    return static_cast<T*>(object)->BindToChoreAgent(*static_cast<const AnimationPlayRecord*>(ud))
               ? eMetaOp_Succeed
               : eMetaOp_Fail;
}
