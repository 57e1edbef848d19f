// GetOrCreatePropertySet: the cache's set of a name, or a runtime set made and registered under it.
#include "object/RuntimePropertySet.h"

#include "foundation/Console.h"
#include "foundation/String.h"
#include "object/HandleObjectInfo.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"

Handle<PropertySet> GetOrCreatePropertySet(const String& name) {
    ObjCacheManager* const cache = ObjCacheManager::Get();
    if (!cache || name.empty())
        return Handle<PropertySet>();
    MetaClassDescription* const setType = GetMetaClassDescription<PropertySet>();
    HandleObjectInfo* const found = cache->FindObject(name);
    // A record of another type would hand out its object as a set.
    if (found->HasFlags(HandleObjectInfo::eObjInfo_InCache) && found->mpObjDescription != setType) {
        ConsoleLine(eConsoleError, "PropertySet") << "not a property set: " << name;
        return Handle<PropertySet>();
    }
    Handle<PropertySet> handle(found);
    if (!handle.GetObject() || !handle.IsLoaded()) {
        auto* const set = new PropertySet;
        if (!set)
            return Handle<PropertySet>();
        set->SetPropertyFlags(PropertySet::ePropFlag_RunTime);
        if (!found->HasFlags(HandleObjectInfo::eObjInfo_InCache)) {
            HandleObjectInfo* const added = cache->AddObject(name, set, setType);
            if (!added->HasFlags(HandleObjectInfo::eObjInfo_InCache)) {
                delete set;
                return Handle<PropertySet>();
            }
            handle.SetObject(added);
            added->mFlags |= HandleObjectInfo::eObjInfo_Loaded;
        } else {
            // A known name whose object cannot be had (not found, or not readable): the set takes its
            // place, as if it had been supplied in memory.
            found->ResetLocateState();
            found->mFlags = (found->mFlags & ~uint32_t(HandleObjectInfo::eObjInfo_LoadPending)) |
                            HandleObjectInfo::eObjInfo_Loaded;
            found->SetObject(set);
        }
    }
    handle.GetHandleObjectInfo()->SetNonPurgeable(true);
    return handle;
}
