// The member definitions of KeyframedValue<T>: keys, derived sample data, the keyframed view and
// sampling. Included by the unit that instantiates the library's value types, and by a library above
// that animates another one.
#pragma once
#include <algorithm>

#include "anim/values/KeyInterpolation.h"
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

template <class T> void KeyframedValue<T>::UpdateSampleData() {
    const int32_t count = mSamples.GetSize();
    if (count == 0)
        return;
    for (int32_t i = 0; i + 1 < count; ++i) {
        const float gap = mSamples[i + 1].mTime - mSamples[i].mTime;
        mSamples[i].mRecipTimeToNextSample = gap > kMinKeyGap ? 1.0f / gap : 0.0f;
    }
    mSamples[count - 1].mRecipTimeToNextSample = 1.0f;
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

// A keyframed value is never a mixer, so no pending sort can precede the read of its additive flag.
template <class T>
void KeyframedValue<T>::ComputeValue(void* result, PlaybackController*, float time,
                                     const float* contribution) {
    using Rules = KeySampleRules<T>;
    auto& record = *static_cast<ComputedValue<T>*>(result);
    const bool additive = this->HasFlags(eValueAdditive);
    const int32_t n = mSamples.GetSize();
    if (n == 0) {
        StoreEmptyValue(record, additive);
        return;
    }
    const Sample* const s = mSamples.GetData();
    const float c = *contribution;
    if (time < s[0].mTime || n == 1) {
        StoreSampledValue(record, s[0].mValue, additive, c);
        return;
    }
    if (time >= s[n - 1].mTime) {
        StoreSampledValue(record, s[n - 1].mValue, additive, c);
        return;
    }
    int32_t lo = 0;
    int32_t hi = n - 1;
    do {
        const int32_t mid = (lo + hi) / 2;
        if (time >= s[mid].mTime)
            lo = mid;
        else
            hi = mid;
    } while (hi - lo > 1);
    // Not clamped here: the segments clamp, and keys closer than kMinKeyGap give 0 throughout.
    const float t = (time - s[lo].mTime) * s[lo].mRecipTimeToNextSample;
    const int32_t lowerMode = s[lo].mTangentMode;
    const int32_t upperMode = s[hi].mTangentMode;
    if (lowerMode == eTangentKnot && upperMode == eTangentKnot) {
        StoreSampledValue<T>(record, KeyLerp(s[lo].mValue, s[hi].mValue, t), additive, c);
        return;
    }
    if (lowerMode == eTangentStepped) {
        StoreSampledValue(record, s[lo].mValue, additive, c);
        return;
    }
    const T& p1 = s[lo].mValue;
    const T& p2 = s[hi].mValue;
    // Flat: the opposite key (zero slope); Smooth: the real neighbour (the key itself at the ends);
    // anything else: the far key reflected through the near one (a straight run on).
    const T p0 = lowerMode == eTangentFlat     ? p2
                 : lowerMode == eTangentSmooth ? (lo >= 1 ? s[lo - 1].mValue : p1)
                                               : T(KeyLerp(p2, p1, 2.0f));
    const T p3 = upperMode == eTangentFlat     ? p1
                 : upperMode == eTangentSmooth ? (hi + 1 < n ? s[hi + 1].mValue : p2)
                                               : T(KeyLerp(p1, p2, 2.0f));
    T v = typename Rules::Spline(p0, p1, p2, p3).Evaluate(t);
    Rules::FinishSegment(v);
    StoreSampledValue(record, v, additive, c);
}
