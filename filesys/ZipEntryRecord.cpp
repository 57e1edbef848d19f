// One entry's record from a zip's central directory, and whether the zip directory can index it.
#include "filesys/ZipReader.h"

#include "filesys/PathName.h"
#include "filesys/ZlibRaw.h"

#include <climits>
#include <cstring>

namespace {
// General-purpose flag bit of an entry whose data is enciphered; no password is ever given.
constexpr uLong kEncipheredFlag = 0x1;
// The methods this reader decodes. Any other (bzip2 among them: Debian's minizip is built
// without it) it would hand out undecoded, as if the compressed bytes were the entry.
constexpr uLong kStoredMethod = 0;
constexpr uLong kDeflatedMethod = Z_DEFLATED;
} // namespace

int ReadCurrentZipEntry(unzFile reader, ZipEntryRecord& out) {
    out = ZipEntryRecord();
    const int status =
        unzGetCurrentFileInfo(reader, &out.mInfo, out.mName, kZipEntryNameSize, nullptr, 0, nullptr, 0);
    // A name that fills the buffer is not terminated in it.
    out.mName[kZipEntryNameSize - 1] = '\0';
    return status;
}

const char* ZipEntryRefusal(const ZipEntryRecord& entry, uint64_t recordPosition) {
    const unz_file_info& info = entry.mInfo;
    if (info.size_filename >= kZipEntryNameSize)
        return "name too long";
    if (std::strlen(entry.mName) != info.size_filename)
        return "0 byte in the name";
    if (pathname::IsAbsolute(entry.mName))
        return "absolute name";
    if (pathname::HasParentSegment(entry.mName))
        return "\"..\" in the name";
    if (info.flag & kEncipheredFlag)
        return "enciphered";
    if (info.compression_method != kStoredMethod && info.compression_method != kDeflatedMethod)
        return "compressed with a method that cannot be read";
    if (info.uncompressed_size > static_cast<uLong>(INT32_MAX))
        return "too large";
    if (info.compressed_size > recordPosition)
        return "its data runs past the start of the zip's directory";
    const uint64_t packed = info.compressed_size;
    if (info.compression_method == kStoredMethod ? info.uncompressed_size != packed
                                                 : info.uncompressed_size > MostRawInflatedBytes(packed))
        return "its size is more than its data can hold";
    return nullptr;
}

String ZipEntryKey(const ZipEntryRecord& entry) {
    return pathname::ToLower(pathname::FileName(entry.mName));
}
