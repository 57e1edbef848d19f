// Named run-time property sets: found, loaded or made in the object cache, and released to its unload
// pass.
#include "object/RuntimePropertySets.h"

#include "foundation/Console.h"
#include "foundation/DCArray.h"
#include "foundation/String.h"
#include "object/HandleObjectInfo.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySetInternal.h"

// Finds or makes a named property set in the object cache, lets one go again, and lists the
// run-time ones. A lookup ends with the cache record marked non-purgeable, and ReleasePropertySet
// undoes that mark. CollectRuntimePropertySets picks sets by their ePropFlag_RunTime flag, so a
// set made here with newSetFlags lacking it is kept in the cache but not listed.
Handle<PropertySet> GetOrCreatePropertySet(const String& name, uint32_t newSetFlags) {
    ObjCacheManager* const cache = ObjCacheManager::Get();
    if (!cache) {
        ConsoleLine(eConsoleError, property_set::kChannel) << "no object cache for the set " << name.c_str();
        return Handle<PropertySet>();
    }
    if (name.empty())
        return Handle<PropertySet>();
    MetaClassDescription* const setType = GetMetaClassDescription<PropertySet>();
    // The result is used without a null test; eObjInfo_InCache is what tells a real record from a
    // name the cache does not have.
    HandleObjectInfo* const found = cache->FindObject(name);
    // A record of another type would hand out its object as a set.
    if (found->HasFlags(HandleObjectInfo::eObjInfo_InCache) && found->mpObjDescription != setType) {
        ConsoleLine(eConsoleError, property_set::kChannel)
            << "the name of the set " << name.c_str() << " is taken by another resource";
        return Handle<PropertySet>();
    }
    Handle<PropertySet> handle(found);
    if (!handle.GetObject() || !handle.IsLoaded()) {
        auto* const set = new PropertySet;
        if (!set) {
            ConsoleLine(eConsoleError, property_set::kChannel) << "no room for the set " << name.c_str();
            return Handle<PropertySet>();
        }
        // Only a set made here gets newSetFlags; one already held or loaded keeps the flags it
        // has.
        set->SetPropertyFlags(newSetFlags);
        if (!found->HasFlags(HandleObjectInfo::eObjInfo_InCache)) {
            HandleObjectInfo* const added = cache->AddObject(name, set, setType);
            // The record returned lacks the flag when the cache did not take the set, which is
            // then still owned here and must be deleted.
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
            // One assignment drops the pending load and marks the record loaded, so a second call
            // finds the set and does not replace it.
            found->mFlags = (found->mFlags & ~uint32_t(HandleObjectInfo::eObjInfo_LoadPending)) |
                            HandleObjectInfo::eObjInfo_Loaded;
            found->SetObject(set);
        }
    }
    handle.GetHandleObjectInfo()->SetNonPurgeable(true);
    return handle;
}

void ReleasePropertySet(const Handle<PropertySet>& handle) {
    HandleObjectInfo* const record = handle.GetHandleObjectInfo();
    if (!record)
        return;
    // Nothing is deleted here, and asking for the name again through GetOrCreatePropertySet pins
    // the record once more.
    record->SetNonPurgeable(false);
    record->mLastUsedFrame = 0;
}

void CollectRuntimePropertySets(DCArray<Handle<PropertySet>>& out) {
    ObjCacheManager* const cache = ObjCacheManager::Get();
    if (!cache)
        return;
    MetaClassDescription* const setType = GetMetaClassDescription<PropertySet>();
    // GetNextObject takes no argument, so the cache itself keeps the position and the loop body
    // must not start another walk.
    for (HandleObjectInfo* record = cache->GetFirstObject(); record && record != cache->GetNullObject();
         record = cache->GetNextObject()) {
        // Reads the record's pointer directly so that no load is triggered. The cast comes before
        // the type is known, so the type test must stay ahead of the flags read.
        const PropertySet* const set = static_cast<const PropertySet*>(record->mpObject);
        if (record->mpObjDescription == setType && set &&
            (set->GetPropertyFlags() & PropertySet::ePropFlag_RunTime))
            out.PushBack(Handle<PropertySet>(record));
    }
}
