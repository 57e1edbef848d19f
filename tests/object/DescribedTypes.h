// Test types described the way engine types are: a table each, members in serialisation order.
#pragma once
#include <cstddef>
#include <cstdint>

#include "foundation/Quaternion.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "foundation/Vector.h"
#include "object/MetaClassTable.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaIntrinsics.h"

namespace cvtest {

// Equality is defaulted, so a field added here is compared automatically; Outer's hand-written
// operator== picks it up through mInner.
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
    // Compares each field except mTransient, which is marked as not serialised: a sample holding
    // 999 there still equals a copy that kept the default 0. A new serialised field must be added
    // here by hand, or a difference in it goes unnoticed.
    bool operator==(const Outer& o) const {
        return mInt == o.mInt && mbFlag == o.mbFlag && mFloat == o.mFloat && mDouble == o.mDouble &&
               mWide == o.mWide && mName == o.mName && mSymbol == o.mSymbol && mPosition == o.mPosition &&
               mRotation == o.mRotation && mInner == o.mInner && mShortNoBlock == o.mShortNoBlock;
    }
};

// Fills an Outer from the seed alone, so equal seeds give equal objects. Seed 1 gives mInt -17,
// mbFlag true, mFloat 1.25, mName "name-1" and mInner.mCount 3.
inline Outer SampleOuter(int seed) {
    Outer o;
    o.mInt = -17 * seed;
    // Even seeds give false, which is also the default, so only a positive odd seed shows that the
    // flag was really carried over.
    o.mbFlag = seed % 2 == 1;
    o.mFloat = 1.25f * float(seed);
    o.mDouble = -2.5e-7 * seed;
    // The top bit is set, so a value cut to 32 bits or passed through a double would not compare
    // equal.
    o.mWide = 0xFEDCBA9876543210ull + uint64_t(seed);
    o.mName = String("name-") + String(seed);
    o.mSymbol = Symbol("some symbol");
    o.mPosition = Vector3(1.0f * float(seed), -2.0f, 3.5f);
    o.mRotation = Quaternion(0.0f, 0.70710677f, 0.0f, 0.70710677f);
    o.mInner.mCount = seed * 3;
    // Seeds divisible by 3, zero included, give an empty label; the others give a non-empty one.
    o.mInner.mLabel = seed % 3 == 0 ? String() : String("inner label with some length");
    o.mShortNoBlock = int16_t(-seed);
    // Differs from the default 0, so a test can tell whether this member was carried over.
    o.mTransient = 999;
    return o;
}

} // namespace cvtest

template <> struct MetaTypeTable<cvtest::Inner> {
    static constexpr const char* kName = "struct cvtest::Inner";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&cvtest::Inner::mCount>("mCount"),
        MetaMember<&cvtest::Inner::mLabel>("mLabel"),
    };
};

template <> struct MetaTypeTable<cvtest::Outer> {
    using O = cvtest::Outer;
    static constexpr const char* kName = "struct cvtest::Outer";
    // mTransient is listed too, and its flag alone marks it as not serialised.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&O::mInt>("mInt"),
        MetaMember<&O::mbFlag>("mbFlag"),
        MetaMember<&O::mFloat>("mFloat"),
        MetaMember<&O::mDouble>("mDouble"),
        MetaMember<&O::mWide>("mWide"),
        MetaMember<&O::mName>("mName"),
        MetaMember<&O::mSymbol>("mSymbol"),
        MetaMember<&O::mPosition>("mPosition"),
        MetaMember<&O::mRotation>("mRotation"),
        MetaMember<&O::mInner>("mInner"),
        MetaMember<&O::mShortNoBlock>("mShortNoBlock").With(eMemberFlag_NoBlock),
        MetaMember<&O::mTransient>("mTransient").With(eMemberFlag_NotSerialized),
    };
};
