// Reading the object cache's property sets by resource name: the set loaded on first use, its keys
// read with the parents searched. The platform settings read "prefs_platform.prop" this way.
#pragma once

class PropertySet;
class String;
class Symbol;

// The set of that name from the object cache, loaded on first use; null without a cache, for a name
// that is not a bare resource name, or when it cannot be loaded. The pointer is for immediate use: a
// caller that keeps the set across frames keeps a Handle<PropertySet>, which lets the cache know.
PropertySet* GetCachedPropertySet(const String& name);
// The resource name a handle-valued key refers to (a texture's, for example), parents searched; false
// with name untouched when the key is missing or holds no handle.
bool GetKeyHandleName(PropertySet& set, const Symbol& key, String& name);
