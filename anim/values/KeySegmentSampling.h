// Sampling a list of keys at a time: the bisection, the segment factor, the knot-to-knot blend, the
// stepped hold and the four-point segment, shared by every keyed value kind (keyframed values and
// generic compressed keys); the kinds differ only in where their keys, times and modes live.
#pragma once
#include <cstdint>

#include "anim/values/KeyInterpolation.h"
#include "anim/values/KeyframedValue.h"

// The factor that turns a time within the segment from `lo` to `hi` into u: 1 / gap, or 0 for keys at
// most kMinKeyGap apart.
inline float SegmentFactor(float lo, float hi) {
    const float gap = hi - lo;
    return gap > kMinKeyGap ? 1.0f / gap : 0.0f;
}

// `keys` answers GetCount(), GetTime(i), GetValue(i) (a const T&), GetMode(i) (a TangentMode) and
// GetFactor(i) (SegmentFactor from key i to key i + 1). The record receives the sample of `time`
// (StoreSampledValue); a list without keys gives T's empty value with contribution 0. `contribution` is
// read only when there are keys. Inline in each value kind's ComputeValue, which is little more than it.
template <class T, class Keys>
[[gnu::always_inline]] inline void SampleKeys(ComputedValue<T>& record, const Keys& keys, float time,
                                              const float* contribution, bool additive) {
    using Rules = KeySampleRules<T>;
    const int32_t n = keys.GetCount();
    if (n == 0) {
        StoreEmptyValue(record, additive);
        return;
    }
    const float c = *contribution;
    if (time < keys.GetTime(0) || n == 1) {
        StoreSampledValue<T>(record, keys.GetValue(0), additive, c);
        return;
    }
    if (time >= keys.GetTime(n - 1)) {
        StoreSampledValue<T>(record, keys.GetValue(n - 1), additive, c);
        return;
    }
    int32_t lo = 0;
    int32_t hi = n - 1;
    while (hi - lo > 1) {
        const int32_t mid = (lo + hi) / 2;
        if (time >= keys.GetTime(mid))
            lo = mid;
        else
            hi = mid;
    }
    // Not clamped here: the segments clamp, and keys closer than kMinKeyGap give 0 throughout.
    const float u = (time - keys.GetTime(lo)) * keys.GetFactor(lo);
    const int32_t lowerMode = keys.GetMode(lo);
    const int32_t upperMode = keys.GetMode(hi);
    const T& p1 = keys.GetValue(lo);
    const T& p2 = keys.GetValue(hi);
    if (lowerMode == eTangentKnot && upperMode == eTangentKnot) {
        StoreSampledValue<T>(record, KeyLerp(p1, p2, u), additive, c);
        return;
    }
    if (lowerMode == eTangentStepped) {
        StoreSampledValue<T>(record, p1, additive, c);
        return;
    }
    // Flat: the opposite key (zero slope); Smooth: the real neighbour (the key itself at the ends);
    // anything else: the far key reflected through the near one (a straight run on).
    const T p0 = lowerMode == eTangentFlat     ? p2
                 : lowerMode == eTangentSmooth ? (lo >= 1 ? keys.GetValue(lo - 1) : p1)
                                               : T(KeyLerp(p2, p1, 2.0f));
    const T p3 = upperMode == eTangentFlat     ? p1
                 : upperMode == eTangentSmooth ? (hi + 1 < n ? keys.GetValue(hi + 1) : p2)
                                               : T(KeyLerp(p1, p2, 2.0f));
    T v = typename Rules::Spline(p0, p1, p2, p3).Evaluate(u);
    Rules::FinishSegment(v);
    StoreSampledValue(record, v, additive, c);
}
