// AnimationMixer<Handle<T>>: the mixer of the values that drive one resource handle. A handle names a
// resource and cannot be blended: each priority group gives the handle of its last counted value, and the
// highest group that counted anything decides the result, whatever its share of the largest group's
// contribution; no additive part ever comes out (the result's additive handle is empty). One body mixes
// every handle type; each T has its own descriptions and its own operation 7, registered by the library
// that knows T (RegisterHandleAnimMixerOperation<T>).
#pragma once
#include <cstddef>
#include <type_traits>

#include "anim/mixers/AnimationMixer.h"
#include "anim/mixers/ComputedValue.h"
#include "anim/mixers/MixerDescription.h"
#include "object/Handle.h"
#include "object/MetaHandle.h"
#include "object/MetaOperationData.h"

// The mixing every handle mixer shares. It computes into, and lets its entries compute into, untyped
// handle records: a Handle<T> is its HandleBase and nothing more, so a ComputedValue<Handle<T>> and a
// ComputedValue<HandleBase> are one layout (the computed value operation 48 makes for every handle type
// is a HandleBase record too).
class HandleMixerBase : public AnimationMixerBase {
public:
    // `result` is a handle record. Empty active list (or a frame scratch buffer that cannot hold the
    // walk's records): only the result's contribution is written, 0. Else the result takes the handle of
    // the highest group that kept a record (it keeps its handle when no group kept one), the largest
    // group contribution, the pass-through walked, and an empty additive handle. Every handle reference
    // the walk took is dropped again before it returns.
    void ComputeValue(void* result, PlaybackController* controller, float time,
                      const float* contribution) override;

protected:
    HandleMixerBase() = default;
    HandleMixerBase(const HandleMixerBase&) = default;
};

template <class T> class AnimationMixer<Handle<T>> final : public HandleMixerBase {
    static_assert(std::is_standard_layout_v<Handle<T>> && sizeof(Handle<T>) == sizeof(HandleBase) &&
                      sizeof(ComputedValue<Handle<T>>) == sizeof(ComputedValue<HandleBase>) &&
                      offsetof(ComputedValue<Handle<T>>, mContribution) ==
                          offsetof(ComputedValue<HandleBase>, mContribution),
                  "a typed handle record must be the untyped record the mixing writes");

public:
    AnimationMixer() = default;
    AnimationMixer(const AnimationMixer&) = default;

    MetaClassDescription* GetValueDescription() const override {
        return ::GetMetaClassDescription<Handle<T>>();
    }
    // "class AnimationMixer<Handle<...>>": one base-class member, the value interface.
    MetaClassDescription* GetMetaClassDescription() const override {
        return MetaClassDescriptionFromTable<AnimationMixer>();
    }

    // Operation 7 of Handle<T>'s description: a new empty mixer when the input word is 0 (null when the
    // pool gives nothing); always answers success.
    static int CreateAnimMixer(void*, MetaClassDescription*, MetaMemberDescription*, void* userData) {
        return mixer_walk::CreateMixer<Handle<T>>(userData);
    }
};

// Operation 7 on Handle<T>: T's description and the handle's are built first when they are missing, and
// an operation 7 the handle already has stays (a second run adds nothing). Answers the handle's
// description.
template <class T> MetaClassDescription* RegisterHandleAnimMixerOperation() {
    ::GetMetaClassDescription<T>();
    MetaClassDescription* const handle = ::GetMetaClassDescription<Handle<T>>();
    AddStaticMetaOperation(handle, eMetaOp_CreateAnimMixer, &AnimationMixer<Handle<T>>::CreateAnimMixer);
    return handle;
}
