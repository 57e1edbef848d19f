// The descriptions of the phoneme key and the script enumeration value.
#include "anim/values/DiscreteValueTypes.h"

#include "object/MetaClassTable.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaIntrinsics.h"

const Symbol PhonemeKey::kNeutral("Neutral");

template <> struct MetaTypeTable<PhonemeKey> {
    static constexpr const char* kName = "struct PhonemeKey";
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
