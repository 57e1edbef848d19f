// Baseline: the cost of the system allocator for one small block, beside which the engine's pools are read.
#include <benchmark/benchmark.h>
#include <cstdlib>

static void BM_SystemMallocFree32(benchmark::State& state) {
    for (auto _ : state) {
        void* p = std::malloc(32);
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
}
BENCHMARK(BM_SystemMallocFree32);
