// Reading chunked archives: inner chunks straight into the caller's buffer, edge chunks through the
// 8-chunk cache, raw chunks copied, parallel inflation across the shared buffer; entry-file behaviour.
#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <thread>
#include <vector>

#include "filesys/CVArchive.h"
#include "filesys/CVArchive_File.h"
#include "filesys/FileInterface.h"
#include "filesys/MemoryFiles.h"
#include "filesys/ZlibRaw.h"
#include "foundation/ByteOrder.h"
#include "foundation/GlobalHeap.h"
#include "foundation/JobManager.h"
#include "tests/filesys/ArchiveTestSupport.h"

using namespace cvtest;

namespace {

constexpr int32_t kChunk = 65536;

// The archive's file, counting how often the archive reads it.
class CountingFile : public FileInterface_MemBuffer {
public:
    explicit CountingFile(int* reads) : mpReads(reads) {}
    int32_t Read(void* buffer, int32_t count) override {
        ++*mpReads;
        return FileInterface_MemBuffer::Read(buffer, count);
    }

private:
    int* mpReads;
};

// An archive built on disk, then read from memory through a counting file.
struct CountedArchive {
    std::string mBytes;
    int mReads = 0;
    CVArchive mArchive;
    CountedArchive(ArchiveWorld& world, const ArchiveFiles& files, ArchiveOptions options = {}) {
        options.mbChunked = true;
        EXPECT_TRUE(world.Build("counted.cvarch", files, options));
        mBytes = world.ReadDisk("game/counted.cvarch");
        CountingFile* file = new CountingFile(&mReads);
        file->SetBuffer(mBytes.data(), static_cast<int32_t>(mBytes.size()), 0, false);
        file->SetName("counted.cvarch");
        EXPECT_TRUE(mArchive.ReadHeader(file));
    }
};

// A job manager that runs each job at once on the reading thread and records where it inflated to.
class RecordingJobs : public JobManager {
public:
    struct Job {
        const uint8_t* mpDestination;
        uint32_t mCapacity;
    };
    std::vector<Job> mJobs;

    JobSet* CreateJobSet() override {
        // Sets are given back through JobManager::DestroyJobSet, which returns them to the global heap.
        void* const memory = GlobalHeap::Alloc(sizeof(Set), alignof(Set));
        return memory ? new (memory) Set(this) : nullptr;
    }

private:
    class Set : public JobSet {
    public:
        explicit Set(RecordingJobs* owner) : mpOwner(owner) {}
        void Begin(uint32_t) override {}
        bool Wait() override { return !mbFailed; }
        void MarkJobDone() override {}
        void AddJob(const void* source, uint32_t length, void* destination, uint32_t capacity) override {
            mpOwner->mJobs.push_back({static_cast<const uint8_t*>(destination), capacity});
            mbFailed = mbFailed || !InflateRawInto(static_cast<const uint8_t*>(source), length,
                                                   static_cast<uint8_t*>(destination), capacity);
        }

    private:
        RecordingJobs* mpOwner;
        bool mbFailed = false;
    };
};

std::string ReadAt(FileInterface* file, int32_t position, int32_t count) {
    std::string out(static_cast<size_t>(count), '\0');
    file->Seek(position, 0);
    const int32_t got = file->Read(out.data(), count);
    out.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return out;
}

} // namespace

// A read of chunks 5 to 8 starting 1000 bytes into chunk 5: chunks 6 and 7 inflate straight into the
// caller's buffer, 5 and 8 go through the cache; a small read inside chunk 8 then never touches the file.
TEST(CVArchiveChunks, EdgeChunksThroughTheCache) {
    ArchiveWorld world;
    const std::string big = TextLike(700000, 7);
    CountedArchive c(world, {{"big.bin", big}});
    FileInterface* file = c.mArchive.OpenFile("big.bin", eFileRead);
    ASSERT_NE(file, nullptr);
    const int32_t start = 5 * kChunk + 1000;
    RecordingJobs jobs;
    CVArchive::SetJobManager(&jobs);
    std::vector<char> buffer(200000);
    file->Seek(start, 0);
    ASSERT_EQ(file->Read(buffer.data(), 200000), 200000);
    CVArchive::SetJobManager(nullptr);
    EXPECT_EQ(std::string(buffer.data(), buffer.size()), big.substr(start, 200000));
    // Four jobs: chunks 6 and 7 straight into the caller's buffer, where their bytes belong.
    std::vector<std::ptrdiff_t> intoBuffer;
    for (const RecordingJobs::Job& job : jobs.mJobs) {
        EXPECT_EQ(job.mCapacity, uint32_t(kChunk));
        const std::ptrdiff_t at = job.mpDestination - reinterpret_cast<const uint8_t*>(buffer.data());
        if (at >= 0 && at < 200000)
            intoBuffer.push_back(at);
    }
    EXPECT_EQ(jobs.mJobs.size(), 4u);
    EXPECT_EQ(intoBuffer, (std::vector<std::ptrdiff_t>{6 * kChunk - start, 7 * kChunk - start}));
    const bool expected[] = {false, false, false, false, false, true, false, false, true, false};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(c.mArchive.IsChunkCached(i), expected[i]) << i;
    const int readsBefore = c.mReads;
    EXPECT_EQ(ReadAt(file, 8 * kChunk + 10, 100), big.substr(8 * kChunk + 10, 100));
    EXPECT_EQ(c.mReads, readsBefore);
    // A read of 0 bytes reads nothing and leaves the position.
    EXPECT_EQ(file->Read(nullptr, 0), 0);
    EXPECT_EQ(file->GetPosition(), 8 * kChunk + 110);
    c.mArchive.CloseFile(file);
}

// The ninth distinct partly read chunk recycles the least recently used entry; reading a cached chunk
// again makes it the most recently used. A chunk stored raw is copied, never cached.
TEST(CVArchiveChunks, LeastRecentlyUsedAndRawChunks) {
    ArchiveWorld world;
    std::string mixed = TextLike(9 * kChunk, 8);
    const std::string noise = Noise(kChunk, 9);
    mixed += noise; // chunk 9 does not compress
    CountedArchive c(world, {{"mixed.bin", mixed}});
    FileInterface* file = c.mArchive.OpenFile("mixed.bin", eFileRead);
    ASSERT_NE(file, nullptr);
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(ReadAt(file, i * kChunk + 5, 10), mixed.substr(i * kChunk + 5, 10));
    ASSERT_EQ(ReadAt(file, 0 * kChunk + 50, 10), mixed.substr(50, 10)); // chunk 0 used again
    ASSERT_EQ(ReadAt(file, 8 * kChunk + 5, 10), mixed.substr(8 * kChunk + 5, 10));
    EXPECT_TRUE(c.mArchive.IsChunkCached(0));
    EXPECT_FALSE(c.mArchive.IsChunkCached(1));
    for (int i = 2; i <= 8; ++i)
        EXPECT_TRUE(c.mArchive.IsChunkCached(i)) << i;
    EXPECT_EQ(ReadAt(file, 9 * kChunk + 77, 1000), noise.substr(77, 1000));
    EXPECT_FALSE(c.mArchive.IsChunkCached(9));
    EXPECT_TRUE(c.mArchive.IsChunkCached(2)); // nothing was recycled for it
    c.mArchive.CloseFile(file);
}

// Whole reads that pass the shared buffer's 2 MB of stored chunks several times give the same bytes with
// and without the job manager's workers, enciphered or not.
TEST(CVArchiveChunks, LongReadsInParallel) {
    std::string data;
    for (int i = 0; data.size() < 6u * 1024 * 1024; ++i)
        data += i % 3 == 0 ? Noise(kChunk + 321, i) : TextLike(3 * kChunk - 5, i);
    for (const bool parallel : {false, true}) {
        std::unique_ptr<ArchiveJobs> jobs(parallel ? new ArchiveJobs : nullptr);
        ArchiveWorld world;
        ArchiveOptions options;
        options.mbEncrypted = parallel;
        CountedArchive c(world, {{"long.bin", data}, {"after.txt", "after"}}, options);
        EXPECT_EQ(ReadEntry(c.mArchive, "long.bin"), data) << parallel;
        EXPECT_EQ(ReadEntry(c.mArchive, "after.txt"), "after");
    }
}

// Entry files: a seek from the end counts back, reads stop at the end, two files of one archive read
// alternately get their own bytes, and a clone moves on its own from where its original was.
TEST(CVArchiveChunks, EntryFiles) {
    ArchiveWorld world;
    const std::string a = TextLike(100, 1), b = TextLike(150000, 2);
    for (const bool chunked : {false, true}) {
        ArchiveOptions options;
        options.mbChunked = chunked;
        ASSERT_TRUE(world.Build("files.cvarch", {{"a.txt", a}, {"b.txt", b}}, options));
        CVArchive archive;
        archive.Open(world.ArchivePath("files.cvarch"));
        FileInterface* fa = archive.OpenFile("a.txt", eFileRead);
        FileInterface* fb = archive.OpenFile("b.txt", eFileRead);
        ASSERT_TRUE(fa && fb);
        EXPECT_TRUE(fa->IsArchiveEntry());
        EXPECT_EQ(fa->Seek(10, 2), 90);
        char bytes[64];
        EXPECT_EQ(fa->Read(bytes, 64), 10);
        EXPECT_EQ(std::string(bytes, 10), a.substr(90));
        EXPECT_EQ(fa->Read(bytes, 64), 0);
        EXPECT_EQ(fa->GetPosition(), 100);
        fa->Seek(0, 0);
        std::string ra, rb;
        for (int i = 0; i < 5; ++i) {
            fa->Read(bytes, 7);
            ra.append(bytes, 7);
            fb->Read(bytes, 9);
            rb.append(bytes, 9);
        }
        EXPECT_EQ(ra, a.substr(0, 35));
        EXPECT_EQ(rb, b.substr(0, 45));
        FileInterface* clone = fb->Clone();
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(clone->GetPosition(), 45);
        EXPECT_EQ(ReadAt(clone, 140000, 20), b.substr(140000, 20));
        EXPECT_EQ(fb->GetPosition(), 45);
        fb->Read(bytes, 5);
        EXPECT_EQ(std::string(bytes, 5), b.substr(45, 5));
        EXPECT_EQ(fb->Write("x", 1), 0);
        fb->Seek(-5, 0);
        EXPECT_EQ(fb->Read(bytes, 5), 0); // outside the entry
        archive.CloseFile(clone);
        archive.CloseFile(fa);
        archive.CloseFile(fb);
    }
}

// Readers on several threads, over two chunked archives that share the one chunk buffer and over
// entry files of one archive at once, each get their own bytes.
TEST(CVArchiveChunks, ParallelReaders) {
    ArchiveJobs jobs;
    ArchiveWorld world;
    ArchiveOptions options;
    options.mbChunked = true;
    options.mbEncrypted = true;
    const std::string a = TextLike(700000, 21), b = Noise(300000, 22) + TextLike(400000, 23);
    ASSERT_TRUE(world.Build("pa.cvarch", {{"a.txt", a}, {"b.bin", b}}, options));
    ASSERT_TRUE(world.Build("pb.cvarch", {{"a.txt", b}, {"b.bin", a}}, options));
    CVArchive first, second;
    first.Open(world.ArchivePath("pa.cvarch"));
    second.Open(world.ArchivePath("pb.cvarch"));
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&, t] {
            CVArchive& archive = t % 2 ? second : first;
            const std::string& expectA = t % 2 ? b : a;
            const std::string& expectB = t % 2 ? a : b;
            FileInterface* file = archive.OpenFile(t < 2 ? "a.txt" : "b.bin", eFileRead);
            const std::string& expect = t < 2 ? expectA : expectB;
            for (int round = 0; round < 6 && file; ++round) {
                const int32_t at =
                    (round * 97331 + t * 13007) % (static_cast<int32_t>(expect.size()) - 150000);
                if (ReadAt(file, at, 150000) != expect.substr(static_cast<size_t>(at), 150000))
                    ++wrong;
                if (ReadAt(file, at + 70000, 30) != expect.substr(static_cast<size_t>(at) + 70000, 30))
                    ++wrong;
            }
            if (!file)
                ++wrong;
            else
                archive.CloseFile(file);
        });
    }
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrong.load(), 0);
}

// With the job manager's workers the shared buffer fills in two halves, one inflating while the other
// fills. A read whose 104 chunks store about 3.4 MB (each half noise, half text: about 33 KB stored
// a chunk) passes the halves three times and gives its bytes, its edge chunks through the cache. With one
// chunk broken where the second half is filling, that read fails whole: nothing is read, the position
// stays, neither edge chunk is cached; reads that avoid the chunk still work.
TEST(CVArchiveChunks, ReadsAcrossBothHalvesOfTheSharedBuffer) {
    ArchiveJobs jobs;
    ArchiveWorld world;
    std::string data;
    for (uint32_t i = 0; i < 104; ++i)
        data += Noise(kChunk / 2, 40 + i) + TextLike(kChunk / 2, 200 + i);
    CountedArchive c(world, {{"halves.bin", data}});
    ASSERT_EQ(c.mArchive.GetChunkCount(), 104);
    const uint8_t* header = reinterpret_cast<const uint8_t*>(c.mBytes.data());
    int64_t stored = 0, brokenAt = c.mArchive.GetDataStart();
    for (int i = 0; i < 104; ++i) {
        const uint32_t size = LoadLE32(header + 20 + 4 * i);
        EXPECT_GT(size, 30000u) << i;
        EXPECT_LT(size, uint32_t(kChunk)) << i; // inflated by a job, never copied raw
        if (i < 45)
            brokenAt += size;
        stored += size;
    }
    EXPECT_GT(stored, 3 * CVArchive::kSharedChunkBufferBytes / 2);
    FileInterface* file = c.mArchive.OpenFile("halves.bin", eFileRead);
    ASSERT_NE(file, nullptr);
    const int32_t start = 1000, length = static_cast<int32_t>(data.size()) - 2000;
    EXPECT_EQ(ReadAt(file, start, length), data.substr(start, static_cast<size_t>(length)));
    EXPECT_TRUE(c.mArchive.IsChunkCached(0));
    EXPECT_TRUE(c.mArchive.IsChunkCached(103));
    EXPECT_FALSE(c.mArchive.IsChunkCached(50));

    c.mArchive.CloseFile(file);

    // The same archive again, chunk 45's stored bytes (about 1.5 MB into the read's stored bytes: the
    // second half) all 0xFF: a reserved deflate block type.
    CountedArchive d(world, {{"halves.bin", data}});
    std::fill(d.mBytes.begin() + brokenAt, d.mBytes.begin() + brokenAt + LoadLE32(header + 20 + 4 * 45),
              '\xFF');
    file = d.mArchive.OpenFile("halves.bin", eFileRead);
    ASSERT_NE(file, nullptr);
    std::vector<char> buffer(static_cast<size_t>(length));
    file->Seek(start, 0);
    EXPECT_EQ(file->Read(buffer.data(), length), 0);
    EXPECT_EQ(file->GetPosition(), start);
    EXPECT_FALSE(d.mArchive.IsChunkCached(0));
    EXPECT_FALSE(d.mArchive.IsChunkCached(103));
    EXPECT_EQ(ReadAt(file, start, 44 * kChunk), data.substr(start, 44 * kChunk));
    EXPECT_EQ(ReadAt(file, 46 * kChunk + 5, 50 * kChunk), data.substr(46 * kChunk + 5, 50 * kChunk));
    d.mArchive.CloseFile(file);
}

namespace {

// What one read left behind: its result, the position after it and which chunks are cached.
struct HalvesReadOutcome {
    int32_t mGot;
    std::string mBytes;
    int32_t mPosition;
    std::vector<bool> mCached;
    bool operator==(const HalvesReadOutcome&) const = default;
};

struct HalvesRead {
    int32_t mStart;
    int32_t mLength;
};

std::vector<HalvesReadOutcome> ReadInTurn(CountedArchive& c, const std::vector<HalvesRead>& reads) {
    std::vector<HalvesReadOutcome> outcomes;
    FileInterface* file = c.mArchive.OpenFile("mixed.bin", eFileRead);
    EXPECT_NE(file, nullptr);
    if (!file)
        return outcomes;
    for (const HalvesRead& r : reads) {
        std::string bytes(static_cast<size_t>(r.mLength), '\0');
        file->Seek(r.mStart, 0);
        const int32_t got = file->Read(bytes.data(), r.mLength);
        bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
        HalvesReadOutcome o{got, bytes, file->GetPosition(), {}};
        for (int32_t i = 0; i < c.mArchive.GetChunkCount(); ++i)
            o.mCached.push_back(c.mArchive.IsChunkCached(i));
        outcomes.push_back(std::move(o));
    }
    c.mArchive.CloseFile(file);
    return outcomes;
}

} // namespace

// Reads with workers (the shared buffer in two halves) leave what reads on the reading thread alone
// leave: the same bytes, results, positions and cached chunks, over raw chunks beside compressed ones,
// reads of nothing, of exactly 1 MB, across chunk edges, past the end, and across a damaged chunk.
TEST(CVArchiveChunks, HalvesReadAsTheReadingThreadAlone) {
    ArchiveWorld world;
    std::string data;
    for (uint32_t i = 0; i < 60; ++i)
        data += i % 7 == 3 ? Noise(kChunk, 600 + i) : Noise(0x9000, 700 + i) + TextLike(0x7000, 800 + i);
    const int32_t size = static_cast<int32_t>(data.size());
    const std::vector<HalvesRead> reads = {
        {0, 0},
        {1000, size - 2000},
        {0, size},
        {5 * kChunk + 7, 1048576},
        {20 * kChunk - 3, 6},
        {29 * kChunk + 100, 3 * kChunk},
        {size - 10, 20},
        {size - 5, 5},
        {30 * kChunk, 30 * kChunk},
    };
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "chunk 30 damaged" : "intact");
        CountedArchive alone(world, {{"mixed.bin", data}});
        CountedArchive withWorkers(world, {{"mixed.bin", data}});
        ASSERT_EQ(alone.mArchive.GetChunkCount(), 60);
        if (damaged) {
            const uint8_t* header = reinterpret_cast<const uint8_t*>(alone.mBytes.data());
            int64_t at = alone.mArchive.GetDataStart();
            for (int i = 0; i < 30; ++i)
                at += LoadLE32(header + 20 + 4 * i);
            const uint32_t stored = LoadLE32(header + 20 + 4 * 30);
            ASSERT_LT(stored, uint32_t(kChunk));
            for (CountedArchive* c : {&alone, &withWorkers})
                std::fill(c->mBytes.begin() + at, c->mBytes.begin() + at + stored, '\xFF');
        }
        const std::vector<HalvesReadOutcome> expected = ReadInTurn(alone, reads);
        std::vector<HalvesReadOutcome> got;
        {
            ArchiveJobs jobs;
            got = ReadInTurn(withWorkers, reads);
        }
        ASSERT_EQ(got.size(), reads.size());
        ASSERT_EQ(expected.size(), reads.size());
        for (size_t i = 0; i < reads.size(); ++i) {
            EXPECT_EQ(got[i].mGot, expected[i].mGot) << i;
            EXPECT_EQ(got[i].mPosition, expected[i].mPosition) << i;
            EXPECT_EQ(got[i].mCached, expected[i].mCached) << i;
            EXPECT_TRUE(got[i].mBytes == expected[i].mBytes) << i;
        }
        // The reads that touch no damaged chunk give the entry's bytes.
        EXPECT_EQ(expected[3].mBytes, data.substr(5 * kChunk + 7, 1048576));
        EXPECT_EQ(expected[4].mBytes, data.substr(20 * kChunk - 3, 6));
        EXPECT_EQ(expected[7].mBytes, data.substr(static_cast<size_t>(size - 5)));
        EXPECT_EQ(expected[0].mGot, 0);
        EXPECT_EQ(expected[1].mGot, damaged ? 0 : size - 2000);
        EXPECT_EQ(expected[5].mGot, damaged ? 0 : 3 * kChunk);
        EXPECT_EQ(expected[5].mPosition, damaged ? 29 * kChunk + 100 : 32 * kChunk + 100);
        EXPECT_EQ(expected[8].mGot, damaged ? 0 : 30 * kChunk);
    }
}
