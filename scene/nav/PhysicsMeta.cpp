// The type description of a physics motion, so that an agent's node can make, copy and delete it as
// object data.
#include "object/MetaClassTable.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaIntrinsics.h"
#include "scene/nav/Physics.h"

// Describes a physics motion to reflection as a name and a member table, from which the getter at
// the end builds the class description. The listed fields are private, and the friend declaration
// in State is what lets the member pointers here compile.
template <> struct MetaTypeTable<Physics::State> {
    static constexpr const char* kName = "Physics::State";
    // mpAgent is the one State field not listed, so a walk over this table does not reach the
    // agent; the copy constructor does carry it over.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&Physics::State::mSegmentOrigin>("mSegmentOrigin"),
        MetaMember<&Physics::State::mPosition>("mPosition"),
        MetaMember<&Physics::State::mVelocity>("mVelocity"),
        MetaMember<&Physics::State::mAcceleration>("mAcceleration"),
        MetaMember<&Physics::State::mEndMode>("mEndMode"),
        MetaMember<&Physics::State::mBounceFactor>("mBounceFactor"),
        MetaMember<&Physics::State::mEndTime>("mEndTime"),
        MetaMember<&Physics::State::mLastUpdateTime>("mLastUpdateTime"),
        MetaMember<&Physics::State::mElapsedTime>("mElapsedTime"),
        MetaMember<&Physics::State::mTimeToContact>("mTimeToContact"),
        MetaMember<&Physics::State::mSegmentTime>("mSegmentTime"),
        MetaMember<&Physics::State::mbMove>("mbMove"),
        MetaMember<&Physics::State::mbBouncing>("mbBouncing"),
        MetaMember<&Physics::State::mbDone>("mbDone"),
    };
};

// Stays below the table, because a specialization must be declared before its first use.
template <> MetaClassDescription* GetMetaClassDescription<Physics::State>() {
    return MetaClassDescriptionFromTable<Physics::State>();
}
