// Type descriptions of the foundation's vectors, quaternion, colour, polar, range, rectangle, unique-id
// and date-stamp types, and of the console's line record.
#pragma once
#include "foundation/TextBuffer.h"
#include "object/MetaClassGetter.h"

struct Vector2;
struct Vector3;
struct BoundingBox;
struct Sphere;
struct Quaternion;
struct Transform;
struct Color;
struct Polar;
template <class T> struct TRange;
struct Rect;
struct DateStamp;
namespace UID {
class Generator;
class Owner;
} // namespace UID

// Members in serialisation order ("x", "y", "z", "w"; "r", "g", "b", "a"; ...) and the types' operations.
template <> MetaClassDescription* GetMetaClassDescription<Vector2>();
template <> MetaClassDescription* GetMetaClassDescription<Vector3>();
// BoundingBox: "mMin", "mMax", written without a size block; Sphere: "mCenter", "mRadius".
template <> MetaClassDescription* GetMetaClassDescription<BoundingBox>();
template <> MetaClassDescription* GetMetaClassDescription<Sphere>();
template <> MetaClassDescription* GetMetaClassDescription<Quaternion>();
// Transform: "mRot", "mTrans", in a block of its own; its text operations succeed without a text form.
template <> MetaClassDescription* GetMetaClassDescription<Transform>();
template <> MetaClassDescription* GetMetaClassDescription<Color>();
template <> MetaClassDescription* GetMetaClassDescription<Polar>();
// TRange<float>: flags 0x6, the members "min" and "max"; a plain value made as (0, 0).
template <> MetaClassDescription* GetMetaClassDescription<TRange<float>>();
// TRange<unsigned long>: "min" and "max", 32-bit unsigned, without blocks.
template <> MetaClassDescription* GetMetaClassDescription<TRange<uint32_t>>();
// Rect lists its members "left", "right", "top", "bottom" (32-bit longs) and serialises them in that
// order, without blocks, though it stores them left, top, right, bottom.
template <> MetaClassDescription* GetMetaClassDescription<Rect>();
template <> MetaClassDescription* GetMetaClassDescription<UID::Generator>();
template <> MetaClassDescription* GetMetaClassDescription<UID::Owner>();
template <> MetaClassDescription* GetMetaClassDescription<DateStamp>();
// TextBuffer::Line: the header of a console line as listeners get it; the member "mLength". Made on the
// engine heap zeroed, and copied header only (its text stays with the line it describes).
template <> MetaClassDescription* GetMetaClassDescription<TextBuffer::Line>();
