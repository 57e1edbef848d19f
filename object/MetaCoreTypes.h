// Small described types of the object model: the Flags word, tool properties and the enumeration base.
#pragma once
#include <cstdint>

#include "object/MetaClassGetter.h"

class MetaStream;

// A 32-bit flag word stored without a block of its own.
struct Flags {
    uint32_t mFlags = 0;
};

// Whether authoring properties follow in a stream. Streams are always written without them; a reader
// passes over the property set that an authoring tool left behind.
struct ToolProps {
    bool mbHasProps = false;
};

// The empty base of enumeration holders: an enumeration is one 32-bit value "mVal" with this base at
// the same position. Its description is marked not serialised, so the base never reaches a stream.
struct EnumBase {};

// Flags: flag 0x2, the member "mFlags" (int), operations 6 (only from an int) and 4 (does nothing).
template <> MetaClassDescription* GetMetaClassDescription<Flags>();
// ToolProps: flags 0x400002, the member "mbHasProps" (bool), operation 20 below.
template <> MetaClassDescription* GetMetaClassDescription<ToolProps>();
// EnumBase: flags 0x21 (never serialised), no members.
template <> MetaClassDescription* GetMetaClassDescription<EnumBase>();
