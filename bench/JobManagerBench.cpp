// Parallel chunk inflation: 64 KB raw-deflate chunks through the job manager with 1, 2, 4 and all
// processors, beside the same number of plain threads doing the same inflates and a plain loop. Reports
// MB/s of output, the ratio to the plain threads and the speed-up over one worker.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <memory>
#include <cstring>
#include <vector>

#include "foundation/JobManager.h"
#include "platform/SystemInfo.h"
#include "PlainThreadTeam.h"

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

void InflateAllThroughTeam(PlainThreadTeam& team) {
    std::vector<Chunk>& chunks = Chunks();
    team.Run(static_cast<uint32_t>(chunks.size()), [&chunks](uint32_t i) {
        Chunk& c = chunks[i];
        InflateRaw(c.packed.data(), static_cast<uint32_t>(c.packed.size()), c.unpacked.data(), kChunkBytes);
    });
}

// A manager with a given worker count and one job set, for one benchmark's life.
struct Jobs {
    explicit Jobs(int32_t workers) {
        JobManager::SetDecompressFunction(&InflateRaw);
        gWorkers = workers;
        mManager = std::make_unique<JobManager_Async>(&BenchWorkers);
        mpSet = mManager->CreateJobSet();
    }
    ~Jobs() { JobManager::DestroyJobSet(mpSet); }
    std::unique_ptr<JobManager_Async> mManager;
    JobSet* mpSet = nullptr;
};

template <class Work> double SecondsOf(Work&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_InflateChunks_PlainLoop(benchmark::State& state) {
    std::vector<Chunk>& chunks = Chunks();
    double seconds = 0;
    for (auto _ : state) {
        seconds += SecondsOf([&] {
            for (Chunk& c : chunks)
                InflateRaw(c.packed.data(), static_cast<uint32_t>(c.packed.size()), c.unpacked.data(),
                           kChunkBytes);
        });
        benchmark::DoNotOptimize(chunks.back().unpacked.data());
    }
    const double bytes = static_cast<double>(state.iterations()) * kChunkCount * kChunkBytes;
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["MB/s"] = seconds > 0 ? bytes / seconds / 1e6 : 0.0;
}
BENCHMARK(BM_InflateChunks_PlainLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

// Argument: worker count; 0 means one per processor. Each round takes turns between the manager with N
// workers, N plain threads doing the same inflates (the anchor: what the machine gives N threads, its
// memory bandwidth and load included), and the manager with one worker (the base of the speed-up).
// ratio_to_plain_threads is the manager's own cost: 1 would mean it adds nothing to the threads' work.
void BM_InflateChunks_JobManager(benchmark::State& state) {
    Chunks();
    const int32_t workers = state.range(0) > 0 ? static_cast<int32_t>(state.range(0))
                                               : static_cast<int32_t>(platform::GetProcessorCount());
    Jobs one(1);
    Jobs many(workers);
    PlainThreadTeam team(workers);
    InflateAllThroughJobs(one.mpSet); // warm-up: every thread has run once and every output is touched
    InflateAllThroughJobs(many.mpSet);
    InflateAllThroughTeam(team);
    double ours = 0, plain = 0, base = 0;
    for (auto _ : state) {
        ours += SecondsOf([&] { InflateAllThroughJobs(many.mpSet); });
        plain += SecondsOf([&] { InflateAllThroughTeam(team); });
        base += SecondsOf([&] { InflateAllThroughJobs(one.mpSet); });
    }
    const double bytes = static_cast<double>(state.iterations()) * kChunkCount * kChunkBytes;
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["workers"] = many.mManager->GetWorkerCount();
    state.counters["MB/s"] = ours > 0 ? bytes / ours / 1e6 : 0.0;
    state.counters["plain_threads_MB/s"] = plain > 0 ? bytes / plain / 1e6 : 0.0;
    state.counters["ratio_to_plain_threads"] = ours > 0 ? plain / ours : 0.0;
    state.counters["speedup_vs_1_worker"] = ours > 0 ? base / ours : 0.0;
    state.counters["plain_threads_speedup_vs_1_worker"] = plain > 0 ? base / plain : 0.0;
}
BENCHMARK(BM_InflateChunks_JobManager)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
