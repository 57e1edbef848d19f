// Raw bytes mounted as an archive and read through: the entry point of fuzz targets over the archive
// reader, and of the damaged-archive test.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What one run saw.
struct ArchiveFuzzReport {
    bool mbDamaged = false;    // the header or table was refused
    int32_t mEntries = 0;      // entries mounted
    int32_t mFailedReads = 0;  // entry reads that reported failure (a short or empty result)
    int32_t mPartialReads = 0; // reads that gave some bytes but not all: must never happen
    int64_t mBytesRead = 0;
    std::vector<std::string> mContents; // each entry's bytes, in name order, when it read whole
};

// The size of the pieces entries are read in when not given.
constexpr int32_t kArchiveFuzzPieceBytes = 0x10000;

// Mounts the bytes as an archive held in memory (no file system needed), reads every entry whole in
// pieces of pieceBytes, reads a little from the middle of each (through the chunk cache), and decodes
// symbols with the archive's Huffman table when it has one. Always returns 0, as fuzz targets do.
int FuzzArchiveBytes(const uint8_t* data, size_t size, ArchiveFuzzReport* report = nullptr,
                     int32_t pieceBytes = kArchiveFuzzPieceBytes);
