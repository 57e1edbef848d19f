// AnimationMixer<T>: the mixer of one value type. It evaluates its active entries by priority groups and
// blends the groups into one ComputedValue<T>; the type decides how a group is reduced, how groups are
// blended and how additive parts are folded (MixerTraits<T>, in the source file of each family).
#pragma once
#include <cstdint>

#include "anim/mixers/AnimationMixerBase.h"

class MetaMemberDescription;

// The user data of operation 7 (create mixer): callers set the input word to 0; the new mixer (null
// when none could be made) goes to the result.
struct MetaCreateAnimMixer {
    int32_t mInput = 0;
    AnimationValueInterfaceBase* mpResult = nullptr;
};

// Instances: float, int32_t, bool, Vector3, Quaternion, Color, Polar, Transform, String, ScriptEnum,
// AnimOrChore, PhonemeKey and the two vertex sample types; every Handle<T> has the mixer of HandleMixer.h.
template <class T> class AnimationMixer final : public AnimationMixerBase {
public:
    using ValueType = T;

    AnimationMixer() = default;
    AnimationMixer(const AnimationMixer&) = default;

    MetaClassDescription* GetValueDescription() const override;
    // `result` is a ComputedValue<T>; the controller and time are not read (each entry has its own).
    // With no active entry, or when the frame's scratch buffer cannot hold the walk's records, only the
    // result's contribution is written: 0.
    void ComputeValue(void* result, PlaybackController* controller, float time,
                      const float* contribution) override;
    // "class AnimationMixer<...>": one base-class member, the value interface.
    MetaClassDescription* GetMetaClassDescription() const override;

    // Operation 7 of T's description: a new empty mixer from the pool into the result when the input
    // word is 0 (null when the pool gives nothing); always answers success.
    static int CreateAnimMixer(void* object, MetaClassDescription* description, MetaMemberDescription* member,
                               void* userData);
};

// Operation 7 on float, int, bool, Vector3, Quaternion, Color and Polar, and on the two vertex sample
// types. A second run adds nothing.
void RegisterAnimMixerOperations();
// Operation 14 on int, float and bool, registered beside the mixers: its callback answers 1 and does
// nothing else (the engine gives the id no further meaning). A second run adds nothing.
void RegisterOperation14Types();
