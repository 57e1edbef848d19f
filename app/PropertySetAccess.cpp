// Reading the object cache's property sets by resource name.
#include "app/PropertySetAccess.h"

#include "object/Handle.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaClassDescription.h"
#include "object/PropertySet.h"

PropertySet* GetCachedPropertySet(const String& name) {
    if (!HandleObjectInfo::IsBareResourceName(name))
        return nullptr;
    const Handle<PropertySet> handle(name);
    return handle.GetObject();
}

bool GetKeyHandleName(PropertySet& set, const Symbol& key, String& name) {
    PropertySet::KeyInfo* const info = set.GetKeyInfo(key, nullptr, PropertySet::eLookup_WithParents);
    // The handle flag is tested before the cast, since the raw value is then read as a HandleBase,
    // which holds for handle types alone. A missing key, an empty value or another type leaves by
    // this return, before name is written.
    if (!info || info->mValue.IsEmpty() || !(info->mValue.GetType()->mFlags & eMetaFlag_Handle))
        return false;
    name = static_cast<const HandleBase*>(info->mValue.Get())->GetObjectName();
    return true;
}
