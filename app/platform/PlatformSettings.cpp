// The engine-wide platform settings: their values before loading, the per-language keys with their
// fall-back to index 0, and the loading from "prefs_platform.prop".
#include "app/platform/Platform.h"

#include "app/EngineKeys.h"
#include "app/PropertySetAccess.h"
#include "foundation/Console.h"
#include "foundation/CriticalSection.h"
#include "foundation/Symbol.h"
#include "object/PropertySet.h"

namespace {
// Keeps one process-wide set of platform settings, made with its default values the first time
// Settings() is called. LoadSettings then overwrites it key by key from the property file, and
// ResetSettings puts the defaults back. The per-language texts form a table of setting by
// language, which the title, subtitle and description getters read through PickLanguage with the
// current system language. The HTTP settings are copied in and out whole under a lock of their
// own; the other settings are read and written without it.
enum PerLanguageSetting : int32_t {
    eSaveGameTitle,
    eSaveGameSubtitle,
    eSaveGameDescription,
    eGlobalDataTitle,
    eGlobalDataSubtitle,
    eGlobalDataDescription,
    kPerLanguageSettingCount,
};
// Indexed by PerLanguageSetting, so the order must follow the enum. A new setting needs an entry
// in both, or its key here would be a null pointer.
const char* const kPerLanguageKeys[kPerLanguageSettingCount] = {
    kPlatformKeySaveGameTitle,   kPlatformKeySaveGameSubtitle,   kPlatformKeySaveGameDescription,
    kPlatformKeyGlobalDataTitle, kPlatformKeyGlobalDataSubtitle, kPlatformKeyGlobalDataDescription,
};

// The titles' English value before loading.
const char* const kDefaultTitle = "Corvalen Games";
// 3 MB.
constexpr int32_t kDefaultSaveGameSize = 0x300000;

struct PlatformSettings {
    String mPerLanguage[kPerLanguageSettingCount][Platform::kLanguageCount];
    String mSaveGameFile;
    int32_t mSaveGameSize = 0;
    bool mbRequireSignIn = false;
    String mResetTexture;
    Platform::HttpSettings mHttp; // under HttpSettingsLock()
};

// A local static, so the lock is constructed on first use and is ready even for a caller that runs
// during static initialisation.
CriticalSection& HttpSettingsLock() {
    static CriticalSection lock;
    return lock;
}

Platform::HttpSettings DefaultHttpSettings() {
    Platform::HttpSettings http;
    http.mUserAgent = kDefaultHttpUserAgent;
    http.mSteamUserAgent = kDefaultHttpSteamUserAgent;
    return http;
}

// Works on the object it is given and must not call Settings(), directly or through
// SetHttpSettings: it runs inside the initialiser of Settings(), which must not be entered again
// before it has finished.
void SetDefaults(PlatformSettings& s) {
    for (auto& values : s.mPerLanguage)
        for (String& value : values)
            value.clear();
    // Only the two titles get text, and only in English. The other languages stay empty, so
    // PickLanguage gives a German system the English title until a file is loaded.
    s.mPerLanguage[eSaveGameTitle][Platform::eLanguage_English] = kDefaultTitle;
    s.mPerLanguage[eGlobalDataTitle][Platform::eLanguage_English] = kDefaultTitle;
    s.mSaveGameFile = kDefaultSaveGameFile;
    s.mSaveGameSize = kDefaultSaveGameSize;
    s.mbRequireSignIn = false;
    s.mResetTexture.clear();
    const CriticalSectionLock lock(&HttpSettingsLock());
    s.mHttp = DefaultHttpSettings();
}

PlatformSettings& Settings() {
    static PlatformSettings settings = [] {
        PlatformSettings s;
        SetDefaults(s);
        return s;
    }();
    return settings;
}

// Index 0 reads the key as written; index i the key, a blank and the name of language i.
String PerLanguageKey(const char* key, int32_t index) {
    String name(key);
    if (index != Platform::eLanguage_English) {
        name += ' ';
        name += Platform::GetLanguageName(index);
    }
    return name;
}

// A negative or too large index and an empty text all give the English value, so an empty
// translation in the file counts as a missing one. The result is empty when the English text is
// empty too.
String PickLanguage(PerLanguageSetting setting, int32_t language) {
    const String(&values)[Platform::kLanguageCount] = Settings().mPerLanguage[setting];
    if (language >= 0 && language < Platform::kLanguageCount && !values[language].empty())
        return values[language];
    return values[Platform::eLanguage_English];
}
} // namespace

// Does not go back to the defaults first: a key the file lacks keeps the value of an earlier load.
// Call ResetSettings before it to start afresh.
void Platform::LoadSettings() {
    PropertySet* const file = GetCachedPropertySet(String(kPlatformSettingsFile));
    if (!file) {
        ConsoleLine(eConsoleError, "Platform")
            << "Cannot load " << kPlatformSettingsFile << "; the platform settings keep their values";
        return;
    }
    // Each key is read with its parents searched and with its own type: a key of another type leaves
    // its setting as it was.
    PlatformSettings& s = Settings();
    for (int32_t setting = 0; setting < kPerLanguageSettingCount; ++setting)
        for (int32_t language = 0; language < kLanguageCount; ++language)
            file->GetKeyValue(Symbol(PerLanguageKey(kPerLanguageKeys[setting], language)),
                              s.mPerLanguage[setting][language]);
    file->GetKeyValue(Symbol(kPlatformKeySaveGameFile), s.mSaveGameFile);
    file->GetKeyValue(Symbol(kPlatformKeySaveGameSize), s.mSaveGameSize);
    file->GetKeyValue(Symbol(kPlatformKeyRequireSignIn), s.mbRequireSignIn);
    GetKeyHandleName(*file, Symbol(kPlatformKeyResetTexture), s.mResetTexture);
    // Starts from a copy of the current values, so that absent keys keep theirs. The file is read
    // without holding the lock, and SetHttpSettings puts all the fields in place at once, so no
    // reader sees a half-loaded set.
    HttpSettings http = GetHttpSettings();
    file->GetKeyValue(Symbol(kPlatformKeyHttpServiceHosts), http.mServiceHosts);
    file->GetKeyValue(Symbol(kPlatformKeyHttpExtraCaFile), http.mExtraCaFile);
    file->GetKeyValue(Symbol(kPlatformKeyHttpSyncHost), http.mSyncHost);
    file->GetKeyValue(Symbol(kPlatformKeyHttpUserAgent), http.mUserAgent);
    file->GetKeyValue(Symbol(kPlatformKeyHttpSteamUserAgent), http.mSteamUserAgent);
    file->GetKeyValue(Symbol(kPlatformKeyWebHostName), http.mWebHostName);
    SetHttpSettings(http);
}

// The language is asked for at each call, here and in the five getters below, so nothing is
// cached.
String Platform::GetSaveGameTitle() const {
    return PickLanguage(eSaveGameTitle, GetSystemLanguage());
}
String Platform::GetSaveGameSubtitle() const {
    return PickLanguage(eSaveGameSubtitle, GetSystemLanguage());
}
String Platform::GetSaveGameDescription() const {
    return PickLanguage(eSaveGameDescription, GetSystemLanguage());
}
String Platform::GetGlobalDataTitle() const {
    return PickLanguage(eGlobalDataTitle, GetSystemLanguage());
}
String Platform::GetGlobalDataSubtitle() const {
    return PickLanguage(eGlobalDataSubtitle, GetSystemLanguage());
}
String Platform::GetGlobalDataDescription() const {
    return PickLanguage(eGlobalDataDescription, GetSystemLanguage());
}

String Platform::GetSaveGameFile() {
    return Settings().mSaveGameFile;
}
int32_t Platform::GetSaveGameSize() {
    return Settings().mSaveGameSize;
}
bool Platform::GetRequireSignIn() {
    return Settings().mbRequireSignIn;
}
String Platform::GetResetTexture() {
    return Settings().mResetTexture;
}
// Clears the value in memory only; a later LoadSettings sets it again if the file still names a
// texture.
void Platform::ClearResetTexture() {
    Settings().mResetTexture.clear();
}

Platform::HttpSettings Platform::GetHttpSettings() {
    // Fetched before the lock is taken: the first call of Settings() runs SetDefaults, which takes
    // this same lock.
    PlatformSettings& s = Settings();
    const CriticalSectionLock lock(&HttpSettingsLock());
    // The copy is made before the lock is released, so the caller owns a consistent set.
    return s.mHttp;
}

// Replaces every field. To change one, start from GetHttpSettings and alter the copy, as
// LoadSettings does.
void Platform::SetHttpSettings(const HttpSettings& settings) {
    PlatformSettings& s = Settings();
    const CriticalSectionLock lock(&HttpSettingsLock());
    s.mHttp = settings;
}

void Platform::ResetSettings() {
    SetDefaults(Settings());
}
