// Type descriptions and operations of the intrinsic value types and String, and their start-up
// registration.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "foundation/CRC32.h"
#include "foundation/ScalarMath.h"
#include "foundation/String.h"
#include "foundation/TextNumbers.h"
#include "object/MetaDebugString.h"
#include "object/MetaClassDescription.h"
#include "object/MetaClassTable.h"
#include "object/MetaCoreTypes.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaOperationData.h"
#include "object/MetaStream.h"
#include "object/MetaStringSerialize.h"

namespace {

using Desc = MetaClassDescription;
using Member = MetaMemberDescription;

// ---- serialise (20) ----

template <class T> int SerializeScalar(void* obj, Desc*, Member*, void* ud) {
    // The answer comes from the stream's error state after the call, so a stream that still
    // reports an earlier error makes this value fail too. The stream must not be null.
    auto* s = static_cast<MetaStream*>(ud);
    s->Serialize(*static_cast<T*>(obj));
    return s->HasError() ? eMetaOp_Fail : eMetaOp_Succeed;
}

int SerializeBool(void* obj, Desc*, Member*, void* ud) {
    auto* s = static_cast<MetaStream*>(ud);
    s->SerializeBool(*static_cast<bool*>(obj));
    return s->HasError() ? eMetaOp_Fail : eMetaOp_Succeed;
}

// ---- equivalence (9) ----

template <size_t N> int EquivalentBytes(void* obj, Desc*, Member*, void* ud) {
    // Compares representation, not value: for float, 0.0 and -0.0 are different here while two
    // NaNs with the same bits are equal. Compare<float> answers the other way in both cases.
    auto* e = static_cast<MetaEquivalence*>(ud);
    e->mbEqual = e->mpOther && std::memcmp(obj, e->mpOther, N) == 0;
    return eMetaOp_Succeed;
}

// Uses String's own comparison instead of EquivalentBytes, because equal texts need not have equal
// object bytes.
int EquivalentString(void* obj, Desc*, Member*, void* ud) {
    auto* e = static_cast<MetaEquivalence*>(ud);
    e->mbEqual = e->mpOther && *static_cast<const String*>(obj) == *static_cast<const String*>(e->mpOther);
    return eMetaOp_Succeed;
}

// ---- from text (10) ----

const char* Text(void* ud) {
    // The pointer belongs to the caller's String and holds only while that String is alive and
    // unchanged.
    return static_cast<const String*>(ud)->c_str();
}

// Only the six listed spellings, matched exactly, give true. Other text, such as "yes", " true" or
// an empty string, stores false and still succeeds, so the answer does not tell whether the text
// was a valid bool.
int BoolFromString(void* obj, Desc*, Member*, void* ud) {
    const String& t = *static_cast<const String*>(ud);
    static const char* const kTrue[] = {"true", "1", "True", "TRUE", "t", "T"};
    bool v = false;
    for (const char* k : kTrue)
        v = v || t == k;
    *static_cast<bool*>(obj) = v;
    return eMetaOp_Succeed;
}

int IntFromString(void* obj, Desc*, Member*, void* ud) {
    *static_cast<int32_t*>(obj) = TextToInt32(Text(ud));
    return eMetaOp_Succeed;
}

// The signed result is reinterpreted, so -1 is stored as 4294967295, the same bits that
// PrintSigned32 shows as -1.
int UnsignedIntFromString(void* obj, Desc*, Member*, void* ud) {
    *static_cast<uint32_t*>(obj) = uint32_t(TextToInt32(Text(ud)));
    return eMetaOp_Succeed;
}

int UnsignedLongFromString(void* obj, Desc*, Member*, void* ud) {
    // Kept to 32 bits like the platform's unsigned long: the text of a negative number gives its bits.
    *static_cast<uint32_t*>(obj) = TextToUnsigned32(Text(ud));
    return eMetaOp_Succeed;
}

// Reads decimal digits up to the first other character. Text without a leading number gives 0,
// "0x10" gives 0 as well, and a number too large for 64 bits gives the largest value.
int UInt64FromString(void* obj, Desc*, Member*, void* ud) {
    *static_cast<uint64_t*>(obj) = std::strtoull(Text(ud), nullptr, 10);
    return eMetaOp_Succeed;
}

// Parsed as double and then narrowed. "1.5abc" gives 1.5 and text without a number gives 0;
// neither is reported as failure.
int FloatFromString(void* obj, Desc*, Member*, void* ud) {
    *static_cast<float*>(obj) = float(std::atof(Text(ud)));
    return eMetaOp_Succeed;
}

int StringFromString(void* obj, Desc*, Member*, void* ud) {
    *static_cast<String*>(obj) = *static_cast<const String*>(ud);
    return eMetaOp_Succeed;
}

// ---- to text (23) ----

template <class T, class Print> int ToStringWith(void* obj, Desc*, Member*, void* ud) {
    // 64 characters hold the longest output of the printers below: the largest negative float
    // takes a sign, 39 digits, the point and 6 decimals, 47 in all, and a 64-bit integer at most
    // 20 digits.
    char buf[64];
    // Print::Value must return exactly the type that kFormat names, since a variadic call converts
    // nothing to fit the format.
    std::snprintf(buf, sizeof(buf), Print::kFormat, Print::Value(*static_cast<const T*>(obj)));
    *static_cast<String*>(ud) = buf;
    return eMetaOp_Succeed;
}

struct PrintSigned32 {
    static constexpr const char* kFormat = "%d";
    // Narrow unsigned types keep their value (255 prints as 255), but a 32-bit unsigned value is
    // shown by its signed reading: 4294967295 prints as -1.
    template <class T> static int Value(T v) { return int(int32_t(v)); }
};
struct PrintUInt64 {
    static constexpr const char* kFormat = "%llu";
    static unsigned long long Value(uint64_t v) { return v; }
};
struct PrintFloat {
    // Always six decimals: 1.5 becomes "1.500000" and 0.0000001 becomes "0.000000".
    static constexpr const char* kFormat = "%f";
    static double Value(float v) { return v; }
};

// "True" is among the spellings BoolFromString accepts and "False" is not, so both values survive
// a trip through text.
int BoolToString(void* obj, Desc*, Member*, void* ud) {
    *static_cast<String*>(ud) = *static_cast<const bool*>(obj) ? "True" : "False";
    return eMetaOp_Succeed;
}

int StringToString(void* obj, Desc*, Member*, void* ud) {
    *static_cast<String*>(ud) = *static_cast<const String*>(obj);
    return eMetaOp_Succeed;
}

// ---- interpolate (12) ----

int InterpolateInt(void* obj, Desc*, Member*, void* ud) {
    // The object is both the start value and the result, so repeated calls blend from the previous
    // result and not from the original start.
    const auto* d = static_cast<const MetaInterpolate*>(ud);
    int32_t& a = *static_cast<int32_t*>(obj);
    const int32_t b = *static_cast<const int32_t*>(d->mpOther);
    // Subtracting as unsigned avoids signed overflow and takes the difference modulo 2^32: from
    // 2147483647 to -2147483648 it is 1, not a step across the whole range.
    const int32_t diff = int32_t(uint32_t(b) - uint32_t(a)); // 32-bit signed, wrapping
    // A float carries 24 significant bits, so differences beyond 16777216 may be rounded before
    // the factor is applied.
    const float step = float(diff) * d->mFactor;
    // The unsigned addition handles negative steps too: from 100 towards 60 with factor 0.25 the
    // difference is -40, the step -10 and the result 90.
    a = int32_t(uint32_t(a) + uint32_t(TruncateToInt32(step)));
    return eMetaOp_Succeed;
}

int InterpolateUnsignedLong(void* obj, Desc*, Member*, void* ud) {
    const auto* d = static_cast<const MetaInterpolate*>(ud);
    uint32_t& a = *static_cast<uint32_t*>(obj);
    const uint32_t b = *static_cast<const uint32_t*>(d->mpOther);
    // Widened to 64 bits because the difference of two unsigned values can need 33 bits with its
    // sign. Unlike InterpolateInt it does not wrap: from 4000000000 to 0 it is -4000000000, and
    // factor 0.5 gives 2000000000.
    const int64_t diff = int64_t(b) - int64_t(a);
    // The product is taken in double, which holds every such difference exactly. A negative step
    // wraps in the 64-bit sum, and the cast to 32 bits brings the right value back.
    a = uint32_t(uint64_t(a) + uint64_t(TruncateToInt64(double(diff) * d->mFactor)));
    return eMetaOp_Succeed;
}

int InterpolateFloat(void* obj, Desc*, Member*, void* ud) {
    const auto* d = static_cast<const MetaInterpolate*>(ud);
    float& a = *static_cast<float*>(obj);
    // The factor is not clamped: from 2 to 6, 0.25 gives 3 and 1.5 gives 8.
    a = a + (*static_cast<const float*>(d->mpOther) - a) * d->mFactor;
    return eMetaOp_Succeed;
}

template <class T> int InterpolateStep(void* obj, Desc*, Member*, void* ud) {
    const auto* d = static_cast<const MetaInterpolate*>(ud);
    // For types with no value in between: below one half the object keeps its value, and from
    // exactly 0.5 on it takes the other one.
    if (d->mFactor >= 0.5f)
        *static_cast<T*>(obj) = *static_cast<const T*>(d->mpOther);
    return eMetaOp_Succeed;
}

// ---- check state (15) ----

template <size_t N> int CheckStateBytes(void* obj, Desc*, Member*, void* ud) {
    auto* c = static_cast<MetaCheckState*>(ud);
    // The running checksum goes in as the start value and comes out updated, so the result depends
    // on the order in which values are visited. Reordering members changes it.
    c->mChecksum = CRC32(c->mChecksum, obj, N);
    return eMetaOp_Succeed;
}

int CheckStateString(void* obj, Desc*, Member*, void* ud) {
    auto* c = static_cast<MetaCheckState*>(ud);
    const String& s = *static_cast<const String*>(obj);
    // Covers the characters and not the String object, whose own bytes may differ between equal
    // texts. The terminator is not included.
    c->mChecksum = CRC32(c->mChecksum, s.data(), s.size());
    return eMetaOp_Succeed;
}

// ---- comparison (41) and arithmetic (42) ----

template <class T> int Compare(void* obj, Desc*, Member*, void* ud) {
    // Neither operand is checked, so the caller must supply both, and mpOther must point to the
    // same type as the object.
    auto* c = static_cast<MetaComparison*>(ud);
    const T a = *static_cast<const T*>(obj);
    const T b = *static_cast<const T*>(c->mpOther);
    // All three flags are written, so values left from an earlier use do not matter. If either
    // operand is a NaN, all three are false.
    c->mbEqual = a == b;
    c->mbGreater = a > b;
    c->mbLess = a < b;
    return eMetaOp_Succeed;
}

// Integers wrap in their own width; the sum is taken unsigned so overflow is defined.
template <class T> int Arithmetic(void* obj, Desc*, Member*, void* ud) {
    auto* c = static_cast<MetaArithmetic*>(ud);
    // Both operands are copied before the result is written, so mpResult may point to either of
    // them for an in-place sum.
    const T a = *static_cast<const T*>(obj);
    const T b = *static_cast<const T*>(c->mpOther);
    T* r = static_cast<T*>(c->mpResult);
    // The branch must be chosen at compile time, because std::make_unsigned_t cannot be formed for
    // floating-point types.
    if constexpr (std::is_floating_point_v<T>) {
        // A mode other than 0 or 1 writes no result and still answers success; the integer branch
        // behaves the same.
        if (c->mMode == 0)
            *r = a + b;
        else if (c->mMode == 1)
            *r = a - b;
    } else {
        using U = std::make_unsigned_t<T>;
        // Types narrower than int are added as int, so the outer U cast brings the sum back to
        // their width: for uint8_t, 200 + 100 = 300 is stored as 44, and for int8_t, 100 + 100
        // becomes -56.
        if (c->mMode == 0)
            *r = T(U(U(a) + U(b)));
        else if (c->mMode == 1)
            *r = T(U(U(a) - U(b)));
    }
    return eMetaOp_Succeed;
}

// ---- convert from (6) ----

int IntConvertFrom(void* obj, Desc*, Member*, void* ud) {
    const auto* c = static_cast<const MetaConvertFrom*>(ud);
    if (!c->mpFromObject || !c->mpFromDesc)
        return eMetaOp_Fail;
    const Desc* from = c->mpFromDesc;
    // Types are told apart by the address of their description. The bits are copied unchanged, so
    // an unsigned 4294967295 arrives as -1.
    if (from == GetMetaClassDescription<uint32_t>() || from == GetMetaClassDescription<Flags>()) {
        std::memcpy(obj, c->mpFromObject, 4);
        return eMetaOp_Succeed;
    }
    // A bool is a single byte, so it is read as bool and widened; the four-byte copy above would
    // read past it.
    if (from == GetMetaClassDescription<bool>()) {
        *static_cast<int32_t*>(obj) = *static_cast<const bool*>(c->mpFromObject) ? 1 : 0;
        return eMetaOp_Succeed;
    }
    return eMetaOp_Fail;
}

// Accepts int as the only source and copies its bits, so -1 becomes 4294967295. On failure the
// destination is unchanged.
int UnsignedLongConvertFrom(void* obj, Desc*, Member*, void* ud) {
    const auto* c = static_cast<const MetaConvertFrom*>(ud);
    if (c->mpFromObject && c->mpFromDesc == GetMetaClassDescription<int32_t>()) {
        std::memcpy(obj, c->mpFromObject, 4);
        return eMetaOp_Succeed;
    }
    return eMetaOp_Fail;
}

// Registering a callback that fails is not the same as registering none: RunMetaOperation finds
// this one and so does not go on to the default conversion.
int NotConvertible(void*, Desc*, Member*, void*) {
    return eMetaOp_Fail;
}

// Scalars start at zero, are copied as bytes and have nothing to destroy; the 4-byte ones share one set.
template <class T> struct ScalarTable {
    static constexpr uint32_t kFlags = eMetaFlag_NoBlock | eMetaFlag_PlainValue; // 6
    // Float can share the zero-word set with the integers because its 0.0 is four zero bytes.
    // Types of other sizes get a set made for their own type.
    static constexpr const MetaObjectFunctionTable* kFunctions =
        sizeof(T) == 4 ? &kMetaZeroWordFunctions : &MetaPlainValueFunctions<T>::kTable;
};

// ---- records ----

struct OwnedRecord {
    // MetaOperation stores only the id, so the type is kept beside it to find the record again for
    // the same pair.
    Desc* mDesc;
    // The type's operation list points straight at this record, so it must neither move nor be
    // released while the description is in use.
    MetaOperation mRecord;
};

// A deque, because push_back leaves existing elements where they are; a vector would move them
// when it grows and break the lists linked through them. As a function-local static it is built on
// first use, so static initialisers of other units may register before this unit's own have run.
std::deque<OwnedRecord>& Records() {
    static std::deque<OwnedRecord> records;
    return records;
}

} // namespace

// A null description or function is ignored without notice.
void AddStaticMetaOperation(MetaClassDescription* desc, int32_t id, MetaOperationFn fn) {
    if (!desc || !fn)
        return;
    OwnedRecord* slot = nullptr;
    for (OwnedRecord& r : Records())
        if (r.mDesc == desc && r.mRecord.id == id)
            slot = &r;
    if (!slot) {
        Records().push_back({desc, MetaOperation{}});
        slot = &Records().back();
    }
    // A record already linked into the type's list is left as it is (first registration wins).
    for (const MetaOperation* o = desc->mpFirstOperation; o; o = o->mpNext)
        if (o->id == id)
            return;
    // Reached only when the type's list lacks the id. Filling in a record that is already linked
    // would reset mpNext and cut off the operations behind it.
    slot->mRecord.id = id;
    slot->mRecord.mpOpFn = fn;
    slot->mRecord.mpNext = nullptr;
    // The list receives the address only; the record stays owned by Records().
    desc->AddOperation(&slot->mRecord);
}

// ---- descriptions ----

// Each intrinsic type's table lists its operations, so that its description has them from its first use:
// a type whose members are serialised before the start-up registration runs must not cache member
// steps that write nothing. "long" and "unsigned long" share their representation with int and
// unsigned int.
template <> struct MetaTypeTable<bool> : ScalarTable<bool> {
    static constexpr const char* kName = "bool";
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_CheckState, CheckStateBytes<1>}, {eMetaOp_Equivalence, EquivalentBytes<1>},
        {eMetaOp_Serialize, SerializeBool},       {eMetaOp_ToString, BoolToString},
        {eMetaOp_FromString, BoolFromString},     {eMetaOp_Interpolate, InterpolateStep<bool>},
    };
};
// Arithmetic and comparison go through int8_t, so a char counts as signed even on platforms where
// plain char is unsigned: the byte 0xFF compares less than 0.
template <> struct MetaTypeTable<char> : ScalarTable<char> {
    static constexpr const char* kName = "char";
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_CheckState, CheckStateBytes<1>},   {eMetaOp_Equivalence, EquivalentBytes<1>},
        {eMetaOp_Serialize, SerializeScalar<char>}, {eMetaOp_Arithmetic, Arithmetic<int8_t>},
        {eMetaOp_Comparison, Compare<int8_t>},
    };
};
// Has to-text but no from-text; reading one from a String runs the table's default, which answers
// 0.
template <> struct MetaTypeTable<uint8_t> : ScalarTable<uint8_t> {
    static constexpr const char* kName = "unsigned char";
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_CheckState, CheckStateBytes<1>},
        {eMetaOp_Equivalence, EquivalentBytes<1>},
        {eMetaOp_Serialize, SerializeScalar<uint8_t>},
        {eMetaOp_ToString, ToStringWith<uint8_t, PrintSigned32>},
        {eMetaOp_Arithmetic, Arithmetic<uint8_t>},
        {eMetaOp_Comparison, Compare<uint8_t>},
    };
};
// Lists no conversion, so RunMetaOperation takes the default one, where an int source is narrowed
// to 16 bits.
template <> struct MetaTypeTable<int16_t> : ScalarTable<int16_t> {
    static constexpr const char* kName = "short";
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_CheckState, CheckStateBytes<2>},      {eMetaOp_Equivalence, EquivalentBytes<2>},
        {eMetaOp_Serialize, SerializeScalar<int16_t>}, {eMetaOp_Arithmetic, Arithmetic<int16_t>},
        {eMetaOp_Comparison, Compare<int16_t>},
    };
};
template <> struct MetaTypeTable<uint16_t> : ScalarTable<uint16_t> {
    static constexpr const char* kName = "unsigned short";
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_CheckState, CheckStateBytes<2>},
        {eMetaOp_Equivalence, EquivalentBytes<2>},
        {eMetaOp_Serialize, SerializeScalar<uint16_t>},
        {eMetaOp_ToString, ToStringWith<uint16_t, PrintSigned32>},
        {eMetaOp_Arithmetic, Arithmetic<uint16_t>},
        {eMetaOp_Comparison, Compare<uint16_t>},
    };
};
// With IntConvertFrom listed, conversions to int that go through RunMetaOperation are decided by
// that callback and not by the generic default.
template <> struct MetaTypeTable<int32_t> : ScalarTable<int32_t> {
    static constexpr const char* kName = "int";
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_CheckState, CheckStateBytes<4>},
        {eMetaOp_Equivalence, EquivalentBytes<4>},
        {eMetaOp_Serialize, SerializeScalar<int32_t>},
        {eMetaOp_ConvertFrom, IntConvertFrom},
        {eMetaOp_ToString, ToStringWith<int32_t, PrintSigned32>},
        {eMetaOp_FromString, IntFromString},
        {eMetaOp_Arithmetic, Arithmetic<int32_t>},
        {eMetaOp_Comparison, Compare<int32_t>},
        {eMetaOp_Interpolate, InterpolateInt},
    };
};
// Operations left out run the installed defaults: equivalence compares the bytes of the class
// size, while comparison and arithmetic are reported once and fail.
template <> struct MetaTypeTable<uint32_t> : ScalarTable<uint32_t> {
    static constexpr const char* kName = "unsigned int";
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_Serialize, SerializeScalar<uint32_t>},
        {eMetaOp_ToString, ToStringWith<uint32_t, PrintSigned32>},
        {eMetaOp_FromString, UnsignedIntFromString},
    };
};
// The callbacks are the int32_t ones and access the object through that type, so Long32 must keep
// its size and layout. Conversion from int is left to the generic default, which has a case for
// this type.
template <> struct MetaTypeTable<Long32> : ScalarTable<Long32> {
    static constexpr const char* kName = "long";
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_CheckState, CheckStateBytes<4>},
        {eMetaOp_Equivalence, EquivalentBytes<4>},
        {eMetaOp_Serialize, SerializeScalar<int32_t>},
        {eMetaOp_ToString, ToStringWith<int32_t, PrintSigned32>},
        {eMetaOp_Arithmetic, Arithmetic<int32_t>},
        {eMetaOp_Comparison, Compare<int32_t>},
    };
};
// Differs from the unsigned int table in comparing, adding and blending as unsigned values:
// 4294967295 is greater than 1 here, although its text is "-1".
template <> struct MetaTypeTable<ULong32> : ScalarTable<ULong32> {
    static constexpr const char* kName = "unsigned long";
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_CheckState, CheckStateBytes<4>},
        {eMetaOp_Equivalence, EquivalentBytes<4>},
        {eMetaOp_Serialize, SerializeScalar<uint32_t>},
        {eMetaOp_ConvertFrom, UnsignedLongConvertFrom},
        {eMetaOp_ToString, ToStringWith<uint32_t, PrintSigned32>},
        {eMetaOp_FromString, UnsignedLongFromString},
        {eMetaOp_Arithmetic, Arithmetic<uint32_t>},
        {eMetaOp_Comparison, Compare<uint32_t>},
        {eMetaOp_Interpolate, InterpolateUnsignedLong},
    };
};
// Equivalence is not listed; the default compares the object's bytes over the class size, which
// for a plain integer gives the same answer EquivalentBytes<8> would.
template <> struct MetaTypeTable<uint64_t> : ScalarTable<uint64_t> {
    static constexpr const char* kName = "unsigned __int64";
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_CheckState, CheckStateBytes<8>},
        {eMetaOp_Serialize, SerializeScalar<uint64_t>},
        {eMetaOp_ToString, ToStringWith<uint64_t, PrintUInt64>},
        {eMetaOp_FromString, UInt64FromString},
    };
};
template <> struct MetaTypeTable<float> : ScalarTable<float> {
    static constexpr const char* kName = "float";
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_CheckState, CheckStateBytes<4>},    {eMetaOp_Equivalence, EquivalentBytes<4>},
        {eMetaOp_Serialize, SerializeScalar<float>}, {eMetaOp_ToString, ToStringWith<float, PrintFloat>},
        {eMetaOp_FromString, FloatFromString},       {eMetaOp_Arithmetic, Arithmetic<float>},
        {eMetaOp_Comparison, Compare<float>},        {eMetaOp_Interpolate, InterpolateFloat},
    };
};
// Has neither text operation, so converting a double to or from a String answers 0 through the
// defaults.
template <> struct MetaTypeTable<double> : ScalarTable<double> {
    static constexpr const char* kName = "double";
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_CheckState, CheckStateBytes<8>},     {eMetaOp_Equivalence, EquivalentBytes<8>},
        {eMetaOp_Serialize, SerializeScalar<double>}, {eMetaOp_Arithmetic, Arithmetic<double>},
        {eMetaOp_Comparison, Compare<double>},
    };
};

// Does not derive from ScalarTable, because byte copies and an empty destructor do not suit a type
// that manages its text; its flags leave out eMetaFlag_NoBlock as well. InterpolateStep works here
// since it uses String's assignment.
template <> struct MetaTypeTable<String> {
    static constexpr const char* kName = "class String";
    static constexpr uint32_t kFlags = eMetaFlag_PlainValue;
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_CheckState, CheckStateString},
        {eMetaOp_Equivalence, EquivalentString},
        {eMetaOp_Serialize, SerializeStringOperation},
        {eMetaOp_ConvertFrom, NotConvertible},
        {eMetaOp_ToString, StringToString},
        {eMetaOp_FromString, StringFromString},
        {eMetaOp_Interpolate, InterpolateStep<String>},
    };
};

// The getters follow the tables because a specialisation must be declared before anything
// instantiates it. IntConvertFrom and the generic conversion compare the returned pointers, so
// each type must give the same description on every call.
template <> MetaClassDescription* GetMetaClassDescription<bool>() {
    return MetaClassDescriptionFromTable<bool>();
}
template <> MetaClassDescription* GetMetaClassDescription<char>() {
    return MetaClassDescriptionFromTable<char>();
}
template <> MetaClassDescription* GetMetaClassDescription<uint8_t>() {
    return MetaClassDescriptionFromTable<uint8_t>();
}
template <> MetaClassDescription* GetMetaClassDescription<int16_t>() {
    return MetaClassDescriptionFromTable<int16_t>();
}
template <> MetaClassDescription* GetMetaClassDescription<uint16_t>() {
    return MetaClassDescriptionFromTable<uint16_t>();
}
template <> MetaClassDescription* GetMetaClassDescription<int32_t>() {
    return MetaClassDescriptionFromTable<int32_t>();
}
template <> MetaClassDescription* GetMetaClassDescription<uint32_t>() {
    return MetaClassDescriptionFromTable<uint32_t>();
}
template <> MetaClassDescription* GetMetaClassDescription<Long32>() {
    return MetaClassDescriptionFromTable<Long32>();
}
template <> MetaClassDescription* GetMetaClassDescription<ULong32>() {
    return MetaClassDescriptionFromTable<ULong32>();
}
template <> MetaClassDescription* GetMetaClassDescription<uint64_t>() {
    return MetaClassDescriptionFromTable<uint64_t>();
}
template <> MetaClassDescription* GetMetaClassDescription<float>() {
    return MetaClassDescriptionFromTable<float>();
}
template <> MetaClassDescription* GetMetaClassDescription<double>() {
    return MetaClassDescriptionFromTable<double>();
}
template <> MetaClassDescription* GetMetaClassDescription<String>() {
    return MetaClassDescriptionFromTable<String>();
}

namespace {

// The descriptions whose tables carry the operations the start-up registrations stand for: building
// them is all a registration has left to do, and it is harmless at any time and any number of times.
void BuildIntrinsicDescriptions() {
    // A new intrinsic type needs an entry here besides its table and getter, or its description is
    // built only when something first asks for it. DebugString, Vector3 and Quaternion are built
    // along with the types described above.
    MetaClassDescriptionGetter const getters[] = {
        GetMetaClassDescription<bool>,     GetMetaClassDescription<char>,
        GetMetaClassDescription<uint8_t>,  GetMetaClassDescription<int16_t>,
        GetMetaClassDescription<uint16_t>, GetMetaClassDescription<int32_t>,
        GetMetaClassDescription<uint32_t>, GetMetaClassDescription<Long32>,
        GetMetaClassDescription<ULong32>,  GetMetaClassDescription<uint64_t>,
        GetMetaClassDescription<float>,    GetMetaClassDescription<double>,
        GetMetaClassDescription<String>,   GetMetaClassDescription<DebugString>,
        GetMetaClassDescription<Vector3>,  GetMetaClassDescription<Quaternion>,
    };
    // The returned descriptions are dropped; building them on the first call is the effect wanted.
    for (MetaClassDescriptionGetter get : getters)
        get();
}

} // namespace

// Each of the nine registrations builds every listed description with all its operations, so one
// call covers the others and their order does not matter.
void RegisterCheckStateOperations() {
    BuildIntrinsicDescriptions();
}
void RegisterEquivalenceOperations() {
    BuildIntrinsicDescriptions();
}
void RegisterSerializeOperations() {
    BuildIntrinsicDescriptions();
}
// Of the tables above only int, unsigned long and String carry a conversion. The other types
// depend on the generic default, so InstallObjectOperationDefaults must have run before they can
// be converted.
void RegisterConvertFromOperations() {
    BuildIntrinsicDescriptions();
}
void RegisterToStringOperations() {
    BuildIntrinsicDescriptions();
}
void RegisterFromStringOperations() {
    BuildIntrinsicDescriptions();
}
void RegisterArithmeticOperations() {
    BuildIntrinsicDescriptions();
}
// The bool, unsigned int, unsigned __int64 and String tables list no comparison or arithmetic;
// this registration does not change that, and those types get the defaults that report and fail.
void RegisterComparisonOperations() {
    BuildIntrinsicDescriptions();
}
// Interpolation has no default in the operation table at the start, so types whose table lists
// none, such as short or double, answer 0 unless a unit installs one.
void RegisterInterpolateOperations() {
    BuildIntrinsicDescriptions();
}
