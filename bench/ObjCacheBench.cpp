// Object cache speed: find-or-add of 100,000 distinct names and 1,000,000 lookups of existing ones
// (ns per operation, and the ratio to a standard hash map doing the same), and an eviction storm (a cache
// 4 x over its budget checked until it fits: time, passes and unload attempts, and the ratio to deleting
// the same objects in a plain loop).
#include <benchmark/benchmark.h>

#include <ctime>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/FrameTiming.h"
#include "foundation/String.h"
#include "object/CacheServices.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaClassTable.h"
#include "object/MetaOperationData.h"
#include "object/ObjCacheManager.h"
#include "object/RegisterMetaClassDescriptions.h"

namespace {

constexpr int kNames = 100000;
constexpr int kLookups = 1000000;
constexpr int64_t kMB = 1024 * 1024;
constexpr int kMaxPasses = 1000;

// Processor time, not wall time: the figures should not depend on what else the machine runs.
using Clock = std::clock_t;
Clock Now() {
    return std::clock();
}
double Seconds(Clock start) {
    return double(std::clock() - start) / CLOCKS_PER_SEC;
}

// A resource that holds graphics memory from the moment its record takes it until it is destroyed.
struct BenchTexture {
    int64_t mAccounted = 0;
    ~BenchTexture() { ModifyGraphicsMemoryInUse(-mAccounted); }
};

int BenchTextureSetObjectInfo(void* obj, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    static_cast<BenchTexture*>(obj)->mAccounted = kMB;
    ModifyGraphicsMemoryInUse(kMB);
    static_cast<HandleObjectInfo*>(ud)->SetGraphicsMemorySize(uint64_t(kMB));
    return eMetaOp_Succeed;
}

} // namespace

template <> struct MetaTypeTable<BenchTexture> {
    static constexpr const char* kName = "struct BenchTexture";
    static constexpr const char* kExtension = "btex";
    static constexpr MetaOperationEntry kOperations[] = {{eMetaOp_SetObjectInfo, BenchTextureSetObjectInfo}};
};

namespace {

MetaClassDescription* BenchTextureType() {
    RegisterMetaClassDescriptions();
    return GetMetaClassDescription<BenchTexture>();
}

const std::vector<String>& Names() {
    static const std::vector<String> names = [] {
        static const char* const stems[] = {"hero_face_diffuse", "scene_office", "chore_walk_in", "prefs"};
        std::vector<String> out;
        out.reserve(kNames);
        for (int i = 0; i < kNames; ++i)
            out.push_back(String(stems[i % 4]) + String("_") + String(i) + String(".btex"));
        return out;
    }();
    return names;
}

// The anchor's map: keyed by the engine's own lower-cased String, as the cache is, so that both sides
// lower-case each name into a String once and neither converts it further.
struct StringKeyHash {
    size_t operator()(const String& s) const { return std::hash<std::string_view>{}(std::string_view(s)); }
};
using StringKeyMap = std::unordered_map<String, int, StringKeyHash>;

// Seconds of the same work on a standard hash map keyed by the lower-cased name.
double StdFindOrAddSeconds() {
    StringKeyMap map;
    const Clock start = Now();
    for (const String& n : Names())
        map.emplace(n.LowerCopy(), 1);
    return Seconds(start);
}

double StdLookupSeconds() {
    StringKeyMap map;
    for (const String& n : Names())
        map.emplace(n.LowerCopy(), 1);
    int64_t hits = 0;
    const Clock start = Now();
    for (int i = 0; i < kLookups; ++i)
        hits += map.count(Names()[size_t(i) % kNames].LowerCopy()) ? 1 : 0;
    benchmark::DoNotOptimize(hits);
    return Seconds(start);
}

void BM_FindOrAdd100kNames(benchmark::State& state) {
    MetaClassDescription* type = BenchTextureType();
    double seconds = 0, anchor = 0;
    for (auto _ : state) {
        ObjCacheManager cache;
        const Clock start = Now();
        for (const String& n : Names())
            benchmark::DoNotOptimize(cache.FindOrCreate(n, type));
        seconds += Seconds(start);
        anchor += StdFindOrAddSeconds();
    }
    state.counters["ns_per_op"] = seconds * 1e9 / (double(state.iterations()) * kNames);
    state.counters["ratio_to_std_hash_map"] = seconds / anchor;
}
BENCHMARK(BM_FindOrAdd100kNames)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Lookup1MExisting(benchmark::State& state) {
    MetaClassDescription* type = BenchTextureType();
    ObjCacheManager cache;
    for (const String& n : Names())
        cache.FindOrCreate(n, type);
    double seconds = 0, anchor = 0;
    for (auto _ : state) {
        const Clock start = Now();
        for (int i = 0; i < kLookups; ++i)
            benchmark::DoNotOptimize(cache.FindOrCreate(Names()[size_t(i) % kNames], type));
        seconds += Seconds(start);
        anchor += StdLookupSeconds();
    }
    state.counters["ns_per_op"] = seconds * 1e9 / (double(state.iterations()) * kLookups);
    state.counters["ratio_to_std_hash_map"] = seconds / anchor;
}
BENCHMARK(BM_Lookup1MExisting)->Unit(benchmark::kMillisecond)->Iterations(5);

double gStormNow = 0.0;
double StormClock() {
    return gStormNow;
}
int gAttempts = 0;
void CountAttempt(int32_t) {
    ++gAttempts;
}

// Textures of 1 MB until used memory is four times the budget, none used for two frames; the memory
// check runs every 5.1 seconds of the cache's clock until less than 32 MB are no longer missing.
void BM_EvictionStorm4xOverBudget(benchmark::State& state) {
    MetaClassDescription* type = BenchTextureType();
    SetPooledRenderTargetRelease(&CountAttempt);
    const int64_t budget = ObjCacheManager::GetMemoryBudget();
    double seconds = 0, anchor = 0;
    int64_t passes = 0;
    gAttempts = 0;
    for (auto _ : state) {
        {
            ObjCacheManager cache;
            cache.SetClock(&StormClock);
            gStormNow = 0.0;
            const int64_t textures = (4 * budget - ObjCacheManager::GetUsedMemory()) / kMB;
            for (int64_t i = 0; i < textures; ++i) {
                auto* t = static_cast<BenchTexture*>(type->New());
                cache.AddObject(String("storm_") + String(int(i)) + String(".btex"), t, type);
            }
            // Nothing was used in the last two frames.
            AdvanceFrameCounter();
            AdvanceFrameCounter();
            cache.CheckMemory(); // starts the 5-second clock
            const Clock start = Now();
            // Bounded: a check that could not free enough would otherwise spin here for ever.
            for (int pass = 0;
                 pass < kMaxPasses && ObjCacheManager::GetFreeMemory() < ObjCacheManager::kLowMemoryBytes;
                 ++pass) {
                gStormNow += 5.1;
                cache.CheckMemory();
                ++passes;
            }
            seconds += Seconds(start);
        }
        // The floor: making and deleting the same objects in a plain loop.
        std::vector<BenchTexture*> plain(size_t((4 * budget) / kMB));
        for (BenchTexture*& t : plain) {
            t = static_cast<BenchTexture*>(type->New());
            t->mAccounted = kMB;
            ModifyGraphicsMemoryInUse(kMB);
        }
        const Clock start = Now();
        for (BenchTexture* t : plain)
            type->Delete(t);
        anchor += Seconds(start);
    }
    SetPooledRenderTargetRelease(nullptr);
    state.counters["passes"] = double(passes) / double(state.iterations());
    state.counters["attempts"] = double(gAttempts) / double(state.iterations());
    state.counters["ms"] = seconds * 1e3 / double(state.iterations());
    state.counters["ratio_to_plain_delete"] = seconds / anchor;
}
BENCHMARK(BM_EvictionStorm4xOverBudget)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
