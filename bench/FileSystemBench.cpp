// File-system speeds: memory-file writes and reads across pages, content comparison, folder lookups,
// and the queue-read-deliver round of asynchronous reads beside plain reads of the same file.
#include "filesys/AsyncFileRequest.h"
#include "filesys/DirectoryWin32.h"
#include "filesys/FileSysBase.h"
#include "filesys/FileMemory.h"
#include "filesys/PathName.h"

#include <benchmark/benchmark.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <random>
#include <vector>

namespace {

void BM_FileMemoryWriteRead(benchmark::State& state) {
    const int32_t chunk = static_cast<int32_t>(state.range(0));
    std::vector<char> data(static_cast<size_t>(chunk), 'x');
    constexpr int32_t kTotal = 4 << 20;
    for (auto _ : state) {
        FileMemory f;
        for (int32_t done = 0; done < kTotal; done += chunk)
            f.Write(data.data(), chunk);
        f.Seek(0, 0);
        for (int32_t done = 0; done < kTotal; done += chunk)
            benchmark::DoNotOptimize(f.Read(data.data(), chunk));
    }
    state.SetBytesProcessed(state.iterations() * 2 * static_cast<int64_t>(kTotal));
}
BENCHMARK(BM_FileMemoryWriteRead)->Arg(100)->Arg(4096)->Arg(65536);

void BM_FileMemoryContentEquals(benchmark::State& state) {
    std::vector<char> data(1 << 20, 'y');
    FileMemory a, b;
    a.Write(data.data(), static_cast<int32_t>(data.size()));
    b.Write(data.data(), static_cast<int32_t>(data.size()));
    for (auto _ : state)
        benchmark::DoNotOptimize(a.ContentEquals(&b));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_FileMemoryContentEquals);

void BM_FolderWildcard(benchmark::State& state) {
    const char* const names[] = {"boot.lua", "Scene_Office.scene", "readme", "a.b.c.d", "texture_0001.d3dtx"};
    for (auto _ : state)
        for (const char* n : names)
            benchmark::DoNotOptimize(pathname::MatchesFolderWildcard(n, "*.lua"));
}
BENCHMARK(BM_FolderWildcard);

// Queueing takes a pooled record per read; delivery frees it and the buffer the read allocated. The
// anchor, timed in turns within the same iterations, opens, reads and closes the same 4 KB file
// through the C library by its exact path: the counter is the asynchronous round's speed relative to
// it (1 would mean that the file system's lookups, queueing and delivery cost nothing). The second
// argument spells the mounted folder and the file name in another case than the disk (the way game data
// names files): 0 exact, 1 other case, which the remembered folder spellings make nearly as cheap.
// Only the asynchronous rounds are the benchmark's time (manual time), so its time and item rate are
// theirs alone; the anchor shows in the ratio only.
void BM_AsyncQueueDeliver(benchmark::State& state) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("cv_bench_async_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "small.bin") << std::string(4096, 'z');
    const std::string exactPath = (folder / "small.bin").string();
    const bool otherCase = state.range(1) != 0;
    std::string mount = folder.string();
    if (otherCase)
        for (size_t i = mount.rfind('/') + 1; i < mount.size(); ++i)
            mount[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(mount[i])));
    {
        FileSysBase fs(FileSysBase::WorkerMode::Manual);
        DirectoryWin32 dir(String(mount), false);
        fs.AddDirectory(&dir, false);
        const int32_t count = static_cast<int32_t>(state.range(0));
        AsyncFileResult params;
        params.mFileName = otherCase ? "SMALL.BIN" : "small.bin";
        std::vector<char> buffer(4096);
        double async = 0, plain = 0;
        for (auto _ : state) {
            auto start = std::chrono::steady_clock::now();
            for (int32_t i = 0; i < count; ++i)
                benchmark::DoNotOptimize(fs.QueueAsyncRead(params));
            while (fs.RunWorkerStep()) {
            }
            fs.DispatchAsyncResults();
            const double round =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            state.SetIterationTime(round);
            async += round;
            start = std::chrono::steady_clock::now();
            for (int32_t i = 0; i < count; ++i) {
                std::FILE* f = std::fopen(exactPath.c_str(), "rb");
                if (f) {
                    benchmark::DoNotOptimize(std::fread(buffer.data(), 1, buffer.size(), f));
                    std::fclose(f);
                }
            }
            plain += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        state.SetLabel(otherCase ? "names in another case than the disk" : "names as the disk spells them");
        state.SetItemsProcessed(state.iterations() * count);
        state.counters["async_us_per_read"] = async * 1e6 / (double(state.iterations()) * count);
        state.counters["async_x_fopen_read"] = plain / async;
        fs.Shutdown();
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_AsyncQueueDeliver)->Args({16, 0})->Args({16, 1})->UseManualTime();

} // namespace
