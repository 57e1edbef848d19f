// Script workloads on the engine's Lua runtime beside Debian's stock lua5.1 interpreter running the
// same scripts: one ratio per workload (stock seconds / ours; above 1 means ours is faster).
#include "bench/BenchStatistics.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Workload {
    const char* name;
    // The body of one run; each run stays under the engine's instruction limit per Lua function.
    const char* body;
};

const Workload kWorkloads[] = {
    {"numeric_loop", "local s = 0 for i = 1, 600000 do s = s + i * 0.5 - i / 3 end return s"},
    {"function_calls", "local function add(a, b) return a + b end local s = 0 "
                       "for i = 1, 400000 do s = add(s, 1) end return s"},
    {"table_insert_lookup",
     "local t, h = {}, {} for i = 1, 100000 do t[i] = i h['k' .. (i % 1000)] = i end "
     "local s = 0 for i = 1, 100000 do s = s + t[i] + h['k' .. (i % 1000)] end return s"},
    {"string_building",
     "local parts = {} for i = 1, 40000 do parts[#parts + 1] = tostring(i) .. ',' end "
     "local s = table.concat(parts) local r = '' for i = 1, 2000 do r = r .. string.sub(s, i, i + 3) end "
     "return #s + #r"},
    {"closure_creation",
     "local fs, s = {}, 0 for i = 1, 200000 do local c = function() return i end fs[i % 64 + 1] = c end "
     "for i = 1, 64 do s = s + fs[i]() end return s"},
};

// Warms up, then times each run with os.clock in whichever interpreter runs it and keeps the
// fastest: the machine is shared, and the minimum is the figure other work disturbs least.
constexpr int kWarmUpRuns = 2;
constexpr int kTimedRuns = 10;
// Our runtime and the stock interpreter take turns, each round with the same scripts and counts,
// and which of them goes first alternates, so that a busy spell hits both. Each round gives one
// ratio per workload (the two fastest runs), and the figure is the median of the rounds' ratios:
// one disturbed round cannot decide it.
constexpr int kRounds = 9;

std::string Driver(const Workload& w) {
    std::ostringstream s;
    s << "local function work() " << w.body << " end\n"
      << "for i = 1, " << kWarmUpRuns << " do work() end\n"
      << "local best = math.huge\n"
      << "for i = 1, " << kTimedRuns << " do\n"
      << "  collectgarbage()\n"
      << "  local start = os.clock()\n"
      << "  work()\n"
      << "  best = math.min(best, os.clock() - start)\n"
      << "end\n"
      << "return best\n";
    return s.str();
}

// Our runtime and the stock interpreter run in the same conditions: each workload in a new process
// of its own started with the same command line (`-e` and the same chunk), so each side has a fresh C
// library heap and Lua's default allocator, and ours does not run inside this executable (its heap
// after other workloads, its counting malloc). In this executable, after the other workloads,
// closure_creation (one closure and one upvalue allocated and freed per step) ran 7 % slower than
// in a fresh process of its own.
const char* const kOurRuntime = CV_LUA_RUNNER;
const char* const kStockInterpreter = "lua5.1";

// Seconds of the fastest run on the given interpreter; negative when it is missing or failed.
double Seconds(const char* interpreter, const std::string& driver, const std::filesystem::path& folder) {
    const std::filesystem::path script = folder / "driver.lua";
    const std::filesystem::path out = folder / "seconds.txt";
    std::ofstream(script) << driver;
    const std::string command = std::string("'") + interpreter +
                                "' -e \"io.write(string.format('%.9f', dofile('" + script.string() +
                                "')))\" > '" + out.string() + "' 2>&1";
    if (std::system(command.c_str()) != 0)
        return -1;
    double seconds = -1;
    std::ifstream(out) >> seconds;
    return seconds;
}

void BM_LuaRatioToStockInterpreter(benchmark::State& state) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("cvengine-lua-bench-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(folder);
    std::vector<double> ratios[std::size(kWorkloads)];
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            for (size_t i = 0; i < std::size(kWorkloads); ++i) {
                const std::string driver = Driver(kWorkloads[i]);
                double o = 0;
                double s = 0;
                RunInTurn(round, {[&] { o = Seconds(kOurRuntime, driver, folder); },
                                  [&] { s = Seconds(kStockInterpreter, driver, folder); }});
                if (o <= 0 || s <= 0) {
                    std::filesystem::remove_all(folder);
                    state.SkipWithError(s <= 0 ? "stock lua5.1 did not run (scripts/setup installs it)"
                                               : "a workload failed on our runtime");
                    return;
                }
                ratios[i].push_back(s / o);
            }
        }
    }
    std::filesystem::remove_all(folder);
    for (size_t i = 0; i < std::size(kWorkloads); ++i) {
        state.counters[kWorkloads[i].name] = MedianOf(ratios[i]);
        // The lowest round's ratio: how far one disturbed round strays from the figure.
        state.counters[std::string(kWorkloads[i].name) + "_lowest"] =
            *std::min_element(ratios[i].begin(), ratios[i].end());
    }
}

} // namespace

BENCHMARK(BM_LuaRatioToStockInterpreter)->Iterations(1)->Unit(benchmark::kSecond);
