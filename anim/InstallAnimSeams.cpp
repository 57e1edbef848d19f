// Installation of the animation library into the seams below it: the frame step's controller calls, the
// script host's controller counts and end callbacks, the mixers and computed values of the value types
// and the computed values of handles.
#include "anim/InstallAnimSeams.h"

#include "anim/AnimationManager.h"
#include "anim/PlaybackController.h"
#include "anim/PoseLoopJournal.h"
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
// From this many agents on the loop asks ahead. Fewer agents' pose data (some 15 KB an agent) stay in a
// core's second-level cache (1 MB) from frame to frame, and the hints (some 2,400 instructions an agent)
// would only cost: at 50 agents they did not pay, at 200 the pose step took 7 to 20 % less time.
constexpr int32_t kAgentsToAskAhead = 100;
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
        // Main thread only, as the loop.
        static PoseLoopJournal journal;
        journal.BeginFrame();
        const bool askAhead = Agent::GetAllAgents().GetCount() >= kAgentsToAskAhead;
        for (Agent* agent = Agent::GetAllAgents().GetHead(); agent;
             agent = Agent::AllAgentsList::GetNext(agent)) {
            if (askAhead)
                journal.PrefetchAhead();
            if (AnimationManager* const manager = AnimationManager::Get(*agent, false))
                manager->UpdateProperties();
            SkeletonInstance* const instance = SkeletonInstance::FindForAgent(agent);
            if (instance) {
                // Agents' records lie far apart: the next skeleton's memory is asked for while this one
                // is posed. Found after this agent's keys were set, whose callbacks may destroy other
                // agents.
                const Agent* const next = askAhead ? Agent::AllAgentsList::GetNext(agent) : nullptr;
                SkeletonPosePrefetch ahead(next ? SkeletonInstance::FindForAgent(next) : nullptr);
                instance->UpdatePose(next ? &ahead : nullptr);
            }
            if (askAhead)
                journal.Note(*agent, instance);
        }
    };
    RegisterAllAnimatedValueDescriptions();
    // Property files name skeletons ("Skeleton File") by the handle type, read before any skeleton loads.
    GetMetaClassDescription<Handle<Skeleton>>();
    GetMetaClassDescription<HandleLock<Skeleton>>();
}
