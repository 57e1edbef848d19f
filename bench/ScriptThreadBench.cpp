// Script threads and objects: one frame's thread pass over 1,000 sleeping and 100 running threads beside
// a plain scheduler that looks at the same 1,100 coroutines and resumes the 100 from C (ratio = ours /
// bare; the engine's bookkeeping per frame), pushing the same agent's table 1,000,000 times through the
// identity lookup beside pushing a referenced table directly (ratio = ours / direct), and pushing and
// reading back objects spread over N live script objects beside the same tables' trips by reference
// (ratio = ours / direct; the identity lookups' cost as objects grow many).
#include "foundation/String.h"
#include "object/MetaClassDescription.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "script/ScriptThreads.h"
#include "script/lua/Lua.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <ctime>
#include <vector>

namespace {

constexpr int kSleepingThreads = 1000;
constexpr int kRunningThreads = 100;
constexpr int kFrames = 2000;
constexpr int kPushes = 1000000;

// Processor time, not wall time: on a shared machine the wall clock measures the other processes too.
double Now() {
    return double(std::clock()) / CLOCKS_PER_SEC;
}

int luaSleep(lua_State* L) {
    ScriptManager::SleepCurrentThreadFor(ScriptManager::GetCurrentThread(), float(lua_tonumber(L, 1)));
    return ScriptYield(L);
}

int luaYield(lua_State* L) {
    return ScriptYield(L);
}

// The bare work: a plain scheduler over the same 1,000 sleeping and 100 running coroutines. Each frame
// it looks at every record in the order the threads were started, leaves a sleeper whose wake time has
// not come, and resumes each running one from C, which yields at once.
struct BareThread {
    lua_State* mpThread = nullptr;
    double mWakeTime = 0.0;
};

double BareSecondsPerFrame() {
    lua_State* const L = luaL_newstate();
    luaL_openlibs(L);
    lua_register(L, "Yield", &luaYield);
    luaL_dostring(L, "function run() while true do Yield() end end");
    constexpr double kFarFuture = 1e9;
    BareThread threads[kSleepingThreads + kRunningThreads];
    lua_createtable(L, kSleepingThreads + kRunningThreads, 0);
    for (int i = 0; i < kSleepingThreads + kRunningThreads; ++i) {
        threads[i].mpThread = lua_newthread(L);
        lua_rawseti(L, 1, i + 1);
        lua_getglobal(threads[i].mpThread, "run");
        lua_resume(threads[i].mpThread, 0);
        threads[i].mWakeTime = i < kSleepingThreads ? kFarFuture : 0.0;
    }
    double frameTime = 0.0;
    const double start = Now();
    for (int f = 0; f < kFrames; ++f) {
        frameTime += 1.0 / 60.0;
        benchmark::DoNotOptimize(frameTime);
        for (const BareThread& thread : threads)
            if (thread.mWakeTime <= frameTime)
                lua_resume(thread.mpThread, 0);
    }
    const double seconds = (Now() - start) / kFrames;
    lua_close(L);
    return seconds;
}

void BM_ScriptThreadPass(benchmark::State& state) {
    ScriptManager::Initialize();
    lua_State* const L = ScriptManager::GetState();
    lua_register(L, "Sleep", &luaSleep);
    lua_register(L, "Yield", &luaYield);
    for (int i = 0; i < kSleepingThreads; ++i)
        ScriptManager::RunStringAsThread(String("Sleep(1e9)"));
    for (int i = 0; i < kRunningThreads; ++i)
        ScriptManager::RunStringAsThread(String("while true do Yield() end"));
    double ours = 0;
    for (auto _ : state) {
        const double start = Now();
        for (int f = 0; f < kFrames; ++f) {
            ScriptManager::RunThreadPass();
            ScriptManager::ReapDeadThreads();
        }
        ours = (Now() - start) / kFrames;
    }
    const double bare = BareSecondsPerFrame();
    state.counters["threads"] = ScriptObject::GetCount(ScriptObject::eList_Threads);
    state.counters["us_per_frame"] = ours * 1e6;
    state.counters["bare_us_per_frame"] = bare * 1e6;
    state.counters["ratio"] = ours / bare;
    ScriptManager::Shutdown();
}

MetaClassDescription gAgentType;

void BM_ScriptPushSameAgent(benchmark::State& state) {
    if (!gAgentType.IsInitialized())
        gAgentType.Initialize("class Agent");
    ScriptManager::Initialize();
    lua_State* const L = ScriptManager::GetState();
    int agent = 0;
    double ours = 0;
    double direct = 0;
    for (auto _ : state) {
        double start = Now();
        for (int i = 0; i < kPushes; ++i) {
            const Ptr<ScriptObject> object = ScriptManager::GetScriptObject(&agent, &gAgentType);
            ScriptPushObjectTable(L, object.get(), false);
            lua_pop(L, 1);
        }
        ours = (Now() - start) / kPushes;
        const int ref = ScriptManager::FindScriptObject(&agent)->GetTableRef();
        start = Now();
        for (int i = 0; i < kPushes; ++i) {
            lua_rawgeti(L, LUA_GLOBALSINDEX, ref);
            benchmark::DoNotOptimize(lua_istable(L, -1));
            lua_pop(L, 1);
        }
        direct = (Now() - start) / kPushes;
    }
    state.counters["ns_per_push"] = ours * 1e9;
    state.counters["direct_ns_per_push"] = direct * 1e9;
    state.counters["ratio"] = ours / direct;
    ScriptManager::Shutdown();
}

// Objects visited in an order that spreads over all of them.
constexpr uint32_t kSpreadStep = 7919;

void BM_ScriptPushAmongObjects(benchmark::State& state) {
    if (!gAgentType.IsInitialized())
        gAgentType.Initialize("class Agent");
    ScriptManager::Initialize();
    lua_State* const L = ScriptManager::GetState();
    const uint32_t count = uint32_t(state.range(0));
    std::vector<int> objects(count);
    std::vector<Ptr<ScriptObject>> held;
    std::vector<int> refs;
    for (int& object : objects) {
        held.push_back(ScriptManager::GetScriptObject(&object, &gAgentType));
        ScriptPushObjectTable(L, held.back().get(), true);
        refs.push_back(luaL_ref(L, LUA_GLOBALSINDEX));
    }
    double ours = 0;
    double direct = 0;
    for (auto _ : state) {
        double start = Now();
        for (uint32_t i = 0; i < uint32_t(kPushes); ++i) {
            const Ptr<ScriptObject> object =
                ScriptManager::GetScriptObject(&objects[(i * kSpreadStep) % count], &gAgentType);
            ScriptPushObjectTable(L, object.get(), false);
            benchmark::DoNotOptimize(ScriptObject::FromTable(L, -1));
            lua_pop(L, 1);
        }
        ours = (Now() - start) / kPushes;
        start = Now();
        for (uint32_t i = 0; i < uint32_t(kPushes); ++i) {
            lua_rawgeti(L, LUA_GLOBALSINDEX, refs[(i * kSpreadStep) % count]);
            lua_getfield(L, -1, "__ScriptObject");
            benchmark::DoNotOptimize(lua_touserdata(L, -1));
            lua_pop(L, 2);
        }
        direct = (Now() - start) / kPushes;
    }
    state.counters["ns_per_value"] = ours * 1e9;
    state.counters["direct_ns_per_value"] = direct * 1e9;
    state.counters["ratio"] = ours / direct;
    held.clear();
    ScriptManager::Shutdown();
}

} // namespace

BENCHMARK(BM_ScriptThreadPass)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptPushSameAgent)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptPushAmongObjects)->Arg(100)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);
