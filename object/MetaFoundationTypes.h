// Type descriptions of the foundation's vectors, quaternion, colour, polar, rectangle, unique-id and
// date-stamp types.
#pragma once
#include "object/MetaClassGetter.h"

struct Vector2;
struct Vector3;
struct Quaternion;
struct Color;
struct Polar;
struct Rect;
struct DateStamp;
namespace UID {
class Generator;
class Owner;
} // namespace UID

// Members in serialisation order ("x", "y", "z", "w"; "r", "g", "b", "a"; ...) and the types' operations.
template <> MetaClassDescription* GetMetaClassDescription<Vector2>();
template <> MetaClassDescription* GetMetaClassDescription<Vector3>();
template <> MetaClassDescription* GetMetaClassDescription<Quaternion>();
template <> MetaClassDescription* GetMetaClassDescription<Color>();
template <> MetaClassDescription* GetMetaClassDescription<Polar>();
// Rect lists its members "left", "right", "top", "bottom" (32-bit longs) and serialises them in that
// order, without blocks, though it stores them left, top, right, bottom.
template <> MetaClassDescription* GetMetaClassDescription<Rect>();
template <> MetaClassDescription* GetMetaClassDescription<UID::Generator>();
template <> MetaClassDescription* GetMetaClassDescription<UID::Owner>();
template <> MetaClassDescription* GetMetaClassDescription<DateStamp>();
