// Seams to the subsystems above the application (renderer, scenes, animation, audio, chores,
// dialogs, game state, network): the calls the main entry, the frame step and the engine statics
// make into them. One struct per owning library; the owner installs its functions at start-up.
//
// Defaults do nothing (or give the answer written beside them), so the spine runs before its upper
// floors exist. Tests assign recorders and restore the defaults with ResetAllSeams.
#pragma once
#include <cstdint>

class Agent;
class GameWindow;
class String;
class Symbol;
struct Color;
struct RenderViewport;
struct Vector2;
template <class T> class DCArray;

// The device of a run without the renderer (the application's own tests; the executable installs
// render/'s): no device, but what making one does to the window and
// the render surface, so that pixels and normalised coordinates agree before a renderer exists: the
// preferences "Window Size", "Fullscreen Size" and "Windowed" (when loaded and present) into the
// surface; SetRenderDeviceSize with the window size when windowed, else the full-screen size;
// windowed, the window to its stored position with the window size as client size; full screen, the
// window's full-screen style (which takes the full-screen size); the device-reset request cleared.
// `window` null: the game window. True.
bool CreateDeviceStandIn(GameWindow* window);
// The stand-in's reset: while the device-reset request is set, CreateDeviceStandIn again.
void ResetDeviceStandIn();

// render/: the render device, the frame driver, post effects, fixed targets and splash screens.
struct RenderSeams {
    // Whether the rendering library can be loaded at all; asked once by the process entry before
    // the engine starts. Default: true.
    bool (*CanLoadRenderLibrary)() = [] { return true; };
    // RenderDevice::CreateDevice for the window's native handle. Default: CreateDeviceStandIn.
    bool (*CreateDevice)(GameWindow* window) = &CreateDeviceStandIn;
    // RenderDevice::Shutdown: the whole device goes (a shutdown without restart).
    void (*ShutdownDevice)() = [] {};
    // C3AfterEffect::DestroyAll and RenderDevice::CreateAfterEffects: the post-effect nodes.
    void (*DestroyAfterEffects)() = [] {};
    void (*CreateAfterEffects)() = [] {};
    // FixedRenderTargets::UpdateSizes (for the current size) and FixedRenderTargets::Destroy.
    void (*UpdateFixedRenderTargetSizes)() = [] {};
    void (*DestroyFixedRenderTargets)() = [] {};
    // ShowSplashScreens: the first frame's splash textures; it keeps dispatching the hardware exits
    // (GameEngine::DispatchHardwareExits) while each one shows.
    void (*ShowSplashScreens)() = [] {};
    // RenderFrame: the frame driver draws every visible scene with its passes.
    void (*RenderFrame)() = [] {};
    // RenderDevice::Present and RenderDevice::ResetIfNeeded. Default for the second: ResetDeviceStandIn.
    void (*Present)() = [] {};
    void (*ResetIfNeeded)() = &ResetDeviceStandIn;
    // Raises the render device's texture frame counter, beside the engine's render frame counter.
    void (*AdvanceTextureFrameCounter)() = [] {};
    // The primary video adapter: its name, its video memory and its dedicated video memory in bytes;
    // false when the graphics layer knows no adapter. Default: false.
    bool (*GetVideoAdapterInfo)(String& name, uint32_t& videoMemoryBytes, uint32_t& dedicatedBytes) =
        [](String&, uint32_t&, uint32_t&) { return false; };

    // What the window and the render-surface metrics ask of the device.
    // RenderDevice::SetViewport: gives the device a viewport (the caller has compared it already).
    void (*SetDeviceViewport)(const RenderViewport& viewport) = [](const RenderViewport&) {};
    // RenderDevice::ClearCurrentTargets: clears what is bound (colour, depth, stencil as flagged).
    void (*ClearCurrentTargets)(bool colour, bool depth, bool stencil, const Color& clearColour,
                                float clearDepth, uint32_t clearStencil) = [](bool, bool, bool, const Color&,
                                                                              float, uint32_t) {};
    // RenderDevice::EndPerfEvent: closes the current GPU profiler event.
    void (*EndPerfEvent)() = [] {};
    // RenderDevice::GetDisplayResolutions: appends the adapter's display sizes. Default: none.
    void (*GetDisplayResolutions)(DCArray<Vector2>& sizes) = [](DCArray<Vector2>&) {};
    // The size of the current render target (used while the back buffer is not bound). Default: 0 x 0.
    void (*GetCurrentRenderTargetSize)(int32_t& width, int32_t& height) = [](int32_t& width,
                                                                             int32_t& height) {
        width = 0;
        height = 0;
    };
    // DrawCursors: draws the visible cursors into the frame being rendered (renderContext: the frame
    // driver's context, its type render/'s own).
    void (*DrawCursors)(void* renderContext) = [](void*) {};
};

// scene/: scenes and agents, and the navigation and interaction modules.
struct SceneSeams {
    // Scene::UpdateAll: every open scene, then a pending scene switch or additions.
    void (*SceneUpdateAll)() = [] {};
    // Agent::ProcessPendingAgents: agents whose scene is open complete their set-up.
    void (*AgentProcessPendingAgents)() = [] {};
    // Scene::PrepareToRender of every open scene whose hidden flag is clear, in list order.
    void (*ScenePrepareToRender)() = [] {};
    // Scene::RemoveAll: closes every open scene.
    void (*SceneRemoveAll)() = [] {};
    // NavCam::UpdateAll and Trigger::UpdateAll.
    void (*NavCamUpdateAll)() = [] {};
    void (*TriggerUpdateAll)() = [] {};
    // The selectable query: the agent of the selectable hit at window point (x, y), or null; pick is
    // the query's pick flag. Default: none.
    Agent* (*GetAgentAtScreenPos)(int32_t x, int32_t y,
                                  int32_t pick) = [](int32_t, int32_t, int32_t) -> Agent* { return nullptr; };
    // Marks the frustum and projection of every camera dirty (the window's size changed).
    void (*CameraMarkAllDirty)() = [] {};
    // The float key of the run-time properties of the bottom scene's agent (Scene::GetBottomScene):
    // true and the value when there is such a scene and it holds the key. Default: false.
    bool (*GetBottomSceneFloat)(const Symbol& key, float& value) = [](const Symbol&, float&) {
        return false;
    };
};

// anim/: playback controllers, agent animation, walk animators.
struct AnimSeams {
    // PlaybackController::UpdateAll (frame time, unscaled frame time): advances every controller and
    // releases those without holders.
    void (*PlaybackControllerUpdateAll)(float frameTime, float unscaledFrameTime) = [](float, float) {};
    // UpdateAgentAnimation (kind mask): skeleton poses, meshes and the other per-agent objects.
    void (*UpdateAgentAnimation)(int kinds) = [](int) {};
    // WalkAnimator::UpdateAll (frame time).
    void (*WalkAnimatorUpdateAll)(float frameTime) = [](float) {};
    // Marks the top-level controller of every playback controller (PlaybackController::
    // GetTopController, flag 0x100000) so that its sound is set to the controller's time again at the
    // next audio update (resuming from pause).
    void (*MarkTopControllersForSoundResync)() = [] {};
};

// audio/: the sound system.
struct AudioSeams {
    // SoundSystem::Update: volumes (the scene audio levels among them) and reverb.
    void (*SoundSystemUpdate)() = [] {};
    // SoundSystem::PauseChannels and SoundSystem::SetMasterMute.
    void (*SoundSystemPauseChannels)(bool pause) = [](bool) {};
    void (*SoundSystemSetMasterMute)(bool mute) = [](bool) {};
};

// chore/: chore instances and movers.
struct ChoreSeams {
    // ChoreInst::UpdateAll: every playing chore instance updates its chore agents.
    void (*ChoreInstUpdateAll)() = [] {};
    // Mover::UpdateAll (frame time).
    void (*MoverUpdateAll)(float frameTime) = [](float) {};
};

// dialog/: the legacy dialog manager.
struct DialogSeams {
    // DialogManager::Update: pending dialogs start, running ones advance.
    void (*DialogManagerUpdate)() = [] {};
};

// game/: save games.
struct GameSeams {
    // SaveGame::Update: a pending save or load is carried out.
    void (*SaveGameUpdate)() = [] {};
};

// net/: remote sync and the Steam client.
struct NetSeams {
    // SyncFs::Manager::Update: the next queued request starts when the running one has finished.
    void (*SyncFsManagerUpdate)() = [] {};
    // SteamAchievement::RunFrame: the Steam client runs its callbacks.
    void (*SteamAchievementRunFrame)() = [] {};
};

extern RenderSeams gRenderSeams;
extern SceneSeams gSceneSeams;
extern AnimSeams gAnimSeams;
extern AudioSeams gAudioSeams;
extern ChoreSeams gChoreSeams;
extern DialogSeams gDialogSeams;
extern GameSeams gGameSeams;
extern NetSeams gNetSeams;
