// The shared operations of enumeration holders: conversion from an int and the value names as text.
#include "object/MetaEnumOperations.h"

#include <cstring>

#include "foundation/String.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaMemberDescription.h"
#include "object/MetaOperationData.h"

namespace {

// The value member ("mVal", carrying the names) and the int it describes; null when the type is not an
// enumeration holder.
const MetaMemberDescription* ValueMember(const MetaClassDescription* desc) {
    return desc ? desc->mpFirstMember : nullptr;
}

int32_t* ValueOf(void* obj, const MetaMemberDescription& member) {
    return reinterpret_cast<int32_t*>(static_cast<char*>(obj) + member.mOffset);
}

} // namespace

int EnumMetaOperation_ConvertFrom(void* obj, MetaClassDescription* desc, MetaMemberDescription* member,
                                  void* userData) {
    const auto* from = static_cast<const MetaConvertFrom*>(userData);
    const MetaMemberDescription* const value = ValueMember(desc);
    if (!obj || !from || !from->mpFromObject || !value)
        return eMetaOp_Fail;
    if (from->mpFromDesc == GetMetaClassDescription<int32_t>()) {
        std::memcpy(ValueOf(obj, *value), from->mpFromObject, sizeof(int32_t));
        return eMetaOp_Succeed;
    }
    return DefaultMetaOperation_ConvertFrom(obj, desc, member, userData);
}

int EnumMetaOperation_FromString(void* obj, MetaClassDescription* desc, MetaMemberDescription*,
                                 void* userData) {
    const auto* text = static_cast<const String*>(userData);
    const MetaMemberDescription* const value = ValueMember(desc);
    if (!obj || !text || !value)
        return eMetaOp_Fail;
    // The whole text, bytes and length: a name is never matched by a prefix of the text.
    return value->FindEnumValue(text->View(), ValueOf(obj, *value)) ? eMetaOp_Succeed : eMetaOp_Fail;
}

int EnumMetaOperation_ToString(void* obj, MetaClassDescription* desc, MetaMemberDescription*,
                               void* userData) {
    auto* text = static_cast<String*>(userData);
    const MetaMemberDescription* const value = ValueMember(desc);
    if (!obj || !text || !value)
        return eMetaOp_Fail;
    const char* const name = value->FindEnumName(*ValueOf(obj, *value));
    if (!name)
        return eMetaOp_Fail;
    *text = name;
    return eMetaOp_Succeed;
}
