// The engine's operating-system layer: one object behind GetPlatform whose virtual operations the
// engine calls for everything that differs between systems, the engine-wide platform settings, and
// the names of languages and platform kinds. The base class answers as a system that offers nothing.
#pragma once
#include <cstddef>
#include <cstdint>

#include "foundation/Ptr.h"
#include "foundation/String.h"

class FileSys_Directory;
class JobManager;
class PropertySet;

// What GetDeviceInfo tells about the machine.
struct PlatformDeviceInfo {
    int32_t mProcessorCount = 0;
    String mPlatformName;
    String mDeviceType;
    String mDeviceName;
};

// The platform kinds; data keeps values for all nine.
enum EnumPlatformType : int32_t {
    ePlatform_None = 0,
    ePlatform_All = 1,
    ePlatform_PC = 2,
    ePlatform_Wii = 3,
    ePlatform_Xbox = 4,
    ePlatform_PS3 = 5,
    ePlatform_Mac = 6,
    ePlatform_iPhone = 7,
    ePlatform_Android = 8,
    ePlatform_Count = 9, // named in data and tools too
};

class Platform {
public:
    // The language index of the per-language settings and of GetSystemLanguage.
    enum Language : int32_t {
        eLanguage_English = 0,
        eLanguage_French = 1,
        eLanguage_Italian = 2,
        eLanguage_German = 3,
        eLanguage_Spanish = 4,
        eLanguage_Japanese = 5,
        eLanguage_Dutch = 6,
        eLanguage_SimpleChinese = 7,
        eLanguage_Korean = 8,
    };
    static constexpr int32_t kLanguageCount = 9;

    // The codes of ShowFatalError the start-up uses.
    enum FatalError : int32_t {
        eFatalError_Direct3D = 1,
        eFatalError_Audio = 2,
        eFatalError_GameData = 3,
    };

    // The installer's values ("Language", "SaveGameFolderName") are read into a buffer of this many
    // bytes and count only when they are shorter than it, terminating zero excluded.
    static constexpr size_t kInstallerValueBytes = 1024;

    Platform() = default;
    // Deletes the job manager.
    virtual ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    // The names of a language index ("english" for an index out of range) and of a platform kind
    // ("Unknown" out of range).
    static const char* GetLanguageName(int32_t index);
    static const char* GetPlatformTypeName(int32_t type);

    // The engine's job manager, owned: giving one deletes the one held before. Archives inflate their
    // chunks on it while no other manager is installed for them (CVArchive::SetJobManager).
    JobManager* GetJobManager() const { return mpJobManager; }
    void SetJobManager(JobManager* manager);

    // ---- Platform settings (engine-wide, read from "prefs_platform.prop") ----
    // Reads every key of the settings from the object cache's "prefs_platform.prop", parents
    // searched; a key that is absent leaves its value. A set that cannot be loaded changes nothing
    // and writes an error line.
    void LoadSettings();
    // Per-language values: the one of GetSystemLanguage when not empty, else the one of index 0.
    String GetSaveGameTitle() const;
    String GetSaveGameSubtitle() const;
    String GetSaveGameDescription() const;
    String GetGlobalDataTitle() const;
    String GetGlobalDataSubtitle() const;
    String GetGlobalDataDescription() const;
    static String GetSaveGameFile();
    static int32_t GetSaveGameSize();
    static bool GetRequireSignIn();
    // "Reset Texture": the resource name of the texture handle the key holds (empty: none). Kept as
    // the name the handle refers to until texture handles exist.
    static String GetResetTexture();
    static void ClearResetTexture();
    // Every setting back to its value before loading (DestroyPlatform).
    static void ResetSettings();
    // The HTTP layer's settings. Read by transfers on any thread: each read is a copy made under the
    // settings' lock.
    struct HttpSettings {
        // The hosts of the game's services, the only ones that receive credentials and may hand out an
        // authorization, and only over https: names separated by blanks, commas or semicolons, compared
        // without case. Empty: none.
        String mServiceHosts;
        // A CA certificate file trusted besides the system's certificates (empty: none).
        String mExtraCaFile;
        // The remote-sync service's host (optionally with ":port"), reached over https only; empty: no
        // remote sync.
        String mSyncHost;
        // The web host whose name resolving means the internet is reachable; empty: none (the check
        // answers false without a lookup).
        String mWebHostName;
        // The User-Agent texts without and with the Steam client.
        String mUserAgent;
        String mSteamUserAgent;
    };
    static HttpSettings GetHttpSettings();
    static void SetHttpSettings(const HttpSettings& settings);

    // A bracket around storage work, nestable: only the outermost begin and end reach
    // OnStorageAccess of the platform (when one exists).
    static void NotifyStorageAccess(bool begin);
    // How many brackets are open now: 0 between storage work.
    static int32_t GetStorageAccessNesting();

    // ---- Virtual operations ----
    virtual void GetDeviceInfo(PlatformDeviceInfo& info) const;
    virtual bool IsInternetReachable() const;
    virtual bool IsUserSpaceAvailable() const;
    virtual void OnStorageAccess(bool begin);
    // Shows a web page; what the address may be is the implementation's to check.
    virtual void OpenUrl(const String& address);
    virtual void OpenStore(const String& address);
    // Asks the engine to restart after the current run.
    virtual void RequestRestart();
    // The main loop's per-iteration work.
    virtual void Tick();
    virtual String GetMachineId() const;
    virtual bool IsAgeRestricted() const;
    virtual String GetUserGeoId() const;
    virtual String GetUserId() const;
    virtual String GetVersionString() const;
    // The fatal-error boxes for the code; an implementation then ends the process with 1.
    virtual void ShowFatalError(int32_t code);
    // While true the frame clock gives frames of time 0.
    virtual bool IsFrameTimeHeld() const;
    virtual String GetOsDescription() const;
    virtual String GetProcessorDescription() const;
    virtual String GetVideoAdapterDescription() const;
    virtual int32_t GetSystemLanguage() const;
    // The language name of GetSystemLanguage, or what the installer chose.
    virtual String GetLanguage() const;
    // The English name of the user's locale's language ("German"); empty when the system does not say.
    virtual String GetUserLanguageEnglishName() const;
    // Whether this user may run the game.
    virtual bool VerifyGameExplorerAccess();
    virtual bool IsPackFolderInUse() const;
    virtual bool IsDebuggerAttached() const;
    virtual bool IsKeyDown(int32_t inputCode) const;
    // The named settings (section, key, text value). The base keeps none.
    virtual bool WriteSettingInt(const String& section, const String& key, int32_t value);
    virtual bool WriteSetting(const String& section, const String& key, const String& value);
    // True and the value when it is stored; false with value untouched otherwise.
    virtual bool ReadSetting(const String& section, const String& key, String& value) const;
    // The installer's value of a key ("Language", "SaveGameFolderName"), kept with the settings of
    // the section named after the executable; counts only below kInstallerValueBytes. The base has
    // no installer: false.
    virtual bool ReadInstallerSetting(const char* key, String& value) const;
    // Achievements, statistics and presence of the online service.
    virtual void UnlockAchievement(const String& name);
    virtual void SetStatInt(const String& name, int32_t value);
    virtual void SetStatFloat(const String& name, float value);
    virtual bool GetStatInt(const String& name, int32_t& value) const;
    virtual bool GetStatFloat(const String& name, float& value) const;
    virtual void ResetStats(bool achievementsToo);
    // The external platforms' start (the script function "StartExternalPlatforms").
    virtual void Startup();
    virtual void ShowAchievementsOverlay();
    virtual void SetPresence(const String& key, const String& value);
    // The four folders of the start-up, each a new directory the caller owns; empty when there is
    // no such folder.
    virtual Ptr<FileSys_Directory> OpenSaveDirectory();
    virtual Ptr<FileSys_Directory> OpenPackDirectory();
    virtual Ptr<FileSys_Directory> OpenInstallDirectory();
    virtual Ptr<FileSys_Directory> OpenGlobalDirectory();
    // Brackets around a save; false refuses it.
    virtual bool OnSaveBegin();
    virtual bool OnSaveEnd();
    virtual void OnSavePreferences(PropertySet& preferences);

private:
    JobManager* mpJobManager = nullptr; // owned
};

// A storage bracket (Platform::NotifyStorageAccess) for the life of the object, so that it is closed on
// every way out; one made with `open` false brackets nothing.
class StorageAccessScope {
public:
    explicit StorageAccessScope(bool open = true) : mbOpen(open) {
        if (mbOpen)
            Platform::NotifyStorageAccess(true);
    }
    ~StorageAccessScope() {
        if (mbOpen)
            Platform::NotifyStorageAccess(false);
    }
    StorageAccessScope(const StorageAccessScope&) = delete;
    StorageAccessScope& operator=(const StorageAccessScope&) = delete;

private:
    bool mbOpen;
};

// The one platform (null outside an engine cycle).
Platform* GetPlatform();
// When no platform exists: makes one (Platform_Linux, or the factory's), makes it current and gives it
// an asynchronous job manager with one worker per processor it reports. The start-up calls it.
void CreatePlatform();
// Deletes the platform, forgets it and puts the platform settings back to their values before
// loading. The shutdown calls it.
void DestroyPlatform();
// The platform CreatePlatform makes; null: Platform_Linux. Tests run the engine over platforms of
// their own with it.
using PlatformFactory = Platform* (*)();
void SetPlatformFactory(PlatformFactory factory);
