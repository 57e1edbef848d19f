// The member definitions and the type description of SingleValue<T>. Included by the unit that
// instantiates the library's value types, and by a library above that animates a type of its own.
#pragma once
#include "anim/mixers/AnimationMixerBase.h"
#include "anim/mixers/ComputedValue.h"
#include "anim/values/KeyInterpolation.h"
#include "anim/values/SingleValue.h"
#include "anim/values/ValueObjectFunctions.h"
#include "object/MetaClassTable.h"
#include "object/MetaContainers.h"
#include "object/MetaOperation.h"

namespace single_value {

// Operation 20 of every SingleValue<T>: the held value through T's own operation 20 (or the default),
// and whatever that answered: a value that could not be read is not reported as read.
template <class T>
int SerializeHeldValue(void* object, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    auto* const value = static_cast<SingleValue<T>*>(object);
    return RunMetaOperation(&value->mValue, ::GetMetaClassDescription<T>(), nullptr, eMetaOp_Serialize, ud);
}

} // namespace single_value

template <class T> struct MetaTypeTable<SingleValue<T>> {
    static const char* Name() { return meta_container::SequenceName<SingleValue<T>, T>("SingleValue"); }
    static constexpr const MetaObjectFunctionTable* kFunctions =
        &AnimatedValueObjectFunctions<SingleValue<T>>::kTable;
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_Serialize, single_value::SerializeHeldValue<T>}};
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<SingleValue<T>, AnimationValueInterfaceBase>("Baseclass_AnimationValueInterfaceBase"),
    };
};

template <class T> MetaClassDescription* GetSingleValueDescription() {
    return MetaClassDescriptionFromTable<SingleValue<T>>();
}

// Not a mixer, so no pending sort can precede the read of the additive flag; it is honoured anyway, as
// every reader of a value's flags does.
template <class T>
void SingleValue<T>::ComputeValue(void* result, PlaybackController*, float, const float* contribution) {
    if (this->HasFlags(eValueNeedsSort))
        SortMixerValues(this);
    StoreSampledValue(*static_cast<ComputedValue<T>*>(result), mValue, this->HasFlags(eValueAdditive),
                      *contribution);
}

template <class T> MetaClassDescription* SingleValue<T>::GetMetaClassDescription() const {
    return GetSingleValueDescription<T>();
}
