// SingleValue<T>: the constant animated value, one held value of type T yielded at every time; and the
// two compact constants, SingleVector3Value and SingleQuaternionValue, which compute alike but are
// stored in packed forms.
#pragma once
#include <cstdint>

#include "anim/values/AnimationValueInterfaceBase.h"
#include "foundation/Quaternion.h"
#include "foundation/Vector.h"

// Whatever the controller and the time, the held value with the incoming contribution; an additive one
// puts it (scaled below full contribution by the type's rule) into the additive field with contribution
// 0. Stored as the held value alone: the name and flags are neither written nor read.
template <class T> class SingleValue : public AnimatedValueInterface<T> {
public:
    SingleValue() = default;
    // Name, flags and value; handles and strings by their own copies (taking references).
    SingleValue(const SingleValue&) = default;
    SingleValue& operator=(const SingleValue&) = default;
    ~SingleValue() override = default;

    void ComputeValue(void* result, PlaybackController* controller, float time,
                      const float* contribution) override;
    bool IsConstant() const override { return true; }
    MetaClassDescription* GetMetaClassDescription() const override;

    // Numbers and flags start at 0 and false; the other types at their own defaults (identity rotation,
    // opaque black, unit polar radius, empty texts, handles and sample blocks).
    T mValue{};
};

// Stored as a 32-bit code: three 10-bit levels (x from bit 0, y from bit 10, z from bit 20) scaled into
// [-m, m] with m chosen by bits 30-31 from {1.0, 1.5, 2.0, 0.0}; the code 0xFFFFFFFF is followed by the
// full vector instead, which is the form the engine writes.
class SingleVector3Value final : public SingleValue<Vector3> {
public:
    MetaClassDescription* GetMetaClassDescription() const override;
};

// Stored as the rotation packed into one 32-bit word (Quaternion::Pack32), in both directions.
class SingleQuaternionValue final : public SingleValue<Quaternion> {
public:
    MetaClassDescription* GetMetaClassDescription() const override;
};

// "class SingleValue<...>": one base-class member, operation 20 serialising the held value only.
// Instances: bool, int, float, Vector3, Quaternion, Color, Polar, Transform, String, AnimOrChore,
// PhonemeKey, ScriptEnum, the handle types this library knows and the two vertex sample types.
template <class T> MetaClassDescription* GetSingleValueDescription();
template <> MetaClassDescription* GetMetaClassDescription<SingleVector3Value>();
template <> MetaClassDescription* GetMetaClassDescription<SingleQuaternionValue>();

// What the packed vector code stands for: the unpacked vector (0xFFFFFFFF is not a packed code).
Vector3 UnpackSingleVector3Code(uint32_t code);
