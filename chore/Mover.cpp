// The agent's mover: its binding to the agent and its flags, and its type description (object data is
// made and deleted through it).
#include "chore/Mover.h"

#include "foundation/Symbol.h"
#include "object/MetaClassTable.h"
#include "object/MetaIntrinsics.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/Node.h"

template <> struct MetaTypeTable<Mover> {
    static constexpr const char* kName = "class Mover";
    static constexpr MetaMemberEntry kMembers[] = {MetaMember<&Mover::mFlags>("mFlags")};
};

template <> MetaClassDescription* GetMetaClassDescription<Mover>() {
    return MetaClassDescriptionFromTable<Mover>();
}

void Mover::SetAgent(Agent* agent) {
    if (agent == mpAgent)
        return;
    mpAgent = agent;
    Node* const node = agent ? agent->GetNode() : nullptr;
    const bool hasCamera = node && node->GetObjData<Camera>(Symbol(), false);
    mFlags = hasCamera ? (mFlags | eMoverFlag_HasCamera) : (mFlags & ~eMoverFlag_HasCamera);
}

void Mover::SetEnabled(bool enabled) {
    mFlags = enabled ? (mFlags & ~eMoverFlag_Disabled) : (mFlags | eMoverFlag_Disabled);
}
