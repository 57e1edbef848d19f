// The platform layer on Linux: the machine and system descriptions, the settings store in the user's
// configuration folder, the language, the fatal-error boxes, web addresses through the desktop's
// opener, and the global, install, save and pack folders. The online-service operations keep the base
// class's forwarding to the client of the network services; there is no parental control.
#pragma once
#include <string_view>

#include "app/platform/Platform.h"
#include "app/platform/SettingsStore.h"
#include "platform/UrlOpener.h"

class Platform_Linux : public Platform {
public:
    // What the platform reads from its surroundings, gathered once so that tests can give their own.
    struct Config {
        // The game folder, ending in '/': the folder the process started in, or the launch option's.
        String mGlobalFolder;
        // The running executable: its base name keys the installer's settings and "autorun".
        String mExecutablePath;
        // Where the settings store keeps its section files.
        String mSettingsFolder;
        // The user's documents folder; empty when none can be had (then there is no save folder).
        String mDocumentsFolder;
        // A save folder chosen at launch, used as it is; empty: the folder the rules build.
        String mSaveFolderOverride;
        // The firmware's identity files.
        String mDmiFolder;
        // The locale whose language is the system's ("de_DE.UTF-8").
        String mLocale;
        // No desktop: web addresses are recorded, not opened.
        bool mbHeadless = false;
    };

    // The name of the maker's settings folder inside the user's configuration folder.
    static constexpr const char* kSettingsFolderName = "Corvalen Games";
    // The save root's folder inside the documents folder.
    static constexpr const char* kSaveRootFolderName = "Corvalen Games";
    // The version text of an executable that carries none.
    static constexpr const char* kDefaultVersionString = "1.0.0.0";
    // The computer name holds at most this many bytes, terminating zero included.
    static constexpr size_t kComputerNameBytes = 1024;

    // From the launch options, the engine statics and the user's environment.
    static Config GetDefaultConfig();

    explicit Platform_Linux(const Config& config);

    // The index of a locale's language ("fr_CA.UTF-8" is French): German, Spanish, French and
    // Italian are told apart, every other language is English.
    static int32_t LanguageIndexFromLocale(std::string_view locale);
    // The English name of a locale's language when it is one of the nine of Platform::Language
    // ("nl_BE.UTF-8" is "Dutch"); null for any other ("C", "pt_BR").
    static const char* LanguageEnglishNameFromLocale(std::string_view locale);
    // The first box's text of ShowFatalError.
    static String GetFatalErrorText(int32_t code);

    // The folder the install folder opens, ending in '/': the game folder, or its "Pack/" folder once
    // a pack was chosen.
    const String& GetPlatformFolder() const { return mPlatformFolder; }
    const SettingsStore& GetSettingsStore() const { return mSettings; }

    void GetDeviceInfo(PlatformDeviceInfo& info) const override;
    // Whether the web host of the platform settings resolves; false at once when they name none.
    bool IsInternetReachable() const override;
    // The online-service client's overlay first; else only http and https addresses go to the desktop's
    // opener, anything else is refused with a console line.
    void OpenUrl(const String& address) override;
    void RequestRestart() override;
    String GetMachineId() const override;
    String GetVersionString() const override;
    // Both boxes, then the process ends with 1: no shutdown runs.
    void ShowFatalError(int32_t code) override;
    String GetOsDescription() const override;
    String GetProcessorDescription() const override;
    String GetVideoAdapterDescription() const override;
    int32_t GetSystemLanguage() const override;
    String GetLanguage() const override;
    String GetUserLanguageEnglishName() const override;
    bool IsPackFolderInUse() const override { return mbPackFolderInUse; }
    bool IsDebuggerAttached() const override;
    // Whether the key or mouse button of the input code is held, or was pressed since the previous
    // question about it, as the window system's messages tell (never on the headless one); codes
    // without a virtual key are never held.
    bool IsKeyDown(int32_t inputCode) const override;
    bool WriteSettingInt(const String& section, const String& key, int32_t value) override;
    bool WriteSetting(const String& section, const String& key, const String& value) override;
    bool ReadSetting(const String& section, const String& key, String& value) const override;
    bool ReadInstallerSetting(const char* key, String& value) const override;
    Ptr<FileSys_Directory> OpenSaveDirectory() override;
    Ptr<FileSys_Directory> OpenPackDirectory() override;
    Ptr<FileSys_Directory> OpenInstallDirectory() override;
    Ptr<FileSys_Directory> OpenGlobalDirectory() override;

private:
    // The save folder the rules build, ending in '/', its folders made; false when there is none.
    bool MakeSaveFolder(String& folder) const;
    // The pack folder to open, ending in '/'; false when the install has no "Pack/" folder.
    bool ChoosePackFolder(String& folder);

    Config mConfig;
    String mPlatformFolder;
    bool mbPackFolderInUse = false;
    SettingsStore mSettings;
    platform::DesktopUrlOpener mDesktopOpener;
};

// The name a save folder takes after the install: the platform folder's own name, or, when that is a
// "Pack/" folder, the name of the folder holding it ("/games/Harbor/Pack/" -> "Harbor").
String GetSaveGameFolderName(const String& platformFolder);
