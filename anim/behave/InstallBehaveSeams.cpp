// Installation of the behaviour-module library into the seams below it: the walk animator, the footstep
// and the style modules as agent modules, the walk animators' frame pass, the idle groups' end at
// shutdown, the chore runtime's walk suppression, the mover's question about a walk cycle, and the agent
// hide and show.
#include "anim/behave/InstallBehaveSeams.h"

#include "anim/behave/FootSteps.h"
#include "anim/behave/IdleManager.h"
#include "anim/behave/LipSync.h"
#include "anim/behave/LipSync2.h"
#include "anim/behave/StyleModule.h"
#include "anim/behave/WalkAnimator.h"
#include "app/seams/SubsystemSeams.h"
#include "chore/ChorePlaybackHooks.h"
#include "chore/Mover.h"
#include "lang/LinePlayback.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/SceneHooks.h"

namespace {

void SuppressWalk(Agent& agent) {
    if (WalkAnimator* const walk = WalkAnimator::Find(agent))
        walk->SuppressWalkThisFrame();
}

bool HasWalkCycle(Agent& agent) {
    WalkAnimator* const walk = WalkAnimator::Find(agent);
    return walk && walk->GetForwardAnimation();
}

void OnAgentHidden(Agent& agent, bool hidden) {
    if (WalkAnimator* const walk = WalkAnimator::Find(agent))
        walk->SetHidden(hidden);
}

// With the second generation switched on, the speaker's module turns the line's phoneme track into a
// chore on the line's controller, and the track never drives the "Phoneme" key.
bool PlayLipSync2(Agent& speaker, const Handle<Animation>& animation, PlaybackController& controller) {
    if (!LipSync2::IsEnabled())
        return false;
    if (LipSync2* const lipSync = LipSync2::Find(speaker))
        lipSync->PlayLine(animation, &controller);
    return true;
}

} // namespace

void InstallBehaveSeams() {
    AgentModules::SetSetup(AgentModules::eSetup_WalkAnimator, &WalkAnimator::SetupAgentModule);
    AgentModules::SetBuilder(AgentModules::eBuilder_WalkAnimator, [] { WalkAnimator::CreateModuleProps(); });
    AgentModules::SetSetup(AgentModules::eSetup_Footsteps, &FootSteps::SetupAgentModule);
    AgentModules::SetBuilder(AgentModules::eBuilder_Footsteps, [] { FootSteps::CreateModuleProps(); });
    AgentModules::SetSetup(AgentModules::eSetup_Style, &StyleModule::SetupAgentModule);
    AgentModules::SetBuilder(AgentModules::eBuilder_Style, [] { StyleModule::CreateModuleProps(); });
    AgentModules::SetSetup(AgentModules::eSetup_LipSync, &LipSync::SetupAgentModule);
    AgentModules::SetBuilder(AgentModules::eBuilder_LipSync, [] { LipSync::CreateModuleProps(); });
    AgentModules::SetSetup(AgentModules::eSetup_LipSync2, &LipSync2::SetupAgentModule);
    AgentModules::SetBuilder(AgentModules::eBuilder_LipSync2Preferences,
                             [] { LipSync2::CreatePreferences(); });
    AgentModules::SetAfterLoad(&LipSync2::BindPreferenceCallback);
    gLinePlaybackHooks.PlayLipSync = &PlayLipSync2;
    gAnimSeams.WalkAnimatorUpdateAll = &WalkAnimator::UpdateAll;
    gAnimSeams.IdleManagerDestroyAll = [] { IdleManager::Get().DestroyAll(); };
    gChorePlaybackHooks.SuppressWalkThisFrame = &SuppressWalk;
    gMoverWalkAnimatorPresent = &HasWalkCycle;
    gSceneHooks.mAgentHidden.Add(&OnAgentHidden);
}
