// Damaged archives: cut short anywhere, fields overwritten with huge, negative and zero values, table
// CRC and chunk bytes flipped. Mounting and reading never crash, never allocate beyond a small multiple
// of the file's size, never give part of an entry, and report the damage they can see as failures.
#include <gtest/gtest.h>

#include "filesys/CVArchive.h"
#include "filesys/FileInterface.h"
#include "filesys/MemoryFiles.h"
#include "foundation/ByteOrder.h"
#include "foundation/GlobalHeap.h"
#include "tests/filesys/ArchiveFuzzInput.h"
#include "tests/filesys/ArchiveTestSupport.h"

using namespace cvtest;

namespace {

// The reader's fixed needs: the shared 2 MB chunk buffer and, on the main thread, the scratch buffer.
constexpr uint64_t kFixedAllowance = 2u * 1024 * 1024 + 512 * 1024;
constexpr uint64_t kSizeMultiple = 4;

const ArchiveFiles& SmallFiles() {
    static const ArchiveFiles files = {
        {"text.txt", TextLike(3000, 11)}, {"noise.bin", Noise(1500, 12)}, {"tiny.txt", "tiny"}};
    return files;
}

// A small chunked, enciphered archive with a Huffman table and 1 KiB chunks, as bytes.
std::string SmallArchive(ArchiveWorld& world, bool encrypted) {
    ArchiveOptions options;
    options.mbChunked = true;
    options.mbEncrypted = encrypted;
    options.mbHuffman = true;
    options.mChunkSizeKB = 1;
    EXPECT_TRUE(world.Build("small.cvarch", SmallFiles(), options));
    return world.ReadDisk("game/small.cvarch");
}

// Runs the bytes through the reader with the heap refusing any request beyond the allowance.
ArchiveFuzzReport MountAndRead(const std::string& bytes, uint64_t& refusals) {
    const uint64_t before = GlobalHeap::GetRefusalCountForTest();
    GlobalHeap::SetRefusalThresholdForTest(kFixedAllowance + kSizeMultiple * bytes.size());
    ArchiveFuzzReport report;
    FuzzArchiveBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &report);
    GlobalHeap::SetRefusalThresholdForTest(0);
    refusals += GlobalHeap::GetRefusalCountForTest() - before;
    return report;
}

// An archive of the same kind mounted beside a table's rows, as a running game always has one: the chunk
// buffer every archive shares is then made once, instead of made and given back for each row (which
// under the sanitizers took half of a row's time). Each row's own requests still meet the allowance.
class ArchiveMountedBeside {
public:
    explicit ArchiveMountedBeside(const std::string& bytes) : mBytes(bytes) {
        FileInterface_MemBuffer* const file = new FileInterface_MemBuffer;
        file->SetBuffer(mBytes.data(), static_cast<int32_t>(mBytes.size()), 0, false);
        EXPECT_TRUE(mArchive.ReadHeader(file));
    }

private:
    std::string mBytes;
    CVArchive mArchive;
};

bool IsOriginal(const std::string& content) {
    for (const auto& file : SmallFiles())
        if (file.second == content)
            return true;
    return false;
}

int32_t DataStartOf(const std::string& bytes) {
    std::string copy = bytes;
    FileInterface_MemBuffer* file = new FileInterface_MemBuffer;
    file->SetBuffer(copy.data(), static_cast<int32_t>(copy.size()), 0, false);
    CVArchive archive;
    archive.ReadHeader(file);
    return archive.GetDataStart();
}

} // namespace

// The undamaged archive reads whole within the allowance: the allowance is not what makes the damaged
// runs fail.
TEST(CVArchiveDamage, ValidArchiveWithinTheAllowance) {
    ArchiveWorld world;
    const std::string bytes = SmallArchive(world, true);
    uint64_t refusals = 0;
    const ArchiveFuzzReport report = MountAndRead(bytes, refusals);
    EXPECT_EQ(refusals, 0u);
    EXPECT_FALSE(report.mbDamaged);
    EXPECT_EQ(report.mEntries, 3);
    EXPECT_EQ(report.mFailedReads, 0);
    ASSERT_EQ(report.mContents.size(), 3u);
    for (const std::string& content : report.mContents)
        EXPECT_TRUE(IsOriginal(content));
}

// Cut anywhere, the header or the chunk table no longer fits the file: the archive mounts empty, so every
// read of it fails.
TEST(CVArchiveDamage, Truncated) {
    ArchiveWorld world;
    const std::string bytes = SmallArchive(world, true);
    const ArchiveMountedBeside beside(bytes);
    uint64_t refusals = 0;
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        const ArchiveFuzzReport r = MountAndRead(bytes.substr(0, cut), refusals);
        EXPECT_TRUE(r.mbDamaged) << cut;
        EXPECT_EQ(r.mEntries, 0) << cut;
        EXPECT_TRUE(r.mContents.empty()) << cut;
    }
    EXPECT_EQ(refusals, 0u);
}

// Every field of the header and table set to huge, negative and zero values (at every byte offset, so
// whatever the layout): no crash, no over-allocation, no partial read; a damaged table mounts empty.
TEST(CVArchiveDamage, FieldsOverwritten) {
    ArchiveWorld world;
    for (const bool encrypted : {false, true}) {
        const std::string bytes = SmallArchive(world, encrypted);
        const ArchiveMountedBeside beside(bytes);
        const int32_t dataStart = DataStartOf(bytes);
        uint64_t refusals = 0;
        int damaged = 0;
        for (int32_t at = 0; at + 4 <= dataStart; ++at) {
            for (const uint32_t value : {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0x00100000u}) {
                std::string bad = bytes;
                StoreLE32(reinterpret_cast<uint8_t*>(bad.data()) + at, value);
                const ArchiveFuzzReport r = MountAndRead(bad, refusals);
                EXPECT_EQ(r.mPartialReads, 0) << at << " " << value;
                if (r.mbDamaged) {
                    ++damaged;
                    EXPECT_EQ(r.mEntries, 0);
                }
            }
        }
        EXPECT_EQ(refusals, 0u);
        EXPECT_GT(damaged, dataStart); // most overwrites are caught at mounting
    }
}

// Flipped bytes in the data area: nothing reads in part, and inflation errors fail the read.
TEST(CVArchiveDamage, ChunkBytesFlipped) {
    ArchiveWorld world;
    const std::string bytes = SmallArchive(world, false);
    const ArchiveMountedBeside beside(bytes);
    const int32_t dataStart = DataStartOf(bytes);
    uint64_t refusals = 0;
    int failed = 0;
    for (size_t at = size_t(dataStart); at < bytes.size(); ++at) {
        std::string bad = bytes;
        bad[at] = static_cast<char>(bad[at] ^ 0x5A);
        const ArchiveFuzzReport r = MountAndRead(bad, refusals);
        EXPECT_FALSE(r.mbDamaged);
        EXPECT_EQ(r.mPartialReads, 0) << at;
        failed += r.mFailedReads;
    }
    EXPECT_EQ(refusals, 0u);
    EXPECT_GT(failed, 0);
}

// A chunk that does not inflate to its size fails every read that needs it, with the position left
// where it was; the cache keeps nothing of it, and other chunks still read.
TEST(CVArchiveDamage, BrokenChunkFailsItsReads) {
    ArchiveWorld world;
    ArchiveOptions options;
    options.mbChunked = true;
    const std::string text = TextLike(5 * 65536, 4);
    ASSERT_TRUE(world.Build("broken.cvarch", {{"text.txt", text}}, options));
    std::string bytes = world.ReadDisk("game/broken.cvarch");
    FileInterface_MemBuffer* file = new FileInterface_MemBuffer;
    file->SetBuffer(bytes.data(), static_cast<int32_t>(bytes.size()), 0, false);
    CVArchive archive;
    ASSERT_TRUE(archive.ReadHeader(file));
    ASSERT_EQ(archive.GetChunkCount(), 5);
    // Chunk 2's stored bytes all 0xFF: a reserved deflate block type.
    int64_t chunkTwo = archive.GetDataStart();
    FileInterface* entry = archive.OpenFile("text.txt", eFileRead);
    ASSERT_NE(entry, nullptr);
    {
        // Stored chunk offsets come from the header: chunk sizes follow the version, flag, value, mode
        // and count fields.
        const uint8_t* header = reinterpret_cast<const uint8_t*>(bytes.data());
        const uint32_t size0 = LoadLE32(header + 20), size1 = LoadLE32(header + 24),
                       size2 = LoadLE32(header + 28);
        chunkTwo += size0 + size1;
        std::fill(bytes.begin() + chunkTwo, bytes.begin() + chunkTwo + size2, '\xFF');
    }
    char buffer[300];
    for (int attempt = 0; attempt < 2; ++attempt) {
        entry->Seek(2 * 65536 + 100, 0);
        EXPECT_EQ(entry->Read(buffer, 300), 0);
        EXPECT_EQ(entry->GetPosition(), 2 * 65536 + 100);
        EXPECT_FALSE(archive.IsChunkCached(2));
    }
    std::vector<char> whole(text.size());
    entry->Seek(0, 0);
    EXPECT_EQ(entry->Read(whole.data(), int32_t(whole.size())), 0);
    entry->Seek(3 * 65536 + 7, 0);
    ASSERT_EQ(entry->Read(buffer, 300), 300);
    EXPECT_EQ(std::string(buffer, 300), text.substr(3 * 65536 + 7, 300));
    archive.CloseFile(entry);
}

// A header that claims chunks larger than the shared chunk buffer, or none of a usable size, is refused.
TEST(CVArchiveDamage, OversizedChunksRefused) {
    ArchiveWorld world;
    ArchiveOptions options;
    options.mbChunked = true;
    ASSERT_TRUE(world.Build("sizes.cvarch", {{"t.txt", TextLike(1000, 1)}}, options));
    const std::string bytes = world.ReadDisk("game/sizes.cvarch");
    // Version 9 layout: chunk count at 16, one chunk size at 20; the chunk size in KiB after 7 more words.
    const size_t chunkKbAt = 20 + 4 * 1 + 4 * 5;
    for (const uint32_t kb : {0u, 2049u, 0xFFFFFFFFu}) {
        std::string bad = bytes;
        StoreLE32(reinterpret_cast<uint8_t*>(bad.data()) + chunkKbAt, kb);
        uint64_t refusals = 0;
        EXPECT_TRUE(MountAndRead(bad, refusals).mbDamaged) << kb;
    }
    std::string bad = bytes;
    StoreLE32(reinterpret_cast<uint8_t*>(bad.data()) + 20, CVArchive::kSharedChunkBufferBytes + 1);
    uint64_t refusals = 0;
    EXPECT_TRUE(MountAndRead(bad, refusals).mbDamaged);
}

// Every compressed chunk inflates to a whole chunk, so a chunk table of a few stored bytes per chunk
// would let a file of a few KiB declare entries of many MiB, which readers size their buffers by. A chunk
// too small to inflate to the chunk size (about 1032 bytes out per stored byte at most) refuses the
// archive; one just large enough, or stored raw, does not.
TEST(CVArchiveDamage, ChunksTooSmallForTheChunkSize) {
    constexpr uint32_t kChunks = 1000;
    constexpr uint32_t kChunkBytes = 65536; // version 5 records no chunk size
    struct Case {
        uint32_t stored;
        bool refused;
    };
    const Case cases[] = {{1, true}, {62, true}, {63, false}, {1000, false}, {kChunkBytes, false}};
    for (const Case& c : cases) {
        std::string bytes;
        const auto put = [&bytes](uint32_t value) {
            uint8_t word[4];
            StoreLE32(word, value);
            bytes.append(reinterpret_cast<const char*>(word), 4);
        };
        const uint32_t entrySize = kChunks * kChunkBytes;
        for (const uint32_t field : {5u, 0u, 2u, uint32_t(CVArchive::kModeChunked), kChunks})
            put(field);
        for (uint32_t i = 0; i < kChunks; ++i)
            put(c.stored);
        for (const uint32_t field : {entrySize, 0u, 0u, 0u, 0u})
            put(field);
        const std::string name = "big.bin";
        std::string table;
        bytes.swap(table);
        for (const uint32_t field : {0u, 1u, uint32_t(name.size())})
            put(field);
        bytes += name;
        for (const uint32_t field : {0u, 0u, entrySize})
            put(field);
        std::swap(bytes, table);
        put(static_cast<uint32_t>(table.size()));
        bytes += table;
        bytes.append(size_t(kChunks) * c.stored, '\0');

        FileInterface_MemBuffer* const file = new FileInterface_MemBuffer;
        file->SetBuffer(bytes.data(), static_cast<int32_t>(bytes.size()), 0, false);
        CVArchive archive;
        EXPECT_EQ(archive.ReadHeader(file), !c.refused) << c.stored;
        EXPECT_EQ(archive.IsDamaged(), c.refused) << c.stored;
        EXPECT_EQ(archive.GetEntryCount(), c.refused ? 0 : 1) << c.stored;
    }
}
