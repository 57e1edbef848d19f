// Archive reading speeds. Every entry of a chunked archive of about 64 MB (text-like and binary data)
// read through entry files with 1, 2, 4 and all workers, beside as many plain threads inflating the same
// chunks; a plain archive read in order beside the same bytes from an OS file; and
// a 100-byte read inside a cached chunk.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "filesys/CVArchive.h"
#include "filesys/DirectoryWin32.h"
#include "filesys/FileInterface.h"
#include "filesys/FileSysBase.h"
#include "filesys/ZlibRaw.h"
#include "foundation/ByteOrder.h"
#include "foundation/JobManager.h"
#include "platform/FileSystem.h"
#include "platform/SystemInfo.h"
#include "PlainThreadTeam.h"

namespace {

constexpr size_t kChunkedTotal = 64u << 20;
constexpr size_t kPlainTotal = 16u << 20;
constexpr uint32_t kChunkBytes = CVArchive::kDefaultChunkSizeKB * 1024;
constexpr int32_t kPieceBytes = 1 << 20;
// The largest entry: the reader's buffer, which the anchors write into too.
constexpr size_t kEntryOutputBytes = size_t(512 * 1024) << 3;

// Words with repeats, like scripts and property text.
std::string TextLike(size_t bytes, uint32_t seed) {
    static const char* const kWords[] = {"agent ",   "chore ", "scene ",   "dialog ", "walkbox ", "mesh ",
                                         "texture ", "voice ", "lipsync ", "camera ", "light ",   "prop\n"};
    std::string out;
    while (out.size() < bytes) {
        seed = seed * 1664525u + 1013904223u;
        out += kWords[(seed >> 16) % 12];
        if ((seed & 0xFF) < 16)
            out.push_back(static_cast<char>('0' + (seed >> 8) % 10));
    }
    out.resize(bytes);
    return out;
}

// Smoothly varying little-endian floats with noisy low bits, like meshes and animation keys.
std::string BinaryLike(size_t bytes, uint32_t seed) {
    std::string out(bytes / 4 * 4, '\0');
    float value = 0.0f;
    for (size_t i = 0; i < out.size(); i += 4) {
        seed = seed * 1664525u + 1013904223u;
        value += static_cast<float>(static_cast<int32_t>(seed >> 20) - 2048) / 65536.0f;
        uint32_t word;
        std::memcpy(&word, &value, 4);
        StoreLE32(reinterpret_cast<uint8_t*>(&out[i]), word & ~0x3Fu);
    }
    return out;
}

// The archives, built once in a temporary folder that goes away at exit.
struct BenchArchives {
    std::string mRoot;
    std::vector<std::pair<std::string, size_t>> mEntries; // chunked archive: name, size
    std::vector<std::pair<std::string, size_t>> mPlainEntries;
    std::string mPlainCopy; // the plain archive's entries as one OS file written at once
    bool mbReady = false;

    BenchArchives() {
        mRoot = (std::filesystem::temp_directory_path() /
                 ("cv_bench_archive_" + std::to_string(std::random_device{}())))
                    .string();
        std::filesystem::create_directories(mRoot + "/game");
        std::filesystem::create_directories(mRoot + "/global");
        FileSysBase fs(FileSysBase::WorkerMode::Manual);
        DirectoryWin32* game = new DirectoryWin32(String(mRoot + "/game"), false);
        DirectoryWin32* global = new DirectoryWin32(String(mRoot + "/global"), false);
        fs.AddDirectory(global, true);
        fs.AddDirectory(game, true);
        fs.SetLocation(2, game);
        fs.SetLocation(4, global);
        mbReady = Build("chunked.cvarch", kChunkedTotal, true, mEntries) &&
                  Build("plain.cvarch", kPlainTotal, false, mPlainEntries);
        delete game;
        delete global;
        mPlainCopy = mRoot + "/plain_copy.bin";
        std::string all;
        for (const auto& [name, size] : mPlainEntries) {
            std::ifstream in(mRoot + "/global/" + name, std::ios::binary);
            all.append(std::istreambuf_iterator<char>(in), {});
        }
        std::ofstream(mPlainCopy, std::ios::binary) << all;
    }
    ~BenchArchives() { std::filesystem::remove_all(mRoot); }

    bool Build(const std::string& name, size_t total, bool chunked,
               std::vector<std::pair<std::string, size_t>>& entries) {
        CVArchive archive;
        archive.Open(String(mRoot + "/game/" + name));
        archive.SetMode(chunked ? CVArchive::kModeChunked : CVArchive::kModePlain);
        size_t made = 0;
        for (uint32_t i = 0; made < total; ++i) {
            // Entries of 0.5 to 4 MB, alternately text-like and binary.
            const size_t size = std::min(total - made, size_t(512 * 1024) << (i % 4));
            const std::string entry = name + "_" + std::to_string(i) + (i % 2 ? ".bin" : ".txt");
            std::ofstream(mRoot + "/global/" + entry, std::ios::binary)
                << (i % 2 ? BinaryLike(size, i) : TextLike(size, i));
            archive.QueueFile(String(mRoot + "/global/" + entry), String(mRoot + "/game/"), false);
            entries.push_back({entry, size});
            made += size;
        }
        return archive.Build(nullptr, nullptr) == CVArchive::eBuildDone;
    }

    static BenchArchives& Get() {
        static BenchArchives archives;
        return archives;
    }
};

// Opens an archive of the bench folder (the file system is needed only while it opens).
std::unique_ptr<CVArchive> OpenArchive(const std::string& name) {
    BenchArchives& a = BenchArchives::Get();
    FileSysBase fs(FileSysBase::WorkerMode::Manual);
    DirectoryWin32* game = new DirectoryWin32(String(a.mRoot + "/game"), false);
    fs.AddDirectory(game, true);
    std::unique_ptr<CVArchive> archive(new CVArchive);
    archive->Open(String(a.mRoot + "/game/" + name));
    delete game;
    return archive;
}

// Reads every entry whole, in one read each (as a resource load does); gives the bytes read.
int64_t ReadEntries(CVArchive& archive, const std::vector<std::pair<std::string, size_t>>& entries,
                    std::vector<char>& buffer) {
    int64_t total = 0;
    for (const auto& [name, size] : entries) {
        FileInterface* file = archive.OpenFile(String(name), eFileRead);
        if (!file)
            continue;
        if (buffer.size() < size)
            buffer.resize(size);
        const int32_t got = file->Read(buffer.data(), static_cast<int32_t>(size));
        total += got > 0 ? got : 0;
        archive.CloseFile(file);
    }
    return total;
}

// The chunked archive's stored chunks in memory, as the plain-thread anchors inflate them, and which of
// them each entry's read takes (the entries lie in order in the data area, each starting a chunk).
struct StoredChunks {
    std::string mFile;
    std::vector<std::pair<int64_t, uint32_t>> mChunks;      // offset in the file, stored size
    std::vector<std::pair<uint32_t, uint32_t>> mEntrySpans; // per entry: first chunk, chunk count
    bool mbSpansFound = false;
};

// One stored chunk into its place in an output, as the archive's read puts whole chunks straight into
// the reader's buffer: inflated, or copied when it is stored raw.
void PutChunkBytes(const uint8_t* from, uint32_t storedBytes, uint8_t* out) {
    if (storedBytes >= kChunkBytes)
        std::memcpy(out, from, kChunkBytes);
    else
        InflateRawInto(from, storedBytes, out, kChunkBytes);
}

void PutStoredChunk(const StoredChunks& stored, uint32_t i, uint8_t* out) {
    PutChunkBytes(reinterpret_cast<const uint8_t*>(stored.mFile.data()) + stored.mChunks[i].first,
                  stored.mChunks[i].second, out);
}

const StoredChunks& Stored() {
    static const StoredChunks stored = [] {
        BenchArchives& a = BenchArchives::Get();
        std::unique_ptr<CVArchive> archive = OpenArchive("chunked.cvarch");
        StoredChunks out;
        std::ifstream in(a.mRoot + "/game/chunked.cvarch", std::ios::binary);
        out.mFile.assign(std::istreambuf_iterator<char>(in), {});
        // Stored sizes follow the version 9 header's first five words.
        const uint8_t* header = reinterpret_cast<const uint8_t*>(out.mFile.data());
        const uint32_t count = LoadLE32(header + 16);
        int64_t at = archive->GetDataStart();
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t size = LoadLE32(header + 20 + 4 * i);
            out.mChunks.push_back({at, size});
            at += size;
        }
        // Each entry's first chunk must begin with the entry's own first bytes.
        std::vector<uint8_t> chunk(kChunkBytes);
        uint32_t first = 0;
        out.mbSpansFound = true;
        for (const auto& [name, size] : a.mEntries) {
            const uint32_t chunks = static_cast<uint32_t>((size + kChunkBytes - 1) / kChunkBytes);
            std::ifstream source(a.mRoot + "/global/" + name, std::ios::binary);
            char head[64] = {};
            source.read(head, sizeof(head));
            if (first + chunks > out.mChunks.size() || size % kChunkBytes != 0)
                out.mbSpansFound = false;
            if (!out.mbSpansFound)
                break;
            PutStoredChunk(out, first, chunk.data());
            out.mbSpansFound = std::memcmp(head, chunk.data(), sizeof(head)) == 0;
            out.mEntrySpans.push_back({first, chunks});
            first += chunks;
        }
        return out;
    }();
    return stored;
}

// Seconds for one thread to inflate every stored chunk of the chunked archive: N times its rate is the
// ideal that N workers would reach.
double SingleThreadInflateSeconds(std::vector<uint8_t>& out) {
    const StoredChunks& stored = Stored();
    const uint32_t slots = static_cast<uint32_t>(out.size() / kChunkBytes);
    const auto start = std::chrono::steady_clock::now();
    for (uint32_t i = 0; i < stored.mChunks.size(); ++i)
        PutStoredChunk(stored, i, out.data() + size_t(i % slots) * kChunkBytes);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int32_t gWorkers = 1;
int32_t BenchWorkers() {
    return gWorkers;
}

// Argument: workers (0: one per processor). Each round takes turns between reading every entry through
// the archive with N workers and N plain threads doing the same work without the engine: entry by entry,
// each thread reads a chunk's stored bytes from the archive file (one positioned read, as many system
// calls as the archive makes) and inflates them into their place in a buffer of the entry's size, the
// calling thread waiting for each entry's chunks as a reader waits for its read (the anchor:
// ratio_to_plain_threads is what the archive's reading adds to the threads' reads and inflates). The two
// take turns in which goes first from round to round, over an even number of rounds: whichever runs
// first after the rounds' one-thread part runs on processors that have idled (the first of the two
// measured up to 15 % slower either way round), so a fixed order favours the second.
// ratio_to_one_batch compares with the same threads given every chunk of the archive in one batch, from
// memory, with no wait between entries, which no reader of whole entries can match; ratio_to_ideal with
// N times one thread's inflate of the same chunks from memory, timed in the same rounds, which the
// machine itself may not give.
void BM_ChunkedArchiveReadAll(benchmark::State& state) {
    BenchArchives& a = BenchArchives::Get();
    const StoredChunks& stored = Stored();
    if (!a.mbReady || !stored.mbSpansFound) {
        state.SkipWithError("the archives could not be built");
        return;
    }
    platform::File archiveFile;
    if (!archiveFile.Open(a.mRoot + "/game/chunked.cvarch", platform::FileOpenMode::Read)) {
        state.SkipWithError("the archive file could not be opened");
        return;
    }
    gWorkers = state.range(0) > 0 ? static_cast<int32_t>(state.range(0))
                                  : static_cast<int32_t>(platform::GetProcessorCount());
    JobManager_Async manager(&BenchWorkers);
    CVArchive::SetJobManager(&manager);
    PlainThreadTeam team(gWorkers);
    std::vector<std::vector<uint8_t>> outputs(static_cast<size_t>(gWorkers),
                                              std::vector<uint8_t>(kEntryOutputBytes));
    std::vector<uint8_t> entryOutput(kEntryOutputBytes);
    std::vector<char> buffer(kPieceBytes);
    const uint32_t slots = static_cast<uint32_t>(kEntryOutputBytes / kChunkBytes);
    const auto inflateEntries = [&] {
        for (const auto& [first, count] : stored.mEntrySpans)
            team.Run(count, [&, first = first](uint32_t i) {
                // Each thread's own buffer for the stored bytes, as the archive has its shared one.
                thread_local std::vector<uint8_t> storedBytes(kChunkBytes);
                const auto& [offset, size] = stored.mChunks[first + i];
                if (archiveFile.ReadAt(storedBytes.data(), size, offset) == size)
                    PutChunkBytes(storedBytes.data(), size, entryOutput.data() + size_t(i) * kChunkBytes);
            });
    };
    const auto inflateAll = [&] {
        team.Run(static_cast<uint32_t>(stored.mChunks.size()), [&](uint32_t i) {
            PutStoredChunk(stored, i, outputs[i % outputs.size()].data() + size_t(i % slots) * kChunkBytes);
        });
    };
    const auto secondsOf = [](auto&& work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    double seconds = 0, plainSeconds = 0, oneBatchSeconds = 0, singleSeconds = 0;
    int64_t bytes = 0;
    {
        std::unique_ptr<CVArchive> archive = OpenArchive("chunked.cvarch");
        ReadEntries(*archive, a.mEntries, buffer); // warm the page cache
        inflateEntries();
        inflateAll();
        const auto readArchive = [&] { bytes += ReadEntries(*archive, a.mEntries, buffer); };
        bool archiveFirst = true;
        for (auto _ : state) {
            if (archiveFirst) {
                seconds += secondsOf(readArchive);
                plainSeconds += secondsOf(inflateEntries);
            } else {
                plainSeconds += secondsOf(inflateEntries);
                seconds += secondsOf(readArchive);
            }
            archiveFirst = !archiveFirst;
            oneBatchSeconds += secondsOf(inflateAll);
            singleSeconds += SingleThreadInflateSeconds(outputs[0]);
        }
    }
    CVArchive::SetJobManager(nullptr);
    state.SetBytesProcessed(bytes);
    const double rate = seconds > 0 ? bytes / seconds / 1e6 : 0;
    const double limit = singleSeconds > 0 ? manager.GetWorkerCount() * double(state.iterations()) *
                                                 double(kChunkedTotal) / singleSeconds / 1e6
                                           : 0;
    state.counters["MB/s"] = rate;
    state.counters["plain_threads_MB/s"] = plainSeconds > 0 ? bytes / plainSeconds / 1e6 : 0;
    state.counters["ratio_to_plain_threads"] = seconds > 0 ? plainSeconds / seconds : 0;
    state.counters["ratio_to_one_batch"] = seconds > 0 ? oneBatchSeconds / seconds : 0;
    state.counters["ideal_MB/s"] = limit;
    state.counters["ratio_to_ideal"] = limit > 0 ? rate / limit : 0;
}
// Rounds in pairs, so that each side goes first as often as the other.
BENCHMARK(BM_ChunkedArchiveReadAll)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(0)
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The plain archive read entry by entry, beside the same bytes read straight from the archive's own file
// through the OS, in reads of the same sizes into the same buffer (each entry in one read; the entries lie
// in order after the data start). The same file on both sides: the page cache may hold a file written in
// small pieces (as the archive writer does) in smaller pages than one written at once, which alone can
// change the copy's speed twofold; ratio_to_copy_written_at_once shows that against such a copy.
void BM_PlainArchiveSequential(benchmark::State& state) {
    BenchArchives& a = BenchArchives::Get();
    if (!a.mbReady) {
        state.SkipWithError("the archives could not be built");
        return;
    }
    std::vector<char> buffer(kEntryOutputBytes);
    std::unique_ptr<CVArchive> archive = OpenArchive("plain.cvarch");
    const int64_t dataStart = archive->GetDataStart();
    double archiveSeconds = 0, fileSeconds = 0, copySeconds = 0;
    int64_t bytes = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        bytes += ReadEntries(*archive, a.mPlainEntries, buffer);
        archiveSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        start = std::chrono::steady_clock::now();
        platform::File file;
        file.Open(a.mRoot + "/game/plain.cvarch", platform::FileOpenMode::Read);
        file.Seek(dataStart, 0);
        for (const auto& entry : a.mPlainEntries)
            if (file.Read(buffer.data(), static_cast<int64_t>(entry.second)) <= 0)
                break;
        fileSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        start = std::chrono::steady_clock::now();
        platform::File copy;
        copy.Open(a.mPlainCopy, platform::FileOpenMode::Read);
        for (const auto& entry : a.mPlainEntries)
            if (copy.Read(buffer.data(), static_cast<int64_t>(entry.second)) <= 0)
                break;
        copySeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetBytesProcessed(bytes);
    state.counters["archive_MB/s"] = archiveSeconds > 0 ? bytes / archiveSeconds / 1e6 : 0;
    state.counters["os_file_MB/s"] = fileSeconds > 0 ? bytes / fileSeconds / 1e6 : 0;
    state.counters["ratio_to_os_file"] = archiveSeconds > 0 ? fileSeconds / archiveSeconds : 0;
    state.counters["ratio_to_copy_written_at_once"] = archiveSeconds > 0 ? copySeconds / archiveSeconds : 0;
}
BENCHMARK(BM_PlainArchiveSequential)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 100-byte read inside a chunk already in the cache: no file access, one copy.
void BM_SmallReadInCachedChunk(benchmark::State& state) {
    BenchArchives& a = BenchArchives::Get();
    if (!a.mbReady) {
        state.SkipWithError("the archives could not be built");
        return;
    }
    std::unique_ptr<CVArchive> archive = OpenArchive("chunked.cvarch");
    FileInterface* file = archive->OpenFile(String(a.mEntries[1].first), eFileRead);
    char bytes[100];
    file->Seek(1000, 0);
    file->Read(bytes, 100); // brings the chunk into the cache
    for (auto _ : state) {
        file->Seek(1000, 0);
        benchmark::DoNotOptimize(file->Read(bytes, 100));
    }
    archive->CloseFile(file);
}
BENCHMARK(BM_SmallReadInCachedChunk);

} // namespace
