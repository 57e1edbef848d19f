// Small-object allocation and release: size-class pools, String arena, fixed-range heap and global heap
// beside the system allocator, on one thread and on four.
#include "audio/SoundSystem.h"
#include "foundation/FixedRangeHeap.h"
#include "foundation/GlobalHeap.h"
#include "foundation/SizeClassPool.h"
#include "foundation/StringArena.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

namespace {

constexpr int kBatch = 256;

// Sizes cycle through small object sizes so that several general pools are used.
inline uint32_t SizeAt(int i) {
    return 8u + static_cast<uint32_t>((i * 24) % 180);
}

struct SystemSource {
    static void* Take(uint32_t n) { return std::malloc(n); }
    static void Give(void* p, uint32_t) { std::free(p); }
};
struct PoolSource {
    static void* Take(uint32_t n) {
        return SizeClassPool::FindForSize(static_cast<int>(n))->Alloc(static_cast<int>(n), "bench");
    }
    static void Give(void* p, uint32_t n) { SizeClassPool::FindForSize(static_cast<int>(n))->Free(p); }
};
struct ArenaSource {
    static void* Take(uint32_t n) { return StringArena::Alloc(n); }
    static void Give(void* p, uint32_t) { StringArena::Free(p); }
};
struct AudioSource {
    static void* Take(uint32_t n) { return SoundSystem::AudioAlloc(n); }
    static void Give(void* p, uint32_t) { SoundSystem::AudioFree(p); }
};
struct HeapSource {
    static void* Take(uint32_t n) { return GlobalHeap::Alloc(n, 16); }
    static void Give(void* p, uint32_t) { GlobalHeap::Free(p); }
};

// One batch: kBatch blocks taken, then given back in an interleaved order.
template <typename Source> void RunBatch(void** blocks) {
    for (int i = 0; i < kBatch; ++i)
        blocks[i] = Source::Take(SizeAt(i));
    benchmark::DoNotOptimize(blocks[kBatch - 1]);
    for (int i = 0; i < kBatch; i += 2)
        Source::Give(blocks[i], SizeAt(i));
    for (int i = 1; i < kBatch; i += 2)
        Source::Give(blocks[i], SizeAt(i));
}

template <typename Source> void BM_SmallObjects(benchmark::State& state) {
    if (state.thread_index() == 0)
        SoundSystem::Initialize();
    void* blocks[kBatch];
    for (auto _ : state)
        RunBatch<Source>(blocks);
    state.SetItemsProcessed(state.iterations() * kBatch);
}

// The fixed-range heap on its own (no lock): single-threaded only, as its owners use it.
void BM_SmallObjects_FixedRangeHeap(benchmark::State& state) {
    const uint32_t bytes = 4u << 20;
    uint8_t* block = static_cast<uint8_t*>(GlobalHeap::Alloc(bytes, 32));
    FixedRangeHeap heap;
    heap.Init(-1, block, block + bytes);
    void* blocks[kBatch];
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            blocks[i] = heap.Alloc(SizeAt(i));
        benchmark::DoNotOptimize(blocks[kBatch - 1]);
        for (int i = 0; i < kBatch; ++i)
            heap.Free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    GlobalHeap::Free(block);
}

template <typename Source> double SecondsFor(int batches) {
    void* blocks[kBatch];
    const auto start = std::chrono::steady_clock::now();
    for (int b = 0; b < batches; ++b)
        RunBatch<Source>(blocks);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The batch summary: each engine source's speed over the system allocator's for the same batches (all
// blocks of a batch taken, then all given back: every lifetime the same), in the sense of the mixed-lifetime
// benchmark's counters (above 1 is faster than malloc). A figure only: the allocator goals are the
// mixed-lifetime workload's (BM_MixedLifetimesSpeedVsMalloc), where blocks live from one step to the run.
void BM_BatchSpeedVsMalloc(benchmark::State& state) {
    SoundSystem::Initialize();
    double system = 0, pool = 0, arena = 0, audio = 0, heap = 0;
    for (auto _ : state) {
        system += SecondsFor<SystemSource>(200);
        pool += SecondsFor<PoolSource>(200);
        arena += SecondsFor<ArenaSource>(200);
        audio += SecondsFor<AudioSource>(200);
        heap += SecondsFor<HeapSource>(200);
    }
    state.counters["batch_pools_x_malloc"] = system / pool;
    state.counters["batch_string_arena_x_malloc"] = system / arena;
    state.counters["batch_audio_heap_x_malloc"] = system / audio;
    state.counters["batch_global_heap_x_malloc"] = system / heap;
}

} // namespace

BENCHMARK(BM_SmallObjects<SystemSource>)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_SmallObjects<PoolSource>)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_SmallObjects<ArenaSource>)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_SmallObjects<AudioSource>)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_SmallObjects<HeapSource>)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_SmallObjects_FixedRangeHeap);
BENCHMARK(BM_BatchSpeedVsMalloc)->Iterations(5);
