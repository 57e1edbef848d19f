// Named run-time property sets: found or registered in the object cache, and released to its unload pass.
#include "object/RuntimePropertySets.h"

#include "foundation/Console.h"
#include "object/HandleObjectInfo.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySetInternal.h"

Handle<PropertySet> GetOrCreatePropertySet(const String& name, uint32_t newSetFlags) {
    ObjCacheManager* const cache = ObjCacheManager::Get();
    if (!cache) {
        ConsoleLine(eConsoleError, property_set::kChannel) << "no object cache for the set " << name.c_str();
        return Handle<PropertySet>();
    }
    MetaClassDescription* const setType = GetMetaClassDescription<PropertySet>();
    HandleObjectInfo* record = cache->FindObject(name);
    const bool registered = record->HasFlags(HandleObjectInfo::eObjInfo_InCache);
    if (registered && record->mpObjDescription != setType) {
        ConsoleLine(eConsoleError, property_set::kChannel)
            << "the name of the set " << name.c_str() << " is taken by another resource";
        return Handle<PropertySet>();
    }
    if (!record->mpObject) {
        PropertySet* const set = new PropertySet();
        if (!set) {
            ConsoleLine(eConsoleError, property_set::kChannel) << "no room for the set " << name.c_str();
            return Handle<PropertySet>();
        }
        set->SetPropertyFlags(newSetFlags);
        if (registered) {
            // A known name whose set went (or never came from a file): the new set is its object now.
            record->mFlags =
                (record->mFlags & ~HandleObjectInfo::kLocateStateFlags) | HandleObjectInfo::eObjInfo_Loaded;
            record->SetObject(set);
        } else {
            record = cache->AddObject(name, set, setType);
            if (!record->mpObject) {
                delete set;
                return Handle<PropertySet>();
            }
        }
    }
    record->SetNonPurgeable(true);
    return Handle<PropertySet>(record);
}

void ReleasePropertySet(const Handle<PropertySet>& handle) {
    HandleObjectInfo* const record = handle.GetHandleObjectInfo();
    if (!record)
        return;
    record->SetNonPurgeable(false);
    record->mLastUsedFrame = 0;
}
