// Runtime property sets: sets made in memory under a name and kept by the object cache like loaded
// resources, so that save games store them (game-logic state, dialog state, rule states, scenes).
#pragma once
#include "object/Handle.h"

class PropertySet;
class String;

// The named set: the cache's object when its record holds one (loaded on demand when it can be), else a
// new empty set with PropertySet::ePropFlag_RunTime attached to the record (made and registered when the
// name has none). The record is non-purgeable from then on, so the set lives until it is removed. Twice
// with one name gives the same set.
//
// Empty (with a console line for the second) without an object cache, for an empty name, and for a name
// the cache holds as a resource of another type.
Handle<PropertySet> GetOrCreatePropertySet(const String& name);
