// The engine preferences: the chain of preference sets behind the engine set, the engine's key
// callbacks and their setters, the user's file read at start-up and written back, the timed-text
// getters.
#include "app/EnginePreferences.h"

#include "app/EngineKeys.h"
#include "app/EngineStatics.h"
#include "app/GameEngine.h"
#include "app/Localizations.h"
#include "app/PreferenceCallback.h"
#include "app/PreferenceFile.h"
#include "app/platform/ExecutableName.h"
#include "app/platform/Platform.h"
#include "app/seams/SubsystemSeams.h"
#include "filesys/FileSysBase.h"
#include "foundation/Console.h"
#include "foundation/Set.h"
#include "foundation/Vector.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaContainers.h"
#include "object/MetaHandle.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"

#include <limits>
#include <vector>

namespace {
const char* const kChannel = "Preferences";
// The installer's language whose users need no subtitles.
const char* const kInstallerLanguageKey = "Language";
const char* const kSubtitlelessLanguage = "english";
// The full-screen size the game window's defaults always start from.
const Vector2 kStartupFullscreenSize(1024.0f, 768.0f);

EnginePreferenceValues gValues;
// The user's file was there but could not be read at this cycle's start: the first write keeps it aside.
bool gUserFileUnread = false;

// ---- The setters and the callbacks that forward to other subsystems ----

template <float EnginePreferenceValues::*Field> void SetFloatValue(const float& value) {
    gValues.*Field = value;
}
void SetLangRespectVolumeContribution(const bool& on) {
    gValues.mbLangRespectVolumeContribution = on;
}
void OnChoreAgentGroupFilter(const bool& on) {
    if (GameEngine* const engine = GameEngine::Get())
        engine->SetChoreAgentGroupFilterIncludesNonskeleton(on);
}
void OnGameLanguageDatabase(const String& file) {
    gLangSeams.SetCurrentLanguage(file);
}
void OnGameLanguage(const String& language) {
    gLangSeams.ActivateLanguageFolders(language);
}
void OnEnableDialogSystem20(const bool& on) {
    gDialogSeams.SetDlg20SystemEnabled(on);
}
void OnGameLanguageForDlg(const String& language) {
    gDialogSeams.DlgOnGameLanguage(language);
}
void OnOpenLocalizations(const Set<String>& names) {
    ApplyOpenLocalizations(names);
}
void OnDialogDebuggingMode(const bool& on) {
    gDialogSeams.SetDlgDebuggingMode(on);
}
void OnChoicePresentationProperties(const Handle<PropertySet>& set) {
    gDialogSeams.SetChoicePresentationProperties(set);
}

struct FloatSetter {
    const Symbol* mpKey;
    void (*mSetter)(const float&);
};
// In binding order.
const FloatSetter kFloatSetters[] = {
    {&kPropKeyVolumeMaster, &SetFloatValue<&EnginePreferenceValues::mVolumeMaster>},
    {&kPropKeyVolumeVoice, &SetFloatValue<&EnginePreferenceValues::mVolumeVoice>},
    {&kPropKeyVolumeSound, &SetFloatValue<&EnginePreferenceValues::mVolumeSound>},
    {&kPropKeyVolumeMusic, &SetFloatValue<&EnginePreferenceValues::mVolumeMusic>},
    {&kPropKeyVolumeAmbient, &SetFloatValue<&EnginePreferenceValues::mVolumeAmbient>},
    {&kPropKeyAudioMixMaster, &SetFloatValue<&EnginePreferenceValues::mAudioMixMaster>},
    {&kPropKeyAudioMixVoice, &SetFloatValue<&EnginePreferenceValues::mAudioMixVoice>},
    {&kPropKeyAudioMixSound, &SetFloatValue<&EnginePreferenceValues::mAudioMixSound>},
    {&kPropKeyAudioMixMusic, &SetFloatValue<&EnginePreferenceValues::mAudioMixMusic>},
    {&kPropKeyAudioMixAmbient, &SetFloatValue<&EnginePreferenceValues::mAudioMixAmbient>},
};

template <class T> void Bind(PropertySet& prefs, const Symbol& key, void (*setter)(const T&)) {
    prefs.AddKeyCallback(key, new PreferenceCallback<const T&>(setter));
}

// ---- The user's file ----

// Subtitles are on for every installer language but English, and off when the installer chose none.
bool InstallerWantsSubtitles() {
    const Platform* const platform = GetPlatform();
    String language;
    return platform && platform->ReadInstallerSetting(kInstallerLanguageKey, language) &&
           language != kSubtitlelessLanguage;
}

// The game's own window mode: "Windowed" in its "prefs_gamewindow.prop"; full screen without one.
bool GameDefaultsWindowed(FileSysBase& fs) {
    bool windowed = false;
    const String name(kGameWindowPrefsName);
    if (!fs.ExistFile(name))
        return windowed;
    const Handle<PropertySet> defaults(name);
    if (PropertySet* const set = defaults.GetObject())
        set->GetKeyValue(kPropKeyWindowed, windowed);
    return windowed;
}

// The first start: a user file in the save folder with the window mode and the subtitles chosen. The
// window mode is windowed in safe mode, else the game's own: the user's file hides the game's defaults,
// so a full-screen value written here would keep a game made to start windowed in full screen for good.
void CreateUserFile(FileSysBase& fs) {
    FileSys_Directory* const saveFolder = fs.GetLocation(FileSysBase::eLocation_Save);
    if (!saveFolder) {
        ConsoleLine(eConsoleNotice, kChannel) << "No save folder: no user preference file is made";
        return;
    }
    PropertySet* const set = new PropertySet;
    if (!set)
        return;
    set->SetKeyValue(kPropKeyWindowed, GameEngine::IsSafeMode() || GameDefaultsWindowed(fs));
    set->SetKeyValue(kPropKeyEnableSubtitles, InstallerWantsSubtitles());
    WritePreferenceFile(*saveFolder, String(kUserPrefsFile), *set);
    delete set;
}

// The set of a registered name, loaded on first use; null when there is none.
PropertySet* RegisteredSet(ObjCacheManager& cache, const char* name) {
    HandleObjectInfo* const record = cache.FindObject(String(name));
    if (record == cache.GetNullObject())
        return nullptr;
    return Handle<PropertySet>(record).GetObject();
}

// The set of a registered name when it is in memory now; nothing is loaded for the question.
PropertySet* LoadedSet(ObjCacheManager& cache, const char* name) {
    const HandleObjectInfo* const record = cache.FindObject(String(name));
    return record->HasFlags(HandleObjectInfo::eObjInfo_Loaded) ? static_cast<PropertySet*>(record->mpObject)
                                                               : nullptr;
}

// The user's file names its parents. The engine's own two sets are never among them: the engine set
// would close the chain behind it into a loop and hide every user value, the user's set would be its
// own parent.
void DropEngineSetsFromParents(PropertySet& user) {
    DCArray<Handle<PropertySet>> parents;
    user.GetParents(parents, false);
    for (const Handle<PropertySet>& parent : parents) {
        const String& name = parent.GetObjectName();
        if (!name.EqualsIgnoreCase(kEnginePrefsName) && !name.EqualsIgnoreCase(kUserPrefsName))
            continue;
        ConsoleLine(eConsoleError, kChannel)
            << "The user's preferences named " << name << " as a parent; dropped";
        user.RemoveParent(parent);
    }
}

void KeepInMemory(ObjCacheManager& cache, const char* name) {
    HandleObjectInfo* const record = cache.FindObject(String(name));
    if (record != cache.GetNullObject())
        record->SetNonPurgeable(true);
}

float ReadPreferenceFloat(const Symbol& key, float fallback) {
    PropertySet* const prefs = GameEngine::GetPreferences();
    float value = fallback;
    if (prefs)
        prefs->GetKeyValue(key, value);
    return value;
}
} // namespace

const EnginePreferenceValues& GetEnginePreferenceValues() {
    return gValues;
}

int32_t NextUsageCount(int32_t count) {
    return count < std::numeric_limits<int32_t>::max() ? count + 1 : count;
}

float GetTimedTextMinSeconds() {
    return ReadPreferenceFloat(kPropKeyTimedTextMinSeconds, kTimedTextMinSecondsDefault);
}

float GetTimedTextSecondsPerLetter() {
    return ReadPreferenceFloat(kPropKeyTimedTextSecondsPerLetter, kTimedTextSecondsPerLetterDefault);
}

bool GetSqlUseOnlyLocalDatabase() {
    static const Symbol key(kSqlUseOnlyLocalDatabaseKey);
    PropertySet* const prefs = GameEngine::GetPreferences();
    bool value = false;
    if (prefs)
        prefs->GetKeyValue(key, value);
    return value;
}

const Handle<PropertySet>* GameEngine::GetPrefsHandle() {
    const GameEngine* const engine = Get();
    return engine ? &engine->mhPrefs : nullptr;
}

PropertySet* GameEngine::GetPreferences() {
    const GameEngine* const engine = Get();
    return engine ? engine->mhPrefs.GetObject() : nullptr;
}

bool GameEngine::LoadPreferences() {
    GameEngine* const engine = Get();
    FileSysBase* const fs = FileSysBase::Get();
    ObjCacheManager* const cache = ObjCacheManager::Get();
    gUserFileUnread = false;
    if (!engine || !fs || !cache)
        return true;

    PropertySet* user = nullptr;
    {
        const StorageAccessScope bracket;
        const String userFile(kUserPrefsFile);
        const bool exists = fs->ExistFile(userFile);
        // Started from its medium, the game keeps no preferences of the user.
        if (IsAutorunExecutable())
            return true;
        if (!exists)
            CreateUserFile(*fs);
        user = new PropertySet;
        if (!user)
            return true;
        // Registered before it is read: a file naming the user's set among its parents then finds this
        // set instead of taking its name for a set of its own.
        HandleObjectInfo* const record =
            cache->AddObject(String(kUserPrefsName), user, GetMetaClassDescription<PropertySet>());
        if (record == cache->GetNullObject()) {
            delete user;
            return true;
        }
        engine->mhUserPrefs.SetObject(record);
        gUserFileUnread = !ReadPreferenceFile(userFile, *user) && fs->ExistFile(userFile);
        DropEngineSetsFromParents(*user);
    }

    // The game's defaults are the "prefs_*" files beside the game window's.
    if (FileSys_Directory* const defaults = fs->FindDirectoryOfFile(String(kGameWindowPrefsName)))
        fs->SetCurrentDirectory(defaults);
    // Listed first: loading a set opens files, which moves the file system's current directory.
    const String pattern(kDefaultPrefsPattern);
    std::vector<String> names;
    for (String name = fs->FindFirstFile(pattern); !name.empty(); name = fs->FindNextFile(pattern))
        names.push_back(name);
    for (const String& name : names) {
        const Handle<PropertySet> parent(name);
        if (parent.HasObject() && !user->IsMyParent(parent, false))
            user->AddParent(parent);
    }
    if (PropertySet* const prefs = engine->mhPrefs.GetObject())
        prefs->AddParent(engine->mhUserPrefs);
    return true;
}

void GameEngine::BindPreferenceCallbacks() {
    PropertySet* const prefs = GetPreferences();
    ObjCacheManager* const cache = ObjCacheManager::Get();
    if (!prefs || !cache)
        return;
    for (const FloatSetter& setter : kFloatSetters)
        Bind(*prefs, *setter.mpKey, setter.mSetter);
    Bind(*prefs, kPropKeyLangRespectVolumeContribution, &SetLangRespectVolumeContribution);
    Bind(*prefs, kPropKeyGameLanguageDatabase, &OnGameLanguageDatabase);
    Bind(*prefs, kPropKeyGameLanguage, &OnGameLanguage);
    Bind(*prefs, kPropKeyEnableDialogSystem20, &OnEnableDialogSystem20);
    Bind(*prefs, kPropKeyGameLanguage, &OnGameLanguageForDlg);
    Bind(*prefs, kPropKeyChoreAgentGroupFilterIncludesNonskeleton, &OnChoreAgentGroupFilter);
    Bind(*prefs, kPropKeyOpenLocalizations, &OnOpenLocalizations);
    Bind(*prefs, kPropKeyDialogDebuggingMode, &OnDialogDebuggingMode);
    Bind(*prefs, kPropKeyChoicePresentationProperties, &OnChoicePresentationProperties);

    String database;
    if (prefs->GetKeyValue(kPropKeyGameLanguageDatabase, database))
        gLangSeams.SetCurrentLanguage(database);
    SelectStartupLanguage();

    KeepInMemory(*cache, kToolPrefsName);
    KeepInMemory(*cache, kUserPrefsName);
    if (PropertySet* const window = LoadedSet(*cache, kGameWindowPrefsName))
        window->SetKeyValue(kPropKeyFullscreenSize, kStartupFullscreenSize);
    if (PropertySet* const general = LoadedSet(*cache, kGeneralPrefsName))
        general->SetKeyValue(kPropKeyEnableSubtitles, false);

    prefs->CallAllCallbacks(nullptr);
}

bool GameEngine::SavePreferences() {
    if (IsAutorunExecutable())
        return false;
    ObjCacheManager* const cache = ObjCacheManager::Get();
    FileSysBase* const fs = FileSysBase::Get();
    PropertySet* const user = cache ? RegisteredSet(*cache, kUserPrefsName) : nullptr;
    if (!user || !fs)
        return false;
    if (PropertySet* const prefs = GetPreferences())
        user->ImportKeys(*prefs, false, false, HandleBase());
    // The file is made by the start-up only: without one there is nothing to write over.
    const String userFile(kUserPrefsFile);
    FileSys_Directory* const folder = fs->FindDirectoryOfFile(userFile);
    if (!folder)
        return false;
    // What a damaged file still holds is not written over: it is kept aside first, or nothing is written.
    if (gUserFileUnread) {
        if (!KeepDamagedPreferenceFile(*folder, userFile))
            return false;
        gUserFileUnread = false;
    }
    return WritePreferenceFile(*folder, userFile, *user);
}
