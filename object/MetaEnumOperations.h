// The operations every enumeration holder shares: conversion from an int, and its value names as text.
#pragma once
#include "object/MetaClassTable.h"
#include "object/MetaCoreTypes.h"
#include "object/MetaIntrinsics.h"

// An enumeration holder is one int "mVal" (the first member, carrying the value names) with the
// EnumBase base at the same place. One set of callbacks serves every such type:
//   6  from an int source the value is copied; any other source takes the generic conversion;
//   10 the first value whose name equals the whole text, case-sensitive, is stored; no match keeps
//      the value and fails;
//   23 the name of the first value equal to the held one; no match leaves the text and fails.
int EnumMetaOperation_ConvertFrom(void* obj, MetaClassDescription* desc, MetaMemberDescription* member,
                                  void* userData);
int EnumMetaOperation_FromString(void* obj, MetaClassDescription* desc, MetaMemberDescription* member,
                                 void* userData);
int EnumMetaOperation_ToString(void* obj, MetaClassDescription* desc, MetaMemberDescription* member,
                               void* userData);

// The three in registration order, for an enumeration's table to inherit:
//   template <> struct MetaTypeTable<BlendMode> : MetaEnumOperations { ... };
struct MetaEnumOperations {
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_ConvertFrom, EnumMetaOperation_ConvertFrom},
        {eMetaOp_FromString, EnumMetaOperation_FromString},
        {eMetaOp_ToString, EnumMetaOperation_ToString},
    };
};

namespace meta_enum {
// The value and the base both lie at the start of the holder.
constexpr uint32_t AtStart() {
    return 0;
}
} // namespace meta_enum

// A whole enumeration wrapper (a struct or enum of one int) as one table: flags 0x8008, the members
// "mVal" (int, flag 0x40, carrying kValues) and "Baseclass_EnumBase" (flag 0x10, never stored, so a
// holder is stored as its 32-bit value alone), the three operations above and the object functions of
// enumeration holders. The owner's table adds the name:
//   constexpr MetaValueEntry kPlatforms[] = {{"ePlatform_None", 0}, ...};
//   template <> struct MetaTypeTable<EnumPlatformType> : MetaEnumWrapperTable<EnumPlatformType, kPlatforms> {
//       static constexpr const char* kName = "EnumPlatformType";
//   };
// The value names are linked at the head, so lookups walk them from the last declared to the first.
template <class T, const auto& kValues> struct MetaEnumWrapperTable : MetaEnumOperations {
    static_assert(sizeof(T) == sizeof(int32_t), "an enumeration holder is one int, at its start");
    static constexpr uint32_t kFlags = eMetaFlag_EnumWrapper | eMetaFlag_EnumKind;
    static constexpr const MetaObjectFunctionTable* kFunctions = &kMetaEnumHolderFunctions;
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMemberEntry{"mVal", &meta_enum::AtStart, 0, &GetMetaClassDescription<int32_t>, nullptr, 0,
                        &meta_table::kHost<T>}
            .EnumValues(kValues),
        MetaMemberEntry{"Baseclass_EnumBase", &meta_enum::AtStart, eMemberFlag_BaseClass,
                        &GetMetaClassDescription<EnumBase>, nullptr, 0, &meta_table::kHost<T>},
    };
};
