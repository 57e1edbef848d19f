// The choice of language: names and flags, the legacy database's language and the Dlg system's folders.
#include "lang/LanguageSelection.h"

#include "app/EngineKeys.h"
#include "app/GameEngine.h"
#include "app/Localizations.h"
#include "app/seams/SubsystemSeams.h"
#include "filesys/FileSysBase.h"
#include "filesys/PathName.h"
#include "foundation/Console.h"
#include "foundation/DCArray.h"
#include "foundation/Map.h"
#include "foundation/Set.h"
#include "lang/LanguageChannel.h"
#include "lang/LanguageDB.h"
#include "lang/LanguageDatabase.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaContainers.h"
#include "object/PropertySet.h"

namespace {

// The first nine are the platform's language indices as well.
const char* const kLanguageNames[] = {"english", "french",         "italian", "german", "spanish", "japanese",
                                      "dutch",   "simple chinese", "korean",  "czech",  "polish",  "russian"};
constexpr int32_t kLanguageNameCount = int32_t(sizeof(kLanguageNames) / sizeof(kLanguageNames[0]));
// The localisation flags are bits of a 32-bit word.
static_assert(kLanguageNameCount <= 32);

const char* const kDefaultLanguage = "english";
// The languages a legacy database's name can hold for the locale, in the order they are looked for.
const char* const kLocaleLanguages[] = {"german", "french",  "italian", "czech",
                                        "polish", "russian", "spanish"};
const char* const kLanguageDatabasePattern = "*.landb";

String& LocaleLanguage() {
    static String& sLanguage = *new String(kDefaultLanguage);
    return sLanguage;
}

// Never destroyed: the shutdown lets the handles go while the object cache exists.
DCArray<HandleLock<LanguageDB>>& FolderDatabases() {
    static DCArray<HandleLock<LanguageDB>>& sDatabases = *new DCArray<HandleLock<LanguageDB>>();
    return sDatabases;
}

// Folder and file names are made from a language: it must stay one plain name.
bool IsDerivableName(const String& language) {
    return pathname::IsSingleName(language.View()) && !language.Contains("..");
}

// A database the open folders no longer hold leaves the look-ups: it would keep answering with the
// lines of the language that was closed. Unloaded when nothing else holds it, else only unlinked (a
// later rescan that finds its file again loads it anew, which lists it again).
void DropClosedDatabase(HandleLock<LanguageDB>& held) {
    HandleObjectInfo* const record = held.GetHandleObjectInfo();
    held.Clear();
    if (record && record->mpObject && !record->Unload())
        static_cast<LanguageDB*>(record->mpObject)->Unlink();
}

// The databases the open folders hold now, each loaded again (its file may now come from another
// folder, or have failed before its folder opened) and locked, so that the cache keeps it while it
// answers look-ups.
void RescanLanguageDatabases() {
    DCArray<HandleLock<LanguageDB>> databases;
    if (FileSysBase* const fs = FileSysBase::Get()) {
        FileNameSet names;
        fs->GetFiles(names, String(kLanguageDatabasePattern));
        for (const String& name : names) {
            const Handle<LanguageDB> database(name);
            HandleObjectInfo* const record = database.GetHandleObjectInfo();
            // The cache's null record answers for a name another type has taken.
            if (!record || !record->mpObjDescription || !database.Reload())
                continue;
            databases.PushBackDefault().SetObjectInfo(record);
        }
    }
    DCArray<HandleLock<LanguageDB>>& held = FolderDatabases();
    for (int32_t i = 0; i < held.GetSize(); ++i) {
        bool stillOpen = false;
        for (int32_t j = 0; j < databases.GetSize() && !stillOpen; ++j)
            stillOpen = databases[j].GetHandleObjectInfo() == held[i].GetHandleObjectInfo();
        if (!stillOpen)
            DropClosedDatabase(held[i]);
    }
    held = databases;
}

} // namespace

int32_t GetLanguageCount() {
    return kLanguageNameCount;
}

const char* GetLanguageName(int32_t index) {
    return index >= 0 && index < kLanguageNameCount ? kLanguageNames[index] : nullptr;
}

uint32_t GetLanguageLocalizeFlag(const String& name) {
    for (int32_t index = 0; index < kLanguageNameCount; ++index)
        if (name.EqualsIgnoreCase(kLanguageNames[index]))
            return 1u << index;
    return 0;
}

bool IsLanguageName(const String& name) {
    return GetLanguageLocalizeFlag(name) != 0;
}

bool IsLanguageLocalization(const String& name) {
    return GetLanguageLocalizeFlag(name) != 0;
}

String GetCurrentLanguageName() {
    String language;
    if (PropertySet* const prefs = GameEngine::GetPreferences())
        prefs->GetKeyValue(kPropKeyGameLanguage, language);
    return language;
}

String GetCurrentLocalizationLanguage() {
    Map<String, bool> languages;
    Map<String, bool> others;
    ListLocalizations(languages, others);
    for (const auto& language : languages)
        if (language.second)
            return language.first;
    return String(kDefaultLanguage);
}

void SetCurrentLanguage(const String& databaseFile) {
    if (!LanguageDatabase::MakeCurrent(databaseFile))
        return;
    String locale(kDefaultLanguage);
    for (const char* const language : kLocaleLanguages)
        if (databaseFile.ContainsIgnoreCase(language)) {
            locale = language;
            break;
        }
    LocaleLanguage() = locale;
    if (GameEngine::GetPreferences())
        UpdateOpenLocalizations();
}

String GetLocaleLanguage() {
    return LocaleLanguage();
}

void ActivateLanguageFolders(const String& language) {
    if (!gDialogSeams.IsDlg20SystemEnabled())
        return;
    // Checked as it is used: blanks around a name go first, so " . " is the "." it becomes.
    String open = language;
    open.Trim();
    if (!IsDerivableName(open)) {
        ConsoleLine(eConsoleError, kLanguageChannel)
            << "Refused the language \"" << language << "\": not a name";
        return;
    }
    open.ToLower();
    if (PropertySet* const prefs = GameEngine::GetPreferences()) {
        Set<String> names;
        prefs->GetKeyValue(kPropKeyOpenLocalizations, names);
        for (auto it = names.begin(); it != names.end();)
            it = IsLanguageLocalization(*it) && !it->EqualsIgnoreCase(open.View()) ? names.erase(it) : ++it;
        names.insert(open);
        prefs->SetKeyValue(kPropKeyOpenLocalizations, names);
        // Now, not when the key callback runs: the databases are looked for in the opened folders.
        ApplyOpenLocalizations(names);
    }
    RescanLanguageDatabases();
}

void ReleaseLanguageFolderDatabases() {
    FolderDatabases().Clear();
}
