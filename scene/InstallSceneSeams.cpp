// Installation of the scene library into the seams below it: the frame step's scene steps, the agent
// modules' start-up and shutdown, what input, cursors and the script host need of an agent, and the
// post-effect module of the renderer as an agent module.
#include "scene/InstallSceneSeams.h"

#include "app/seams/SubsystemSeams.h"
#include "render/frame/AfterEffect.h"
#include "object/PropertySet.h"
#include "render/frame/FrameSeams.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Camera.h"
#include "scene/LightInstance.h"
#include "scene/LightInstanceMeta.h"
#include "scene/Scene.h"
#include "scene/SceneDrawSeams.h"
#include "scene/SceneHooks.h"
#include "scene/SceneInstData.h"
#include "script/ScriptHostSeams.h"

namespace {

// The post-effect object lives in the renderer's own list, not on the node: it is made once per agent
// and goes with the agent.
void SetupAfterEffect(Agent& agent, const Handle<PropertySet>& module) {
    if (AfterEffect::FindForAgent(&agent))
        return;
    AfterEffect::SetupAgentModule(&agent, agent.GetAgentProps().GetObject(), module);
}
void ReleaseAfterEffect(Agent& agent) {
    AfterEffect::ReleaseAgent(&agent);
}

// The audio update reads the bottom scene's levels from its scene agent, parents included.
bool GetBottomSceneFloat(const Symbol& key, float& value) {
    Scene* const scene = Scene::GetBottomScene();
    Agent* const agent = scene ? scene->GetSceneAgent() : nullptr;
    PropertySet* const props = agent ? agent->GetAgentProps().GetObject() : nullptr;
    return props && props->GetKeyValue(key, value, true);
}

} // namespace

void InstallSceneSeams() {
    gSceneSeams.SceneUpdateAll = [] { Scene::UpdateAll(); };
    gSceneSeams.AgentProcessPendingAgents = [] { Agent::ProcessPendingAgents(); };
    gSceneSeams.ScenePrepareToRender = [] {
        for (Scene* scene = Scene::GetOpenScenes().GetHead(); scene;
             scene = Scene::OpenSceneList::GetNext(scene))
            if (!scene->IsHidden())
                scene->PrepareRenderObjects();
    };
    gSceneSeams.SceneRemoveAll = [] { Scene::RemoveAll(); };
    gSceneSeams.AgentModulesLoadPropertySets = [] { AgentModules::LoadPropertySets(); };
    gSceneSeams.AgentModulesReleasePropertySets = [] { AgentModules::ReleasePropertySets(); };
    gSceneSeams.GetAgentWeakPointerID = [](Agent* agent) -> WeakPointerID* { return agent; };
    gSceneSeams.GetAgentName = [](Agent* agent, String& name) { name = agent->GetName(); };
    gSceneSeams.GetAgentScriptObject = [](Agent* agent) -> ScriptObject* {
        return agent->GetScriptObject().get();
    };
    gSceneSeams.CameraMarkAllDirty = [] { Camera::InvalidateAllCameras(); };
    gFrameSeams.GetActiveCamera = [](Scene* scene) -> RenderCamera* {
        return scene ? scene->GetActiveCamera() : nullptr;
    };
    InstallSceneDrawSeams();
    gFrameSeams.GetSceneValues = [](Scene* scene, SceneFrameValues& values) {
        if (!scene)
            return;
        scene->GetFrameValues(values);
        // The shadow layers are rebuilt here when stale: the driver asks before it draws.
        values.mbHasShadowLights = scene->EnsureShadowLayers();
    };
    gSceneSeams.GetBottomSceneFloat = &GetBottomSceneFloat;
    gScriptHostSeams.AgentGetScene = [](void* agent) { return static_cast<Agent*>(agent)->GetScene(); };

    AgentModules::SetSetup(AgentModules::eSetup_Scene, &SceneInstData::SetupAgentModule);
    RegisterLightMetaClassDescriptions();
    AgentModules::SetSetup(AgentModules::eSetup_Light, &LightInstance::SetupAgentModule);
    AgentModules::SetBuilder(AgentModules::eBuilder_Light, [] { LightInstance::CreateModuleProps(); });
    AgentModules::SetSetup(AgentModules::eSetup_Camera, &Camera::SetupAgentModule);
    AgentModules::SetBuilder(AgentModules::eBuilder_Camera, [] { Camera::CreateModuleProps(); });
    AgentModules::SetSetup(AgentModules::eSetup_AfterEffect, &SetupAfterEffect);
    gSceneHooks.mAgentDestroyed.Add(&ReleaseAfterEffect);
}
