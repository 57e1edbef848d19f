// Mixing one frame of 200 handle-valued properties (four entries each, two priority groups) beside
// assigning the same handles in a plain loop: the walk copies each entry's handle into a record and the
// highest group's last one into the result, as the loop does; and the heap requests made while mixing,
// which should be none.
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "anim/PlaybackController.h"
#include "anim/mixers/ComputedValue.h"
#include "bench/MixerBenchRig.h"
#include "anim/mixers/HandleMixer.h"
#include "foundation/GlobalHeap.h"
#include "foundation/Thread.h"
#include "object/HandleObjectInfo.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"

namespace {

constexpr int kHandleProperties = 200;
constexpr int kHandleEntries = 4;
constexpr int kHandleFrames = 100; // frames per iteration
// Two entries share the upper priority at half contribution each, two the lower at full: the upper
// group decides, its last entry in list order gives the handle.
constexpr int32_t kHandlePriorities[kHandleEntries] = {10, 10, 5, 5};
constexpr float kHandleContributions[kHandleEntries] = {0.5f, 0.5f, 1.0f, 1.0f};
constexpr float kHandleWeight[1] = {1.0f};
// Bound in that order, equal priorities list the later-bound first: entry 0 is the upper group's last.
constexpr int kDecidingEntry = 0;

using SetHandle = Handle<PropertySet>;

double HandleSeconds(std::clock_t start) {
    return double(std::clock() - start) / CLOCKS_PER_SEC;
}

class ConstantHandle final : public AnimatedValueInterface<SetHandle> {
public:
    explicit ConstantHandle(const SetHandle& value) : mValue(value) {}
    void ComputeValue(void* result, PlaybackController*, float, const float* contribution) override {
        auto& record = *static_cast<ComputedValue<SetHandle>*>(result);
        record.mValue = mValue;
        record.mContribution = *contribution;
    }
    SetHandle mValue;
};

void BM_Mix200HandleProperties(benchmark::State& state) {
    RecordMainThread();
    ObjCacheManager cache;
    std::vector<Ptr<PlaybackController>> controllers =
        mixer_bench::PlayingControllers(kHandlePriorities, kHandleContributions, kHandleEntries);

    // Records without objects: the mixer only moves references.
    std::vector<std::vector<SetHandle>> handles(kHandleProperties);
    std::vector<std::unique_ptr<AnimationMixer<SetHandle>>> mixers;
    std::vector<std::unique_ptr<ConstantHandle>> values;
    for (int p = 0; p < kHandleProperties; ++p) {
        mixers.emplace_back(new AnimationMixer<SetHandle>);
        for (int e = 0; e < kHandleEntries; ++e) {
            const String name(("set" + std::to_string(p) + "_" + std::to_string(e) + ".prop").c_str());
            handles[p].emplace_back(cache.AddObject(name, nullptr, GetMetaClassDescription<PropertySet>()));
            values.emplace_back(new ConstantHandle(handles[p].back()));
            mixers[p]->AddEntry(controllers[e].get(), values.back().get(), kHandleWeight);
        }
    }
    std::vector<ComputedValue<SetHandle>> results(kHandleProperties);
    std::vector<SetHandle> plainResults(kHandleProperties);
    const float incoming = 1.0f;
    const auto mixFrame = [&] {
        for (int p = 0; p < kHandleProperties; ++p)
            mixers[p]->ComputeValue(&results[p], nullptr, 0.0f, &incoming);
    };

    const uint64_t heapRequests = mixer_bench::HeapRequestsOfFrame(mixFrame);

    double seconds = 0, floor = 0;
    SetHandle scratch;
    for (auto _ : state) {
        std::clock_t start = std::clock();
        for (int frame = 0; frame < kHandleFrames; ++frame) {
            mixFrame();
            benchmark::ClobberMemory();
        }
        seconds += HandleSeconds(start);
        start = std::clock();
        for (int frame = 0; frame < kHandleFrames; ++frame) {
            for (int p = 0; p < kHandleProperties; ++p) {
                for (int e = 0; e < kHandleEntries; ++e) {
                    scratch = handles[p][e];
                    benchmark::DoNotOptimize(scratch);
                }
                plainResults[p] = handles[p][kDecidingEntry];
                scratch.Clear();
            }
            benchmark::ClobberMemory();
        }
        floor += HandleSeconds(start);
    }
    const double frames = double(state.iterations()) * kHandleFrames;
    state.counters["us_per_frame"] = seconds * 1e6 / frames;
    state.counters["ratio_to_plain_loop"] = seconds / floor;
    state.counters["heap_requests_per_frame"] = double(heapRequests);
    // The results must agree with the anchor, or the ratio compares different work.
    int differing = 0;
    for (int p = 0; p < kHandleProperties; ++p)
        differing += results[p].mValue != plainResults[p];
    state.counters["differing_results"] = double(differing);
    results.clear();
    plainResults.clear();
    mixers.clear();
    values.clear();
    handles.clear();
    controllers.clear();
    PlaybackController::FlushPending();
    cache.Shutdown();
}
BENCHMARK(BM_Mix200HandleProperties)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
