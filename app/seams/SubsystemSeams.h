// Seams to the subsystems above the application (renderer, scenes, animation, audio, chores,
// dialogs, game state, network): the calls the main entry, the start-up and shutdown, the frame step,
// the window and the engine statics make into them. One struct per owning library; the owner installs its
// functions at start-up.
//
// Defaults do nothing (or give the answer written beside them), so the spine runs before its upper
// floors exist. Tests assign recorders and restore the defaults with ResetAllSeams.
#pragma once
#include <cstdint>

class Agent;
class GameWindow;
class PropertySet;
class Scene;
class ScriptObject;
class String;
class Symbol;
class WeakPointerID;
struct Color;
struct RenderViewport;
struct Vector2;
template <class T> class DCArray;
template <class T> class Handle;

// The device of a run without the renderer (the application's own tests; the executable installs
// render/'s): no device, but what making one does to the window and the render surface, so that pixels
// and normalised coordinates agree before a renderer exists: the engine preferences "Window Size",
// "Fullscreen Size" and "Windowed" (when an engine exists and the key holds a value of its type) into
// the surface; SetRenderDeviceSize with the window size when windowed, else the full-screen size;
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
    // Builds the render-state and sampler-state block layout tables and their default states (start-up,
    // before any device exists).
    void (*BuildStateBlockTables)() = [] {};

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
    // the query's pick flag (non-zero: game-selectable agents only), filter a scene to keep the pick to
    // (null: every scene). Default: none.
    Agent* (*GetAgentAtScreenPos)(int32_t x, int32_t y, int32_t pick, Scene* filter) =
        [](int32_t, int32_t, int32_t, Scene*) -> Agent* { return nullptr; };
    // The same at a logical point (fractions of the render viewport). Default: none.
    Agent* (*GetAgentAtLogicalScreenPos)(float x, float y, int32_t pick, Scene* filter) =
        [](float, float, int32_t, Scene*) -> Agent* { return nullptr; };
    // Whether the agent's own selectable is hit at window point (x, y), with none of the picks' filters.
    // Default: false.
    bool (*IsAgentAtScreenPos)(Agent* agent, int32_t x, int32_t y) = [](Agent*, int32_t, int32_t) {
        return false;
    };
    // What input and cursors need of an agent. The agent as the object its weak pointers refer to
    // (an agent is a WeakPointerID). Default: none, so no agent is ever held.
    WeakPointerID* (*GetAgentWeakPointerID)(Agent* agent) = [](Agent*) -> WeakPointerID* { return nullptr; };
    // Agent::GetName into `name`. Default: name untouched.
    void (*GetAgentName)(Agent* agent, String& name) = [](Agent*, String&) {};
    // The agent's script object (the table scripts see it as), uncounted: whoever passes it to a script
    // call must not release a count after the call, since a script that deletes the agent deletes the
    // object with it whatever counts it. Default: none.
    ScriptObject* (*GetAgentScriptObject)(Agent* agent) = [](Agent*) -> ScriptObject* { return nullptr; };
    // The cursor property set that the agent's Rollover object names, looked up in the agent's object
    // data (never created there): false when the agent has no Rollover object. Default: false.
    bool (*GetAgentRolloverCursorProperties)(Agent* agent, Handle<PropertySet>& properties) =
        [](Agent*, Handle<PropertySet>&) { return false; };
    // Marks the frustum and projection of every camera dirty (the window's size changed).
    void (*CameraMarkAllDirty)() = [] {};
    // The float key of the run-time properties of the bottom scene's agent (Scene::GetBottomScene):
    // true and the value when there is such a scene and it holds the key. Default: false.
    bool (*GetBottomSceneFloat)(const Symbol& key, float& value) = [](const Symbol&, float&) {
        return false;
    };
    // AgentModules::LoadPropertySets and AgentModules::ReleasePropertySets: the agent modules' property
    // sets (start-up and shutdown).
    void (*AgentModulesLoadPropertySets)() = [] {};
    void (*AgentModulesReleasePropertySets)() = [] {};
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
    // PlaybackController::KillAll: every controller's kill callbacks run and it finishes (shutdown).
    void (*PlaybackControllerKillAll)() = [] {};
    // IdleManager::DestroyAll: the dialog idle groups go, in name order, their idles killed (shutdown,
    // just before the controllers are killed).
    void (*IdleManagerDestroyAll)() = [] {};
    // PlaybackController::FlushPending: every controller applies its pending changes with zero time.
    void (*PlaybackControllerFlushPending)() = [] {};
};

// audio/: the sound system.
struct AudioSeams {
    // SoundSystem::Update: volumes (the scene audio levels among them) and reverb.
    void (*SoundSystemUpdate)() = [] {};
    // SoundSystem::PauseChannels and SoundSystem::SetMasterMute.
    void (*SoundSystemPauseChannels)(bool pause) = [](bool) {};
    void (*SoundSystemSetMasterMute)(bool mute) = [](bool) {};
    // SoundSystem::Initialize: false when the audio hardware cannot be used (a fatal error at start-up).
    // Default: true. SoundSystem::Shutdown.
    bool (*SoundSystemInitialize)() = [] { return true; };
    void (*SoundSystemShutdown)() = [] {};
};

// chore/: chore instances and movers.
struct ChoreSeams {
    // ChoreInst::UpdateAll: every playing chore instance updates its chore agents.
    void (*ChoreInstUpdateAll)() = [] {};
    // Mover::UpdateAll (frame time).
    void (*MoverUpdateAll)(float frameTime) = [](float) {};
    // ActingPaletteClass::ReleaseMonitors: the acting system's monitors go (shutdown).
    void (*ActingPaletteClassReleaseMonitors)() = [] {};
};

// lang/: language databases, localisation folders, the dialog user interface. Until it arrives no
// database is ever loaded, and every answer is the one for that state.
struct LangSeams {
    // SetCurrentLanguage (the key callback of "Game Language Database"): makes the legacy language
    // database of that file name current. Default: nothing is loaded.
    void (*SetCurrentLanguage)(const String& databaseFile) = [](const String&) {};
    // ActivateLanguageFolders (a key callback of "Game Language"): opens the language's localisation
    // folders for the Dlg system.
    void (*ActivateLanguageFolders)(const String& language) = [](const String&) {};
    // GetCurrentLanguageName: the current language's name. Default: empty (no language).
    String (*GetCurrentLanguageName)();
    // IsLanguageName: whether a name is one of the language service's language names, without regard
    // to case. Default: the platform's language names ("english" ... "korean").
    bool (*IsLanguageName)(const String& name);
    // IsLanguageLocalization: whether a localisation name is a language by its localisation flags.
    // Default: as IsLanguageName.
    bool (*IsLanguageLocalization)(const String& name);
    // LanguageDatabase::GetCurrent: the resource name of the current legacy language database; empty
    // when none. Default: empty.
    String (*GetCurrentDatabaseName)();
    // The loaded current database becomes purgeable again and its handle is dropped (shutdown, early).
    void (*ReleaseLoadedDatabase)() = [] {};
    // LanguageDatabase::ReleaseCurrent: the current database's handle goes (shutdown, once its name
    // is recorded in "Open Localizations").
    void (*ReleaseCurrentDatabase)() = [] {};
    // DialogUI::Reset: the dialog user interface resets (shutdown, legacy dialog system only).
    void (*DialogUIReset)() = [] {};

    LangSeams();
};

// dialog/: the legacy dialog manager.
struct DialogSeams {
    // DialogManager::Update: pending dialogs start, running ones advance.
    void (*DialogManagerUpdate)() = [] {};
    // DialogManager::GetCurrentDialogID: the legacy dialog that acting started now belongs to. Default:
    // -1, none.
    int32_t (*CurrentLegacyDialogID)() = [] { return int32_t(-1); };

    // The choice between the two dialog systems.
    // IsDlg20SystemEnabled: whether the Dlg system is selected ("dialog_system_info.prop", cached after
    // the first question). Default: false, the legacy system.
    bool (*IsDlg20SystemEnabled)() = [] { return false; };
    // ResetDialogSystemChoice: the next question reads "dialog_system_info.prop" again.
    void (*ResetDialogSystemChoice)() = [] {};
    // Key callbacks on the engine preferences: SetDlg20SystemEnabled ("Enable Dialog System 2.0"; the
    // Dlg system calls SelectStartupLanguage when it is switched on), the Dlg graph's language hook that
    // reloads the language database of the name ("Game Language"), the debugging switch ("Dialog
    // Debugging Mode") and the choices' presentation set ("Choice Presentation Properties").
    void (*SetDlg20SystemEnabled)(bool enabled) = [](bool) {};
    void (*DlgOnGameLanguage)(const String& language) = [](const String&) {};
    void (*SetDlgDebuggingMode)(bool on) = [](bool) {};
    void (*SetChoicePresentationProperties)(const Handle<PropertySet>& set) = [](const Handle<PropertySet>&) {
    };
    // The Dlg system: DlgManager::Start (creates the manager and registers its node and condition
    // types unless it exists), DlgManager::Stop (stops and destroys it when it runs) and
    // DeleteDlgSystemProperties.
    void (*DlgManagerStart)() = [] {};
    void (*DlgManagerStop)() = [] {};
    void (*DeleteDlgSystemProperties)() = [] {};
    // The legacy system: DialogManager::Start (the manager takes its resource handle),
    // InitLegacyDialogDefaults (the dialog classes' default property sets), DialogManager::Reset (every
    // dialog ends) and DialogManager::ReleaseResource.
    void (*DialogManagerStart)() = [] {};
    void (*InitLegacyDialogDefaults)() = [] {};
    void (*DialogManagerReset)() = [] {};
    void (*DialogManagerReleaseResource)() = [] {};
};

// game/: save games and the poker odds.
struct GameSeams {
    // SaveGame::Update: a pending save or load is carried out.
    void (*SaveGameUpdate)() = [] {};
    // GameLogic::Load: loads or creates "runtime_game_logic.prop"; GameLogic::Release clears its handle.
    void (*GameLogicLoad)() = [] {};
    void (*GameLogicRelease)() = [] {};
    // SaveGame::Shutdown: the save-game state ends.
    void (*SaveGameShutdown)() = [] {};
    // ToolNoteRegistry: the tool notes' name-keyed registry is emptied.
    void (*ToolNoteRegistryClear)() = [] {};
    // PokerOddsCalculator::Shutdown: a running preflop worker is stopped and waited for, and its copy
    // freed.
    void (*PokerOddsShutdown)() = [] {};
};

// net/: remote sync and the Steam client.
struct NetSeams {
    // SyncFs::Manager::Update: the next queued request starts when the running one has finished.
    void (*SyncFsManagerUpdate)() = [] {};
    // SteamAchievement::RunFrame: the Steam client runs its callbacks.
    void (*SteamAchievementRunFrame)() = [] {};
    // HttpInitialize and HttpShutdown: the HTTP layer's locks, its library's global set-up and the TLS
    // locking callbacks.
    void (*HttpInitialize)() = [] {};
    void (*HttpShutdown)() = [] {};
    // HttpAbortTransfers: early in shutdown, every transfer in flight stops and no later one starts, so
    // that the thread pool's end does not wait for the network.
    void (*HttpAbortTransfers)() = [] {};
    // SyncFs::Manager: CreateFolders (start-up), LoadOnBoot (the file systems the preferences name),
    // Shutdown, and HasFileSystem (whether it knows a file system of the name; default false).
    void (*SyncFsCreateFolders)() = [] {};
    void (*SyncFsLoadOnBoot)() = [] {};
    void (*SyncFsShutdown)() = [] {};
    bool (*SyncFsHasFileSystem)(const String& name) = [](const String&) { return false; };
    // MailService::Shutdown: the mail service ends when it exists.
    void (*MailServiceShutdown)() = [] {};
    // The online-service client: its state made once by the platform's start-up, ended when the
    // platform goes for good, and the operations the platform's online-service calls forward to. The
    // defaults answer as without a client: false, 0 or nothing.
    void (*SteamCreateRecord)() = [] {};
    void (*SteamShutdown)() = [] {};
    bool (*SteamIsRunning)() = [] { return false; };
    uint64_t (*SteamGetUserId)() = [] { return uint64_t(0); };
    bool (*SteamSetAchievement)(const String& name) = [](const String&) { return false; };
    bool (*SteamSetStatInt)(const String& name, int32_t value) = [](const String&, int32_t) { return false; };
    bool (*SteamSetStatFloat)(const String& name, float value) = [](const String&, float) { return false; };
    bool (*SteamGetStatInt)(const String& name, int32_t& value) = [](const String&, int32_t&) {
        return false;
    };
    bool (*SteamGetStatFloat)(const String& name, float& value) = [](const String&, float&) { return false; };
    bool (*SteamResetAllStats)(bool achievementsToo) = [](bool) { return false; };
    void (*SteamSetRichPresence)(const String& key, const String& value) = [](const String&, const String&) {
    };
    bool (*SteamOpenOverlayWebPage)(const String& address) = [](const String&) { return false; };
    void (*SteamShowAchievementsOverlay)() = [] {};
};

extern RenderSeams gRenderSeams;
extern SceneSeams gSceneSeams;
extern AnimSeams gAnimSeams;
extern AudioSeams gAudioSeams;
extern ChoreSeams gChoreSeams;
extern LangSeams gLangSeams;
extern DialogSeams gDialogSeams;
extern GameSeams gGameSeams;
extern NetSeams gNetSeams;

// typereg/: the start-up table of the type descriptions whose builders lie above the application, run at
// the "type descriptions" step right after the object layer's own list. Default: nothing.
struct TypeRegSeams {
    void (*RegisterTypeDescriptions)() = [] {};
};
extern TypeRegSeams gTypeRegSeams;
