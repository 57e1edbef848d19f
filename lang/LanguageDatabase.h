// LanguageDatabase: the legacy language database (".langdb"), its lines by int id, and which database
// is current.
#pragma once
#include <cstdint>

#include "foundation/Map.h"
#include "foundation/Ptr.h"
#include "lang/LanguageResource.h"

class LanguageDatabase {
public:
    // The current database: the one last made current, else the one the preference "Game Language
    // Database" names ("english.langdb" when it is absent). Loads nothing; empty without an object
    // cache, or when the preference holds no plain file name.
    static Handle<LanguageDatabase> GetCurrent();
    // The database of that file name becomes current and stays in memory (non-purgeable) while it is;
    // the previous one becomes purgeable. It loads now when a mounted folder holds the file, else on
    // first use (its folder may open later). False, with a console line, for a name that is not one
    // plain file name.
    static bool MakeCurrent(const String& fileName);
    // Shutdown, early: the current database becomes purgeable and its handle is dropped.
    static void ReleaseLoaded();
    // Shutdown: the current database's name without extension joins "Open Localizations", the
    // database becomes purgeable and its handle is dropped.
    static void ReleaseCurrent();

    // The line stored under the id; null when there is none.
    Ptr<LanguageResource> FindResource(int32_t id);
    // In ascending id order, the first line whose animation or voice is named exactly `text`, or,
    // when `text` read as a decimal number (as atoi reads it) is not 0, whose id is that number.
    Ptr<LanguageResource> FindResourceByFile(const String& text);
    // Lines cannot be added at run time: always null.
    Ptr<LanguageResource> CreateResource(int32_t id);

    Map<int32_t, LanguageResource> mLanguageResources;
};

// "langdb": the member "mLanguageResources"; operation 20 reads the members and refuses a line stored
// under an id other than its own.
template <> MetaClassDescription* GetMetaClassDescription<LanguageDatabase>();
