// The descriptions of the phoneme key and the script enumeration value.
#include "anim/values/DiscreteValueTypes.h"

#include "object/MetaClassTable.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaOperationData.h"
#include "object/MetaSerialize.h"

#include <cstdio>

// Gives PhonemeKey its text parser and comparison, and describes it and ScriptEnum to the meta
// system. The operation table of PhonemeKey leads to small adapters that cast the untyped object
// and argument back to their real types and turn the outcome into an operation result. The getters
// at the end build each description from its table, so the tables decide which member names and
// operations a description starts with.
const Symbol PhonemeKey::kNeutral("Neutral");

bool PhonemeKey::FromString(const char* text) {
    if (!text)
        return false;
    // Room for the longest name the pattern takes and its end.
    char name[256] = {};
    // sscanf writes only what it converts, so these starting values stand for numbers left out:
    // "Ah 0.1 0.2" gives fade-out 0 and target 1, whatever the key held before.
    float fadeIn = 0.0f;
    float hold = 0.0f;
    float fadeOut = 0.0f;
    float target = 1.0f;
    // Conversion stops at the first word that is no number: "Ah x 0.2" converts 1 item, never
    // reaches 0.2 and still succeeds.
    const int converted = std::sscanf(text, "%255s %f %f %f %f", name, &fadeIn, &hold, &fadeOut, &target);
    // Empty or blank text gives EOF, which is negative, hence the test for less than 1. The key
    // has not been written to yet.
    if (converted < 1)
        return false;
    mPhoneme = Symbol(name);
    mFadeInTime = fadeIn;
    mHoldTime = hold;
    mFadeOutTime = fadeOut;
    mTargetContribution = target;
    return true;
}

bool PhonemeKey::IsEquivalent(const PhonemeKey& other) const {
    return mPhoneme == other.mPhoneme && mFadeInTime == other.mFadeInTime && mHoldTime == other.mHoldTime &&
           mFadeOutTime == other.mFadeOutTime && mTargetContribution == other.mTargetContribution;
}

namespace {

// A phoneme key has no text form of its own.
int PhonemeKeyToString(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
    return eMetaOp_Fail;
}

int PhonemeKeySerialize(void* obj, MetaClassDescription* desc, MetaMemberDescription* member, void* ud) {
    // Any result other than success is folded into plain failure, so callers see just two
    // outcomes.
    return DefaultMetaOperation_Serialize(obj, desc, member, ud) == eMetaOp_Succeed ? eMetaOp_Succeed
                                                                                    : eMetaOp_Fail;
}

int PhonemeKeyFromString(void* obj, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    if (!obj || !ud)
        return eMetaOp_Fail;
    return static_cast<PhonemeKey*>(obj)->FromString(static_cast<const String*>(ud)->c_str())
               ? eMetaOp_Succeed
               : eMetaOp_Fail;
}

int PhonemeKeyEquivalence(void* obj, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    if (!obj || !ud)
        return eMetaOp_Fail;
    MetaEquivalence& e = *static_cast<MetaEquivalence*>(ud);
    // The answer goes into mbEqual; the return value only says that the comparison ran. A null
    // other object counts as unequal, and the && keeps it from being dereferenced.
    e.mbEqual = e.mpOther &&
                static_cast<const PhonemeKey*>(obj)->IsEquivalent(*static_cast<const PhonemeKey*>(e.mpOther));
    return eMetaOp_Succeed;
}

} // namespace

template <> struct MetaTypeTable<PhonemeKey> {
    static constexpr const char* kName = "struct PhonemeKey";
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_ToString, PhonemeKeyToString},
        {eMetaOp_Serialize, PhonemeKeySerialize},
        {eMetaOp_FromString, PhonemeKeyFromString},
        {eMetaOp_Equivalence, PhonemeKeyEquivalence},
    };
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&PhonemeKey::mPhoneme>("mPhoneme"),
        MetaMember<&PhonemeKey::mFadeInTime>("mFadeInTime"),
        MetaMember<&PhonemeKey::mHoldTime>("mHoldTime"),
        MetaMember<&PhonemeKey::mFadeOutTime>("mFadeOutTime"),
        MetaMember<&PhonemeKey::mTargetContribution>("mTargetContribution"),
    };
};
template <> struct MetaTypeTable<ScriptEnum> {
    static constexpr const char* kName = "class ScriptEnum";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&ScriptEnum::mCurValue>("mCurValue"),
    };
};

template <> MetaClassDescription* GetMetaClassDescription<PhonemeKey>() {
    return MetaClassDescriptionFromTable<PhonemeKey>();
}
template <> MetaClassDescription* GetMetaClassDescription<ScriptEnum>() {
    return MetaClassDescriptionFromTable<ScriptEnum>();
}
