// Localisation folders and the start-up language: which sub-folders of the pack folder's "Localized"
// folder take part in look-ups (the preference "Open Localizations"), and which language the game
// starts in.
#pragma once
#include "foundation/ContainersFwd.h"

class FileSys_Directory;
class String;

// The localisation root: the pack folder's "Localized" folder among the mounted directories; null
// when there is none.
FileSys_Directory* FindLocalizationRoot();
// The key callback of "Open Localizations": every folder below the root is closed, then each named
// sub-folder (a single folder name; anything else is refused with a console line, since the names
// come from preference files) is opened with everything below it, and mounts its archives unless it
// has already. A name without a folder is passed over.
void ApplyOpenLocalizations(const Set<String>& names);
// Adds a name (trimmed) to "Open Localizations"; the key callback then opens its folder.
void AddOpenLocalization(const String& name);
// The name is reduced to its last path component, separators removed, lower-cased. A language name
// is enabled when it is the current language; any other name when the root has an open sub-folder
// of that name.
bool IsLocalizationEnabled(const String& name);
// Every sub-folder of the root by its lower-cased, trimmed name with IsLocalizationEnabled of that
// name: languages in the first map, the others in the second.
void ListLocalizations(Map<String, bool>& languages, Map<String, bool>& others);
// Keeps exactly one language among the open localisations after a language change: with the Dlg
// system the current language, otherwise the current legacy language database's.
void UpdateOpenLocalizations();
// Records the system language and makes the start-up language current: the system's, unless the
// user or a script chose "Game Language" (it is held by a set other than the defaults' file).
void SelectStartupLanguage();
