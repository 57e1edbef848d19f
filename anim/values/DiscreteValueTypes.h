// Two value types that are chosen rather than blended: PhonemeKey (a mouth shape with its fade-in, hold
// and fade-out times and target contribution) and ScriptEnum (the current text of an enumeration that
// scripts name).
#pragma once
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "object/MetaClassGetter.h"

class MetaMemberDescription;

struct PhonemeKey {
    // The mouth shape a key without one of its own shows.
    static const Symbol kNeutral;

    Symbol mPhoneme = kNeutral;
    float mFadeInTime = 0.0f;
    float mHoldTime = 0.0f;
    float mFadeOutTime = 0.0f;
    float mTargetContribution = 1.0f;

    bool operator==(const PhonemeKey&) const = default;

    // The text "<phoneme> [fade-in [hold [fade-out [target]]]]", white-space separated, the name at most
    // 255 characters (a longer one is cut there and the parse goes on with the rest); numbers left out
    // read 0, 0, 0 and 1. Text with nothing to read leaves the key as it is and gives false.
    bool FromString(const char* text);
    // Equal phonemes and the four numbers equal as floats: a NaN equals nothing, itself included.
    bool IsEquivalent(const PhonemeKey& other) const;
};

struct ScriptEnum {
    String mCurValue;

    bool operator==(const ScriptEnum&) const = default;

    // Makes the generic ScriptEnum description (marked as a script enumeration, 0x200) and the named
    // enumeration's description comparable, printable, parsable, mixable and computable: operations 9, 23,
    // 10, 7 and 48, in that order, on both; an operation a description already holds stays. The script
    // function that names an enumeration calls it right after making its description.
    static void RegisterOperations(MetaClassDescription* named);
    // Operation 9: whether the two strings are equal, byte for byte (letter case counts).
    static int EquivalenceOperation(void* obj, MetaClassDescription*, MetaMemberDescription*, void* userData);
    // Operation 23: the value's string into the String the argument points to.
    static int ToStringOperation(void* obj, MetaClassDescription*, MetaMemberDescription*, void* userData);
    // Operation 10: the String the argument points to becomes the value, unchecked against the names.
    static int FromStringOperation(void* obj, MetaClassDescription*, MetaMemberDescription*, void* userData);
    // Operation 48: a fresh ComputedValueDerived<ScriptEnum> {"", "", 0, 1} from its pool (any initial value
    // is ignored); null and failure when the pool gives nothing.
    static int CreateComputedValueOperation(void* obj, MetaClassDescription*, MetaMemberDescription*,
                                            void* userData);
};

// "struct PhonemeKey": "mPhoneme" (Symbol), "mFadeInTime", "mHoldTime", "mFadeOutTime",
// "mTargetContribution" (floats); class flags 0, stored member-wise; operations 23 (not offered: answers
// 0), 20 (answers 0 or 1), 10 (FromString) and 9 (IsEquivalent).
template <> MetaClassDescription* GetMetaClassDescription<PhonemeKey>();
// "class ScriptEnum": one String member "mCurValue"; class flags 0.
template <> MetaClassDescription* GetMetaClassDescription<ScriptEnum>();
