// Installation of the render-object library into the seams below it: the built-in render resources
// made and released with the device and reached through the built-in texture hooks, the splash screens
// of the first frame, the modules' set-ups (every agent that carries "module_renderable.prop" gets its
// mesh render object, which follows its agent's hiding; one that carries "module_text.prop" its text
// render object, "module_viewport.prop" its viewport, "module_movieplayer.prop" its movie player), the
// modules' default-file builders, the types of the modules' keys, the texture and vertex animation of
// meshes (values routed to them, mixed by the per-agent update or the draw, dropped with their controller),
// and the shadow casters drawn into the shadow maps; the mouse cursors of the play mode and the full-screen
// effect draws of the frame driver (post effects, shadow applications).
#include "render/objects/InstallRenderObjectSeams.h"

#include "anim/AnimationPlay.h"
#include "anim/values/AnimationValueInterfaceBase.h"
#include "app/seams/SubsystemSeams.h"
#include "render/BuiltInTextures.h"
#include "render/RenderDeviceHooks.h"
#include "render/frame/FrameSeams.h"
#include "render/objects/BuiltInDrawResources.h"
#include "render/objects/CursorDraw.h"
#include "render/objects/FullScreenQuad.h"
#include "render/objects/MoviePlayer.h"
#include "render/objects/RenderObject_Mesh.h"
#include "render/objects/RenderObject_Text.h"
#include "render/objects/RenderObject_Viewport.h"
#include "render/objects/SkinningBlock.h"
#include "render/objects/SphericalHarmonics.h"
#include "render/objects/SplashScreens.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/SceneDrawSeams.h"
#include "scene/SceneHooks.h"

namespace {

// What the device released before the built-ins joined (the dynamic draw buffers): kept and run after.
void (*gReleaseBefore)() = nullptr;

void ReleaseDrawResources() {
    BuiltInDrawResources::Release();
    if (gReleaseBefore)
        gReleaseBefore();
}

void FollowAgentHidden(Agent& agent, bool hidden) {
    if (RenderObject_Mesh* const mesh = RenderObject_Mesh::FindForAgent(agent))
        mesh->OnAgentHidden(hidden);
}

void BuildRenderableModuleFile() {
    RenderObject_Mesh::CreateModuleProps();
}

void SetupRenderable(Agent& agent, const Handle<PropertySet>& module) {
    // A set-up that runs again for the same agent keeps the object it has.
    if (!RenderObject_Mesh::FindForAgent(agent))
        RenderObject_Mesh::SetupAgentModule(agent, module);
}

// The per-agent update installed before (skeleton poses): kept and run first.
void (*gUpdateAgentAnimationBefore)(int) = nullptr;

void UpdateAgentAnimation(int kinds) {
    if (gUpdateAgentAnimationBefore)
        gUpdateAgentAnimationBefore(kinds);
    // Only a texture with an animation record has anything to mix: without one anywhere (the usual
    // frame) the walk over every agent's mesh, a few cache misses an agent, is skipped.
    if (RenderObject_Mesh::TextureInstance::AnimationMixers::GetLiveCount() == 0)
        return;
    for (Agent* agent = Agent::GetAllAgents().GetHead(); agent; agent = Agent::AllAgentsList::GetNext(agent))
        if (RenderObject_Mesh* const mesh = RenderObject_Mesh::FindForAgent(*agent))
            mesh->UpdateTextureAnimations();
}

// Value kinds the vertex animations of a mesh answer for; the texture animations take the others.
constexpr int32_t kFirstVertexAnimationKind = 64;
constexpr int32_t kLastVertexAnimationKind = 96;

bool BindToMesh(Agent& agent, AnimationValueInterfaceBase* value, PlaybackController* controller) {
    RenderObject_Mesh* const mesh = RenderObject_Mesh::FindForAgent(agent);
    if (!mesh || !value)
        return false;
    const int32_t kind = value->GetKind();
    if (kind >= kFirstVertexAnimationKind && kind <= kLastVertexAnimationKind)
        return mesh->ApplyVertexAnimation(controller, value);
    return mesh->ApplyTextureAnimation(controller, value);
}

void RemoveFromMesh(Agent& agent, PlaybackController* controller) {
    if (RenderObject_Mesh* const mesh = RenderObject_Mesh::FindForAgent(agent))
        mesh->RemovePlaybackController(controller);
}

// A shadow caster is drawn as the scene draws it, with the light's camera and the shadow passes' mask.
void DrawShadowCaster(const MeshRenderValues& values, Camera& camera, SceneDrawLists& lists, uint32_t mask) {
    RenderObject_Mesh* const mesh = RenderObject_Mesh::FromRenderValues(values);
    if (!mesh)
        return;
    DrawContext context;
    context.mpLists = &lists;
    context.mPassMask = mask;
    context.mpCamera = &camera;
    mesh->Draw(context);
}

void SetupText(Agent& agent, const Handle<PropertySet>& module) {
    RenderObject_Text::SetupAgentModule(agent, module);
}

void BuildViewportModuleFile() {
    RenderObject_Viewport::CreateModuleProps();
}

void BuildMoviePlayerModuleFile() {
    MoviePlayer::CreateModuleProps();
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
    gRenderSeams.DrawCursors = &DrawCursorsIntoOverlay;
    gFrameSeams.DrawFullScreenEffect = [](const Handle<C3EffectBinary>& effect, RenderCamera* camera,
                                          int32_t pass, const FullScreenDrawParameters* parameters) {
        DrawFullScreenQuad(effect, camera, pass, parameters);
    };
    // The object group's blocks (scale and skinning palettes) and the lights folded into ambient terms.
    InstallSkinningBlockHandler();
    InstallSphericalHarmonicsAccumulator();
    RegisterRenderObjectMetaClassDescriptions();
    AgentModules::SetSetup(AgentModules::eSetup_Renderable, &SetupRenderable);
    AgentModules::SetBuilder(AgentModules::eBuilder_Renderable, &BuildRenderableModuleFile);
    gSceneHooks.mAgentHidden.Add(&FollowAgentHidden);
    gAnimatedValueRoutes.BindToMesh = &BindToMesh;
    gAnimatedValueRoutes.RemoveFromMesh = &RemoveFromMesh;
    if (gAnimSeams.UpdateAgentAnimation != &UpdateAgentAnimation) {
        gUpdateAgentAnimationBefore = gAnimSeams.UpdateAgentAnimation;
        gAnimSeams.UpdateAgentAnimation = &UpdateAgentAnimation;
    }
    gShadowCasterDrawer.DrawCaster = &DrawShadowCaster;
    RegisterTextMetaClassDescriptions();
    AgentModules::SetSetup(AgentModules::eSetup_Text, &SetupText);
    AgentModules::SetBuilder(AgentModules::eBuilder_Text, &RenderObject_Text::CreateModuleProps);
    GetMetaClassDescription<RenderObject_Viewport>();
    AgentModules::SetSetup(AgentModules::eSetup_Viewport, &RenderObject_Viewport::SetupAgentModule);
    AgentModules::SetBuilder(AgentModules::eBuilder_Viewport, &BuildViewportModuleFile);
    GetMetaClassDescription<MoviePlayer>();
    AgentModules::SetSetup(AgentModules::eSetup_MoviePlayer, &MoviePlayer::SetupAgentModule);
    AgentModules::SetBuilder(AgentModules::eBuilder_MoviePlayer, &BuildMoviePlayerModuleFile);
}
