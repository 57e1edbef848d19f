// The element kinds' default property sets in the object cache.
#include "dialog/DialogDefaults.h"

#include "foundation/DCArray.h"
#include "foundation/String.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaContainers.h"
#include "object/MetaIntrinsics.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"
#include "object/RuntimePropertySets.h"

// Looks up the element kinds' default sets in the object cache by name and, at registration,
// creates all five and fills in the item set alone. Lookup creates nothing, so registration has to
// come first for a handle with a set in it.
Handle<PropertySet> FindDialogDefaults(const char* name) {
    ObjCacheManager* const cache = ObjCacheManager::Get();
    if (!cache)
        return Handle<PropertySet>();
    HandleObjectInfo* const record = cache->FindObject(String(name));
    // A miss comes back as the cache's null object, so it is turned into an empty handle here.
    if (record == cache->GetNullObject())
        return Handle<PropertySet>();
    return Handle<PropertySet>(record);
}

void RegisterDialogElementDefaults() {
    const char* const names[] = {kDefaultDialogDialogProps, kDefaultDialogBranchProps,
                                 kDefaultDialogItemProps, kDefaultDialogExchangeProps,
                                 kDefaultDialogLineProps};
    for (const char* name : names) {
        // Made empty and kept non-purgeable by the cache.
        Handle<PropertySet> set = GetOrCreatePropertySet(String(name));
        PropertySet* const props = set.GetObject();
        // Compares pointers, not text. This works because the array holds the constant itself; an
        // equal string from elsewhere might not match.
        if (!props || name != kDefaultDialogItemProps)
            continue;
        props->SetKeyValue(Symbol(kItemKeyVisible), true, false);
        props->SetKeyValue(Symbol(kItemKeyCurrentExchange), int32_t(0), false);
        props->SetKeyValue(Symbol(kItemKeyVisited), false, false);
        props->SetKeyValue(Symbol(kItemKeyUsedExchangeIDs), DCArray<ULong32>(), false);
    }
}
