// Input dispatch: 10,000 events a frame through 20 active mappers of 50 mappings each, every event
// matching one mapping that calls a script function. The anchor is the floor of that work: the same
// 10,000 script calls made directly with their event tables. Reported: events per second, and
// vs_direct_calls = dispatch seconds / direct-call seconds (the cost of queueing and matching on top
// of the calls; 1 would be free).
#include "app/input/InputMapper.h"
#include "script/ScriptInputEvent.h"
#include "script/ScriptManager.h"
#include "script/lua/Lua.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr int kEvents = 10000;
constexpr int kMappers = 20;
constexpr int kMappingsPerMapper = 50;
// The mapped codes: kFirstCode onwards, one block of 50 per mapper.
constexpr InputCode kFirstCode = 0x2000;

// Processor time: the figures should not depend on what else the shared machine runs.
double ProcessorSeconds() {
    return double(std::clock()) / CLOCKS_PER_SEC;
}

void BM_InputDispatch(benchmark::State& state) {
    ScriptManager::Initialize();
    lua_State* const L = ScriptManager::GetState();
    luaL_dostring(L, "handled = 0 function Handle(e) handled = handled + e.code end");

    std::vector<std::unique_ptr<InputMapper>> mappers;
    for (int m = 0; m < kMappers; ++m) {
        mappers.push_back(std::make_unique<InputMapper>());
        for (int i = 0; i < kMappingsPerMapper; ++i)
            mappers.back()->AddEvent(kFirstCode + m * kMappingsPerMapper + i, eInputBegin, "Handle");
        mappers.back()->SetActive(true);
    }
    SetInputEnabled(true);
    InputMapper::UpdateAll();

    const int ref = ScriptManager::RefGlobalFunction("Handle");
    ScriptInputEvent direct;
    double dispatchSeconds = 0.0;
    double directSeconds = 0.0;
    for (auto _ : state) {
        const double t0 = ProcessorSeconds();
        for (int e = 0; e < kEvents; ++e)
            InputMapper::QueueEvent(kFirstCode + e % (kMappers * kMappingsPerMapper), eInputBegin, 0.5f, 0.5f,
                                    nullptr, InputMapper::kNoController, nullptr);
        InputMapper::UpdateAll();
        const double t1 = ProcessorSeconds();
        for (int e = 0; e < kEvents; ++e) {
            direct.mCode = kFirstCode + e % (kMappers * kMappingsPerMapper);
            ScriptManager::CallInputHandler(L, ref, direct);
        }
        const double t2 = ProcessorSeconds();
        const double seconds = t1 - t0;
        dispatchSeconds += seconds;
        directSeconds += t2 - t1;
        state.SetIterationTime(seconds);
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
    state.counters["vs_direct_calls"] = directSeconds > 0.0 ? dispatchSeconds / directSeconds : 0.0;

    ScriptManager::ReleaseRef(ref);
    InputMapper::DeactivateAll();
    SetInputEnabled(false);
    mappers.clear();
    ScriptManager::Shutdown();
}

BENCHMARK(BM_InputDispatch)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
