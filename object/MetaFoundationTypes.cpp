// Type descriptions of the foundation's vectors, quaternion, colour, polar, range, rectangle, unique-id
// and date-stamp types, and of the console's line record.
#include "object/MetaFoundationTypes.h"

#include "foundation/BoundingBox.h"
#include "foundation/Color.h"
#include "foundation/DateStamp.h"
#include "foundation/GlobalHeap.h"
#include "foundation/Polar.h"
#include "foundation/Quaternion.h"
#include "foundation/TRange.h"
#include "foundation/Transform.h"
#include "foundation/Rect.h"
#include "foundation/Sphere.h"
#include "foundation/String.h"
#include "foundation/UID.h"
#include "foundation/Vector.h"
#include "object/MetaClassTable.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaOperationData.h"
#include "object/MetaStream.h"

namespace {

using Desc = MetaClassDescription;
using Member = MetaMemberDescription;

// Two separate bits, 2 for no size block and 4 for a plain value, which together make 6.
// BoundingBox and Rect set just the first, while Sphere, Transform and Polar set neither.
constexpr uint32_t kPlainFloatRecord = eMetaFlag_NoBlock | eMetaFlag_PlainValue; // 6

// The vectors are written as their floats in order, without the class table entry of a member walk.
template <int N> int SerializeFloats(void* obj, Desc*, Member*, void* ud) {
    auto* s = static_cast<MetaStream*>(ud);
    // The object is read as a bare float array, so T must begin with N adjacent floats in stream
    // order. The direction is not tested here; the same call stands for reading and writing.
    s->SerializeFloats(static_cast<float*>(obj), N);
    // The answer comes from the stream's error state, so an error the stream already carried into
    // this call also makes the operation fail.
    return s->HasError() ? eMetaOp_Fail : eMetaOp_Succeed;
}

// The value types' own equality and comma-separated text forms.
template <class T> int EquivalentValue(void* obj, Desc*, Member*, void* ud) {
    auto* e = static_cast<MetaEquivalence*>(ud);
    // A missing other object counts as unequal, and the short circuit keeps it from being
    // dereferenced. The verdict goes into mbEqual; the returned success says that the comparison
    // was made, not that the values match. The other object must really be a T, since its type is
    // not tested.
    e->mbEqual = e->mpOther && static_cast<const T*>(obj)->IsEquivalent(*static_cast<const T*>(e->mpOther));
    return eMetaOp_Succeed;
}

template <class T> int ValueToString(void* obj, Desc*, Member*, void* ud) {
    *static_cast<String*>(ud) = static_cast<const T*>(obj)->ToString();
    return eMetaOp_Succeed;
}

// The whole object is replaced by what T::FromString makes of the text; nothing of the old value
// is merged in.
template <class T> int ValueFromString(void* obj, Desc*, Member*, void* ud) {
    *static_cast<T*>(obj) = T::FromString(static_cast<const String*>(ud)->View());
    return eMetaOp_Succeed;
}

// The text forms and equality that Color and Polar register.
template <class T> struct TextValueOperations {
    // A type's table finds this list through inheritance. A table that declares its own
    // kOperations hides it completely, so one that needs a further operation must repeat these
    // three entries, as Vector3 and Quaternion do.
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_ToString, ValueToString<T>},
        {eMetaOp_FromString, ValueFromString<T>},
        {eMetaOp_Equivalence, EquivalentValue<T>},
    };
};

// Blends of the vector types (interpolation): a straight line for positions, the shorter arc for rotations.
int InterpolateVector3(void* obj, Desc*, Member*, void* ud) {
    const auto* d = static_cast<const MetaInterpolate*>(ud);
    Vector3& a = *static_cast<Vector3*>(obj);
    // The object is both the start point and the result. With x = 2, the other x = 10 and a factor
    // of 0.25 it becomes 2 + 8 * 0.25 = 4. The factor is not clamped, so 1.5 runs past the end to
    // 14. The caller must supply mpOther.
    a = a + (*static_cast<const Vector3*>(d->mpOther) - a) * d->mFactor;
    return eMetaOp_Succeed;
}

int InterpolateQuaternion(void* obj, Desc*, Member*, void* ud) {
    const auto* d = static_cast<const MetaInterpolate*>(ud);
    Quaternion& a = *static_cast<Quaternion*>(obj);
    Quaternion out;
    // The blend goes into a local first, so that Slerp never writes into the quaternion it is
    // still reading; the object changes once the result is complete.
    a.Slerp(*static_cast<const Quaternion*>(d->mpOther), d->mFactor, out);
    a = out;
    return eMetaOp_Succeed;
}

// A transform blends its rotation along the shorter arc and its translation along a straight line.
int InterpolateTransform(void* obj, Desc*, Member*, void* ud) {
    const auto* d = static_cast<const MetaInterpolate*>(ud);
    Transform& a = *static_cast<Transform*>(obj);
    const Transform& b = *static_cast<const Transform*>(d->mpOther);
    Quaternion rot;
    // One factor drives both parts, and neither blend reads the other's result. As with a lone
    // quaternion, the rotation passes through a local before it is stored.
    a.mRot.Slerp(b.mRot, d->mFactor, rot);
    a.mRot = rot;
    a.mTrans = a.mTrans + (b.mTrans - a.mTrans) * d->mFactor;
    return eMetaOp_Succeed;
}

} // namespace

template <> struct MetaTypeTable<Vector2> {
    static constexpr const char* kName = "class Vector2";
    static constexpr uint32_t kFlags = kPlainFloatRecord;
    // Equality is the one operation registered here. Serialising has no callback of its own as it
    // has in Vector3, so the two members below describe what is stored.
    static constexpr MetaOperationEntry kOperations[] = {{eMetaOp_Equivalence, EquivalentValue<Vector2>}};
    static constexpr MetaMemberEntry kMembers[] = {MetaMember<&Vector2::x>("x"),
                                                   MetaMember<&Vector2::y>("y")};
};

template <> struct MetaTypeTable<Vector3> {
    static constexpr const char* kName = "class Vector3";
    static constexpr uint32_t kFlags = kPlainFloatRecord;
    // The 3 in SerializeFloats must agree with the member list below. That callback does not
    // consult the list, so a fourth member would show up in reflection yet stay out of the stream
    // until the count is raised too.
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_Serialize, SerializeFloats<3>},        {eMetaOp_ToString, ValueToString<Vector3>},
        {eMetaOp_FromString, ValueFromString<Vector3>}, {eMetaOp_Equivalence, EquivalentValue<Vector3>},
        {eMetaOp_Interpolate, InterpolateVector3},
    };
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&Vector3::x>("x"),
        MetaMember<&Vector3::y>("y"),
        MetaMember<&Vector3::z>("z"),
    };
};

// Six bare floats wherever a box is a member: no size block around them. A new box is all zero.
template <> struct MetaTypeTable<BoundingBox> {
    static constexpr const char* kName = "class BoundingBox";
    static constexpr uint32_t kFlags = eMetaFlag_NoBlock;
    static constexpr const MetaObjectFunctionTable* kFunctions =
        &MetaPlainValueFunctions<BoundingBox>::kTable;
    // The list order is the stream order: the three floats of mMin, then the three of mMax, 6 * 4
    // = 24 bytes in all.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&BoundingBox::mMin>("mMin"),
        MetaMember<&BoundingBox::mMax>("mMax"),
    };
};

// A member sphere sits in a size block: its centre's three floats, then the radius. A new one is all zero.
template <> struct MetaTypeTable<Sphere> {
    static constexpr const char* kName = "class Sphere";
    static constexpr const MetaObjectFunctionTable* kFunctions = &MetaPlainValueFunctions<Sphere>::kTable;
    // No flags are given, which is why a member sphere gets its size block. The centre inside it
    // is a Vector3, whose own flags keep a second block from being nested there.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&Sphere::mCenter>("mCenter"),
        MetaMember<&Sphere::mRadius>("mRadius"),
    };
};

// A member transform sits in a size block: the rotation's four floats, then the translation's three. A
// new one is the identity.
template <> struct MetaTypeTable<Transform> {
    static constexpr const char* kName = "class Transform";
    // The same function template gives zeros for BoundingBox and Sphere but the identity here, so
    // the start value comes from the type and not from the table.
    static constexpr const MetaObjectFunctionTable* kFunctions = &MetaPlainValueFunctions<Transform>::kTable;
    static constexpr MetaOperationEntry kOperations[] = {
        // No text form: both text operations succeed and leave object and text alone.
        {eMetaOp_ToString, MetaOperationAnswerDone},
        {eMetaOp_FromString, MetaOperationAnswerDone},
        {eMetaOp_Interpolate, InterpolateTransform},
    };
    // The rotation must stay ahead of the translation, since the list order is the order in the
    // block: 4 + 3 floats, or 28 bytes of data.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&Transform::mRot>("mRot"),
        MetaMember<&Transform::mTrans>("mTrans"),
    };
};

template <> struct MetaTypeTable<Quaternion> {
    static constexpr const char* kName = "class Quaternion";
    static constexpr uint32_t kFlags = kPlainFloatRecord;
    // SerializeFloats<4> writes the object's floats as they lie in memory, so the layout x, y, z,
    // w must hold in the class itself; reordering the member list alone would not change the
    // stream.
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_Serialize, SerializeFloats<4>},           {eMetaOp_ToString, ValueToString<Quaternion>},
        {eMetaOp_FromString, ValueFromString<Quaternion>}, {eMetaOp_Equivalence, EquivalentValue<Quaternion>},
        {eMetaOp_Interpolate, InterpolateQuaternion},
    };
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&Quaternion::x>("x"),
        MetaMember<&Quaternion::y>("y"),
        MetaMember<&Quaternion::z>("z"),
        MetaMember<&Quaternion::w>("w"),
    };
};

template <> struct MetaTypeTable<Color> : TextValueOperations<Color> {
    static constexpr const char* kName = "class Color";
    static constexpr uint32_t kFlags = kPlainFloatRecord;
    // Without a Serialize callback, the order of this list decides the order of the channels: red,
    // green, blue, then alpha.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&Color::r>("r"),
        MetaMember<&Color::g>("g"),
        MetaMember<&Color::b>("b"),
        MetaMember<&Color::a>("a"),
    };
};

template <> struct MetaTypeTable<Polar> : TextValueOperations<Polar> {
    static constexpr const char* kName = "class Polar";
    // Polar shares its text forms and equality with Color but declares no flags, so it is marked
    // neither as free of a size block nor as a plain value.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&Polar::mR>("mR"),
        MetaMember<&Polar::mTheta>("mTheta"),
        MetaMember<&Polar::mPhi>("mPhi"),
    };
};

// Two bare floats, made as (0, 0) and copied as bytes.
template <> struct MetaTypeTable<TRange<float>> {
    static constexpr const char* kName = "class TRange<float>";
    static constexpr uint32_t kFlags = kPlainFloatRecord;
    static constexpr const MetaObjectFunctionTable* kFunctions =
        &MetaPlainValueFunctions<TRange<float>>::kTable;
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&TRange<float>::min>("min"),
        MetaMember<&TRange<float>::max>("max"),
    };
};

// Id ranges: the engine's 32-bit unsigned long at both ends.
template <> struct MetaTypeTable<TRange<uint32_t>> {
    // The name says unsigned long although the C++ type is uint32_t. It is a fixed text, so it
    // stays the same on platforms where long has 64 bits.
    static constexpr const char* kName = "class TRange<unsigned long>";
    static constexpr uint32_t kFlags = eMetaFlag_NoBlock | eMetaFlag_PlainValue;
    // The second template argument describes each end as ULong32 instead of as the uint32_t it is
    // declared with, which keeps the member types in step with the type's name.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&TRange<uint32_t>::min, ULong32>("min"),
        MetaMember<&TRange<uint32_t>::max, ULong32>("max"),
    };
};

namespace {

// A console line record standing alone: its header, zeroed, from the engine heap.
void* NewLineRecord() {
    // The size covers the header alone, so a record made here has no room for text behind it.
    void* const record = GlobalHeap::Alloc(sizeof(TextBuffer::Line), TextBuffer::kRecordAlignment);
    // When the heap gives no memory, construction is skipped and the caller receives null;
    // building a record at a null address would be undefined.
    if (record)
        new (record) TextBuffer::Line{};
    return record;
}
// Pairs with NewLineRecord: the memory goes back to the heap it came from, and no destructor runs
// first. Storage that was filled by ConstructLineRecord belongs to its owner and must not come
// here.
void DeleteLineRecord(void* record) {
    GlobalHeap::Free(record);
}
void ConstructLineRecord(void* storage) {
    new (storage) TextBuffer::Line{};
}
// The storage is taken as raw memory: whatever it held is overwritten without being ended first.
// It must be large enough and aligned for a Line.
void CopyLineRecord(void* storage, const void* source) {
    new (storage) TextBuffer::Line(*static_cast<const TextBuffer::Line*>(source));
}
// Ending a record takes no work, and the storage stays with its owner. A member that owned
// something would need its clean-up both here and in DeleteLineRecord, which does not call this
// function.
void DestroyLineRecord(void*) {}

// The entries are matched by position: make, delete, construct, copy, end. Delete, construct and
// end have the same signature, so swapping them would still compile.
constexpr MetaObjectFunctionTable kLineRecordFunctions = {
    &NewLineRecord, &DeleteLineRecord, &ConstructLineRecord, &CopyLineRecord, &DestroyLineRecord, nullptr};

} // namespace

template <> struct MetaTypeTable<TextBuffer::Line> {
    static constexpr const char* kName = "class TextBuffer::Line";
    static constexpr const MetaObjectFunctionTable* kFunctions = &kLineRecordFunctions;
    static constexpr MetaMemberEntry kMembers[] = {MetaMember<&TextBuffer::Line::mLength>("mLength")};
};

// The window position preference is a Rect: its files carry left, right, top, bottom.
template <> struct MetaTypeTable<Rect> {
    static constexpr const char* kName = "struct Rect";
    static constexpr uint32_t kFlags = eMetaFlag_NoBlock;
    // A rectangle with left 10, top 20, right 110 and bottom 70 is therefore written as 10, 110,
    // 20, 70. Sorting this list into storage order would make existing files load with right and
    // top exchanged.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&Rect::left, Long32>("left"),
        MetaMember<&Rect::right, Long32>("right"),
        MetaMember<&Rect::top, Long32>("top"),
        MetaMember<&Rect::bottom, Long32>("bottom"),
    };
};

// The counter travels with the container that embeds the generator: serialised and copied with it.
template <> struct MetaTypeTable<UID::Generator> {
    static constexpr const char* kName = "class UID::Generator";
    // With the counter as a described member, a loaded generator carries on from the number it was
    // saved with instead of from its start value.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&UID::Generator::miNextUniqueID>("miNextUniqueID"),
    };
};

template <> struct MetaTypeTable<UID::Owner> {
    static constexpr const char* kName = "class UID::Owner";
    static constexpr MetaMemberEntry kMembers[] = {MetaMember<&UID::Owner::miUniqueID>("miUniqueID")};
};

template <> struct MetaTypeTable<DateStamp> {
    static constexpr const char* kName = "class DateStamp";
    // Nine fields in the order of the C library's struct tm, from seconds to the daylight-saving
    // mark. The list order is the stream order, so a new field in the middle would shift all that
    // follow it.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&DateStamp::mSec>("mSec"),     MetaMember<&DateStamp::mMin>("mMin"),
        MetaMember<&DateStamp::mHour>("mHour"),   MetaMember<&DateStamp::mMday>("mMday"),
        MetaMember<&DateStamp::mMon>("mMon"),     MetaMember<&DateStamp::mYear>("mYear"),
        MetaMember<&DateStamp::mWday>("mWday"),   MetaMember<&DateStamp::mYday>("mYday"),
        MetaMember<&DateStamp::mIsdst>("mIsdst"),
    };
};

// The getters stand below the tables because MetaClassDescriptionFromTable uses MetaTypeTable<T>,
// and a specialisation must be declared before its first use.
template <> MetaClassDescription* GetMetaClassDescription<Vector2>() {
    return MetaClassDescriptionFromTable<Vector2>();
}
template <> MetaClassDescription* GetMetaClassDescription<Vector3>() {
    return MetaClassDescriptionFromTable<Vector3>();
}
template <> MetaClassDescription* GetMetaClassDescription<BoundingBox>() {
    return MetaClassDescriptionFromTable<BoundingBox>();
}
template <> MetaClassDescription* GetMetaClassDescription<Sphere>() {
    return MetaClassDescriptionFromTable<Sphere>();
}
template <> MetaClassDescription* GetMetaClassDescription<Transform>() {
    return MetaClassDescriptionFromTable<Transform>();
}
template <> MetaClassDescription* GetMetaClassDescription<Quaternion>() {
    return MetaClassDescriptionFromTable<Quaternion>();
}
template <> MetaClassDescription* GetMetaClassDescription<Color>() {
    return MetaClassDescriptionFromTable<Color>();
}
template <> MetaClassDescription* GetMetaClassDescription<Polar>() {
    return MetaClassDescriptionFromTable<Polar>();
}
template <> MetaClassDescription* GetMetaClassDescription<TRange<float>>() {
    return MetaClassDescriptionFromTable<TRange<float>>();
}
template <> MetaClassDescription* GetMetaClassDescription<TRange<uint32_t>>() {
    return MetaClassDescriptionFromTable<TRange<uint32_t>>();
}
// The functions this table points to have internal linkage, so other units reach the description
// through this getter and not through the table.
template <> MetaClassDescription* GetMetaClassDescription<TextBuffer::Line>() {
    return MetaClassDescriptionFromTable<TextBuffer::Line>();
}
template <> MetaClassDescription* GetMetaClassDescription<Rect>() {
    return MetaClassDescriptionFromTable<Rect>();
}
template <> MetaClassDescription* GetMetaClassDescription<UID::Generator>() {
    return MetaClassDescriptionFromTable<UID::Generator>();
}
template <> MetaClassDescription* GetMetaClassDescription<UID::Owner>() {
    return MetaClassDescriptionFromTable<UID::Owner>();
}
// A further type needs three things: its table above, a getter here, and the getter's declaration
// in the header, so that other units use this definition instead of the general template.
template <> MetaClassDescription* GetMetaClassDescription<DateStamp>() {
    return MetaClassDescriptionFromTable<DateStamp>();
}
