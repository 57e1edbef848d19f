// The run-time property sets' clean-up of a load and of the shutdown: the sets only the cache holds
// leave it, the others are emptied.
#include "game/SaveGame.h"

#include "object/HandleObjectInfo.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"
#include "object/RuntimePropertySets.h"

namespace {

// Holders of a record that nothing else refers to while the clean-up holds it: the cache and the
// clean-up's own handle.
constexpr int32_t kHoldersWhenUnreferenced = 2;

} // namespace

void SaveGame::ClearRuntimeProperties(bool atShutdown) {
    ObjCacheManager* const cache = ObjCacheManager::Get();
    if (!cache)
        return;
    DCArray<Handle<PropertySet>> sets;
    CollectRuntimePropertySets(sets);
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
