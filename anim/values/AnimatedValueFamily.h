// The descriptions of one value type's animated values, built before any file names them. A library above
// this one that animates a type of its own (a handle of its resource) registers that type's family the
// same way when it is installed:
//
//   RegisterAnimatedValueDescriptions<Handle<Font>>();     // keyframed, compressed and single values
//   RegisterKeyframedValueDescriptions<Handle<Chore>>();   // keyframed values only
#pragma once
#include "anim/values/CompressedKeysImpl.h"
#include "anim/values/KeyframedValueImpl.h"
#include "anim/values/SingleValueImpl.h"

// KeyframedValue<T> with the typed interface, the sample and the sample array its members name.
template <class T> void RegisterKeyframedValueDescriptions() {
    GetMetaClassDescription<AnimatedValueInterface<T>>();
    GetMetaClassDescription<KeyframedValue<T>>();
    GetMetaClassDescription<KeyframedSample<T>>();
    GetMetaClassDescription<DCArray<KeyframedSample<T>>>();
}

// The keyframed family, CompressedKeys<T> and SingleValue<T>.
template <class T> void RegisterAnimatedValueDescriptions() {
    RegisterKeyframedValueDescriptions<T>();
    GetMetaClassDescription<CompressedKeys<T>>();
    GetSingleValueDescription<T>();
}
