// The weak agent reference over the scene's seam.
#include "app/input/AgentRef.h"

#include "app/seams/SubsystemSeams.h"

void AgentRef::Set(Agent* agent) {
    WeakPointerID* const object = agent ? gSceneSeams.GetAgentWeakPointerID(agent) : nullptr;
    mpAgent = object ? agent : nullptr;
    mWeak.Assign(object);
}
