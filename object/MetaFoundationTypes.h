// Type descriptions of the foundation's colour, polar, unique-id and date-stamp types.
#pragma once
#include "object/MetaIntrinsics.h"

struct Color;
struct Polar;
struct DateStamp;
namespace UID {
class Generator;
class Owner;
} // namespace UID

// One getter per type, built on first call: members in serialisation order and the types' operations.
MetaClassDescription* GetMetaClassDescription_Color();
MetaClassDescription* GetMetaClassDescription_Polar();
MetaClassDescription* GetMetaClassDescription_UIDGenerator();
MetaClassDescription* GetMetaClassDescription_UIDOwner();
MetaClassDescription* GetMetaClassDescription_DateStamp();

template <> inline MetaClassDescription* GetMetaClassDescription<Color>() {
    return GetMetaClassDescription_Color();
}
template <> inline MetaClassDescription* GetMetaClassDescription<Polar>() {
    return GetMetaClassDescription_Polar();
}
template <> inline MetaClassDescription* GetMetaClassDescription<UID::Generator>() {
    return GetMetaClassDescription_UIDGenerator();
}
template <> inline MetaClassDescription* GetMetaClassDescription<UID::Owner>() {
    return GetMetaClassDescription_UIDOwner();
}
template <> inline MetaClassDescription* GetMetaClassDescription<DateStamp>() {
    return GetMetaClassDescription_DateStamp();
}
