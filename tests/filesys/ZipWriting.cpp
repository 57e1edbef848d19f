// Test zip files built at run time with minizip's writing side, and patches that damage them.
#include "tests/filesys/ZipWriting.h"

#include "foundation/ByteOrder.h"

#include <minizip/zip.h>

#include <cstring>

namespace cvtest {

namespace {
constexpr uint32_t kCentralRecordSignature = 0x02014b50u;
constexpr uint32_t kEndRecordSignature = 0x06054b50u;
constexpr int kDeflateLevel = 9;

// Tests every byte offset, because records are not aligned. The short circuit lowers skip only on
// a match, so skip 2 passes two matches and returns the third. Entry data holding the same four
// bytes would count as a match too.
size_t FindSignature(const std::string& zip, uint32_t signature, int skip) {
    for (size_t at = 0; at + 4 <= zip.size(); ++at)
        if (LoadLE32(reinterpret_cast<const unsigned char*>(zip.data() + at)) == signature && skip-- == 0)
            return at;
    return std::string::npos;
}
} // namespace

bool WriteZipFile(const std::string& path, const std::vector<ZipEntryToWrite>& entries) {
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    for (const ZipEntryToWrite& e : entries) {
        zip_fileinfo info{};
        // The same bytes go into both the local and the central extra field.
        const void* extra = e.mLocalExtra.empty() ? nullptr : e.mLocalExtra.data();
        // Once a step fails, ok keeps every later minizip call from running, for this entry and
        // the rest.
        ok = ok &&
             zipOpenNewFileInZip(zip, e.mName.c_str(), &info, extra, static_cast<uInt>(e.mLocalExtra.size()),
                                 extra, static_cast<uInt>(e.mLocalExtra.size()), nullptr,
                                 e.mbDeflate ? Z_DEFLATED : 0, e.mbDeflate ? kDeflateLevel : 0) == ZIP_OK;
        ok = ok && (e.mData.empty() || zipWriteInFileInZip(zip, e.mData.data(),
                                                           static_cast<unsigned>(e.mData.size())) == ZIP_OK);
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    // zipClose stands first so that the handle is released even after a failed entry.
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

size_t FindEndOfCentralDirectory(const std::string& zip) {
    return FindSignature(zip, kEndRecordSignature, 0);
}

size_t FindCentralRecord(const std::string& zip, int entry) {
    return FindSignature(zip, kCentralRecordSignature, entry);
}

size_t FindLocalHeader(const std::string& zip, int entry) {
    // The entry must exist, since npos is not tested before the offset is added. The result
    // follows the central record's bytes, so patching its offset field changes it.
    const size_t central = FindCentralRecord(zip, entry);
    return LoadLE32(reinterpret_cast<const unsigned char*>(zip.data() + central + kCentralLocalOffset));
}

// Low byte first: 0x1234 is stored as 0x34, 0x12. Both bytes must already lie inside the string.
void PatchLE16(std::string& bytes, size_t at, uint16_t value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

void PatchLE32(std::string& bytes, size_t at, uint32_t value) {
    StoreLE32(reinterpret_cast<unsigned char*>(bytes.data() + at), value);
}

} // namespace cvtest
