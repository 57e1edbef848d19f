// Two value types that are chosen rather than blended: PhonemeKey (a mouth shape with its fade-in, hold
// and fade-out times and target contribution) and ScriptEnum (the current text of an enumeration that
// scripts name).
#pragma once
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "object/MetaClassGetter.h"

struct PhonemeKey {
    // The mouth shape a key without one of its own shows.
    static const Symbol kNeutral;

    Symbol mPhoneme = kNeutral;
    float mFadeInTime = 0.0f;
    float mHoldTime = 0.0f;
    float mFadeOutTime = 0.0f;
    float mTargetContribution = 1.0f;

    bool operator==(const PhonemeKey&) const = default;
};

struct ScriptEnum {
    String mCurValue;

    bool operator==(const ScriptEnum&) const = default;
};

// "struct PhonemeKey": "mPhoneme" (Symbol), "mFadeInTime", "mHoldTime", "mFadeOutTime",
// "mTargetContribution" (floats); class flags 0, stored member-wise.
template <> MetaClassDescription* GetMetaClassDescription<PhonemeKey>();
// "class ScriptEnum": one String member "mCurValue"; class flags 0.
template <> MetaClassDescription* GetMetaClassDescription<ScriptEnum>();
