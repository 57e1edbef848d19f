// Installation of the render-object library into the seams below it: the renderable module's set-up,
// which gives every agent that carries "module_renderable.prop" its mesh render object, and the types of
// the module's keys.
#include "render/objects/InstallRenderObjectSeams.h"

#include "render/objects/RenderObject_Mesh.h"
#include "scene/AgentModules.h"

namespace {
void SetupRenderable(Agent& agent, const Handle<PropertySet>& module) {
    // A set-up that runs again for the same agent keeps the object it has.
    if (!RenderObject_Mesh::FindForAgent(agent))
        RenderObject_Mesh::SetupAgentModule(agent, module);
}
} // namespace

void InstallRenderObjectSeams() {
    RegisterRenderObjectMetaClassDescriptions();
    AgentModules::SetSetup(AgentModules::eSetup_Renderable, &SetupRenderable);
}
