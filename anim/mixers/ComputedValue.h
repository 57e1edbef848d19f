// Computed values: ComputedValue<T>, the record an animated value of type T computes into, and
// ComputedValueDerived<T>, one such record behind ComputedValueBase for code that knows the type only
// through its description (operation 48 makes one).
#pragma once
#include <cstddef>
#include <cstdint>

#include "foundation/Color.h"
#include "foundation/Polar.h"
#include "foundation/Transform.h"

class AnimOrChore;
class HandleBase;
struct PhonemeKey;
struct ScriptEnum;
class MetaClassDescription;
class String;
template <class T> class Handle;

// A fresh record holds the type's fresh value and fresh additive value (the table below), contribution 0
// and pass-through 1.0: mContribution says how strongly the result contributes, mPassThrough how much of
// lower-priority additive animation still passes through it. No virtual table: mixers keep arrays of
// bare records in frame scratch.
//
//   T                        fresh mValue          fresh mAdditiveValue
//   float, int, bool         0, false              0, false
//   Vector3                  (0, 0, 0)             (0, 0, 0)
//   Polar                    (0, 0, 0)             (1, 0, 0)
//   Quaternion, Color        all four 0            (0, 0, 0, 1)
//   Transform                rotation all 0        identity
//   String, AnimOrChore,     empty                 empty
//     handles
//   PhonemeKey               the default key       the default key
namespace computed_value {
template <class T> T FreshValue() {
    return T();
}
template <> inline Polar FreshValue<Polar>() {
    return Polar(0.0f, 0.0f, 0.0f);
}
template <> inline Quaternion FreshValue<Quaternion>() {
    return Quaternion(0.0f, 0.0f, 0.0f, 0.0f);
}
template <> inline Color FreshValue<Color>() {
    return Color(0.0f, 0.0f, 0.0f, 0.0f);
}
template <> inline Transform FreshValue<Transform>() {
    return Transform(FreshValue<Quaternion>(), Vector3());
}

// from + trunc(step): truncated toward zero; past the ends of an int it stops there; a NaN step moves
// nothing.
int32_t StepInt(int32_t from, float step);
} // namespace computed_value

template <class T> struct ComputedValue {
    T mValue = computed_value::FreshValue<T>();
    T mAdditiveValue = T();
    float mContribution = 0.0f;
    float mPassThrough = 1.0f;
};

// A transform contributes its translation and its rotation separately.
template <> struct ComputedValue<Transform> {
    Transform mValue = computed_value::FreshValue<Transform>();
    Transform mAdditiveValue = Transform();
    float mTranslationContribution = 0.0f;
    float mRotationContribution = 0.0f;
    float mPassThrough = 1.0f;
};

// What a property takes of a record, per type, with k = mContribution x factor (a transform: kt and kr
// from its two contributions): numbers, vectors, polar coordinates and colours move toward mValue by k
// (an int by the truncation toward zero of k x (mValue - d)); rotations slerp by k; a bool, a String, a
// script enumeration's text and an AnimOrChore take mValue when k is at least 0.5; a handle takes mValue
// whatever k is; a phoneme key takes nothing (lip sync reads the keys itself).
void ApplyComputedValue(float& destination, const ComputedValue<float>& record, float factor);
void ApplyComputedValue(int& destination, const ComputedValue<int>& record, float factor);
void ApplyComputedValue(bool& destination, const ComputedValue<bool>& record, float factor);
void ApplyComputedValue(Vector3& destination, const ComputedValue<Vector3>& record, float factor);
void ApplyComputedValue(Polar& destination, const ComputedValue<Polar>& record, float factor);
void ApplyComputedValue(Color& destination, const ComputedValue<Color>& record, float factor);
void ApplyComputedValue(Quaternion& destination, const ComputedValue<Quaternion>& record, float factor);
void ApplyComputedValue(Transform& destination, const ComputedValue<Transform>& record, float factor);
void ApplyComputedValue(String& destination, const ComputedValue<String>& record, float factor);
void ApplyComputedValue(AnimOrChore& destination, const ComputedValue<AnimOrChore>& record, float factor);
void ApplyComputedValue(PhonemeKey& destination, const ComputedValue<PhonemeKey>& record, float factor);
void ApplyComputedValue(ScriptEnum& destination, const ComputedValue<ScriptEnum>& record, float factor);
void ApplyComputedValue(HandleBase& destination, const ComputedValue<HandleBase>& record, float factor);
template <class T>
void ApplyComputedValue(Handle<T>& destination, const ComputedValue<Handle<T>>& record, float) {
    destination = record.mValue;
}

// How strongly a record counts for the property update: 1.0 for any contribution that is not 0 (a NaN
// counts as not 0), else 0.0, so that such a record replaces the property's value whatever its weight;
// a transform answers the larger of its two contributions, and the update then blends it by that much.
template <class T> float GetRecordContribution(const ComputedValue<T>& record) {
    return record.mContribution == 0.0f ? 0.0f : 1.0f;
}
float GetRecordContribution(const ComputedValue<Transform>& record);

// The interface a computed value of any type is used and deleted through.
class ComputedValueBase {
public:
    ComputedValueBase() = default;
    ComputedValueBase(const ComputedValueBase&) = delete;
    ComputedValueBase& operator=(const ComputedValueBase&) = delete;
    virtual ~ComputedValueBase() = default;

    // The ComputedValue<T> part: what ComputeValue writes into.
    virtual void* GetComputedValue() = 0;
    // Its mValue (the same address).
    virtual void* GetValue() = 0;
    virtual float GetContribution() const = 0;
    // Blends a T at `destination` toward the record by its contribution times `factor`.
    virtual void ApplyTo(void* destination, float factor) const = 0;
};

namespace computed_value {
// From the size-class pool that fits `bytes`, tagged "ComputedValueDerived"; null when it gives nothing.
void* Allocate(std::size_t bytes) noexcept;
void Free(void* p, std::size_t bytes) noexcept;
} // namespace computed_value

// One record of type T behind the interface; each object comes from the pool that fits its size.
template <class T> class ComputedValueDerived final : public ComputedValueBase, public ComputedValue<T> {
public:
    ComputedValueDerived() = default;
    // The value types start from a given value; the additive value stays fresh.
    explicit ComputedValueDerived(const T& value) { this->mValue = value; }

    void* GetComputedValue() override { return static_cast<ComputedValue<T>*>(this); }
    void* GetValue() override { return &this->mValue; }
    float GetContribution() const override {
        return GetRecordContribution(static_cast<const ComputedValue<T>&>(*this));
    }
    void ApplyTo(void* destination, float factor) const override {
        ApplyComputedValue(*static_cast<T*>(destination), *this, factor);
    }

    static void* operator new(std::size_t bytes) noexcept { return computed_value::Allocate(bytes); }
    static void operator delete(void* p, std::size_t bytes) { computed_value::Free(p, bytes); }
};

// The user data of operation 48: where the new computed value goes (null when none could be made) and
// an optional first value of the type (handles ignore it).
struct MetaCreateComputedValue {
    ComputedValueBase** mppResult = nullptr;
    const void* mpInitialValue = nullptr;
};

// Operation 48 on the value types that carry it: Vector3, Quaternion, Transform, float, int, bool,
// String, Color, AnimOrChore, PhonemeKey and Polar. A second run adds nothing.
void RegisterComputedValueOperations();
// Operation 48 of every Handle<T> description: a computed value of a handle (a
// ComputedValueDerived<HandleBase>, laid out as every ComputedValueDerived<Handle<T>>). Installed
// through the object layer's maker hook by the library's installer.
int CreateHandleComputedValue(void* handle, MetaClassDescription* handleType, void* userData);
