// KeyframedValue<T>: the editable animated value that keeps its keys as a time-sorted array of samples
// (time, value, tangent mode), with the untyped keyframed view and the range members.
#pragma once
#include <cstdint>

#include "anim/values/AnimationValueInterfaceBase.h"
#include "foundation/DCArray.h"
// The value types' own getters, which the typed interface answers: a value type's getter must be seen
// wherever its keyframed value is used.
#include "object/MetaFoundationTypes.h"
#include "object/MetaIntrinsics.h"

// How a key's curve leaves and enters it.
enum TangentMode : int32_t {
    eTangentUnknown = 0, // not yet resolved: UpdateSampleData replaces it
    eTangentStepped = 1, // the key's value holds until the next key
    eTangentKnot = 2,    // two knots in a row blend straight; as a neighbour rule the curve runs on straight
    eTangentSmooth = 3,  // the neighbouring key beyond this end is the outer control point
    eTangentFlat = 4,    // zero slope at this end
};

// One key. A new sample: time 0, reciprocal 1.0, interpolating, eTangentUnknown, T's default (0 or false
// for numbers, the identity rotation, the empty string or handle).
template <class T> struct KeyframedSample {
    float mTime = 0.0f;
    // 1 / (next time - mTime) when that gap exceeds kMinKeyGap, else 0; 1.0 on the last sample. Derived by
    // UpdateSampleData and UpdateSampleReciprocals (which the stored form's reader runs); never stored.
    float mRecipTimeToNextSample = 1.0f;
    // Read only when eTangentUnknown is resolved: true gives eTangentKnot, false eTangentStepped.
    bool mbInterpolateToNextKey = true;
    int32_t mTangentMode = eTangentUnknown;
    T mValue{};
};

// Keys closer than this give a segment factor of 0: the segment holds its lower key.
inline constexpr float kMinKeyGap = 0.0001f;

// Derives first from the untyped view and second from the typed value, so a pointer to the typed part
// is not the object's start: GetDescribedObject answers the start. mMinVal and mMaxVal are the track's
// range for tools and chore control values; sampling never reads them.
template <class T> class KeyframedValue : public KeyframedValueInterface, public AnimatedValueInterface<T> {
public:
    using Sample = KeyframedSample<T>;

    KeyframedValue() = default;
    // Name, flags, range and samples copied; the samples get storage of the source's capacity.
    KeyframedValue(const KeyframedValue& other);
    KeyframedValue& operator=(const KeyframedValue&) = delete;
    ~KeyframedValue() override;

    // Appends a key (tangent mode 0 means eTangentKnot), sorts the keys by time (equal times keep the
    // order they were added in) and derives the sample data again.
    void AddSample(float time, const T& value, int32_t tangentMode);
    // Recomputes every reciprocal and resolves eTangentUnknown (a String key steps; any other key is a
    // knot when it interpolates to the next, else it steps); a bool key always steps.
    virtual void UpdateSampleData();
    // Recomputes every reciprocal only: what the stored form's reader derives, the stored modes kept.
    void UpdateSampleReciprocals();

    // AnimationValueInterfaceBase
    float GetFirstKeyTime() const override; // 1,000,000.0 without samples
    float GetLastKeyTime() const override;  // 0.0 without samples
    // Samples the keys at `time` into a ComputedValue<T>: the lower or upper key outside them, else the
    // segment around the time (straight between two knots, held after a stepped key, a four-point cubic
    // otherwise). Additive values fill mAdditiveValue (scaled by the contribution below full) and report
    // contribution 0; no keys give T's empty value with contribution 0.
    void ComputeValue(void* result, PlaybackController* controller, float time,
                      const float* contribution) override;
    bool IsConstant() const override { return mSamples.GetSize() < 2; }
    bool IsEmpty() const override { return mSamples.GetSize() == 0; }
    // Each given array becomes the samples' times, modes or values (a DCArray<T>), in order.
    int32_t GetKeys(DCArray<float>* times, DCArray<int32_t>* modes, void* values) const override;

    // Both interfaces: the value type's description, this class's description, the object's start.
    MetaClassDescription* GetValueDescription() const override;
    MetaClassDescription* GetMetaClassDescription() const override;
    void* GetDescribedObject() override { return static_cast<KeyframedValueInterface*>(this); }

    // KeyframedValueInterface
    Symbol GetName() const override { return this->mName; }
    int32_t GetNumSamples() const override { return mSamples.GetSize(); }
    void* GetSample(int32_t index) override;      // null unless 0 <= index < count
    void* GetSampleValue(int32_t index) override; // null unless 0 <= index < count
    MetaClassDescription* GetSampleDescription() const override;
    bool TestFlags(uint32_t mask) const override { return (this->mFlags & mask) != 0; }
    void SetFlags(uint32_t mask) override { this->mFlags |= mask; }
    void ClearFlags(uint32_t mask) override { this->mFlags &= ~mask; }
    int32_t GetKind() const override { return AnimationValueInterfaceBase::GetKind(); }

    T mMinVal{};
    T mMaxVal{};
    DCArray<Sample> mSamples;
};

// What a value without samples reports as its first key time.
inline constexpr float kNoKeysFirstTime = 1000000.0f;

// The member definitions are in KeyframedValueImpl.h; the library instantiates them for float, int, bool,
// Vector3, Quaternion, Transform, Color, Polar, String, AnimOrChore, the handle types it knows and the
// two vertex sample types (their getters: VertexSampleValueMeta.h). A
// library above that animates another value type includes KeyframedValueImpl.h.
