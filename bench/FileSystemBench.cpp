// File-system speeds: memory-file writes and reads across pages, content comparison, folder lookups.
#include "filesys/DirectoryWin32.h"
#include "filesys/FileMemory.h"
#include "filesys/PathName.h"

#include <benchmark/benchmark.h>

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

} // namespace
