// Test zip files built at run time with minizip's writing side.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cvtest {

struct ZipEntryToWrite {
    std::string mName;
    std::string mData;
    bool mbDeflate = true;
    std::string mLocalExtra; // raw extra-field bytes of the local header (id, size, data)
};

// Writes the entries in order to a new zip file at `path` (absolute POSIX); false when minizip refuses.
bool WriteZipFile(const std::string& path, const std::vector<ZipEntryToWrite>& entries);

// Field offsets inside the records of a zip, for patches.
constexpr size_t kEndEntriesOnDisk = 8, kEndEntriesTotal = 10;
constexpr size_t kCentralFlags = 8, kCentralMethod = 10, kCentralCompressedSize = 20,
                 kCentralUncompressedSize = 24, kCentralLocalOffset = 42;
constexpr size_t kLocalMethod = 8, kLocalUncompressedSize = 22, kLocalNameLength = 26, kLocalExtraLength = 28,
                 kLocalHeaderSize = 30;

// Byte patches of a written zip. Offsets are those of the record signatures; npos when absent.
size_t FindEndOfCentralDirectory(const std::string& zip);
// The central-directory record of the entry-th entry (0 first).
size_t FindCentralRecord(const std::string& zip, int entry);
// The local header of the entry-th entry, where its central record says it lies.
size_t FindLocalHeader(const std::string& zip, int entry);
void PatchLE16(std::string& bytes, size_t at, uint16_t value);
void PatchLE32(std::string& bytes, size_t at, uint32_t value);

} // namespace cvtest
