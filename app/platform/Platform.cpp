// The platform base class's answers, the names of languages and platform kinds, and the one platform
// object's creation and destruction.
#include "app/platform/Platform.h"

#include "app/GameEngine.h"
#include "app/platform/Platform_Linux.h"
#include "app/seams/SubsystemSeams.h"
#include "filesys/CVArchive.h"
#include "filesys/FileSys_Directory.h"
#include "foundation/FrameTiming.h"
#include "foundation/JobManager.h"

namespace {
Platform* gpPlatform = nullptr;
PlatformFactory gPlatformFactory = nullptr;

const char* const kLanguageNames[Platform::kLanguageCount] = {
    "english", "french", "italian", "german", "spanish", "japanese", "dutch", "simple chinese", "korean",
};

const char* const kPlatformTypeNames[] = {
    "None", "All", "PC", "Wii", "Xbox", "PS3", "Mac", "iPhone", "Android",
};
constexpr int32_t kPlatformTypeCount =
    static_cast<int32_t>(sizeof(kPlatformTypeNames) / sizeof(kPlatformTypeNames[0]));

// The job manager's workers: one per processor the platform reports.
int32_t PlatformProcessorCount() {
    PlatformDeviceInfo info;
    if (const Platform* const platform = GetPlatform())
        platform->GetDeviceInfo(info);
    return info.mProcessorCount;
}

bool IsPlatformFrameTimeHeld() {
    const Platform* const platform = GetPlatform();
    return platform && platform->IsFrameTimeHeld();
}
} // namespace

Platform::~Platform() {
    // The platform goes before the archives at shutdown: they let go of its job manager first.
    if (mpJobManager && CVArchive::GetJobManager() == mpJobManager)
        CVArchive::SetJobManager(nullptr);
    delete mpJobManager;
}

const char* Platform::GetLanguageName(int32_t index) {
    return index >= 0 && index < kLanguageCount ? kLanguageNames[index] : kLanguageNames[eLanguage_English];
}

const char* Platform::GetPlatformTypeName(int32_t type) {
    return type >= 0 && type < kPlatformTypeCount ? kPlatformTypeNames[type] : "Unknown";
}

void Platform::SetJobManager(JobManager* manager) {
    if (manager == mpJobManager)
        return;
    // Archives inflate their chunks on the platform's manager (unless another was installed for them).
    if (CVArchive::GetJobManager() == mpJobManager)
        CVArchive::SetJobManager(manager);
    delete mpJobManager;
    mpJobManager = manager;
}

namespace {
int32_t gStorageAccessNesting = 0;
} // namespace

void Platform::NotifyStorageAccess(bool begin) {
    Platform* const platform = GetPlatform();
    if (begin) {
        if (++gStorageAccessNesting == 1 && platform)
            platform->OnStorageAccess(true);
    } else if (--gStorageAccessNesting == 0 && platform) {
        platform->OnStorageAccess(false);
    }
}

int32_t Platform::GetStorageAccessNesting() {
    return gStorageAccessNesting;
}

// ---- The base class: a system that offers nothing ----

void Platform::GetDeviceInfo(PlatformDeviceInfo&) const {}
bool Platform::IsInternetReachable() const {
    return false;
}
bool Platform::IsUserSpaceAvailable() const {
    return true;
}
void Platform::OnStorageAccess(bool) {}
void Platform::OpenUrl(const String&) {}
void Platform::OpenStore(const String&) {}
void Platform::RequestRestart() {}
void Platform::Tick() {}
String Platform::GetMachineId() const {
    return String();
}
bool Platform::IsAgeRestricted() const {
    return false;
}
String Platform::GetUserGeoId() const {
    return String();
}
// The client's user id in decimal while the client runs, else empty.
String Platform::GetUserId() const {
    if (!gNetSeams.SteamIsRunning())
        return String();
    return String(gNetSeams.SteamGetUserId());
}
String Platform::GetVersionString() const {
    return String();
}
void Platform::ShowFatalError(int32_t) {}
bool Platform::IsFrameTimeHeld() const {
    return false;
}
String Platform::GetOsDescription() const {
    return String();
}
String Platform::GetProcessorDescription() const {
    return String();
}
String Platform::GetVideoAdapterDescription() const {
    return String();
}
int32_t Platform::GetSystemLanguage() const {
    return eLanguage_English;
}
String Platform::GetLanguage() const {
    return String(GetLanguageName(GetSystemLanguage()));
}
bool Platform::VerifyGameExplorerAccess() {
    return true;
}
bool Platform::IsPackFolderInUse() const {
    return true;
}
bool Platform::IsDebuggerAttached() const {
    return false;
}
String Platform::GetUserLanguageEnglishName() const {
    return String();
}
bool Platform::IsKeyDown(int32_t) const {
    return false;
}
bool Platform::WriteSettingInt(const String&, const String&, int32_t) {
    return false;
}
bool Platform::WriteSetting(const String&, const String&, const String&) {
    return false;
}
bool Platform::ReadSetting(const String&, const String&, String&) const {
    return false;
}
bool Platform::ReadInstallerSetting(const char*, String&) const {
    return false;
}
// The online-service operations go to the client of the network services, which answers as without
// a client until one runs and its statistics have arrived.
void Platform::UnlockAchievement(const String& name) {
    gNetSeams.SteamSetAchievement(name);
}
void Platform::SetStatInt(const String& name, int32_t value) {
    gNetSeams.SteamSetStatInt(name, value);
}
void Platform::SetStatFloat(const String& name, float value) {
    gNetSeams.SteamSetStatFloat(name, value);
}
bool Platform::GetStatInt(const String& name, int32_t& value) const {
    return gNetSeams.SteamGetStatInt(name, value);
}
bool Platform::GetStatFloat(const String& name, float& value) const {
    return gNetSeams.SteamGetStatFloat(name, value);
}
void Platform::ResetStats(bool achievementsToo) {
    gNetSeams.SteamResetAllStats(achievementsToo);
}
// The client's state is made once per process; the frame step starts the client on its next run. No
// thread is pinned to a processor.
void Platform::Startup() {
    gNetSeams.SteamCreateRecord();
}
void Platform::ShowAchievementsOverlay() {
    gNetSeams.SteamShowAchievementsOverlay();
}
void Platform::SetPresence(const String& key, const String& value) {
    gNetSeams.SteamSetRichPresence(key, value);
}
Ptr<FileSys_Directory> Platform::OpenSaveDirectory() {
    return nullptr;
}
Ptr<FileSys_Directory> Platform::OpenPackDirectory() {
    return nullptr;
}
Ptr<FileSys_Directory> Platform::OpenInstallDirectory() {
    return nullptr;
}
Ptr<FileSys_Directory> Platform::OpenGlobalDirectory() {
    return nullptr;
}
bool Platform::OnSaveBegin() {
    return true;
}
bool Platform::OnSaveEnd() {
    return true;
}
void Platform::OnSavePreferences(PropertySet&) {}

// ---- The one platform ----

Platform* GetPlatform() {
    return gpPlatform;
}

void CreatePlatform() {
    if (gpPlatform)
        return;
    gpPlatform =
        gPlatformFactory ? gPlatformFactory() : new Platform_Linux(Platform_Linux::GetDefaultConfig());
    if (!gpPlatform)
        return;
    gpPlatform->SetJobManager(new JobManager_Async(&PlatformProcessorCount));
    FrameClock::Get().SetPauseQuery(&IsPlatformFrameTimeHeld);
}

void DestroyPlatform() {
    Platform* const platform = gpPlatform;
    gpPlatform = nullptr;
    // The online-service client lives through engine restarts and ends with the last platform.
    if (platform && !GameEngine::IsRestartRequested())
        gNetSeams.SteamShutdown();
    delete platform;
    Platform::ResetSettings();
}

void SetPlatformFactory(PlatformFactory factory) {
    gPlatformFactory = factory;
}
