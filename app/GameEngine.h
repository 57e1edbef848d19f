// The engine object and the process-wide engine statics: the restart loop, the frame step, pause,
// hardware exits, the reset code and the game's names.
#pragma once
#include <cstdint>

#include "foundation/DCArray.h"
#include "object/Handle.h"

class FileSysBase;
class FileSys_Directory;
class GameWindow;
class ObjCacheManager;
class PropertySet;

// The caption of the engine's own message boxes.
inline constexpr const char* kEngineMessageCaption = "Corvalen Games";
// The console channel of the engine's start-up and shutdown.
inline constexpr const char* kEngineChannel = "Engine";

// One engine object exists from the start of an initialisation to the end of its shutdown; the
// statics (static members) live for the whole process and survive a restart.
class GameEngine {
public:
    class HardwareExit;
    class HardwareExitReset;
    class HardwareExitPower;
    class HardwareExitChannel;
    class HardwareExitDataScreen;
    class HardwareExitManual;

    // The reset code: bits 0 to 3 the sub-project index, bits 4 to 6 the reset reason, bits 8 to 15
    // eight user bits. Reason 1 means the process start, reason 2 a hardware reset.
    static constexpr uint32_t kResetCodeAtStart = 0x10;
    static constexpr uint32_t kResetSubProjectMask = 0x0F;
    static constexpr uint32_t kResetReasonMask = 0x70;
    static constexpr uint32_t kResetReasonHardwareReset = 0x20;
    static constexpr int kResetUserBitFirst = 8;
    static constexpr int kResetUserBitCount = 8;
    // Renderings skipped after the game resumes from pause, while the device settles.
    static constexpr int kRenderDelayAfterResume = 4;
    // The kinds of per-agent objects the frame step updates: every kind but the first.
    static constexpr int kAgentAnimationKinds = 254;
    // The timing service's frame that applies the "Windowed" preference (once per process).
    static constexpr int32_t kApplyWindowedFrame = 3;
    // Name buffers, terminating zero included; longer names are cut.
    static constexpr int kGameNameBytes = 512;
    static constexpr int kFriendlyNameBytes = 512;
    static constexpr int kSaveDataGameNameBytes = 128;
    static constexpr int kSaveDataCommentBytes = 64;

    // ---- Process entry and restart loop ----
    // Runs cycles of initialise, queue the boot script, run, shut down while a restart is requested,
    // then ends the process with the last run's exit code (no exit-time destructors run), or by the
    // quit signal that ended the run.
    [[noreturn]] static void Main(const char* commandLine);
    // Main without the process end: the cycles, returning the last run's exit code.
    static int RunCycles(const char* commandLine);
    // Brings the engine up for one cycle. True when it is ready to run (also when the engine object
    // already exists, which does nothing further).
    static bool Initialize(const char* commandLine);
    // One run: the application layer, the window (or the start-up commands of a command string), the
    // main loop. Returns the run's exit code: 0, or 1 when the application layer refuses to start or a
    // command answers "false".
    static int Run();
    // A run with this command string (the start-up commands run the game with none); the run stays
    // on the calling thread. Returns the run's exit code.
    static int RunWithCommandLine(const char* commandString);
    // Tears one cycle down; safe after an initialisation that stopped early.
    static void Shutdown();
    static void RequestRestart();
    static bool IsRestartRequested();

    // ---- Frame step ----
    // One frame: clock, every subsystem in the fixed order, rendering, housekeeping. False when the
    // game window is gone or hidden (the main loop ends).
    static bool Loop();
    // The frame's rendering: visible scenes prepare, then RenderFrame. Also the script "Render".
    static bool Render();
    // The device-facing part of Render: whether a frame was drawn (or counted during a device reset).
    static bool RenderFrame();
    // The switch of the post-update script call "EnginePostUpdate" (false at start).
    static void SetDoPostUpdateScriptCall(bool on);
    static bool GetDoPostUpdateScriptCall();
    // Rendering switches: drawing enabled (true at start) and renderings still to skip (0 at start).
    static void SetRenderEnabled(bool enabled);
    static bool IsRenderEnabled();
    static void SetRenderDelay(int frames);
    static int GetRenderDelay();
    // Raised by every drawn frame and every frame counted during a device reset.
    static int32_t GetRenderFrameCounter();

    // ---- The engine object ----
    static GameEngine* Get();
    // Whether a non-empty command line is held (only during the initialisation).
    static bool HasCommandLine();
    bool IsRunning() const { return mbRunning; }
    FileSysBase* GetFileSys() const { return mpFileSys; }
    bool GetChoreAgentGroupFilterIncludesNonskeleton() const {
        return mbChoreAgentGroupFilterIncludesNonskeleton;
    }
    // The preference "Chore Agent Group Filter Includes Nonskeleton" (its key callback).
    void SetChoreAgentGroupFilterIncludesNonskeleton(bool on) {
        mbChoreAgentGroupFilterIncludesNonskeleton = on;
    }
    // A bare engine object: only its object cache and the empty engine preference set, made as the
    // initialisation's "preference set" step makes them, for code that needs the engine's preferences
    // but no file system, platform or folders (the window's and the renderer's tests). Null when an
    // engine object exists already.
    static GameEngine* CreateBare();
    // Destroys the engine object CreateBare made, its preference set and object cache with it. Nothing
    // without an engine object, or for an initialised one (it has a file system), which Shutdown ends.
    static void DestroyBare();
    // The start folder of the process (its game folder), read by the first initialisation only.
    static const char* GetWorkingDirectory();
    // Safe mode: the space bar was held at start, or the start before never finished. It chooses the
    // "Windowed" value of a newly created user preference file, and scripts can ask for it.
    static bool IsSafeMode();

    // ---- Preferences (app/EnginePreferences.h has the values and getters built on them) ----
    // The handle of the engine preference set "prefs.prop": its own keys are what the engine sets at
    // run time, its parent is the user's "game_prefs.prop" and that one's parents are the game's
    // "prefs_*" defaults, so a lookup with parents finds the run-time value, else the user's, else the
    // default. Null without an engine object.
    static const Handle<PropertySet>* GetPrefsHandle();
    // The engine preference set itself; null without an engine object.
    static PropertySet* GetPreferences();
    // The user's file and the defaults become the chain behind the engine set. Always true.
    static bool LoadPreferences();
    // The engine's key callbacks on the preference set, the start-up language, then every callback
    // once with the current values.
    static void BindPreferenceCallbacks();
    // Writes the user's preferences (the run-time keys copied into them first) over the user's file,
    // all at once: a process that dies meanwhile leaves the previous file. False when nothing was
    // written.
    static bool SavePreferences();

    // ---- Folders ----
    // The engine deletes the directory at shutdown (after it left the search list).
    void AddOwnedDirectory(FileSys_Directory* directory);
    // Sub-projects: the entry of that name in the remote-sync folder (location 3) or, without one, in
    // the install folder. SetSubProject stores its position (1 for the first entry) as the reset
    // code's sub-project index, which the next engine cycle's pack folder follows; an unknown name
    // changes nothing.
    static void SetSubProject(const String& name);
    // Whether such an entry exists (for the remote-sync folder, only when the remote-sync service also
    // knows a file system of that name).
    static bool GetSubProjectExists(const String& name);
    // The preference "Project Name" (at most kProjectNameBytes - 1 characters; longer names are cut);
    // never null, empty without a platform.
    static const char* GetProjectName();
    static constexpr int kProjectNameBytes = 56;

    // ---- The game window ----
    // The window (GameWindow::Get): null before it is made and once its modes have ended (it was
    // closed). The engine statics own the object until DestroyGameWindow.
    static GameWindow* GetGameWindow();
    // A restart reuses the window and only rebuilds the post effects and fixed targets; otherwise a
    // new window and its device. A device that cannot be made is a fatal error.
    static void CreateWindowAndDevice();
    static void DestroyGameWindow();

    // ---- Pause and activation ----
    static void SetPaused(bool pause);
    static bool IsPaused();
    // Whether the application is the active one (the window's activation messages set it).
    static void SetApplicationActive(bool active);
    static bool IsApplicationActive();

    // ---- Hardware exits ----
    static HardwareExit* GetHardwareExit(); // the Reset instance
    static HardwareExit* GetHardwareExitPower();
    static HardwareExit* GetHardwareExitChannel();
    static HardwareExit* GetHardwareExitDataScreen();
    static HardwareExit* GetHardwareExitManual();
    // The Reset instance; only when that did nothing, the Power instance. The others never.
    static void DispatchHardwareExits(bool force);
    // Set while a script asks for a hardware reset.
    static void SetHardwareResetInProgress(bool inProgress);
    static bool IsHardwareResetInProgress();

    // ---- Reset code ----
    static uint32_t GetResetCode();
    // The whole word: the sub-project setter, and tests putting it back.
    static void SetResetCode(uint32_t code);
    // replace: the word's reason bits give way to `bits`; otherwise `bits` is or'ed in.
    static void SetResetReason(uint32_t bits, bool replace);
    // User bits 0 to 7; other indexes change nothing and read false.
    static void SetResetUserBit(int index, bool on);
    static bool GetResetUserBit(int index);

    // ---- Names ----
    static void SetGameName(const char* name);
    static const char* GetGameName();
    static void SetFriendlyName(const char* name);
    // The friendly name, or the game name while the friendly name is empty.
    static const char* GetFriendlyName();
    static void SetSaveDataGameName(const char* name);
    static void SetSaveDataComment(const char* comment);

    // ---- Project identifier ----
    // The value the scripts last set (0 at start); resources made afterwards carry it.
    static void SetProjectID(int32_t id);
    static int32_t GetProjectID();

private:
    // Makes the object cache.
    GameEngine();
    // Destroys the object cache.
    ~GameEngine();
    GameEngine(const GameEngine&) = delete;
    GameEngine& operator=(const GameEngine&) = delete;

    // The process's command-line text (not owned); null outside the initialisation.
    const char* mpCommandString = nullptr;
    bool mbRunning = false;
    bool mbChoreAgentGroupFilterIncludesNonskeleton = true;
    FileSysBase* mpFileSys = nullptr; // owned
    // The answer of the start-up commands a command string ran.
    DCArray<String> mCommandResults;
    ObjCacheManager* mpObjCacheManager = nullptr; // owned
    // The folders and archives the start-up mounted, deleted at shutdown.
    DCArray<FileSys_Directory*> mOwnedDirectories;
    // "prefs.prop", locked for the engine's life, and the user's "game_prefs.prop".
    HandleLock<PropertySet> mhPrefs;
    Handle<PropertySet> mhUserPrefs;
};

// ---- Process-wide accessors ----
// The running executable's full path; the text stays valid for the life of the process.
void SetExecutablePath(const char* path);
const char* GetExecutablePath();
int GetProcessorCount();
// User data lives in folders, never in an archive.
bool UsesUserArchive();
// The scene audio levels are in app/SceneAudioLevels.h.
