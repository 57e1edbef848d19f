// Sampling a 5,000-vertex compressed position stream (8 keys of 4-bit components: the stream's 16-bit byte
// count holds no more) at 60 frames a second, decoding a key every other frame and blending the two keys
// around the time into the result, beside a plain lerp of the same floats from one array into another.
#include <benchmark/benchmark.h>

#include <ctime>
#include <vector>

#include "anim/compressed/CompressedVertexKeys.h"
#include "anim/mixers/ComputedValue.h"
#include "tests/anim/CompressedStreamKeysBytes.h"
#include "tests/anim/PhonemeVertexKeysBytes.h"

namespace {

constexpr uint32_t kVertices = 5000;
constexpr uint32_t kKeys = 8;
constexpr uint32_t kWidth = 4;
constexpr int kFrames = 16;
// Two frames a key: every other frame crosses a key and decodes one.
constexpr float kFrameTime = 1.0f / 60.0f;

double VbSeconds(std::clock_t start) {
    return double(std::clock() - start) / CLOCKS_PER_SEC;
}

void BM_VertexPositionStream5000(benchmark::State& state) {
    using namespace lipvertex_bytes;
    const std::vector<uint8_t> form =
        VertexKeysForm(WavePositionStream(kKeys, kVertices, kWidth), kKeys, kVertices, FrameTimes(kKeys));
    stream_keys::Loaded<CompressedVertexPositionKeys> loaded(form, uint32_t(form.size()) + 64);
    if (!loaded.mbRead) {
        state.SkipWithError("the stream did not read");
        return;
    }
    std::vector<float> lower(kVertices * 3, 0.25f);
    std::vector<float> upper(kVertices * 3, 0.75f);
    std::vector<float> out(kVertices * 3);
    const float contribution = 1.0f;
    double seconds = 0;
    double anchor = 0;
    for (auto _ : state) {
        ComputedValue<C3PositionSamples> record;
        std::clock_t start = std::clock();
        for (int frame = 0; frame < kFrames; ++frame) {
            loaded.mValue.ComputeValue(&record, nullptr, float(frame) * kFrameTime, &contribution);
            benchmark::DoNotOptimize(record.mValue.mpData.get());
        }
        seconds += VbSeconds(start);
        start = std::clock();
        for (int frame = 0; frame < kFrames; ++frame) {
            const float u = float(frame % 2) * 0.5f;
            for (size_t i = 0; i < out.size(); ++i)
                out[i] = lower[i] + (upper[i] - lower[i]) * u;
            benchmark::DoNotOptimize(out.data());
        }
        anchor += VbSeconds(start);
    }
    state.counters["us_per_frame"] = seconds * 1e6 / (double(state.iterations()) * kFrames);
    state.counters["ratio_to_plain_lerp"] = seconds / anchor;
}
BENCHMARK(BM_VertexPositionStream5000)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
