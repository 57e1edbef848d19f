// Installation of the navigation library into the seams below it: the set-ups and module files of the
// selectable, rollover, trigger, navigation camera and path-to modules, the screen picks, the trigger pass
// and the navigation cameras' update the application asks for, the selection box the text object anchors on,
// the triggers' and physics motions' part in scene resets and agent teardown, and the camera reset that
// chores ask for.
#include "scene/nav/InstallNavSeams.h"

#include "app/seams/Seams.h"
#include "chore/ChorePlaybackHooks.h"
#include "render/objects/RenderObject_Text.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/SceneHooks.h"
#include "scene/nav/NavCam.h"
#include "scene/nav/PathTo.h"
#include "scene/nav/Physics.h"
#include "scene/nav/Rollover.h"
#include "scene/nav/Selectable.h"
#include "scene/nav/Trigger.h"

namespace {

Agent* AgentOf(const Selectable* selectable) {
    return selectable ? selectable->GetAgent() : nullptr;
}

Agent* AgentAtScreenPos(int32_t x, int32_t y, int32_t pick, Scene* filter) {
    return AgentOf(Selectable::PickAtScreenPoint(x, y, pick != 0, filter));
}

Agent* AgentAtLogicalScreenPos(float x, float y, int32_t pick, Scene* filter) {
    return AgentOf(Selectable::PickAtLogicalScreenPoint(x, y, pick != 0, filter));
}

// The first entry of the list that belongs to the agent answers.
bool AgentAtScreenPosHit(Agent* agent, int32_t x, int32_t y) {
    for (Selectable* entry = Selectable::GetList().GetHead(); entry;
         entry = Selectable::SelectableList::GetNext(entry))
        if (entry->GetAgent() == agent)
            return entry->HitTestScreenPoint(x, y);
    return false;
}

bool RolloverCursorProperties(Agent* agent, Handle<PropertySet>& properties) {
    const Rollover* const rollover = agent ? Rollover::FindForAgent(*agent) : nullptr;
    if (!rollover)
        return false;
    properties = rollover->GetCursorProps();
    return true;
}

bool SelectionBox(Agent& agent, Vector3& min, Vector3& max) {
    const Selectable* const selectable = Selectable::FindForAgent(agent);
    if (!selectable)
        return false;
    min = selectable->GetBoundingBox().mMin;
    max = selectable->GetBoundingBox().mMax;
    return true;
}

// Closing every scene ends every motion; nobody is told.
void StopAllMotions() {
    Physics::StopAllMovingAgents(false);
}

void ForgetTornDownAgent(Agent& agent) {
    Trigger::ForgetAgent(agent);
}

} // namespace

void InstallNavSeams() {
    AgentModules::SetSetup(AgentModules::eSetup_Selectable, &Selectable::SetupAgentModule);
    AgentModules::SetSetup(AgentModules::eSetup_Rollover, &Rollover::SetupAgentModule);
    AgentModules::SetSetup(AgentModules::eSetup_Trigger, &Trigger::SetupAgentModule);
    AgentModules::SetSetup(AgentModules::eSetup_NavCam, &NavCam::SetupAgentModule);
    AgentModules::SetSetup(AgentModules::eSetup_PathTo, &PathTo::SetupAgentModule);
    AgentModules::SetBuilder(AgentModules::eBuilder_Selectable, [] { Selectable::CreateModuleProps(); });
    AgentModules::SetBuilder(AgentModules::eBuilder_Rollover, [] { Rollover::CreateModuleProps(); });
    AgentModules::SetBuilder(AgentModules::eBuilder_Trigger, [] { Trigger::CreateModuleProps(); });
    AgentModules::SetBuilder(AgentModules::eBuilder_NavCam, [] { NavCam::CreateModuleProps(); });
    AgentModules::SetBuilder(AgentModules::eBuilder_PathTo, [] { PathTo::CreateModuleProps(); });

    gSceneSeams.TriggerUpdateAll = &Trigger::UpdateAll;
    gSceneSeams.NavCamUpdateAll = &NavCam::UpdateAll;
    gChorePlaybackHooks.ResetNavCameras = &NavCam::ResetAll;
    gSceneSeams.GetAgentAtScreenPos = &AgentAtScreenPos;
    gSceneSeams.GetAgentAtLogicalScreenPos = &AgentAtLogicalScreenPos;
    gSceneSeams.IsAgentAtScreenPos = &AgentAtScreenPosHit;
    gSceneSeams.GetAgentRolloverCursorProperties = &RolloverCursorProperties;
    gTextObjectHooks.GetSelectionBox = &SelectionBox;

    gSceneHooks.mReset.Add(&Trigger::ClearAllInside);
    gSceneHooks.mReset.Add(&StopAllMotions);
    gSceneHooks.mAgentDestroyed.Add(&ForgetTornDownAgent);
}
