// Draw lists: a frame of 2,000 items made in the frame heap, added to one pass kind and sorted by key,
// beside sorting the same keys in a plain array.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <vector>

#include "foundation/LinearHeap.h"
#include "scene/SceneDrawItem.h"
#include "scene/SceneDrawLists.h"

namespace {

constexpr int kItems = 2000;
constexpr int kFrames = 100; // frames per iteration
constexpr int32_t kMainColorKind = 3;

// Processor time, not wall time: the figures should not depend on what else the machine runs.
double Seconds(std::clock_t start) {
    return double(std::clock() - start) / CLOCKS_PER_SEC;
}

// Keys as a frame of meshes makes them: a few layers and effects, in an order unrelated to the sort.
std::vector<uint64_t> FrameKeys() {
    std::vector<uint64_t> keys;
    uint32_t seed = 12345;
    for (int i = 0; i < kItems; ++i) {
        seed = seed * 1664525u + 1013904223u;
        keys.push_back(MakeSortKeyGrouped(seed >> 30, int32_t(seed >> 20 & 7), seed & 0x3FF));
    }
    return keys;
}

void BM_BuildAndSortDrawLists2000(benchmark::State& state) {
    const std::vector<uint64_t> keys = FrameKeys();
    LinearHeap& heap = LinearHeap::GetFrameRenderingHeap();
    SceneDrawLists lists;
    std::vector<uint64_t> plain;
    plain.reserve(kItems);
    double seconds = 0, floor = 0;
    for (auto _ : state) {
        std::clock_t start = std::clock();
        for (int frame = 0; frame < kFrames; ++frame) {
            for (const uint64_t key : keys) {
                SceneDrawItem* const item = SceneDrawLists::NewItem();
                item->mSortKey = key;
                lists.AddItem(kMainColorKind, item);
            }
            lists.SortPass(kMainColorKind);
            benchmark::DoNotOptimize(lists.GetSorted(kMainColorKind));
            lists.Reset();
            heap.Reset();
        }
        seconds += Seconds(start);
        start = std::clock();
        for (int frame = 0; frame < kFrames; ++frame) {
            plain.assign(keys.begin(), keys.end());
            std::sort(plain.begin(), plain.end());
            benchmark::DoNotOptimize(plain.data());
        }
        floor += Seconds(start);
    }
    state.counters["us_per_frame"] = seconds * 1e6 / (double(state.iterations()) * kFrames);
    state.counters["ratio_to_plain_sort"] = seconds / floor;
}
BENCHMARK(BM_BuildAndSortDrawLists2000)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
