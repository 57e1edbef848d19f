// Installation of the chore library: its resource types described, so that chores and style guides load
// by name through the object cache; chore instances and movers run in the frame step, values of an
// agent's own node are bound to its mover, a sound played as a chore resource reaches the resource, a
// resource may embed a procedural look-at, eyes or inverse kinematics, and an agent's style hears of the
// values that animate its keys.
#include "chore/InstallChoreSeams.h"

#include "anim/AnimationPlay.h"
#include "anim/ik/InverseKinematics.h"
#include "anim/procedural/ProceduralEyes.h"
#include "anim/procedural/ProceduralLookAt.h"
#include "app/seams/SubsystemSeams.h"
#include "audio/SoundResourceSeams.h"
#include "chore/ActingMonitors.h"
#include "chore/ChoreInst.h"
#include "chore/ChoreMeta.h"
#include "chore/ChoreResource.h"
#include "chore/Mover.h"
#include "chore/Style.h"
#include "scene/Agent.h"
#include "scene/SceneHooks.h"

namespace {

bool BindToAgentMover(Agent& agent, AnimationValueInterfaceBase* value, PlaybackController* controller) {
    Mover* const mover = Mover::Get(agent, true);
    return mover && mover->AddValue(controller, value);
}

void RemoveFromAgentMover(Agent& agent, PlaybackController* controller) {
    if (Mover* const mover = Mover::Get(agent, false))
        mover->RemoveController(controller);
}

Animation* ResourceControlAnimation(ChoreResource* resource) {
    return resource ? &resource->mControlAnimation : nullptr;
}
PtrCountedOwning* ResourceAsCounted(ChoreResource* resource) {
    return resource;
}

} // namespace

void InstallChoreSeams() {
    RegisterChoreDescriptions();
    gChoreSeams.ChoreInstUpdateAll = &ChoreInst::UpdateAll;
    gChoreSeams.MoverUpdateAll = &Mover::UpdateAll;
    gChoreSeams.ActingPaletteClassReleaseMonitors = &ActingMonitors::ReleaseMonitors;
    // The acting monitors let go first when every scene closes, before the dialogs.
    gSceneHooks.mReset.Add(&ActingMonitors::ResetAllMonitors);
    gAnimatedValueRoutes.BindToMover = &BindToAgentMover;
    gAnimatedValueRoutes.RemoveFromMover = &RemoveFromAgentMover;
    Style::InstallAnimationHooks();
    gSoundResourceSeams.GetControlAnimation = &ResourceControlAnimation;
    gSoundResourceSeams.AsCounted = &ResourceAsCounted;
    // The procedural objects a chore resource may carry.
    ChoreResource::AddEmbeddedType(GetMetaClassDescription<Procedural_LookAt>());
    ChoreResource::AddEmbeddedType(GetMetaClassDescription<ProceduralEyes>());
    ChoreResource::AddEmbeddedType(GetMetaClassDescription<InverseKinematics>());
    ChoreResource::AddEmbeddedType(GetMetaClassDescription<InverseKinematicsAttach>());
}
