// Allocation speed beside the system allocator, in one run: 8-768-byte objects of mixed sizes and
// lifetimes on one thread and on four, through the size-class pools, the global heap, the String arena
// and the audio heap. The counters are speeds relative to malloc measured in the same run (above 1 is
// faster than malloc).
#include "audio/SoundSystem.h"
#include "bench/BenchStatistics.h"
#include "foundation/GlobalHeap.h"
#include "foundation/SizeClassPool.h"
#include "foundation/StringArena.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

// Each thread keeps this many slots; a step frees the block of a random slot and puts a new one there,
// so lifetimes range from one step to the whole run.
constexpr int kSlots = 1024;
constexpr int kStepsPerThread = 200000;

// Three requests in four are small (8-128 bytes), the rest up to 768 bytes: the engine's node and
// record sizes.
inline uint32_t SizeFor(uint32_t r) {
    return (r & 3) != 0 ? 8u + (r >> 2) % 121u : 129u + (r >> 2) % 640u;
}

struct SystemSource {
    static void* Take(uint32_t n) { return std::malloc(n); }
    static void Give(void* p, uint32_t) { std::free(p); }
};
// Callers name the size each time, as an allocator without a cached pool does.
struct PoolSource {
    static void* Take(uint32_t n) {
        return SizeClassPool::FindForSize(static_cast<int>(n))->Alloc(static_cast<int>(n), "bench");
    }
    static void Give(void* p, uint32_t n) { SizeClassPool::FindForSize(static_cast<int>(n))->Free(p); }
};
struct HeapSource {
    static void* Take(uint32_t n) { return GlobalHeap::Alloc(n, GlobalHeap::kDefaultAlignment); }
    static void Give(void* p, uint32_t) { GlobalHeap::Free(p); }
};
struct ArenaSource {
    static void* Take(uint32_t n) { return StringArena::Alloc(n); }
    static void Give(void* p, uint32_t) { StringArena::Free(p); }
};
struct AudioSource {
    static void* Take(uint32_t n) { return SoundSystem::AudioAlloc(n); }
    static void Give(void* p, uint32_t) { SoundSystem::AudioFree(p); }
};

template <typename Source> void RunSteps(uint32_t seed) {
    void* blocks[kSlots] = {};
    uint32_t sizes[kSlots] = {};
    for (int step = 0; step < kStepsPerThread; ++step) {
        seed = seed * 1664525u + 1013904223u;
        const int slot = static_cast<int>((seed >> 8) % kSlots);
        if (blocks[slot])
            Source::Give(blocks[slot], sizes[slot]);
        sizes[slot] = SizeFor(seed >> 16 | seed << 16);
        blocks[slot] = Source::Take(sizes[slot]);
        // The caller writes its object, as real callers do.
        if (blocks[slot])
            static_cast<unsigned char*>(blocks[slot])[0] = static_cast<unsigned char>(step);
    }
    for (int slot = 0; slot < kSlots; ++slot)
        if (blocks[slot])
            Source::Give(blocks[slot], sizes[slot]);
    benchmark::ClobberMemory();
}

// Wall time of every thread doing its steps, from a common start.
template <typename Source> double WallSeconds(int threads) {
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&ready, &go, t] {
            ready.fetch_add(1);
            while (!go.load(std::memory_order_acquire))
                std::this_thread::yield();
            RunSteps<Source>(0x9E3779B9u * static_cast<uint32_t>(t + 1));
        });
    }
    while (ready.load() < threads)
        std::this_thread::yield();
    const auto start = std::chrono::steady_clock::now();
    go.store(true, std::memory_order_release);
    for (std::thread& w : workers)
        w.join();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Argument: thread count. Sources take turns within each iteration, the first of them changing from one
// iteration to the next, so that machine load drifts evenly over them; the counters are the medians over
// the iterations of malloc's time over each source's time for the same steps, so that one disturbed
// iteration cannot decide them.
void BM_MixedLifetimesSpeedVsMalloc(benchmark::State& state) {
    SoundSystem::Initialize();
    const int threads = static_cast<int>(state.range(0));
    enum { kSystem, kPool, kHeap, kArena, kAudio, kSourceCount };
    double (*const timers[kSourceCount])(int) = {&WallSeconds<SystemSource>, &WallSeconds<PoolSource>,
                                                 &WallSeconds<HeapSource>, &WallSeconds<ArenaSource>,
                                                 &WallSeconds<AudioSource>};
    std::vector<double> ratios[kSourceCount];
    double system = 0;
    int first = 0;
    for (auto _ : state) {
        double seconds[kSourceCount];
        for (int k = 0; k < kSourceCount; ++k) {
            const int source = (first + k) % kSourceCount;
            seconds[source] = timers[source](threads);
        }
        first = (first + 1) % kSourceCount;
        system += seconds[kSystem];
        for (int source = kPool; source < kSourceCount; ++source)
            ratios[source].push_back(seconds[kSystem] / seconds[source]);
    }
    // Wall time per step of one thread: a free and an allocation.
    state.counters["malloc_ns_per_step"] = system * 1e9 / (double(state.iterations()) * kStepsPerThread);
    state.counters["pools_x_malloc"] = MedianOf(ratios[kPool]);
    state.counters["global_heap_x_malloc"] = MedianOf(ratios[kHeap]);
    state.counters["string_arena_x_malloc"] = MedianOf(ratios[kArena]);
    state.counters["audio_heap_x_malloc"] = MedianOf(ratios[kAudio]);
}

} // namespace

BENCHMARK(BM_MixedLifetimesSpeedVsMalloc)
    ->Arg(1)
    ->Arg(4)
    ->Iterations(10)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
