// Element objects of an array read back from scripts: a script loop takes each quaternion of a property's
// array and hands it to a C function that reads its object back, which asks whether the array still holds
// the element there. The same 5,000 reads over an array of 5,000 elements and ten times over one of 500
// (ratio = large / small, the median of alternating rounds): the question must not cost more the more
// elements the array has.
#include "bench/BenchStatistics.h"
#include "bench/ScriptBenchSupport.h"
#include "foundation/DCArray.h"
#include "foundation/Quaternion.h"
#include "object/MetaContainers.h"
#include "object/MetaHandle.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "script/lua/Lua.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <utility>
#include <vector>

namespace {

constexpr int kLargeElements = 5000;
constexpr int kSmallElements = 500;
// Rounds of both sides, which goes first alternating; the figure is the median of their ratios.
constexpr int kRounds = 9;
// Passes over each array in a round: the same reads on both sides.
constexpr int kLargePasses = 4;
constexpr int kSmallPasses = kLargePasses * kLargeElements / kSmallElements;

double Seconds(std::clock_t start) {
    return double(std::clock() - start) / CLOCKS_PER_SEC;
}

// The objects TakeObject found.
int64_t gObjectsRead = 0;

// Reads its argument back as a script object, as every engine function taking an object does.
int TakeObject(lua_State* L) {
    const ScriptObject* const object = ScriptObject::FromTable(L, 1);
    if (object && object->GetObject())
        ++gObjectsRead;
    return 0;
}

void BM_ScriptArrayElementObjectReads(benchmark::State& state) {
    using Turns = DCArray<Quaternion>;
    RegisterMetaClassDescriptions();
    ObjCacheManager cache;
    PropertySet* const set = new PropertySet;
    HandleObjectInfo* const entry =
        cache.AddObject(String("bench.prop"), set, GetMetaClassDescription<PropertySet>());
    for (const auto& [key, count] : {std::pair{"Large", kLargeElements}, {"Small", kSmallElements}}) {
        Turns turns;
        for (int i = 0; i < count; ++i)
            turns.PushBack(Quaternion(0.0f, 0.0f, 0.0f, 1.0f));
        set->SetKeyValue<Turns>(Symbol(key), turns);
    }
    ScriptManager::Initialize();
    lua_State* const L = ScriptManager::GetState();
    ExposeResourceToScripts(L, entry, "props");
    lua_register(L, "TakeObject", &TakeObject);
    // Each element is given its object once, before the timing, as a script that keeps them would.
    const bool ready =
        luaL_dostring(L, "large, small = props.Large, props.Small "
                         "function readAll(turns, count, passes) for p = 1, passes do "
                         "for i = 0, count - 1 do TakeObject(turns[i]) end end end "
                         "readAll(large, large:size(), 1) readAll(small, small:size(), 1)") == 0;
    if (!ready || gObjectsRead != kLargeElements + kSmallElements) {
        state.SkipWithError("the arrays' elements did not reach the loop as objects");
        ScriptManager::Shutdown();
        cache.Shutdown();
        return;
    }
    const auto timeReads = [L](const char* turns, int count, int passes) {
        const std::clock_t start = std::clock();
        lua_getglobal(L, "readAll");
        lua_getglobal(L, turns);
        lua_pushinteger(L, count);
        lua_pushinteger(L, passes);
        lua_pcall(L, 3, 0, 0);
        return Seconds(start);
    };
    std::vector<double> ratios;
    double large = 0;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            double l = 0;
            double s = 0;
            RunInTurn(round, {[&] { l = timeReads("large", kLargeElements, kLargePasses); },
                              [&] { s = timeReads("small", kSmallElements, kSmallPasses); }});
            large += l;
            ratios.push_back(l / s);
        }
    }
    const double reads = double(kLargeElements) * kLargePasses * kRounds;
    state.counters["ns_per_read"] = large / reads * 1e9;
    state.counters["ratio"] = MedianOf(ratios);
    // Every read found its element (1): the loop measured element objects, not nil.
    state.counters["objects_per_read"] = double(gObjectsRead - kLargeElements - kSmallElements) / (2 * reads);
    ScriptManager::Shutdown();
    cache.Shutdown();
}

} // namespace

BENCHMARK(BM_ScriptArrayElementObjectReads)->Iterations(1)->Unit(benchmark::kMillisecond);
