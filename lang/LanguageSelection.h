// The choice of language: the language service's names and their localisation flags, the current
// legacy database and the Dlg system's language folders, and the names asked for them.
#pragma once
#include <cstdint>

class String;

// The languages of the language service, in the order of their localisation flag bits: english,
// french, italian, german, spanish, japanese, dutch, simple chinese, korean, czech, polish, russian.
int32_t GetLanguageCount();
// Null outside 0 .. GetLanguageCount() - 1.
const char* GetLanguageName(int32_t index);
// The localisation flag of a language name (case ignored): bit `index`; 0 for any other name.
uint32_t GetLanguageLocalizeFlag(const String& name);
// Whether the name is one of the language service's languages (case ignored).
bool IsLanguageName(const String& name);
// Whether a localisation (a folder name) is a language by the localisation flags.
bool IsLanguageLocalization(const String& name);

// The preference "Game Language"; empty when it is unset or there are no preferences.
String GetCurrentLanguageName();
// The first language (in name order) among the localisation folders that is active; "english" when
// none is.
String GetCurrentLocalizationLanguage();

// The key callback of "Game Language Database": that legacy database becomes current
// (LanguageDatabase::MakeCurrent) and the open localisations follow it (UpdateOpenLocalizations). The
// language the name holds (german, french, italian, czech, polish, russian or spanish; english
// otherwise) is recorded as the locale language. The process's character-type locale is never set: it
// is process-wide and not thread-safe, such names are no Linux locale names, and the engine's case
// folding is ASCII; the locale stays "C".
void SetCurrentLanguage(const String& databaseFile);
// The locale language SetCurrentLanguage recorded last; english before the first call.
String GetLocaleLanguage();

// The key callback of "Game Language", for the Dlg system: the language's folder becomes the one open
// language among "Open Localizations" (opened at once), then every ".landb" database the folders now
// hold is loaded again, and held; the ones held before that the folders no longer hold leave the
// look-ups. With the legacy dialog system the open language follows the current database instead, and
// nothing happens. A language that is not one plain name once trimmed, or holds "..", is refused with a
// console line: folder and file names are made from it.
void ActivateLanguageFolders(const String& language);
// Shutdown: the databases ActivateLanguageFolders holds are let go.
void ReleaseLanguageFolderDatabases();
