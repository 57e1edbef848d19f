// Sampling keyframed values: 10,000 float and 10,000 Quaternion values (8 smooth keys each) at random
// times, beside the same search and segment on plain arrays; and seeking forward through a 1,000-key
// packed time stream beside decoding all of its times at once.
#include <benchmark/benchmark.h>

#include <ctime>
#include <random>
#include <vector>

#include "anim/compressed/CompressedKeyTimeStream.h"
#include "anim/values/KeyInterpolation.h"
#include "anim/values/KeyframedValue.h"
#include "tests/anim/CompressedStreamBytes.h"

namespace {

// Each benchmark times the engine's code and then a plain anchor on the same data in every
// iteration, and reports the ratio of the two sums. BenchSampling fills a KeyframedValue and a
// PlainTrack with identical keys, then samples both at the same times, with SamplePlain as the
// anchor. KeySampleRules supplies the anchor's spline, so the ratio mainly shows what surrounds
// the curve arithmetic. The stream benchmark compares many small seeks with one bulk decode.
constexpr int kValues = 10000;
constexpr int kKeys = 8;
constexpr int kRounds = 20; // samples of every value per iteration

double Seconds(std::clock_t start) {
    return double(std::clock() - start) / CLOCKS_PER_SEC;
}

// The anchor: keys as plain arrays, the same bisection and the same smooth segment.
template <class T> struct PlainTrack {
    float mTimes[kKeys];
    T mValues[kKeys];
};

template <class T> T SamplePlain(const PlainTrack<T>& track, float time) {
    if (time < track.mTimes[0])
        return track.mValues[0];
    if (time >= track.mTimes[kKeys - 1])
        return track.mValues[kKeys - 1];
    // The early returns leave mTimes[lo] <= time < mTimes[hi], and each step keeps that true until
    // the two are neighbours. For keys at 0 to 7 and time 4.3, the pair goes (0,7), (3,7), (3,5),
    // (4,5), and t becomes 0.3.
    int lo = 0, hi = kKeys - 1;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        (time >= track.mTimes[mid] ? lo : hi) = mid;
    }
    const float t = (time - track.mTimes[lo]) / (track.mTimes[hi] - track.mTimes[lo]);
    // The first and last segments lack an outer neighbour, so the end key stands in for it;
    // segment 4 to 5 uses keys 3 and 6.
    const T& p0 = lo > 0 ? track.mValues[lo - 1] : track.mValues[lo];
    const T& p3 = hi + 1 < kKeys ? track.mValues[hi + 1] : track.mValues[hi];
    T v = typename KeySampleRules<T>::Spline(p0, track.mValues[lo], track.mValues[hi], p3).Evaluate(t);
    KeySampleRules<T>::FinishSegment(v);
    return v;
}

// The unnamed second parameter only selects the overload, letting BenchSampling call
// KeyValue(random, T()) for either type.
float KeyValue(std::mt19937& random, float) {
    return std::uniform_real_distribution<float>(-10.0f, 10.0f)(random);
}
Quaternion KeyValue(std::mt19937& random, Quaternion) {
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    Quaternion q(unit(random), unit(random), unit(random), unit(random));
    return q.Normalize();
}

template <class T> void BenchSampling(benchmark::State& state) {
    std::mt19937 random(62);
    std::vector<KeyframedValue<T>> values(kValues);
    std::vector<PlainTrack<T>> tracks(kValues);
    for (int v = 0; v < kValues; ++v)
        for (int k = 0; k < kKeys; ++k) {
            // Drawn once and stored in both containers; separate draws would make the two loops
            // sample different curves.
            const T key = KeyValue(random, T());
            values[v].AddSample(float(k), key, eTangentSmooth);
            tracks[v].mTimes[k] = float(k);
            tracks[v].mValues[k] = key;
        }
    std::vector<float> times(kValues);
    // Keys lie at 0 to 7 but times run from -0.5 to 8.5, so about two samples in nine fall outside
    // the keys and take SamplePlain's early returns.
    std::uniform_real_distribution<float> when(-0.5f, float(kKeys) + 0.5f);
    for (float& t : times)
        t = when(random);
    const float contribution = 1.0f;
    double seconds = 0, floor = 0;
    for (auto _ : state) {
        ComputedValue<T> record;
        std::clock_t start = std::clock();
        for (int round = 0; round < kRounds; ++round)
            for (int v = 0; v < kValues; ++v) {
                values[v].ComputeValue(&record, nullptr, times[v], &contribution);
                benchmark::DoNotOptimize(record);
            }
        seconds += Seconds(start);
        start = std::clock();
        for (int round = 0; round < kRounds; ++round)
            for (int v = 0; v < kValues; ++v) {
                T plain = SamplePlain(tracks[v], times[v]);
                benchmark::DoNotOptimize(plain);
            }
        floor += Seconds(start);
    }
    const double samples = double(state.iterations()) * kRounds * kValues;
    state.counters["ns_per_sample"] = seconds * 1e9 / samples;
    state.counters["ratio_to_plain_loop"] = seconds / floor;
}

void BM_SampleFloatKeyframed10000(benchmark::State& state) {
    BenchSampling<float>(state);
}
BENCHMARK(BM_SampleFloatKeyframed10000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SampleQuaternionKeyframed10000(benchmark::State& state) {
    BenchSampling<Quaternion>(state);
}
BENCHMARK(BM_SampleQuaternionKeyframed10000)->Unit(benchmark::kMillisecond)->Iterations(5);

// Seeking to 4,000 rising times across the keys (as playback does) beside one DecodeAll of the stream.
void BM_TimeStreamSeekForward1000Keys(benchmark::State& state) {
    constexpr int kStreamKeys = 1000;
    constexpr int kSeeks = 4000;
    std::vector<float> stored;
    // Every fifth key comes 4 ms late, which makes the spacing uneven yet still rising, as 4 ms is
    // less than the 33.3 ms step.
    for (int i = 0; i < kStreamKeys; ++i)
        stored.push_back(float(i) / 30.0f + (i % 5 == 0 ? 0.004f : 0.0f));
    const std::vector<uint8_t> bytes = stream_bytes::EncodeTimes(stored);
    CompressedKeyTimeStream stream;
    std::vector<float> decoded(kStreamKeys);
    double seconds = 0, floor = 0;
    for (auto _ : state) {
        // Attached again outside the timed part, since each pass starts over from time 0. The
        // seeks then advance by 1/120 s, about four per key interval, and the last few run past
        // the final key.
        stream.AttachBytes(bytes.data(), uint32_t(bytes.size()));
        float lo = 0.0f, hi = 0.0f;
        std::clock_t start = std::clock();
        for (int i = 0; i < kSeeks; ++i)
            benchmark::DoNotOptimize(
                stream.Seek(float(i) * (float(kStreamKeys) / 30.0f) / kSeeks, kStreamKeys, lo, hi));
        seconds += Seconds(start);
        start = std::clock();
        stream.DecodeAll(decoded.data(), kStreamKeys);
        benchmark::ClobberMemory();
        floor += Seconds(start);
    }
    state.counters["us_per_pass"] = seconds * 1e6 / double(state.iterations());
    // Compares 4,000 seeks with one decode of 1,000 times, so it is a ratio of whole passes and
    // not of single operations.
    state.counters["ratio_to_decode_all"] = seconds / floor;
}
BENCHMARK(BM_TimeStreamSeekForward1000Keys)->Unit(benchmark::kMicrosecond)->Iterations(200);

} // namespace
