// The run-time property sets' clean-up of a load and of the shutdown: the sets only the cache holds
// leave it, the others are emptied.
#include "game/SaveGame.h"

#include "object/HandleObjectInfo.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"

namespace {

// Holders of a record that nothing else refers to while the clean-up holds it: the cache and the
// clean-up's own handle.
constexpr int32_t kHoldersWhenUnreferenced = 2;

} // namespace

void SaveGame::ClearRuntimeProperties(bool atShutdown) {
    ObjCacheManager* const cache = ObjCacheManager::Get();
    if (!cache)
        return;
    MetaClassDescription* const setType = GetMetaClassDescription<PropertySet>();
    DCArray<Handle<PropertySet>> sets;
    for (HandleObjectInfo* record = cache->GetFirstObject(); record && record != cache->GetNullObject();
         record = cache->GetNextObject()) {
        const PropertySet* const set = static_cast<const PropertySet*>(record->mpObject);
        if (record->mpObjDescription == setType && set &&
            (set->GetPropertyFlags() & PropertySet::ePropFlag_RunTime))
            sets.PushBack(Handle<PropertySet>(record));
    }
    for (Handle<PropertySet>& handle : sets) {
        HandleObjectInfo* const record = handle.GetHandleObjectInfo();
        if (record->mHandleCount <= kHoldersWhenUnreferenced) {
            record->SetNonPurgeable(false);
            handle.Clear();
            cache->RemoveObject(record);
            continue;
        }
        if (PropertySet* const set = handle.GetObject())
            set->ClearKeys(false);
        if (atShutdown)
            record->SetNonPurgeable(false);
    }
}

void SaveGame::Shutdown() {
    ClearRuntimeProperties(true);
}
