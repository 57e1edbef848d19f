// The constant float with a contribution of its own: its sampling and its type description.
#include "anim/values/SingleContributionValue.h"

#include "anim/mixers/ComputedValue.h"
#include "object/MetaClassTable.h"
#include "object/MetaIntrinsics.h"

using FovValue = SingleContributionValue<float>;

namespace {
struct ContributionValueFunctions {
    using Made = MetaClassObjectFunctions<FovValue>;
    // The first five entries come from the generic maker for the concrete type. The last is the
    // interface base's own cast, the step from an interface pointer back to the whole object.
    static constexpr MetaObjectFunctionTable kTable{
        Made::New,           Made::Delete,  Made::Construct,
        Made::CopyConstruct, Made::Destroy, AnimationValueInterfaceBase::CastToConcrete};
};
} // namespace

template <> struct MetaTypeTable<FovValue> {
    static constexpr const char* kName = "class SingleContributionValue<float>";
    static constexpr const MetaObjectFunctionTable* kFunctions = &ContributionValueFunctions::kTable;
    // Neither mValue nor mContribution is listed, so serialising member by member does not carry
    // them.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<FovValue, AnimationValueInterfaceBase>("Baseclass_AnimationValueInterfaceBase"),
    };
};

template <> MetaClassDescription* GetMetaClassDescription<FovValue>() {
    return MetaClassDescriptionFromTable<FovValue>();
}

MetaClassDescription* FovValue::GetMetaClassDescription() const {
    return ::GetMetaClassDescription<FovValue>();
}

// A null contribution counts as 1. Both factors multiply: an own contribution of 0.5 under a
// caller's 0.25 gives a weight of 0.125. Since mContribution starts at 0, the value has no effect
// until its owner raises it.
void FovValue::ComputeValue(void* result, PlaybackController*, float, const float* contribution) {
    ComputedValue<float>& record = *static_cast<ComputedValue<float>*>(result);
    const float weight = mContribution * (contribution ? *contribution : 1.0f);
    if (HasFlags(eValueAdditive)) {
        // The weight is folded into the number here because the record's contribution is 0: a
        // value of 8 at weight 0.125 adds 1. The record's mValue is left as it was.
        record.mAdditiveValue = mValue * weight;
        record.mContribution = 0.0f;
    } else {
        record.mValue = mValue;
        record.mContribution = weight;
    }
}
