// Type descriptions of the intrinsic value types, String and Symbol.
#pragma once
#include <cstdint>

#include "object/MetaClassGetter.h"

class String;
class Symbol;

// The engine's long and unsigned long are 32-bit, like int and unsigned int, yet are types of their
// own in descriptions and streams ("long", "unsignedlong"). Values are stored as int32_t and uint32_t;
// these types name the descriptions, for members (MetaMember<&T::mFlags, ULong32>) and lookups.
enum class Long32 : int32_t {};
enum class ULong32 : uint32_t {};

// The scalars: flags 6, natural sizes, zero-filled construction and byte copies. Their operations are
// registered at start-up (MetaOperationData.h).
template <> MetaClassDescription* GetMetaClassDescription<bool>();
template <> MetaClassDescription* GetMetaClassDescription<char>();
template <> MetaClassDescription* GetMetaClassDescription<uint8_t>();
template <> MetaClassDescription* GetMetaClassDescription<int16_t>();
template <> MetaClassDescription* GetMetaClassDescription<uint16_t>();
template <> MetaClassDescription* GetMetaClassDescription<int32_t>();
template <> MetaClassDescription* GetMetaClassDescription<uint32_t>();
template <> MetaClassDescription* GetMetaClassDescription<Long32>();
template <> MetaClassDescription* GetMetaClassDescription<ULong32>();
template <> MetaClassDescription* GetMetaClassDescription<uint64_t>();
template <> MetaClassDescription* GetMetaClassDescription<float>();
template <> MetaClassDescription* GetMetaClassDescription<double>();
// String: flag 4, serialised inside a block.
template <> MetaClassDescription* GetMetaClassDescription<String>();
// Symbol: the member "mCrc64" and its own serialise, equivalence, conversion and text operations.
template <> MetaClassDescription* GetMetaClassDescription<Symbol>();
