// Script memory: table and closure churn through the engine's script allocator beside Lua's own
// allocator on the same runtime (ratio = Lua's seconds / ours; above 1 means ours is faster), and the
// longest paced collection run under memory pressure beside its goal of 1/30 s plus one collector step
// (ratio = longest run / goal; at most 1 meets it).
#include "foundation/ScriptHeap.h"
#include "script/ScriptManager.h"
#include "script/lua/Lua.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>

namespace {

// Each run stays below the engine's instruction limit (the loop body calls a function).
const char* const kChurn = "local function keep(x) return x end "
                           "local kept = {} "
                           "for i = 1, 150000 do "
                           "  local t = {i, i + 1, name = 'n', inner = {i}} "
                           "  local f = function() return t end "
                           "  kept[i % 512 + 1] = keep(f) "
                           "end "
                           "return #kept";
constexpr int kRuns = 7;

// Processor time: the figure should not depend on what else the shared machine runs.
double ChurnSeconds(lua_State* L) {
    double best = 1e9;
    for (int run = 0; run < kRuns; ++run) {
        lua_gc(L, LUA_GCCOLLECT, 0);
        const std::clock_t start = std::clock();
        if (luaL_loadstring(L, kChurn) != 0 || lua_pcall(L, 0, 0, 0) != 0)
            return -1;
        best = std::min(best, double(std::clock() - start) / CLOCKS_PER_SEC);
    }
    return best;
}

void BM_ScriptAllocatorChurnRatio(benchmark::State& state) {
    ScriptHeap::Create();
    double ours = 0;
    double stock = 0;
    for (auto _ : state) {
        lua_State* engine = lua_newstate(&ScriptManager::Alloc, nullptr);
        luaL_openlibs(engine);
        ours = ChurnSeconds(engine);
        lua_close(engine);
        lua_State* plain = luaL_newstate();
        luaL_openlibs(plain);
        stock = ChurnSeconds(plain);
        lua_close(plain);
    }
    if (ours <= 0 || stock <= 0) {
        state.SkipWithError("the churn script failed");
        return;
    }
    state.counters["engine_ms"] = ours * 1e3;
    state.counters["lua_default_ms"] = stock * 1e3;
    state.counters["ratio"] = stock / ours;
}

// Real seconds, pushed on by a whole interval before each paced check so that every check runs.
double gOffset = 0.0;
double PacingClock() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count() + gOffset;
}

double SecondsOf(void (*work)(lua_State*), lua_State* L) {
    const double start = PacingClock();
    work(L);
    return PacingClock() - start;
}

void BM_ScriptPacedCollectionUnderPressure(benchmark::State& state) {
    constexpr int kFrames = 200;
    ScriptManager::Initialize();
    lua_State* const L = ScriptManager::GetState();
    ScriptManager::SetCollectionClock(&PacingClock);
    // About 6 MB of live strings keep the pressure on; every frame adds a load of garbage.
    luaL_dostring(L, "live = {} for i = 1, 1500 do live[i] = string.rep('x', 4100) .. i end "
                     "function frame() local g = {} for i = 1, 3000 do g[i] = {i, tostring(i)} end end");
    double longestStep = 0.0;
    for (auto _ : state) {
        for (int f = 0; f < kFrames; ++f) {
            luaL_dostring(L, "frame()");
            gOffset += ScriptManager::kPacedIntervalSeconds + 0.01;
            ScriptManager::PaceCollection();
            luaL_dostring(L, "frame()");
            longestStep = std::max(longestStep, SecondsOf([](lua_State* s) { lua_gc(s, LUA_GCSTEP, 1); }, L));
        }
    }
    const ScriptCollectionStats& stats = ScriptManager::GetCollectionStats();
    const double longestRun = stats.mLongestRunSeconds;
    const double goal = ScriptManager::kPacedRunSeconds + longestStep;
    state.counters["longest_run_ms"] = longestRun * 1e3;
    state.counters["longest_step_ms"] = longestStep * 1e3;
    state.counters["goal_ms"] = goal * 1e3;
    state.counters["ratio"] = longestRun / goal;
    ScriptManager::SetCollectionClock(nullptr);
    ScriptManager::Shutdown();
}

} // namespace

BENCHMARK(BM_ScriptAllocatorChurnRatio)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptPacedCollectionUnderPressure)->Iterations(1)->Unit(benchmark::kMillisecond);
