// What every mixer class shares outside its mixing: its type description ("class AnimationMixer<...>",
// one base-class member, the object functions) and operation 7, which makes an empty mixer of the class.
#pragma once
#include <new>
#include <string>

#include "anim/mixers/AnimationMixer.h"
#include "object/MetaClassTable.h"
#include "object/MetaContainers.h"
#include "object/MetaOperation.h"

namespace mixer_walk {

// "class AnimationMixer<...>" after the value type's name.
template <class T> const char* MixerName() {
    static const std::string name =
        "class AnimationMixer<" + meta_container::ArgumentName(::GetMetaClassDescription<T>()) + ">";
    return name.c_str();
}

// Mixers are made in their pool; reflection may also construct or copy one in place.
template <class T> struct MixerFunctions {
    static void* New() { return new AnimationMixer<T>; }
    static void Delete(void* p) { delete static_cast<AnimationMixer<T>*>(p); }
    static void Construct(void* p) {
        if (p)
            ::new (p) AnimationMixer<T>();
    }
    static void CopyConstruct(void* p, const void* s) {
        if (p && s)
            ::new (p) AnimationMixer<T>(*static_cast<const AnimationMixer<T>*>(s));
    }
    static void Destroy(void* p) {
        if (p)
            static_cast<AnimationMixer<T>*>(p)->~AnimationMixer<T>();
    }
    static constexpr MetaObjectFunctionTable kTable{
        New, Delete, Construct, CopyConstruct, Destroy, AnimationValueInterfaceBase::CastToConcrete};
};

// Operation 7 of T's description: a new empty AnimationMixer<T> from the pool into the result when the
// input word is 0 (null when the pool gives nothing, or for any other input word); always answers success.
template <class T> int CreateMixer(void* userData) {
    auto* const request = static_cast<MetaCreateAnimMixer*>(userData);
    if (request)
        request->mpResult = request->mInput == 0 ? new AnimationMixer<T> : nullptr;
    return eMetaOp_Succeed;
}

} // namespace mixer_walk

template <class T> struct MetaTypeTable<AnimationMixer<T>> {
    static const char* Name() { return mixer_walk::MixerName<T>(); }
    static constexpr const MetaObjectFunctionTable* kFunctions = &mixer_walk::MixerFunctions<T>::kTable;
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<AnimationMixer<T>, AnimationValueInterfaceBase>(
            "Baseclass_AnimationValueInterfaceBase"),
    };
};
