// Installation of the render-object library into the seams below it: the built-in render resources
// made and released with the device and reached through the built-in texture hooks, the splash screens
// of the first frame, the renderable module's set-up (every agent that carries
// "module_renderable.prop" gets its mesh render object, every agent that carries "module_text.prop" its
// text render object) and the types of the modules' keys.
#include "render/objects/InstallRenderObjectSeams.h"

#include "app/seams/SubsystemSeams.h"
#include "render/BuiltInTextures.h"
#include "render/RenderDeviceHooks.h"
#include "render/objects/BuiltInDrawResources.h"
#include "render/objects/RenderObject_Mesh.h"
#include "render/objects/RenderObject_Text.h"
#include "render/objects/SplashScreens.h"
#include "scene/AgentModules.h"

namespace {

// What the device released before the built-ins joined (the dynamic draw buffers): kept and run after.
void (*gReleaseBefore)() = nullptr;

void ReleaseDrawResources() {
    BuiltInDrawResources::Release();
    if (gReleaseBefore)
        gReleaseBefore();
}

void SetupRenderable(Agent& agent, const Handle<PropertySet>& module) {
    // A set-up that runs again for the same agent keeps the object it has.
    if (!RenderObject_Mesh::FindForAgent(agent))
        RenderObject_Mesh::SetupAgentModule(agent, module);
}

void SetupText(Agent& agent, const Handle<PropertySet>& module) {
    RenderObject_Text::SetupAgentModule(agent, module);
}

} // namespace

void InstallRenderObjectSeams() {
    gRenderDeviceHooks.CreateStaticTextures = &BuiltInDrawResources::Create;
    if (gRenderDeviceHooks.ReleaseDebugDrawResources != &ReleaseDrawResources) {
        gReleaseBefore = gRenderDeviceHooks.ReleaseDebugDrawResources;
        gRenderDeviceHooks.ReleaseDebugDrawResources = &ReleaseDrawResources;
    }
    gBuiltInTextureHooks.GetBuiltInTexture = &BuiltInDrawResources::GetTexture;
    gBuiltInTextureHooks.GetToonTexture = &BuiltInDrawResources::GetToonTexture;
    gRenderSeams.ShowSplashScreens = &ShowSplashScreens;
    RegisterRenderObjectMetaClassDescriptions();
    AgentModules::SetSetup(AgentModules::eSetup_Renderable, &SetupRenderable);
    RegisterTextMetaClassDescriptions();
    AgentModules::SetSetup(AgentModules::eSetup_Text, &SetupText);
    AgentModules::SetBuilder(AgentModules::eBuilder_Text, &RenderObject_Text::CreateModuleProps);
}
