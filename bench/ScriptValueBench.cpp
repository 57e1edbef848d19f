// Value conversion between scripts and the engine: pushing and reading back 1,000,000 values of each
// common kind (number, string, Vector3, Symbol, agent) through the engine's conversions, beside the bare
// Lua calls that move the same data (ratio = ours / bare; agents also beside a light userdata pushed and
// read back, ratio_to_light_userdata); and property-set key writes from Lua per second, beside
// writes of a plain table field (ratio = ours / plain, the median of alternating rounds).
#include "bench/BenchStatistics.h"
#include "bench/ScriptBenchSupport.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "foundation/Vector.h"
#include "object/MetaClassDescription.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaHandle.h"
#include "object/MetaIntrinsics.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <vector>

namespace {

constexpr int kValues = 1000000;
// Key writes: rounds of this many writes on each side.
constexpr int kKeyWriteRounds = 9;
constexpr int kWritesPerRound = 250000;

// Processor time, not wall time: the figures should not depend on what else the machine runs.
double Seconds(std::clock_t start) {
    return double(std::clock() - start) / CLOCKS_PER_SEC;
}

enum Kind : int { eNumber, eString, eVector3, eSymbol, eAgent };
const char* const kKindNames[] = {"number", "string", "Vector3", "Symbol", "agent"};

MetaClassDescription gAgentType;

// One push and one read of a value of the kind through the engine's conversions.
void EngineRoundTrip(lua_State* L, Kind kind, int i) {
    Ptr<ScriptObject> used;
    switch (kind) {
    case eNumber: {
        const int32_t value = i;
        int32_t read = 0;
        ScriptManager::PushValue(used, L, &value, GetMetaClassDescription<int32_t>());
        ScriptArgToInt(L, -1, read);
        benchmark::DoNotOptimize(read);
        break;
    }
    case eString: {
        static const String text("Walk Animation - Fade In Time");
        String read;
        ScriptManager::PushValue(used, L, &text, GetMetaClassDescription<String>());
        ScriptArgText(L, -1, read);
        benchmark::DoNotOptimize(read.data());
        break;
    }
    case eVector3: {
        const Vector3 value(float(i), 2.0f, 3.0f);
        Vector3 read;
        ScriptPushVector3(L, value);
        ScriptArgToVector3(L, -1, read);
        benchmark::DoNotOptimize(read.x);
        break;
    }
    case eSymbol: {
        const Symbol value(uint64_t(i) + 1);
        ScriptManager::PushValue(used, L, &value, GetMetaClassDescription<Symbol>());
        benchmark::DoNotOptimize(ScriptArgToSymbol(L, -1).GetCRC());
        break;
    }
    case eAgent: {
        static int agent = 0;
        ScriptManager::PushValue(used, L, &agent, &gAgentType);
        benchmark::DoNotOptimize(ScriptArgToObject(L, -1).get());
        break;
    }
    }
    lua_settop(L, 0);
}

int BareFinaliser(lua_State*) {
    return 0;
}

// The two metatables the bare Symbol trip sets (registry references).
int gBareMetatableRefs[2] = {LUA_NOREF, LUA_NOREF};

// The bare Lua calls that move the same data: a number; a string; a new table of three fields written
// and read by name; a new table carrying a full userdata, both with metatables (a symbol travels as
// one); a referenced table and its userdata field (an agent's table).
void BareRoundTrip(lua_State* L, Kind kind, int i, int agentRef) {
    switch (kind) {
    case eNumber:
        lua_pushinteger(L, i);
        benchmark::DoNotOptimize(lua_tonumber(L, -1));
        break;
    case eString: {
        static const char* const text = "Walk Animation - Fade In Time";
        size_t length = 0;
        lua_pushstring(L, text);
        benchmark::DoNotOptimize(lua_tolstring(L, -1, &length));
        break;
    }
    case eVector3: {
        lua_createtable(L, 0, 0);
        lua_pushnumber(L, float(i));
        lua_setfield(L, -2, "x");
        lua_pushnumber(L, 2.0f);
        lua_setfield(L, -2, "y");
        lua_pushnumber(L, 3.0f);
        lua_setfield(L, -2, "z");
        for (const char* field : {"x", "y", "z"}) {
            lua_getfield(L, -1, field);
            benchmark::DoNotOptimize(lua_tonumber(L, -1));
            lua_pop(L, 1);
        }
        break;
    }
    case eSymbol:
        // As the engine carries a Symbol: a table with a full userdata under its key, the userdata with
        // its own metatable and the table with the Symbol metatable.
        lua_createtable(L, 0, 1);
        *static_cast<uint64_t*>(lua_newuserdata(L, sizeof(uint64_t))) = uint64_t(i);
        lua_rawgeti(L, LUA_REGISTRYINDEX, gBareMetatableRefs[0]);
        lua_setmetatable(L, -2);
        lua_setfield(L, -2, "__ScriptObject");
        lua_rawgeti(L, LUA_REGISTRYINDEX, gBareMetatableRefs[1]);
        lua_setmetatable(L, -2);
        lua_getfield(L, -1, "__ScriptObject");
        benchmark::DoNotOptimize(*static_cast<uint64_t*>(lua_touserdata(L, -1)));
        break;
    case eAgent:
        lua_rawgeti(L, LUA_GLOBALSINDEX, agentRef);
        lua_getfield(L, -1, "__ScriptObject");
        benchmark::DoNotOptimize(lua_touserdata(L, -1));
        break;
    }
    lua_settop(L, 0);
}

// The floor of any object's trip through the boundary: one light userdata pushed and read back.
void LightUserDataRoundTrip(lua_State* L, int i) {
    lua_pushlightuserdata(L, reinterpret_cast<void*>(intptr_t(i) + 1));
    benchmark::DoNotOptimize(lua_touserdata(L, -1));
    lua_settop(L, 0);
}

void BM_ScriptValueRoundTrip(benchmark::State& state) {
    const Kind kind = Kind(state.range(0));
    state.SetLabel(kKindNames[kind]);
    if (!gAgentType.IsInitialized())
        gAgentType.Initialize("class Agent");
    RegisterMetaClassDescriptions();
    ScriptManager::Initialize();
    lua_State* const L = ScriptManager::GetState();
    static int agent = 0;
    Ptr<ScriptObject> agentObject = ScriptManager::GetScriptObject(&agent, &gAgentType);
    ScriptPushObjectTable(L, agentObject.get(), true);
    const int agentRef = luaL_ref(L, LUA_GLOBALSINDEX);
    // The userdata's metatable has a finaliser, as the engine's has.
    for (int& ref : gBareMetatableRefs) {
        lua_createtable(L, 0, 1);
        if (&ref == &gBareMetatableRefs[0]) {
            lua_pushcfunction(L, &BareFinaliser);
            lua_setfield(L, -2, "__gc");
        }
        ref = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    double ours = 0;
    double bare = 0;
    double light = 0;
    for (auto _ : state) {
        std::clock_t start = std::clock();
        for (int i = 0; i < kValues; ++i)
            EngineRoundTrip(L, kind, i);
        ours = Seconds(start) / kValues;
        start = std::clock();
        for (int i = 0; i < kValues; ++i)
            BareRoundTrip(L, kind, i, agentRef);
        bare = Seconds(start) / kValues;
        start = std::clock();
        for (int i = 0; i < kValues; ++i)
            LightUserDataRoundTrip(L, i);
        light = Seconds(start) / kValues;
    }
    state.counters["ns_per_value"] = ours * 1e9;
    state.counters["bare_ns_per_value"] = bare * 1e9;
    state.counters["ratio"] = ours / bare;
    // An agent's table exists already: its trip also against the lightest trip a pointer can make (a
    // figure; a Symbol's trip makes a table and is measured against the bare making of one only).
    if (kind == eAgent)
        state.counters["ratio_to_light_userdata"] = ours / light;
    agentObject = nullptr;
    ScriptManager::Shutdown();
}

// The floor of a write a metamethod takes: a __newindex handler that does nothing.
int EmptyNewIndex(lua_State*) {
    return 0;
}

void BM_ScriptPropertyKeyWrites(benchmark::State& state) {
    RegisterMetaClassDescriptions();
    ObjCacheManager cache;
    PropertySet* const set = new PropertySet;
    HandleObjectInfo* const entry =
        cache.AddObject(String("bench.prop"), set, GetMetaClassDescription<PropertySet>());
    set->SetKeyValue<int32_t>(Symbol("Count"), 0);
    ScriptManager::Initialize();
    lua_State* const L = ScriptManager::GetState();
    ExposeResourceToScripts(L, entry, "props");
    lua_createtable(L, 0, 0);
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, &EmptyNewIndex);
    lua_setfield(L, -2, "__newindex");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "handled");
    luaL_dostring(L, "plain = {Count = 0} "
                     "function writeKeys(n) for i = 1, n do props.Count = i end end "
                     "function writePlain(n) for i = 1, n do plain.Count = i end end "
                     "function writeHandled(n) for i = 1, n do handled.Count = i end end");
    // Runs one of the loops over kWritesPerRound writes; its processor seconds.
    const auto timeLoop = [L](const char* loop) {
        const std::clock_t start = std::clock();
        lua_getglobal(L, loop);
        lua_pushinteger(L, kWritesPerRound);
        lua_pcall(L, 1, 0, 0);
        return Seconds(start);
    };
    std::vector<double> ratios;
    std::vector<double> handledRatios;
    double ours = 0;
    double plain = 0;
    for (auto _ : state) {
        for (int round = 0; round < kKeyWriteRounds; ++round) {
            double o = 0;
            double p = 0;
            double h = 0;
            RunInTurn(round, {[&] { o = timeLoop("writeKeys"); }, [&] { p = timeLoop("writePlain"); },
                              [&] { h = timeLoop("writeHandled"); }});
            ours += o;
            plain += p;
            ratios.push_back(o / p);
            handledRatios.push_back(h / p);
        }
    }
    const double writes = double(kWritesPerRound) * kKeyWriteRounds;
    state.counters["writes_per_s"] = writes / ours;
    state.counters["plain_writes_per_s"] = writes / plain;
    // The median of the rounds' ratios, so that one disturbed round cannot decide it; the highest round
    // beside it.
    state.counters["ratio"] = MedianOf(ratios);
    state.counters["ratio_highest"] = *std::max_element(ratios.begin(), ratios.end());
    // A figure: what Lua itself spends handing a write to a C handler, in the same units.
    state.counters["empty_handler_ratio"] = MedianOf(handledRatios);
    ScriptManager::Shutdown();
    cache.Shutdown();
}

} // namespace

BENCHMARK(BM_ScriptValueRoundTrip)->DenseRange(eNumber, eAgent)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptPropertyKeyWrites)->Iterations(1)->Unit(benchmark::kMillisecond);
