// The Linux platform layer: machine questions, settings, language, fatal errors and web addresses.
// The folders are in PlatformFolders.cpp.
#include "app/platform/Platform_Linux.h"

#include "app/seams/SubsystemSeams.h"

#include "app/GameEngine.h"
#include "app/LaunchOptions.h"
#include "app/input/InputCodes.h"
#include "app/platform/ExecutableName.h"
#include "app/platform/MachineId.h"
#include "app/platform/SystemDescription.h"
#include "filesys/PathName.h"
#include "foundation/Console.h"
#include "platform/HostLookup.h"
#include "platform/MachineInfo.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/SystemInfo.h"
#include "platform/UserFolders.h"
#include "platform/WindowSystem.h"

#include <cstdio>

namespace {
// Answers the engine's platform questions on Linux from a Config fixed at construction, the
// platform functions and the settings store. GetDefaultConfig gathers launch options, folders and
// locale; the constructor keeps them and opens the store on the settings folder. The locale gives
// both the language index and the English language name, while GetLanguage also looks in the
// store, under the executable's name. Web addresses pass a scheme check before the overlay or the
// desktop sees them, and a fatal error ends the process.
const char* const kChannel = "Platform";
const char* const kPlatformName = "PC";
const char* const kDeviceType = "PC";
const char* const kLanguageKey = "Language";

// Both boxes of a fatal error carry this caption; the second always says this.
const char* const kFatalErrorCaption = "Error";
const char* const kFatalErrorFinalText = "Unfortunately, this error cannot be recovered.";
// The process's exit code after a fatal error.
constexpr int kFatalErrorExitCode = 1;
// The text of an unknown code is formatted into a buffer of this many bytes.
constexpr size_t kFatalErrorTextBytes = 512;

// The web addresses OpenUrl hands on.
const char* const kOpenableSchemes[] = {"http://", "https://"};

// The languages the system's locale is told apart by, as their ISO 639-1 codes.
struct LocaleLanguage {
    const char* mpCode;
    int32_t mIndex;
};
// English needs no entry, since LanguageIndexFromLocale falls back to it.
const LocaleLanguage kLocaleLanguages[] = {
    {"de", Platform::eLanguage_German},
    {"es", Platform::eLanguage_Spanish},
    {"fr", Platform::eLanguage_French},
    {"it", Platform::eLanguage_Italian},
};

// The nine languages by their ISO 639-1 codes, with the English names the system gives them.
struct LocaleLanguageName {
    const char* mpCode;
    const char* mpEnglishName;
};
const LocaleLanguageName kLocaleLanguageNames[] = {
    {"en", "English"},  {"fr", "French"}, {"it", "Italian"}, {"de", "German"}, {"es", "Spanish"},
    {"ja", "Japanese"}, {"nl", "Dutch"},  {"zh", "Chinese"}, {"ko", "Korean"},
};

// "language[_territory][.codeset][@modifier]": the language part.
std::string_view LocaleLanguageCode(std::string_view locale) {
    // "de_DE.UTF-8" is cut at the '_' and gives "de"; without a delimiter the search gives npos
    // and the whole text is kept. The result points into the caller's characters and must not
    // outlive them.
    return locale.substr(0, locale.find_first_of("_.@-"));
}

bool IsOpenableAddress(const String& address) {
    for (const char* const scheme : kOpenableSchemes) {
        const std::string_view prefix(scheme);
        if (address.size() > prefix.size() &&
            pathname::EqualsIgnoreCase(address.View().substr(0, prefix.size()), prefix))
            return true;
    }
    return false;
}
} // namespace

Platform_Linux::Config Platform_Linux::GetDefaultConfig() {
    const LaunchOptions& options = GetLaunchOptions();
    Config config;
    config.mGlobalFolder = pathname::WithTrailingSeparator(GetGameFolder().View());
    config.mExecutablePath = GetExecutablePath();
    // The engine's own record of the path comes first; the system is asked only when that is
    // empty.
    if (config.mExecutablePath.empty())
        config.mExecutablePath = String(platform::GetExecutablePath());
    // A folder from the launch options wins. Otherwise a configuration home of
    // "/home/user/.config" gives "/home/user/.config/Corvalen Games". With neither, the folder
    // stays empty and the settings store refuses every read and write.
    if (!options.mSettingsFolder.empty()) {
        config.mSettingsFolder = options.mSettingsFolder;
    } else {
        const std::string configHome = platform::GetConfigHome();
        if (!configHome.empty())
            config.mSettingsFolder = String(configHome) + '/' + kSettingsFolderName;
    }
    config.mDocumentsFolder = String(platform::GetDocumentsFolder());
    config.mSaveFolderOverride = options.mSaveFolder;
    config.mDmiFolder = platform::kDmiFolder;
    config.mLocale = String(platform::GetMessagesLocale());
    config.mbHeadless = options.mbHeadless;
    return config;
}

// The separator is added here again because a Config need not come from GetDefaultConfig. The
// platform folder starts as the game folder.
Platform_Linux::Platform_Linux(const Config& config)
    : mConfig(config), mPlatformFolder(pathname::WithTrailingSeparator(config.mGlobalFolder.View())),
      mSettings(config.mSettingsFolder) {}

int32_t Platform_Linux::LanguageIndexFromLocale(std::string_view locale) {
    // "C" and "POSIX" name no language.
    const std::string_view language = LocaleLanguageCode(locale);
    for (const LocaleLanguage& entry : kLocaleLanguages)
        if (pathname::EqualsIgnoreCase(language, entry.mpCode))
            return entry.mIndex;
    return eLanguage_English;
}

// Knows more languages than LanguageIndexFromLocale: "nl_BE" is "Dutch" here but has the English
// index there. The name is a literal and needs no freeing.
const char* Platform_Linux::LanguageEnglishNameFromLocale(std::string_view locale) {
    const std::string_view language = LocaleLanguageCode(locale);
    for (const LocaleLanguageName& entry : kLocaleLanguageNames)
        if (pathname::EqualsIgnoreCase(language, entry.mpCode))
            return entry.mpEnglishName;
    return nullptr;
}

String Platform_Linux::GetFatalErrorText(int32_t code) {
    switch (code) {
    case eFatalError_Direct3D:
        return String(
            "Could not initialize Direct3D.\nMake sure you have current video drivers and\nclose any other "
            "applications that might be running.\nYou will need a video card that supports at least pixel "
            "shader version 1.2.\n");
    case eFatalError_Audio:
        return String(
            "Could not initialize Audio Hardware.\nMake sure you have current audio drivers and\nclose any "
            "other applications that might be running.\n");
    case eFatalError_GameData:
        return String(
            "Could not load game data!\nMake sure you are running the application from the\ndirectory it "
            "was installed to.\n");
    default:
        break;
    }
    // The message takes 27 bytes and the longest number, -2147483648, another 11, so it fits with
    // its terminating zero.
    char text[kFatalErrorTextBytes];
    std::snprintf(text, sizeof(text), "Unknown error has occured: %d", static_cast<int>(code));
    return String(text);
}

void Platform_Linux::GetDeviceInfo(PlatformDeviceInfo& info) const {
    info.mProcessorCount = static_cast<int32_t>(platform::GetProcessorCount());
    info.mPlatformName = kPlatformName;
    info.mDeviceType = kDeviceType;
    String name(platform::GetComputerName());
    // Leaves room for a terminating zero: a name of 1023 bytes stays whole, one of 1024 or more is
    // cut to 1023.
    if (name.size() >= kComputerNameBytes)
        name.resize(kComputerNameBytes - 1);
    info.mDeviceName = name;
}

bool Platform_Linux::IsInternetReachable() const {
    // A copy, so the lock of the HTTP settings is not held during the name lookup.
    const String host = GetHttpSettings().mWebHostName;
    return !host.empty() && platform::ResolvesHostName(host.StdString());
}

// The address comes from a script: it is checked before either route, since the overlay's browser
// also follows the online-service client's own links.
void Platform_Linux::OpenUrl(const String& address) {
    if (!IsOpenableAddress(address)) {
        ConsoleLine(eConsoleError, kChannel)
            << "Refused to open \"" << address << "\": only http and https addresses open";
        return;
    }
    // True means the overlay took the address; opening it on the desktop as well would show it
    // twice.
    if (gNetSeams.SteamOpenOverlayWebPage(address))
        return;
    // The cast gives both branches the same base type, so the reference binds to the chosen opener
    // itself.
    platform::UrlOpener& opener = mConfig.mbHeadless
                                      ? static_cast<platform::UrlOpener&>(platform::GetHeadlessUrlOpener())
                                      : mDesktopOpener;
    if (!opener.Open(address.View()))
        ConsoleLine(eConsoleError, kChannel) << "Cannot start the desktop's opener for \"" << address << "\"";
}

void Platform_Linux::RequestRestart() {
    // The class name is needed: without it this method would call itself.
    GameEngine::RequestRestart();
}

String Platform_Linux::GetMachineId() const {
    return ReadMachineId(mConfig.mDmiFolder);
}

String Platform_Linux::GetVersionString() const {
    // A Linux executable carries no version resource.
    return String(kDefaultVersionString);
}

// EndProcess must stay last, since the boxes can only be shown while the process runs. The text's
// temporary String lives until its statement ends, so the view passed to the box stays valid
// during the call.
void Platform_Linux::ShowFatalError(int32_t code) {
    platform::ShowMessageBox(kFatalErrorCaption, GetFatalErrorText(code).View());
    platform::ShowMessageBox(kFatalErrorCaption, kFatalErrorFinalText);
    platform::EndProcess(kFatalErrorExitCode);
}

String Platform_Linux::GetOsDescription() const {
    return GetOsDescriptionText();
}

String Platform_Linux::GetProcessorDescription() const {
    String text;
    GetProcessorNameText(text);
    return text;
}

String Platform_Linux::GetVideoAdapterDescription() const {
    String text;
    GetVideoAdapterText(text, kVideoAdapterTextSize);
    return text;
}

// Uses the locale stored at construction, so a later change of the environment has no effect. This
// index also picks the per-language texts of the platform settings.
int32_t Platform_Linux::GetSystemLanguage() const {
    return LanguageIndexFromLocale(mConfig.mLocale.View());
}

String Platform_Linux::GetUserLanguageEnglishName() const {
    const char* const name = LanguageEnglishNameFromLocale(mConfig.mLocale.View());
    // An unlisted language gives an empty String; the null pointer is never made into one.
    return name ? String(name) : String();
}

// Starts with the base class's language and lets the installer's setting replace it. The result of
// the read can be ignored because a failed read leaves the text untouched.
String Platform_Linux::GetLanguage() const {
    String language = Platform::GetLanguage();
    ReadInstallerSetting(kLanguageKey, language);
    return language;
}

bool Platform_Linux::IsDebuggerAttached() const {
    return platform::IsDebuggerAttached();
}

bool Platform_Linux::IsKeyDown(int32_t inputCode) const {
    const uint32_t virtualKey = InputCodeToVirtualKey(inputCode);
    // Zero stands for a code without a virtual key, and the window system is then not asked.
    return virtualKey != 0 && platform::GetWindowSystem().IsKeyDown(virtualKey);
}

bool Platform_Linux::WriteSettingInt(const String& section, const String& key, int32_t value) {
    return WriteSetting(section, key, String(static_cast<int>(value)));
}

bool Platform_Linux::WriteSetting(const String& section, const String& key, const String& value) {
    return mSettings.Write(section, key, value);
}

// On false `value` is unchanged, which callers with a default rely on.
bool Platform_Linux::ReadSetting(const String& section, const String& key, String& value) const {
    return mSettings.Read(section, key, value);
}

// Looks in the section named after the executable, and reads into a local first so that `value`
// changes only on success.
bool Platform_Linux::ReadInstallerSetting(const char* key, String& value) const {
    const String section = GetExecutableBaseName(mConfig.mExecutablePath);
    String read;
    // An empty section is refused here because the store would turn it into a file name made of
    // the extension alone. The length test is one byte stricter than the store's own: with a limit
    // of N bytes the longest value accepted has N - 2.
    if (section.empty() || !ReadSetting(section, String(key), read) ||
        read.size() + 1 >= kInstallerValueBytes)
        return false;
    value = read;
    return true;
}
