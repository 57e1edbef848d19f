// The operations every enumeration holder shares: conversion from an int, and its value names as text.
#pragma once
#include "object/MetaClassTable.h"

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
