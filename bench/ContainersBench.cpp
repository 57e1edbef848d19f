// Costs of the engine containers, callback lists and scratch allocation on their hot paths.
#include "foundation/CallbackList.h"
#include "foundation/Callbacks.h"
#include "foundation/DCArray.h"
#include "foundation/Map.h"
#include "foundation/Ptr.h"
#include "foundation/ScratchBuffer.h"
#include "foundation/Thread.h"

#include <benchmark/benchmark.h>

namespace {

// Appending is amortised constant: the capacity doubles with a minimum of four.
void BM_DCArrayAppend(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        DCArray<int> a;
        for (int i = 0; i < count; ++i)
            a.PushBack(i);
        benchmark::DoNotOptimize(a.GetData());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_DCArrayAppend)->Arg(16)->Arg(4096);

// Map nodes come from the size-class pools.
void BM_MapInsertErase(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Map<int, int> m;
        for (int i = 0; i < count; ++i)
            m[i * 7919 % count] = i;
        benchmark::DoNotOptimize(m.size());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_MapInsertErase)->Arg(256);

struct Listener {
    void OnValue(int v) { mSum += v; }
    int mSum = 0;
};

// A property key firing its callbacks: one virtual call per callback.
void BM_CallbackListCall(benchmark::State& state) {
    Listener listeners[8];
    CallbackList list;
    for (Listener& l : listeners)
        list.Add(NewCallback(&l, &Listener::OnValue));
    const int value = 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(list.Call(&value));
    state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(BM_CallbackListCall);

// An uncounted Ptr must cost what a raw pointer costs.
struct Plain {
    int mValue = 0;
};
void BM_PtrCopyUncounted(benchmark::State& state) {
    Plain plain;
    Ptr<Plain> p(&plain);
    for (auto _ : state) {
        Ptr<Plain> copy(p);
        benchmark::DoNotOptimize(copy.get());
    }
}
BENCHMARK(BM_PtrCopyUncounted);

// A scratch allocation is a round-up and an addition; release is one store.
void BM_ScratchAllocRelease(benchmark::State& state) {
    RecordMainThread();
    const int mark = FastTempBuffer::GetMark();
    for (auto _ : state) {
        for (int i = 0; i < 64; ++i)
            benchmark::DoNotOptimize(FastTempBuffer::Alloc(48, 16));
        FastTempBuffer::Release(mark);
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_ScratchAllocRelease);

} // namespace
