// Type description and operations of DebugString, the text slot that serialised Symbols carry.
#pragma once
#include "object/MetaClassGetter.h"

class DebugString;

// Object functions on the global heap and operations 20 (serialise: written empty, a carried text
// skipped on reading), 6 (from a String), 15 (the text into the running checksum) and 10 and 23 (copy of
// the text).
template <> MetaClassDescription* GetMetaClassDescription<DebugString>();
