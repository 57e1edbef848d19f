// Fuzz target: bytes mounted as an archive, every entry read whole and in part, the Huffman table used;
// once on the reading thread alone and once with workers inflating the chunks.
#include "filesys/CVArchive.h"
#include "fuzz/support/FuzzTarget.h"
#include "tests/filesys/ArchiveFuzzInput.h"
#include "tests/filesys/ArchiveTestSupport.h"

#include <string>

namespace {

// Reads with workers go in pieces as large as the shared chunk buffer, so that a read whose chunks store
// more than half of it fills the buffer's two halves in turn.
constexpr int32_t kArchiveWorkerPieceBytes = CVArchive::kSharedChunkBufferBytes;

void CheckArchiveReport(const ArchiveFuzzReport& report) {
    // An entry reads whole or not at all: a short read would hand a caller half a file as if whole.
    if (report.mPartialReads != 0)
        FuzzFail("an entry read gave part of its bytes");
    if (report.mbDamaged && report.mEntries != 0)
        FuzzFail("a damaged archive still holds entries");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    ArchiveFuzzReport alone;
    FuzzArchiveBytes(data, size, &alone);
    CheckArchiveReport(alone);
    ArchiveFuzzReport workers;
    {
        const cvtest::ArchiveJobs jobs;
        FuzzArchiveBytes(data, size, &workers, kArchiveWorkerPieceBytes);
    }
    CheckArchiveReport(workers);
    // Workers and larger reads change nothing of what the entries give.
    if (workers.mbDamaged != alone.mbDamaged || workers.mEntries != alone.mEntries ||
        workers.mFailedReads != alone.mFailedReads || workers.mContents != alone.mContents)
        FuzzFail("reading with workers gave other entries or bytes than reading alone");
    return 0;
}

// Archives our own writer makes: plain and chunked, plain and enciphered, with and without a Huffman
// table, in small chunks so that entries cross them; and the older layouts made by hand.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    using namespace cvtest;
    const ArchiveFiles files = {
        {"text.txt", TextLike(2500, 1)}, {"noise.bin", Noise(700, 2)}, {"tiny.txt", "tiny"}};
    ArchiveWorld world;
    for (int form = 0; form < 4; ++form) {
        ArchiveOptions options;
        options.mbChunked = (form & 1) != 0;
        options.mbEncrypted = (form & 2) != 0;
        options.mbHuffman = form == 3;
        options.mChunkSizeKB = 1;
        const std::string name = "seed" + std::to_string(form) + ".cvarch";
        if (!world.Build(name, files, options))
            FuzzFail("the writer cannot make a seed archive");
        const std::string bytes = world.ReadDisk("game/" + name);
        out.emplace_back(bytes.begin(), bytes.end());
    }
    {
        // Chunks of half noise, half text, whose stored bytes pass half the shared chunk buffer within
        // one read with workers, beside a chunk stored raw.
        std::string big;
        for (uint32_t i = 0; i < 40; ++i)
            big += Noise(0x9000, 300 + i) + TextLike(0x7000, 400 + i);
        big += Noise(0x10000, 500);
        ArchiveOptions options;
        options.mbChunked = true;
        if (!world.Build("halves.cvarch", {{"halves.bin", big}, {"tiny.txt", "tiny"}}, options))
            FuzzFail("the writer cannot make a seed archive");
        const std::string bytes = world.ReadDisk("game/halves.cvarch");
        out.emplace_back(bytes.begin(), bytes.end());
    }
    for (const int32_t version : {0, 1, 2, 4, 6}) {
        const std::string bytes =
            RawPlainArchive(version, {"sub"}, {{"a.txt", 0, 3}, {"b.txt", 3, 5}}, "abcdefgh");
        out.emplace_back(bytes.begin(), bytes.end());
    }
}
