// Installation of the animation library into the seams below it: the frame step's controller calls, the
// script host's controller counts and end callbacks, the mixers and computed values of the value types
// and the computed values of handles.
#include "anim/InstallAnimSeams.h"

#include "anim/AnimationManager.h"
#include "anim/PlaybackController.h"
#include "anim/SkeletonInstance.h"
#include "anim/SkeletonPoseMixer.h"
#include "anim/mixers/AnimationMixer.h"
#include "anim/mixers/ComputedValue.h"
#include "anim/values/AnimatedValueDescriptions.h"
#include "app/seams/SubsystemSeams.h"
#include "object/MetaHandle.h"
#include "script/ScriptHostSeams.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/NodeLookup.h"
#include "script/ScriptObjectSeams.h"

namespace {
// From this many agents on, the next agent's skeleton is asked for ahead of its pose. Fewer agents' pose
// data (about 12 KB an agent a frame) stay in the processor's caches from frame to frame, and asking
// ahead only costs the instructions (about 500 an agent): with 40-bone skeletons, 50 agents posed 5 to 6 %
// slower with it, 200 agents between 4 % faster and 7 % slower, 800 agents 3 to 10 % faster.
constexpr int32_t kAgentsToPoseAhead = 400;
} // namespace

void InstallAnimSeams() {
    gAnimSeams.PlaybackControllerUpdateAll = &PlaybackController::UpdateAll;
    gAnimSeams.MarkTopControllersForSoundResync = &PlaybackController::MarkTopControllersForSoundResync;
    gAnimSeams.PlaybackControllerKillAll = &PlaybackController::KillAll;
    gAnimSeams.PlaybackControllerFlushPending = &PlaybackController::FlushPending;
    gScriptHostSeams.PlaybackControllerFlushPending = &PlaybackController::FlushPending;
    gScriptObjectSeams.PlaybackControllerModifyRefCount = [](PlaybackController* controller, int delta) {
        if (controller)
            controller->ModifyRefCount(delta);
    };
    gScriptObjectSeams.PlaybackControllerGetEndCallbacks = [](PlaybackController* controller) {
        return controller ? &controller->GetEndCallbacks() : nullptr;
    };
    SetHandleComputedValueMaker(&CreateHandleComputedValue);
    RegisterAnimMixerOperations();
    RegisterComputedValueOperations();
    RegisterSkeletonPoseOperations();
    InstallNodeLookup<SkeletonInstance>();
    AgentModules::SetSetup(AgentModules::eSetup_Skeleton, &SkeletonInstance::SetupAgentModule);
    // The per-agent update sets every animated property key and poses every skeleton (the layers above
    // add their own work later).
    gAnimSeams.UpdateAgentAnimation = [](int) {
        const bool askAhead = Agent::GetAllAgents().GetCount() >= kAgentsToPoseAhead;
        for (Agent* agent = Agent::GetAllAgents().GetHead(); agent;
             agent = Agent::AllAgentsList::GetNext(agent)) {
            // Agents' records lie far apart: the next skeleton's memory is asked for while this one is
            // posed.
            if (const Agent* const next = askAhead ? Agent::AllAgentsList::GetNext(agent) : nullptr)
                if (const SkeletonInstance* const ahead = SkeletonInstance::FindForAgent(next))
                    ahead->PrefetchPose();
            if (AnimationManager* const manager = AnimationManager::Get(*agent, false))
                manager->UpdateProperties();
            if (SkeletonInstance* const instance = SkeletonInstance::FindForAgent(agent))
                instance->UpdatePose();
        }
    };
    RegisterAllAnimatedValueDescriptions();
    // Property files name skeletons ("Skeleton File") by the handle type, read before any skeleton loads.
    GetMetaClassDescription<Handle<Skeleton>>();
    GetMetaClassDescription<HandleLock<Skeleton>>();
}
