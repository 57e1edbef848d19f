// Sampling 500 compressed transform streams (100 keys over 10 s) at 30 frames a second: forward beside
// as many slerp-and-lerp pairs in a plain loop, and stepping back each frame beside the forward pass.
#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <memory>
#include <vector>

#include "anim/mixers/ComputedValue.h"
#include "anim/values/KeyframedValue.h"
#include "tests/anim/CompressedStreamKeysBytes.h"

namespace {

// Synthetic transform streams are built once per benchmark, then each timed pass walks all frames
// in one direction and samples every stream at each frame. The streams outlive the passes, so any
// playback position a stream keeps carries over from one pass to the next. Processor time is
// summed over the iterations and turned into counters only at the end, which makes the ratios
// weigh totals rather than single runs.
constexpr int kStreams = 500;
constexpr int kKeys = 100;
constexpr float kSeconds = 10.0f;
constexpr int kFrames = 300;

double StreamSeconds(std::clock_t start) {
    return double(std::clock() - start) / CLOCKS_PER_SEC;
}

// Streams of a turning, travelling bone with smooth keys, loaded from our writer's form.
std::vector<std::unique_ptr<stream_keys::Loaded<CompressedTransformKeys>>> MakeStreams() {
    std::vector<std::unique_ptr<stream_keys::Loaded<CompressedTransformKeys>>> streams;
    for (int s = 0; s < kStreams; ++s) {
        std::vector<float> keys;
        std::vector<float> times;
        std::vector<int32_t> modes;
        for (int k = 0; k < kKeys; ++k) {
            // The angle differs by stream as well as by key, so no two streams hold the same data;
            // sine and cosine of one angle keep each rotation at unit length.
            const float a = 0.05f * float(k) + 0.01f * float(s);
            // Seven floats per key, rotation x, y, z, w and then translation, matching the 7 given
            // to Form below.
            keys.insert(keys.end(),
                        {0.0f, std::sin(a), 0.0f, std::cos(a), float(k) * 0.1f, std::sin(a), 0.0f});
            // Dividing by kKeys - 1 puts key 0 at 0 s and key 99 at exactly 10 s, about 0.101 s
            // apart, so roughly three frames fall in each interval.
            times.push_back(kSeconds * float(k) / float(kKeys - 1));
            modes.push_back(eTangentSmooth);
        }
        streams.push_back(std::make_unique<stream_keys::Loaded<CompressedTransformKeys>>(
            stream_keys::Form<7>(kTransformKeysLayout, keys, times, modes), 1u << 14));
    }
    return streams;
}

// The frames' times, forward or from the end back.
float FrameTime(int frame, bool backwards) {
    const int f = backwards ? kFrames - 1 - frame : frame;
    // Dividing by kFrames keeps the last frame short of the final key: frame 299 gives about 9.967
    // s. Backwards, frame 0 takes that time and frame 299 takes 0 s.
    return kSeconds * float(f) / float(kFrames);
}

double SamplePass(std::vector<std::unique_ptr<stream_keys::Loaded<CompressedTransformKeys>>>& streams,
                  bool backwards) {
    const float contribution = 1.0f;
    ComputedValue<Transform> record;
    const std::clock_t start = std::clock();
    // Frames are the outer loop, so each stream advances one frame per visit with the other 499
    // sampled in between.
    for (int frame = 0; frame < kFrames; ++frame)
        for (auto& stream : streams) {
            stream->mValue.ComputeValue(&record, nullptr, FrameTime(frame, backwards), &contribution);
            benchmark::DoNotOptimize(record);
        }
    return StreamSeconds(start);
}

void BM_TransformStreams500Forward(benchmark::State& state) {
    auto streams = MakeStreams();
    // Both rotations are unit length and clearly apart, as Slerp needs for a real interpolation.
    const Quaternion a(0.0f, 0.2f, 0.0f, 0.9797959f);
    const Quaternion b(0.0f, 0.6f, 0.0f, 0.8f);
    double seconds = 0, floor = 0;
    for (auto _ : state) {
        seconds += SamplePass(streams, false);
        const std::clock_t start = std::clock();
        for (int frame = 0; frame < kFrames; ++frame)
            for (int s = 0; s < kStreams; ++s) {
                const float u = float(s) / float(kStreams);
                Quaternion q;
                Slerp(q, a, b, u);
                const Vector3 t = Vector3(0.0f, 1.0f, 0.0f) * u;
                benchmark::DoNotOptimize(q);
                benchmark::DoNotOptimize(t);
            }
        floor += StreamSeconds(start);
    }
    // One pass takes 300 * 500 = 150,000 samples, so 0.015 s per pass reads as 100 ns.
    state.counters["ns_per_sample"] = seconds * 1e9 / (double(state.iterations()) * kFrames * kStreams);
    state.counters["ratio_to_slerp_lerp"] = seconds / floor;
}
BENCHMARK(BM_TransformStreams500Forward)->Unit(benchmark::kMillisecond)->Iterations(5);

// Each backward frame reaches an earlier interval now and then, which rewinds to key 0.
void BM_TransformStreams500Backward(benchmark::State& state) {
    auto streams = MakeStreams();
    double backward = 0, forward = 0;
    for (auto _ : state) {
        // Both directions use the same streams and the same set of times, leaving the order of
        // sampling as the difference measured.
        backward += SamplePass(streams, true);
        forward += SamplePass(streams, false);
    }
    state.counters["ratio_to_forward"] = backward / forward;
}
BENCHMARK(BM_TransformStreams500Backward)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
