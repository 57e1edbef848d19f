// Type descriptions of the intrinsic value types, String, Symbol, DebugString, Flags, ToolProps,
// EnumBase and the vector types.
#pragma once
#include <cstdint>

class MetaClassDescription;
class String;
class Symbol;
class DebugString;
struct Flags;
struct ToolProps;
struct EnumBase;
struct Vector2;
struct Vector3;
struct Quaternion;

// One getter per type (built on first call). "long" and "unsigned long" keep 32 bits and have their own
// descriptions, so they are reached by name rather than through the template.
MetaClassDescription* GetMetaClassDescription_bool();
MetaClassDescription* GetMetaClassDescription_char();
MetaClassDescription* GetMetaClassDescription_unsignedchar();
MetaClassDescription* GetMetaClassDescription_short();
MetaClassDescription* GetMetaClassDescription_unsignedshort();
MetaClassDescription* GetMetaClassDescription_int();
MetaClassDescription* GetMetaClassDescription_unsignedint();
MetaClassDescription* GetMetaClassDescription_long();
MetaClassDescription* GetMetaClassDescription_unsignedlong();
MetaClassDescription* GetMetaClassDescription_unsigned__int64();
MetaClassDescription* GetMetaClassDescription_float();
MetaClassDescription* GetMetaClassDescription_double();
MetaClassDescription* GetMetaClassDescription_String();
MetaClassDescription* GetMetaClassDescription_Symbol();
MetaClassDescription* GetMetaClassDescription_DebugString();
MetaClassDescription* GetMetaClassDescription_Flags();
MetaClassDescription* GetMetaClassDescription_ToolProps();
MetaClassDescription* GetMetaClassDescription_EnumBase();
MetaClassDescription* GetMetaClassDescription_Vector2();
MetaClassDescription* GetMetaClassDescription_Vector3();
MetaClassDescription* GetMetaClassDescription_Quaternion();

// The getter family by C++ type, for builders' member records.
template <class T> MetaClassDescription* GetMetaClassDescription();

template <> inline MetaClassDescription* GetMetaClassDescription<bool>() {
    return GetMetaClassDescription_bool();
}
template <> inline MetaClassDescription* GetMetaClassDescription<char>() {
    return GetMetaClassDescription_char();
}
template <> inline MetaClassDescription* GetMetaClassDescription<uint8_t>() {
    return GetMetaClassDescription_unsignedchar();
}
template <> inline MetaClassDescription* GetMetaClassDescription<int16_t>() {
    return GetMetaClassDescription_short();
}
template <> inline MetaClassDescription* GetMetaClassDescription<uint16_t>() {
    return GetMetaClassDescription_unsignedshort();
}
template <> inline MetaClassDescription* GetMetaClassDescription<int32_t>() {
    return GetMetaClassDescription_int();
}
template <> inline MetaClassDescription* GetMetaClassDescription<uint32_t>() {
    return GetMetaClassDescription_unsignedint();
}
template <> inline MetaClassDescription* GetMetaClassDescription<uint64_t>() {
    return GetMetaClassDescription_unsigned__int64();
}
template <> inline MetaClassDescription* GetMetaClassDescription<float>() {
    return GetMetaClassDescription_float();
}
template <> inline MetaClassDescription* GetMetaClassDescription<double>() {
    return GetMetaClassDescription_double();
}
template <> inline MetaClassDescription* GetMetaClassDescription<String>() {
    return GetMetaClassDescription_String();
}
template <> inline MetaClassDescription* GetMetaClassDescription<Symbol>() {
    return GetMetaClassDescription_Symbol();
}
template <> inline MetaClassDescription* GetMetaClassDescription<DebugString>() {
    return GetMetaClassDescription_DebugString();
}
template <> inline MetaClassDescription* GetMetaClassDescription<Flags>() {
    return GetMetaClassDescription_Flags();
}
template <> inline MetaClassDescription* GetMetaClassDescription<ToolProps>() {
    return GetMetaClassDescription_ToolProps();
}
template <> inline MetaClassDescription* GetMetaClassDescription<EnumBase>() {
    return GetMetaClassDescription_EnumBase();
}
template <> inline MetaClassDescription* GetMetaClassDescription<Vector2>() {
    return GetMetaClassDescription_Vector2();
}
template <> inline MetaClassDescription* GetMetaClassDescription<Vector3>() {
    return GetMetaClassDescription_Vector3();
}
template <> inline MetaClassDescription* GetMetaClassDescription<Quaternion>() {
    return GetMetaClassDescription_Quaternion();
}
