// Raw bytes mounted as an archive and read through.
#include "tests/filesys/ArchiveFuzzInput.h"

#include <algorithm>
#include <cstring>

#include "filesys/ArchiveHuffmanCoder.h"
#include "filesys/CVArchive.h"
#include "filesys/FileInterface.h"
#include "filesys/MemoryFiles.h"
#include "foundation/BitBuffer.h"

namespace {

// Mounts a byte buffer as an in-memory archive and reads what it lists, tallying outcomes in a
// report instead of asserting. Each entry that opens is read from start to end by ReadWhole, then
// once more from its middle, and the archive's Huffman table, if there is one, decodes a few
// symbols. A refused header does not stop the run: the later steps work on whatever the archive
// then lists.
constexpr int32_t kMiddleReadBytes = 100;
// A table of one symbol decodes without using up bits, so the end of the input alone would not
// stop the decode loop.
constexpr int kMaxDecodedSymbols = 64;

// Reads the whole file in pieces; false when a piece came back short before the end.
bool ReadWhole(FileInterface* file, int32_t pieceBytes, std::string& out, ArchiveFuzzReport& report) {
    const int32_t size = file->GetSize();
    std::vector<char> piece(static_cast<size_t>(pieceBytes));
    out.clear();
    // With pieces of 100, a file of 250 bytes is asked for as 100, 100 and 50. An empty file skips
    // the loop and counts as read whole.
    while (static_cast<int32_t>(out.size()) < size) {
        const int32_t want = std::min<int32_t>(pieceBytes, size - static_cast<int32_t>(out.size()));
        const int32_t got = file->Read(piece.data(), want);
        if (got > 0)
            report.mBytesRead += got;
        if (got != want) {
            if (got > 0)
                ++report.mPartialReads;
            return false;
        }
        out.append(piece.data(), static_cast<size_t>(got));
    }
    return true;
}

} // namespace

int FuzzArchiveBytes(const uint8_t* data, size_t size, ArchiveFuzzReport* out, int32_t pieceBytes) {
    ArchiveFuzzReport report;
    // Sizes are passed on as signed 32-bit values, and a piece of 0 bytes would keep ReadWhole
    // looping forever. Refused input leaves the caller's report untouched.
    if (size > 0x7FFFFFFF || pieceBytes < 1)
        return 0;
    // The archive reads a copy it may keep (the memory file does not own its bytes).
    std::vector<uint8_t> bytes(data, data + size);
    FileInterface_MemBuffer* const file = new FileInterface_MemBuffer;
    file->SetBuffer(bytes.data(), static_cast<int32_t>(bytes.size()), 0, false);
    file->SetName("fuzz.cvarch");
    {
        CVArchive archive;
        report.mbDamaged = !archive.ReadHeader(file);
        report.mEntries = archive.GetEntryCount();
        std::vector<std::string> names;
        // Names are gathered first, so no entry is opened or closed in the middle of the search.
        for (String name = archive.FindFirst("*"); !name.empty(); name = archive.FindNext("*"))
            names.push_back(name.StdString());
        for (const std::string& name : names) {
            FileInterface* const entry = archive.OpenFile(String(name), eFileRead);
            if (!entry) {
                ++report.mFailedReads;
                continue;
            }
            std::string content;
            if (ReadWhole(entry, pieceBytes, content, report))
                report.mContents.push_back(content);
            else
                ++report.mFailedReads;
            // A small read from the middle goes through the chunk cache of a chunked archive.
            char middle[kMiddleReadBytes];
            // An entry of 250 bytes is read from 125 for 100 bytes, one of 50 from 25 for 25.
            const int32_t at = entry->GetSize() / 2;
            entry->Seek(at, 0);
            const int32_t want = std::min(kMiddleReadBytes, entry->GetSize() - at);
            const int32_t got = entry->Read(middle, want);
            if (got > 0 && got != want)
                ++report.mPartialReads;
            archive.CloseFile(entry);
        }
        if (const ArchiveHuffmanCoder* coder = archive.GetHuffmanCoder()) {
            BitBuffer bits;
            bits.Attach(bytes.data(), static_cast<uint32_t>(std::min<size_t>(bytes.size(), 256)));
            Symbol symbol;
            for (int i = 0; i < kMaxDecodedSymbols && coder->Decode(bits, symbol); ++i) {
            }
        }
    }
    if (out)
        *out = report;
    return 0;
}
