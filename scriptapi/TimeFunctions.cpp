// The script functions of time and chance: the frame clock and its time scale, the cycle-counter
// stopwatch for measuring script work, the engine's random numbers, the heap budget and a full script
// collection.
#include "foundation/EngineFunctions.h"
#include "foundation/EngineRandom.h"
#include "foundation/FrameTiming.h"
#include "platform/CalendarTime.h"
#include "script/ScriptFunctionList.h"
#include "script/ScriptManager.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptApiSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// The stopwatch's start: read before start-up, then by PerfReset and PerfElapsedAndReset.
uint64_t gPerfStartTicks = Timer::Get().ReadTicks();

// A number argument as single precision: 0 when missing or no number.
float ArgToFloat(lua_State* L, int index) {
    return lua_isnumber(L, index) ? static_cast<float>(lua_tonumber(L, index)) : 0.0f;
}

// The whole part of a number (toward zero) kept to its low 32 bits, as a seed takes it; not a number
// and the infinities give 0, values past 64 bits their nearest end.
uint32_t ArgToSeed(lua_State* L, int index) {
    const double value = static_cast<double>(ArgToFloat(L, index));
    if (!std::isfinite(value))
        return 0;
    // 2^63 itself is past the 64-bit range: converting it, or anything above, is undefined.
    constexpr double kTwoToThe63 = 9223372036854775808.0;
    int64_t whole = std::numeric_limits<int64_t>::max();
    if (value < -kTwoToThe63)
        whole = std::numeric_limits<int64_t>::min();
    else if (value < kTwoToThe63)
        whole = static_cast<int64_t>(std::trunc(value));
    return static_cast<uint32_t>(static_cast<uint64_t>(whole));
}

// A whole single-precision value as an integer, clamped to the 32-bit range.
int32_t FloatToWhole(float value) {
    int32_t out = 0;
    ScriptNumberToInt(value, out);
    return out;
}

// The fraction 0 to 1 of the next engine random value.
float NextFraction() {
    return static_cast<float>(EngineRandom()) * kEngineRandomReciprocal;
}

int luaGetFrameNumber(lua_State* L) {
    return ScriptReturnNumber(L, static_cast<float>(GetFrameNumber()));
}

int luaGetFrameTime(lua_State* L) {
    return ScriptReturnNumber(L, GetFrameTime());
}

int luaGetAverageFrameTime(lua_State* L) {
    return ScriptReturnNumber(L, GetAverageFrameTime());
}

int luaGetTotalTime(lua_State* L) {
    return ScriptReturnNumber(L, GetTotalTime());
}

// Below 0 (or not a number) stops game time, 10 and above run it ten times as fast; the frame average
// starts afresh.
int luaSetTimeScale(lua_State* L) {
    const float scale = ArgToFloat(L, 1);
    lua_settop(L, 0);
    SetTimeScale(scale);
    return 0;
}

// The seconds since the stopwatch's start, the tick difference taken as signed.
float SecondsSincePerfStart(uint64_t now, uint64_t start) {
    const int64_t ticks = static_cast<int64_t>(now - start);
    return static_cast<float>(Timer::Get().GetSecondsPerTick() * static_cast<double>(ticks));
}

// Keeps its arguments.
int luaPerfReset(lua_State* L) {
    gPerfStartTicks = Timer::Get().ReadTicks();
    return lua_gettop(L);
}

// Keeps its arguments, then the seconds.
int luaPerfElapsed(lua_State* L) {
    lua_pushnumber(L, SecondsSincePerfStart(Timer::Get().ReadTicks(), gPerfStartTicks));
    return lua_gettop(L);
}

// Keeps its arguments, then the seconds; the reading becomes the new start.
int luaPerfElapsedAndReset(lua_State* L) {
    const uint64_t now = Timer::Get().ReadTicks();
    const uint64_t start = gPerfStartTicks;
    gPerfStartTicks = now;
    lua_pushnumber(L, SecondsSincePerfStart(now, start));
    return lua_gettop(L);
}

// A seed of 0 takes the calendar time instead, so that a run's choices differ from the last one's.
int luaRandomSeed(lua_State* L) {
    uint32_t seed = ArgToSeed(L, 1);
    lua_settop(L, 0);
    if (seed == 0)
        seed = static_cast<uint32_t>(static_cast<uint64_t>(platform::GetCalendarTime()));
    EngineSeedRandom(seed);
    return 0;
}

// From the smaller whole bound to the larger, both included. The draw is rounded down, not toward zero:
// below zero, truncation would leave the lowest bound to the generator's single value 0 and give the
// value above it twice its share. The fraction reaches 1 for the largest value, which would give one
// past the upper bound.
int luaRandomInt(lua_State* L) {
    int32_t lo = ScriptArgToWholeNumber(L, 1);
    int32_t hi = ScriptArgToWholeNumber(L, 2);
    if (lo > hi)
        std::swap(lo, hi);
    const float span = static_cast<float>(hi) + 1.0f - static_cast<float>(lo);
    const int32_t chosen = FloatToWhole(std::floor(static_cast<float>(lo) + NextFraction() * span));
    return ScriptReturnNumber(L, static_cast<float>(std::min(chosen, hi)));
}

// Between the bounds as given: with b below a the values lie from b to a all the same.
int luaRandomFloat(lua_State* L) {
    const float a = ArgToFloat(L, 1);
    const float b = ArgToFloat(L, 2);
    return ScriptReturnNumber(L, a + (b - a) * NextFraction());
}

int luaGetHeapSizeMB(lua_State* L) {
    return ScriptReturnNumber(L, GetHeapSizeMB());
}

// Keeps its arguments.
int luaGarbageCollect(lua_State* L) {
    ScriptManager::CollectGarbage();
    return lua_gettop(L);
}

} // namespace

CV_SCRIPT_FUNCTION(Engine, GetFrameNumber, &luaGetFrameNumber);
CV_SCRIPT_FUNCTION(Engine, GetFrameTime, &luaGetFrameTime);
CV_SCRIPT_FUNCTION(Engine, GetAverageFrameTime, &luaGetAverageFrameTime);
CV_SCRIPT_FUNCTION(Engine, GetTotalTime, &luaGetTotalTime);
CV_SCRIPT_FUNCTION(Engine, SetTimeScale, &luaSetTimeScale);
CV_SCRIPT_FUNCTION(Engine, PerfReset, &luaPerfReset);
CV_SCRIPT_FUNCTION(Engine, PerfElapsed, &luaPerfElapsed);
CV_SCRIPT_FUNCTION(Engine, PerfElapsedAndReset, &luaPerfElapsedAndReset);
CV_SCRIPT_FUNCTION(Engine, RandomSeed, &luaRandomSeed);
CV_SCRIPT_FUNCTION(Engine, RandomInt, &luaRandomInt);
CV_SCRIPT_FUNCTION(Engine, RandomFloat, &luaRandomFloat);
CV_SCRIPT_FUNCTION(Engine, GetHeapSizeMB, &luaGetHeapSizeMB);
CV_SCRIPT_FUNCTION(Engine, GarbageCollect, &luaGarbageCollect);
