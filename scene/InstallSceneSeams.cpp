// Installation of the scene library into the seams below it: what input and cursors need of an agent.
#include "scene/InstallSceneSeams.h"

#include "app/seams/SubsystemSeams.h"
#include "scene/Agent.h"

void InstallSceneSeams() {
    gSceneSeams.GetAgentWeakPointerID = [](Agent* agent) -> WeakPointerID* { return agent; };
    gSceneSeams.GetAgentName = [](Agent* agent, String& name) { name = agent->GetName(); };
}
