// Localisation folders and the start-up language.
#include "app/Localizations.h"

#include "app/EngineKeys.h"
#include "app/EnginePreferences.h"
#include "app/GameEngine.h"
#include "app/ResourceFolders.h"
#include "app/platform/Platform.h"
#include "app/seams/SubsystemSeams.h"
#include "filesys/DirectoryWin32.h"
#include "filesys/FileSysBase.h"
#include "filesys/PathName.h"
#include "foundation/Console.h"
#include "foundation/Map.h"
#include "foundation/Set.h"
#include "object/MetaContainers.h"
#include "object/PropertySet.h"

namespace {
const char* const kChannel = "Localization";
const char* const kLocalizedFolderName = "Localized";
// The extension of legacy language databases.
const char* const kLanguageDatabaseExtension = "langdb";

// A localisation or language name comes from preference files or the installer: it may only name one
// folder (or one file) directly inside the folder it is looked up in.
bool IsSingleName(const String& name) {
    return pathname::IsSingleName(name.View());
}

// The folder of that name directly below the root; null when there is none.
FileSys_Directory* FindLocalization(FileSys_Directory& root, const String& name) {
    // Nothing is put between the path and the name, so this relies on GetPath ending in a
    // separator. The name is not checked here: callers pass it through IsSingleName first.
    return root.GetDirectoryByName(root.GetPath() + name + "\\");
}

// Returns a copy: changes to it reach the preference only when the caller writes the set back with
// SetKeyValue.
Set<String> ReadOpenLocalizations(PropertySet& prefs) {
    Set<String> names;
    prefs.GetKeyValue(kPropKeyOpenLocalizations, names);
    return names;
}

String WithoutExtension(const String& name) {
    return name.GetFileNameWithoutExtension();
}
} // namespace

FileSys_Directory* FindLocalizationRoot() {
    FileSysBase* const fs = FileSysBase::Get();
    const String pack = fs ? fs->GetLocationPath(FileSysBase::eLocation_Pack) : String();
    // This also covers a missing file system: `pack` is then empty, and the function leaves before
    // `fs` is used below.
    if (pack.empty())
        return nullptr;
    return fs->FindDirectoryByName(pathname::WithTrailingSeparator(pack.View()) + kLocalizedFolderName +
                                   "\\");
}

void ApplyOpenLocalizations(const Set<String>& names) {
    FileSys_Directory* const root = FindLocalizationRoot();
    if (!root)
        return;
    // Closes the root with everything below it; the next call opens the root alone, without its
    // sub-folders. Both must come before the loop, or they would undo the folders it opens.
    root->SetDisabled(true, true, String());
    root->SetDisabled(false, false, String());
    for (const String& name : names) {
        if (!IsSingleName(name)) {
            ConsoleLine(eConsoleError, kChannel) << "Refused the localisation \"" << name
                                                 << "\": it must name one folder of " << root->GetPath();
            // A refused name does not stop the others: the remaining names are still opened.
            continue;
        }
        if (FileSys_Directory* const folder = FindLocalization(*root, name)) {
            folder->SetDisabled(false, true, String());
            MountArchivesOnce(*folder);
        }
    }
}

void AddOpenLocalization(const String& name) {
    PropertySet* const prefs = GameEngine::GetPreferences();
    if (!prefs)
        return;
    Set<String> names = ReadOpenLocalizations(*prefs);
    String trimmed = name;
    trimmed.Trim();
    // The names form a set, so adding one that is already open leaves the set as it was.
    names.insert(trimmed);
    prefs->SetKeyValue(kPropKeyOpenLocalizations, names);
}

bool IsLocalizationEnabled(const String& name) {
    String normal = pathname::LastName(name.View());
    // Removes whatever separators are left after the last component is taken, so a folder's path
    // and its bare name lead to the same look-up.
    normal.RemoveChars("\\/");
    normal.ToLower();
    // Languages are settled first: their answer comes from the current language alone, whether or
    // not a folder of that name exists or is open.
    if (gLangSeams.IsLanguageName(normal))
        return normal.EqualsIgnoreCase(gLangSeams.GetCurrentLanguageName().View());
    FileSys_Directory* const root = FindLocalizationRoot();
    // The name goes straight into a path in FindLocalization, so it must still pass as a single
    // folder name after the clean-up above.
    if (!root || !IsSingleName(normal))
        return false;
    FileSys_Directory* const folder = FindLocalization(*root, normal);
    return folder && !folder->IsDisabled();
}

void ListLocalizations(Map<String, bool>& languages, Map<String, bool>& others) {
    FileSys_Directory* const root = FindLocalizationRoot();
    if (!root)
        return;
    for (int i = 0; i < root->GetChildCount(); ++i) {
        // Folders only: an archive mounted in the root is no localisation.
        FileSys_Directory* const child = root->GetChild(i);
        if (!dynamic_cast<DirectoryWin32*>(child))
            continue;
        String name = pathname::LastName(child->GetPath().View());
        // Folders whose names differ only in case or outer spaces share one map entry, because the
        // cleaned name is the key.
        name.ToLower();
        name.Trim();
        Map<String, bool>& map = gLangSeams.IsLanguageName(name) ? languages : others;
        map[name] = IsLocalizationEnabled(name);
    }
}

void UpdateOpenLocalizations() {
    PropertySet* const prefs = GameEngine::GetPreferences();
    FileSysBase* const fs = FileSysBase::Get();
    if (!prefs || !fs)
        return;
    // The changes are made on this copy and written back once at the end, so the key never holds a
    // half-updated set.
    Set<String> names = ReadOpenLocalizations(*prefs);
    if (gDialogSeams.IsDlg20SystemEnabled()) {
        const String current = gLangSeams.GetCurrentLanguageName();
        // Erasing returns the next element, so the iterator is advanced only when a name is kept.
        // With "english" current and "english", "french" and "extras" open, "french" goes if it is
        // a language localisation, and "extras" stays if it is not.
        for (auto it = names.begin(); it != names.end();)
            it = gLangSeams.IsLanguageLocalization(*it) && !it->EqualsIgnoreCase(current.View())
                     ? names.erase(it)
                     : ++it;
    } else {
        FileNameSet databases;
        fs->GetFiles(databases, String("*.") + kLanguageDatabaseExtension);
        // Each legacy database stands for a language of the same name: "french.langdb" removes
        // "french". Names without a database are left open.
        for (const String& database : databases)
            names.erase(WithoutExtension(database));
        String current;
        // Inserted after the removals, since the current language normally has a database too and
        // the loop above would take its name out again.
        if (prefs->GetKeyValue(kPropKeyGameLanguageDatabase, current) && !current.empty())
            names.insert(WithoutExtension(current));
    }
    prefs->SetKeyValue(kPropKeyOpenLocalizations, names);
}

void SelectStartupLanguage() {
    PropertySet* const prefs = GameEngine::GetPreferences();
    FileSysBase* const fs = FileSysBase::Get();
    if (!prefs || !fs)
        return;
    const Platform* const platform = GetPlatform();
    String language = platform ? platform->GetLanguage() : String();
    // Recorded before "Game Language" is looked at, so this key keeps the system's language even
    // when a user's choice replaces it below.
    prefs->SetKeyValue(kPropKeySystemLanguage, language);
    // A choice of the user or a script wins over the system's language; the defaults' own does not.
    const Handle<PropertySet> owner = prefs->GetKeyOwner(kPropKeyGameLanguage);
    // An empty owner means no set holds the key, and the system's language stays.
    if (!owner.IsEmpty() && !owner.GetObjectName().EqualsIgnoreCase(kLanguagePrefsName))
        prefs->GetKeyValue(kPropKeyGameLanguage, language);
    if (language.empty())
        return;
    // With the Dlg system the language is a matter of folders, so the database look-up below and
    // its preference are left alone.
    if (gDialogSeams.IsDlg20SystemEnabled()) {
        gLangSeams.ActivateLanguageFolders(language);
        return;
    }
    // The name becomes a file name next, and it may come from a preference file, so it must not
    // carry a path.
    if (!IsSingleName(language)) {
        ConsoleLine(eConsoleError, kChannel) << "Refused the language \"" << language << "\": not a name";
        return;
    }
    const String database = language + '.' + kLanguageDatabaseExtension;
    // Without a database, such as "french.langdb" for "french", the current language and the
    // preferences below stay as they were.
    if (!fs->ExistFile(database))
        return;
    gLangSeams.SetCurrentLanguage(database);
    // Must be written before UpdateOpenLocalizations, which reads this key to decide which
    // language to open; in the other order it would open the previous one.
    prefs->SetKeyValue(kPropKeyGameLanguageDatabase, database);
    UpdateOpenLocalizations();
}
