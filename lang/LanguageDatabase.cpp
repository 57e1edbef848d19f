// LanguageDatabase: which legacy database is current, and its lines by id and by file name.
#include "lang/LanguageDatabase.h"

#include "app/EngineKeys.h"
#include "app/GameEngine.h"
#include "app/Localizations.h"
#include "filesys/FileSysBase.h"
#include "filesys/PathName.h"
#include "foundation/Console.h"
#include "foundation/TextNumbers.h"
#include "lang/LanguageChannel.h"
#include "object/HandleObjectInfo.h"
#include "object/PropertySet.h"

namespace {

// The database a game without the preference starts with.
const char* const kDefaultDatabase = "english.langdb";

// Never destroyed: the shutdown drops the handle while the object cache exists, and nothing may touch
// a cache record at exit.
Handle<LanguageDatabase>& Current() {
    static Handle<LanguageDatabase>& sCurrent = *new Handle<LanguageDatabase>();
    return sCurrent;
}

// The handle's record when it is a database's own (not the cache's null record of a name taken by
// another type).
HandleObjectInfo* DatabaseRecord(const HandleBase& handle) {
    HandleObjectInfo* const record = handle.GetHandleObjectInfo();
    return record && record->mpObjDescription ? record : nullptr;
}

void SetPurgeable(const HandleBase& handle, bool purgeable) {
    if (HandleObjectInfo* const record = DatabaseRecord(handle))
        record->SetNonPurgeable(!purgeable);
}

// The names come from preference files and scripts: one file directly in a mounted folder.
bool IsPlainFileName(const String& name) {
    return pathname::IsSingleName(name.View());
}

bool NamesFile(const HandleBase& handle, const String& text) {
    return !handle.IsEmpty() && handle.GetObjectName() == text;
}

} // namespace

Handle<LanguageDatabase> LanguageDatabase::GetCurrent() {
    Handle<LanguageDatabase>& current = Current();
    if (!current.IsEmpty())
        return current;
    String name(kDefaultDatabase);
    if (PropertySet* const prefs = GameEngine::GetPreferences())
        prefs->GetKeyValue(kPropKeyGameLanguageDatabase, name);
    if (IsPlainFileName(name))
        current = Handle<LanguageDatabase>(name);
    return current;
}

bool LanguageDatabase::MakeCurrent(const String& fileName) {
    if (!IsPlainFileName(fileName)) {
        ConsoleLine(eConsoleError, kLanguageChannel)
            << "Refused the language database \"" << fileName << "\": not one file name";
        return false;
    }
    const Handle<LanguageDatabase> next(fileName);
    Handle<LanguageDatabase>& current = Current();
    if (current.GetHandleObjectInfo() != next.GetHandleObjectInfo())
        SetPurgeable(current, true);
    current = next;
    SetPurgeable(current, false);
    // A load that failed before the file's folder opened is tried again.
    FileSysBase* const fs = FileSysBase::Get();
    if (DatabaseRecord(current) && fs && fs->ExistFile(fileName) && !current.IsLoaded())
        current.Reload();
    return true;
}

void LanguageDatabase::ReleaseLoaded() {
    SetPurgeable(Current(), true);
    Current().Clear();
}

void LanguageDatabase::ReleaseCurrent() {
    const Handle<LanguageDatabase> current = GetCurrent();
    if (DatabaseRecord(current)) {
        AddOpenLocalization(current.GetObjectName().GetFileNameWithoutExtension());
        SetPurgeable(current, true);
    }
    Current().Clear();
}

Ptr<LanguageResource> LanguageDatabase::FindResource(int32_t id) {
    const auto found = mLanguageResources.find(id);
    return found == mLanguageResources.end() ? nullptr : &found->second;
}

Ptr<LanguageResource> LanguageDatabase::FindResourceByFile(const String& text) {
    const int32_t number = TextToInt32(text.c_str());
    for (auto& entry : mLanguageResources) {
        LanguageResource& resource = entry.second;
        if (NamesFile(resource.mhAnimation, text) || NamesFile(resource.mhVoiceData, text) ||
            (number != 0 && resource.mId == number))
            return &resource;
    }
    return nullptr;
}

Ptr<LanguageResource> LanguageDatabase::CreateResource(int32_t) {
    return nullptr;
}
