// The String's serialise operation, and reading a run of Strings (an array's elements) with it.
#pragma once
#include <cstdint>

#include "foundation/DCArray.h"

class MetaClassDescription;
class MetaMemberDescription;
class MetaStream;
class String;

// Operation 20 of String: the u32 length and the bytes, the text ending at its first zero byte.
int SerializeStringOperation(void* obj, MetaClassDescription* type, MetaMemberDescription* member,
                             void* stream);

// Reading `count` Strings onto the end of `array`, each as `type`'s operation reads it (or the default
// operation), stopping after the first that fails the stream; false when one failed. With String's own
// operation, texts in memory are read in stretches with the cursor held here and stored back once. The
// array first reserves room for `spare` more than its capacity, or for every text the bytes in memory
// hold whole when that is more.
bool ReadStringRun(MetaStream& s, DCArray<String>& array, uint32_t count, MetaClassDescription* type,
                   int spare);
