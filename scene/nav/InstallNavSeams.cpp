// Installation of the navigation library into the seams below it: the navigation camera's module
// set-up and file, its per-frame update and the reset that chores ask for.
#include "scene/nav/InstallNavSeams.h"

#include "app/seams/SubsystemSeams.h"
#include "chore/ChorePlaybackHooks.h"
#include "scene/AgentModules.h"
#include "scene/nav/NavCam.h"

void InstallNavSeams() {
    AgentModules::SetSetup(AgentModules::eSetup_NavCam, &NavCam::SetupAgentModule);
    AgentModules::SetBuilder(AgentModules::eBuilder_NavCam, [] { NavCam::CreateModuleProps(); });
    gSceneSeams.NavCamUpdateAll = &NavCam::UpdateAll;
    gChorePlaybackHooks.ResetNavCameras = &NavCam::ResetAll;
}
