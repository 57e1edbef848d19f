// Parallel chunk inflation: 64 KB raw-deflate chunks through the job manager with 1, 2, 4 and all
// processors, beside a plain loop of the same inflates. Reports MB/s of output and the speed-up over
// one worker.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "foundation/JobManager.h"
#include "platform/SystemInfo.h"

namespace {

constexpr uint32_t kChunkBytes = 64 * 1024;
constexpr int kChunkCount = 96;

struct Chunk {
    std::vector<unsigned char> packed;
    std::vector<unsigned char> unpacked;
};

// Text-like data (a vocabulary picked by a fixed pseudo-random sequence), so that it compresses about
// as well as game data and inflating it costs real work.
std::vector<Chunk>& Chunks() {
    static std::vector<Chunk> chunks = [] {
        static const char* const words[] = {"agent ",   "chore ",  "scene ",   "dialog ",
                                            "walkbox ", "mesh ",   "texture ", "voice ",
                                            "lipsync ", "camera ", "light ",   "prop\n"};
        std::vector<Chunk> out(kChunkCount);
        uint32_t seed = 12345;
        for (Chunk& c : out) {
            std::vector<unsigned char> raw;
            while (raw.size() < kChunkBytes) {
                seed = seed * 1664525u + 1013904223u;
                const char* w = words[(seed >> 16) % 12];
                raw.insert(raw.end(), w, w + std::strlen(w));
                if ((seed & 0xFF) < 16)
                    raw.push_back(static_cast<unsigned char>('0' + (seed >> 8) % 10));
            }
            raw.resize(kChunkBytes);
            z_stream z{};
            deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
            c.packed.resize(deflateBound(&z, kChunkBytes));
            z.next_in = raw.data();
            z.avail_in = kChunkBytes;
            z.next_out = c.packed.data();
            z.avail_out = static_cast<uInt>(c.packed.size());
            deflate(&z, Z_FINISH);
            c.packed.resize(z.total_out);
            deflateEnd(&z);
            c.unpacked.resize(kChunkBytes);
        }
        return out;
    }();
    return chunks;
}

bool InflateRaw(const void* source, uint32_t sourceLength, void* destination, uint32_t capacity) {
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK)
        return false;
    z.next_in = static_cast<Bytef*>(const_cast<void*>(source));
    z.avail_in = sourceLength;
    z.next_out = static_cast<Bytef*>(destination);
    z.avail_out = capacity;
    const int rc = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    return rc == Z_STREAM_END;
}

int32_t gWorkers = 1;
int32_t BenchWorkers() {
    return gWorkers;
}

void InflateAllThroughJobs(JobSet* set) {
    std::vector<Chunk>& chunks = Chunks();
    set->Begin(static_cast<uint32_t>(chunks.size()));
    for (Chunk& c : chunks)
        set->AddJob(c.packed.data(), static_cast<uint32_t>(c.packed.size()), c.unpacked.data(), kChunkBytes);
    set->Wait();
}

// Seconds per batch with one worker: the base of every speed-up figure.
double OneWorkerSecondsPerBatch() {
    static const double seconds = [] {
        JobManager::SetDecompressFunction(&InflateRaw);
        gWorkers = 1;
        JobManager_Async manager(&BenchWorkers);
        JobSet* set = manager.CreateJobSet();
        InflateAllThroughJobs(set); // warm-up
        constexpr int kRounds = 8;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kRounds; ++i)
            InflateAllThroughJobs(set);
        const std::chrono::duration<double> d = std::chrono::steady_clock::now() - start;
        JobManager::DestroyJobSet(set);
        return d.count() / kRounds;
    }();
    return seconds;
}

void Report(benchmark::State& state, double seconds, int64_t batches) {
    const double bytes = static_cast<double>(batches) * kChunkCount * kChunkBytes;
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["MB/s"] = seconds > 0 ? bytes / seconds / 1e6 : 0.0;
    state.counters["speedup_vs_1_worker"] =
        seconds > 0 ? OneWorkerSecondsPerBatch() / (seconds / static_cast<double>(batches)) : 0.0;
}

void BM_InflateChunks_PlainLoop(benchmark::State& state) {
    std::vector<Chunk>& chunks = Chunks();
    OneWorkerSecondsPerBatch();
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (Chunk& c : chunks)
            InflateRaw(c.packed.data(), static_cast<uint32_t>(c.packed.size()), c.unpacked.data(),
                       kChunkBytes);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(chunks.back().unpacked.data());
    }
    Report(state, seconds, state.iterations());
}
BENCHMARK(BM_InflateChunks_PlainLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

// Argument: worker count; 0 means one per processor.
void BM_InflateChunks_JobManager(benchmark::State& state) {
    OneWorkerSecondsPerBatch();
    JobManager::SetDecompressFunction(&InflateRaw);
    gWorkers = state.range(0) > 0 ? static_cast<int32_t>(state.range(0))
                                  : static_cast<int32_t>(platform::GetProcessorCount());
    JobManager_Async manager(&BenchWorkers);
    JobSet* set = manager.CreateJobSet();
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        InflateAllThroughJobs(set);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    JobManager::DestroyJobSet(set);
    state.counters["workers"] = manager.GetWorkerCount();
    Report(state, seconds, state.iterations());
}
BENCHMARK(BM_InflateChunks_JobManager)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
