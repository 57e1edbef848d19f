// What the resource script functions share: the resource an argument names, and the load of a
// resource's dependent resources.
#pragma once

struct lua_State;
class HandleBase;
class HandleObjectInfo;

// The cache entry of a resource name (found, or made for the type of its extension) or of a resource
// object; null for a name of no known type, without a cache, and for anything else (a script object that
// is no resource is reported). The cache holds the entry.
HandleObjectInfo* ScriptArgToResourceEntry(lua_State* L, int index);

// Loads what the handle's resource refers to; false, with the console line
// "\"<name>\": Failed to load all dependant resources." (the object's own name, "C3 Object" without one),
// when something fails.
bool ScriptLoadDependentResources(const HandleBase& handle);
