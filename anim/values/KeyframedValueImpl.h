// The member definitions of KeyframedValue<T>: keys, derived sample data, the keyframed view and
// sampling. Included by the unit that instantiates the library's value types, and by a library above
// that animates another one.
#pragma once
#include <algorithm>

#include "anim/values/KeyInterpolation.h"
#include "anim/values/KeySegmentSampling.h"
#include "anim/values/KeyframedValue.h"
#include "anim/values/KeyframedValueMeta.h"
#include "anim/values/VertexSampleInterpolation.h"

template <class T>
KeyframedValue<T>::KeyframedValue(const KeyframedValue& other)
    : KeyframedValueInterface(other), AnimatedValueInterface<T>(other), mMinVal(other.mMinVal),
      mMaxVal(other.mMaxVal), mSamples(other.mSamples) {}

template <class T> KeyframedValue<T>::~KeyframedValue() = default;

template <class T> void KeyframedValue<T>::AddSample(float time, const T& value, int32_t tangentMode) {
    // value may be a key of this track: growing the samples would move it away before it is copied.
    const T kept(value);
    Sample& added = mSamples.PushBackDefault();
    added.mValue = kept;
    added.mTime = time;
    added.mTangentMode = tangentMode == eTangentUnknown ? eTangentKnot : tangentMode;
    // Stable: keys at equal times keep the order they were added in.
    std::stable_sort(mSamples.begin(), mSamples.end(),
                     [](const Sample& a, const Sample& b) { return a.mTime < b.mTime; });
    UpdateSampleData();
}

template <class T> void KeyframedValue<T>::UpdateSampleReciprocals() {
    const int32_t count = mSamples.GetSize();
    if (count == 0)
        return;
    for (int32_t i = 0; i + 1 < count; ++i) {
        mSamples[i].mRecipTimeToNextSample = SegmentFactor(mSamples[i].mTime, mSamples[i + 1].mTime);
    }
    mSamples[count - 1].mRecipTimeToNextSample = 1.0f;
}

template <class T> void KeyframedValue<T>::UpdateSampleData() {
    UpdateSampleReciprocals();
    for (Sample& sample : mSamples) {
        if constexpr (std::is_same_v<T, bool>)
            sample.mTangentMode = eTangentStepped;
        if (sample.mTangentMode == eTangentUnknown) {
            if constexpr (std::is_same_v<T, String>)
                sample.mTangentMode = eTangentStepped;
            else
                sample.mTangentMode = sample.mbInterpolateToNextKey ? eTangentKnot : eTangentStepped;
        }
    }
}

template <class T> float KeyframedValue<T>::GetFirstKeyTime() const {
    return mSamples.IsEmpty() ? kNoKeysFirstTime : mSamples[0].mTime;
}

template <class T> float KeyframedValue<T>::GetLastKeyTime() const {
    return mSamples.IsEmpty() ? 0.0f : mSamples[mSamples.GetSize() - 1].mTime;
}

template <class T>
int32_t KeyframedValue<T>::GetKeys(DCArray<float>* times, DCArray<int32_t>* modes, void* values) const {
    auto* const valueArray = static_cast<DCArray<T>*>(values);
    if (times)
        times->Clear();
    if (modes)
        modes->Clear();
    if (valueArray)
        valueArray->Clear();
    for (const Sample& sample : mSamples) {
        if (times)
            times->PushBack(sample.mTime);
        if (modes)
            modes->PushBack(sample.mTangentMode);
        if (valueArray)
            valueArray->PushBack(sample.mValue);
    }
    return mSamples.GetSize();
}

template <class T> MetaClassDescription* KeyframedValue<T>::GetValueDescription() const {
    return ::GetMetaClassDescription<T>();
}

template <class T> MetaClassDescription* KeyframedValue<T>::GetMetaClassDescription() const {
    return ::GetMetaClassDescription<KeyframedValue<T>>();
}

template <class T> MetaClassDescription* KeyframedValue<T>::GetSampleDescription() const {
    return ::GetMetaClassDescription<Sample>();
}

template <class T> void* KeyframedValue<T>::GetSample(int32_t index) {
    return index >= 0 && index < mSamples.GetSize() ? &mSamples[index] : nullptr;
}

template <class T> void* KeyframedValue<T>::GetSampleValue(int32_t index) {
    return index >= 0 && index < mSamples.GetSize() ? &mSamples[index].mValue : nullptr;
}

// The samples as the shared key sampler reads them.
template <class T> struct KeyframedSampleView {
    const KeyframedSample<T>* mpSamples;
    int32_t mCount;
    int32_t GetCount() const { return mCount; }
    float GetTime(int32_t i) const { return mpSamples[i].mTime; }
    const T& GetValue(int32_t i) const { return mpSamples[i].mValue; }
    int32_t GetMode(int32_t i) const { return mpSamples[i].mTangentMode; }
    float GetFactor(int32_t i) const { return mpSamples[i].mRecipTimeToNextSample; }
};

// A keyframed value is never a mixer, so no pending sort can precede the read of its additive flag.
template <class T>
void KeyframedValue<T>::ComputeValue(void* result, PlaybackController*, float time,
                                     const float* contribution) {
    const KeyframedSampleView<T> view{mSamples.GetData(), mSamples.GetSize()};
    SampleKeys(*static_cast<ComputedValue<T>*>(result), view, time, contribution,
               this->HasFlags(eValueAdditive));
}
