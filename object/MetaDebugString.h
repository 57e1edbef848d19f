// Type description and operations of DebugString, the text slot that serialised Symbols carry.
#pragma once
#include "object/MetaClassGetter.h"

class DebugString;
class MetaMemberDescription;

// Object functions on the global heap and operations 20 (serialise: written empty, a carried text
// skipped on reading), 6 (from a String) and 15 (the text into the running checksum).
template <> MetaClassDescription* GetMetaClassDescription<DebugString>();

// Operations 10 and 23 (copy of the text), registered with the other text operations.
int DebugStringFromString(void* obj, MetaClassDescription* desc, MetaMemberDescription* member,
                          void* userData);
int DebugStringToString(void* obj, MetaClassDescription* desc, MetaMemberDescription* member, void* userData);
