// Test types described the way builders describe engine types: members in serialisation order.
#pragma once
#include <cstddef>
#include <cstdint>

#include "foundation/Quaternion.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "foundation/Vector.h"
#include "object/MetaClassDescription.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaObjectFunctions.h"

namespace cvtest {

struct Inner {
    int32_t mCount = 0;
    String mLabel;
    bool operator==(const Inner&) const = default;
};

// Every kind of member: scalars, String, Symbol, vectors, a nested blocked type, an unblocked member
// and one that is never serialised.
struct Outer {
    int32_t mInt = 0;
    bool mbFlag = false;
    float mFloat = 0.0f;
    double mDouble = 0.0;
    uint64_t mWide = 0;
    String mName;
    Symbol mSymbol;
    Vector3 mPosition;
    Quaternion mRotation;
    Inner mInner;
    int16_t mShortNoBlock = 0;
    int32_t mTransient = 0; // not serialised
    bool operator==(const Outer& o) const {
        return mInt == o.mInt && mbFlag == o.mbFlag && mFloat == o.mFloat && mDouble == o.mDouble &&
               mWide == o.mWide && mName == o.mName && mSymbol == o.mSymbol && mPosition == o.mPosition &&
               mRotation == o.mRotation && mInner == o.mInner && mShortNoBlock == o.mShortNoBlock;
    }
};

struct MemberSpec {
    const char* mName;
    uint32_t mOffset;
    uint32_t mFlags;
    MetaClassDescriptionGetter mType;
};

// Fills a static description once: flags, name, size and the member list.
template <size_t N>
MetaClassDescription* Describe(MetaClassDescription& d, MetaMemberDescription (&members)[N], const char* name,
                               uint32_t size, uint32_t flags, const MemberSpec (&specs)[N],
                               const MetaObjectFunctionTable* functions = nullptr) {
    if (d.IsInitialized())
        return &d;
    d.mFlags |= flags;
    d.Initialize(name);
    d.mClassSize = size;
    d.mpVTable = functions;
    for (size_t i = 0; i < N; ++i) {
        members[i] = MetaMemberDescription{};
        members[i].mpName = specs[i].mName;
        members[i].mOffset = specs[i].mOffset;
        members[i].mFlags = specs[i].mFlags;
        members[i].mpHostClass = &d;
        members[i].mpGetMemberType = specs[i].mType;
        members[i].mpNextMember = i + 1 < N ? &members[i + 1] : nullptr;
    }
    d.mpFirstMember = &members[0];
    return &d;
}

inline MetaClassDescription* GetInnerDescription() {
    static MetaClassDescription d;
    static MetaMemberDescription m[2];
    static const MemberSpec specs[2] = {
        {"mCount", offsetof(Inner, mCount), 0, GetMetaClassDescription_int},
        {"mLabel", offsetof(Inner, mLabel), 0, GetMetaClassDescription_String},
    };
    return Describe(d, m, "struct cvtest::Inner", sizeof(Inner), 0, specs,
                    &MetaClassObjectFunctions<Inner>::kTable);
}

inline MetaClassDescription* GetOuterDescription() {
    static MetaClassDescription d;
    static MetaMemberDescription m[12];
    static const MemberSpec specs[12] = {
        {"mInt", offsetof(Outer, mInt), 0, GetMetaClassDescription_int},
        {"mbFlag", offsetof(Outer, mbFlag), 0, GetMetaClassDescription_bool},
        {"mFloat", offsetof(Outer, mFloat), 0, GetMetaClassDescription_float},
        {"mDouble", offsetof(Outer, mDouble), 0, GetMetaClassDescription_double},
        {"mWide", offsetof(Outer, mWide), 0, GetMetaClassDescription_unsigned__int64},
        {"mName", offsetof(Outer, mName), 0, GetMetaClassDescription_String},
        {"mSymbol", offsetof(Outer, mSymbol), 0, GetMetaClassDescription_Symbol},
        {"mPosition", offsetof(Outer, mPosition), 0, GetMetaClassDescription_Vector3},
        {"mRotation", offsetof(Outer, mRotation), 0, GetMetaClassDescription_Quaternion},
        {"mInner", offsetof(Outer, mInner), 0, GetInnerDescription},
        {"mShortNoBlock", offsetof(Outer, mShortNoBlock), 0x2, GetMetaClassDescription_short},
        {"mTransient", offsetof(Outer, mTransient), 0x1, GetMetaClassDescription_int},
    };
    return Describe(d, m, "struct cvtest::Outer", sizeof(Outer), 0, specs,
                    &MetaClassObjectFunctions<Outer>::kTable);
}

inline Outer SampleOuter(int seed) {
    Outer o;
    o.mInt = -17 * seed;
    o.mbFlag = seed % 2 == 1;
    o.mFloat = 1.25f * float(seed);
    o.mDouble = -2.5e-7 * seed;
    o.mWide = 0xFEDCBA9876543210ull + uint64_t(seed);
    o.mName = String("name-") + String(seed);
    o.mSymbol = Symbol("some symbol");
    o.mPosition = Vector3(1.0f * float(seed), -2.0f, 3.5f);
    o.mRotation = Quaternion(0.0f, 0.70710677f, 0.0f, 0.70710677f);
    o.mInner.mCount = seed * 3;
    o.mInner.mLabel = seed % 3 == 0 ? String() : String("inner label with some length");
    o.mShortNoBlock = int16_t(-seed);
    o.mTransient = 999;
    return o;
}

} // namespace cvtest
