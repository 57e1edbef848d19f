// The object-function table of an animated value class made with its own constructors and found behind
// an interface pointer through the value base.
#pragma once
#include "anim/values/AnimationValueInterfaceBase.h"
#include "object/MetaObjectFunctions.h"

template <class V> struct AnimatedValueObjectFunctions {
    using Made = MetaClassObjectFunctions<V>;
    static constexpr MetaObjectFunctionTable kTable{
        Made::New,           Made::Delete,  Made::Construct,
        Made::CopyConstruct, Made::Destroy, AnimationValueInterfaceBase::CastToConcrete};
};
