// Property sets made at run time under a name of their own in the object cache (an agent's agent set,
// its runtime set, the game-logic state, the dialogs' and rules' run-time state), kept like loaded
// resources so that save games store them, and their release to the cache's unload pass.
#pragma once
#include <cstdint>

#include "foundation/ContainersFwd.h"
#include "object/Handle.h"
#include "object/PropertySet.h"

class String;

// The named set: the cache's object when its record holds one (loaded on demand when it can be), else a
// new empty set given `newSetFlags`, attached to the record (made and registered when the name has
// none). Either way the record is non-purgeable from then on, so the set lives until it is released.
// Twice with one name gives the same set.
//
// Empty without an object cache, for an empty name, for a name the cache holds as a resource of another
// type, and when no set can be had; a console line says which, except for the empty name.
Handle<PropertySet> GetOrCreatePropertySet(const String& name,
                                           uint32_t newSetFlags = PropertySet::ePropFlag_RunTime);
// The set's entry becomes purgeable and counts as unused since long ago, so the next unload pass may
// drop it.
void ReleasePropertySet(const Handle<PropertySet>& handle);
// Appends a handle to every set of the cache that is in memory and marked run-time
// (PropertySet::ePropFlag_RunTime), bucket by bucket in name order; nothing is loaded. The handles are
// taken before the caller acts on any set, so that what it does cannot disturb the cache's walk.
void CollectRuntimePropertySets(DCArray<Handle<PropertySet>>& out);
