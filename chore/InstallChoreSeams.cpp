// Installation of the chore library: its resource types described, so that chores and style guides load
// by name through the object cache; chore instances and movers run in the frame step, and values of an
// agent's own node are bound to its mover.
#include "chore/InstallChoreSeams.h"

#include "anim/AnimationPlay.h"
#include "app/seams/SubsystemSeams.h"
#include "chore/ActingMonitors.h"
#include "chore/ChoreInst.h"
#include "chore/ChoreMeta.h"
#include "chore/Mover.h"
#include "scene/Agent.h"

namespace {

bool BindToAgentMover(Agent& agent, AnimationValueInterfaceBase* value, PlaybackController* controller) {
    Mover* const mover = Mover::Get(agent, true);
    return mover && mover->AddValue(controller, value);
}

} // namespace

void InstallChoreSeams() {
    RegisterChoreDescriptions();
    gChoreSeams.ChoreInstUpdateAll = &ChoreInst::UpdateAll;
    gChoreSeams.MoverUpdateAll = &Mover::UpdateAll;
    gChoreSeams.ActingPaletteClassReleaseMonitors = &ActingMonitors::ReleaseMonitors;
    gAnimatedValueRoutes.BindToMover = &BindToAgentMover;
}
