// Listing every entry of a damaged archive whose 2,000 or 16,000 entries are all copies of one name (each
// copy is given), beside listing an archive of as many different names.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <ctime>
#include <string>

#include "filesys/CVArchive.h"
#include "filesys/MemoryFiles.h"
#include "foundation/ByteOrder.h"

namespace {

constexpr int kFewEntries = 2000;
constexpr int kManyEntries = 16000;
// The first layout: its version word, a word saying it is not enciphered and the table's size, then the
// table (no folders; each entry's name, a reserved word, offset and size), then the data.
constexpr uint32_t kFirstLayout = 1;
constexpr uint32_t kNotEnciphered = 0;
constexpr uint32_t kReservedWord = 0;
const char kData[] = "x";

void Put32(std::string& out, uint32_t value) {
    uint8_t bytes[4];
    StoreLE32(bytes, value);
    out.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

std::string ArchiveBytes(int entries, bool oneName) {
    std::string table;
    Put32(table, 0);
    Put32(table, uint32_t(entries));
    for (int i = 0; i < entries; ++i) {
        const std::string name = oneName ? std::string("same.txt") : "file" + std::to_string(i) + ".txt";
        Put32(table, uint32_t(name.size()));
        table += name;
        Put32(table, kReservedWord);
        Put32(table, 0);
        Put32(table, 1);
    }
    std::string out;
    Put32(out, kFirstLayout);
    Put32(out, kNotEnciphered);
    Put32(out, uint32_t(table.size()));
    return out + table + kData;
}

// Seconds to list every entry; `listed` counts them.
double ListAll(std::string& bytes, int64_t& listed) {
    auto* const file = new FileInterface_MemBuffer;
    file->SetBuffer(bytes.data(), int32_t(bytes.size()), 0, false);
    file->SetName("listing.cvarch");
    CVArchive archive;
    if (!archive.ReadHeader(file))
        return 0;
    const std::clock_t start = std::clock();
    for (String name = archive.FindFirst("*"); !name.empty(); name = archive.FindNext("*"))
        ++listed;
    return double(std::clock() - start) / CLOCKS_PER_SEC;
}

void ListCopies(benchmark::State& state, int entries) {
    std::string copies = ArchiveBytes(entries, true);
    std::string distinct = ArchiveBytes(entries, false);
    double copiesSeconds = 0, distinctSeconds = 0;
    int64_t listed = 0, listedDistinct = 0;
    for (auto _ : state) {
        copiesSeconds += ListAll(copies, listed);
        distinctSeconds += ListAll(distinct, listedDistinct);
    }
    const double iterations = double(state.iterations());
    state.counters["listed"] = double(listed) / iterations;
    state.counters["ms_per_listing"] = copiesSeconds * 1e3 / iterations;
    state.counters["ratio_to_distinct_names"] = distinctSeconds > 0 ? copiesSeconds / distinctSeconds : 0.0;
}
void BM_ArchiveList2000CopiesOfOneName(benchmark::State& state) {
    ListCopies(state, kFewEntries);
}
void BM_ArchiveList16000CopiesOfOneName(benchmark::State& state) {
    ListCopies(state, kManyEntries);
}
BENCHMARK(BM_ArchiveList2000CopiesOfOneName)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ArchiveList16000CopiesOfOneName)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
