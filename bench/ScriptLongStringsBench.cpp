// 5,000 and 40,000 strings of 64 characters that differ only in characters the string hash skips (as
// long names with a running number can), each made and kept in a table of a fresh script state, beside
// as many strings of 24 characters, whose hash reads every character, made and kept the same way.
#include <benchmark/benchmark.h>

#include <ctime>
#include <string>

#include "script/lua/Lua.h"

namespace {

constexpr int kFewStrings = 5000;
constexpr int kManyStrings = 40000;
constexpr size_t kLongLength = 64;
constexpr size_t kShortLength = 24;
// A 64-character string's hash reads every third character from the last: those at multiples of 3.
constexpr size_t kSkippedPlaces[] = {1, 2, 4, 5};
constexpr char kDigits[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr int kDigitCount = int(sizeof(kDigits) - 1);

double Seconds(std::clock_t start) {
    return double(std::clock() - start) / CLOCKS_PER_SEC;
}

// The number i written in the given places of a string of 'a's.
template <size_t N> std::string Numbered(int i, size_t length, const size_t (&places)[N]) {
    std::string text(length, 'a');
    for (const size_t place : places) {
        text[place] = kDigits[i % kDigitCount];
        i /= kDigitCount;
    }
    return text;
}

// Makes every string in a fresh state and keeps it in the array part of one table.
double MakeStrings(int count, size_t length) {
    constexpr size_t kShortPlaces[] = {1, 2, 4, 5};
    std::string texts;
    for (int i = 0; i < count; ++i)
        texts +=
            length == kLongLength ? Numbered(i, length, kSkippedPlaces) : Numbered(i, length, kShortPlaces);
    lua_State* const L = luaL_newstate();
    const std::clock_t start = std::clock();
    lua_createtable(L, count, 0);
    for (int i = 0; i < count; ++i) {
        lua_pushlstring(L, texts.data() + size_t(i) * length, length);
        lua_rawseti(L, -2, i + 1);
    }
    const double seconds = Seconds(start);
    lua_close(L);
    return seconds;
}

void MakeAlikeStrings(benchmark::State& state, int count) {
    double longSeconds = 0, shortSeconds = 0;
    for (auto _ : state) {
        longSeconds += MakeStrings(count, kLongLength);
        shortSeconds += MakeStrings(count, kShortLength);
    }
    state.counters["ms_per_run"] = longSeconds * 1e3 / double(state.iterations());
    state.counters["ratio_to_short_strings"] = shortSeconds > 0 ? longSeconds / shortSeconds : 0.0;
}
void BM_ScriptLongStrings5000Alike(benchmark::State& state) {
    MakeAlikeStrings(state, kFewStrings);
}
void BM_ScriptLongStrings40000Alike(benchmark::State& state) {
    MakeAlikeStrings(state, kManyStrings);
}
BENCHMARK(BM_ScriptLongStrings5000Alike)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ScriptLongStrings40000Alike)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
