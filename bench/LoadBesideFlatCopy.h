// A reader's load from memory timed beside copying the same bytes into a flat array, the anchor of the
// benchmarks that read whole files: processor time of both, per load.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <vector>

// `load(bytes)` reads the file and answers how many of its entries it holds (reported as `countName`).
template <class Load>
void TimeLoadBesideFlatCopy(benchmark::State& state, const std::vector<uint8_t>& bytes, const char* countName,
                            Load load) {
    const auto seconds = [](std::clock_t start) { return double(std::clock() - start) / CLOCKS_PER_SEC; };
    std::vector<uint8_t> flat(bytes.size());
    double loading = 0, floor = 0;
    int64_t count = 0;
    for (auto _ : state) {
        std::clock_t start = std::clock();
        count += load(bytes);
        loading += seconds(start);
        start = std::clock();
        std::memcpy(flat.data(), bytes.data(), bytes.size());
        benchmark::ClobberMemory();
        floor += seconds(start);
    }
    const double iterations = double(state.iterations());
    state.counters[countName] = double(count) / iterations;
    state.counters["ms_per_load"] = loading * 1e3 / iterations;
    state.counters["ratio_to_flat_copy"] = floor > 0 ? loading / floor : 0.0;
}
