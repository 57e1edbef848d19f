// The description table every packed key stream value shares: made by its own constructors, found behind
// the value interface, and the base class as its one member (the streams move through the value's own
// Serialize, never member-wise). Included by the units that describe such a value.
#pragma once
#include "anim/values/ValueObjectFunctions.h"
#include "object/MetaClassTable.h"

template <class V> struct CompressedStreamValueTable {
    static constexpr const MetaObjectFunctionTable* kFunctions = &AnimatedValueObjectFunctions<V>::kTable;
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<V, AnimationValueInterfaceBase>("Baseclass_AnimationValueInterfaceBase"),
    };
};
