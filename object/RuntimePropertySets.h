// Property sets made at run time under a name of their own in the object cache (an agent's agent set,
// its runtime set, the dialogs' and rules' run-time state), and their release to the cache's unload pass.
#pragma once
#include <cstdint>

#include "object/Handle.h"
#include "object/PropertySet.h"

class String;

// The set the cache holds under the name, or a new empty one (given `newSetFlags`) registered there.
// Either way its entry is non-purgeable from now on. Empty, with a console line, without a cache, when
// the name is taken by another type or when no set can be had.
Handle<PropertySet> GetOrCreatePropertySet(const String& name,
                                           uint32_t newSetFlags = PropertySet::ePropFlag_RunTime);
// The set's entry becomes purgeable and counts as unused since long ago, so the next unload pass may
// drop it.
void ReleasePropertySet(const Handle<PropertySet>& handle);
